// The report preview over a hand-made report of three pages, and one of its
// pages painted at twice the size for a close look at the page painter.

#include "GalleryPage.h"

#include "report/ExportFilter.h"
#include "report/PagePainter.h"
#include "report/ui/PreviewWindow.h"
#include "widgets/GuiPrompter.h"

#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <memory>

namespace vantora::gallery {

using report::FrameAll;
using report::FrameSpec;
using report::OutlineEntry;
using report::PreparedObject;
using report::PreparedPage;
using report::PreparedReport;
using report::ShapeKind;

namespace {

// Picks the English or the Polish literal and decodes it as UTF-8, so Polish letters survive.
QString T(bool en, const char* polish, const char* english) { return QString::fromUtf8(en ? english : polish); }

// Builds a text object with a 10-point font and left, vertically centred alignment unless told
// otherwise.
PreparedObject Text(const QRectF& rect, const QString& text, double points = 10,
                    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    PreparedObject o;
    o.rect = rect;
    o.text = text;
    o.font.pointSize = points;
    o.align = align;
    return o;
}

// Takes the object by value and returns the copy with a frame on all sides, light grey by default.
PreparedObject Framed(PreparedObject o, const QColor& color = QColor(192, 192, 192)) {
    o.frame.sides = FrameAll;
    o.frame.color = color;
    return o;
}

// Draws a 240×160 picture for the report. The gradient fill covers the whole image, so no
// uninitialised pixels remain.
QImage SamplePicture() {
    QImage image(240, 160, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 160);
    sky.setColorAt(0, QColor(120, 180, 240));
    sky.setColorAt(1, QColor(230, 240, 255));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 150, 70));
    // The ellipse reaches past the image on both sides and below, so only its top arc shows, as a
    // hill.
    p.drawEllipse(QRectF(-60, 100, 360, 140));
    p.setPen(QPen(QColor(60, 60, 60), 3));
    p.drawLine(40, 130, 40, 40);
    p.drawLine(200, 125, 200, 45);
    p.setPen(QPen(QColor(20, 20, 20), 1.5));
    QPainterPath cable;
    cable.moveTo(40, 48);
    // The curve runs from the pole at x 40 to the pole at x 200, with its control point at y 80,
    // below both ends, so the cable sags.
    cable.quadTo(120, 80, 200, 52);
    p.drawPath(cable);
    return image;
}

// Page furniture every page has: the header line and the page number.
void AddFurniture(PreparedPage& page, int number, int count, bool en) {
    // Header, rule and footer all span x 76 to 718, 642 wide. Page 2 relies on that exact width to
    // find and widen them.
    PreparedObject header = Text(QRectF(76, 30, 642, 20), QStringLiteral("Vantora"), 8);
    header.font.color = QColor(90, 90, 90);
    page.objects.push_back(header);
    PreparedObject line;
    line.kind = PreparedObject::Kind::Line;
    // A height of 0 gives a horizontal rule, and the frame colour is used as the line colour.
    line.rect = QRectF(76, 52, 642, 0);
    line.frame.color = QColor(120, 120, 120);
    page.objects.push_back(line);
    // With number 1 and count 3 the English footer reads "Page 1 of 3". Only its top side is
    // framed, which draws a rule above it.
    PreparedObject footer = Text(QRectF(76, 1070, 642, 20),
                                 T(en, "Strona %1 z %2", "Page %1 of %2").arg(number).arg(count), 8,
                                 Qt::AlignRight | Qt::AlignBottom);
    footer.frame.sides = report::FrameTop;
    page.objects.push_back(footer);
}

PreparedReport SampleReport(bool en) {
    PreparedReport r;
    r.name = T(en, "Zestawienie kabli", "Cable list");
    // Gives the report one notice string.
    r.notices << QStringLiteral("The object Chart1 (TfrxChartView) is not supported and was left out.");
    const int pageCount = 3;

    // Page 1: the title, a table of rows and a picture.
    PreparedPage p1;
    p1.size = QSizeF(794, 1123);
    AddFurniture(p1, 1, pageCount, en);
    PreparedObject title = Text(QRectF(76, 70, 642, 34), r.name, 16, Qt::AlignHCenter | Qt::AlignVCenter);
    title.font.bold = true;
    p1.objects.push_back(title);
    PreparedObject subtitle = Text(QRectF(76, 104, 642, 22),
                                   T(en, "Stan na <b>5 marca 2020</b>, obszar <i>Kraków – Nowa Huta</i>, "
                                         "kable <font color=\"#c00000\">światłowodowe</font>",
                                     "As of <b>5 March 2020</b>, area <i>Kraków – Nowa Huta</i>, "
                                     "<font color=\"#c00000\">optical</font> cables"),
                                   9, Qt::AlignHCenter | Qt::AlignVCenter);
    // Marks the subtitle as HTML, so its b, i and font tags are treated as markup.
    subtitle.html = true;
    p1.objects.push_back(subtitle);

    // The six widths add up to 642, so the table spans the same x 76 to 718 as the page furniture.
    const double widths[] = {40, 160, 170, 110, 80, 82};
    const char* const headsPl[] = {"Lp.", "Nazwa", "Ulica", "Typ", "Włókna", "Długość [m]"};
    const char* const headsEn[] = {"No.", "Name", "Street", "Type", "Fibres", "Length [m]"};
    const char* const streets[] = {"Łąkowa", "Źródlana", "Zielona", "Ogrodowa", "Polna", "Szkolna",
                                   "Kościelna", "Żwirki i Wigury", "Ćwiklińskiej", "Akacjowa"};
    double y = 140;
    double x = 76;
    for (int c = 0; c < 6; ++c) {
        PreparedObject head =
            Framed(Text(QRectF(x, y, widths[c], 25), QString::fromUtf8(en ? headsEn[c] : headsPl[c]), 8,
                        Qt::AlignCenter));
        head.fill = QColor(255, 255, 225);
        head.font.bold = true;
        p1.objects.push_back(head);
        x += widths[c];
    }
    // Rows start at y 165, below the 25-high header cells.
    y += 25;
    // Every fourth row (row 3, 7, …, 23) gets a longer street text and is 36 high; the others are
    // 20 high. So the 24 rows take 6×36 + 18×20 = 576 and end at y 741.
    for (int row = 0; row < 24; ++row) {
        x = 76;
        const QString cells[] = {
            QString::number(row + 1),
            QStringLiteral("KS-%1").arg(1200 + row * 7),
            QString::fromUtf8(streets[row % 10]) + (row % 4 == 3 ? T(en, " (odcinek przy szkole podstawowej)",
                                                                     " (stretch by the primary school)")
                                                                 : QString()),
            row % 3 ? QStringLiteral("Z-XOTKtsd") : QStringLiteral("XzTKMXpw"),
            QString::number((row % 4 + 1) * 12),
            QString::number(35.5 + row * 17.25, 'f', 2)};
        const Qt::Alignment aligns[] = {Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft,
                                        Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};
        double height = row % 4 == 3 ? 36 : 20;
        for (int c = 0; c < 6; ++c) {
            PreparedObject cell = Framed(Text(QRectF(x, y, widths[c], height), cells[c], 9,
                                              aligns[c] | Qt::AlignVCenter));
            cell.gapX = 5;
            // Odd rows get a light fill, which stripes the table.
            if (row % 2) cell.fill = QColor(242, 246, 252);
            p1.objects.push_back(cell);
            x += widths[c];
        }
        y += height;
    }
    // Label and sum together are 560 + 82 = 642 wide; the sum cell starts at 636 = 76 + 560, under
    // the length column.
    PreparedObject total = Framed(Text(QRectF(76, y, 560, 22), T(en, "Razem", "Total"), 9,
                                       Qt::AlignRight | Qt::AlignVCenter));
    total.font.bold = true;
    total.gapX = 5;
    total.frame.style = report::LineStyle::Double;
    total.frame.color = Qt::black;
    p1.objects.push_back(total);
    PreparedObject sum = Framed(Text(QRectF(636, y, 82, 22), QStringLiteral("5601.00"), 9,
                                     Qt::AlignRight | Qt::AlignVCenter));
    sum.gapX = 5;
    sum.font.bold = true;
    sum.frame.style = report::LineStyle::Double;
    sum.frame.color = Qt::black;
    p1.objects.push_back(sum);
    // With the total at y 741, the picture and the note start 40 lower, at 781, and both are 160
    // high.
    y += 40;
    PreparedObject picture;
    picture.kind = PreparedObject::Kind::Picture;
    picture.rect = QRectF(76, y, 300, 160);
    picture.picture = SamplePicture();
    // Sets the picture object's center flag.
    picture.center = true;
    picture.frame.sides = FrameAll;
    picture.frame.color = QColor(120, 120, 120);
    p1.objects.push_back(picture);
    PreparedObject note = Text(QRectF(396, y, 322, 160),
                               T(en, "Zdjęcie poglądowe trasy kabla między słupami. Tekst dłuższy niż "
                                     "jedna linia zawija się w granicach obiektu i jest wyjustowany do obu "
                                     "krawędzi, poza ostatnim wierszem akapitu.",
                                 "An illustrative photo of the cable's route between the poles. A text "
                                 "longer than one line wraps within the object and is justified to both "
                                 "edges, except for the last line of the paragraph."),
                               10, Qt::AlignJustify | Qt::AlignTop);
    // Only the left side is framed, 3 wide and blue, with a gap of 8 between it and the text.
    note.frame.sides = report::FrameLeft;
    note.frame.color = QColor(47, 123, 214);
    note.frame.width = 3;
    note.gapX = 8;
    p1.objects.push_back(note);
    r.pages.push_back(p1);

    // Page 2, lying: shapes, lines, rotated texts and HTML tags.
    PreparedPage p2;
    // Width and height are swapped compared with pages 1 and 3, and the landscape flag is set as
    // well.
    p2.size = QSizeF(1123, 794);
    p2.landscape = true;
    {
        PreparedObject heading = Text(QRectF(76, 66, 970, 30), T(en, "Kształty i linie", "Shapes and lines"), 14);
        heading.font.bold = true;
        p2.objects.push_back(heading);
        const ShapeKind kinds[] = {ShapeKind::Rectangle, ShapeKind::RoundRectangle, ShapeKind::Ellipse,
                                   ShapeKind::Triangle, ShapeKind::Diamond, ShapeKind::Diagonal1,
                                   ShapeKind::Diagonal2};
        const QColor fills[] = {QColor(255, 230, 180), QColor(200, 230, 200), QColor(190, 215, 245),
                                QColor(245, 200, 200), QColor(230, 210, 245), QColor(), QColor()};
        for (int i = 0; i < 7; ++i) {
            PreparedObject shape;
            shape.kind = PreparedObject::Kind::Shape;
            shape.shape = kinds[i];
            // Shapes step by 140 from x 76, so the seventh starts at 916 and ends at 1026.
            shape.rect = QRectF(76 + i * 140, 106, 110, 70);
            shape.fill = fills[i];
            shape.frame.width = 2;
            shape.frame.color = QColor(60, 60, 60);
            p2.objects.push_back(shape);
        }
        const report::LineStyle styles[] = {report::LineStyle::Solid, report::LineStyle::Dash,
                                            report::LineStyle::Dot, report::LineStyle::DashDot,
                                            report::LineStyle::DashDotDot, report::LineStyle::Double};
        for (int i = 0; i < 6; ++i) {
            PreparedObject line;
            line.kind = PreparedObject::Kind::Line;
            // Each line has height 0 and sits 18 below the previous one, from y 200 to 290, one
            // line per style.
            line.rect = QRectF(76, 200 + i * 18, 400, 0);
            line.frame.style = styles[i];
            line.frame.width = 2;
            p2.objects.push_back(line);
        }
        PreparedObject diagonal;
        diagonal.kind = PreparedObject::Kind::Line;
        // Unlike the lines above, this one has a height of 100 as well as a width of 200.
        diagonal.rect = QRectF(500, 200, 200, 100);
        diagonal.frame.color = QColor(200, 0, 0);
        diagonal.frame.width = 2;
        p2.objects.push_back(diagonal);
        for (int i = 0; i < 4; ++i) {
            PreparedObject rotated = Framed(Text(QRectF(740 + i * 80, 190, 60, 140),
                                                 T(en, "Obrót %1°", "Rotated %1°").arg(i * 90), 10,
                                                 Qt::AlignCenter));
            // Rotations are 0, 90, 180 and 270 degrees, in boxes at x 740, 820, 900 and 980, each
            // 60×140.
            rotated.rotation = i * 90;
            rotated.fill = QColor(250, 250, 235);
            p2.objects.push_back(rotated);
        }
        const Qt::Alignment aligns[] = {Qt::AlignLeft | Qt::AlignTop, Qt::AlignHCenter | Qt::AlignVCenter,
                                        Qt::AlignRight | Qt::AlignBottom};
        const char* const alignNames[][2] = {{"do lewej, u góry", "left, top"},
                                             {"wyśrodkowany", "centred"},
                                             {"do prawej, u dołu", "right, bottom"}};
        for (int i = 0; i < 3; ++i) {
            PreparedObject box = Framed(Text(QRectF(76 + i * 220, 360, 200, 70),
                                             T(en, "Tekst %1", "Text %1").arg(QString::fromUtf8(alignNames[i][en])), 10,
                                             aligns[i]));
            p2.objects.push_back(box);
        }
        PreparedObject clipped = Framed(Text(QRectF(736, 360, 310, 24),
                                             T(en, "Jeden wiersz bez zawijania, obcięty na krawędzi obiektu",
                                               "A single line without wrapping, cut at the object's edge"),
                                             10));
        // Word wrap is off, so the long text stays on one line in the 310-wide box.
        clipped.wordWrap = false;
        p2.objects.push_back(clipped);
        PreparedObject html = Framed(Text(QRectF(76, 460, 660, 90),
                                          T(en, "Znaczniki: <b>pogrubienie</b>, <i>kursywa</i>, <u>podkreślenie</u>, "
                                                "<s>przekreślenie</s>, H<sub>2</sub>O, m<sup>2</sup>, "
                                                "<font color=\"green\">zielony</font>,<br>nowy wiersz &amp; znaki &lt;&gt;",
                                            "Tags: <b>bold</b>, <i>italic</i>, <u>underline</u>, <s>strike-out</s>, "
                                            "H<sub>2</sub>O, m<sup>2</sup>, <font color=\"green\">green</font>,"
                                            "<br>new line &amp; signs &lt;&gt;"),
                                          11, Qt::AlignLeft | Qt::AlignTop));
        html.html = true;
        html.frame.style = report::LineStyle::Dash;
        p2.objects.push_back(html);
        AddFurniture(p2, 2, pageCount, en);
        // Only the header, rule and footer are exactly 642 wide on this page, so only they are
        // widened to 970.
        for (PreparedObject& o : p2.objects)  // the furniture fits the lying page
            if (o.rect.width() == 642) o.rect.setWidth(970);
        // back() is the footer that AddFurniture pushed last. Its y of 1070 would lie below this
        // 794-high page, so it moves to 740.
        p2.objects.back().rect.moveTop(740);
    }
    r.pages.push_back(p2);

    // Page 3: the summary, with an object that is not printed.
    PreparedPage p3;
    p3.size = QSizeF(794, 1123);
    AddFurniture(p3, 3, pageCount, en);
    PreparedObject heading = Text(QRectF(76, 70, 642, 30), T(en, "Podsumowanie", "Summary"), 14);
    heading.font.bold = true;
    p3.objects.push_back(heading);
    const char* const lines[][2] = {{"Kable światłowodowe", "Optical cables"},
                                    {"Kable miedziane", "Copper cables"},
                                    {"Studnie kablowe", "Cable chambers"},
                                    {"Szafy", "Cabinets"}};
    // Rows are 24 high from y 120, so the last ends at 216, above the hidden remark at 240. The
    // counts are 12, 43, 74 and 105.
    for (int i = 0; i < 4; ++i) {
        PreparedObject name = Framed(Text(QRectF(76, 120 + i * 24, 300, 24), QString::fromUtf8(lines[i][en]), 10));
        name.gapX = 5;
        p3.objects.push_back(name);
        PreparedObject count = Framed(Text(QRectF(376, 120 + i * 24, 100, 24), QString::number(12 + i * 31), 10,
                                           Qt::AlignRight | Qt::AlignVCenter));
        count.gapX = 5;
        p3.objects.push_back(count);
    }
    PreparedObject hidden = Framed(Text(QRectF(76, 240, 400, 40),
                                        T(en, "Uwaga tylko do podglądu (nie drukuje się)",
                                          "A remark for the preview only (not printed)"),
                                        9, Qt::AlignCenter),
                                   QColor(200, 0, 0));
    // The remark is marked not printable, and its text, frame and font are red.
    hidden.printable = false;
    hidden.font.italic = true;
    hidden.font.color = QColor(200, 0, 0);
    p3.objects.push_back(hidden);
    r.pages.push_back(p3);

    // The second values 0, 0, 0, 1, 2 match the indices of the three pages built above.
    r.outline = {OutlineEntry{r.name, 0, 0, 0},
                 OutlineEntry{T(en, "Tabela kabli", "Cable table"), 0, 130, 1},
                 OutlineEntry{T(en, "Zdjęcie", "Photo"), 0, 700, 1},
                 OutlineEntry{T(en, "Kształty i linie", "Shapes and lines"), 1, 30, 0},
                 OutlineEntry{T(en, "Podsumowanie", "Summary"), 2, 60, 0}};
    return r;
}

// Writes nothing: it shows the file name it was given in the status line.
class ShowingFilter : public report::ExportFilter {
public:
    ShowingFilter(QString name, QString filter, QString extension)
        : name_(std::move(name)), filter_(std::move(filter)), extension_(std::move(extension)) {}
    QString Name() const override { return name_; }
    QString NameFilter() const override { return filter_; }
    QString DefaultExtension() const override { return extension_; }
    // Ignores the report and the file name, passes a fixed message to Fail and returns its result.
    bool Export(const PreparedReport&, const QString&) override {
        return Fail(QStringLiteral("The gallery writes no files."));
    }

private:
    QString name_, filter_, extension_;
};

QWidget* PreviewPage(GalleryContext& context) {
    // The prompter is parented to the preview and is also held by the shared pointer captured
    // below.
    auto prompter = std::make_shared<widgets::GuiPrompter>();
    auto* preview = new report::ReportPreview(*prompter, context.english);
    prompter->setParent(preview);
    // The filters are owned here, while the preview only receives raw pointers to them.
    auto filters = std::make_shared<std::vector<std::unique_ptr<report::ExportFilter>>>();
    filters->push_back(std::make_unique<ShowingFilter>(QStringLiteral("PDF"), QStringLiteral("PDF (*.pdf)"),
                                                       QStringLiteral(".pdf")));
    filters->push_back(std::make_unique<ShowingFilter>(QStringLiteral("XLSX"), QStringLiteral("XLSX (*.xlsx)"),
                                                       QStringLiteral(".xlsx")));
    QList<report::ExportFilter*> list;
    for (const auto& f : *filters) list << f.get();
    preview->SetExportFilters(list);
    // The empty slot does nothing when run. Its captures keep the filters, and so the raw pointers
    // in list, alive as long as the connection, which ends with the preview.
    QObject::connect(preview, &QObject::destroyed, [prompter, filters] {});
    preview->SetReport(SampleReport(context.english));
    return preview;
}

// Page 1 painted into an image at twice the size.
QWidget* PainterPage(GalleryContext& context) {
    const PreparedReport r = SampleReport(context.english);
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so page 1
    // is the default.
    const int index = qEnvironmentVariableIntValue("VANTORA_GALLERY_REPORT_PAGE");
    // The index is clamped to 0…2 for the three pages, so 7 shows page 3 and −1 shows page 1.
    const PreparedPage& page = r.pages[size_t(std::clamp(index, 0, int(r.pages.size()) - 1))];
    // Twice the page size: 1588×2246 for the upright pages and 2246×1588 for page 2.
    QImage image((page.size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    // The image starts transparent, so anything the painter leaves unpainted stays see-through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    report::PaintPage(painter, page, 2.0);
    // Painting is ended before the image is saved or turned into a pixmap.
    painter.end();
    const QString out = qEnvironmentVariable("VANTORA_GALLERY_REPORT_PNG");
    // QImage::save takes the format from the file name's extension; the file is written only when
    // the variable is set.
    if (!out.isEmpty()) image.save(out);
    auto* area = new QScrollArea;
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(image));
    area->setWidget(label);
    return area;
}

}  // namespace

VANTORA_GALLERY_PAGE("report-preview", PreviewPage);
VANTORA_GALLERY_PAGE("report-painter", PainterPage);

}  // namespace vantora::gallery
