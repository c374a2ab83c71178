// The objects of one printed band: memo texts with their expressions and
// formats, stretching, lines, shapes, pictures, check boxes; and what the
// names in the texts mean (fields of the current rows, variables, aggregates).

#include "report/RenderEngine.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vantora::report::render {

namespace {

// Turns the template objects of one band into positioned prepared objects, and answers the names
// that their expressions use. LayBand passes each child to LayObject. For memos, LayObject builds
// the text with MemoTextOf: PartsOf parses each memo's text once and caches it, then every
// expression part is evaluated against this engine. Field, Variable and Aggregate answer those
// expressions from currentRow_, the page counters and aggregateStates_. Accumulate feeds aggregate
// states for each row of a data band, and ResetAggregates zeroes them when their holding band
// prints, so Aggregate returns whatever was gathered since the last reset. Stretched bands measure
// their texts, with real fonts only when CanMeasureFonts finds a GUI application.
bool CanMeasureFonts() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The height of the text's lines at the given width, on a 96 dpi device so
// that font sizes come out in report units.
double MeasureText(const QString& text, const QFont& font, double width, bool wordWrap) {
    // Each hard line break starts its own paragraph, and every paragraph counts for at least one
    // line, even when it is empty.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    if (!CanMeasureFonts()) {
        // Without a GUI application there is no font database: estimate from the size.
        const double pixel = font.pointSizeF() * 96.0 / 72.0;
        // Example: at 10 pt the pixel size is 13.33, so a line is 15.33 high and a character is
        // 6.67 wide. A 30-character paragraph in a width of 100 needs ceil(200 / 100) = 2 lines,
        // which is 30.67 units.
        const double lineHeight = pixel * 1.15;
        const double charWidth = pixel * 0.5;
        double lines = 0;
        for (const QString& p : paragraphs)
            lines += wordWrap
                         ? std::max(1.0, std::ceil(p.size() * charWidth / std::max(1.0, width)))
                         : 1.0;
        return lines * lineHeight;
    }
    // Built once and shared by all calls. 3780 dots per metre is about 96 dpi, so the layout
    // heights come out directly in report units.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(3780);  // 96 dpi
        image.setDotsPerMeterY(3780);
        return image;
    }();
    double total = 0;
    QTextOption option;
    // With wrapping on, a word wider than the box still breaks mid-word, so the text grows taller
    // instead of running past the edge. With NoWrap, each paragraph stays a single line.
    option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font, &device);
        layout.setTextOption(option);
        layout.beginLayout();
        // createLine returns an invalid line once all the text is placed. Every line gets the same
        // width, and the heights of all lines are summed.
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            total += line.height();
        }
        layout.endLayout();
    }
    return total;
}

// Gives the plain text of the simple HTML, used only to measure its height. Each <br> becomes a
// newline so that it counts as a line.
QString PlainOfHtml(const QString& html) {
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = html;
    text.replace(br, QStringLiteral("\n"));
    text.remove(tags);
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    // &amp; is replaced last, so "&amp;lt;" comes out as "&lt;" and is not turned into "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// A Qt date/time format ("dd.MM.yyyy HH:mm") as a spreadsheet number format.
QString SpreadsheetOfQtFormat(const QString& qt) {
    // Example: "dd.MM.yyyy HH:mm" becomes "dd.mm.yyyy hh:mm". Month (M) and minute (m) both map to
    // m, and both hour cases map to h.
    QString out;
    for (qsizetype i = 0; i < qt.size(); ++i) {
        const QChar c = qt[i];
        // A quoted run becomes a double-quoted literal. An unclosed quote takes the rest of the
        // format, and an empty pair adds nothing.
        if (c == QLatin1Char('\'')) {
            const qsizetype end = qt.indexOf(QLatin1Char('\''), i + 1);
            const QString literal = qt.mid(i + 1, (end < 0 ? qt.size() : end) - i - 1);
            if (!literal.isEmpty()) out += QLatin1Char('"') + literal + QLatin1Char('"');
            // i stops on the closing quote, so the loop's ++i carries on just after it.
            i = end < 0 ? qt.size() : end;
        } else if (c == QLatin1Char('M') || c == QLatin1Char('m')) {
            out += QLatin1Char('m');
        } else if (c == QLatin1Char('H') || c == QLatin1Char('h')) {
            out += QLatin1Char('h');
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            // "AP" or "ap" is read as one token. A lone "A" or "a" also becomes AM/PM.
            if (i + 1 < qt.size() &&
                (qt[i + 1] == QLatin1Char('P') || qt[i + 1] == QLatin1Char('p')))
                ++i;
            out += QStringLiteral("AM/PM");
        } else if (c == QLatin1Char('t')) {
            // time zone: not in a spreadsheet
        } else {
            out += c;
        }
    }
    // Dropping tokens can leave spaces at either end, for example "HH:mm t" gives "hh:mm " before
    // it is trimmed.
    return out.trimmed();
}

}  // namespace

// ---------------------------------------------------------------------------
// Names in expressions

QVariant Engine::Field(const QString& dataSet, const QString& field) {
    // FindSource is asked to report a missing data set. An unknown field is reported here and
    // reads as invalid.
    ReportDataSource* source = FindSource(dataSet, true);
    if (!source) return {};
    const int index = source->FieldIndex(field);
    if (index < 0) {
        Notice(QStringLiteral("data set '%1' has no field '%2'").arg(dataSet, field));
        return {};
    }
    const auto it = currentRow_.find(source);
    // A source without a current row reads row 0, so fields outside their data band show the first
    // row. An empty source, or a row out of range, gives an invalid value.
    const int row = it == currentRow_.end() ? 0 : it->second;
    if (row < 0 || row >= source->RowCount()) return {};
    return source->Value(row, index);
}

bool Engine::Variable(const QString& name, QVariant* value) {
    // The built-in names are matched after trimming and lowering, and before the caller's lookup,
    // so they cannot be overridden.
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("page") || key == QLatin1String("page#")) {
        *value = qlonglong(pageIndex_ + 1);
        return true;
    }
    if (key == QLatin1String("totalpages") || key == QLatin1String("totalpages#")) {
        *value = qlonglong(std::max(totalPages_, pageIndex_ + 1));
        return true;
    }
    if (key == QLatin1String("date")) {
        *value = context_.now.date();
        return true;
    }
    if (key == QLatin1String("time")) {
        *value = context_.now.time();
        return true;
    }
    if (key == QLatin1String("now")) {
        *value = context_.now;
        return true;
    }
    if (key == QLatin1String("line") || key == QLatin1String("line#")) {
        // Reads the counters of the innermost data band being printed. Outside any data band it
        // gives 0; operator[] adds a zero counter the first time a band is asked.
        qlonglong n = 0;
        if (!dataStack_.empty()) {
            const LineCounter& counter = lines_[dataStack_.back()];
            n = key == QLatin1String("line") ? counter.line : counter.lineAll;
        }
        *value = n;
        return true;
    }
    // The caller's variables come before the report's own. An invalid answer falls through to the
    // report's variables.
    if (context_.variable) {
        const QVariant answer = context_.variable(name.trimmed());
        if (answer.isValid()) {
            *value = answer;
            return true;
        }
    }
    // The first report variable whose trimmed name matches without regard to case wins. An empty
    // value gives an empty string.
    for (const ReportVariable& variable : variables_) {
        if (variable.name.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) != 0) continue;
        if (variable.value.trimmed().isEmpty()) {
            *value = QString();
            return true;
        }
        // A guard keyed by the lowered name. A variable that reaches itself, directly or through
        // others, gives an invalid value and a notice instead of recursing.
        if (evaluatingVariables_.contains(key)) {
            Notice(QStringLiteral("the variable '%1' refers to itself").arg(variable.name));
            *value = QVariant();
            return true;
        }
        // The parsed expression is cached under the lowered name, so each variable is parsed once
        // per engine.
        auto it = variableExpressions_.find(key);
        if (it == variableExpressions_.end())
            it = variableExpressions_.insert(key, Expression::Parse(variable.value));
        evaluatingVariables_.insert(key);
        bool ok = false;
        *value = it->IsValid() ? it->Evaluate(*this, &ok) : QVariant();
        evaluatingVariables_.remove(key);
        // When the text cannot be evaluated, for example a plain word, the value is the text
        // exactly as written.
        if (!ok) *value = variable.value;  // not an expression: the text as written
        return true;
    }
    return false;
}

QVariant Engine::Aggregate(const AggregateCall& call) {
    const auto it = aggregateStates_.find(&call);
    // A call with no state yet reads as a zero state: count 0, sum 0, and invalid min and max.
    const AggregateState state = it == aggregateStates_.end() ? AggregateState() : it->second;
    switch (call.func) {
        case AggregateCall::Func::Count:
            return qlonglong(state.count);
        case AggregateCall::Func::Sum:
            // Sums stay integer while only integral values were added. Example: 2, 3 and 1.5 give
            // intSum 5 and sum 1.5, so the result is 6.5; Avg divides the same 6.5 by the count of
            // 3.
            if (state.integral) return qlonglong(state.intSum);
            return state.sum + double(state.intSum);
        case AggregateCall::Func::Avg:
            return state.count ? (state.sum + double(state.intSum)) / double(state.count) : 0.0;
        case AggregateCall::Func::Min:
            return state.min;
        case AggregateCall::Func::Max:
            return state.max;
    }
    return {};
}

void Engine::Accumulate(DataBand& data, bool invisible) {
    const auto it = aggregatesByData_.find(data.band);
    if (it == aggregatesByData_.end()) return;
    for (const AggregateUse& use : it->second) {
        const AggregateCall& call = *use.call;
        // Rows marked invisible feed only calls whose flags have bit 1 set.
        if (invisible && !(call.flags & 1)) continue;
        AggregateState& state = aggregateStates_[&call];
        // Count, and any call without an argument, counts every row, including rows whose values
        // are null.
        if (call.func == AggregateCall::Func::Count || !call.argument) {
            ++state.count;
            continue;
        }
        bool ok = false;
        const QVariant v = EvaluateNode(*call.argument, *this, &ok);
        // Values that fail to evaluate, are invalid or are null are skipped and do not add to the
        // count.
        if (!ok || !v.isValid() || v.isNull()) continue;
        ++state.count;
        // The first value is kept as it is. Later values compare as numbers when both sides are
        // numbers or date/times, and otherwise by their locale text. On a tie the earlier value
        // stays.
        if (call.func == AggregateCall::Func::Min || call.func == AggregateCall::Func::Max) {
            QVariant& kept = call.func == AggregateCall::Func::Min ? state.min : state.max;
            if (!kept.isValid()) {
                kept = v;
                continue;
            }
            const bool numeric =
                (IsNumber(v) || IsDateTimeValue(v)) && (IsNumber(kept) || IsDateTimeValue(kept));
            const bool less = numeric ? ToNumber(v) < ToNumber(kept)
                                      : ValueText(v, Locale()) < ValueText(kept, Locale());
            const bool greater = numeric ? ToNumber(v) > ToNumber(kept)
                                         : ValueText(v, Locale()) > ValueText(kept, Locale());
            if ((call.func == AggregateCall::Func::Min && less) ||
                (call.func == AggregateCall::Func::Max && greater))
                kept = v;
            continue;
        }
        const int type = v.typeId();
        // Integer types, bool among them, add to intSum exactly. Every other type goes through
        // ToNumber and moves the sum to floating point.
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
            type == QMetaType::Bool || type == QMetaType::Short || type == QMetaType::UShort ||
            type == QMetaType::Long) {
            state.intSum += v.toLongLong();
        } else {
            bool isNumber = false;
            const double d = ToNumber(v, &isNumber);
            if (!isNumber) {
                Notice(QStringLiteral("an aggregate met '%1', which is not a number")
                           .arg(v.toString()));
                // A value that is not a number takes back the count added above, so Avg leaves it
                // out.
                --state.count;
                continue;
            }
            state.integral = false;
            state.sum += d;
        }
    }
}

void Engine::ResetAggregates(const Node* band) {
    const auto it = aggregatesByHolder_.find(band);
    if (it == aggregatesByHolder_.end()) return;
    // Calls held by the printed band restart from zero, unless bit 2 of their flags is set, which
    // keeps them running.
    for (const AggregateCall* call : it->second)
        if (!(call->flags & 2)) aggregateStates_[call] = {};
}

// ---------------------------------------------------------------------------
// Texts

const std::vector<TextPart>& Engine::PartsOf(const Node& memo) {
    const auto it = parts_.find(&memo);
    // Parsed once per template node. The returned reference stays valid because entries of an
    // unordered_map do not move when more are added.
    if (it != parts_.end()) return it->second;
    const QString text = MemoText(memo);
    std::vector<TextPart> parts;
    const QString field = memo.Prop(QStringLiteral("DataField")).trimmed();
    const QString dataSet = SourceNameOf(memo);
    // An empty memo bound to a data field gets a made-up expression part that names that field,
    // <dataSet."field">.
    if (text.isEmpty() && !field.isEmpty() && !dataSet.isEmpty()) {
        TextPart part;
        part.isExpression = true;
        part.literal = QStringLiteral("<%1.\"%2\">").arg(dataSet, field);
        part.expression = Expression::Parse(part.literal);
        parts.push_back(std::move(part));
    } else if (!memo.Bool(QStringLiteral("AllowExpressions"), true)) {
        // "Długość [m]": the text as written.
        if (!text.isEmpty()) parts.push_back(TextPart{text});
    } else {
        const QString delimiters =
            memo.Prop(QStringLiteral("ExpressionDelimiters"), QStringLiteral("[,]"));
        // Delimiters are written "open,close", for example "<%,%>". With no comma, or a comma at
        // the start, the defaults [ and ] are used.
        const qsizetype comma = delimiters.indexOf(QLatin1Char(','));
        const QString open = comma > 0 ? delimiters.left(comma) : QStringLiteral("[");
        const QString close = comma > 0 ? delimiters.mid(comma + 1) : QStringLiteral("]");
        parts = ParseText(text, open, close);
    }
    return parts_.emplace(&memo, std::move(parts)).first->second;
}

QString Engine::FieldText(const Expression& expression, const QVariant& value) {
    QString dataSet, field;
    // Only bare field expressions are looked up, and quietly: a missing source simply falls back
    // to ValueText.
    if (expression.AsField(&dataSet, &field)) {
        ReportDataSource* source = FindSource(dataSet, false);
        const int index = source ? source->FieldIndex(field) : -1;
        if (source && index >= 0) {
            const auto it = currentRow_.find(source);
            const int row = it == currentRow_.end() ? 0 : it->second;
            if (row >= 0 && row < source->RowCount()) {
                // A source with its own display texts (lookups, field formats) is shown as it says.
                const QString display = source->DisplayText(row, index);
                // The source's display text wins only when it differs from the raw value's string
                // form.
                if (display != value.toString()) return display;
            }
        }
    }
    return ValueText(value, Locale());
}

QString Engine::MemoTextOf(const Node& memo, QVariant* value, QString* numberFormat) {
    const std::vector<TextPart>& parts = PartsOf(memo);
    const DisplayFormat format = DisplayFormatOf(memo);
    const bool hideZeros = memo.Bool(QStringLiteral("HideZeros"), false);
    // Only a memo that is exactly one field or aggregate part hands back its native value and
    // spreadsheet format. Memos with surrounding text leave both as they were.
    const bool single =
        parts.size() == 1 && parts[0].isExpression &&
        (parts[0].expression.AsField(nullptr, nullptr) || parts[0].expression.IsAggregate());
    QString text;
    for (const TextPart& part : parts) {
        if (!part.isExpression) {
            text += part.literal;
            continue;
        }
        bool ok = false;
        const QVariant v = part.expression.Evaluate(*this, &ok);
        // A part that fails to evaluate adds nothing, and no notice is given.
        if (!ok) continue;
        // A format given inside the part overrides the memo's own DisplayFormat.
        const DisplayFormat& used = part.hasFormat ? part.format : format;
        if (single) {
            *value = v;
            *numberFormat = SpreadsheetFormat(used);
            // A date or time with no format of its own takes the locale's short format, converted
            // to spreadsheet form.
            if (numberFormat->isEmpty() && IsDateTimeValue(v)) {
                const QLocale& locale = context_.locale;
                if (v.typeId() == QMetaType::QDate)
                    *numberFormat = SpreadsheetOfQtFormat(locale.dateFormat(QLocale::ShortFormat));
                else if (v.typeId() == QMetaType::QTime)
                    *numberFormat = SpreadsheetOfQtFormat(locale.timeFormat(QLocale::ShortFormat));
                else
                    *numberFormat =
                        SpreadsheetOfQtFormat(locale.dateTimeFormat(QLocale::ShortFormat));
            }
        }
        // Zero numbers are dropped from the text, while the value above is already set. Bool is
        // left out of this check so that false still prints.
        if (hideZeros && IsNumber(v) && v.typeId() != QMetaType::Bool && ToNumber(v) == 0) continue;
        if (used.kind == DisplayFormat::Kind::Text)
            text += FieldText(part.expression, v);
        else
            text += FormatValue(v, used, Locale());
    }
    return text;
}

double Engine::TextHeight(const PreparedObject& object) const {
    const QString text = object.html ? PlainOfHtml(object.text) : object.text;
    // Empty text needs no height, so the band does not grow for it. HTML is measured as its plain
    // text.
    if (text.isEmpty()) return 0;
    // The width inside both horizontal gaps, never below 1. Example: a width of 100 with gapX 2
    // leaves 96.
    const double width = std::max(1.0, object.rect.width() - 2 * object.gapX);
    return MeasureText(text, object.font.ToQFont(), width, object.wordWrap) + 2 * object.gapY;
}

// ---------------------------------------------------------------------------
// Objects

void Engine::LayObject(const Node& node, std::vector<PreparedObject>& out,
                       std::vector<int>& stretchable) {
    // Invisible objects add nothing, so LayBand drops them from stretching and shifting.
    if (!node.Bool(QStringLiteral("Visible"), true)) return;
    PreparedObject o = LookOf(node, GeometryOf(node));
    switch (KindOf(node)) {
        case ObjectKind::Memo:
        case ObjectKind::SysMemo:
            o.text = MemoTextOf(node, &o.value, &o.numberFormat);
            // The index is taken before the push, so it points at this memo in out.
            if (StretchOf(node) != StretchMode::None) stretchable.push_back(int(out.size()));
            out.push_back(std::move(o));
            return;
        case ObjectKind::Line:
        case ObjectKind::Shape:
            out.push_back(std::move(o));
            return;
        case ObjectKind::Picture: {
            const QString field = node.Prop(QStringLiteral("DataField")).trimmed();
            const QString dataSet = SourceNameOf(node);
            // A picture bound to a field takes that row's image, given as a QImage or as bytes to
            // decode. An unbound picture is decoded once per template node and reused.
            if (!field.isEmpty() && !dataSet.isEmpty()) {
                const QVariant data = Field(dataSet, field);
                if (data.typeId() == QMetaType::QImage)
                    o.picture = data.value<QImage>();
                else if (data.typeId() == QMetaType::QByteArray)
                    o.picture = QImage::fromData(data.toByteArray());
            } else {
                auto it = pictures_.find(&node);
                if (it == pictures_.end()) it = pictures_.emplace(&node, PictureOf(node)).first;
                o.picture = it->second;
            }
            out.push_back(std::move(o));
            return;
        }
        case ObjectKind::Gradient:
            // A gradient is drawn as a box filled only with its BeginColor, with white as the
            // default.
            o.kind = PreparedObject::Kind::Text;
            o.fill = ColorOf(node.Prop(QStringLiteral("BeginColor")), QColor(Qt::white));
            o.frame = FrameOf(node);
            out.push_back(std::move(o));
            return;
        case ObjectKind::CheckBox: {
            bool checked = node.Bool(QStringLiteral("Checked"), true);
            const QString field = node.Prop(QStringLiteral("DataField")).trimmed();
            const QString expression = node.Prop(QStringLiteral("Expression")).trimmed();
            QVariant v;
            bool have = false;
            // A data field comes before an expression. With neither, the Checked property stands.
            if (!field.isEmpty() && !SourceNameOf(node).isEmpty()) {
                v = Field(SourceNameOf(node), field);
                have = true;
            } else if (!expression.isEmpty()) {
                v = Expression::Parse(expression).Evaluate(*this);
                have = true;
            }
            if (have) {
                // A bool is taken as it is, a number counts when it is non-zero, and text counts
                // when it is "true" (any case) or "1".
                checked = v.typeId() == QMetaType::Bool ? v.toBool()
                          : IsNumber(v)                 ? v.toDouble() != 0
                                        : v.toString().compare(QLatin1String("true"),
                                                               Qt::CaseInsensitive) == 0 ||
                                              v.toString() == QLatin1String("1");
            }
            o.kind = PreparedObject::Kind::Text;
            o.frame = FrameOf(node);
            o.frame.sides = FrameAll;
            o.fill = FillOf(node);
            o.value = checked;
            const QRectF box = o.rect;
            // Pushed as a copy, because o's name and printable flag are still read for the cross
            // lines below.
            out.push_back(o);
            if (checked) {
                // The cross sits inset by a fifth of the shorter side. Example: a 20 by 20 box
                // gets an inset of 4, a 12 by 12 cross and a pen width of max(1, 2) = 2.
                const double inset = std::min(box.width(), box.height()) * 0.2;
                const QRectF inner = box.adjusted(inset, inset, -inset, -inset);
                PreparedObject line;
                line.kind = PreparedObject::Kind::Line;
                line.name = o.name;
                line.printable = o.printable;
                line.frame.color = ColorOf(node.Prop(QStringLiteral("CheckColor")), Qt::black);
                line.frame.width = std::max(1.0, std::min(box.width(), box.height()) / 10);
                line.rect = inner;
                out.push_back(line);
                // A negative height makes this line run from bottom-left to top-right, since lines
                // go from topLeft to bottomRight.
                line.rect = QRectF(inner.left(), inner.bottom(), inner.width(),
                                   -inner.height());  // the other diagonal
                out.push_back(line);
            }
            return;
        }
        case ObjectKind::Unknown:
            // Unknown classes are reported. Other kinds fall to default and are left out without a
            // notice.
            Notice(QStringLiteral("objects of class %1 are not rendered").arg(node.Type()));
            return;
        default:
            return;
    }
}

LaidBand Engine::LayBand(const Node& band) {
    LaidBand laid;
    // The band keeps at least its design height, even when every object is smaller or hidden.
    const double designHeight = GeometryOf(band).height();
    struct Item {
        size_t first = 0, count = 0;
        QRectF design;
        bool stretch = false;
        bool maxHeight = false;
        double grow = 0, shift = 0;
    };
    std::vector<Item> items;
    for (const auto& child : band.Children()) {
        // Each child's objects form one item that moves as a unit; a check box gives up to three
        // objects. Only the first object's rect is grown.
        if (KindOf(*child) == ObjectKind::Collection) continue;
        Item item;
        item.first = laid.objects.size();
        std::vector<int> stretchable;
        LayObject(*child, laid.objects, stretchable);
        item.count = laid.objects.size() - item.first;
        if (!item.count) continue;
        item.design = laid.objects[item.first].rect.normalized();
        item.stretch = !stretchable.empty();
        item.maxHeight = item.stretch && StretchOf(*child) == StretchMode::MaxHeight;
        items.push_back(item);
    }
    double height = designHeight;
    if (band.Bool(QStringLiteral("Stretched"), false)) {
        for (Item& item : items) {
            PreparedObject& o = laid.objects[item.first];
            // Only stretchable texts at 0 or 180 degrees are measured. Rotated texts and shapes
            // keep their height, and objects never shrink.
            if (!item.stretch || o.rotation % 180 != 0) continue;
            const double need = TextHeight(o);
            if (need > o.rect.height()) item.grow = need - o.rect.height();
        }
        // Objects below a grown one move down with it.
        std::vector<size_t> order(items.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Stable sort by design top, so each item is handled after every item that starts above
        // it.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return items[a].design.top() < items[b].design.top();
        });
        for (size_t k = 0; k < order.size(); ++k) {
            Item& item = items[order[k]];
            for (size_t m = 0; m < k; ++m) {
                const Item& above = items[order[m]];
                // An item moves by the largest shift plus growth among the items above it that
                // overlap it across. The shift carries down a chain. Example: A grows by 15, B
                // sits under A and shifts by 15, and C under B shifts by B's 15 plus B's growth.
                const bool below = item.design.top() >= above.design.bottom() - 0.01;
                const bool overlap = item.design.left() < above.design.right() &&
                                     above.design.left() < item.design.right();
                if (below && overlap) item.shift = std::max(item.shift, above.shift + above.grow);
            }
        }
        for (const Item& item : items) {
            for (size_t i = item.first; i < item.first + item.count; ++i)
                laid.objects[i].rect.translate(0, item.shift);
            if (item.grow > 0) {
                QRectF& r = laid.objects[item.first].rect;
                r.setHeight(r.height() + item.grow);
            }
            for (size_t i = item.first; i < item.first + item.count; ++i)
                height = std::max(height, laid.objects[i].rect.normalized().bottom());
        }
        // Run after the band height is final, so MaxHeight objects reach the bottom of the
        // stretched band.
        for (const Item& item : items) {
            if (!item.maxHeight) continue;
            QRectF& r = laid.objects[item.first].rect;
            r.setHeight(std::max(r.height(), height - r.top()));
        }
    }
    laid.height = height;
    return laid;
}

}  // namespace vantora::report::render
