// The report designer over an empty report and over a list of the layers
// (page header, a data band bound to WARSTWY, a count in the summary) with two
// texts selected, so the handles and the property panel show.

#include "GalleryPage.h"

#include "report/ReportModel.h"
#include "report/design/ReportDesign.h"
#include "report/ui/ReportDesigner.h"
#include "widgets/GuiPrompter.h"

#include <QFile>

#include <memory>

namespace vantora::gallery {

namespace {

// Picks the UTF-8 text for the chosen language.
QString T(bool en, const char* polish, const char* english) { return QString::fromUtf8(en ? english : polish); }

// DB_WAR is the set the sample's data band is bound to, and its fields are the ones dropped there.
QList<report::DesignDataSet> SampleDataSets() {
    return {{QStringLiteral("DB_WAR"), {QStringLiteral("KOD"), QStringLiteral("NAZWA"), QStringLiteral("KOLOR"),
                                        QStringLiteral("GRUBOSC")}},
            {QStringLiteral("DB_OBIEKTY"), {QStringLiteral("ID"), QStringLiteral("TYP"), QStringLiteral("ADRES")}}};
}

// Adds four bands and then addresses them by Bands() index in the order added: 0 title, 1 page
// header, 2 data, 3 summary.
report::Document SampleList(bool en) {
    using namespace report;
    ReportDesign d(NewReport());
    Node* title = d.AddBand(BandKind::ReportTitle);
    Node* header = d.AddBand(BandKind::PageHeader);
    Node* data = d.AddBand(BandKind::MasterData);
    Node* summary = d.AddBand(BandKind::ReportSummary);
    const QPointF t = d.BandRect(title).topLeft();
    // The band is made 36 high so the 28-high title text fits.
    d.ResizeBand(title, 36);
    d.AddObject(ObjectKind::Memo, title, t, QSizeF(400, 28));
    d.SetText(T(en, "Warstwy rysunku", "Layers of the drawing"));
    FontSpec big;
    big.pointSize = 16;
    big.bold = true;
    d.SetFontOf(big);
    const QPointF h = d.BandRect(d.Bands()[1]).topLeft();
    d.AddObject(ObjectKind::Memo, d.Bands()[1], h, QSizeF(120, 20));
    d.SetText(T(en, "Kod", "Code"));
    d.SetFrameOf({FrameBottom, Qt::black, 1, LineStyle::Solid});
    // The column starts at 128, just past the 120-wide code column plus an 8-unit gap. The fields
    // dropped in the data band at r and r + 128 line up under these two headings.
    d.AddObject(ObjectKind::Memo, d.Bands()[1], h + QPointF(128, 0), QSizeF(300, 20));
    d.SetText(T(en, "Nazwa", "Name"));
    d.SetFrameOf({FrameBottom, Qt::black, 1, LineStyle::Solid});
    // SetBandDataSet names no band, so the data band is selected first.
    d.Select(d.Bands()[2]);
    d.SetBandDataSet(QStringLiteral("DB_WAR"));
    const QPointF r = d.BandRect(d.Bands()[2]).topLeft();
    d.DropField(d.Bands()[2], r, QStringLiteral("DB_WAR"), QStringLiteral("KOD"));
    d.DropField(d.Bands()[2], r + QPointF(128, 0), QStringLiteral("DB_WAR"), QStringLiteral("NAZWA"));
    // The width of 428 is 128 + 300, so the count text spans both columns; it sits 4 below the
    // line added next.
    d.AddObject(ObjectKind::Memo, d.Bands()[3], d.BandRect(d.Bands()[3]).topLeft() + QPointF(0, 4), QSizeF(428, 20));
    d.SetText(T(en, "Liczba warstw: [COUNT(MasterData1)]", "Number of layers: [COUNT(MasterData1)]"));
    d.AddObject(ObjectKind::Line, d.Bands()[3], d.BandRect(d.Bands()[3]).topLeft(), QSizeF(428, 0));
    // Placed at x + 560, to the right of the 400-wide title text.
    d.AddObject(ObjectKind::Shape, d.Bands()[0], t + QPointF(560, 0), QSizeF(80, 28), QStringLiteral("skEllipse"));
    (void)header;
    (void)data;
    (void)summary;
    Document out;
    // Takes a clone of the design's root, so the returned document does not depend on d.
    out.root = d.Doc().root->Clone();
    return out;
}

// The prompter is held by a shared_ptr captured in the lambda on destroyed. The connection keeps
// it alive until the designer is destroyed, since the designer holds it only by reference.
QWidget* Open(GalleryContext& context, report::Document document, bool select) {
    auto prompter = std::make_shared<widgets::GuiPrompter>();
    auto* designer = new report::ReportDesigner(
        *prompter, context.english, std::move(document), SampleDataSets(),
        {QStringLiteral("NAZWA_FIRMY"), QStringLiteral("DATA_OD"), QStringLiteral("DATA_DO")});
    QObject::connect(designer, &QObject::destroyed, [prompter] {});
    // The save hook reports success and writes nothing.
    designer->saveTemplate = [](const report::Document&) { return true; };
    if (select) {
        report::ReportDesign& d = designer->Design();
        d.Select(d.Doc().root->Find(QStringLiteral("Memo4")));
        // The second call passes true, so Memo5 is added to the selection instead of replacing
        // Memo4.
        d.Select(d.Doc().root->Find(QStringLiteral("Memo5")), true);
    }
    return designer;
}

QWidget* EmptyPage(GalleryContext& context) { return Open(context, report::NewReport(), false); }
// VANTORA_GALLERY_FR3 names a template file to open instead of the sample.
QWidget* ListPage(GalleryContext& context) {
    // A template that cannot be opened or parsed falls back to the sample. A template that loads
    // opens with nothing selected.
    const QString path = qEnvironmentVariable("VANTORA_GALLERY_FR3");
    if (!path.isEmpty()) {
        QFile file(path);
        report::Document document;
        QString error;
        if (file.open(QIODevice::ReadOnly) && report::ReadFr3(file.readAll(), document, &error))
            return Open(context, std::move(document), false);
    }
    return Open(context, SampleList(context.english), true);
}

}  // namespace

VANTORA_GALLERY_PAGE("report-designer", ListPage);
VANTORA_GALLERY_PAGE("report-designer-empty", EmptyPage);

}  // namespace vantora::gallery
