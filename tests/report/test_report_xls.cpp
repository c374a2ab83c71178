// Spreadsheet files: the BIFF8 workbook writer and its compound document,
// the XLS export of prepared reports and the grid exports to .xls and .xlsx,
// each read back by independent readers (xlrd, openpyxl, LibreOffice).

#include "platform/data/MemTable.h"
#include "platform/data/RowAccess.h"
#include "report/export/CompoundFile.h"
#include "report/export/XlsExport.h"
#include "report/export/XlsWorkbook.h"
#include "reports/GridExport.h"
#include "widgets/GridView.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

// Lets googletest print a QString in failure messages as quoted UTF-8 text. It sits in the global
// namespace beside QString, so argument-dependent lookup finds it.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace vantora {
namespace {

using data::FieldType;
using data::GridColumn;
using report::CompoundFile;
using report::PreparedObject;
using report::PreparedPage;
using report::PreparedReport;
using report::XlsCellStyle;
using report::XlsFont;
using report::XlsSheet;
using report::XlsWorkbook;
using widgets::GridView;
using test::readFile;
using test::writeFile;

// ---- the independent readers

// A Python with xlrd and openpyxl (the distribution's, not one a user put first on PATH).
QString Python() {
    // The lambda runs once per process and its result is cached in the static. The system
    // interpreter is tried before whatever python3 PATH finds, and the first one that imports both
    // modules wins.
    static const QString found = [] {
        for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import xlrd, openpyxl")});
            // A candidate counts only if it finishes within 30 seconds, exits normally and returns
            // 0, which means both imports succeeded. A missing interpreter, a crash or a failed
            // import falls through to the next candidate.
            if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return candidate;
        }
        // An empty result means neither interpreter has both readers, and REQUIRE_READERS tests
        // for exactly that.
        return QString();
    }();
    return found;
}

// This is a macro rather than a function, so whatever VANTORA_REQUIRE_COMPONENT does takes effect
// in the calling test body itself.
#define REQUIRE_READERS()                                                       \
    if (Python().isEmpty()) {                                                   \
        VANTORA_REQUIRE_COMPONENT("python3 with xlrd and openpyxl (python3-xlrd, python3-openpyxl)"); \
    }

// What xls_reader.py makes of a file (see its header for the modes).
void ReadBack(const QString& mode, const QString& path, QJsonObject* out, const QStringList& extra = {}) {
    // The script gets the mode, the file path and any extra arguments. The ASSERTs here only end
    // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop their own test as well.
    QProcess p;
    p.start(Python(), QStringList{QStringLiteral(XLS_READER_SCRIPT), mode, path} + extra);
    // Five minutes leaves room for the largest files, such as the 70,000-row workbook, which the
    // reader must parse in full.
    ASSERT_TRUE(p.waitForFinished(300000)) << "the reader did not finish";
    const QByteArray stdoutBytes = p.readAllStandardOutput();
    // When the reader fails, its stderr becomes the failure message, so a Python traceback shows
    // up in the test output.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stdoutBytes, &error);
    // Whatever the script printed must parse as one JSON object; otherwise the parser's message
    // explains why.
    ASSERT_TRUE(doc.isObject()) << error.errorString().toStdString();
    *out = doc.object();
    // xlrd says what it found wrong in the container or the records here.
    EXPECT_EQ(out->value(QStringLiteral("log")).toString(), QString());
}

// The reader lists sheets in workbook order, so the index is the sheet's position in the file.
QJsonObject SheetOf(const QJsonObject& book, int index) {
    return book[QStringLiteral("sheets")].toArray()[index].toObject();
}

// A cell as [type, value, number format, bold, italic].
QJsonArray CellOf(const QJsonObject& sheet, int row, int column) {
    // "cells" is a list of rows, each a list of columns, each cell a small array. Callers index it
    // directly, so the row and column must exist; Describe(sheet, row, column) checks bounds
    // first.
    return sheet[QStringLiteral("cells")].toArray()[row].toArray()[column].toArray();
}

// The type is a word such as number, text, bool, date, error or empty.
QString TypeOf(const QJsonArray& cell) { return cell[0].toString(); }

// "number 1.25", "text Łąkowa", "bool true", "date 2024-02-29", "empty"
QString Describe(const QJsonArray& cell) {
    // On an empty array TypeOf yields an empty string, so the isEmpty test also catches cells that
    // carry no type at all.
    const QString type = TypeOf(cell);
    if (type == QLatin1String("empty") || cell.isEmpty()) return QStringLiteral("empty");
    const QJsonValue v = cell[1];
    // Booleans keep their type word, so a bool true and a number 1 describe differently.
    if (v.isBool()) return type + (v.toBool() ? QStringLiteral(" true") : QStringLiteral(" false"));
    // Numbers are given to 15 significant digits. 1.25 gives "number 1.25", while 1e15 + 1 has
    // sixteen digits and rounds to "number 1e+15". Error cells, whose value is also numeric, come
    // out the same way as "error" plus the number.
    if (v.isDouble()) return type + u' ' + QString::number(v.toDouble(), 'g', 15);
    // All other values (texts and dates) arrive from the reader as strings and are shown as they
    // are.
    return type + u' ' + v.toString();
}

QString Describe(const QJsonObject& sheet, int row, int column) {
    // Rows and columns beyond what the reader listed count as empty instead of indexing past the
    // arrays. This lets a test check that a dropped write left nothing behind.
    const QJsonArray cells = sheet[QStringLiteral("cells")].toArray();
    if (row >= cells.size() || column >= cells[row].toArray().size()) return QStringLiteral("empty");
    return Describe(CellOf(sheet, row, column));
}

// A hex MD5 digest, compared with the one the reader reports for each stream, so that megabytes of
// data need not pass through JSON.
QString Md5(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Every Polish diacritic in both cases plus an em dash. The em dash is outside Latin-1, so the
// text cannot be stored one byte per character.
QString PolishPangram() { return QStringLiteral("Zażółć gęślą jaźń — ŹDŹBŁO"); }

// A text of n characters that repeats a pattern.
QString Repeat(const QString& pattern, int n) {
    // The pattern is appended until the text is at least n long, then cut to exactly n characters.
    // For example, Repeat("ab", 5) gives "ababa", and n of 0 gives an empty text.
    QString s;
    while (s.size() < n) s += pattern;
    return s.left(n);
}

// ---- the compound document

TEST(CompoundFile, StreamsOfEverySizeReadBack) {
    // The writer must produce a container that xlrd's own compound-document reader accepts,
    // holding streams from empty to several megabytes.
    REQUIRE_READERS();
    QTemporaryDir dir;
    // The generator is seeded with the size, so calling random again with the same size rebuilds
    // the same bytes for the checksum check below without keeping a copy.
    auto random = [](int size) {
        QByteArray b(size, '\0');
        QRandomGenerator gen(size);
        for (char& c : b) c = char(gen.bounded(256));
        return b;
    };
    // Past the 109 FAT sectors the header lists (109 x 128 x 512 bytes), the
    // FAT goes on in DIFAT sectors; below 4096 bytes streams live in the mini stream.
    const struct {
        // 109 x 128 x 512 bytes is 7,143,424. Nine MiB is 18,432 sectors, which needs at least 144
        // FAT sectors and so DIFAT sectors too. 4095 and 4096 sit on either side of the mini
        // stream cutoff, 64 fills one mini sector exactly, and 0 and 1 are the smallest cases.
        const char* name;
        int size;
    } streams[] = {{"Workbook", 9 * 1024 * 1024}, {"Small", 100}, {"JustUnder", 4095}, {"Cutoff", 4096},
                   {"Empty", 0},  {"SixtyFour", 64}, {"A", 513}, {"Bb", 5000}, {"Ccc", 1}};
    // Streams are added in a mixed order of sizes, so large and mini streams alternate in the
    // directory.
    CompoundFile file;
    QStringList names;
    for (const auto& s : streams) {
        file.AddStream(QString::fromLatin1(s.name), random(s.size));
        // The names go to the reader as extra arguments; it reports a [size, digest] pair for each
        // one.
        names << QString::fromLatin1(s.name);
    }
    const QString path = dir.filePath(QStringLiteral("streams.cfb"));
    QString error;
    // Build() returns the whole container as bytes, and the atomic write fills error when it
    // fails.
    ASSERT_TRUE(report::WriteFileAtomically(path, file.Build(), &error)) << error.toStdString();

    QJsonObject read;
    ASSERT_NO_FATAL_FAILURE(ReadBack(QStringLiteral("cfb"), path, &read, names));
    const QJsonObject found = read[QStringLiteral("streams")].toObject();
    for (const auto& s : streams) {
        SCOPED_TRACE(s.name);
        // A missing stream gives an empty array, so its size check fails before the values are
        // read.
        const QJsonArray got = found[QString::fromLatin1(s.name)].toArray();
        ASSERT_EQ(got.size(), 2) << "stream not found";
        EXPECT_EQ(got[0].toInt(), s.size);
        EXPECT_EQ(got[1].toString(), Md5(random(s.size)));
    }
    // The header's counts: enough FAT sectors for the file, DIFAT sectors for those past 109.
    const QByteArray bytes = readFile(path);
    // In the compound file header, offset 44 holds the number of FAT sectors and offset 72 the
    // number of DIFAT sectors, both little-endian 32-bit.
    const quint32 fatSectors = qFromLittleEndian<quint32>(bytes.constData() + 44);
    const quint32 difatSectors = qFromLittleEndian<quint32>(bytes.constData() + 72);
    EXPECT_GT(fatSectors, 109u);
    // Each DIFAT sector lists 127 FAT sectors and links to the next, so the count is the FAT
    // sectors past 109 divided by 127, rounded up. For example, 144 FAT sectors leave 35 past 109,
    // and (35 + 126) / 127 gives 1.
    EXPECT_EQ(difatSectors, (fatSectors - 109 + 126) / 127);
    // Each FAT sector maps 128 sectors of 512 bytes. The file's sector count is its size over 512,
    // less one for the header, and the FAT must cover every one of them.
    EXPECT_GE(qint64(fatSectors) * 128, bytes.size() / 512 - 1);
}

// ---- the workbook writer

TEST(XlsWorkbook, CellsOfEveryKindReadBack) {
    // Each case writes one cell. All writes happen before the save and every cell is checked only
    // after reading the file back, so a later write that spoils an earlier cell is also caught.
    REQUIRE_READERS();
    QTemporaryDir dir;
    XlsWorkbook book;
    // The colon, slashes and square brackets are not allowed in sheet names; the checks below
    // expect each one replaced by an underscore.
    XlsSheet* sheet = book.AddSheet(QStringLiteral("Dane: 1/2 [test]"));
    // AddFont returns the font's index for the style, and AddStyle returns the style index that
    // the Write calls take.
    const int bold = book.AddStyle({.font = book.AddFont({.bold = true})});
    const int italic = book.AddStyle({.font = book.AddFont({.name = QStringLiteral("Times New Roman"), .italic = true})});
    // Custom number formats get their own index from AddFormat. The reader reports the format text
    // back as element 2 of the cell.
    const int threeDecimals = book.AddStyle({.format = book.AddFormat(QStringLiteral("0.000"))});
    const int dayFirst = book.AddStyle({.format = book.AddFormat(QStringLiteral("dd.mm.yyyy"))});
    const int def = XlsWorkbook::kDefaultStyle;
    const QString longText = Repeat(QStringLiteral("Kabel światłowodowy 24J. "), 300);  // over 255
    const QString tooLong = Repeat(QStringLiteral("x"), 40000);                          // over a cell's 32,767

    const struct {
        // Each case holds the cell's position, a lambda that writes it, and the text Describe
        // should produce after the read-back.
        int row, column;
        std::function<void()> write;
        QString expected;
    } cases[] = {
        // Integers and halves fit RK records, hundredths too; the rest are NUMBER records.
        {0, 0, [&] { sheet->WriteNumber(0, 0, 42, def); }, QStringLiteral("number 42")},
        {0, 1, [&] { sheet->WriteNumber(0, 1, -536870912, def); }, QStringLiteral("number -536870912")},
        {0, 2, [&] { sheet->WriteNumber(0, 2, 1.25, def); }, QStringLiteral("number 1.25")},
        {0, 3, [&] { sheet->WriteNumber(0, 3, 0.1, def); }, QStringLiteral("number 0.1")},
        {0, 4, [&] { sheet->WriteNumber(0, 4, -12345.67, def); }, QStringLiteral("number -12345.67")},
        {0, 5, [&] { sheet->WriteNumber(0, 5, 3.14159265358979, threeDecimals); }, QStringLiteral("number 3.14159265358979")},
        {0, 6, [&] { sheet->WriteNumber(0, 6, 1e15 + 1, def); }, QStringLiteral("number 1e+15")},
        {0, 7, [&] { sheet->WriteNumber(0, 7, 2147483648.0, def); }, QStringLiteral("number 2147483648")},
        {0, 8, [&] { sheet->WriteNumber(0, 8, std::nan(""), def); }, QStringLiteral("error 36")},
        {1, 0, [&] { sheet->WriteText(1, 0, QStringLiteral("Mazowiecka"), bold); }, QStringLiteral("text Mazowiecka")},
        {1, 1, [&] { sheet->WriteText(1, 1, PolishPangram(), italic); }, QStringLiteral("text ") + PolishPangram()},
        {1, 2, [&] { sheet->WriteText(1, 2, QStringLiteral("Café ß ü"), def); }, QStringLiteral("text Café ß ü")},
        {1, 3, [&] { sheet->WriteText(1, 3, longText, def); }, QStringLiteral("text ") + longText},
        {1, 4, [&] { sheet->WriteText(1, 4, tooLong, def); }, QStringLiteral("text ") + tooLong.left(32767)},
        {1, 5, [&] { sheet->WriteText(1, 5, QStringLiteral("Mazowiecka"), def); }, QStringLiteral("text Mazowiecka")},
        {2, 0, [&] { sheet->WriteBool(2, 0, true, def); }, QStringLiteral("bool true")},
        {2, 1, [&] { sheet->WriteBool(2, 1, false, def); }, QStringLiteral("bool false")},
        {2, 2, [&] { sheet->WriteDate(2, 2, QDate(2024, 2, 29), book.DateStyle()); }, QStringLiteral("date 2024-02-29")},
        {2, 3, [&] { sheet->WriteDateTime(2, 3, QDateTime(QDate(2020, 3, 5), QTime(14, 7, 9)), book.DateTimeStyle()); },
         QStringLiteral("date 2020-03-05 14:07:09")},
        {2, 4, [&] { sheet->WriteDate(2, 4, QDate(1900, 3, 1), dayFirst); }, QStringLiteral("date 1900-03-01")},
        // Past the sheet's last row and column: dropped, nothing else spoilt.
        {3, 0, [&] { sheet->WriteNumber(3, 0, 7, def); }, QStringLiteral("number 7")},
        {3, 1, [&] { sheet->WriteNumber(3, 300, 8, def); }, QStringLiteral("empty")},
    };
    // The writes run in table order, so the duplicate "Mazowiecka" in another style comes after
    // its first use.
    for (const auto& c : cases) c.write();
    // Row index kMaxRows lies past the sheet's last row. This write must be dropped, leaving the
    // row count at 4.
    sheet->WriteNumber(XlsSheet::kMaxRows, 0, 9, def);
    // Width 100 pixels becomes round(100 x 256 / 7) = 3657 units; 350 pixels becomes exactly
    // 12800. Height 40 pixels becomes 40 x 15 = 600 twips.
    sheet->SetColumnWidth(0, 100);
    sheet->SetColumnWidth(3, 350);
    sheet->SetRowHeight(1, 40);
    // Merges row 3 from column 0 to column 2 inclusive. xlrd reports merges as half-open (first
    // row, row past, first column, column past), hence [3, 4, 0, 3].
    sheet->MergeCells(3, 0, 3, 2);
    // After the invalid characters are replaced, this name differs from the first sheet only in
    // case, so the writer must add " (2)" to keep it unique.
    XlsSheet* second = book.AddSheet(QStringLiteral("dane: 1/2 [TEST]"));  // the same name but for case
    second->WriteText(0, 0, QStringLiteral("drugi"), def);
    // An empty name must become "Sheet". The sheet stays without rows, and the file must still be
    // readable.
    book.AddSheet(QString());

    const QString path = dir.filePath(QStringLiteral("cells.xls"));
    QString error;
    ASSERT_TRUE(book.Save(path, &error)) << error.toStdString();
    QJsonObject read;
    ASSERT_NO_FATAL_FAILURE(ReadBack(QStringLiteral("xls"), path, &read));

    const QJsonObject s = SheetOf(read, 0);
    // Any cell at or past kMaxRows would raise this count, so the value 4 shows the overflowing
    // write was dropped.
    EXPECT_EQ(s[QStringLiteral("rows")].toInt(), 4) << "the cell past the last row is dropped";
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(c.row).arg(c.column).toStdString());
        // Only the first 300 characters are compared, which keeps the failure output short. The
        // length check below catches truncation, such as the 40,000-character text cut to 32,767.
        EXPECT_EQ(Describe(s, c.row, c.column).left(300), c.expected.left(300));
        EXPECT_EQ(Describe(s, c.row, c.column).size(), c.expected.size());
    }
    // Element 2 of a cell is its number format, element 3 bold and element 4 italic.
    EXPECT_EQ(CellOf(s, 0, 5)[2].toString(), QStringLiteral("0.000"));
    EXPECT_EQ(CellOf(s, 2, 4)[2].toString(), QStringLiteral("dd.mm.yyyy"));
    EXPECT_TRUE(CellOf(s, 1, 0)[3].toBool()) << "bold";
    EXPECT_FALSE(CellOf(s, 1, 0)[4].toBool());
    EXPECT_TRUE(CellOf(s, 1, 1)[4].toBool()) << "italic";
    // The second "Mazowiecka" uses the default style, so it must not be bold even though its text
    // matches the bold cell's.
    EXPECT_FALSE(CellOf(s, 1, 5)[3].toBool()) << "the same text in another style";

    // Widths in 1/256 of a digit's width (7 pixels), heights in twips.
    EXPECT_EQ(s[QStringLiteral("widths")].toObject()[QStringLiteral("0")].toInt(), 3657);
    EXPECT_EQ(s[QStringLiteral("widths")].toObject()[QStringLiteral("3")].toInt(), 12800);
    EXPECT_EQ(s[QStringLiteral("heights")].toObject()[QStringLiteral("1")].toInt(), 600);
    EXPECT_EQ(s[QStringLiteral("merged")].toArray(), QJsonArray({QJsonArray({3, 4, 0, 3})}));

    // Names made valid and unique.
    EXPECT_EQ(s[QStringLiteral("name")].toString(), QStringLiteral("Dane_ 1_2 _test_"));
    EXPECT_EQ(SheetOf(read, 1)[QStringLiteral("name")].toString(), QStringLiteral("dane_ 1_2 _TEST_ (2)"));
    EXPECT_EQ(Describe(SheetOf(read, 1), 0, 0), QStringLiteral("text drugi"));
    EXPECT_EQ(SheetOf(read, 2)[QStringLiteral("name")].toString(), QStringLiteral("Sheet"));
    EXPECT_EQ(SheetOf(read, 2)[QStringLiteral("rows")].toInt(), 0);
}

// The shared string table must be split into CONTINUE records at every kind of boundary and still
// read back character for character.
TEST(XlsWorkbook, LongStringTablesGoOnInContinueRecords) {
    REQUIRE_READERS();
    QTemporaryDir dir;
    XlsWorkbook book;
    XlsSheet* sheet = book.AddSheet(QStringLiteral("SST"));
    // Texts of every length around the 8,224-byte record limit, a byte or two
    // a character, so that records end inside strings of both kinds and
    // between them; two texts longer than a whole record.
    QStringList texts;
    // The leading index makes every text distinct. Lengths run up to 96 repeats of a
    // seven-character pattern, and every third text uses the two-byte Polish pattern while the
    // rest are plain ASCII.
    for (int i = 0; i < 3000; ++i) {
        const QString pattern = i % 3 == 0 ? QStringLiteral("Łąkowa ") : QStringLiteral("Lipowa ");
        texts << QStringLiteral("%1 ").arg(i) + Repeat(pattern, i % 97);
    }
    // 20,000 characters with non-Latin-1 letters take 40,000 bytes, and 10,000 ASCII characters
    // take 10,000. Both are longer than a whole 8,224-byte record.
    texts << Repeat(QStringLiteral("ąbć"), 20000) << Repeat(QStringLiteral("abc"), 10000);
    // Column 0 holds the texts in order; column 1 holds them reversed, so every text appears
    // twice.
    for (int i = 0; i < texts.size(); ++i) sheet->WriteText(i, 0, texts[i], XlsWorkbook::kDefaultStyle);
    // Repeated texts are kept once and still read back everywhere.
    for (int i = 0; i < texts.size(); ++i) sheet->WriteText(i, 1, texts[texts.size() - 1 - i], XlsWorkbook::kDefaultStyle);

    const QString path = dir.filePath(QStringLiteral("sst.xls"));
    QString error;
    ASSERT_TRUE(book.Save(path, &error)) << error.toStdString();
    QJsonObject read;
    ASSERT_NO_FATAL_FAILURE(ReadBack(QStringLiteral("xls"), path, &read));
    const QJsonObject s = SheetOf(read, 0);
    // 3,002 rows: one per text, so none was lost or merged.
    ASSERT_EQ(s[QStringLiteral("rows")].toInt(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        // ASSERT stops at the first wrong row instead of reporting thousands of failures.
        ASSERT_EQ(CellOf(s, i, 0)[1].toString(), texts[i]) << "row " << i;
        ASSERT_EQ(CellOf(s, i, 1)[1].toString(), texts[texts.size() - 1 - i]) << "row " << i;
    }
    // The reader counts each record type by its id written as four hex digits. Exactly one SST and
    // one EXTSST show that the table was split only by CONTINUE records.
    const QJsonObject records = read[QStringLiteral("records")].toObject();
    EXPECT_EQ(records[QStringLiteral("00FC")].toInt(), 1);  // SST
    EXPECT_GE(records[QStringLiteral("003C")].toInt(), 20);  // CONTINUE
    EXPECT_EQ(records[QStringLiteral("00FF")].toInt(), 1);  // EXTSST
}

// LibreOffice reads the file as well: texts, numbers and the sheet order.
TEST(XlsWorkbook, LibreOfficeReadsItToo) {
    // LibreOffice is optional. Without soffice on PATH the test goes through
    // VANTORA_REQUIRE_COMPONENT.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        VANTORA_REQUIRE_COMPONENT("soffice (libreoffice-calc-nogui)");
    }
    QTemporaryDir dir;
    XlsWorkbook book;
    XlsSheet* sheet = book.AddSheet(QStringLiteral("Pierwszy"));
    sheet->WriteText(0, 0, PolishPangram(), XlsWorkbook::kDefaultStyle);
    sheet->WriteNumber(0, 1, 12.5, XlsWorkbook::kDefaultStyle);
    sheet->WriteNumber(1, 0, 3, XlsWorkbook::kDefaultStyle);
    sheet->WriteText(1, 1, Repeat(QStringLiteral("ęó"), 5000), XlsWorkbook::kDefaultStyle);
    sheet->WriteBool(2, 0, true, XlsWorkbook::kDefaultStyle);
    book.AddSheet(QStringLiteral("Drugi"))->WriteText(0, 0, QStringLiteral("x"), XlsWorkbook::kDefaultStyle);
    const QString path = dir.filePath(QStringLiteral("lo.xls"));
    QString error;
    ASSERT_TRUE(book.Save(path, &error)) << error.toStdString();

    QProcess p;
    // A fresh profile in the temporary directory keeps the headless conversion apart from the
    // user's own LibreOffice settings. The filter string selects the CSV output that the lines
    // below expect.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"), QStringLiteral("--outdir"),
                      dir.path(), path});
    // LibreOffice may take long to start the first time with a new profile.
    ASSERT_TRUE(p.waitForFinished(180000));
    // The converter names its output after the input with a .csv extension in the output
    // directory.
    const QString csv = QString::fromUtf8(readFile(dir.filePath(QStringLiteral("lo.csv"))));
    ASSERT_FALSE(csv.isEmpty()) << p.readAllStandardError().toStdString();
    const QStringList lines = csv.split(u'\n', Qt::SkipEmptyParts);
    // Only the first sheet's three rows are expected in the CSV; the second sheet does not appear.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], PolishPangram() + QStringLiteral(",12.5"));
    // A 10,000-character text of two-byte characters must survive, spread over several records.
    EXPECT_EQ(lines[1], QStringLiteral("3,") + Repeat(QStringLiteral("ęó"), 5000));
    // LibreOffice shows a boolean of an .xls as its number (its own files' too).
    EXPECT_TRUE(lines[2] == QStringLiteral("TRUE,") || lines[2] == QStringLiteral("1,")) << lines[2].toStdString();
}

// ---- the XLS export of prepared reports

// A file holding "old" whose name takes all the 255 bytes a name may have.
QString LongestFile(const QTemporaryDir& dir, const QString& extension) {
    // Names here are ASCII, so characters equal bytes. Any temporary name built beside the file
    // must be longer than 255 bytes, so the atomic write fails before the target is replaced.
    const QString path = dir.filePath(QString(255 - extension.size(), u'a') + extension);
    // The content "old" lets the tests check the file was left untouched.
    writeFile(path, "old");
    return path;
}

// A plain text object. The rectangle's edges, in the page's pixels, decide which cells and rows
// the object lands in.
PreparedObject Text(const QString& text, double x, double y, double w, double h) {
    PreparedObject o;
    o.text = text;
    o.rect = QRectF(x, y, w, h);
    return o;
}

// The shown text and the typed value differ; for example, "12,50" with 12.5. The tests expect the
// cell to take the value and the number format rather than the text.
PreparedObject Value(const QString& text, const QVariant& value, const QString& format, double x, double y) {
    PreparedObject o = Text(text, x, y, 100, 20);
    o.value = value;
    o.numberFormat = format;
    return o;
}

// One sheet built from two A4-sized pages. Object left edges at 40, 140, 240 and 340 make the
// columns; the title, 300 wide from 40, reaches past three of them.
PreparedReport SmallReport() {
    PreparedReport report;
    report.name = QStringLiteral("Kable");
    PreparedPage first;
    first.size = QSizeF(794, 1123);
    // 30 high and in 14-point bold. The title's row is expected at 40 pixels (600 twips), the gap
    // down to the header at 80.
    PreparedObject title = Text(QStringLiteral("Zestawienie kabli"), 40, 40, 300, 30);
    title.font.bold = true;
    title.font.pointSize = 14;
    first.objects.push_back(title);
    PreparedObject header = Text(QStringLiteral("Nazwa"), 40, 80, 100, 20);
    header.font.bold = true;
    first.objects.push_back(header);
    PreparedObject italic = Text(QStringLiteral("Długość"), 140, 80, 100, 20);
    italic.font.italic = true;
    first.objects.push_back(italic);
    first.objects.push_back(Text(QStringLiteral("Data"), 240, 80, 60, 20));
    first.objects.push_back(Text(PolishPangram(), 40, 100, 100, 20));
    first.objects.push_back(Value(QStringLiteral("12,50"), 12.5, QStringLiteral("0.00"), 140, 100));
    first.objects.push_back(Value(QStringLiteral("05.03.2020"), QDate(2020, 3, 5), QStringLiteral("dd.mm.yyyy"), 240, 100));
    // A boolean value whose shown text is "Tak"; the cell must come out as a bool, not as text.
    first.objects.push_back(Value(QStringLiteral("Tak"), true, QString(), 340, 100));
    // Marked as HTML, so the export is expected to drop the tags and keep "gruby i zwykły".
    PreparedObject html = Text(QStringLiteral("<b>gruby</b> i zwykły"), 40, 130, 100, 20);
    html.html = true;
    first.objects.push_back(html);
    // A line object has no text. It is placed between the value row and the HTML row to check that
    // no cell holds anything from it.
    PreparedObject line;
    line.kind = PreparedObject::Kind::Line;
    line.rect = QRectF(40, 125, 400, 0);
    first.objects.push_back(line);
    report.pages.push_back(first);

    // Page 2's objects continue below page 1's on the same sheet unless sheetPerPage is set.
    PreparedPage second;
    second.size = first.size;
    second.objects.push_back(Text(QStringLiteral("Strona 2"), 40, 40, 100, 20));
    second.objects.push_back(Value(QStringLiteral("7"), 7, QString(), 140, 40));
    report.pages.push_back(second);
    return report;
}

TEST(XlsExport, TextsLandInCellsByTheirEdges) {
    REQUIRE_READERS();
    QTemporaryDir dir;
    const PreparedReport report = SmallReport();
    report::XlsExport exporter;
    const QString path = dir.filePath(QStringLiteral("report.xls"));
    // Export reports failure by its return value and explains it in ErrorString.
    ASSERT_TRUE(exporter.Export(report, path)) << exporter.ErrorString().toStdString();
    QJsonObject read;
    ASSERT_NO_FATAL_FAILURE(ReadBack(QStringLiteral("xls"), path, &read));
    // By default every page goes onto one sheet named after the report.
    ASSERT_EQ(read[QStringLiteral("sheets")].toArray().size(), 1) << "all pages on one sheet";
    const QJsonObject s = SheetOf(read, 0);
    EXPECT_EQ(s[QStringLiteral("name")].toString(), QStringLiteral("Kable"));

    // Columns start at 40, 140, 240 and 340; rows at 40, 80, 100, 125 (the
    // line's row), 130, then page 2's row.
    const struct {
        int row, column;
        QString expected;
        const char* format;
    } cells[] = {
        {0, 0, QStringLiteral("text Zestawienie kabli"), nullptr},
        {1, 0, QStringLiteral("text Nazwa"), nullptr},
        {1, 1, QStringLiteral("text Długość"), nullptr},
        {2, 0, QStringLiteral("text ") + PolishPangram(), nullptr},
        {2, 1, QStringLiteral("number 12.5"), "0.00"},
        {2, 2, QStringLiteral("date 2020-03-05"), "dd.mm.yyyy"},
        {2, 3, QStringLiteral("bool true"), nullptr},
        {3, 0, QStringLiteral("text gruby i zwykły"), nullptr},
        {4, 0, QStringLiteral("text Strona 2"), nullptr},
        {4, 1, QStringLiteral("number 7"), nullptr},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(Describe(s, c.row, c.column), c.expected);
        if (c.format) {
            EXPECT_EQ(CellOf(s, c.row, c.column)[2].toString(), QString::fromLatin1(c.format));
        }
    }
    // Five rows: title, header, values, HTML text and page 2's row.
    EXPECT_EQ(s[QStringLiteral("rows")].toInt(), 5);
    EXPECT_TRUE(CellOf(s, 0, 0)[3].toBool()) << "bold title";
    EXPECT_TRUE(CellOf(s, 1, 0)[3].toBool()) << "bold header";
    EXPECT_TRUE(CellOf(s, 1, 1)[4].toBool()) << "italic header";
    EXPECT_FALSE(CellOf(s, 2, 0)[3].toBool());
    // The title reaches over three columns and is merged across them.
    EXPECT_TRUE(s[QStringLiteral("merged")].toArray().contains(QJsonArray({0, 1, 0, 3})));
    // Widths from the distances between the edges: 100 pixels each.
    const QJsonObject widths = s[QStringLiteral("widths")].toObject();
    // A column 100 pixels wide gives round(100 x 256 / 7) = 3657.
    EXPECT_EQ(widths[QStringLiteral("0")].toInt(), 3657);
    EXPECT_EQ(widths[QStringLiteral("2")].toInt(), 3657);
    // Heights likewise: 40 pixels for the title's row, 20 for the header's.
    EXPECT_EQ(s[QStringLiteral("heights")].toObject()[QStringLiteral("0")].toInt(), 600);
    EXPECT_EQ(s[QStringLiteral("heights")].toObject()[QStringLiteral("1")].toInt(), 300);

    // A sheet per page on request.
    exporter.sheetPerPage = true;
    ASSERT_TRUE(exporter.Export(report, path)) << exporter.ErrorString().toStdString();
    ASSERT_NO_FATAL_FAILURE(ReadBack(QStringLiteral("xls"), path, &read));
    ASSERT_EQ(read[QStringLiteral("sheets")].toArray().size(), 2);
    // Page sheets take the report name followed by the page number.
    EXPECT_EQ(SheetOf(read, 0)[QStringLiteral("name")].toString(), QStringLiteral("Kable 1"));
    // On its own sheet, page 2's objects start again at row 0.
    EXPECT_EQ(Describe(SheetOf(read, 1), 0, 0), QStringLiteral("text Strona 2"));
    EXPECT_EQ(Describe(SheetOf(read, 1), 0, 1), QStringLiteral("number 7"));
}

// No reader is needed: the test checks only the return values, the message and the files on disk.
TEST(XlsExport, AFailedWriteLeavesTheOldFileAndSaysWhy) {
    QTemporaryDir dir;
    report::XlsExport exporter;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/report.xls"));
    EXPECT_FALSE(exporter.Export(SmallReport(), missing));
    // The message must name the path that could not be written.
    EXPECT_TRUE(exporter.ErrorString().contains(missing)) << exporter.ErrorString().toStdString();
    // A failed export must not leave a file behind at the target.
    EXPECT_FALSE(QFile::exists(missing));

    // A file whose name leaves no room for the temporary name beside it:
    // the write fails before the old file is touched.
    const QString old = LongestFile(dir, QStringLiteral(".xls"));
    EXPECT_FALSE(exporter.Export(SmallReport(), old));
    EXPECT_FALSE(exporter.ErrorString().isEmpty());
    EXPECT_EQ(readFile(old), QByteArray("old"));
}

// ---- the grid exports

// A table for the grid: Polish street names, numbers with a display format,
// a boolean, a group code looked up in a second table, a long memo and a
// column the view hides.
struct ExportSample {
    // The Polish default locale decides the order of street names; the destructor puts back the C
    // locale so later tests are not affected.
    ExportSample() {
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        // The lookup table maps a two-letter code to a group name. The grid shows and sorts by the
        // name, not the code.
        groups.AddField({.name = "KOD", .type = FieldType::FixedChar, .size = 2});
        groups.AddField({.name = "NAZWA", .type = FieldType::String, .size = 40});
        groups.SetKeyField("KOD");
        groups.Open();
        for (auto [k, n] : {std::pair{"A", "Studnie"}, {"B", "Kable miedziane"}, {"C", "Złącza"}}) {
            groups.Append();
            groups.FieldByName("KOD")->setValue(k);
            groups.FieldByName("NAZWA")->setValue(QString::fromUtf8(n));
            groups.Post();
        }
        table.AddField({.name = "ULICA", .type = FieldType::String, .size = 40, .displayLabel = "Ulica"});
        table.AddField({.name = "ILOSC", .type = FieldType::Integer, .displayLabel = "Ilość"});
        table.AddField({.name = "DL", .type = FieldType::Decimal, .displayLabel = "Długość", .displayFormat = "0.00 m"});
        table.AddField({.name = "AKT", .type = FieldType::Boolean, .displayLabel = "Aktywny"});
        table.AddField({.name = "GR", .type = FieldType::FixedChar, .size = 2, .displayLabel = "Grupa"});
        table.AddField({.name = "OPIS", .type = FieldType::Memo, .displayLabel = "Opis"});
        // UKRYTA has no display label; the view hides it, so it must not reach the file.
        table.AddField({.name = "UKRYTA", .type = FieldType::String, .size = 10});
        table.Open();
        const struct {
            const char* street;
            int count;
            double length;
            bool active;
            const char* group;
        } rows[] = {{"Mazowiecka", 5, 1.25, true, "A"}, {"Łąkowa", 2, 10.5, false, "B"}, {"Lipowa", 7, 0.75, true, "A"},
                    {"zielona", 5, 3.0, false, "B"},    {"lubelska", 1, 2.0, true, "B"},  {"Żytnia", 9, 1234.5, true, "C"},
                    {"Ćmielowska", 3, 0.1, false, "C"}, {"Źródlana", 4, 7.0, true, "A"}};
        for (const auto& r : rows) {
            table.Append();
            table.FieldByName("ULICA")->setValue(QString::fromUtf8(r.street));
            table.FieldByName("ILOSC")->setValue(r.count);
            table.FieldByName("DL")->setValue(r.length);
            table.FieldByName("AKT")->setValue(r.active);
            table.FieldByName("GR")->setValue(r.group);
            table.FieldByName("UKRYTA")->setValue(QStringLiteral("ukryte"));
            table.Post();
        }
        // One row with a memo over 255 characters and no number at all.
        table.Append();
        table.FieldByName("ULICA")->setValue(QStringLiteral("Ogrodowa"));
        table.FieldByName("ILOSC")->setValue(6);
        table.FieldByName("GR")->setValue("B");
        table.FieldByName("OPIS")->setValue(LongMemo());
        table.Post();
    }
    ~ExportSample() { QLocale::setDefault(QLocale::c()); }

    // 400 characters, over the 255 that a short string record holds.
    static QString LongMemo() { return Repeat(QStringLiteral("Kanalizacja kablowa, studnia SKR-1 żeliwna. "), 400); }

    QList<GridColumn> Columns() {
        // Column 4 (GR) is captioned "Grupa sieci", which overrides the field's label. Its lookup
        // below makes the grid show the group name found for the code.
        QList<GridColumn> c = {{.field = "ULICA"}, {.field = "ILOSC"}, {.field = "DL"},    {.field = "AKT"},
                               {.field = "GR", .caption = "Grupa sieci"}, {.field = "OPIS"}, {.field = "UKRYTA"}};
        // The view keeps a pointer to groups, so the sample must outlive any view made from these
        // columns.
        c[4].lookup = &groups;
        c[4].lookupKey = "KOD";
        c[4].lookupResult = "NAZWA";
        return c;
    }

    // groups is declared before table, so it is built first and is ready when table's rows refer
    // to its codes.
    data::MemTable groups{"VT_GROUPS"};
    data::MemTable table{"VT_EXPORT"};
};

enum class Format { Xls, Xlsx };
// Names the parameter in googletest's output.
void PrintTo(Format f, std::ostream* os) { *os << (f == Format::Xls ? "xls" : "xlsx"); }

struct GridExportTest : ::testing::TestWithParam<Format> {
    // GetParam is static in googletest, so these helpers can be static as well. Each test runs
    // once with the .xls writer and once with the .xlsx writer.
    static bool Export(GridView& view, const QString& path, QString* error) {
        return GetParam() == Format::Xls ? ExportGridToXls(view, path, error) : ExportGridToXlsx(view, path, error);
    }
    static QString Mode() { return GetParam() == Format::Xls ? QStringLiteral("xls") : QStringLiteral("xlsx"); }
    static QString Extension() { return GetParam() == Format::Xls ? QStringLiteral(".xls") : QStringLiteral(".xlsx"); }

    // The view is shown at 900 x 400 and the helper waits for it to be exposed. It uses EXPECT,
    // since a function returning a value cannot use ASSERT.
    std::unique_ptr<GridView> MakeView(data::DataSet* ds, QList<GridColumn> columns) {
        auto v = std::make_unique<GridView>(QStringLiteral("TV_export"), ds, std::move(columns));
        v->resize(900, 400);
        v->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(v.get()));
        return v;
    }
};

// The cell the grid shows, as the reader describes it.
QString Expected(const GridView& view, int row, int column) {
    const QVariant v = view.SeenValue(row, column);
    if (view.Model()->IsLookup(column) || v.metaType().id() == QMetaType::QString) {
        const QString text = view.SeenText(row, column);
        return text.isEmpty() ? QStringLiteral("empty") : QStringLiteral("text ") + text;
    }
    if (!v.isValid()) return QStringLiteral("empty");
    if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? QStringLiteral("bool true") : QStringLiteral("bool false");
    return QStringLiteral("number ") + QString::number(v.toDouble(), 'g', 15);
}

// The export must write what the grid shows. Collapsed groups still export all their data rows,
// filtered rows are left out, and columns follow the shown order and visibility.
TEST_P(GridExportTest, WritesTheRowsAndColumnsAsTheGridShowsThem) {
    REQUIRE_READERS();
    QTemporaryDir dir;
    ExportSample sample;
    auto view = MakeView(&sample.table, sample.Columns());
    view->SetAutoWidth(false);
    // Grouped by the looked-up group, every group closed; filtered; sorted
    // by street within the groups; the length moved to the front, a column hidden.
    view->SetGrouping({4});
    view->SetSort({{0, Qt::AscendingOrder}});
    view->SetFilterText(1, QStringLiteral(">1"));
    view->CollapseAll();
    // Moving source column 2 (DL) to the front and hiding 6 gives the shown order {2, 0, 1, 3, 4,
    // 5}.
    view->MoveColumn(2, 0);
    view->SetColumnVisible(6, false);
    // Widths are set by source column index, the same index ColumnWidth(columns[c]) reads back
    // below.
    view->SetColumnWidth(0, 180);
    view->SetColumnWidth(5, 300);
    ASSERT_EQ(view->SeenColumns(), QList<int>({2, 0, 1, 3, 4, 5}));
    ASSERT_EQ(view->SeenRows().size(), 8u) << "the filter drops lubelska (1) only";

    // The sheet takes the file's base name, so the test can check the name "Kable_miedziane".
    const QString path = dir.filePath(QStringLiteral("Kable_miedziane") + Extension());
    QString error;
    ASSERT_TRUE(Export(*view, path, &error)) << error.toStdString();
    QJsonObject read;
    ASSERT_NO_FATAL_FAILURE(ReadBack(Mode(), path, &read));
    ASSERT_EQ(read[QStringLiteral("sheets")].toArray().size(), 1);
    const QJsonObject s = SheetOf(read, 0);
    EXPECT_EQ(s[QStringLiteral("name")].toString(), QStringLiteral("Kable_miedziane"));
    // One caption row plus the 8 shown rows; group header rows are not written.
    ASSERT_EQ(s[QStringLiteral("rows")].toInt(), 9);

    // The captions in bold, in the shown order.
    const QStringList captions = {QStringLiteral("Długość"), QStringLiteral("Ulica"),       QStringLiteral("Ilość"),
                                  QStringLiteral("Aktywny"), QStringLiteral("Grupa sieci"), QStringLiteral("Opis")};
    for (int c = 0; c < captions.size(); ++c) {
        EXPECT_EQ(Describe(s, 0, c), QStringLiteral("text ") + captions[c]);
        EXPECT_TRUE(CellOf(s, 0, c)[3].toBool()) << "caption " << c << " in bold";
    }
    // Every row in the grid's order (groups Kable miedziane, Studnie, Złącza;
    // streets in Polish order within them), every value in its own type.
    const QList<int> columns = view->SeenColumns();
    for (int r = 0; r < 8; ++r) {
        // SeenRows gives source row indexes in the order the grid shows them, so row r of the
        // sheet must match source row SeenRows()[r].
        const int source = view->SeenRows()[size_t(r)];
        for (int c = 0; c < columns.size(); ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(c).toStdString());
            EXPECT_EQ(Describe(s, r + 1, c), Expected(*view, source, columns[c]));
        }
    }
    // Within Kable miedziane, Łąkowa sorts before Ogrodowa in Polish order, and lowercase zielona
    // comes after both.
    const QStringList streets = {QStringLiteral("Łąkowa"),     QStringLiteral("Ogrodowa"),   QStringLiteral("zielona"),
                                 QStringLiteral("Lipowa"),     QStringLiteral("Mazowiecka"), QStringLiteral("Źródlana"),
                                 QStringLiteral("Ćmielowska"), QStringLiteral("Żytnia")};
    for (int r = 0; r < streets.size(); ++r) EXPECT_EQ(Describe(s, r + 1, 1), QStringLiteral("text ") + streets[r]);
    EXPECT_EQ(Describe(s, 1, 0), QStringLiteral("number 10.5"));
    // The display format "0.00 m" becomes "0.00\" m\"": the literal text is quoted so that it is
    // not read as format codes.
    EXPECT_EQ(CellOf(s, 1, 0)[2].toString(), QStringLiteral("0.00\" m\""));
    EXPECT_EQ(Describe(s, 1, 3), QStringLiteral("bool false"));
    EXPECT_EQ(Describe(s, 1, 4), QStringLiteral("text Kable miedziane"));
    // Ogrodowa has no length, so its cell must stay empty rather than become 0.
    EXPECT_EQ(Describe(s, 2, 0), QStringLiteral("empty")) << "a null number stays empty";
    EXPECT_EQ(Describe(s, 2, 5), QStringLiteral("text ") + ExportSample::LongMemo());
    EXPECT_FALSE(CellOf(s, 1, 1)[3].toBool()) << "values are not bold";

    // Widths from the grid's pixels.
    const QJsonObject widths = s[QStringLiteral("widths")].toObject();
    for (int c = 0; c < columns.size(); ++c) {
        const int pixels = view->ColumnWidth(columns[c]);
        const double width = widths[QString::number(c)].toDouble();
        // .xls widths are 1/256 of a 7-pixel digit, rounded; for example, 180 pixels gives 6583.
        // .xlsx widths are in characters and may be fractional, hence the tolerance.
        if (GetParam() == Format::Xls) EXPECT_EQ(width, std::round(pixels * 256.0 / 7)) << c;
        else EXPECT_NEAR(width, pixels / 7.0, 0.01) << c;
    }
}

// A data set that holds dates (as queries of date columns do) writes them as dates.
class DateRows : public data::DataSet {
public:
    DateRows() : DataSet(QStringLiteral("Q_DATES")) {}

protected:
    void InternalOpen() override {
        DefineFields({{.name = "NAZWA", .type = FieldType::String, .size = 20},
                      {.name = "DZIEN", .type = FieldType::String, .size = 20},
                      {.name = "CHWILA", .type = FieldType::String, .size = 30}});
        // The rows are cleared before filling, so opening the data set again cannot double them.
        Rows().clear();
        Rows().push_back({{QStringLiteral("przestępny"), QDate(2024, 2, 29), QDateTime(QDate(2020, 3, 5), QTime(14, 7, 9))},
                          NextRowId()});
        // The second row has nulls where the dates are, and its date cells must stay empty.
        Rows().push_back({{QStringLiteral("pusty"), QVariant(), QVariant()}, NextRowId()});
    }
};

TEST_P(GridExportTest, DatesAreWrittenAsDates) {
    REQUIRE_READERS();
    QTemporaryDir dir;
    DateRows rows;
    rows.Open();
    auto view = MakeView(&rows, {{.field = "NAZWA"}, {.field = "DZIEN"}, {.field = "CHWILA"}});
    const QString path = dir.filePath(QStringLiteral("daty") + Extension());
    QString error;
    ASSERT_TRUE(Export(*view, path, &error)) << error.toStdString();
    QJsonObject read;
    ASSERT_NO_FATAL_FAILURE(ReadBack(Mode(), path, &read));
    const QJsonObject s = SheetOf(read, 0);
    EXPECT_EQ(Describe(s, 1, 0), QStringLiteral("text przestępny"));
    // Row 1 is the first data row under the captions. A plain date reads back without a time, and
    // a date-time reads back with seconds.
    EXPECT_EQ(Describe(s, 1, 1), QStringLiteral("date 2024-02-29"));
    EXPECT_EQ(Describe(s, 1, 2), QStringLiteral("date 2020-03-05 14:07:09"));
    EXPECT_EQ(Describe(s, 2, 1), QStringLiteral("empty"));
}

// No reader is needed, as in the report export's failure test; both formats must fail the same
// way.
TEST_P(GridExportTest, AFailedWriteLeavesTheOldFileAndSaysWhy) {
    QTemporaryDir dir;
    ExportSample sample;
    auto view = MakeView(&sample.table, sample.Columns());
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/out") + Extension());
    QString error;
    EXPECT_FALSE(Export(*view, missing, &error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    const QString old = LongestFile(dir, Extension());
    error.clear();
    EXPECT_FALSE(Export(*view, old, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(old), QByteArray("old"));
    // After a failed export the directory must hold only the old file, so any temporary file was
    // removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList({QFileInfo(old).fileName()}))
        << "nothing half-written left beside it";
}

// Gives the instances the suffixes Xls and Xlsx in test names.
INSTANTIATE_TEST_SUITE_P(Formats, GridExportTest, ::testing::Values(Format::Xls, Format::Xlsx),
                         [](const ::testing::TestParamInfo<Format>& p) { return p.param == Format::Xls ? "Xls" : "Xlsx"; });

// 70,000 rows: 65,535 under the first sheet's header, the rest on a second
// sheet with the header again. The file is past 109 FAT sectors, so the
// container needs DIFAT sectors too.
TEST(GridExportXls, RowsBeyondASheetGoOnOnTheNextSheet) {
    REQUIRE_READERS();
    QTemporaryDir dir;
    data::MemTable table(QStringLiteral("VT_BIG"));
    table.AddField({.name = "NR", .type = FieldType::Integer});
    for (const char* name : {"X1", "X2", "X3", "X4", "X5"}) table.AddField({.name = name, .type = FieldType::Float});
    table.AddField({.name = "T1", .type = FieldType::String, .size = 40});
    table.AddField({.name = "T2", .type = FieldType::String, .size = 40});
    table.Open();
    constexpr int kRows = 70000;
    // Rows are appended in bulk through one RowDraft, which is cleared for each row; the field
    // order fixes the column indexes 0 to 7.
    table.BeginBulk();
    data::RowDraft draft(table);
    double sum = 0;
    for (int i = 0; i < kRows; ++i) {
        draft.Clear();
        draft.SetNumber(0, i);
        // X1 to X5 are i x 1.000001 + k / 3, so no two cells repeat and most values need a full
        // NUMBER record.
        for (int k = 1; k <= 5; ++k) draft.SetNumber(k, i * 1.000001 + k / 3.0);
        // Only X1 (k = 1) is summed; it is checked against the column-1 totals the reader gives
        // for both sheets.
        sum += i * 1.000001 + 1 / 3.0;
        draft.SetText(6, QStringLiteral("Wiersz %1 ąę").arg(i));
        draft.SetText(7, i % 2 ? QStringLiteral("nieparzysty") : QStringLiteral("parzysty"));
        table.AppendRow(draft);
    }
    table.EndBulk();
    QList<GridColumn> columns;
    for (const char* f : {"NR", "X1", "X2", "X3", "X4", "X5", "T1", "T2"}) columns << GridColumn::Of(f);
    GridView view(QStringLiteral("TV_big"), &table, columns);
    // Descending on NR, so the first sheet starts at 69999 and ends at 69999 - 65534 = 4465.
    view.SetSort({{0, Qt::DescendingOrder}});

    const QString path = dir.filePath(QStringLiteral("duzy.xls"));
    QString error;
    ASSERT_TRUE(ExportGridToXls(view, path, &error)) << error.toStdString();
    QJsonObject read;
    ASSERT_NO_FATAL_FAILURE(ReadBack(QStringLiteral("xls"), path, &read, {QStringLiteral("3")}));
    ASSERT_EQ(read[QStringLiteral("sheets")].toArray().size(), 2);
    const QJsonObject first = SheetOf(read, 0);
    const QJsonObject second = SheetOf(read, 1);
    EXPECT_EQ(first[QStringLiteral("name")].toString(), QStringLiteral("duzy"));
    EXPECT_EQ(second[QStringLiteral("name")].toString(), QStringLiteral("duzy (2)"));
    // 65,536 rows: the caption row plus 65,535 data rows, the whole sheet.
    EXPECT_EQ(first[QStringLiteral("rows")].toInt(), 65536);
    // 4,466 rows: the caption row plus the 4,465 data rows left over.
    EXPECT_EQ(second[QStringLiteral("rows")].toInt(), 1 + kRows - 65535);
    for (const QJsonObject& s : {first, second}) EXPECT_EQ(Describe(s, 0, 0), QStringLiteral("text NR"));
    // Descending: 69999 first; the second sheet goes on with the next row.
    EXPECT_EQ(Describe(first, 1, 0), QStringLiteral("number 69999"));
    EXPECT_EQ(Describe(first, 1, 6), QStringLiteral("text Wiersz 69999 ąę"));
    // "last" holds the last row's cells. The first sheet ends with 4465, and the second sheet
    // starts with the next, 4464.
    EXPECT_EQ(Describe(first[QStringLiteral("last")].toArray()[0].toArray()), QStringLiteral("number 4465"));
    EXPECT_EQ(Describe(second, 1, 0), QStringLiteral("number 4464"));
    // The second sheet ends with NR 0, which is even, so its last column says "parzysty".
    EXPECT_EQ(Describe(second[QStringLiteral("last")].toArray()[7].toArray()), QStringLiteral("text parzysty"));
    // Nothing lost between the sheets.
    const double written = first[QStringLiteral("sums")].toArray()[1].toDouble() +
                           second[QStringLiteral("sums")].toArray()[1].toDouble();
    // The tolerance is relative, one millionth of the sum, since summing some 70,000 doubles in
    // two parts can differ slightly from the running total.
    EXPECT_NEAR(written, sum, 1e-6 * sum);
    // As in the container test, a file this size needs more FAT sectors than the header lists, and
    // so at least one DIFAT sector.
    EXPECT_GT(read[QStringLiteral("fat")].toInt(), 109);
    EXPECT_GE(read[QStringLiteral("difat")].toInt(), 1);
}

}  // namespace
}  // namespace vantora
