// The file exports of prepared reports (HTML, HTML 5, XML spreadsheet, PDF,
// JPEG, TIFF), each read back by a reader of its own: python3's parsers,
// LibreOffice and openpyxl, poppler's tools, qpdf, libtiff.

#include "report/export/ExportFiles.h"
#include "report/export/Html5Export.h"
#include "report/export/HtmlExport.h"
#include "report/export/JpegExport.h"
#include "report/export/PdfExport.h"
#include "report/export/TiffExport.h"
#include "report/export/XmlExport.h"

#include "support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <functional>
#include <memory>

namespace vantora::report {
namespace {

using test::ProgramRun;
using test::runProgram;

const QString kTitle = QStringLiteral("Zażółć gęślą jaźń – Łódź");
const QString kSpecial = QStringLiteral("Znaki <&> \"cudzysłów\" 'apostrof'");
const QString kHidden = QStringLiteral("Tylko podgląd");

// A 40×20 picture, red on the left half and blue from x = 20 onward; the HTML test reads the
// written PNG back and expects this same 40×20 size.
QImage SamplePicture() {
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    QPainter painter(&image);
    painter.fillRect(20, 0, 20, 20, QColor(30, 30, 200));
    return image;
}

// Builds a text object from its shown text and box. value stays an empty QVariant unless given; a
// typed value (double, int, bool, QDate) is what the spreadsheet test expects to decide the cell
// type, while text is only what is shown.
PreparedObject Text(const QString& text, QRectF rect, QVariant value = {}) {
    PreparedObject object;
    object.kind = PreparedObject::Kind::Text;
    object.text = text;
    object.rect = rect;
    object.value = std::move(value);
    return object;
}

// Two pages (the second landscape) with Polish letters, markup characters,
// typed values, a picture shown twice, a line, a shape, an outline and an
// object printed only on request.
PreparedReport SampleReport() {
    // The report's contents are fixed, because the tests below probe exact texts, counts, sizes
    // and pixel places taken from these objects.
    PreparedReport report;
    report.name = QStringLiteral("Próba");
    PreparedPage first;
    // A4 upright, 210 × 297 mm scaled by UnitsPerMm. The tests' page sizes follow from these
    // millimetres, e.g. 210 / 25.4 × 72 ≈ 595.28 pt in the PDF and 210 / 25.4 × 96 ≈ 793.7, so 794
    // px, in the images.
    first.size = QSizeF(210 * UnitsPerMm, 297 * UnitsPerMm);
    PreparedObject title = Text(kTitle, QRectF(40, 40, 500, 30));
    title.font.bold = true;
    title.font.pointSize = 14;
    title.align = Qt::AlignHCenter | Qt::AlignVCenter;
    title.frame.sides = FrameAll;
    title.fill = QColor(255, 255, 200);
    first.objects.push_back(title);
    // U+0001 is appended to kSpecial: the HTML test expects the written file to drop this control
    // character while the text box still reads exactly kSpecial.
    first.objects.push_back(Text(kSpecial + QChar(0x01), QRectF(40, 80, 400, 20)));
    // The shown text is the formatted "1 234,50", while the value 1234.5 and the format "#,##0.00"
    // are what the spreadsheet cell must carry.
    PreparedObject number = Text(QStringLiteral("1 234,50"), QRectF(40, 110, 120, 20), 1234.5);
    number.numberFormat = QStringLiteral("#,##0.00");
    number.align = Qt::AlignRight | Qt::AlignTop;
    first.objects.push_back(number);
    first.objects.push_back(Text(QStringLiteral("42"), QRectF(200, 110, 80, 20), 42));
    first.objects.push_back(Text(QStringLiteral("Tak"), QRectF(300, 110, 80, 20), true));
    PreparedObject date = Text(QStringLiteral("05.03.2020"), QRectF(400, 110, 100, 20), QDate(2020, 3, 5));
    date.numberFormat = QStringLiteral("dd.mm.yyyy");
    first.objects.push_back(date);
    PreparedObject html = Text(QStringLiteral("<b>Gruby</b> i <font color=\"#ff0000\">czerwony</font>"),
                               QRectF(40, 140, 300, 20));
    // With html set, the tags format the text instead of being text: readers expect "Gruby i
    // czerwony", and only the PDF case with htmlTags = false shows "<b>Gruby</b>".
    html.html = true;
    first.objects.push_back(html);
    PreparedObject hidden = Text(kHidden, QRectF(40, 170, 300, 20));
    // Non-printable: expected absent unless exportNotPrintable (HTML, XML, PDF) or
    // paintNotPrintable (JPEG, TIFF) is set.
    hidden.printable = false;
    first.objects.push_back(hidden);
    PreparedObject picture;
    picture.kind = PreparedObject::Kind::Picture;
    picture.name = QStringLiteral("Logo");
    picture.rect = QRectF(600, 40, 80, 40);
    // This one picture object is pushed again on page 2 with only its rect changed, so both pages
    // show the same image; the HTML exports are expected to write or embed it once.
    picture.picture = SamplePicture();
    first.objects.push_back(picture);
    PreparedObject line;
    line.kind = PreparedObject::Kind::Line;
    // A line of zero height, from x = 40 to 640 at y = 200.
    line.rect = QRectF(40, 200, 600, 0);
    first.objects.push_back(line);
    PreparedObject shape;
    shape.kind = PreparedObject::Kind::Shape;
    shape.shape = ShapeKind::Ellipse;
    // The ellipse's centre is (40 + 100 / 2, 220 + 50 / 2) = (90, 245), which is kEllipseCentre in
    // the image tests.
    shape.rect = QRectF(40, 220, 100, 50);
    shape.fill = QColor(0, 128, 0);
    first.objects.push_back(shape);
    report.pages.push_back(first);

    PreparedPage second;
    // Landscape A4: width and height swapped, which the PDF, JPEG and TIFF tests check page by
    // page.
    second.size = QSizeF(297 * UnitsPerMm, 210 * UnitsPerMm);
    second.landscape = true;
    second.objects.push_back(Text(QStringLiteral("Strona druga – Gdańsk"), QRectF(40, 40, 400, 20)));
    second.objects.push_back(Text(QStringLiteral("7"), QRectF(40, 70, 80, 20), 7));
    // Changes only the local copy; the first page already holds its own copy, pushed by value.
    picture.rect = QRectF(900, 40, 80, 40);
    second.objects.push_back(picture);
    report.pages.push_back(second);

    // Each entry is title, zero-based page, vertical place and level, as the PDF test reads them
    // back: level 1 becomes a child of the level-0 entry before it, page 1 opens the second page,
    // and 40 lands 30 pt under the top.
    report.outline = {{QStringLiteral("Rozdział 1 – Łódź"), 0, 40, 0},
                      {QStringLiteral("Część 1.1"), 0, 200, 1},
                      {QStringLiteral("Rozdział 2"), 1, 10, 0}};
    return report;
}

// Debian's python3 (with openpyxl); a pyenv python first in PATH may lack it.
QString Python() {
    // The absolute Debian path is tried first; findExecutable returns an absolute name as it is
    // when executable, otherwise "python3" is looked up in PATH, and the QFileInfo check also
    // accepts a name executable from the current folder.
    for (const QString& py : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        const QString found = QStandardPaths::findExecutable(py);
        if (!found.isEmpty()) return found;
        if (QFileInfo(py).isExecutable()) return py;
    }
    // An empty result means no interpreter; ReportFiles::SetUp checks this before each test.
    return {};
}

// Runs a python3 script that prints JSON; empty object on failure (with a test failure).
QJsonObject RunPythonJson(const char* script, const QStringList& args) {
    // The script goes in with -c, so the script's sys.argv[1] is the first entry of args.
    const ProgramRun run = runProgram(Python(), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    // EXPECT rather than ASSERT: the test carries on with an empty object, and its own checks then
    // fail with their messages.
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // Output that is not JSON gives a null document, whose object() is empty.
    const QJsonDocument json = QJsonDocument::fromJson(run.out.toUtf8());
    EXPECT_TRUE(json.isObject()) << run.out.toStdString() << run.err.toStdString();
    return json.object();
}

QStringList Strings(const QJsonValue& array) {
    QStringList list;
    // A value that is not an array gives an empty list; entries that are not strings become empty
    // strings.
    for (const QJsonValue& v : array.toArray()) list << v.toString();
    return list;
}

QStringList FilesIn(const QString& folder) {
    QStringList files;
    // Recurses into subfolders and includes hidden files, so picture folders and stray files
    // count. Only files are listed, never folders, which is why ExportFailures compares folders
    // separately.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    // Relative paths such as "raport.files/img1.png", sorted so lists compare regardless of
    // iteration order.
    files.sort();
    return files;
}

// The text of each positioned box, the pictures' addresses, the pages and the title.
const char* kHtmlReader = R"(
import sys, json
from html.parser import HTMLParser
class Reader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.texts, self.images, self.pages, self.tags = [], [], [], []
        self.title, self.where, self.box = '', [], None
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.append(tag)
        self.where.append(tag)
        classes = (a.get('class') or '').split()
        if tag == 'img':
            self.images.append(a.get('src', ''))
        if tag == 'div' and 'page' in classes:
            self.pages.append({'id': a.get('id') or '', 'style': a.get('style') or ''})
        elif tag == 'div' and ('t' in classes or 'position:absolute' in (a.get('style') or '')):
            self.box = []
    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        self.handle_endtag(tag)
    def handle_endtag(self, tag):
        if self.where and self.where[-1] == tag:
            self.where.pop()
        if tag == 'div' and self.box is not None:
            self.texts.append(''.join(self.box))
            self.box = None
    def handle_data(self, data):
        if 'title' in self.where:
            self.title += data
        elif self.box is not None:
            self.box.append(data)
reader = Reader()
reader.feed(open(sys.argv[1], encoding='utf-8').read())
reader.close()
print(json.dumps({'texts': reader.texts, 'images': reader.images, 'pages': reader.pages,
                  'title': reader.title, 'tags': reader.tags}))
)";

// Each test gets a fresh sample report and its own empty temporary folder, so one test's exports
// never meet another's files.
class ReportFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (Python().isEmpty()) {
            VANTORA_REQUIRE_COMPONENT("python3");
        }
        // Every Path() below depends on this folder existing.
        ASSERT_TRUE(dir_.isValid());
    }
    // A name inside the temporary folder; a name with slashes reaches into subfolders.
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // QTemporaryDir removes the folder and its content when the fixture is destroyed.
    QTemporaryDir dir_;
    // Built anew per test; the JPEG test copies it before cutting pages, so this one stays whole.
    PreparedReport report_ = SampleReport();
};

// --- HTML -------------------------------------------------------------------

TEST_F(ReportFiles, HtmlPlacesEveryTextAndWritesPicturesBeside) {
    HtmlExport html;
    // exportTitle is what the reader's title check below compares against.
    html.exportTitle = kTitle;
    const QString path = Path(QStringLiteral("raport.html"));
    // Export returns false on failure, and ErrorString gives the reason printed here.
    ASSERT_TRUE(html.Export(report_, path)) << html.ErrorString().toStdString();

    const QJsonObject read = RunPythonJson(kHtmlReader, {path});
    const QStringList texts = Strings(read[QStringLiteral("texts")]);
    // Each box's text must equal one of these exactly. The reader decodes entities and joins data
    // across inline tags, so kSpecial must come back unescaped and the HTML object reads "Gruby i
    // czerwony".
    for (const QString& expected :
         {kTitle, kSpecial, QStringLiteral("1 234,50"), QStringLiteral("Gruby i czerwony"),
          QStringLiteral("Strona druga – Gdańsk")})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString() << " in " << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(kHidden));
    EXPECT_EQ(read[QStringLiteral("title")].toString(), kTitle);
    // The b tag must reach the file as a real element, not as escaped text.
    EXPECT_TRUE(Strings(read[QStringLiteral("tags")]).contains(QStringLiteral("b")));
    // Checks the whole file, not only the boxes, for the U+0001 added to the special text.
    EXPECT_FALSE(QString::fromUtf8(test::readFile(path)).contains(QChar(0x01)));

    const QJsonArray pages = read[QStringLiteral("pages")].toArray();
    ASSERT_EQ(pages.size(), 2);
    // 297 mm at 96 px per inch is 297 / 25.4 × 96 ≈ 1122.52 px, the landscape page's width.
    EXPECT_TRUE(pages[1].toObject()[QStringLiteral("style")].toString().contains(QStringLiteral("width:1122.52px")));

    // The picture shown twice is one PNG file in raport.files/.
    const QStringList images = Strings(read[QStringLiteral("images")]);
    // One img element per page, both pointing to the same file.
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0], images[1]);
    EXPECT_TRUE(images[0].startsWith(QStringLiteral("raport.files/")));
    // Exactly the page and one PNG, so the picture shown twice was written once.
    EXPECT_EQ(FilesIn(dir_.path()), (QStringList{QStringLiteral("raport.files/img1.png"), QStringLiteral("raport.html")}));
    const QImage picture(Path(images[0]), "PNG");
    EXPECT_EQ(picture.size(), QSize(40, 20));
    // The eight-byte PNG signature, checked on the raw bytes independently of Qt's reader.
    EXPECT_TRUE(test::readFile(Path(images[0])).startsWith("\x89PNG\r\n\x1a\n"));

    // Same path: this second export overwrites raport.html.
    html.exportNotPrintable = true;
    ASSERT_TRUE(html.Export(report_, path));
    EXPECT_TRUE(Strings(RunPythonJson(kHtmlReader, {path})[QStringLiteral("texts")]).contains(kHidden));
}

// --- HTML 5 -----------------------------------------------------------------

TEST_F(ReportFiles, Html5IsOneFileWithEmbeddedPicturesAnchorsAndSharedClasses) {
    Html5Export html;
    html.exportTitle = QStringLiteral("inny");
    // exportTitle and pageTitle differ, so the title check below shows that pageTitle is the one
    // expected in the title element.
    html.pageTitle = kTitle;
    const QString path = Path(QStringLiteral("raport5.html"));
    ASSERT_TRUE(html.Export(report_, path)) << html.ErrorString().toStdString();
    // A single file: no picture folder and no style sheet beside it.
    EXPECT_EQ(FilesIn(dir_.path()), QStringList{QStringLiteral("raport5.html")});

    const QJsonObject read = RunPythonJson(kHtmlReader, {path});
    EXPECT_EQ(read[QStringLiteral("title")].toString(), kTitle);
    const QStringList texts = Strings(read[QStringLiteral("texts")]);
    for (const QString& expected : {kTitle, kSpecial, QStringLiteral("Gruby i czerwony"), QStringLiteral("7")})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
    EXPECT_FALSE(texts.contains(kHidden));
    const QJsonArray pages = read[QStringLiteral("pages")].toArray();
    ASSERT_EQ(pages.size(), 2);
    // Page anchors are numbered from 1: page1, page2.
    EXPECT_EQ(pages[0].toObject()[QStringLiteral("id")].toString(), QStringLiteral("page1"));
    EXPECT_EQ(pages[1].toObject()[QStringLiteral("id")].toString(), QStringLiteral("page2"));

    // Texts of one look share a class; the picture shown twice is embedded once, as PNG.
    const QString text = QString::fromUtf8(test::readFile(path));
    EXPECT_TRUE(text.contains(QStringLiteral("<style>")));
    EXPECT_EQ(text.count(QStringLiteral("class=\"t s1\"")), 1);  // the bold title
    EXPECT_EQ(text.count(QStringLiteral("class=\"t s2\"")), 7);  // plain texts on both pages
    // One data address for both showings of the picture, because unifiedPictures is on by default
    // here.
    EXPECT_EQ(text.count(QStringLiteral("data:image/png;base64,")), 1);
    // Python decodes each base64 data address and tests its PNG signature; [true] below means
    // exactly one embedded picture, and it is a PNG.
    const QJsonObject png = RunPythonJson(R"(
import sys, json, re, base64
text = open(sys.argv[1], encoding='utf-8').read()
data = [base64.b64decode(m) for m in re.findall(r'data:image/png;base64,([A-Za-z0-9+/=]+)', text)]
print(json.dumps({'png': [d[:8] == b'\x89PNG\r\n\x1a\n' for d in data]}))
)",
                                          {path});
    EXPECT_EQ(png[QStringLiteral("png")].toArray(), QJsonArray({true}));

    // Pictures not unified: one data address each.
    html.unifiedPictures = false;
    ASSERT_TRUE(html.Export(report_, path));
    // Counted with src=" in front, so only picture attributes count; two means one per showing.
    EXPECT_EQ(QString::fromUtf8(test::readFile(path)).count(QStringLiteral("src=\"data:image/png;base64,")), 2);
}

TEST_F(ReportFiles, Html5PageFilesShareTheirStyleSheetAndPictures) {
    Html5Export html;
    // Splits the pages into files, moves the style into its own sheet and the pictures into a
    // folder.
    html.singlePage = false;
    html.embeddedCss = false;
    html.embedPictures = false;
    html.navigation = true;
    html.formatted = true;
    const QString path = Path(QStringLiteral("strony.html"));
    ASSERT_TRUE(html.Export(report_, path)) << html.ErrorString().toStdString();
    // The first page keeps the given name, later pages get ".2" before the extension, and the
    // sheet and the picture folder are named after the given base.
    EXPECT_EQ(FilesIn(dir_.path()),
              (QStringList{QStringLiteral("strony.2.html"), QStringLiteral("strony.css"),
                           QStringLiteral("strony.files/img1.png"), QStringLiteral("strony.html")}));
    const QJsonObject second = RunPythonJson(kHtmlReader, {Path(QStringLiteral("strony.2.html"))});
    EXPECT_TRUE(Strings(second[QStringLiteral("texts")]).contains(QStringLiteral("Strona druga – Gdańsk")));
    // The second page refers to the same picture file as the first, by a path relative to the
    // common folder.
    EXPECT_EQ(Strings(second[QStringLiteral("images")]), QStringList{QStringLiteral("strony.files/img1.png")});
    const QString page2 = QString::fromUtf8(test::readFile(Path(QStringLiteral("strony.2.html"))));
    EXPECT_TRUE(page2.contains(QStringLiteral("href=\"strony.css\"")));
    // Navigation links from the second file back to the first page's anchor in the first file.
    EXPECT_TRUE(page2.contains(QStringLiteral("<a href=\"strony.html#page1\">1</a>")));
    // The bold title's class s1 is defined in the shared sheet.
    EXPECT_TRUE(QString::fromUtf8(test::readFile(Path(QStringLiteral("strony.css")))).contains(QStringLiteral(".s1{")));
}

// --- XML spreadsheet --------------------------------------------------------

const char* kXmlReader = R"(
import sys, json, xml.etree.ElementTree as ET
SS = '{urn:schemas-microsoft-com:office:spreadsheet}'
O = '{urn:schemas-microsoft-com:office:office}'
root = ET.parse(sys.argv[1]).getroot()
styles = {s.get(SS + 'ID'): s for s in root.iter(SS + 'Style')}
cells, row = [], 0
for r in root.iter(SS + 'Row'):
    row = int(r.get(SS + 'Index', row + 1))
    column = 0
    for c in r.findall(SS + 'Cell'):
        column = int(c.get(SS + 'Index', column + 1))
        data = c.find(SS + 'Data')
        style = styles[c.get(SS + 'StyleID')]
        font = style.find(SS + 'Font')
        number = style.find(SS + 'NumberFormat')
        cells.append({'row': row, 'column': column, 'type': data.get(SS + 'Type'), 'text': data.text or '',
                      'bold': font is not None and font.get(SS + 'Bold') == '1',
                      'across': int(c.get(SS + 'MergeAcross', 0)),
                      'format': number.get(SS + 'Format') if number is not None else ''})
properties = root.find(O + 'DocumentProperties')
print(json.dumps({'cells': cells, 'title': properties.findtext(O + 'Title'),
                  'author': properties.findtext(O + 'Author'),
                  'sheet': root.find(SS + 'Worksheet').get(SS + 'Name')}))
)";

// Returns the first cell whose data text equals text, in document order, or an empty object when
// none does.
QJsonObject CellWithText(const QJsonObject& read, const QString& text) {
    for (const QJsonValue& cell : read[QStringLiteral("cells")].toArray())
        if (cell.toObject()[QStringLiteral("text")].toString() == text) return cell.toObject();
    return {};
}

TEST_F(ReportFiles, XmlSpreadsheetTypesCellsByTheirValuesAndPlacesThemByPosition) {
    XmlExport xml;
    xml.exportTitle = kTitle;
    // creator is expected back as the document's Author.
    xml.creator = QStringLiteral("Vantora");
    const QString path = Path(QStringLiteral("arkusz.xml"));
    ASSERT_TRUE(xml.Export(report_, path)) << xml.ErrorString().toStdString();

    const QJsonObject read = RunPythonJson(kXmlReader, {path});
    EXPECT_EQ(read[QStringLiteral("title")].toString(), kTitle);
    EXPECT_EQ(read[QStringLiteral("author")].toString(), QStringLiteral("Vantora"));
    struct Expected {
        QString text, type, format;
        bool bold;
    };
    // The text here is the Data element's text, so typed values appear raw: 1234.5 rather than "1
    // 234,50", "1" for true, and an ISO date-time with milliseconds.
    const Expected cases[] = {
        {kTitle, QStringLiteral("String"), QString(), true},
        {kSpecial, QStringLiteral("String"), QString(), false},
        {QStringLiteral("1234.5"), QStringLiteral("Number"), QStringLiteral("#,##0.00"), false},
        {QStringLiteral("42"), QStringLiteral("Number"), QString(), false},
        {QStringLiteral("1"), QStringLiteral("Boolean"), QString(), false},
        {QStringLiteral("2020-03-05T00:00:00.000"), QStringLiteral("DateTime"), QStringLiteral("dd.mm.yyyy"), false},
        {QStringLiteral("Gruby i czerwony"), QStringLiteral("String"), QString(), false},
        {QStringLiteral("Strona druga – Gdańsk"), QStringLiteral("String"), QString(), false},
    };
    for (const Expected& e : cases) {
        const QJsonObject cell = CellWithText(read, e.text);
        // ASSERT stops the test here, because the checks below would otherwise compare against an
        // empty object.
        ASSERT_FALSE(cell.isEmpty()) << e.text.toStdString();
        EXPECT_EQ(cell[QStringLiteral("type")].toString(), e.type) << e.text.toStdString();
        EXPECT_EQ(cell[QStringLiteral("format")].toString(), e.format) << e.text.toStdString();
        EXPECT_EQ(cell[QStringLiteral("bold")].toBool(), e.bold) << e.text.toStdString();
    }
    // The hidden text must have no cell at all by default.
    EXPECT_TRUE(CellWithText(read, kHidden).isEmpty());
    // The title reaches over the three columns that begin under it.
    EXPECT_EQ(CellWithText(read, kTitle)[QStringLiteral("across")].toInt(), 3);
    // Same top: one row; left to right: columns in order; the second page below the first.
    const QJsonObject number = CellWithText(read, QStringLiteral("1234.5"));
    // The 1234.5, 42 and date objects all have top 110 and lefts 40, 200 and 400, so one row and
    // rising columns are expected.
    const QJsonObject answer = CellWithText(read, QStringLiteral("42"));
    const QJsonObject date = CellWithText(read, QStringLiteral("2020-03-05T00:00:00.000"));
    EXPECT_EQ(number[QStringLiteral("row")], answer[QStringLiteral("row")]);
    EXPECT_EQ(number[QStringLiteral("row")], date[QStringLiteral("row")]);
    EXPECT_LT(number[QStringLiteral("column")].toInt(), answer[QStringLiteral("column")].toInt());
    EXPECT_LT(answer[QStringLiteral("column")].toInt(), date[QStringLiteral("column")].toInt());
    // "7" is on page 2 and the HTML text on page 1 at y = 140, so page 2 must continue below page
    // 1 in the one sheet.
    EXPECT_GT(CellWithText(read, QStringLiteral("7"))[QStringLiteral("row")].toInt(),
              CellWithText(read, QStringLiteral("Gruby i czerwony"))[QStringLiteral("row")].toInt());

    // Same path: the file is overwritten and read again.
    xml.exportNotPrintable = true;
    ASSERT_TRUE(xml.Export(report_, path));
    EXPECT_FALSE(CellWithText(RunPythonJson(kXmlReader, {path}), kHidden).isEmpty());
}

TEST_F(ReportFiles, XmlSpreadsheetOpensInLibreOffice) {
    // The test needs LibreOffice in PATH.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        VANTORA_REQUIRE_COMPONENT("soffice");
    }
    XmlExport xml;
    xml.exportTitle = kTitle;
    xml.creator = QStringLiteral("Vantora");
    const QString path = Path(QStringLiteral("arkusz.xml"));
    ASSERT_TRUE(xml.Export(report_, path));
    const QString out = Path(QStringLiteral("out"));
    // Named, since LibreOffice's own guess for .xml takes a reader that drops
    // boolean cells and the document's properties.
    const ProgramRun convert =
        runProgram(soffice, {QStringLiteral("--headless"),
                             QStringLiteral("-env:UserInstallation=file://") + Path(QStringLiteral("profile")),
                             QStringLiteral("--infilter=MS Excel 2003 XML"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"), out,
                             path});
    ASSERT_EQ(convert.code, 0) << convert.err.toStdString();
    // The conversion keeps the base name and changes only the extension.
    const QString xlsx = out + QStringLiteral("/arkusz.xlsx");
    ASSERT_TRUE(QFileInfo::exists(xlsx)) << convert.out.toStdString() << convert.err.toStdString();
    // openpyxl turns each non-empty cell into its Python type name and value; dates and times
    // become ISO strings so they survive JSON.
    const QJsonObject read = RunPythonJson(R"(
import sys, json, datetime, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
cells = []
for row in book.active.iter_rows():
    for c in row:
        v = c.value
        if v is None:
            continue
        cells.append({'type': type(v).__name__,
                      'value': v.isoformat() if isinstance(v, (datetime.date, datetime.datetime)) else v})
print(json.dumps({'cells': cells, 'creator': book.properties.creator, 'title': book.properties.title}))
)",
                                           {xlsx});
    QStringList seen;
    for (const QJsonValue& v : read[QStringLiteral("cells")].toArray()) {
        const QJsonObject cell = v.toObject();
        // toVariant().toString() gives "true" for a JSON true and "42" for the number 42, so
        // entries read like "int:42" or "bool:true".
        seen << cell[QStringLiteral("type")].toString() + QLatin1Char(':') +
                    cell[QStringLiteral("value")].toVariant().toString();
    }
    for (const QString& expected :
         {QStringLiteral("str:") + kTitle, QStringLiteral("str:") + kSpecial, QStringLiteral("float:1234.5"),
          QStringLiteral("int:42"), QStringLiteral("datetime:2020-03-05T00:00:00"), QStringLiteral("int:7")})
        EXPECT_TRUE(seen.contains(expected)) << expected.toStdString() << " in " << seen.join(QLatin1Char('|')).toStdString();
    // LibreOffice writes a boolean cell as a number with a boolean format.
    EXPECT_TRUE(seen.contains(QStringLiteral("bool:true")) || seen.contains(QStringLiteral("int:1")))
        << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(read[QStringLiteral("title")].toString(), kTitle);
    EXPECT_EQ(read[QStringLiteral("creator")].toString(), QStringLiteral("Vantora"));
}

// --- PDF --------------------------------------------------------------------

QString Tool(const char* name) {
    // Empty when the tool is not in PATH; callers test for that.
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// pdfinfo's "Key: value" lines.
QMap<QString, QString> PdfInfo(const QString& path, const QStringList& extra = {}) {
    // Extra options go before the path, as pdfinfo expects.
    const ProgramRun run = runProgram(Tool("pdfinfo"), extra + QStringList{path});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    QMap<QString, QString> info;
    for (const QString& line : run.out.split(QLatin1Char('\n'))) {
        // Only the first colon splits, so values with colons, like the subject "Temat: sieć <&>",
        // stay whole; colon > 0 skips lines without a key.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // simplified() collapses runs of spaces in keys, so a line such as "Page    1 size:" gives
        // the key "Page 1 size".
        if (colon > 0) info.insert(line.left(colon).simplified(), line.mid(colon + 1).trimmed());
    }
    return info;
}

// The text of each page, from pdftotext -layout.
QStringList PdfPages(const QString& path) {
    // "-" sends the text to standard output instead of a file.
    const ProgramRun run = runProgram(Tool("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // pdftotext ends each page with a form feed, so splitting yields the pages plus an empty tail,
    // removed below.
    QStringList pages = run.out.split(QChar(0x0C));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

class PdfFiles : public ReportFiles {
protected:
    void SetUp() override {
        ReportFiles::SetUp();
        // The base may already have skipped or failed, e.g. for lack of python3; then the tool
        // checks are not reached.
        if (IsSkipped() || HasFatalFailure()) return;
        if (Tool("pdfinfo").isEmpty() || Tool("pdftotext").isEmpty()) {
            VANTORA_REQUIRE_COMPONENT("poppler-utils");
        }
    }
};

TEST_F(PdfFiles, PagesInOrderWithTheirSizesInformationAndOutline) {
    PdfExport pdf;
    pdf.title = kTitle;
    // A subject with a colon and markup characters, which must pass through both the PDF metadata
    // and PdfInfo's split.
    pdf.subject = QStringLiteral("Temat: sieć <&>");
    pdf.author = QStringLiteral("Jan Kowalski");
    pdf.creator = QStringLiteral("Vantora");
    pdf.producer = QStringLiteral("Vantora Producent");
    pdf.outline = true;
    const QString path = Path(QStringLiteral("raport.pdf"));
    ASSERT_TRUE(pdf.Export(report_, path)) << pdf.ErrorString().toStdString();

    // With a page range pdfinfo also prints each page's size, which gives the "Page 1 size" and
    // "Page 2 size" keys.
    const QMap<QString, QString> info = PdfInfo(path, {QStringLiteral("-f"), QStringLiteral("1"),
                                                       QStringLiteral("-l"), QStringLiteral("2")});
    EXPECT_EQ(info.value(QStringLiteral("Title")), kTitle);
    EXPECT_EQ(info.value(QStringLiteral("Subject")), pdf.subject);
    EXPECT_EQ(info.value(QStringLiteral("Author")), pdf.author);
    EXPECT_EQ(info.value(QStringLiteral("Creator")), pdf.creator);
    EXPECT_EQ(info.value(QStringLiteral("Producer")), pdf.producer);
    EXPECT_EQ(info.value(QStringLiteral("Pages")), QStringLiteral("2"));
    // A4 upright, then A4 lying (Qt gives whole points).
    const auto size = [&](const char* key) {
        const QStringList parts = info.value(QString::fromLatin1(key)).split(QLatin1Char(' '));
        // A value like "595.28 x 841.89 pts (A4)" splits into width, "x" and height; a missing key
        // gives an empty size, so the checks fail.
        return parts.size() >= 3 ? QSizeF(parts[0].toDouble(), parts[2].toDouble()) : QSizeF();
    };
    // 210 mm is 210 / 25.4 × 72 ≈ 595.28 pt and 297 mm ≈ 841.89 pt; 0.5 allows for Qt's whole
    // points.
    EXPECT_NEAR(size("Page 1 size").width(), 595.28, 0.5);
    EXPECT_NEAR(size("Page 1 size").height(), 841.89, 0.5);
    EXPECT_NEAR(size("Page 2 size").width(), 841.89, 0.5);
    EXPECT_NEAR(size("Page 2 size").height(), 595.28, 0.5);

    const QStringList pages = PdfPages(path);
    ASSERT_EQ(pages.size(), 2);
    for (const QString& expected : {kTitle, kSpecial, QStringLiteral("1 234,50"), QStringLiteral("Gruby i czerwony")})
        EXPECT_TRUE(pages[0].contains(expected)) << expected.toStdString() << " in\n" << pages[0].toStdString();
    // Layout output keeps reading order, so the title at y = 40 must come before the special text
    // at y = 80.
    EXPECT_LT(pages[0].indexOf(kTitle), pages[0].indexOf(kSpecial));
    EXPECT_FALSE(pages[0].contains(kHidden));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Strona druga – Gdańsk"))) << pages[1].toStdString();
    EXPECT_FALSE(pages[1].contains(kTitle));

    const QString qpdf = Tool("qpdf");
    if (qpdf.isEmpty()) {
        VANTORA_REQUIRE_COMPONENT("qpdf");
    }
    // qpdf --check exits non-zero when it finds errors in the file's structure.
    const ProgramRun check = runProgram(qpdf, {QStringLiteral("--check"), path});
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
    // The bookmarks: titles, nesting and the pages they open.
    const ProgramRun json = runProgram(qpdf, {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), path});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonArray outlines = QJsonDocument::fromJson(json.out.toUtf8()).object()[QStringLiteral("outlines")].toArray();
    // Top-level bookmarks only: "Część 1.1" is nested under the first.
    ASSERT_EQ(outlines.size(), 2) << json.out.toStdString();
    const QJsonObject first = outlines[0].toObject();
    const QJsonObject second = outlines[1].toObject();
    EXPECT_EQ(first[QStringLiteral("title")].toString(), QStringLiteral("Rozdział 1 – Łódź"));
    EXPECT_EQ(first[QStringLiteral("destpageposfrom1")].toInt(), 1);
    const QJsonArray kids = first[QStringLiteral("kids")].toArray();
    ASSERT_EQ(kids.size(), 1);
    EXPECT_EQ(kids[0].toObject()[QStringLiteral("title")].toString(), QStringLiteral("Część 1.1"));
    EXPECT_EQ(second[QStringLiteral("title")].toString(), QStringLiteral("Rozdział 2"));
    EXPECT_EQ(second[QStringLiteral("destpageposfrom1")].toInt(), 2);
    // The first bookmark opens page 1 at its place: 40 units (30 pt) under the top.
    const QJsonArray dest = first[QStringLiteral("dest")].toArray();
    // An /XYZ destination holds page, /XYZ, left, top and zoom, so index 3 is the top, measured
    // from the page's bottom edge.
    ASSERT_EQ(dest.size(), 5) << json.out.toStdString();
    // 40 units at 96 per inch is 40 × 72 / 96 = 30 pt, so the top is 841.89 − 30 ≈ 811.89.
    EXPECT_NEAR(dest[3].toDouble(), 841.89 - 30, 0.5);
}

TEST_F(PdfFiles, SettingsChangeWhatIsWritten) {
    struct Case {
        const char* name;
        std::function<void(PdfExport&)> set;
        QStringList onPage1;     // texts page 1 shows
        QStringList notOnPage1;  // texts it does not show
        QByteArray inFile;       // bytes the file holds
    };
    // Each case sets some switches, then names texts page 1 must and must not show and a byte run
    // the file must hold.
    const Case cases[] = {
        {"defaults", [](PdfExport&) {}, {QStringLiteral("Gruby i czerwony")}, {kHidden, QStringLiteral("<b>")},
         "/PrintScaling /None"},
        {"non-printable objects", [](PdfExport& p) { p.exportNotPrintable = true; }, {kHidden}, {}, {}},
        {"tags shown as written", [](PdfExport& p) { p.htmlTags = false; },
         {QStringLiteral("<b>Gruby</b>")}, {}, {}},
        {"viewer preferences",
         [](PdfExport& p) {
             p.showToolbar = false;
             p.fitWindow = true;
             // The expected byte run below is exact, so with printScaling on no /PrintScaling
             // entry may sit inside that dictionary.
             p.printScaling = true;
         },
         {}, {}, "/ViewerPreferences << /HideToolbar true /FitWindow true >>"},
        {"PDF/A", [](PdfExport& p) { p.pdfA = true; }, {kTitle}, {}, "<pdfaid:part>1</pdfaid:part>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfExport pdf;
        // A fresh exporter per case, so one case's switches never carry into the next.
        c.set(pdf);
        QByteArray bytes;
        // ExportToBytes writes nothing to disk; the bytes are saved only so pdftotext and qpdf can
        // read them.
        ASSERT_TRUE(pdf.ExportToBytes(report_, &bytes)) << pdf.ErrorString().toStdString();
        // Every case writes the same name, overwriting the previous case's file.
        const QString path = Path(QStringLiteral("einstellungen.pdf"));
        test::writeFile(path, bytes);
        const QStringList pages = PdfPages(path);
        ASSERT_EQ(pages.size(), 2);
        for (const QString& text : c.onPage1) EXPECT_TRUE(pages[0].contains(text)) << text.toStdString();
        for (const QString& text : c.notOnPage1) EXPECT_FALSE(pages[0].contains(text)) << text.toStdString();
        // An empty inFile skips the byte check.
        if (!c.inFile.isEmpty()) EXPECT_TRUE(bytes.contains(c.inFile)) << c.inFile.toStdString();
        // Unlike the previous test, qpdf is optional here: without it only the text and byte
        // checks run.
        if (!Tool("qpdf").isEmpty()) {
            const ProgramRun check = runProgram(Tool("qpdf"), {QStringLiteral("--check"), path});
            EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
        }
    }
}

// --- JPEG and TIFF ----------------------------------------------------------

// Pixels darker than middle grey within rect.
int DarkPixels(const QImage& image, const QRect& rect) {
    // Both loops include rect's bottom and right edges, as QRect defines them, so a 300 × 20 rect
    // scans 6000 pixels; rect must lie inside the image.
    int dark = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    return dark;
}

// Where the sample report's objects are, in pixels at 96 dpi.
const QRect kHiddenText(40, 170, 300, 20);
// The ellipse's centre, (90, 245), derived in SampleReport.
const QPoint kEllipseCentre(90, 245);

TEST_F(ReportFiles, JpegWritesAPicturePerPageAtItsResolution) {
    JpegExport jpeg;
    const QString path = Path(QStringLiteral("obraz.jpg"));
    ASSERT_TRUE(jpeg.Export(report_, path)) << jpeg.ErrorString().toStdString();
    // One file per page, numbered before the extension; the given name itself is not written for a
    // two-page report.
    EXPECT_EQ(FilesIn(dir_.path()), (QStringList{QStringLiteral("obraz.1.jpg"), QStringLiteral("obraz.2.jpg")}));
    QImageReader first(Path(QStringLiteral("obraz.1.jpg")));
    // The format is detected from the file's content, not from its name.
    EXPECT_EQ(first.format(), "jpeg");
    const QImage page1 = first.read();
    // A4 at 96 dpi is 793.7 × 1122.5 px, rounded to 794 × 1123.
    EXPECT_EQ(page1.size(), QSize(794, 1123));
    // QImageReader::size() takes the size from the header without decoding the picture.
    EXPECT_EQ(QImageReader(Path(QStringLiteral("obraz.2.jpg"))).size(), QSize(1123, 794));
    const QColor ellipse = page1.pixelColor(kEllipseCentre);
    // Loose bounds around the ellipse's fill (0, 128, 0), because JPEG compression is lossy.
    EXPECT_GT(ellipse.green(), 100);
    EXPECT_LT(ellipse.red(), 60);
    EXPECT_EQ(DarkPixels(page1, kHiddenText), 0);
    // The title's box: more than 20 dark pixels show that its text was painted over the light
    // yellow fill.
    EXPECT_GT(DarkPixels(page1, QRect(40, 40, 500, 30)), 20);  // the title

    // The image exports' own switch brings the objects not printable.
    jpeg.paintNotPrintable = true;
    // Doubles the pixels per unit, so the page grows twice in each direction.
    jpeg.resolution = 192;
    PreparedReport one = report_;
    // A one-page report: the file keeps the given name without a page number, since jedna.jpg is
    // read below.
    one.pages.resize(1);
    const QString single = Path(QStringLiteral("jedna.jpg"));
    ASSERT_TRUE(jpeg.Export(one, single)) << jpeg.ErrorString().toStdString();
    const QImage big(single);
    // A4 at 192 dpi is 1587.4 × 2245.0 px, rounded to 1587 × 2245.
    EXPECT_EQ(big.size(), QSize(1587, 2245));
    // Both the corner and the size of the hidden text's box are doubled to match 192 dpi.
    EXPECT_GT(DarkPixels(big, QRect(kHiddenText.topLeft() * 2, kHiddenText.size() * 2)), 20);
}

// What libtiff reads of each page of a file.
struct TiffPage {
    // Fields stay 0 when their tag is absent from a page.
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, photometric = 0, compression = 0;
    float resolution = 0;
    QImage image;
};

std::vector<TiffPage> ReadTiff(const QString& path) {
    std::vector<TiffPage> pages;
    // encodeName turns the path into the file system's encoding; a file that cannot be opened
    // gives an empty vector, which the tests' size checks catch.
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff) return pages;
    do {
        TiffPage page;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.height);
        // The Defaulted calls give the TIFF default when the tag is absent, so bits and
        // compression are always filled.
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &page.bits);
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &page.photometric);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &page.compression);
        TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &page.resolution);
        // One packed 32-bit RGBA value per pixel.
        std::vector<uint32_t> raster(size_t(page.width) * page.height);
        // ORIENTATION_TOPLEFT puts row 0 at the top, as in QImage, so pixel places match the
        // report's.
        if (TIFFReadRGBAImageOriented(tiff, page.width, page.height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            page.image = QImage(int(page.width), int(page.height), QImage::Format_RGB32);
            for (uint32_t y = 0; y < page.height; ++y)
                for (uint32_t x = 0; x < page.width; ++x) {
                    const uint32_t p = raster[size_t(y) * page.width + x];
                    // TIFFGetR, TIFFGetG and TIFFGetB unpack the channels of libtiff's packed
                    // value; alpha is dropped.
                    page.image.setPixel(int(x), int(y), qRgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)));
                }
        }
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

TEST_F(ReportFiles, TiffWritesEveryPageIntoOneFileOrAFileEach) {
    TiffExport tiff;
    const QString path = Path(QStringLiteral("skan.tiff"));
    ASSERT_TRUE(tiff.Export(report_, path)) << tiff.ErrorString().toStdString();
    // Multi-page by default: one file with the given name holds both pages.
    EXPECT_EQ(FilesIn(dir_.path()), QStringList{QStringLiteral("skan.tiff")});
    std::vector<TiffPage> pages = ReadTiff(path);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(QSize(int(pages[0].width), int(pages[0].height)), QSize(794, 1123));
    EXPECT_EQ(QSize(int(pages[1].width), int(pages[1].height)), QSize(1123, 794));
    EXPECT_EQ(pages[0].bits, 8);
    EXPECT_EQ(pages[0].photometric, PHOTOMETRIC_RGB);
    // 96 dpi, the same resolution the JPEG default gives for these page sizes.
    EXPECT_FLOAT_EQ(pages[0].resolution, 96);
    ASSERT_FALSE(pages[0].image.isNull());
    // Exact equality with the ellipse's fill colour.
    EXPECT_EQ(pages[0].image.pixelColor(kEllipseCentre), QColor(0, 128, 0));
    EXPECT_EQ(DarkPixels(pages[0].image, kHiddenText), 0);
    // The first 300 px of page 2's first text box, where "Strona druga – Gdańsk" begins.
    EXPECT_GT(DarkPixels(pages[1].image, QRect(40, 40, 300, 20)), 20);  // page 2's first line

    // Black and white, a file per page, with the objects not printable.
    tiff.multiPage = false;
    tiff.monochrome = true;
    tiff.paintNotPrintable = true;
    const QString each = Path(QStringLiteral("strona.tif"));
    ASSERT_TRUE(tiff.Export(report_, each)) << tiff.ErrorString().toStdString();
    // Without multiPage each page gets its own file, numbered before the extension as with JPEG.
    for (const QString& name : {QStringLiteral("strona.1.tif"), QStringLiteral("strona.2.tif")}) {
        pages = ReadTiff(Path(name));
        ASSERT_EQ(pages.size(), 1u) << name.toStdString();
        EXPECT_EQ(pages[0].bits, 1);
        // With MINISWHITE, 0 means white, and CCITT group 4 is the compression expected for 1-bit
        // pages.
        EXPECT_EQ(pages[0].photometric, PHOTOMETRIC_MINISWHITE);
        EXPECT_EQ(pages[0].compression, COMPRESSION_CCITTFAX4);
    }
    pages = ReadTiff(Path(QStringLiteral("strona.1.tif")));
    EXPECT_GT(DarkPixels(pages[0].image, kHiddenText), 20);
    // In black and white every pixel ends up black or white; the ellipse's green is read back as
    // black.
    EXPECT_EQ(pages[0].image.pixelColor(kEllipseCentre), QColor(Qt::black));  // dark green turns black
}

// --- Failures ---------------------------------------------------------------

struct FailureCase {
    // Used as the test's name suffix, so it holds letters and digits only.
    const char* name;
    // Makes a fresh exporter for each run, used only through ExportFilter.
    std::function<std::unique_ptr<ExportFilter>()> make;
    QString file;     // written into the test folder
    QString blocker;  // made first, so the export cannot write through it or to it
    // When set, the blocker is made as a folder rather than as a file.
    bool blockerIsFolder = false;
};

// A parameterised suite built on ReportFiles, so each case also gets the python3 check and its own
// empty folder.
class ExportFailures : public ReportFiles, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExportFailures, FailWithAReasonAndLeaveNothingBehind) {
    const FailureCase& c = GetParam();
    // The blocker is made before the snapshots, so it is part of "before" and only what the export
    // adds or removes shows up.
    if (c.blockerIsFolder)
        QDir(dir_.path()).mkpath(c.blocker);
    else
        test::writeFile(Path(c.blocker), "not a folder");
    // Files at any depth and the top-level folders are compared separately, because FilesIn lists
    // no folders and an empty folder left behind would otherwise go unseen.
    const QStringList before = FilesIn(dir_.path());
    const QStringList foldersBefore = QDir(dir_.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::unique_ptr<ExportFilter> filter = c.make();
    EXPECT_FALSE(filter->Export(report_, Path(c.file)));
    // A failure must come with a reason, not only a false result.
    EXPECT_FALSE(filter->ErrorString().isEmpty());
    EXPECT_EQ(FilesIn(dir_.path()), before);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), foldersBefore);
}

// info.param.name names each instantiated case.
INSTANTIATE_TEST_SUITE_P(
    Filters, ExportFailures,
    ::testing::Values(
        FailureCase{"HtmlUnderAFile", [] { return std::make_unique<HtmlExport>(); }, QStringLiteral("plik/r.html"),
                    QStringLiteral("plik")},
        // The pictures cannot be written: the HTML page is not written either.
        FailureCase{"HtmlPicturesBlocked", [] { return std::make_unique<HtmlExport>(); }, QStringLiteral("r.html"),
                    QStringLiteral("r.files")},
        FailureCase{"Html5UnderAFile", [] { return std::make_unique<Html5Export>(); },
                    QStringLiteral("plik/a/r.html"), QStringLiteral("plik")},
        FailureCase{"Html5PicturesBlocked",
                    [] {
                        auto html = std::make_unique<Html5Export>();
                        // Pictures go to files in r.files, which the blocker makes impossible.
                        html->embedPictures = false;
                        html->singlePage = false;
                        return html;
                    },
                    QStringLiteral("r.html"), QStringLiteral("r.files")},
        FailureCase{"XmlUnderAFile", [] { return std::make_unique<XmlExport>(); }, QStringLiteral("plik/r.xml"),
                    QStringLiteral("plik")},
        FailureCase{"PdfUnderAFile", [] { return std::make_unique<PdfExport>(); }, QStringLiteral("plik/r.pdf"),
                    QStringLiteral("plik")},
        FailureCase{"JpegUnderAFile", [] { return std::make_unique<JpegExport>(); }, QStringLiteral("plik/r.jpg"),
                    QStringLiteral("plik")},
        FailureCase{"TiffUnderAFile", [] { return std::make_unique<TiffExport>(); }, QStringLiteral("plik/r.tiff"),
                    QStringLiteral("plik")},
        // The second page's file cannot be written: the first page's is not left behind.
        FailureCase{"JpegSecondPageBlocked", [] { return std::make_unique<JpegExport>(); }, QStringLiteral("r.jpg"),
                    QStringLiteral("r.2.jpg"), true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantora::report
