// The cell grid the cell-based exports share, and the XLSX, DOCX and PPTX
// exports read back by independent readers (openpyxl, python-docx,
// LibreOffice, pdftotext).

#include "report/export/CellGrid.h"
#include "report/export/DocxExport.h"
#include "report/export/OoxmlPackage.h"
#include "report/export/PptxExport.h"
#include "report/export/XlsxExport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vantora::report {
namespace {

PreparedObject Text(const QString& text, double x, double y, double w, double h) {
    PreparedObject o;
    o.kind = PreparedObject::Kind::Text;
    o.text = text;
    o.rect = QRectF(x, y, w, h);
    return o;
}

PreparedPage Page(std::vector<PreparedObject> objects) {
    PreparedPage page;
    page.size = QSizeF(210 * UnitsPerMm, 297 * UnitsPerMm);
    page.objects = std::move(objects);
    return page;
}

const GridCell* CellOf(const CellGrid& grid, const QString& text) {
    for (const GridCell& c : grid.cells)
        if (c.object->text == text) return &c;
    return nullptr;
}

TEST(CellGrid, ColumnsAndRowsComeFromTheTextEdgesAndWideTextsSpan) {
    PreparedReport report;
    report.pages.push_back(Page({
        Text(QStringLiteral("Title"), 40, 30, 300, 20),
        Text(QStringLiteral("Name"), 40, 60, 100, 18),
        Text(QStringLiteral("Sum"), 140.4, 60, 80, 18),  // within the snap of 140
        Text(QStringLiteral("Kowalski"), 40, 78, 100, 18),
        Text(QStringLiteral("12"), 140, 78, 80, 18),
        Text(QStringLiteral("Note"), 220, 78, 120, 40),
    }));
    const CellGrid grid = CellGrid::Build(report, 0, 1);

    ASSERT_EQ(grid.ColumnCount(), 3);
    EXPECT_DOUBLE_EQ(grid.left, 40);
    EXPECT_DOUBLE_EQ(grid.columnWidths[0], 100);
    EXPECT_DOUBLE_EQ(grid.columnWidths[1], 80);
    EXPECT_DOUBLE_EQ(grid.columnWidths[2], 120);  // to the rightmost text edge
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_DOUBLE_EQ(grid.rowHeights[0], 30);
    EXPECT_DOUBLE_EQ(grid.rowHeights[2], 40);  // to the lowest bottom

    const GridCell* title = CellOf(grid, QStringLiteral("Title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->row, 0);
    EXPECT_EQ(title->columnSpan, 3);
    const GridCell* sum = CellOf(grid, QStringLiteral("Sum"));
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->column, 1);
    EXPECT_EQ(sum->columnSpan, 1);
    EXPECT_EQ(CellOf(grid, QStringLiteral("Note"))->row, 2);
    // Ordered by row, then column.
    for (size_t i = 1; i < grid.cells.size(); ++i) {
        const GridCell& a = grid.cells[i - 1];
        const GridCell& b = grid.cells[i];
        EXPECT_TRUE(a.row < b.row || (a.row == b.row && a.column < b.column));
    }
}

TEST(CellGrid, FramesEndWhereTheReportEndsThem) {
    PreparedObject boxed = Text(QStringLiteral("boxed"), 0, 0, 60, 20);
    boxed.frame.sides = FrameAll;
    PreparedObject filled = Text(QStringLiteral("filled"), 100, 0, 50, 20);
    filled.fill = Qt::yellow;
    PreparedReport report;
    report.pages.push_back(Page({boxed, filled, Text(QStringLiteral("below"), 0, 50, 200, 20)}));
    const CellGrid grid = CellGrid::Build(report, 0, 1);

    // Columns at 0, 60 (the frame's right side), 100 and 150 (the fill's);
    // rows at 0, 20 (the boxes' bottoms) and 50.
    ASSERT_EQ(grid.ColumnCount(), 4);
    EXPECT_DOUBLE_EQ(grid.columnWidths[0], 60);
    EXPECT_DOUBLE_EQ(grid.columnWidths[2], 50);
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_DOUBLE_EQ(grid.rowHeights[0], 20);
    EXPECT_EQ(CellOf(grid, QStringLiteral("boxed"))->columnSpan, 1);
    EXPECT_EQ(CellOf(grid, QStringLiteral("boxed"))->rowSpan, 1);
    EXPECT_EQ(CellOf(grid, QStringLiteral("below"))->columnSpan, 4);
}

TEST(CellGrid, OverlapsNeverShareACellAndNoTextIsLost) {
    PreparedObject box = Text(QString(), 10, 10, 200, 60);  // a framed background first
    box.frame.sides = FrameAll;
    PreparedReport report;
    report.pages.push_back(Page({
        box,
        Text(QStringLiteral("A"), 10, 10, 200, 20),
        Text(QStringLiteral("B"), 10, 10, 50, 20),  // the same corner as A
        Text(QStringLiteral("C"), 110, 30, 100, 20),
        Text(QStringLiteral("D"), 60, 30, 150, 40),  // runs into C's cell
    }));
    const CellGrid grid = CellGrid::Build(report, 0, 1);

    const GridCell* a = CellOf(grid, QStringLiteral("A"));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->alsoHere.size(), 1u);
    EXPECT_EQ(a->alsoHere[0]->text, QStringLiteral("B"));
    EXPECT_FALSE(CellOf(grid, QStringLiteral("B")));
    EXPECT_FALSE(CellOf(grid, QString()));  // the blank box found its corner taken

    const GridCell* d = CellOf(grid, QStringLiteral("D"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->columnSpan, 1);  // stops before C
    // Every grid cell belongs to one text at most.
    std::vector<int> seen(size_t(grid.RowCount() * grid.ColumnCount()), 0);
    for (const GridCell& c : grid.cells)
        for (int r = c.row; r < c.row + c.rowSpan; ++r)
            for (int k = c.column; k < c.column + c.columnSpan; ++k) ++seen[size_t(r * grid.ColumnCount() + k)];
    for (int n : seen) EXPECT_LE(n, 1);
}

TEST(CellGrid, PagesStackAndDrawingsKeepTheirOffsets) {
    PreparedObject picture;
    picture.kind = PreparedObject::Kind::Picture;
    picture.picture = QImage(4, 4, QImage::Format_RGB32);
    picture.rect = QRectF(70, 100, 40, 40);
    PreparedObject line;
    line.kind = PreparedObject::Kind::Line;
    line.rect = QRectF(5, 5, 300, 0);  // above and left of every text
    PreparedObject hidden = Text(QStringLiteral("hidden"), 500, 500, 10, 10);
    hidden.printable = false;

    PreparedReport report;
    report.pages.push_back(Page({Text(QStringLiteral("p1"), 20, 20, 50, 20), picture, hidden}));
    report.pages.push_back(Page({}));
    report.pages.push_back(Page({Text(QStringLiteral("p3"), 20, 40, 50, 20), line}));
    const CellGrid grid = CellGrid::Build(report, 0, 3);

    ASSERT_EQ(grid.pageFirstRow.size(), 3u);
    EXPECT_EQ(grid.pageFirstRow[0], 0);
    EXPECT_EQ(grid.pageFirstRow[1], 2);  // p1's text row and its picture row
    EXPECT_EQ(grid.pageFirstRow[2], 3);  // the empty page still owns a row
    EXPECT_FALSE(CellOf(grid, QStringLiteral("hidden")));
    EXPECT_EQ(CellOf(grid, QStringLiteral("p3"))->page, 2);
    EXPECT_EQ(CellOf(grid, QStringLiteral("p3"))->row, 4);  // under the line's own row

    ASSERT_EQ(grid.drawings.size(), 2u);
    EXPECT_EQ(grid.drawings[0].row, 1);
    EXPECT_DOUBLE_EQ(grid.drawings[0].dx, 50);  // from the column at 20
    EXPECT_EQ(grid.drawings[1].row, 3);
    EXPECT_EQ(grid.drawings[1].column, 0);
    EXPECT_DOUBLE_EQ(grid.left, 5);

    CellGridOptions all;
    all.includeNotPrintable = true;
    EXPECT_TRUE(CellOf(CellGrid::Build(report, 0, 1, all), QStringLiteral("hidden")));
}

// ---------------------------------------------------------------------------
// A two-page report with what the exports must carry: a bold header row over
// framed cells, numbers, dates and booleans with their formats, Polish letters
// and markup characters, a title spanning the columns, a picture, a line and a
// shape; the second page a summary.

const QString TitleText = QStringLiteral("Raport <zestawienie> & więcej");
const QString PolishText = QStringLiteral("Łódź <&> żółć");
const QString SecondPolish = QStringLiteral("Zażółć gęślą jaźń");
const QString SummaryText = QStringLiteral("Strona 2 – podsumowanie");

PreparedObject Cell(const QString& text, double x, double y, double w, const QVariant& value = {},
                    const QString& numberFormat = {}) {
    PreparedObject o = Text(text, x, y, w, 20);
    o.value = value;
    o.numberFormat = numberFormat;
    o.frame.sides = FrameAll;
    o.frame.color = QColor(0x33, 0x33, 0x33);
    return o;
}

PreparedReport SampleReport() {
    PreparedReport report;
    report.name = QStringLiteral("Sample");

    PreparedObject title = Text(TitleText, 40, 40, 540, 30);
    title.font.pointSize = 14;
    title.align = Qt::AlignHCenter | Qt::AlignVCenter;

    std::vector<PreparedObject> objects{title};
    const double xs[] = {40, 240, 360, 480};
    const double ws[] = {200, 120, 120, 100};
    const QString headers[] = {QStringLiteral("Nazwa"), QStringLiteral("Ilość"), QStringLiteral("Data"),
                               QStringLiteral("Aktywny")};
    for (int i = 0; i < 4; ++i) {
        PreparedObject h = Cell(headers[i], xs[i], 80, ws[i]);
        h.font.bold = true;
        h.fill = QColor(0xDD, 0xEE, 0xFF);
        objects.push_back(h);
    }
    objects.push_back(Cell(PolishText, 40, 100, 200));
    PreparedObject amount = Cell(QStringLiteral("1 234,50"), 240, 100, 120, 1234.5, QStringLiteral("#,##0.00"));
    amount.align = Qt::AlignRight | Qt::AlignTop;
    objects.push_back(amount);
    objects.push_back(Cell(QStringLiteral("05.03.2024"), 360, 100, 120, QDate(2024, 3, 5), QStringLiteral("dd.mm.yyyy")));
    objects.push_back(Cell(QStringLiteral("Tak"), 480, 100, 100, true));
    // A bell character has no place in XML: it is dropped.
    objects.push_back(Cell(SecondPolish + QChar(7), 40, 120, 200));
    objects.push_back(Cell(QStringLiteral("42"), 240, 120, 120, 42));
    objects.push_back(Cell(QStringLiteral("06.03.2024 14:07"), 360, 120, 120,
                           QDateTime(QDate(2024, 3, 6), QTime(14, 7, 0)), QStringLiteral("dd.mm.yyyy hh:mm")));
    objects.push_back(Cell(QStringLiteral("Nie"), 480, 120, 100, false));

    PreparedObject line;
    line.kind = PreparedObject::Kind::Line;
    line.rect = QRectF(40, 150, 540, 0);
    line.frame.width = 2;
    objects.push_back(line);
    PreparedObject picture;
    picture.kind = PreparedObject::Kind::Picture;
    picture.name = QStringLiteral("Logo");
    picture.picture = QImage(40, 20, QImage::Format_RGB32);
    picture.picture.fill(QColor(200, 30, 30));
    picture.rect = QRectF(40, 170, 80, 40);
    objects.push_back(picture);
    PreparedObject shape;
    shape.kind = PreparedObject::Kind::Shape;
    shape.shape = ShapeKind::Ellipse;
    shape.rect = QRectF(200, 170, 60, 40);
    shape.fill = QColor(30, 160, 30);
    objects.push_back(shape);
    report.pages.push_back(Page(objects));

    PreparedObject summary = Text(SummaryText, 40, 40, 300, 20);
    summary.font.italic = true;
    PreparedObject total = Text(QStringLiteral("1 276,50"), 340, 40, 120, 20);
    total.value = 1276.5;
    total.numberFormat = QStringLiteral("0.00");
    report.pages.push_back(Page({summary, total}));
    return report;
}

// Debian's python3 with the module; a pyenv python first in PATH lacks it.
// Empty when none has it.
QString PythonWith(const char* module) {
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        const test::ProgramRun run = test::runProgram(
            python, {QStringLiteral("-c"), QStringLiteral("import %1").arg(QLatin1String(module))});
        if (run.code == 0) return python;
    }
    return {};
}

// A python3 for readers that need only its standard library.
QString Python() {
    static const QString python = PythonWith("zipfile");
    return python;
}

// Runs a Python reader over file and parses the JSON it prints.
QJsonObject ReadBack(const QString& python, const char* script, const QString& file) {
    const test::ProgramRun run = test::runProgram(python, {QStringLiteral("-c"), QString::fromUtf8(script), file});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

// openpyxl's view of a workbook: sheets, cells (value, type, format, bold),
// merged ranges, pictures and row breaks.
const char* const OpenpyxlReader = R"(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "title": wb.properties.title, "creator": wb.properties.creator, "cells": {}}
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            v = c.value
            kind = type(v).__name__
            if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
                v = v.isoformat()
            cells[c.coordinate] = {"value": v, "type": kind, "format": c.number_format,
                                   "bold": bool(c.font.b), "italic": bool(c.font.i), "font": c.font.name,
                                   "fill": c.fill.fgColor.rgb if c.fill.fill_type == "solid" else None,
                                   "border": c.border.left.style}
    out["cells"][ws.title] = cells
    out.setdefault("merged", {})[ws.title] = sorted(str(r) for r in ws.merged_cells.ranges)
    out.setdefault("images", {})[ws.title] = len(ws._images)
    out.setdefault("breaks", {})[ws.title] = [b.id for b in ws.row_breaks.brk]
print(json.dumps(out))
)";

// The cell of a sheet holding text (exact), or an empty object.
QJsonObject FindCell(const QJsonObject& cells, const QString& text, QString* where = nullptr) {
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (it.value().toObject().value(QStringLiteral("value")).toString() == text) {
            if (where) *where = it.key();
            return it.value().toObject();
        }
    }
    return {};
}

class XlsxExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        python = PythonWith("openpyxl");
        if (python.isEmpty()) VANTORA_REQUIRE_COMPONENT("python3-openpyxl");
    }
    QString python;
    QTemporaryDir dir;
};

TEST_F(XlsxExportTest, OneSheetCarriesValuesTypesFormatsAndLayout) {
    XlsxExport xlsx;
    xlsx.exportTitle = QStringLiteral("Zestawienie kabli");
    xlsx.creator = QStringLiteral("Vantora");
    const QString path = dir.filePath(QStringLiteral("raport.xlsx"));
    ASSERT_TRUE(xlsx.Export(SampleReport(), path)) << xlsx.ErrorString().toStdString();

    const QJsonObject book = ReadBack(python, OpenpyxlReader, path);
    ASSERT_EQ(book.value(QStringLiteral("sheets")).toArray().size(), 1);
    const QString sheet = book.value(QStringLiteral("sheets")).toArray().at(0).toString();
    EXPECT_EQ(sheet, QStringLiteral("Zestawienie kabli"));
    EXPECT_EQ(book.value(QStringLiteral("title")).toString(), QStringLiteral("Zestawienie kabli"));
    EXPECT_EQ(book.value(QStringLiteral("creator")).toString(), QStringLiteral("Vantora"));
    const QJsonObject cells = book.value(QStringLiteral("cells")).toObject().value(sheet).toObject();

    // Texts, escaped markup and Polish letters intact; the control character gone.
    QString titleAt;
    EXPECT_FALSE(FindCell(cells, TitleText, &titleAt).isEmpty());
    EXPECT_FALSE(FindCell(cells, PolishText).isEmpty());
    EXPECT_FALSE(FindCell(cells, SecondPolish).isEmpty());
    EXPECT_FALSE(FindCell(cells, SummaryText).isEmpty());
    // The header row is bold, filled and framed; the data rows are not bold.
    const QJsonObject header = FindCell(cells, QStringLiteral("Ilość"));
    EXPECT_TRUE(header.value(QStringLiteral("bold")).toBool());
    EXPECT_TRUE(header.value(QStringLiteral("fill")).toString().endsWith(QStringLiteral("DDEEFF")));
    EXPECT_EQ(header.value(QStringLiteral("border")).toString(), QStringLiteral("thin"));
    EXPECT_EQ(header.value(QStringLiteral("font")).toString(), QStringLiteral("Arial"));
    EXPECT_FALSE(FindCell(cells, PolishText).value(QStringLiteral("bold")).toBool());
    EXPECT_TRUE(FindCell(cells, SummaryText).value(QStringLiteral("italic")).toBool());

    // Native values with their formats, in the cells under their headers.
    QString headerAt;
    FindCell(cells, QStringLiteral("Ilość"), &headerAt);
    auto column = [](const QString& ref) { return ref.left(ref.indexOf(QRegularExpression(QStringLiteral("\\d")))); };
    bool sawNumber = false, sawDate = false, sawBool = false, sawInt = false, sawDateTime = false;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QJsonObject c = it.value().toObject();
        const QJsonValue v = c.value(QStringLiteral("value"));
        const QString type = c.value(QStringLiteral("type")).toString();
        const QString format = c.value(QStringLiteral("format")).toString();
        if (type == QStringLiteral("float") && v.toDouble() == 1234.5) {
            sawNumber = true;
            EXPECT_EQ(format, QStringLiteral("#,##0.00"));
            EXPECT_EQ(column(it.key()), column(headerAt));
        } else if (v.toDouble() == 42) {
            sawInt = true;
            EXPECT_TRUE(type == QStringLiteral("int") || type == QStringLiteral("float")) << type.toStdString();
        } else if (type == QStringLiteral("datetime") && v.toString() == QStringLiteral("2024-03-05T00:00:00")) {
            sawDate = true;
            EXPECT_EQ(format, QStringLiteral("dd.mm.yyyy"));
        } else if (type == QStringLiteral("datetime") && v.toString() == QStringLiteral("2024-03-06T14:07:00")) {
            sawDateTime = true;
            EXPECT_EQ(format, QStringLiteral("dd.mm.yyyy hh:mm"));
        } else if (type == QStringLiteral("bool")) {
            sawBool = true;
        } else if (v.toDouble() == 1276.5) {
            EXPECT_EQ(format, QStringLiteral("0.00"));
        }
    }
    EXPECT_TRUE(sawNumber && sawInt && sawDate && sawDateTime && sawBool);
    EXPECT_TRUE(FindCell(cells, QStringLiteral("Tak")).isEmpty());  // written as TRUE, not as its text

    // The title spans every column of the table; each page starts a printed page.
    QString lastHeaderAt;
    FindCell(cells, QStringLiteral("Aktywny"), &lastHeaderAt);
    const QString titleRow = titleAt.mid(column(titleAt).size());
    const QJsonArray merged = book.value(QStringLiteral("merged")).toObject().value(sheet).toArray();
    EXPECT_TRUE(merged.contains(titleAt + QLatin1Char(':') + column(lastHeaderAt) + titleRow))
        << QJsonDocument(merged).toJson().toStdString();
    EXPECT_EQ(book.value(QStringLiteral("breaks")).toObject().value(sheet).toArray().size(), 1);
    // The picture, the line and the shape.
    EXPECT_EQ(book.value(QStringLiteral("images")).toObject().value(sheet).toInt(), 3);
}

TEST_F(XlsxExportTest, SheetsPerPageOrByChunks) {
    struct Case {
        bool sheetPerPage;
        int chunkSize;
        int sheets;
    } cases[] = {{false, 0, 1}, {true, 0, 2}, {false, 1, 2}, {false, 1000, 1}};
    for (const Case& c : cases) {
        XlsxExport xlsx;
        xlsx.sheetPerPage = c.sheetPerPage;
        xlsx.chunkSize = c.chunkSize;
        const QString path = dir.filePath(QStringLiteral("chunks.xlsx"));
        ASSERT_TRUE(xlsx.Export(SampleReport(), path)) << xlsx.ErrorString().toStdString();
        const QJsonObject book = ReadBack(python, OpenpyxlReader, path);
        const QJsonArray sheets = book.value(QStringLiteral("sheets")).toArray();
        EXPECT_EQ(sheets.size(), c.sheets) << c.sheetPerPage << " " << c.chunkSize;
        if (sheets.size() == 2) {
            // Page 2's texts on the second sheet, none of page 1's.
            const QJsonObject second = book.value(QStringLiteral("cells")).toObject().value(sheets.at(1).toString()).toObject();
            EXPECT_FALSE(FindCell(second, SummaryText).isEmpty());
            EXPECT_TRUE(FindCell(second, PolishText).isEmpty());
        }
    }
}

// ---------------------------------------------------------------------------
// LibreOffice opens a document and prints it to PDF; pdfinfo and pdftotext
// tell what the PDF holds.

struct Printed {
    bool ok = false;
    QString log;    // what soffice said
    int pages = 0;  // pdfinfo's count
    QString text;   // pdftotext's text
};

class OfficeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"soffice", "pdftotext", "pdfinfo"}) {
            if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty()) {
                VANTORA_REQUIRE_COMPONENT(program);
                return;
            }
        }
    }

    // Converts file to PDF with a profile of this test's own.
    Printed Print(const QString& file) {
        Printed out;
        const QString outDir = dir.filePath(QStringLiteral("pdf"));
        QDir().mkpath(outDir);
        QProcess soffice;
        soffice.setProcessChannelMode(QProcess::MergedChannels);
        soffice.start(QStringLiteral("soffice"),
                      {QStringLiteral("--headless"),
                       QStringLiteral("-env:UserInstallation=file://%1").arg(dir.filePath(QStringLiteral("lo"))),
                       QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir, file});
        soffice.waitForFinished(300000);
        out.log = QString::fromUtf8(soffice.readAll());
        const QString pdf = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf"));
        out.ok = soffice.exitStatus() == QProcess::NormalExit && soffice.exitCode() == 0 && QFileInfo::exists(pdf) &&
                 !out.log.contains(QStringLiteral("Error"));
        if (!out.ok) return out;
        const test::ProgramRun info = test::runProgram(QStringLiteral("pdfinfo"), {pdf});
        static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
        out.pages = pages.match(info.out).captured(1).toInt();
        out.text = test::runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).out;
        return out;
    }

    QTemporaryDir dir;
};

// The package's own parts, read with Python's zipfile: slide and media names,
// the core properties.
const char* const PackageReader = R"(
import json, sys, zipfile, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
core = ET.fromstring(z.read("docProps/core.xml"))
dc = "{http://purl.org/dc/elements/1.1/}"
out = {"names": names, "title": core.findtext(dc + "title"), "creator": core.findtext(dc + "creator"),
       "png": [n for n in names if n.endswith(".png") and z.read(n)[:8] == b"\x89PNG\r\n\x1a\n"],
       "types": z.read("[Content_Types].xml").decode("utf-8")}
print(json.dumps(out))
)";

int CountPrefixed(const QJsonArray& names, const QString& prefix) {
    int n = 0;
    for (const QJsonValue& v : names) n += v.toString().startsWith(prefix) && v.toString().endsWith(QStringLiteral(".xml"));
    return n;
}

using PptxExportTest = OfficeTest;

TEST_F(PptxExportTest, LibreOfficeShowsASlidePerPageWithTheTexts) {
    PptxExport pptx;
    pptx.exportTitle = QStringLiteral("Zestawienie <kabli>");
    pptx.creator = QStringLiteral("Vantora");
    const QString path = dir.filePath(QStringLiteral("raport.pptx"));
    ASSERT_TRUE(pptx.Export(SampleReport(), path)) << pptx.ErrorString().toStdString();

    const QJsonObject package = ReadBack(Python(), PackageReader, path);
    EXPECT_EQ(CountPrefixed(package.value(QStringLiteral("names")).toArray(), QStringLiteral("ppt/slides/slide")), 2);
    EXPECT_EQ(package.value(QStringLiteral("title")).toString(), QStringLiteral("Zestawienie <kabli>"));
    EXPECT_EQ(package.value(QStringLiteral("creator")).toString(), QStringLiteral("Vantora"));
    EXPECT_EQ(package.value(QStringLiteral("png")).toArray().size(), 1);

    const Printed printed = Print(path);
    ASSERT_TRUE(printed.ok) << printed.log.toStdString();
    EXPECT_EQ(printed.pages, 2);
    for (const QString& text : {TitleText, PolishText, SecondPolish, SummaryText, QStringLiteral("1 234,50"),
                                QStringLiteral("Aktywny")})
        EXPECT_TRUE(printed.text.contains(text)) << text.toStdString() << "\n" << printed.text.toStdString();
    EXPECT_FALSE(printed.text.contains(QChar(7)));
}

// python-docx's view of a document: the texts of paragraphs and table cells
// in document order (a merged cell once), the bold ones, and the sections.
const char* const DocxReader = R"(
import json, sys, docx
from docx.table import Table
from docx.text.paragraph import Paragraph
d = docx.Document(sys.argv[1])
texts, bold = [], []
def paragraph(p):
    if p.text:
        texts.append(p.text)
        if any(r.bold for r in p.runs if r.text):
            bold.append(p.text)
for child in d.element.body.iterchildren():
    if child.tag.endswith("}p"):
        paragraph(Paragraph(child, d))
    elif child.tag.endswith("}tbl"):
        cells = Table(child, d)._cells  # a merged cell is the same object at each place
        seen = set()
        for cell in cells:
            if id(cell) in seen:
                continue
            seen.add(id(cell))
            for p in cell.paragraphs:
                paragraph(p)
sections = [{"width": s.page_width.mm, "height": s.page_height.mm, "left": s.left_margin.mm} for s in d.sections]
print(json.dumps({"texts": texts, "bold": bold, "sections": sections, "title": d.core_properties.title}))
)";

using DocxExportTest = OfficeTest;

TEST_F(DocxExportTest, PythonDocxAndLibreOfficeReadThePagesInOrder) {
    const QString python = PythonWith("docx");
    if (python.isEmpty()) VANTORA_REQUIRE_COMPONENT("python3-docx");
    DocxExport docx;
    docx.exportTitle = QStringLiteral("Zestawienie kabli");
    const QString path = dir.filePath(QStringLiteral("raport.docx"));
    ASSERT_TRUE(docx.Export(SampleReport(), path)) << docx.ErrorString().toStdString();

    const QJsonObject document = ReadBack(python, DocxReader, path);
    EXPECT_EQ(document.value(QStringLiteral("title")).toString(), QStringLiteral("Zestawienie kabli"));
    // A section per page, as large as the page, the table where the texts begin.
    const QJsonArray sections = document.value(QStringLiteral("sections")).toArray();
    ASSERT_EQ(sections.size(), 2);
    for (const QJsonValue& section : sections) {
        EXPECT_NEAR(section.toObject().value(QStringLiteral("width")).toDouble(), 210, 0.5);
        EXPECT_NEAR(section.toObject().value(QStringLiteral("height")).toDouble(), 297, 0.5);
        EXPECT_NEAR(section.toObject().value(QStringLiteral("left")).toDouble(), 40 / UnitsPerMm, 0.5);
    }
    QStringList texts;
    for (const QJsonValue& v : document.value(QStringLiteral("texts")).toArray()) texts << v.toString();
    const QStringList expected{TitleText, QStringLiteral("Nazwa"), QStringLiteral("Ilość"), QStringLiteral("Data"),
                               QStringLiteral("Aktywny"), PolishText, QStringLiteral("1 234,50"),
                               QStringLiteral("05.03.2024"), QStringLiteral("Tak"), SecondPolish,
                               QStringLiteral("42"), QStringLiteral("06.03.2024 14:07"), QStringLiteral("Nie"),
                               SummaryText, QStringLiteral("1 276,50")};
    EXPECT_EQ(texts, expected);
    QStringList bold;
    for (const QJsonValue& v : document.value(QStringLiteral("bold")).toArray()) bold << v.toString();
    EXPECT_EQ(bold, QStringList({QStringLiteral("Nazwa"), QStringLiteral("Ilość"), QStringLiteral("Data"),
                                 QStringLiteral("Aktywny")}));

    const QJsonObject package = ReadBack(python, PackageReader, path);
    EXPECT_EQ(package.value(QStringLiteral("png")).toArray().size(), 1);

    const Printed printed = Print(path);
    ASSERT_TRUE(printed.ok) << printed.log.toStdString();
    EXPECT_EQ(printed.pages, 2) << printed.text.toStdString();
    for (const QString& text : expected)
        EXPECT_TRUE(printed.text.contains(text)) << text.toStdString() << "\n" << printed.text.toStdString();
}

// ---------------------------------------------------------------------------
// What every filter shares: failures leave nothing behind, objects marked not
// printable go out only on request, texts are safe for XML.

struct FilterCase {
    const char* name;
    std::function<std::unique_ptr<ExportFilter>()> make;
};
const FilterCase Filters[] = {
    {"XLSX", [] { return std::unique_ptr<ExportFilter>(new XlsxExport); }},
    {"DOCX", [] { return std::unique_ptr<ExportFilter>(new DocxExport); }},
    {"PPTX", [] { return std::unique_ptr<ExportFilter>(new PptxExport); }},
};

TEST(OoxmlExports, AnUnwritablePathFailsAndLeavesNoFile) {
    QTemporaryDir dir;
    test::writeFile(dir.filePath(QStringLiteral("plain-file")), "x");
    QDir().mkpath(dir.filePath(QStringLiteral("a-folder")));
    const QString paths[] = {
        dir.filePath(QStringLiteral("missing/folder/report")),  // a folder that is not there
        dir.filePath(QStringLiteral("plain-file/report")),      // under a file
        dir.filePath(QStringLiteral("a-folder")),               // a folder in the way
    };
    for (const FilterCase& filter : Filters) {
        for (const QString& base : paths) {
            std::unique_ptr<ExportFilter> exporter = filter.make();
            const QString path = base == paths[2] ? base : base + exporter->DefaultExtension();
            EXPECT_FALSE(exporter->Export(SampleReport(), path)) << filter.name << " " << path.toStdString();
            EXPECT_FALSE(exporter->ErrorString().isEmpty()) << filter.name;
            EXPECT_TRUE(exporter->ErrorString().contains(path)) << exporter->ErrorString().toStdString();
        }
        // Nothing new beside the targets, no temporary file either.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({QStringLiteral("a-folder"), QStringLiteral("plain-file")}))
            << filter.name;
        EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("a-folder"))).isEmpty()) << filter.name;
    }
}

// The texts of every XML part of a package, with Python's zipfile.
const char* const PackageTexts = R"(
import json, sys, zipfile, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
texts = []
for n in z.namelist():
    if n.endswith(".xml"):
        texts += [t for t in ET.fromstring(z.read(n)).itertext() if t.strip()]
print(json.dumps({"texts": texts}))
)";

TEST(OoxmlExports, NotPrintableObjectsGoOutOnlyOnRequest) {
    PreparedReport report = SampleReport();
    PreparedObject hidden = Text(QStringLiteral("Ukryty"), 40, 300, 100, 20);
    hidden.printable = false;
    report.pages[1].objects.push_back(hidden);
    QTemporaryDir dir;
    for (const FilterCase& filter : Filters) {
        for (bool notPrintable : {false, true}) {
            std::unique_ptr<ExportFilter> exporter = filter.make();
            exporter->exportNotPrintable = notPrintable;
            const QString path = dir.filePath(QStringLiteral("hidden") + exporter->DefaultExtension());
            ASSERT_TRUE(exporter->Export(report, path)) << exporter->ErrorString().toStdString();
            const QJsonObject read = ReadBack(Python(), PackageTexts, path);
            const QJsonArray texts = read.value(QStringLiteral("texts")).toArray();
            EXPECT_EQ(texts.contains(QStringLiteral("Ukryty")), notPrintable) << filter.name;
            EXPECT_TRUE(texts.contains(SummaryText)) << filter.name;
        }
    }
}

TEST(OoxmlText, MarkupRunsAndXmlSafety) {
    struct Case {
        QString text;
        bool html;
        std::vector<std::pair<QString, QString>> runs;  // text, look (b i u s, ^ super, _ sub, #colour)
    } cases[] = {
        {QStringLiteral("a < b & c"), false, {{QStringLiteral("a < b & c"), QString()}}},
        {QStringLiteral("ok\x01\x1f\tz\r\nnext\rlast\uFFFF"), false, {{QStringLiteral("ok\tz\nnext\nlast"), QString()}}},
        {QStringLiteral("<b>Suma</b> ko&#324;cowa &amp; <i>x<u>y</u></i>"),
         true,
         {{QStringLiteral("Suma"), QStringLiteral("b")},
          {QStringLiteral(" końcowa & "), QString()},
          {QStringLiteral("x"), QStringLiteral("i")},
          {QStringLiteral("y"), QStringLiteral("iu")}}},
        {QStringLiteral("m<sup>2</sup> H<sub>2</sub>O<br>a<font color=\"#ff0000\">red</font> <tag>"),
         true,
         {{QStringLiteral("m"), QString()},
          {QStringLiteral("2"), QStringLiteral("^")},
          {QStringLiteral(" H"), QString()},
          {QStringLiteral("2"), QStringLiteral("_")},
          {QStringLiteral("O\na"), QString()},
          {QStringLiteral("red"), QStringLiteral("#FF0000")},
          {QStringLiteral(" <tag>"), QString()}}},
    };
    for (const Case& c : cases) {
        PreparedObject o = Text(c.text, 0, 0, 10, 10);
        o.html = c.html;
        const std::vector<ooxml::TextRun> runs = ooxml::TextRuns(o);
        ASSERT_EQ(runs.size(), c.runs.size()) << c.text.toStdString();
        for (size_t i = 0; i < runs.size(); ++i) {
            const ooxml::TextRun& run = runs[i];
            QString look;
            if (run.font.bold) look += QLatin1Char('b');
            if (run.font.italic) look += QLatin1Char('i');
            if (run.font.underline) look += QLatin1Char('u');
            if (run.font.strikeOut) look += QLatin1Char('s');
            if (run.script == ooxml::TextRun::Script::Super) look += QLatin1Char('^');
            if (run.script == ooxml::TextRun::Script::Sub) look += QLatin1Char('_');
            if (run.font.color != QColor(Qt::black)) look += QLatin1Char('#') + ooxml::HexColor(run.font.color);
            EXPECT_EQ(run.text, c.runs[i].first) << c.text.toStdString();
            EXPECT_EQ(look, c.runs[i].second) << c.text.toStdString() << " run " << i;
        }
    }
}

}  // namespace
}  // namespace vantora::report
