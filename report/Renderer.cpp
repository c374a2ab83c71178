// Lays the bands of each report page over the data into pages: titles and
// headers, data rows with their groups and details, footers at the page
// bottom, page and column breaks, keep-together, repeated headers.

#include "report/Renderer.h"

#include "report/RenderEngine.h"

#include <algorithm>
#include <exception>

namespace vantora::report {

namespace render {

namespace {

// Gives the truth value of a filter result. Invalid or null is false, and a bool is itself. A
// number is true when it is non-zero. Anything else is true only when its trimmed text is "true",
// ignoring case.
bool Truth(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (IsNumber(v)) return v.toDouble() != 0;
    return v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// A group condition's value as a key: equal values give equal keys.
QString GroupKey(const QVariant& v) {
    // The prefixes keep the null, number and text keys apart. Seventeen significant digits keep
    // any two different doubles on different keys. Text uses the C locale, so the same value gives
    // the same key whatever the user's locale.
    if (!v.isValid() || v.isNull()) return QStringLiteral("\x01null");
    if (IsNumber(v)) return QStringLiteral("n") + QString::number(ToNumber(v), 'g', 17);
    return QStringLiteral("t") + ValueText(v, QLocale::c());
}

}  // namespace

void Engine::Run() {
    // Only visible report pages under a non-null root are rendered.
    std::vector<const Node*> pages;
    if (root_) {
        CheckScript();
        for (const auto& child : root_->Children())
            if (KindOf(*child) == ObjectKind::ReportPage &&
                child->Bool(QStringLiteral("Visible"), true))
                pages.push_back(child.get());
    } else {
        Notice(QStringLiteral("the report holds no definition"));
    }
    // [TotalPages#] needs the page count of a first pass.
    std::function<void(const Node&)> scan = [&](const Node& node) {
        const ObjectKind kind = KindOf(node);
        if ((kind == ObjectKind::Memo || kind == ObjectKind::SysMemo) &&
            MemoText(node).contains(QLatin1String("totalpages"), Qt::CaseInsensitive))
            usesTotalPages_ = true;
        for (const auto& child : node.Children()) scan(*child);
    };
    for (const Node* page : pages) scan(*page);

    // The order matters: ReadPage builds the owner map and data bands, RegisterAggregates needs
    // them, and RunPage prints with the registered aggregates. bands_ is cleared because it points
    // at this loop's local PageBands.
    for (const Node* page : pages) {
        PageBands bands;
        ReadPage(*page, bands);
        RegisterAggregates(bands);
        RunPage(bands);
        bands_ = nullptr;
        if (stopped_) break;
    }
    if (report_.pages.empty()) {
        // Nothing to lay out still gives a sheet of paper to look at.
        PreparedPage page;
        // Lays out a blank 210 x 297 mm (A4) sheet when nothing produced a page.
        page.size = QSizeF(210 * UnitsPerMm, 297 * UnitsPerMm);
        report_.pages.push_back(std::move(page));
        if (root_ && pages.empty()) Notice(QStringLiteral("the report has no report page"));
    }
}

// firstPageOfBands_ marks this report page's first sheet for the PrintOnFirstPage rules. reprint_
// is cleared so headers from the previous report page do not repeat. When NewPage fails on the
// page limit, nothing of this report page prints.
void Engine::RunPage(PageBands& bands) {
    bands_ = &bands;
    firstPageOfBands_ = int(report_.pages.size());
    reprint_.clear();
    if (!NewPage()) return;
    report_.outline.push_back(
        {report_.name.isEmpty() ? bands.page->Name() : report_.name, pageIndex_, 0, 0});
    // A title marked to print before the page header was already printed by NewPage; otherwise it
    // prints here as ordinary body.
    if (bands.title && !bands.setup.titleBeforeHeader) PrintBand(bands.title);
    for (DataBand* master : bands.masters) {
        if (stopped_) return;
        RunDataBand(*master);
    }
    if (bands.summary && !stopped_) PrintBand(bands.summary);
    // Closing with last set to true lets the page footer apply its PrintOnLastPage rule.
    if (!stopped_) ClosePage(true);
}

double Engine::MarginLeft() const {
    return bands_->setup.leftMargin * UnitsPerMm;
}

// Gives the x offset of the current column, which is 0 for one column. Without a column width, the
// printable width is shared evenly. Paper 210 mm, margins 10 and 10 and two columns give 95 mm per
// column, so column 1 starts 95 mm to the right.
double Engine::ColumnX() const {
    const PageSetup& s = bands_->setup;
    if (s.columns <= 1) return 0;
    double width = s.columnWidth * UnitsPerMm;
    if (width <= 0) width = (s.paperWidth - s.leftMargin - s.rightMargin) * UnitsPerMm / s.columns;
    return column_ * width;
}

void Engine::Place(const LaidBand& laid, double x, double y) {
    auto& objects = report_.pages[size_t(pageIndex_)].objects;
    // Each object is copied and shifted by the offset, then appended to the current page.
    for (PreparedObject o : laid.objects) {
        o.rect.translate(x, y);
        objects.push_back(std::move(o));
    }
}

// Prints a band and its chain of children at a fixed y, with no room check or page break, and
// returns their total height. The chain stops at the first invisible band or after 16 links. This
// is used for the overlay, the title, the page header and the column header.
double Engine::PrintFixed(const Node* band, double y) {
    double total = 0;
    int depth = 0;
    for (const Node* b = band; b && depth < 16; b = ChildOf(*b), ++depth) {
        if (!b->Bool(QStringLiteral("Visible"), true)) break;
        const LaidBand laid = LayBand(*b);
        Place(laid, MarginLeft(), y + total);
        total += laid.height;
        ResetAggregates(b);
    }
    return total;
}

bool Engine::NewPage() {
    // The previous page is closed as not last, so its page footer follows only the
    // PrintOnFirstPage rule. The page limit counts as at least 1.
    if (pageOpen_) ClosePage(false);
    if (int(report_.pages.size()) >= std::max(1, context_.pageLimit)) {
        stopped_ = true;
        Notice(QStringLiteral("the report was stopped after %1 pages (the page limit)")
                   .arg(report_.pages.size()));
        return false;
    }
    const PageSetup& s = bands_->setup;
    PreparedPage page;
    page.size = QSizeF(s.paperWidth * UnitsPerMm, s.paperHeight * UnitsPerMm);
    page.paperSize = s.paperSize;
    page.landscape = s.landscape;
    report_.pages.push_back(std::move(page));
    pageIndex_ = int(report_.pages.size()) - 1;
    pageOpen_ = true;
    // breaks_ counts every page and column break. KeepTogether compares it to learn whether its
    // body broke.
    ++breaks_;
    column_ = 0;

    const double top = s.topMargin * UnitsPerMm;
    y_ = top;
    // The body ends above the design heights of the page footer and the column footer. With
    // endless height, the bottom is moved so far down that no band ever breaks.
    bodyBottom_ = (s.paperHeight - s.bottomMargin) * UnitsPerMm;
    if (bands_->pageFooter) bodyBottom_ -= GeometryOf(*bands_->pageFooter).height();
    if (bands_->columnFooter) bodyBottom_ -= GeometryOf(*bands_->columnFooter).height();
    if (s.endlessHeight) bodyBottom_ = 1e12;

    // The overlay lies under the page's bands unless it asks to be printed on top.
    if (bands_->overlay && !bands_->overlay->Bool(QStringLiteral("PrintOnTop"), false))
        PrintFixed(bands_->overlay, top);
    // Loose objects are laid at the top margin of every page, with no band around them.
    for (const Node* object : bands_->loose) {
        LaidBand laid;
        std::vector<int> stretchable;
        LayObject(*object, laid.objects, stretchable);
        Place(laid, MarginLeft(), top);
    }
    const bool first = pageIndex_ == firstPageOfBands_;
    double title = 0;
    // Only the first sheet of a report page prints a title before the header.
    if (first && bands_->title && s.titleBeforeHeader) title = PrintFixed(bands_->title, y_);
    y_ += title;
    if (bands_->pageHeader &&
        (!first || bands_->pageHeader->Bool(QStringLiteral("PrintOnFirstPage"), true)))
        y_ += PrintFixed(bands_->pageHeader, y_);
    if (bands_->columnHeader) y_ += PrintFixed(bands_->columnHeader, y_);
    bodyTop_ = y_;
    // A title counts as printed body: what does not fit under it goes to the next page.
    bodyEmpty_ = title <= 0;
    ReprintHeaders();
    return true;
}

void Engine::ReprintHeaders() {
    // Iterates a copy, so changes to reprint_ while the headers print cannot disturb the loop.
    // Reprinted headers never break the page and leave bodyEmpty_ set.
    const std::vector<const Node*> headers = reprint_;
    for (const Node* header : headers) PrintBand(header, {}, {}, true);
}

bool Engine::NextColumnOrPage() {
    // A further column restarts at the body top under the same page and column headers, and
    // repeats the reprinted headers. After the last column, a new page opens.
    if (column_ + 1 < bands_->setup.columns) {
        ++column_;
        ++breaks_;
        y_ = bodyTop_;
        bodyEmpty_ = true;
        ReprintHeaders();
        return true;
    }
    return NewPage();
}

void Engine::ClosePage(bool last) {
    // Closing is idempotent, so NewPage and RunPage may both call it.
    if (!pageOpen_) return;
    pageOpen_ = false;
    const PageSetup& s = bands_->setup;
    PreparedPage& page = report_.pages[size_t(pageIndex_)];
    const bool first = pageIndex_ == firstPageOfBands_;
    LaidBand footer, columnFooter;
    const bool printFooter =
        bands_->pageFooter && bands_->pageFooter->Bool(QStringLiteral("Visible"), true) &&
        (!first || bands_->pageFooter->Bool(QStringLiteral("PrintOnFirstPage"), true)) &&
        (!last || bands_->pageFooter->Bool(QStringLiteral("PrintOnLastPage"), true));
    if (printFooter) footer = LayBand(*bands_->pageFooter);
    if (bands_->columnFooter && bands_->columnFooter->Bool(QStringLiteral("Visible"), true))
        columnFooter = LayBand(*bands_->columnFooter);
    // The column footer stands on the page footer's place, printed there or not.
    const double footerPlace = bands_->pageFooter
                                   ? std::max(footer.height, GeometryOf(*bands_->pageFooter).height())
                                   : 0;
    double bottom = (s.paperHeight - s.bottomMargin) * UnitsPerMm;
    // With endless height, the sheet shrinks to its content: the current y, plus the column footer
    // and the footer room, plus the bottom margin.
    if (s.endlessHeight) {
        bottom = y_ + columnFooter.height + footerPlace;
        page.size.setHeight(bottom + s.bottomMargin * UnitsPerMm);
    }
    if (bands_->columnFooter) {
        Place(columnFooter, MarginLeft(), bottom - footerPlace - columnFooter.height);
        ResetAggregates(bands_->columnFooter);
    }
    if (printFooter) {
        Place(footer, MarginLeft(), bottom - footer.height);
        ResetAggregates(bands_->pageFooter);
    }
    // An overlay marked PrintOnTop is printed last, over everything else on the page.
    if (bands_->overlay && bands_->overlay->Bool(QStringLiteral("PrintOnTop"), false))
        PrintFixed(bands_->overlay, s.topMargin * UnitsPerMm);
}

bool Engine::PrintBand(const Node* band, const std::function<void()>& enter,
                       const std::function<void()>& undo, bool reprint) {
    // Returns whether the band was printed. Once the band limit is reached, rendering stops for
    // good.
    if (stopped_ || !band || !band->Bool(QStringLiteral("Visible"), true)) return false;
    if (++bandsPrinted_ > BandLimit()) {
        stopped_ = true;
        Notice(QStringLiteral("the report was stopped after %1 bands").arg(BandLimit()));
        return false;
    }
    // A StartNewPage band prints in place the first time. After that it opens a new page, unless
    // the body is still empty.
    if (!reprint && band->Bool(QStringLiteral("StartNewPage"), false)) {
        // Each time but the first the band starts a page of its own.
        const bool again = startedOnce_.contains(band);
        startedOnce_.insert(band);
        if (again && !bodyEmpty_ && !NewPage()) return false;
    }
    if (enter) enter();
    LaidBand laid = LayBand(*band);
    // When the band does not fit and the body already holds something, enter's effects are undone.
    // The band moves to the next column or page, and enter is called again before laying it out
    // anew, so its values reflect the new place. The 0.01 tolerance absorbs rounding.
    if (!reprint && !bodyEmpty_ && y_ + laid.height > bodyBottom_ + 0.01) {
        if (undo) undo();
        if (!NextColumnOrPage()) return false;
        if (enter) enter();
        laid = LayBand(*band);
    }
    // AddOutline takes its page and position from here.
    lastBandPage_ = pageIndex_;
    lastBandTop_ = y_;
    Place(laid, MarginLeft() + ColumnX(), y_);
    y_ += laid.height;
    // Reprinted headers count neither as printed height for KeepTogether nor as body content.
    if (!reprint) {
        printedHeight_ += laid.height;
        bodyEmpty_ = false;
    }
    ResetAggregates(band);
    // The child inherits the reprint flag, so a repeated header repeats its children too.
    if (const Node* child = ChildOf(*band); child && childDepth_ < 16) {
        // A child band follows its parent; a chain of children that loops ends here.
        ++childDepth_;
        PrintBand(child, {}, {}, reprint);
        --childDepth_;
    }
    return true;
}

void Engine::AddOutline(const Node* band, int level) {
    // OutlineText is parsed once per band and cached. A blank text or a failed evaluation adds no
    // entry. The entry points to the position recorded by the latest PrintBand.
    const QString source = band->Prop(QStringLiteral("OutlineText")).trimmed();
    if (source.isEmpty()) return;
    auto it = outlineTexts_.find(band);
    if (it == outlineTexts_.end()) it = outlineTexts_.insert(band, Expression::Parse(source));
    bool ok = false;
    const QVariant value = it->Evaluate(*this, &ok);
    if (!ok) return;
    report_.outline.push_back({ValueText(value, Locale()), lastBandPage_, lastBandTop_, level});
}

// Makes the row current for the band's source; a band without a source has nothing to move.
void Engine::SetRow(DataBand& data, int row) {
    if (data.source) currentRow_[data.source] = row;
}

long long Engine::BandLimit() const {
    // Allows at least 100000 bands, or 200 per page of the page limit; a limit of 1000 pages
    // allows 200000.
    return std::max<long long>(100000, 200LL * context_.pageLimit);
}

std::vector<int> Engine::RowsOf(DataBand& data) {
    int count = data.named ? (data.source ? data.source->RowCount() : 0) : data.rowCount;
    // Rows past the limit of bands would never print.
    count = int(std::min<long long>(count, BandLimit() - bandsPrinted_ + 1));
    std::vector<int> rows;
    rows.reserve(size_t(std::max(0, count)));
    for (int row = 0; row < count; ++row) {
        // A row is dropped only when the filter evaluates and its value is false. A filter that
        // fails to evaluate keeps the row. Evaluating moves the current row, so callers set their
        // row again afterwards.
        if (!data.filter.Text().isEmpty()) {
            SetRow(data, row);
            bool ok = false;
            const QVariant keep = data.filter.Evaluate(*this, &ok);
            if (ok && !Truth(keep)) continue;
        }
        rows.push_back(row);
    }
    return rows;
}

void Engine::RunDataBand(DataBand& data) {
    if (stopped_) return;
    const std::vector<int> rows = RowsOf(data);
    // A band with no rows prints nothing, not even its header or footer.
    if (rows.empty()) return;
    dataStack_.push_back(&data);
    lines_[&data] = {};
    // An invisible band prints nothing. Its rows are still accumulated, with the invisible flag
    // set, for aggregates that ask for invisible bands.
    if (!data.visible) {
        // Its rows still count for aggregates that ask for invisible bands.
        for (int row : rows) {
            SetRow(data, row);
            Accumulate(data, true);
        }
        dataStack_.pop_back();
        return;
    }
    const size_t reprintBefore = reprint_.size();
    if (data.header) {
        // The header prints with the first row current, and the footer prints with the last row
        // current.
        SetRow(data, rows.front());
        PrintBand(data.header);
        if (data.header->Bool(QStringLiteral("ReprintOnNewPage"), false))
            reprint_.push_back(data.header);
    }
    // One key per group level and per kept row, computed before anything prints. A failed
    // evaluation gives the empty key, the same as a missing condition, so such rows fall into one
    // group.
    std::vector<std::vector<QString>> keys(data.groups.size());
    for (size_t level = 0; level < data.groups.size(); ++level) {
        keys[level].reserve(rows.size());
        const Expression& condition = data.groups[level].condition;
        for (int row : rows) {
            // A group without a condition holds all rows.
            if (condition.Text().trimmed().isEmpty()) {
                keys[level].push_back(QString());
                continue;
            }
            SetRow(data, row);
            bool ok = false;
            const QVariant value = condition.Evaluate(*this, &ok);
            keys[level].push_back(ok ? GroupKey(value) : QString());
        }
    }
    PrintGroups(data, rows, 0, 0, rows.size(), keys);
    if (data.footer && !stopped_) {
        SetRow(data, rows.back());
        PrintBand(data.footer);
    }
    // Trimming reprint_ back stops this band's headers, and those of its groups, from repeating
    // once it ends.
    reprint_.resize(std::min(reprint_.size(), reprintBefore));
    dataStack_.pop_back();
}

// Each call splits rows [begin, end) into runs of consecutive equal keys at its level and recurses
// for the next level. The innermost level prints the rows. Only adjacent keys merge, so keys A, A,
// B, A give three groups: [0,2), [2,3) and [3,4).
void Engine::PrintGroups(DataBand& data, const std::vector<int>& rows, size_t level, size_t begin,
                         size_t end, const std::vector<std::vector<QString>>& keys) {
    if (level == data.groups.size()) {
        for (size_t i = begin; i < end && !stopped_; ++i) PrintRow(data, rows[i]);
        return;
    }
    const Group& group = data.groups[level];
    size_t i = begin;
    while (i < end && !stopped_) {
        size_t j = i + 1;
        while (j < end && keys[level][j] == keys[level][i]) ++j;
        // i and j are copied into the closure because KeepTogether may run it twice. The line
        // counter restarts at each group. The group header is evaluated on the group's first row
        // and the footer on its last.
        auto body = [&, i, j] {
            SetRow(data, rows[i]);
            lines_[&data].line = 0;
            const size_t reprintBefore = reprint_.size();
            if (PrintBand(group.header)) AddOutline(group.header, 1 + outlineDepth_);
            if (group.header->Bool(QStringLiteral("ReprintOnNewPage"), false))
                reprint_.push_back(group.header);
            ++outlineDepth_;
            PrintGroups(data, rows, level + 1, i, j, keys);
            --outlineDepth_;
            if (group.footer && !stopped_) {
                SetRow(data, rows[j - 1]);
                PrintBand(group.footer);
            }
            reprint_.resize(std::min(reprint_.size(), reprintBefore));
        };
        if (group.header->Bool(QStringLiteral("KeepTogether"), false))
            KeepTogether(body);
        else
            body();
        i = j;
    }
}

void Engine::PrintRow(DataBand& data, int row) {
    SetRow(data, row);
    // Moves every detail with a source onto this master row.
    auto moveDetails = [&] {
        for (DataBand* detail : data.details)
            if (detail->source && data.source) detail->source->MasterMoved(*data.source, row);
    };
    // Unless PrintIfDetailEmpty is set, a master row with no detail rows is skipped. Details whose
    // named source is missing are left out of the test. When every detail is missing, the row
    // prints.
    if (!data.details.empty() && !data.band->Bool(QStringLiteral("PrintIfDetailEmpty"), false)) {
        moveDetails();
        // Details whose data set is missing were told already; they do not hide the master.
        bool any = false, considered = false;
        for (DataBand* detail : data.details) {
            if (detail->named && !detail->source) continue;
            considered = true;
            any = any || !RowsOf(*detail).empty();
        }
        if (considered && !any) return;
    }
    auto body = [&] {
        SetRow(data, row);
        LineCounter& counter = lines_[&data];
        ++counter.line;
        ++counter.lineAll;
        std::vector<std::pair<const AggregateCall*, AggregateState>> saved;
        // enter saves the state of each aggregate fed by this data band and then accumulates the
        // row, and undo puts the saved states back. A row that PrintBand moves to the next column
        // or page is therefore counted once.
        auto enter = [&] {
            saved.clear();
            const auto it = aggregatesByData_.find(data.band);
            if (it != aggregatesByData_.end())
                for (const AggregateUse& use : it->second)
                    saved.emplace_back(use.call, aggregateStates_[use.call]);
            Accumulate(data, false);
        };
        auto undo = [&] {
            for (const auto& [call, state] : saved) aggregateStates_[call] = state;
        };
        if (PrintBand(data.band, enter, undo)) AddOutline(data.band, 1 + outlineDepth_);
        for (DataBand* detail : data.details) {
            if (stopped_) return;
            // Each detail is moved to this master row right before it runs. The master row is made
            // current again afterwards, because the detail's own rows change the current rows.
            if (detail->source && data.source) detail->source->MasterMoved(*data.source, row);
            ++outlineDepth_;
            RunDataBand(*detail);
            --outlineDepth_;
            SetRow(data, row);
        }
    };
    // Keep-together for a master row only takes effect when it has details to keep with it.
    if (data.band->Bool(QStringLiteral("KeepTogether"), false) && !data.details.empty())
        KeepTogether(body);
    else
        body();
}

void Engine::KeepTogether(const std::function<void()>& body) {
    if (stopped_) return;
    // What a second attempt on a fresh page starts from.
    const size_t pages = report_.pages.size();
    const size_t objects = report_.pages[size_t(pageIndex_)].objects.size();
    const int pageIndex = pageIndex_, column = column_, breaks = breaks_;
    const double y = y_, bodyTop = bodyTop_, bodyBottom = bodyBottom_, printed = printedHeight_;
    const bool bodyEmpty = bodyEmpty_, pageOpen = pageOpen_;
    const auto states = aggregateStates_;
    const auto lines = lines_;
    const auto rows = currentRow_;
    const auto reprint = reprint_;
    const auto startedOnce = startedOnce_;
    const size_t outline = report_.outline.size();
    const int depth = outlineDepth_;

    body();
    // The first print is kept when rendering stopped, when it began on an empty body, where a move
    // gains nothing, or when no break happened.
    if (stopped_ || bodyEmpty || breaks_ == breaks) return;
    // Moved only when it then fits in one column of a fresh page.
    if (printedHeight_ - printed > bodyBottom - bodyTop + 0.01) return;

    // Dropping the new pages and trimming the starting page also removes the footers that
    // ClosePage placed there. Restoring pageOpen_ lets NextColumnOrPage close that page again
    // before the body reruns.
    report_.pages.resize(pages);
    report_.pages[size_t(pageIndex)].objects.resize(objects);
    pageIndex_ = pageIndex;
    column_ = column;
    y_ = y;
    bodyTop_ = bodyTop;
    bodyBottom_ = bodyBottom;
    printedHeight_ = printed;
    bodyEmpty_ = bodyEmpty;
    pageOpen_ = pageOpen;
    aggregateStates_ = states;
    lines_ = lines;
    currentRow_ = rows;
    reprint_ = reprint;
    startedOnce_ = startedOnce;
    report_.outline.resize(outline);
    outlineDepth_ = depth;
    if (!NextColumnOrPage()) return;
    body();
}

}  // namespace render

// The report renders once. A second full pass runs only when a memo mentions totalpages, and it
// starts from the first pass's page count. Any exception becomes a single blank A4 page with a
// notice giving the reason.
PreparedReport Render(const Document& document, const RenderContext& context) {
    auto failed = [](const QString& why) {
        PreparedReport report;
        PreparedPage page;
        page.size = QSizeF(210 * UnitsPerMm, 297 * UnitsPerMm);
        report.pages.push_back(std::move(page));
        report.notices << QStringLiteral("The report could not be rendered: %1").arg(why);
        return report;
    };
    try {
        render::Engine first(document, context, 0);
        first.Run();
        if (!first.UsesTotalPages()) return first.TakeReport();
        render::Engine second(document, context, first.PageCount());
        second.Run();
        return second.TakeReport();
    } catch (const std::exception& error) {
        return failed(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        return failed(QStringLiteral("unexpected error"));
    }
}

}  // namespace vantora::report
