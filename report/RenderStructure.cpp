// The renderer's reading of a report page: which header, footer and groups
// belong to which data band, which data band is the master of which, where
// the aggregates take their rows from.

#include "report/RenderEngine.h"

#include <QRegularExpression>

#include <algorithm>

namespace vantora::report::render {

namespace {

// Gives a data band's nesting depth, which ReadPage compares to find each band's master: master
// data is 1 and detail data is 2. Subdetail data takes the digit after "TfrxDataBand" in its type,
// so "TfrxDataBand4" gives 4, and 3 when there is no digit. Every other band kind is 0.
int DataLevel(const Node& band) {
    switch (BandKindOf(band)) {
        case BandKind::MasterData:
            return 1;
        case BandKind::DetailData:
            return 2;
        case BandKind::SubdetailData: {
            // Function-local static, so the pattern is compiled once and shared by all calls.
            static const QRegularExpression digit(QStringLiteral("TfrxDataBand(\\d)"));
            const auto m = digit.match(band.Type());
            return m.hasMatch() ? m.captured(1).toInt() : 3;
        }
        default:
            return 0;
    }
}

}  // namespace

// A null root leaves the engine with no name, variables or data sets; Run checks root_ again and
// only notes that there is no definition. totalPages_ is 0 on the first pass of Render and the
// first pass's page count on the second.
Engine::Engine(const Document& document, const RenderContext& context, int totalPages)
    : document_(document), context_(context), root_(document.root.get()), totalPages_(totalPages) {
    if (!root_) return;
    report_.name = root_->Prop(QStringLiteral("ReportOptions.Name")).trimmed();
    // An empty or blank ReportOptions.Name falls back to the root node's own name.
    if (report_.name.isEmpty()) report_.name = root_->Name();
    variables_ = VariablesOf(*root_);
    datasets_ = DatasetsOf(*root_);
}

// Notices are deduplicated on their capitalised text, so a message raised once per band or per row
// appears in the report only once.
void Engine::Notice(const QString& text) {
    QString said = text;
    if (!said.isEmpty()) said[0] = said[0].toUpper();
    if (told_.contains(said)) return;
    told_.insert(said);
    report_.notices << said;
}

QString Engine::SourceNameOf(const Node& node) const {
    // DataSetName is preferred; DataSet is read only when DataSetName is empty or blank.
    QString name = node.Prop(QStringLiteral("DataSetName")).trimmed();
    if (name.isEmpty()) name = node.Prop(QStringLiteral("DataSet")).trimmed();
    return name;
}

// Lookups are case-insensitive and cached under the trimmed, lower-cased name, so each name is
// resolved and reported at most once. An empty name returns null without touching the cache.
ReportDataSource* Engine::FindSource(const QString& name, bool tell) {
    const QString key = name.trimmed().toLower();
    if (key.isEmpty()) return nullptr;
    const auto cached = sourceCache_.constFind(key);
    if (cached != sourceCache_.constEnd()) return *cached;
    // Finds the first non-null context source whose name equals the wanted one, ignoring case.
    auto byName = [&](const QString& wanted) -> ReportDataSource* {
        for (ReportDataSource* source : context_.sources)
            if (source && source->Name().compare(wanted, Qt::CaseInsensitive) == 0) return source;
        return nullptr;
    };
    ReportDataSource* found = byName(name.trimmed());
    // A band may name the component ("frxDBDataset1") where the caller knows the user name, or the
    // other way round.
    for (const ReportDataset& item : datasets_) {
        // Aliases are tried only while nothing matched directly, and the first matching data set
        // entry ends the search.
        if (found) break;
        if (item.dataSet.compare(name.trimmed(), Qt::CaseInsensitive) == 0 && !item.name.isEmpty())
            found = byName(item.name);
        else if (item.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0 &&
                 !item.dataSet.isEmpty())
            found = byName(item.dataSet);
    }
    if (!found && tell)
        Notice(QStringLiteral("data set '%1' is not available: its bands print no rows")
                   .arg(name.trimmed()));
    // Misses are cached as null too, so a later lookup of the same name neither searches again nor
    // repeats the notice.
    sourceCache_.insert(key, found);
    return found;
}

// The band named by the Child property must be a band under the same parent, other than the band
// itself, with the exact (case-sensitive) name. The first such sibling is returned.
const Node* Engine::ChildOf(const Node& band) const {
    const QString child = band.Prop(QStringLiteral("Child")).trimmed();
    if (child.isEmpty() || !band.Parent()) return nullptr;
    for (const auto& sibling : band.Parent()->Children())
        if (sibling.get() != &band && sibling->Name() == child &&
            KindOf(*sibling) == ObjectKind::Band)
            return sibling.get();
    return nullptr;
}

void Engine::ReadPage(const Node& page, PageBands& out) {
    out.page = &page;
    out.setup = PageSetupOf(page);
    std::vector<const Node*> bands;
    // Bands are collected for assignment. Collection nodes are skipped, and every other object on
    // the page is kept as loose, which NewPage lays at the top margin of each page.
    for (const auto& child : page.Children()) {
        switch (KindOf(*child)) {
            case ObjectKind::Band:
                bands.push_back(child.get());
                break;
            case ObjectKind::Collection:
                break;
            default:
                out.loose.push_back(child.get());
                break;
        }
    }
    // The stable sort orders bands top to bottom and keeps document order for bands with equal
    // tops. The assignment below depends on that order, because headers attach to the data band
    // under them.
    std::stable_sort(bands.begin(), bands.end(), [](const Node* a, const Node* b) {
        return GeometryOf(*a).top() < GeometryOf(*b).top();
    });

    // Headers and group headers wait here until the next data band below them takes them. A second
    // Header before any data band replaces the first.
    const Node* pendingHeader = nullptr;
    std::vector<const Node*> pendingGroups;
    std::vector<DataBand*> order;  // data bands in reading order
    for (const Node* band : bands) {
        switch (BandKindOf(*band)) {
            case BandKind::ReportTitle:
                // For each single-use band kind only the topmost band counts; any later one is
                // ignored.
                if (!out.title) out.title = band;
                break;
            case BandKind::ReportSummary:
                if (!out.summary) out.summary = band;
                break;
            case BandKind::PageHeader:
                if (!out.pageHeader) out.pageHeader = band;
                break;
            case BandKind::PageFooter:
                if (!out.pageFooter) out.pageFooter = band;
                break;
            case BandKind::ColumnHeader:
                if (!out.columnHeader) out.columnHeader = band;
                break;
            case BandKind::ColumnFooter:
                if (!out.columnFooter) out.columnFooter = band;
                break;
            case BandKind::Overlay:
                if (!out.overlay) out.overlay = band;
                break;
            case BandKind::Header:
                pendingHeader = band;
                break;
            case BandKind::GroupHeader:
                pendingGroups.push_back(band);
                break;
            case BandKind::MasterData:
            case BandKind::DetailData:
            case BandKind::SubdetailData: {
                auto data = std::make_unique<DataBand>();
                data->band = band;
                data->level = DataLevel(*band);
                data->visible = band->Bool(QStringLiteral("Visible"), true);
                data->sourceName = SourceNameOf(*band);
                data->named = !data->sourceName.isEmpty();
                // A band that names a data set reads its rows from the source, even when that
                // source is missing. An unnamed band prints RowCount rows, defaulting to 1 and
                // clamped to at least 0.
                if (data->named)
                    data->source = FindSource(data->sourceName, true);
                else
                    data->rowCount = std::max(0, band->Int(QStringLiteral("RowCount"), 1));
                const QString filter = band->Prop(QStringLiteral("Filter")).trimmed();
                if (!filter.isEmpty()) data->filter = Expression::Parse(filter);
                data->header = pendingHeader;
                for (const Node* header : pendingGroups) {
                    Group group;
                    group.header = header;
                    group.condition = Expression::Parse(header->Prop(QStringLiteral("Condition")));
                    data->groups.push_back(std::move(group));
                }
                pendingHeader = nullptr;
                pendingGroups.clear();
                // The master is the nearest earlier data band with a lower level. With Master(1),
                // Detail(2), Detail(2), both details get the master, because the first detail's
                // level is not below 2. A band with no master becomes a top-level master of the
                // page.
                for (auto it = order.rbegin(); it != order.rend(); ++it) {
                    if ((*it)->level < data->level) {
                        data->master = *it;
                        break;
                    }
                }
                if (data->master)
                    data->master->details.push_back(data.get());
                else
                    out.masters.push_back(data.get());
                order.push_back(data.get());
                out.dataBands.push_back(std::move(data));
                break;
            }
            case BandKind::GroupFooter: {
                bool placed = false;
                // A group footer goes to the most recent data band that still has a group without
                // a footer. Within that band it takes the innermost such group. With groups G1 and
                // inner G2, the first footer closes G2 and the second closes G1. A footer that
                // finds no open group is dropped.
                for (auto it = order.rbegin(); it != order.rend() && !placed; ++it) {
                    for (auto g = (*it)->groups.rbegin(); g != (*it)->groups.rend(); ++g) {
                        if (!g->footer) {
                            g->footer = band;
                            placed = true;
                            break;
                        }
                    }
                }
                break;
            }
            case BandKind::Footer:
                // A footer goes to the most recent data band that has none yet; with none left, it
                // is dropped.
                for (auto it = order.rbegin(); it != order.rend(); ++it) {
                    if (!(*it)->footer) {
                        (*it)->footer = band;
                        break;
                    }
                }
                break;
            case BandKind::Child:
            case BandKind::None:
                break;
        }
    }

    // Maps each band that belongs to a data band, together with its chain of child bands, to that
    // data band. Absent headers and footers are null and end the inner loop at once. The chain
    // stops after 32 links in case the children loop. If two data bands claim the same node, the
    // later one wins.
    for (const auto& data : out.dataBands) {
        std::vector<const Node*> owned = {data->band, data->header, data->footer};
        for (const Group& g : data->groups) {
            owned.push_back(g.header);
            owned.push_back(g.footer);
        }
        for (const Node* band : owned) {
            int depth = 0;
            for (const Node* b = band; b && depth < 32; b = ChildOf(*b), ++depth)
                out.owner[b] = data.get();
        }
    }
}

// Aggregates without an explicit band count the rows of the data band that owns the holding band.
// Otherwise they use the page's first master, or nothing when the page has no data bands. A null
// holder (a loose object) is never a key of owner, so it always gets the first master.
DataBand* Engine::DefaultAggregateBand(const Node* band, const PageBands& bands) const {
    const auto it = bands.owner.find(band);
    if (it != bands.owner.end()) return it->second;
    return bands.masters.empty() ? nullptr : bands.masters.front();
}

void Engine::RegisterAggregates(const PageBands& bands) {
    // Only memo and system-memo objects are scanned, and only those lying directly on the page or
    // directly in a band. Each aggregate call is listed under the data band whose rows feed it and
    // under the band that holds it. Its state is reset here.
    auto registerObject = [&](const Node& object, const Node* holder) {
        const ObjectKind kind = KindOf(object);
        if (kind != ObjectKind::Memo && kind != ObjectKind::SysMemo) return;
        for (const TextPart& part : PartsOf(object)) {
            if (!part.isExpression) continue;
            for (const AggregateCall* call : part.expression.Aggregates()) {
                DataBand* data = nullptr;
                if (!call->band.isEmpty()) {
                    // Band names match case-insensitively. The loop does not stop, so the last
                    // matching data band wins.
                    for (const auto& d : bands.dataBands)
                        if (d->band->Name().compare(call->band, Qt::CaseInsensitive) == 0)
                            data = d.get();
                    if (!data)
                        Notice(QStringLiteral("the band '%1' named in an aggregate is not a data "
                                              "band of the page")
                                   .arg(call->band));
                } else {
                    data = DefaultAggregateBand(holder, bands);
                }
                if (data) aggregatesByData_[data->band].push_back({call, holder});
                if (holder) aggregatesByHolder_[holder].push_back(call);
                aggregateStates_[call] = {};
            }
        }
    };
    for (const auto& child : bands.page->Children()) {
        if (KindOf(*child) == ObjectKind::Band) {
            for (const auto& object : child->Children()) registerObject(*object, child.get());
        } else {
            registerObject(*child, nullptr);
        }
    }
}

void Engine::CheckScript() {
    // Requires a non-null root_; Run calls this only then. The script is reduced by removing //, {
    // } and (* *) comments and all whitespace, then lower-cased. A script of just "begin end."
    // then becomes "beginend." and counts as empty, so no notice is given.
    QString script = root_->Prop(QStringLiteral("ScriptText.Text"));
    static const QRegularExpression comments(
        QStringLiteral("//[^\\n]*|\\{[^}]*\\}|\\(\\*.*?\\*\\)"),
        QRegularExpression::DotMatchesEverythingOption);
    script.remove(comments);
    script.remove(QRegularExpression(QStringLiteral("\\s+")));
    script = script.toLower();
    if (script.isEmpty() || script == QLatin1String("beginend.") ||
        script == QLatin1String("beginend"))
        return;
    Notice(QStringLiteral("the report's script is not run; the report is rendered without it"));
}

}  // namespace vantora::report::render
