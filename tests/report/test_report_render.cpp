// The renderer over our own templates and data: pages, texts in order,
// footers at the page bottom, groups and their sums, master-detail, stretching,
// keep-together, page totals; the expressions and display formats of texts;
// and, when the shared corpus is beside the checkout, real templates.

#include "report/Expression.h"
#include "report/Renderer.h"
#include "report/ReportModel.h"
#include "report/export/PdfExport.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace vantora::report;

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Every render made through Context uses this locale, so the expected texts show a decimal comma
// and a no-break space as the thousands separator, as in 1 234,50.
const QLocale kPolish(QLocale::Polish, QLocale::Poland);
// A fixed clock for every render, so texts built from [Date], [Time] and print stamps can be
// compared with strings built from the same value.
const QDateTime kNow(QDate(2020, 3, 5), QTime(14, 7, 9));

// Reads a fixture from the VANTORA_REPORT_FIXTURES directory through ReadFr3. If the file cannot
// be opened or parsed, it records a non-fatal failure and returns the document as it stands. The
// calling test then goes on, and its own assertions report what is missing.
Document Load(const QString& name) {
    Document document;
    QFile file(QStringLiteral(VANTORA_REPORT_FIXTURES) + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open fixture " << name.toStdString();
        return document;
    }
    QString error;
    // The parser's error text becomes the failure message, so a broken fixture shows why it
    // failed, not just that it failed.
    if (!ReadFr3(file.readAll(), document, &error)) ADD_FAILURE() << error.toStdString();
    return document;
}

// The context keeps raw pointers to the sources and owns none of them. Each source must outlive
// the Render call, which is why the tests keep their tables as locals.
RenderContext Context(std::vector<ReportDataSource*> sources) {
    RenderContext context;
    context.sources = std::move(sources);
    context.locale = kPolish;
    context.now = kNow;
    return context;
}

// Returns the match at position `occurrence` among objects with this name. The counter is
// decremented on each name match, and the object is returned when it reaches zero. With occurrence
// 1, the first GroupStats is skipped and the second one is returned. Gives nullptr when there are
// fewer matches.
const PreparedObject* Named(const PreparedPage& page, const QString& name, int occurrence = 0) {
    for (const PreparedObject& o : page.objects)
        if (o.name == name && occurrence-- == 0) return &o;
    return nullptr;
}

// Collects matches across all pages, in page order and then in object order. For a data band this
// gives one object per printed row, in the order the rows were printed.
std::vector<const PreparedObject*> AllNamed(const PreparedReport& report, const QString& name) {
    std::vector<const PreparedObject*> found;
    for (const PreparedPage& page : report.pages)
        for (const PreparedObject& o : page.objects)
            if (o.name == name) found.push_back(&o);
    return found;
}

// The texts of a page's text objects, top to bottom, left to right.
QStringList PageTexts(const PreparedPage& page) {
    // Only text objects with non-empty text are kept. A hidden zero or an empty memo takes no
    // place in the list, so InOrder and index checks only see what is printed.
    std::vector<const PreparedObject*> texts;
    for (const PreparedObject& o : page.objects)
        if (o.kind == PreparedObject::Kind::Text && !o.text.isEmpty()) texts.push_back(&o);
    // The sort is stable, so objects with equal keys keep the renderer's order.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const PreparedObject* a, const PreparedObject* b) {
                         // Tops within 0.5 units count as the same line, and that line is ordered
                         // by left edge. Memos of one band row therefore read left to right, even
                         // if their tops differ by rounding.
                         if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
                             return a->rect.top() < b->rect.top();
                         return a->rect.left() < b->rect.left();
                     });
    QStringList out;
    for (const PreparedObject* o : texts) out << o->text;
    return out;
}

// True when `wanted` appear in `texts` in this order (others may stand between).
bool InOrder(const QStringList& texts, const QStringList& wanted) {
    // `at` is where the next search starts. After each match it moves one past that match, so a
    // repeated wanted text needs a later, second occurrence. With texts {a, b, a}: wanted {a, a}
    // matches at 0 and then 2 and is true; wanted {b, b} is false.
    qsizetype at = 0;
    for (const QString& w : wanted) {
        at = texts.indexOf(w, at);
        if (at < 0) return false;
        ++at;
    }
    return true;
}

// Joins the texts with " | " so a failure message shows the whole page or notice list on one line.
std::string Dump(const QStringList& texts) {
    return texts.join(QStringLiteral(" | ")).toStdString();
}

// Renderer positions are in units. UnitsPerMm scales millimetres to them, so Mm(10) is where a 10
// mm margin puts the first band.
double Mm(double mm) {
    return mm * UnitsPerMm;
}

// Narrows its rows to those whose key matches the master's current row.
class DetailSource : public ReportDataSource {
public:
    // `key` names this source's field and `masterKey` names the master's field. Their values must
    // be equal for a detail row to be shown.
    DetailSource(QString name, QStringList fields, QString key, QString masterKey)
        : name_(std::move(name)),
          fields_(std::move(fields)),
          key_(std::move(key)),
          masterKey_(std::move(masterKey)) {}
    // Rows go only into all_. None is visible until MasterMoved selects it.
    void AddRow(QList<QVariant> row) { all_.push_back(std::move(row)); }
    QString Name() const override { return name_; }
    QStringList FieldNames() const override { return fields_; }
    // Counts only the selected rows, so it is zero before the first MasterMoved call.
    int RowCount() const override { return int(rows_.size()); }
    // Maps a visible row index to its position in all_ through rows_. QList::value returns an
    // invalid QVariant when the field index is out of range.
    QVariant Value(int row, int field) const override {
        return all_[rows_[size_t(row)]].value(field);
    }
    // The renderer calls this when the master moves to a row. The detail list is rebuilt from
    // scratch each time, so rows from the previous master row never leak into the next one.
    void MasterMoved(const ReportDataSource& master, int masterRow) override {
        ++moves;
        rows_.clear();
        // The master's key is looked up by field name, not by position, so the two sources may
        // order their fields differently.
        const QVariant key = master.Value(masterRow, master.FieldIndex(masterKey_));
        // The comparison is QVariant equality. Order ID 1 matches the integer 1 in ORDER_ID, and
        // order 2 matches no line.
        const int index = FieldIndex(key_);
        for (size_t i = 0; i < all_.size(); ++i)
            if (all_[i].value(index) == key) rows_.push_back(i);
    }
    // A public counter, so a test can check that the renderer notified the detail source at all.
    int moves = 0;

private:
    QString name_;
    QStringList fields_;
    QString key_, masterKey_;
    // Every row ever added, whatever the master row is.
    std::vector<QList<QVariant>> all_;
    // Indices into all_ of the rows matching the current master row, in insertion order.
    std::vector<size_t> rows_;
};

// A report built in code: one page with the bands the test adds.
struct Built {
    // Starts from the document NewReport creates. The constructor then finds the page in it that
    // the bands go on.
    Document document = NewReport();
    Node* page = nullptr;
    Built() {
        // `page` is set to the TfrxReportPage child of the root; if there were several, the last
        // one would win. Band adds its children to that page.
        for (const auto& child : document.root->Children())
            if (child->Type() == QLatin1String("TfrxReportPage")) page = child.get();
    }
    // Adds a band of the given type and name, spanning 718 units across at `top` with height
    // `height`. The extra props are set after Name and geometry, so a prop can override either.
    Node* Band(const char* type, const QString& name, double top, double height,
               const QList<std::pair<QString, QString>>& props = {}) {
        Node* band = page->AddChild(QLatin1String(type));
        band->SetProp(QStringLiteral("Name"), name);
        SetGeometry(*band, QRectF(0, top, 718, height));
        for (const auto& [k, v] : props) band->SetProp(k, v);
        return band;
    }
    // Adds a memo to a band. Its rect is in the band's coordinates: the overlay test places a memo
    // at 300 in a band at 0 and expects it at Mm(10) + 300 on the page. The text is set after the
    // props.
    static Node* Memo(Node* band, const QString& name, const QString& text,
                      const QRectF& rect = QRectF(0, 0, 300, 20),
                      const QList<std::pair<QString, QString>>& props = {}) {
        Node* memo = band->AddChild(QStringLiteral("TfrxMemoView"));
        memo->SetProp(QStringLiteral("Name"), name);
        SetGeometry(*memo, rect);
        for (const auto& [k, v] : props) memo->SetProp(k, v);
        SetMemoText(*memo, text);
        return memo;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Display formats

TEST(ReportDisplayFormat, DelphiNumberDateAndBooleanFormats) {
    using K = DisplayFormat::Kind;
    // The C locale gives '.' as decimal point and ',' as thousands separator. That makes the
    // effect of the explicit separator column visible.
    const QLocale c = QLocale::c();
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The Polish locale's thousands separator, as the %.2n case under kPolish expects.
    const QString nbsp(QChar(0xA0));
    // A value, a format kind, a format string, a decimal separator override, a locale, and the
    // exact text expected.
    const struct {
        QVariant value;
        K kind;
        const char* format;
        const char* separator;
        QLocale locale;
        QString expected;
    } cases[] = {
        {12.5, K::Numeric, "%2.2f", "", c, QStringLiteral("12.50")},
        {12.5, K::Numeric, "%2.2f", ",", c, QStringLiteral("12,50")},
        {12.5, K::Numeric, "%2.2f", "", kPolish, QStringLiteral("12,50")},
        {1.005, K::Numeric, "%2.2f", "", c, QStringLiteral("1.01")},  // rounds as it reads
        {5, K::Numeric, "%3.0f", "", c, QStringLiteral("  5")},
        {12.5, K::Numeric, "%2.2f zł", "", c, QStringLiteral("12.50 zł")},
        {0.1 + 0.2, K::Numeric, "%g", "", c, QStringLiteral("0.3")},
        {1234567.0, K::Numeric, "%g", "", c, QStringLiteral("1234567")},
        {12.6, K::Numeric, "%d", "", c, QStringLiteral("13")},
        {42, K::Numeric, "%5d", "", c, QStringLiteral("   42")},
        {7, K::Numeric, "%.3d", "", c, QStringLiteral("007")},
        {1234567.8, K::Numeric, "%.0n", "", c, QStringLiteral("1,234,568")},
        {-1234.5, K::Numeric, "%.2n", "", c, QStringLiteral("-1,234.50")},
        {1234.5, K::Numeric, "%.2n", "", kPolish,
         QStringLiteral("1") + nbsp + QStringLiteral("234,50")},
        {1234.5, K::Numeric, "#,##0.00", "", c, QStringLiteral("1,234.50")},
        {1234.5, K::Numeric, "#,##0.00", ",", c, QStringLiteral("1.234,50")},
        {1.5, K::Numeric, "0.###", "", c, QStringLiteral("1.5")},
        {0.5, K::Numeric, "#.##", "", c, QStringLiteral(".5")},
        {-5, K::Numeric, "#,##0.00;(#,##0.00)", "", c, QStringLiteral("(5.00)")},
        {0, K::Numeric, "#,##0.00;-#,##0.00;'zero'", "", c, QStringLiteral("zero")},
        {12345, K::Numeric, "0.00E+00", "", c, QStringLiteral("1.23E+04")},
        {QStringLiteral("abc"), K::Numeric, "%2.2f", "", c, QStringLiteral("abc")},
        // Widths and precisions a template cannot blow up.
        {1, K::Numeric, "%999999999.999999999d", "", c,
         QString(900, QLatin1Char(' ')) + QString(99, QLatin1Char('0')) + QLatin1Char('1')},
        {QDate(2020, 3, 5), K::DateTime, "dd.mm.yyyy", "", c, QStringLiteral("05.03.2020")},
        {QDateTime(QDate(2020, 3, 5), QTime(14, 7, 9)), K::DateTime, "hh:nn:ss", "", c,
         QStringLiteral("14:07:09")},
        {QDateTime(QDate(2020, 3, 5), QTime(14, 7, 9)), K::DateTime, "dd/mm/yyyy hh:nn", "", us,
         QStringLiteral("05/03/2020 14:07")},
        {QDateTime(QDate(2020, 3, 5), QTime(14, 7, 9)), K::DateTime, "d.m.yy h:mm", "", c,
         QStringLiteral("5.3.20 14:07")},
        {QDateTime(QDate(2020, 3, 5), QTime(14, 7, 9)), K::DateTime, "hh:nn am/pm", "", c,
         QStringLiteral("02:07 pm")},
        {QDate(2020, 3, 5), K::DateTime, "d mmmm yyyy 'r.'", "", kPolish,
         QStringLiteral("5 marzec 2020 r.")},
        {43895.5, K::DateTime, "dd.mm.yyyy hh:nn", "", c,
         QStringLiteral("05.03.2020 12:00")},  // Delphi TDateTime
        {true, K::Boolean, "Nie,Tak", "", c, QStringLiteral("Tak")},
        {false, K::Boolean, "Nie,Tak", "", c, QStringLiteral("Nie")},
        {1, K::Boolean, "Nie,Tak", "", c, QStringLiteral("Tak")},
        {0, K::Boolean, "Nie,Tak", "", c, QStringLiteral("Nie")},
        {12.5, K::Text, "", "", kPolish, QStringLiteral("12,5")},
        {QDate(2020, 3, 5), K::Text, "", "", c,
         QLocale::c().toString(QDate(2020, 3, 5), QLocale::ShortFormat)},
        {QVariant(), K::Numeric, "%2.2f", "", c, QString()},
    };
    // Some cases traced. An override separator of "," turns 12.5 with %2.2f into 12,50 even under
    // the C locale. With #,##0.00 it also swaps the thousands mark to '.', giving 1.234,50. 1.005
    // gives 1.01 although its binary value lies just below 1.005. In the oversized %d case, the
    // expected text is 900 spaces plus 100 digits, so width and precision stop at 1000 characters
    // and 100 digits. The number 43895.5 read as a date keeps its half day as 12:00.
    for (const auto& t : cases) {
        DisplayFormat format;
        format.kind = t.kind;
        format.format = QString::fromUtf8(t.format);
        format.decimalSeparator = QString::fromUtf8(t.separator);
        // The message names the format string and the value, so one failing case among many is
        // easy to find.
        EXPECT_EQ(FormatValue(t.value, format, t.locale), t.expected)
            << t.format << " of " << t.value.toString().toStdString();
    }
}

TEST(ReportDisplayFormat, SpreadsheetFormatsShowWhatTheDisplayFormatShows) {
    using K = DisplayFormat::Kind;
    // Each case pairs a display format with the spreadsheet number format expected for it. An
    // empty expectation means no number format.
    const struct {
        K kind;
        const char* format;
        const char* expected;
    } cases[] = {
        {K::Numeric, "%2.2f", "0.00"},
        {K::Numeric, "%.0n", "#,##0"},
        {K::Numeric, "%n", "#,##0.00"},
        {K::Numeric, "%d", "0"},
        {K::Numeric, "%2.2f zł", "0.00\" zł\""},
        {K::Numeric, "%g", ""},
        {K::Numeric, "#,##0.00", "#,##0.00"},
        {K::Numeric, "0.00 'szt.'", "0.00 \"szt.\""},
        {K::DateTime, "dd.mm.yyyy", "dd.mm.yyyy"},
        {K::DateTime, "dd.mm.yyyy hh:nn", "dd.mm.yyyy hh:mm"},
        {K::DateTime, "hh:nn:ss", "hh:mm:ss"},
        {K::Boolean, "Nie,Tak", "\"Tak\";\"Tak\";\"Nie\""},
        {K::Text, "abc", ""},
        {K::Numeric, "", ""},
    };
    // Traced mappings. %2.2f becomes 0.00, %.0n becomes #,##0, and %n becomes #,##0.00. A literal
    // suffix such as " zł" or 'szt.' is put in double quotes. nn (minutes) becomes mm. %g, a text
    // kind and an empty format give no number format. A boolean "false,true" pair becomes three
    // sections, positive;negative;zero, with the true word for any non-zero value.
    for (const auto& t : cases) {
        DisplayFormat format;
        format.kind = t.kind;
        format.format = QString::fromUtf8(t.format);
        EXPECT_EQ(SpreadsheetFormat(format), QString::fromUtf8(t.expected)) << t.format;
    }
}

// ---------------------------------------------------------------------------
// Expressions

namespace {

// One master row over T; each case is a memo of the master band.
struct ExpressionRig {
    // One table, T, whose six fields cover text, integer, floating, date, boolean and null values.
    TableDataSource table{QStringLiteral("T"),
                          {QStringLiteral("NAME"), QStringLiteral("QTY"), QStringLiteral("PRICE"),
                           QStringLiteral("D"), QStringLiteral("FLAG"), QStringLiteral("EMPTY")}};
    Built built;
    Node* band = nullptr;
    // Counter behind the memo names M0, M1, and so on, so each case can be found again by the name
    // Add returned.
    int memos = 0;
    ExpressionRig() {
        // The name has a space on each side, so Trim, Copy and Length show their effect. EMPTY is
        // null, to test how nulls enter arithmetic and text.
        table.AddRow({QStringLiteral(" Kabel "), 3, 1234.5, QDate(2020, 3, 5), true, QVariant()});
        // A master band over T, given both DataSet and DataSetName. With one row in T, every memo
        // on it is evaluated exactly once.
        band = built.Band("TfrxMasterData", QStringLiteral("MasterData1"), 20, 20,
                          {{QStringLiteral("DataSet"), QStringLiteral("frxT")},
                           {QStringLiteral("DataSetName"), QStringLiteral("T")}});
        // The variables node is inserted at index 0, which is why the next line can take
        // Children()[0] as that node.
        built.document.root->InsertChild(0, std::make_unique<Node>(QStringLiteral("Variables")));
        Node* variables = built.document.root->Children()[0].get();
        // Each item's Value is an expression, not plain text. 'Orbital' is a quoted string, and
        // <T."QTY"> * 2 is evaluated against the current row: 3 * 2 = 6.
        auto variable = [&](const char* name, const char* value) {
            Node* item = variables->AddChild(QStringLiteral("item"));
            item->SetProp(QStringLiteral("Name"), QString::fromUtf8(name));
            item->SetProp(QStringLiteral("Value"), QString::fromUtf8(value));
        };
        // A name with a leading space and an empty value. No case uses it, yet the next test
        // expects a render with no notices, so it must pass silently.
        variable(" Kategoria", "");
        variable("Firma", "'Orbital'");
        variable("Podwojona", "<T.\"QTY\"> * 2");
        // The template defines UserName, but the case [username] [USERNAME] expects the caller's
        // answer twice. The callback is asked first, and names match in any case.
        variable("UserName", "'z szablonu'");
    }
    // Every memo gets the same 700 by 20 rect at the band's origin. They overlap, which does not
    // matter because each is looked up by the name returned here.
    QString Add(const QString& text, const QList<std::pair<QString, QString>>& props = {}) {
        const QString name = QStringLiteral("M%1").arg(memos++);
        Built::Memo(band, name, text, QRectF(0, 0, 700, 20), props);
        return name;
    }
    PreparedReport Render() {
        RenderContext context = Context({&table});
        // Answers only one name, compared after upper-casing. Any other name returns an invalid
        // QVariant, so the renderer falls back to the template's variables.
        context.variable = [](const QString& name) -> QVariant {
            // The data module answers by the upper-cased name.
            if (name.toUpper() == QLatin1String("USERNAME")) return QStringLiteral("Anna Nowak");
            return {};
        };
        // Fully qualified, because inside this member an unqualified Render would name the member
        // itself.
        return vantora::report::Render(built.document, context);
    }
};

}  // namespace

TEST(ReportExpressions, TextsOfFieldsFormatsFunctionsAndVariables) {
    ExpressionRig rig;
    const QString nbsp(QChar(0xA0));
    // Traced results. (3 + 1) * 2 - 10 div 3 + 7 mod 4 = 8 - 3 + 3 = 8. 2.25 with %.1f under
    // Polish gives 2,3. Length(' Kabel ') counts both spaces, giving 7. A null EMPTY plus 1 gives
    // 1. An unclosed "[nawias" stays literal. Unknown functions, data sets and fields, a syntax
    // error, division by zero and a reference to another object each print as empty text, leaving
    // "ab".
    const struct {
        const char* text;
        QString expected;
    } cases[] = {
        {"[T.\"NAME\"]", QStringLiteral(" Kabel ")},
        {"Ilość: [T.\"QTY\"] szt.", QStringLiteral("Ilość: 3 szt.")},
        {"[T.\"PRICE\" #n%2.2f]", QStringLiteral("1234,50")},
        {"[<T.\"PRICE\"> #n%.2n]", QStringLiteral("1") + nbsp + QStringLiteral("234,50")},
        {"[T.\"PRICE\" #n#,##0.00]", QStringLiteral("1") + nbsp + QStringLiteral("234,50")},
        {"[T.\"D\" #ddd.mm.yyyy]", QStringLiteral("05.03.2020")},
        {"[T.\"D\" #dyyyy-mm-dd]", QStringLiteral("2020-03-05")},
        {"[T.\"FLAG\" #bNie,Tak]", QStringLiteral("Tak")},
        {"[IIF(<T.\"QTY\"> > 2, 'dużo', 'mało')]", QStringLiteral("dużo")},
        {"[IIF((<T.\"QTY\"> = 3) and not <T.\"FLAG\">, 'a', 'b')]", QStringLiteral("b")},
        {"[FormatFloat('0.000', <T.\"PRICE\">)]", QStringLiteral("1234,500")},
        {"[FormatDateTime('dd/mm/yyyy', <T.\"D\">)]", QStringLiteral("05.03.2020")},
        {"[Format('%d szt. po %.1f', [<T.\"QTY\">, 2.25])]", QStringLiteral("3 szt. po 2,3")},
        {"[Copy(Trim(<T.\"NAME\">), 1, 3)]", QStringLiteral("Kab")},
        {"[UpperCase(<T.\"NAME\">)]|[LowerCase('AbC')]", QStringLiteral(" KABEL |abc")},
        {"[Length(<T.\"NAME\">)]", QStringLiteral("7")},
        {"[IntToStr(<T.\"QTY\"> * 2)]", QStringLiteral("6")},
        {"[FloatToStr(<T.\"QTY\"> / 4)]", QStringLiteral("0,75")},
        {"[(<T.\"QTY\"> + 1) * 2 - 10 div 3 + 7 mod 4]", QStringLiteral("8")},
        {"[<T.\"QTY\"> / 4]", QStringLiteral("0,75")},
        {"[Trim(<T.\"NAME\">) + ' / ' + IntToStr(<T.\"QTY\">)]", QStringLiteral("Kabel / 3")},
        {"['It''s' + #32 + 'ok']", QStringLiteral("It's ok")},
        {"[DateToStr(<T.\"D\">)]", kPolish.toString(QDate(2020, 3, 5), QLocale::ShortFormat)},
        {"[<T.\"EMPTY\"> + 1]", QStringLiteral("1")},
        {"[T.\"EMPTY\"]|", QStringLiteral("|")},
        {"[Firma] [Podwojona]", QStringLiteral("Orbital 6")},
        {"[username] [USERNAME]",
         QStringLiteral("Anna Nowak Anna Nowak")},  // the caller first, any case
        {"[Date] [Time]", kPolish.toString(QDate(2020, 3, 5), QLocale::ShortFormat) +
                              QLatin1Char(' ') +
                              kPolish.toString(QTime(14, 7, 9), QLocale::ShortFormat)},
        {"[Page#]/[TotalPages#] [Line#]", QStringLiteral("1/1 1")},
        {"Cena [T.\"PRICE\"] [nawias", QStringLiteral("Cena 1234,5 [nawias")},
        {"a[Nieznana(1)]b", QStringLiteral("ab")},
        {"a[Brak.\"X\"]b", QStringLiteral("ab")},
        {"a[Brak.\"Y\"]b", QStringLiteral("ab")},
        {"a[T.\"NOPE\"]b", QStringLiteral("ab")},
        {"a[1 +]b", QStringLiteral("ab")},
        {"a[1 / 0]b", QStringLiteral("ab")},
        {"a[Memo1.Text]b", QStringLiteral("ab")},
    };
    // The memos are added in case order, so names[i] belongs to cases[i].
    std::vector<QString> names;
    for (const auto& t : cases) names.push_back(rig.Add(QString::fromUtf8(t.text)));
    // One render covers every case, since each case is a separate memo on the same single master
    // row.
    const PreparedReport report = rig.Render();
    ASSERT_EQ(report.pages.size(), 1u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const PreparedObject* o = Named(report.pages[0], names[i]);
        ASSERT_NE(o, nullptr) << cases[i].text;
        EXPECT_EQ(o->text, cases[i].expected) << cases[i].text;
    }
    // What was not understood is said once each.
    const QStringList& notices = report.notices;
    // Counts the notices containing a fragment, ignoring case, so the uppercase NIEZNANA below
    // matches however the notice spells the function.
    auto count = [&](const char* part) {
        return std::count_if(notices.begin(), notices.end(), [&](const QString& n) {
            return n.contains(QLatin1String(part), Qt::CaseInsensitive);
        });
    };
    EXPECT_EQ(count("NIEZNANA"), 1) << Dump(notices);
    // Brak is referenced through two different fields, yet exactly one notice names it: notices
    // are given once per unknown data set.
    EXPECT_EQ(count("'Brak'"), 1) << Dump(notices);
    EXPECT_EQ(count("NOPE"), 1) << Dump(notices);
    // Comes from the 1 / 0 case. Its text is empty, but it is still reported once.
    EXPECT_EQ(count("division by zero"), 1) << Dump(notices);
    EXPECT_EQ(count("[1 +]"), 1) << Dump(notices);
    EXPECT_EQ(count("Memo1.Text"), 1) << Dump(notices);
    // The rig's template has no script, so no notice may mention one.
    EXPECT_EQ(count("script"), 0) << Dump(notices);
}

TEST(ReportExpressions, SingleValuesCarryTheirNativeValueAndNumberFormat) {
    ExpressionRig rig;
    // The format comes from DisplayFormat props instead of an inline # format. The object then
    // carries the native 1234.5 and the spreadsheet format 0.00 besides its text.
    const QString price =
        rig.Add(QStringLiteral("[T.\"PRICE\"]"),
                {{QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkNumeric")},
                 {QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("%2.2f")}});
    const QString date = rig.Add(QStringLiteral("[T.\"D\" #ddd.mm.yyyy]"));
    // No text, only DataSetName and DataField. The memo shows the field, here QTY = 3, and keeps
    // its native value.
    const QString byField =
        rig.Add(QString(), {{QStringLiteral("DataSetName"), QStringLiteral("T")},
                            {QStringLiteral("DataField"), QStringLiteral("QTY")}});
    // Literal text around the expression, so there is no single native value to carry.
    const QString mixed = rig.Add(QStringLiteral("Cena: [T.\"PRICE\"]"));
    // 3 - 3 = 0, and HideZeros turns it into empty text.
    const QString hidden = rig.Add(QStringLiteral("[<T.\"QTY\"> - 3]"),
                                   {{QStringLiteral("HideZeros"), QStringLiteral("True")}});
    // With AllowExpressions off, the brackets are printed as written.
    const QString literal = rig.Add(QStringLiteral("Długość [m]"),
                                    {{QStringLiteral("AllowExpressions"), QStringLiteral("False")}});
    // With <% and %> as delimiters, [tekst] is plain text and only <%T."QTY"%> is evaluated,
    // giving 3.
    const QString delimited =
        rig.Add(QStringLiteral("[tekst] <%T.\"QTY\"%>"),
                {{QStringLiteral("ExpressionDelimiters"), QStringLiteral("<%,%>")}});
    const PreparedReport report = rig.Render();
    const PreparedPage& page = report.pages.at(0);
    EXPECT_EQ(Named(page, price)->text, QStringLiteral("1234,50"));
    EXPECT_EQ(Named(page, price)->value, QVariant(1234.5));
    EXPECT_EQ(Named(page, price)->numberFormat, QStringLiteral("0.00"));
    EXPECT_EQ(Named(page, date)->value, QVariant(QDate(2020, 3, 5)));
    EXPECT_EQ(Named(page, date)->numberFormat, QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(Named(page, byField)->text, QStringLiteral("3"));
    EXPECT_EQ(Named(page, byField)->value, QVariant(3));
    // Mixed text yields an invalid value, not the price.
    EXPECT_FALSE(Named(page, mixed)->value.isValid());
    EXPECT_EQ(Named(page, hidden)->text, QString());
    EXPECT_EQ(Named(page, delimited)->text, QStringLiteral("[tekst] 3"));
    EXPECT_EQ(Named(page, literal)->text, QStringLiteral("Długość [m]"));
    // None of these props may produce a notice, including the unused variable with the leading
    // space.
    EXPECT_TRUE(report.notices.isEmpty()) << Dump(report.notices);
}

TEST(ReportExpressions, AggregatesOverGroupsWithRunningTotalsAndNamedBands) {
    // Group a holds 1 and 2.5. Group b holds 4, 8 and a null.
    TableDataSource table(QStringLiteral("T"), {QStringLiteral("GRP"), QStringLiteral("V")});
    table.AddRow({QStringLiteral("a"), 1});
    table.AddRow({QStringLiteral("a"), 2.5});
    table.AddRow({QStringLiteral("b"), 4});
    table.AddRow({QStringLiteral("b"), 8});
    table.AddRow({QStringLiteral("b"), QVariant()});
    Built b;
    // The group header breaks whenever the value of T."GRP" changes between rows.
    Node* gh = b.Band("TfrxGroupHeader", QStringLiteral("GH"), 10, 20,
                      {{QStringLiteral("Condition"), QStringLiteral("T.\"GRP\"")}});
    Built::Memo(gh, QStringLiteral("Head"), QStringLiteral("[T.\"GRP\"]"));
    Node* data = b.Band("TfrxMasterData", QStringLiteral("Data1"), 40, 20,
                        {{QStringLiteral("DataSetName"), QStringLiteral("T")}});
    Built::Memo(data, QStringLiteral("Row"), QStringLiteral("[T.\"V\"]"));
    // Placed at x 300, so in PageTexts it follows the Row memo of the same band row.
    Built::Memo(data, QStringLiteral("Lines"), QStringLiteral("[Line]/[Line#]"),
                QRectF(300, 0, 100, 20));
    Node* gf = b.Band("TfrxGroupFooter", QStringLiteral("GF"), 70, 20);
    // Without a band argument, SUM, MIN and MAX cover the current group. COUNT(Data1) counts the
    // band's rows, and AVG is given the band explicitly.
    Built::Memo(gf, QStringLiteral("GroupStats"),
                QStringLiteral("[SUM(<T.\"V\">)] [COUNT(Data1)] [MIN(<T.\"V\">)] [MAX(<T.\"V\">)] "
                               "[AVG(<T.\"V\">, Data1)]"));
    // The third argument 2 makes the sum run on across groups instead of restarting with each
    // group.
    Built::Memo(gf, QStringLiteral("Running"), QStringLiteral("[SUM(<T.\"V\">, Data1, 2)]"),
                QRectF(300, 0, 100, 20));
    Node* summary = b.Band("TfrxReportSummary", QStringLiteral("Sum"), 100, 20);
    // The first sum doubles each value: (1 + 2.5 + 4 + 8) * 2 = 31. The second is 15.5 / 5 = 3.1,
    // formatted %2.2f as 3.10. The IIF guards against a zero total.
    Built::Memo(summary, QStringLiteral("Total"),
                QStringLiteral("[SUM(<T.\"V\"> * 2, Data1)] [IIF(SUM(<T.\"V\">) = 0, 0, "
                               "SUM(<T.\"V\">) / COUNT(Data1)) #n%2.2f]"));
    RenderContext context = Context({&table});
    // The C locale, so the expected sums use '.' as decimal point.
    context.locale = QLocale::c();
    const PreparedReport report = Render(b.document, context);
    ASSERT_EQ(report.pages.size(), 1u);
    const PreparedPage& page = report.pages[0];
    // Group a: sum 1 + 2.5 = 3.5, count 2, min 1, max 2.5, average 3.5 / 2 = 1.75.
    EXPECT_EQ(Named(page, QStringLiteral("GroupStats"), 0)->text,
              QStringLiteral("3.5 2 1 2.5 1.75"));
    // Group b: sum 12, count 3 (the null row is still a row), min 4, max 8, and average 6 = 12 /
    // 2, so the null is left out of the average too.
    EXPECT_EQ(Named(page, QStringLiteral("GroupStats"), 1)->text,
              QStringLiteral("12 3 4 8 6"));  // null V not summed
    // The running sum: 3.5 after group a, then 3.5 + 12 = 15.5 after group b.
    EXPECT_EQ(Named(page, QStringLiteral("Running"), 0)->text, QStringLiteral("3.5"));
    EXPECT_EQ(Named(page, QStringLiteral("Running"), 1)->text, QStringLiteral("15.5"));
    EXPECT_EQ(Named(page, QStringLiteral("Total"))->text, QStringLiteral("31 3.10"));
    // [Line] starts again in each group, [Line#] runs through the band.
    QStringList lines;
    for (const PreparedObject* o : AllNamed(report, QStringLiteral("Lines"))) lines << o->text;
    // [Line] counts 1, 2 in group a and 1, 2, 3 in group b, while [Line#] counts 1 to 5 straight
    // through.
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("1/1"), QStringLiteral("2/2"), QStringLiteral("1/3"),
                           QStringLiteral("2/4"), QStringLiteral("3/5")}));
    EXPECT_TRUE(report.notices.isEmpty()) << Dump(report.notices);
}

// ---------------------------------------------------------------------------
// Templates

TEST(ReportRender, PlainListWithVariablesFormatsStretchAndFooterAtTheBottom) {
    TableDataSource items(QStringLiteral("Items"),
                          {QStringLiteral("NAME"), QStringLiteral("QTY"), QStringLiteral("PRICE")});
    // A short name that keeps the memo at its designed height of 20.
    items.AddRow({QStringLiteral("Kabel XzTKMXpw"), 12, 12.5});
    // A name long enough to wrap, with a quantity of 0. It drives both the stretching and the
    // hidden-zero checks below.
    items.AddRow(
        {QStringLiteral("Kabel światłowodowy do kanalizacji pierwotnej, 72 włókna, powłoka HDPE, "
                        "opis dłuższy niż jedna linia"),
         0, 3.0});
    items.AddRow({QStringLiteral("Mufa"), 5, 100.0});
    const Document document = Load(QStringLiteral("plain_list.fr3"));
    RenderContext context = Context({&items});
    // The same rule as the rig: only USERNAME, in any case, gets an answer.
    context.variable = [](const QString& name) -> QVariant {
        return name.toUpper() == QLatin1String("USERNAME") ? QVariant(QStringLiteral("Anna Nowak"))
                                                           : QVariant();
    };
    const PreparedReport report = Render(document, context);
    // The notices are dumped on failure, since a missing source or unknown field would show up
    // there first.
    ASSERT_EQ(report.pages.size(), 1u) << Dump(report.notices);
    EXPECT_EQ(report.name, QStringLiteral("Wykaz kabli"));
    const PreparedPage& page = report.pages[0];
    // 210 by 297 mm, the template's portrait page, converted to units.
    EXPECT_NEAR(page.size.width(), Mm(210), 0.01);
    EXPECT_NEAR(page.size.height(), Mm(297), 0.01);
    const QStringList texts = PageTexts(page);
    // The expected texts include sums and numbers computed by the fixture's expressions. InOrder
    // only checks their order, so other texts may stand between them.
    EXPECT_TRUE(InOrder(
        texts, {QStringLiteral("Wykaz kabli"), QStringLiteral("Autor: Jan Kowalski, Anna Nowak"),
                QStringLiteral("Nazwa"), QStringLiteral("Kabel XzTKMXpw"), QStringLiteral("12"),
                QStringLiteral("12,50"), QStringLiteral("15,38"), QStringLiteral("1."),
                QStringLiteral("3,00"), QStringLiteral("Mufa"), QStringLiteral("100,00"),
                QStringLiteral("123,00"), QStringLiteral("3."),
                QStringLiteral("Pozycji: 3, razem 17"), QStringLiteral("Strona 1")}))
        << Dump(texts);
    // The title starts at the top margin and the left margin.
    EXPECT_NEAR(Named(page, QStringLiteral("Title"))->rect.top(), Mm(10), 0.01);
    EXPECT_NEAR(Named(page, QStringLiteral("Title"))->rect.left(), Mm(10), 0.01);
    // A zero quantity is hidden; the field without text shows the field and keeps its value.
    const auto qty = AllNamed(report, QStringLiteral("Qty"));
    // One Qty per row, three in all, even though one of them prints nothing.
    ASSERT_EQ(qty.size(), 3u);
    // The second row's quantity is 0, and hiding zeros leaves its text empty.
    EXPECT_EQ(qty[1]->text, QString());
    // The text shows the field, and the native value 12 is kept for export.
    EXPECT_EQ(qty[0]->value, QVariant(12));
    EXPECT_EQ(AllNamed(report, QStringLiteral("Price"))[0]->numberFormat, QStringLiteral("0.00"));
    // The long name grows with its text, its row with it, the max-height memo to the row's height.
    const auto names = AllNamed(report, QStringLiteral("Name"));
    const auto lineNos = AllNamed(report, QStringLiteral("LineNo"));
    ASSERT_EQ(names.size(), 3u);
    // The first row keeps its designed height of 20.
    EXPECT_NEAR(names[0]->rect.height(), 20, 0.01);
    // The long name wraps to more than two lines of 20 units.
    EXPECT_GT(names[1]->rect.height(), 40);
    // LineNo stretches to the height of the grown row, however tall the row gets.
    EXPECT_NEAR(lineNos[1]->rect.height(), names[1]->rect.height(), 0.01);
    EXPECT_NEAR(lineNos[0]->rect.height(), 20, 0.01);
    // Each row starts exactly where the previous, stretched row ends, so nothing overlaps.
    EXPECT_NEAR(names[2]->rect.top(), names[1]->rect.bottom(), 0.01);
    EXPECT_NEAR(names[1]->rect.top(), names[0]->rect.bottom(), 0.01);
    // Invisible objects are left out; objects not to print are kept, marked.
    EXPECT_TRUE(AllNamed(report, QStringLiteral("Hidden")).empty());
    // One per row, three in all, each kept but marked not printable.
    ASSERT_EQ(AllNamed(report, QStringLiteral("ScreenOnly")).size(), 3u);
    EXPECT_FALSE(AllNamed(report, QStringLiteral("ScreenOnly"))[0]->printable);
    // The page footer stands on the bottom margin.
    EXPECT_NEAR(Named(page, QStringLiteral("PageNo"))->rect.bottom(), Mm(297 - 10), 0.01);
    EXPECT_TRUE(report.notices.isEmpty()) << Dump(report.notices);
    // The first outline entry is the report title.
    ASSERT_FALSE(report.outline.empty());
    EXPECT_EQ(report.outline[0].text, QStringLiteral("Wykaz kabli"));
}

TEST(ReportRender, HeaderWithReprintOnNewPageStandsOnTopOfEachPage) {
    TableDataSource items(QStringLiteral("Items"),
                          {QStringLiteral("NAME"), QStringLiteral("QTY"), QStringLiteral("PRICE")});
    // 100 rows of price 1, so the summary's total is 1 + 2 + … + 100 = 5050. The list needs three
    // pages.
    for (int i = 1; i <= 100; ++i) items.AddRow({QStringLiteral("Pozycja %1").arg(i), i, 1.0});
    const PreparedReport report = Render(Load(QStringLiteral("plain_list.fr3")), Context({&items}));
    ASSERT_EQ(report.pages.size(), 3u) << Dump(report.notices);
    for (size_t p = 0; p < report.pages.size(); ++p) {
        const QStringList texts = PageTexts(report.pages[p]);
        ASSERT_FALSE(texts.isEmpty());
        // Under the title on the first page, at the top of the others.
        EXPECT_EQ(texts.indexOf(QStringLiteral("Nazwa")), p == 0 ? 2 : 0) << Dump(texts);
        // The header is printed once per page, never doubled.
        EXPECT_EQ(texts.count(QStringLiteral("Nazwa")), 1);
        // The page footer is the last text on every page and carries that page's number.
        EXPECT_EQ(texts.last(), QStringLiteral("Strona %1").arg(p + 1));
    }
    // On a reprinted page, the header takes the top margin itself.
    EXPECT_NEAR(Named(report.pages[1], QStringLiteral("HName"))->rect.top(), Mm(10), 0.01);
    EXPECT_TRUE(PageTexts(report.pages[2]).contains(QStringLiteral("Pozycji: 100, razem 5050")));
}

TEST(ReportRender, LongListRepeatsThePageHeaderAndCountsPagesInTheFooter) {
    TableDataSource rows(QStringLiteral("Rows"), {QStringLiteral("NAME"), QStringLiteral("LEN")});
    for (int i = 1; i <= 120; ++i) rows.AddRow({QStringLiteral("Odcinek %1").arg(i), i});
    const PreparedReport report = Render(Load(QStringLiteral("long_list.fr3")), Context({&rows}));
    // Body: from the top margin under the 30-unit header to the footer over the bottom margin.
    const double bodyTop = Mm(10) + 30, bodyBottom = Mm(297 - 10) - 22.67718;
    const int perPage = int((bodyBottom - bodyTop) / 20);
    // Truncated to 49 rows per page, so 120 rows fall on pages of 49, 49 and 22.
    ASSERT_EQ(perPage, 49);
    ASSERT_EQ(report.pages.size(), 3u) << Dump(report.notices);
    int row = 1;
    for (size_t p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& page = report.pages[p];
        const QStringList texts = PageTexts(page);
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.first(), QStringLiteral("Lp.")) << "page " << p;
        // For the last page: 120 - 99 + 1 = 22 rows.
        const int onPage = std::min(perPage, 120 - row + 1);
        EXPECT_TRUE(InOrder(texts, {QStringLiteral("Odcinek %1").arg(row),
                                    QStringLiteral("Odcinek %1").arg(row + onPage - 1)}))
            << Dump(texts);
        // The next row must not appear on this page.
        EXPECT_FALSE(texts.contains(QStringLiteral("Odcinek %1").arg(row + onPage)));
        const PreparedObject* pages = Named(page, QStringLiteral("Pages"));
        ASSERT_NE(pages, nullptr);
        // [TotalPages#] must already read 3 on page 1.
        EXPECT_EQ(pages->text, QStringLiteral("Page %1 of 3").arg(p + 1));
        EXPECT_NEAR(pages->rect.bottom(), Mm(297 - 10), 0.01);
        // The page footer sums the rows of its own page.
        const int sum = (row + row + onPage - 1) * onPage / 2;
        EXPECT_EQ(Named(page, QStringLiteral("PageSum"))->text,
                  QStringLiteral("Na stronie: %1").arg(sum));
        // [Line] does not restart on a new page, so the first No on page 2 reads 50.
        EXPECT_EQ(Named(page, QStringLiteral("No"))->text, QString::number(row));  // [Line] runs on
        row += onPage;
    }

    // No page header on the first page, no page footer on the last.
    Document document = Load(QStringLiteral("long_list.fr3"));
    // Find returns the band node, which is changed in place on this copy of the fixture.
    document.root->Find(QStringLiteral("PageHeader1"))
        ->SetBool(QStringLiteral("PrintOnFirstPage"), false);
    document.root->Find(QStringLiteral("PageFooter1"))
        ->SetBool(QStringLiteral("PrintOnLastPage"), false);
    const PreparedReport other = Render(document, Context({&rows}));
    ASSERT_EQ(other.pages.size(), 3u);
    // With no page header on page 1, the first text is row number 1, and the row sits at the top
    // margin.
    EXPECT_EQ(PageTexts(other.pages[0]).first(), QStringLiteral("1"));
    EXPECT_NEAR(Named(other.pages[0], QStringLiteral("No"))->rect.top(), Mm(10), 0.01);
    // Later pages still get the header.
    EXPECT_EQ(PageTexts(other.pages[1]).first(), QStringLiteral("Lp."));
    EXPECT_NE(Named(other.pages[1], QStringLiteral("Pages")), nullptr);
    // The last page has no footer, so Pages is not found there.
    EXPECT_EQ(Named(other.pages[2], QStringLiteral("Pages")), nullptr);
}

TEST(ReportRender, GroupsWithSumsKeepTogetherAndOutline) {
    TableDataSource cables(QStringLiteral("Cables"),
                           {QStringLiteral("GRP"), QStringLiteral("NAME"), QStringLiteral("LEN")});
    // Adds n rows named group-1 to group-n, with LEN counting up from `first`.
    auto add = [&](const char* group, int n, int first) {
        for (int i = 0; i < n; ++i)
            cables.AddRow({QString::fromLatin1(group),
                           QStringLiteral("%1-%2").arg(QLatin1String(group)).arg(i + 1),
                           first + i});
    };
    add("A", 3, 1);    // 1+2+3 = 6
    add("B", 8, 10);   // 10..17 = 108
    // 100 + 101 = 201. The grand total is 6 + 108 + 201 = 315.
    add("C", 2, 100);  // 201
    Document document = Load(QStringLiteral("grouped.fr3"));
    PreparedReport report = Render(document, Context({&cables}));
    // The notices are dumped on failure, since group B's move to page 2 depends on the template
    // loading fully.
    ASSERT_EQ(report.pages.size(), 2u) << Dump(report.notices);
    const QStringList first = PageTexts(report.pages[0]);
    const QStringList second = PageTexts(report.pages[1]);
    EXPECT_TRUE(
        InOrder(first, {QStringLiteral("Kable według grup"), QStringLiteral("Grupa A"),
                        QStringLiteral("A-1"), QStringLiteral("A-3"), QStringLiteral("Suma A: 6")}))
        << Dump(first);
    // Group B does not fit under group A: it starts the next page whole.
    EXPECT_FALSE(first.contains(QStringLiteral("Grupa B"))) << Dump(first);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(second.first(), QStringLiteral("Grupa B"));
    EXPECT_TRUE(InOrder(second, {QStringLiteral("Grupa B"), QStringLiteral("B-8"),
                                 QStringLiteral("Suma B: 108"), QStringLiteral("Grupa C"),
                                 QStringLiteral("Suma C: 201"), QStringLiteral("Razem: 315")}))
        << Dump(second);
    // The moved group's header takes the top margin of the new page.
    EXPECT_NEAR(Named(report.pages[1], QStringLiteral("GroupName"))->rect.top(), Mm(10), 0.01);
    // The title at level 0, plus one entry per group at level 1: A, B and C.
    ASSERT_EQ(report.outline.size(), 4u);
    EXPECT_EQ(report.outline[0].text, QStringLiteral("Kable według grup"));
    EXPECT_EQ(report.outline[0].level, 0);
    EXPECT_EQ(report.outline[2].text, QStringLiteral("B"));
    // Zero-based, so 1 is the second page, where group B starts at the top margin.
    EXPECT_EQ(report.outline[2].page, 1);
    EXPECT_EQ(report.outline[2].level, 1);
    EXPECT_NEAR(report.outline[2].top, Mm(10), 0.01);

    // Without keep-together the group header stays under group A.
    for (const auto& child : document.root->Children())
        if (Node* gh = child->Find(QStringLiteral("GroupHeader1")))
            gh->SetBool(QStringLiteral("KeepTogether"), false);
    // The same document, now with KeepTogether off on every GroupHeader1.
    report = Render(document, Context({&cables}));
    EXPECT_TRUE(PageTexts(report.pages[0]).contains(QStringLiteral("Grupa B")));
    // The last page still ends with B's sum and the grand total.
    EXPECT_TRUE(InOrder(PageTexts(report.pages.back()),
                        {QStringLiteral("Suma B: 108"), QStringLiteral("Razem: 315")}));
}

TEST(ReportRender, MasterDetailWithChildBandsAndDetailSums) {
    TableDataSource orders(
        QStringLiteral("Orders"),
        {QStringLiteral("ID"), QStringLiteral("CUSTOMER"), QStringLiteral("ORDERED")});
    orders.AddRow({1, QStringLiteral("ACME"), QDate(2020, 3, 5)});
    orders.AddRow({2, QStringLiteral("Pusty"), QDate(2020, 3, 6)});
    orders.AddRow({3, QStringLiteral("Orbital"), QDate(2020, 3, 7)});
    // The detail source keeps rows whose ORDER_ID equals the master's ID.
    DetailSource lines(QStringLiteral("Lines"),
                       {QStringLiteral("ORDER_ID"), QStringLiteral("PRODUCT"),
                        QStringLiteral("QTY"), QStringLiteral("PRICE")},
                       QStringLiteral("ORDER_ID"), QStringLiteral("ID"));
    lines.AddRow({1, QStringLiteral("Kabel"), 2, 10.0});
    lines.AddRow({1, QStringLiteral("Mufa"), 3, 5.0});
    // Order 2 gets no lines, so its detail comes out empty.
    lines.AddRow({3, QStringLiteral("Szafa"), 1, 999.99});
    Document document = Load(QStringLiteral("master_detail.fr3"));
    PreparedReport report = Render(document, Context({&orders, &lines}));
    ASSERT_EQ(report.pages.size(), 1u) << Dump(report.notices);
    // The renderer must have told the detail source that the master moved at least once.
    EXPECT_GT(lines.moves, 0);
    QStringList texts = PageTexts(report.pages[0]);
    // Order 1's value is 2 * 10 + 3 * 5 = 35. Order 3's is 999.99. Only the two orders with lines
    // are counted.
    EXPECT_TRUE(InOrder(texts, {QStringLiteral("Zamówienie 1: ACME"), QStringLiteral("05.03.2020"),
                                QStringLiteral("Pozycje"), QStringLiteral("Kabel 2 x 10,00"),
                                QStringLiteral("Mufa 3 x 5,00"), QStringLiteral("Wartość: 35,00"),
                                QStringLiteral("Zamówienie 3: Orbital"),
                                QStringLiteral("07.03.2020"), QStringLiteral("Szafa 1 x 999,99"),
                                QStringLiteral("Wartość: 999,99"), QStringLiteral("Zamówień: 2")}))
        << Dump(texts);
    // An order without lines is left out unless the band asks for it.
    EXPECT_FALSE(texts.contains(QStringLiteral("Zamówienie 2: Pusty")));
    // An empty detail is a normal case, not something to report.
    EXPECT_TRUE(report.notices.isEmpty()) << Dump(report.notices);

    // Asks the master band to print order 2 even though its detail is empty.
    document.root->Find(QStringLiteral("MasterData1"))
        ->SetBool(QStringLiteral("PrintIfDetailEmpty"), true);
    report = Render(document, Context({&orders, &lines}));
    texts = PageTexts(report.pages[0]);
    EXPECT_TRUE(
        InOrder(texts, {QStringLiteral("Wartość: 35,00"), QStringLiteral("Zamówienie 2: Pusty"),
                        QStringLiteral("06.03.2020"), QStringLiteral("Zamówienie 3: Orbital"),
                        QStringLiteral("Zamówień: 3")}))
        << Dump(texts);
    // The detail header "Pozycje" still appears only for orders 1 and 3, which have lines.
    EXPECT_EQ(texts.count(QStringLiteral("Pozycje")), 2);

    // On a short page order 3 does not fit under order 1: kept together it moves whole.
    document.root->Find(QStringLiteral("MasterData1"))
        ->SetBool(QStringLiteral("PrintIfDetailEmpty"), false);
    Node* page = document.root->Find(QStringLiteral("Page1"));
    // Paper code 256 with a height of 60 makes the page short enough that order 3 cannot fit under
    // order 1.
    page->SetProp(QStringLiteral("PaperSize"), QStringLiteral("256"));
    page->SetProp(QStringLiteral("PaperHeight"), QStringLiteral("60"));
    report = Render(document, Context({&orders, &lines}));
    ASSERT_EQ(report.pages.size(), 2u);
    // Without KeepTogether, order 3's header stays on page 1 and its line goes to page 2.
    EXPECT_TRUE(PageTexts(report.pages[0]).contains(QStringLiteral("Zamówienie 3: Orbital")));
    EXPECT_TRUE(PageTexts(report.pages[1]).contains(QStringLiteral("Szafa 1 x 999,99")));
    // With KeepTogether on the master band, the order and its detail go to page 2 as one block.
    document.root->Find(QStringLiteral("MasterData1"))
        ->SetBool(QStringLiteral("KeepTogether"), true);
    report = Render(document, Context({&orders, &lines}));
    ASSERT_EQ(report.pages.size(), 2u);
    EXPECT_FALSE(PageTexts(report.pages[0]).contains(QStringLiteral("Zamówienie 3: Orbital")));
    EXPECT_TRUE(
        InOrder(PageTexts(report.pages[1]),
                {QStringLiteral("Zamówienie 3: Orbital"), QStringLiteral("Szafa 1 x 999,99"),
                 QStringLiteral("Wartość: 999,99"), QStringLiteral("Zamówień: 2")}))
        << Dump(PageTexts(report.pages[1]));
    // Order 1's value is printed once on page 1, not repeated after the move.
    EXPECT_EQ(PageTexts(report.pages[0]).count(QStringLiteral("Wartość: 35,00")), 1);
}

TEST(ReportRender, PicturesShapesLinesGradientsAndCheckBoxes) {
    const PreparedReport report = Render(Load(QStringLiteral("pictures_shapes.fr3")), Context({}));
    ASSERT_EQ(report.pages.size(), 1u);
    const PreparedPage& page = report.pages[0];
    const PreparedObject* logo = Named(page, QStringLiteral("Logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->kind, PreparedObject::Kind::Picture);
    // The picture is decoded to a 4 by 3 image whose top-left pixel is red.
    ASSERT_EQ(logo->picture.size(), QSize(4, 3));
    EXPECT_EQ(QColor(logo->picture.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_TRUE(logo->center);
    // Placed 10 units into the page, measured from the left and top margins.
    EXPECT_EQ(logo->rect, QRectF(Mm(10) + 10, Mm(10) + 10, 80, 60));
    const PreparedObject* circle = Named(page, QStringLiteral("Circle"));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->kind, PreparedObject::Kind::Shape);
    EXPECT_EQ(circle->shape, ShapeKind::Ellipse);
    EXPECT_EQ(circle->fill, QColor(255, 255, 0));
    EXPECT_EQ(circle->frame.color, QColor(255, 0, 0));
    EXPECT_DOUBLE_EQ(circle->frame.width, 2);
    // A horizontal line has zero height, with its width and line thickness taken from the
    // template.
    const PreparedObject* rule = Named(page, QStringLiteral("Rule"));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->kind, PreparedObject::Kind::Line);
    EXPECT_DOUBLE_EQ(rule->rect.height(), 0);
    EXPECT_DOUBLE_EQ(rule->rect.width(), 700);
    EXPECT_DOUBLE_EQ(rule->frame.width, 1.5);
    const PreparedObject* gradient = Named(page, QStringLiteral("Band"));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->fill, QColor(0, 0, 255));
    // A checked box is its frame with a cross; an unchecked one the frame alone.
    int doneLines = 0, notDoneLines = 0;
    // Counts the line objects carrying each checkbox's name. The frame itself is not a line
    // object.
    for (const PreparedObject& o : page.objects) {
        if (o.kind != PreparedObject::Kind::Line) continue;
        if (o.name == QLatin1String("Done")) ++doneLines;
        if (o.name == QLatin1String("NotDone")) ++notDoneLines;
    }
    // The checked box adds two lines, its cross.
    EXPECT_EQ(doneLines, 2);
    EXPECT_EQ(notDoneLines, 0);
    ASSERT_NE(Named(page, QStringLiteral("NotDone")), nullptr);
    // The unchecked box is only its frame, drawn on all sides.
    EXPECT_EQ(Named(page, QStringLiteral("NotDone"))->frame.sides, int(FrameAll));
    // The bar codes are not drawn and said once; so is the script.
    EXPECT_EQ(Named(page, QStringLiteral("Code")), nullptr);
    EXPECT_EQ(report.notices.filter(QStringLiteral("TfrxBarCodeView")).size(), 1)
        << Dump(report.notices);
    EXPECT_EQ(report.notices.filter(QStringLiteral("script")).size(), 1) << Dump(report.notices);
    // Exactly two notices: one for the bar code type and one for the script. Nothing else in the
    // fixture is reported.
    EXPECT_EQ(report.notices.size(), 2) << Dump(report.notices);
}

TEST(ReportRender, LandscapePageTakesItsPaperAndMargins) {
    const PreparedReport report = Render(Load(QStringLiteral("landscape.fr3")), Context({}));
    ASSERT_EQ(report.pages.size(), 1u);
    const PreparedPage& page = report.pages[0];
    EXPECT_TRUE(page.landscape);
    // The template's paper code is kept as is, next to the swapped width and height.
    EXPECT_EQ(page.paperSize, 9);
    EXPECT_NEAR(page.size.width(), Mm(297), 0.01);
    EXPECT_NEAR(page.size.height(), Mm(210), 0.01);
    const auto far = AllNamed(report, QStringLiteral("FarRight"));
    // The band has no data set, so RowCount gives three rows; the last prints 3/3.
    ASSERT_EQ(far.size(), 3u);  // RowCount rows without a data set
    EXPECT_EQ(far[2]->text, QStringLiteral("3/3"));
    // The right edge sits on a 20 mm right margin.
    EXPECT_NEAR(far[0]->rect.right(), Mm(297 - 20), 0.01);
    EXPECT_NEAR(Named(page, QStringLiteral("Wide"))->rect.top(), Mm(15), 0.01);
    // Built from the same fixed clock the context passes in.
    EXPECT_EQ(Named(page, QStringLiteral("Printed"))->text,
              QStringLiteral("Wydruk: ") + kPolish.toString(kNow.date(), QLocale::ShortFormat) +
                  QLatin1Char(' ') + kPolish.toString(kNow.time(), QLocale::ShortFormat));
    EXPECT_NEAR(Named(page, QStringLiteral("Printed"))->rect.bottom(), Mm(210 - 10), 0.01);
}

TEST(ReportRender, MissingAndEmptySourcesAndTheirNotices) {
    // Items missing from the context: no rows, no header or footer, said once.
    const Document document = Load(QStringLiteral("plain_list.fr3"));
    // No sources at all, so the Items band has nothing to read.
    PreparedReport report = Render(document, Context({}));
    ASSERT_EQ(report.pages.size(), 1u);
    QStringList texts = PageTexts(report.pages[0]);
    EXPECT_TRUE(InOrder(texts, {QStringLiteral("Wykaz kabli"), QStringLiteral("Strona 1")}))
        << Dump(texts);
    // Without rows, the data band's header is not printed either.
    EXPECT_FALSE(texts.contains(QStringLiteral("Nazwa")));
    // The missing data set is reported exactly once, however many bands use it.
    EXPECT_EQ(report.notices.filter(QStringLiteral("'Items'")).size(), 1) << Dump(report.notices);

    // An empty source gives no rows and says nothing.
    TableDataSource empty(QStringLiteral("Items"),
                          {QStringLiteral("NAME"), QStringLiteral("QTY"), QStringLiteral("PRICE")});
    // The same name, no rows. Unlike a missing source, this is not reported.
    report = Render(document, Context({&empty}));
    texts = PageTexts(report.pages.at(0));
    EXPECT_FALSE(texts.contains(QStringLiteral("Nazwa")));
    // The summary's count line is absent too.
    EXPECT_FALSE(texts.filter(QStringLiteral("Pozycji")).size());
    EXPECT_EQ(report.notices.filter(QStringLiteral("Items")).size(), 0) << Dump(report.notices);

    // A report without a definition still gives a page and a notice, no exception.
    report = Render(Document(), Context({}));
    EXPECT_EQ(report.pages.size(), 1u);
    EXPECT_FALSE(report.notices.isEmpty());
}

TEST(ReportRender, NestedGroupsColumnBandsAndOverlay) {
    TableDataSource t(QStringLiteral("T"),
                      {QStringLiteral("REGION"), QStringLiteral("CITY"), QStringLiteral("V")});
    t.AddRow({QStringLiteral("Pomorze"), QStringLiteral("Bytów"), 1});
    t.AddRow({QStringLiteral("Pomorze"), QStringLiteral("Bytów"), 2});
    t.AddRow({QStringLiteral("Pomorze"), QStringLiteral("Słupsk"), 4});
    // The city stays Słupsk, but the region changes. The outer group's break also closes and
    // reopens the inner group, giving a second "- Słupsk".
    t.AddRow({QStringLiteral("Śląsk"), QStringLiteral("Słupsk"),
              8});  // same city, another region: a new inner group
    Built b;
    // The overlay band is at 0, and its memo 300 units down prints over the page instead of in the
    // flow.
    Node* overlay = b.Band("TfrxOverlay", QStringLiteral("OV"), 0, 30);
    Built::Memo(overlay, QStringLiteral("Watermark"), QStringLiteral("KOPIA"),
                QRectF(200, 300, 100, 30));
    Node* ch = b.Band("TfrxColumnHeader", QStringLiteral("CH"), 40, 20);
    Built::Memo(ch, QStringLiteral("Caption"), QStringLiteral("Wartość"));
    Node* g1 = b.Band("TfrxGroupHeader", QStringLiteral("G1"), 70, 20,
                      {{QStringLiteral("Condition"), QStringLiteral("T.\"REGION\"")}});
    Built::Memo(g1, QStringLiteral("Region"), QStringLiteral("[T.\"REGION\"]"));
    Node* g2 = b.Band("TfrxGroupHeader", QStringLiteral("G2"), 100, 20,
                      {{QStringLiteral("Condition"), QStringLiteral("T.\"CITY\"")}});
    Built::Memo(g2, QStringLiteral("City"), QStringLiteral("- [T.\"CITY\"]"));
    Node* data = b.Band("TfrxMasterData", QStringLiteral("Data1"), 130, 20,
                        {{QStringLiteral("DataSetName"), QStringLiteral("T")}});
    Built::Memo(data, QStringLiteral("V"), QStringLiteral("[T.\"V\"]"));
    Node* f2 = b.Band("TfrxGroupFooter", QStringLiteral("F2"), 160, 20);
    Built::Memo(f2, QStringLiteral("CitySum"), QStringLiteral("= [SUM(<T.\"V\">)]"));
    Node* f1 = b.Band("TfrxGroupFooter", QStringLiteral("F1"), 190, 20);
    Built::Memo(f1, QStringLiteral("RegionSum"), QStringLiteral("== [SUM(<T.\"V\">)]"));
    Node* cf = b.Band("TfrxColumnFooter", QStringLiteral("CF"), 220, 20);
    Built::Memo(cf, QStringLiteral("ColumnEnd"), QStringLiteral("koniec kolumny"));
    const PreparedReport report = Render(b.document, Context({&t}));
    ASSERT_EQ(report.pages.size(), 1u);
    const QStringList texts = PageTexts(report.pages[0]);
    // The exact list sorted by position. The city sums are 1 + 2 = 3, 4 and 8, the regions 7 and
    // 8. KOPIA follows the data because it sits at Mm(10) + 300, and the column footer is last at
    // the bottom.
    EXPECT_EQ(texts,
              QStringList({QStringLiteral("Wartość"), QStringLiteral("Pomorze"),
                           QStringLiteral("- Bytów"), QStringLiteral("1"), QStringLiteral("2"),
                           QStringLiteral("= 3"), QStringLiteral("- Słupsk"), QStringLiteral("4"),
                           QStringLiteral("= 4"), QStringLiteral("== 7"), QStringLiteral("Śląsk"),
                           QStringLiteral("- Słupsk"), QStringLiteral("8"), QStringLiteral("= 8"),
                           QStringLiteral("== 8"), QStringLiteral("KOPIA"),
                           QStringLiteral("koniec kolumny")}))
        << Dump(texts);
    // The overlay is placed from the top margin, not after the bands above it.
    EXPECT_NEAR(Named(report.pages[0], QStringLiteral("Watermark"))->rect.top(), Mm(10) + 300,
                0.01);
    // The column footer stands on the bottom margin, as a page footer does.
    EXPECT_NEAR(Named(report.pages[0], QStringLiteral("ColumnEnd"))->rect.bottom(), Mm(297 - 10),
                0.01);
}

TEST(ReportRender, LoopingChildrenAndDeepExpressionsEndWithoutACrash) {
    Built b;
    // Two rows, each followed by ChildA. ChildA and ChildB name each other as child, so the chain
    // is a cycle.
    Node* data = b.Band("TfrxMasterData", QStringLiteral("Data1"), 20, 20,
                        {{QStringLiteral("RowCount"), QStringLiteral("2")},
                         {QStringLiteral("Child"), QStringLiteral("ChildA")}});
    // 5000 nested parentheses around 1, deeper than the evaluator accepts.
    Built::Memo(data, QStringLiteral("Deep"),
                QStringLiteral("[%1 1 %2]")
                    .arg(QString(5000, QLatin1Char('(')), QString(5000, QLatin1Char(')'))));
    Node* a = b.Band("TfrxChild", QStringLiteral("ChildA"), 50, 10,
                     {{QStringLiteral("Child"), QStringLiteral("ChildB")}});
    Built::Memo(a, QStringLiteral("A"), QStringLiteral("a"));
    Node* c = b.Band("TfrxChild", QStringLiteral("ChildB"), 70, 10,
                     {{QStringLiteral("Child"), QStringLiteral("ChildA")}});
    Built::Memo(c, QStringLiteral("B"), QStringLiteral("b"));
    const PreparedReport report = Render(b.document, Context({}));
    // Only checks that the render returns pages; how far the cycle is followed is not asserted.
    ASSERT_GE(report.pages.size(), 1u);
    // The too-deep expression prints as empty text.
    EXPECT_EQ(Named(report.pages[0], QStringLiteral("Deep"))->text, QString());
    // Reported once, although the band prints twice.
    EXPECT_EQ(report.notices.filter(QStringLiteral("nested too deeply")).size(), 1)
        << Dump(report.notices);
    // ChildA prints at least once per data row.
    EXPECT_GE(AllNamed(report, QStringLiteral("A")).size(), 2u);
}

TEST(ReportRender, PageLimitStopsARunawayTemplate) {
    Built b;
    // 100 million rows would need far more than five pages.
    Node* data = b.Band("TfrxMasterData", QStringLiteral("Data1"), 20, 20,
                        {{QStringLiteral("RowCount"), QStringLiteral("100000000")}});
    Built::Memo(data, QStringLiteral("Row"), QStringLiteral("[Line#]"));
    RenderContext context = Context({});
    context.pageLimit = 5;
    const PreparedReport report = Render(b.document, context);
    // Rendering stops at exactly the limit, and the stop is reported once.
    EXPECT_EQ(report.pages.size(), 5u);
    EXPECT_EQ(report.notices.filter(QStringLiteral("page limit")).size(), 1)
        << Dump(report.notices);

    // Bands of no height cannot run away either.
    Built z;
    // A band and memo of zero height. No row ever fills a page, so the page limit alone cannot
    // stop the loop.
    Node* flat = z.Band("TfrxMasterData", QStringLiteral("Data1"), 20, 0,
                        {{QStringLiteral("RowCount"), QStringLiteral("100000000")}});
    Built::Memo(flat, QStringLiteral("Row"), QStringLiteral("x"), QRectF(0, 0, 10, 0));
    const PreparedReport flatReport = Render(z.document, context);
    // Still one page, with some notice about the stop.
    EXPECT_EQ(flatReport.pages.size(), 1u);
    EXPECT_FALSE(flatReport.notices.isEmpty());
}

TEST(ReportRender, StartNewPageColumnsAndTitleAfterHeader) {
    TableDataSource t(QStringLiteral("T"), {QStringLiteral("G"), QStringLiteral("N")});
    // Rows 1 to 3 are in group a, rows 4 to 6 in group b.
    for (int i = 0; i < 6; ++i)
        t.AddRow({i < 3 ? QStringLiteral("a") : QStringLiteral("b"), i + 1});
    Built b;
    // The page header is printed above the report title.
    b.page->SetProp(QStringLiteral("TitleBeforeHeader"), QStringLiteral("False"));
    Node* header = b.Band("TfrxPageHeader", QStringLiteral("PH"), 0, 20);
    Built::Memo(header, QStringLiteral("Head"), QStringLiteral("Nagłówek [Page#]"));
    Node* title = b.Band("TfrxReportTitle", QStringLiteral("RT"), 30, 20);
    Built::Memo(title, QStringLiteral("Title"), QStringLiteral("Tytuł"));
    // The condition is written with angle brackets. With StartNewPage, each group after the first
    // begins a new page, giving two pages.
    Node* gh = b.Band("TfrxGroupHeader", QStringLiteral("GH"), 60, 20,
                      {{QStringLiteral("Condition"), QStringLiteral("<T.\"G\">")},
                       {QStringLiteral("StartNewPage"), QStringLiteral("True")}});
    Built::Memo(gh, QStringLiteral("Group"), QStringLiteral("Grupa [T.\"G\"]"));
    Node* data = b.Band("TfrxMasterData", QStringLiteral("Data1"), 90, 20,
                        {{QStringLiteral("DataSetName"), QStringLiteral("T")}});
    Built::Memo(data, QStringLiteral("Row"), QStringLiteral("[T.\"N\"]"));
    PreparedReport report = Render(b.document, Context({&t}));
    ASSERT_EQ(report.pages.size(), 2u);
    EXPECT_TRUE(
        InOrder(PageTexts(report.pages[0]), {QStringLiteral("Nagłówek 1"), QStringLiteral("Tytuł"),
                                             QStringLiteral("Grupa a"), QStringLiteral("3")}));
    // Page 2 repeats the header with its page number, then group b, but not the title.
    EXPECT_TRUE(
        InOrder(PageTexts(report.pages[1]),
                {QStringLiteral("Nagłówek 2"), QStringLiteral("Grupa b"), QStringLiteral("6")}));

    // Two columns: rows fill the first column, then the second, before a new page.
    TableDataSource many(QStringLiteral("T"), {QStringLiteral("G"), QStringLiteral("N")});
    for (int i = 0; i < 60; ++i) many.AddRow({QStringLiteral("a"), i + 1});
    Built c;
    // Two columns, each 95 wide.
    c.page->SetProp(QStringLiteral("Columns"), QStringLiteral("2"));
    c.page->SetProp(QStringLiteral("ColumnWidth"), QStringLiteral("95"));
    Node* cdata = c.Band("TfrxMasterData", QStringLiteral("Data1"), 10, 20,
                         {{QStringLiteral("DataSetName"), QStringLiteral("T")}});
    // The memo is 100 wide, wider than the column, yet each row still starts at its column's left
    // edge.
    Built::Memo(cdata, QStringLiteral("Row"), QStringLiteral("[T.\"N\"]"), QRectF(0, 0, 100, 20));
    report = Render(c.document, Context({&many}));
    // 60 rows of 20 fill one page across two columns.
    ASSERT_EQ(report.pages.size(), 1u);
    const auto rows = AllNamed(report, QStringLiteral("Row"));
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_NEAR(rows[0]->rect.left(), Mm(10), 0.01);
    // The last row is in the second column, one column width right of the margin.
    EXPECT_NEAR(rows[59]->rect.left(), Mm(10) + Mm(95), 0.01);
    // Rows that fit in 297 - 20 mm of body, truncated. Row index perColumn is the first row of the
    // second column, back at the top margin.
    const int perColumn = int((Mm(297 - 20)) / 20);
    EXPECT_NEAR(rows[size_t(perColumn)]->rect.top(), Mm(10), 0.01);
}

// ---------------------------------------------------------------------------
// Through the PDF export, read back by pdftotext

namespace {

// The text of each page of the PDF the export writes, from pdftotext -layout; empty when the tool
// is missing.
QStringList PdfPages(const PreparedReport& report, QString* pageSize = nullptr) {
    // Both tools are looked up on PATH. pdfinfo is needed only for the page size, but either one
    // missing gives an empty result.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftotext.isEmpty() || pdfinfo.isEmpty()) return {};
    // The temporary directory and the PDF are removed when this function returns, after both tools
    // have read the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    PdfExport pdf;
    if (!pdf.Export(report, path)) {
        ADD_FAILURE() << pdf.ErrorString().toStdString();
        return {};
    }
    // The "-" argument sends the text to standard output. With -layout, text keeps its columns,
    // separated by runs of spaces.
    const auto text = vantora::test::runProgram(
        pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_EQ(text.code, 0) << text.err.toStdString();
    if (pageSize) {
        const auto info = vantora::test::runProgram(pdfinfo, {path});
        // Takes the rest of the line after "Page size:", trimmed, so the caller can compare its
        // leading numbers.
        static const QRegularExpression size(QStringLiteral("Page size:\\s*([^\\n]*)"));
        *pageSize = size.match(info.out).captured(1).trimmed();
    }
    // pdftotext separates pages with form feeds.
    QStringList pages = text.out.split(QLatin1Char('\f'));
    // The output ends with a form feed, which would leave an empty last element.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// Blank lines are dropped. simplified collapses the layout spacing, so "Lp." and the next column
// compare as "Lp. Nazwa odcinka".
QStringList Lines(const QString& page) {
    QStringList lines;
    for (const QString& line : page.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines << line.simplified();
    return lines;
}

bool HavePdfTools() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

}  // namespace

TEST(ReportRenderPdf, PagesOfALongListAndAGroupedListAsPrinted) {
    if (!HavePdfTools()) {
        VANTORA_REQUIRE_COMPONENT("poppler-utils (pdftotext, pdfinfo)");
    }
    TableDataSource rows(QStringLiteral("Rows"), {QStringLiteral("NAME"), QStringLiteral("LEN")});
    for (int i = 1; i <= 120; ++i) rows.AddRow({QStringLiteral("Odcinek %1").arg(i), i});
    QString size;
    QStringList pages =
        PdfPages(Render(Load(QStringLiteral("long_list.fr3")), Context({&rows})), &size);
    ASSERT_EQ(pages.size(), 3);
    // 595 by 842 points is A4 portrait in PDF points.
    EXPECT_TRUE(size.startsWith(QLatin1String("595 x 842"))) << size.toStdString();
    for (int p = 0; p < 3; ++p) {
        const QStringList lines = Lines(pages[p]);
        ASSERT_GE(lines.size(), 3);
        // The page header first, the page count in the footer last.
        EXPECT_EQ(lines.first(), QStringLiteral("Lp. Nazwa odcinka")) << p;
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("Page %1 of 3").arg(p + 1)))
            << lines.last().toStdString();
        // The first row of page p is p * 49 + 1: 1, 50 and 99. The line shows the row number and
        // the name.
        EXPECT_EQ(lines[1], QStringLiteral("%1 Odcinek %1").arg(p * 49 + 1));
    }

    TableDataSource cables(QStringLiteral("Cables"),
                           {QStringLiteral("GRP"), QStringLiteral("NAME"), QStringLiteral("LEN")});
    // Group A has 3 rows with LEN 1, so its sum is 3. Group B has 8 rows with LEN 2, so 16. The
    // total is 19.
    for (int i = 0; i < 3; ++i)
        cables.AddRow({QStringLiteral("A"), QStringLiteral("A-%1").arg(i + 1), 1});
    for (int i = 0; i < 8; ++i)
        cables.AddRow({QStringLiteral("B"), QStringLiteral("B-%1").arg(i + 1), 2});
    pages = PdfPages(Render(Load(QStringLiteral("grouped.fr3")), Context({&cables})));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(Lines(pages[0]).last(), QStringLiteral("Suma A: 3"));
    // As in the rendered pages, group B moves to page 2 whole.
    EXPECT_EQ(Lines(pages[1]).first(), QStringLiteral("Grupa B"));
    EXPECT_EQ(Lines(pages[1]).last(), QStringLiteral("Razem: 19"));

    pages = PdfPages(Render(Load(QStringLiteral("landscape.fr3")), Context({})), &size);
    ASSERT_EQ(pages.size(), 1);
    // Width and height swap for the landscape page.
    EXPECT_TRUE(size.startsWith(QLatin1String("842 x 595"))) << size.toStdString();
    EXPECT_EQ(Lines(pages[0]).first(), QStringLiteral("Zestawienie poziome"));
}

// ---------------------------------------------------------------------------
// Real templates

namespace {

// Every data set the template names, with every field its texts and objects
// name, as a table of rows whose values are the row numbers.
std::vector<std::unique_ptr<TableDataSource>> SourcesFor(const Document& document) {
    // Maps each data set name to the fields found for it, in order of first sight.
    QMap<QString, QStringList> fields;
    // Matches name."field", where the name is made of word characters and spaces. Group 1 is the
    // data set and group 2 the field.
    static const QRegularExpression reference(QStringLiteral("([\\w ]+)\\.\"([^\"]+)\""));
    // A std::function, so the lambda can call itself for each child node.
    std::function<void(const Node&)> walk = [&](const Node& node) {
        for (const auto& [name, value] : node.Props()) {
            for (auto it = reference.globalMatch(value); it.hasNext();) {
                const auto m = it.next();
                // The name is trimmed, so " T" and "T" share one entry.
                QStringList& list = fields[m.captured(1).trimmed()];
                if (!list.contains(m.captured(2))) list << m.captured(2);
            }
        }
        // DataSetName wins. DataSet is used only when DataSetName is absent.
        const QString dataSet =
            node.Prop(QStringLiteral("DataSetName"), node.Prop(QStringLiteral("DataSet")))
                .trimmed();
        if (!dataSet.isEmpty()) {
            QStringList& list = fields[dataSet];
            const QString field = node.Prop(QStringLiteral("DataField")).trimmed();
            // An object bound by DataField adds its field to that data set.
            if (!field.isEmpty() && !list.contains(field)) list << field;
        }
        for (const auto& child : node.Children()) walk(*child);
    };
    walk(*document.root);
    // Declared data sets that no text references still get a source, with no fields.
    for (const ReportDataset& d : DatasetsOf(*document.root))
        if (!d.name.isEmpty()) fields[d.name];
    std::vector<std::unique_ptr<TableDataSource>> sources;
    // QMap iterates in name order, so the sources are built in a fixed order.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        auto source = std::make_unique<TableDataSource>(it.key(), it.value());
        for (int row = 0; row < 40; ++row) {
            QList<QVariant> values;
            // Every field of row r holds r / 7 + 1. Rows 0 to 6 give 1, 7 to 13 give 2, up to 35
            // to 39 giving 6. A group keyed on any field therefore changes every seven rows.
            for (qsizetype f = 0; f < it.value().size(); ++f) values << row / 7 + 1;
            source->AddRow(values);
        }
        sources.push_back(std::move(source));
    }
    return sources;
}

}  // namespace

TEST(ReportRenderCorpus, EveryTemplateRendersWithItsStaticTexts) {
    const QDir dir(QStringLiteral(VANTORA_FR3_CORPUS));
    // Only the file names, sorted by name, so the loop order is fixed.
    const QStringList files = dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "the shared corpus of .fr3 templates is not beside the checkout";
    // Texts of each file that print without any data.
    const QString today = kPolish.toString(kNow.date(), QLocale::ShortFormat);
    // File names mapped to texts each template prints without data. Files not listed are only
    // rendered, with no text checked.
    const QHash<QString, QStringList> known = {
        {QStringLiteral("andrea-magni__MARS__Report1.fr3"),
         {QStringLiteral("MARS FastReport Report1 Title here")}},
        {QStringLiteral("andrea-magni__MARS__DatasetReport.fr3"),
         {QStringLiteral("MARS FastReport Title here"), QStringLiteral("This is the PageHeader"),
          QStringLiteral("This is the PageFooter")}},
        {QStringLiteral("bogdanpolak__fastreport-vcl-demo__05-DrukDoWplatomatu.fr3"),
         {QStringLiteral("POLECENIE ZAPŁATY"), QStringLiteral("Imię i nazwisko:"),
          QStringLiteral("Adres:")}},
        {QStringLiteral("bogdanpolak__fastreport-vcl-demo__02-CustomerSales-MasterDetail.fr3"),
         {QStringLiteral("strona: 1 / 1"),
          QStringLiteral("wygenerowany przez: Nancy Davolio (Sales Representative), dnia: ") +
              today}},
        {QStringLiteral("MukaDavid__FastReport__RelClienteContrato.fr3"),
         {QStringLiteral("Relatótio de Clientes X Contratos"), QStringLiteral("NOME"),
          QStringLiteral("1 de 1")}},
        {QStringLiteral("hsuzo1__docmanger__report.fr3"),
         {QStringLiteral("目 录"), QStringLiteral("文件名称"), QStringLiteral("1 / 1")}},
        {QStringLiteral("Matiushenko__Ukrainian-State-Breeding-Register__report.fr3"),
         {QStringLiteral("Звіт"), QStringLiteral("Назва господарства")}},
        {QStringLiteral("dim4ikhot__InventoryControl__Invoice.fr3"),
         {QStringLiteral("Поставщик:")}},
        {QStringLiteral("MariniIslami__penjualan__report_kustomer.fr3"),
         {QStringLiteral("Laporan Data Kustomer")}},
        {QStringLiteral("jggutierrez1__FC_Antiblanqueo__Formulario_01.fr3"),
         {QStringLiteral("REPORTE DE PRODUCCIÓN DIARIA DETALLADO"), QStringLiteral("Desde:"),
          QStringLiteral("Página 1 de 1")}},
        {QStringLiteral("Artanemus__SCM_SwimClubMeet2__Sys-Event-Summary.fr3"),
         {QStringLiteral("Page 1 of 1")}},
        {QStringLiteral("SLC-Delphi__AlgunsReatoriosFastReport_Delphi__PRODUTOS_FICHA.fr3"),
         {QStringLiteral("FICHA DO PRODUTO")}},
        {QStringLiteral("antoniojmsjr__FastReportExport__rptCliente.fr3"),
         {QStringLiteral("CLIENTES")}},
    };
    // Counts the expected texts actually checked, over all files present.
    int checked = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        Document document;
        QString error;
        ASSERT_TRUE(ReadFr3(file.readAll(), document, &error)) << error.toStdString();
        // The first render has no sources at all, so only static texts and page-level expressions
        // print.
        RenderContext context = Context({});
        // Caps each render at 50 pages so no single template can run long.
        context.pageLimit = 50;
        PreparedReport report = Render(document, context);
        ASSERT_GE(report.pages.size(), 1u);
        QStringList texts;
        for (const PreparedPage& page : report.pages) texts << PageTexts(page);
        // QHash::value gives an empty list for unlisted files, so nothing is checked for them.
        for (const QString& wanted : known.value(name)) {
            EXPECT_TRUE(texts.contains(wanted)) << wanted.toStdString() << " in " << Dump(texts);
            ++checked;
        }

        // Over rows for every data set it names: pages of rows, the same static texts on the first
        // page.
        const auto sources = SourcesFor(document);
        // The same context, page limit included, now with one table per referenced data set. The
        // sources vector owns them and lives until the end of this iteration, past the render.
        for (const auto& source : sources) context.sources.push_back(source.get());
        report = Render(document, context);
        ASSERT_GE(report.pages.size(), 1u);
        // Every data set the template names now exists, so none may be reported as unavailable.
        EXPECT_TRUE(report.notices.filter(QStringLiteral("not available")).isEmpty())
            << Dump(report.notices);
        // 40 rows per source must fit within 50 pages.
        EXPECT_TRUE(report.notices.filter(QStringLiteral("page limit")).isEmpty())
            << Dump(report.notices);
        size_t objects = 0;
        for (const PreparedPage& page : report.pages) objects += page.objects.size();
        // Every template must produce at least one object across its pages.
        EXPECT_GT(objects, 0u);
    }
    // The table lists 25 texts, so at least 20 are checked only when nearly all of its files are
    // present.
    EXPECT_GE(checked, 20);
}
