/*
 * Builds a PresentationML package with one slide per prepared page, drawing each object as a text
 * box, connector line, preset shape or embedded picture. Export first writes the slides, each
 * through a fresh SlideWriter; the writers share only the package and a picture counter, which
 * keeps media names unique. It then writes the presentation part with its slide list, one master,
 * one blank layout, a theme and three near-empty property parts. Parts point at each other through
 * relationship ids, so the rIds written in the presentation, master and layout must match the
 * relationship lists added beside them. The slide size is the first page's, clamped to the range
 * PowerPoint accepts.
 */
#include "report/export/PptxExport.h"

#include "report/export/OoxmlPackage.h"

#include <QCoreApplication>
#include <QXmlStreamWriter>

#include <algorithm>

namespace vantora::report {

namespace {

using namespace ooxml;

const char* const NsP = "http://schemas.openxmlformats.org/presentationml/2006/main";
const char* const TypeBase = "application/vnd.openxmlformats-officedocument.presentationml.";

// Appends a short name to the common base, for example "slide" or "theme".
QString RelType(const char* name) { return L(RelBase) + L(name); }
QString ContentType(const char* name) { return L(TypeBase) + L(name); }

// The slide size PowerPoint accepts, in EMU.
constexpr qint64 MinSlide = 914400;
// A slide side outside this range is clamped in Export, not rejected.
constexpr qint64 MaxSlide = 51206400;

// Leaves the root open; a later writeEndDocument closes it along with anything else still open.
// The a, r and p prefixes are declared once here for the whole part.
void StartRoot(QXmlStreamWriter& xml, const char* name) {
    xml.setAutoFormatting(false);
    xml.writeStartDocument(L("1.0"), true);
    xml.writeStartElement(L(name));
    xml.writeAttribute(L("xmlns:a"), L(NsA));
    xml.writeAttribute(L("xmlns:r"), L(NsR));
    xml.writeAttribute(L("xmlns:p"), L(NsP));
}

// The shape tree's own group properties every slide, layout and master starts with.
void StartShapeTree(QXmlStreamWriter& xml) {
    // Leaves p:spTree open so the caller can add shapes before closing it. The tree takes id 1,
    // which is why shape ids start at 2.
    xml.writeStartElement(L("p:spTree"));
    xml.writeStartElement(L("p:nvGrpSpPr"));
    xml.writeEmptyElement(L("p:cNvPr"));
    xml.writeAttribute(L("id"), L("1"));
    xml.writeAttribute(L("name"), QString());
    xml.writeEmptyElement(L("p:cNvGrpSpPr"));
    xml.writeEmptyElement(L("p:nvPr"));
    xml.writeEndElement();
    xml.writeStartElement(L("p:grpSpPr"));
    xml.writeStartElement(L("a:xfrm"));
    for (const char* name : {"a:off", "a:chOff"}) {
        xml.writeEmptyElement(L(name));
        xml.writeAttribute(L("x"), L("0"));
        xml.writeAttribute(L("y"), L("0"));
    }
    for (const char* name : {"a:ext", "a:chExt"}) {
        xml.writeEmptyElement(L(name));
        xml.writeAttribute(L("cx"), L("0"));
        xml.writeAttribute(L("cy"), L("0"));
    }
    xml.writeEndElement();
    xml.writeEndElement();
}

// Twelve scheme colours, Arial for Latin text with the East Asian and complex-script faces left
// empty, and a minimal format scheme.
QByteArray Theme() {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(L("1.0"), true);
    xml.writeStartElement(L("a:theme"));
    xml.writeAttribute(L("xmlns:a"), L(NsA));
    xml.writeAttribute(L("name"), L("Report"));
    xml.writeStartElement(L("a:themeElements"));

    xml.writeStartElement(L("a:clrScheme"));
    xml.writeAttribute(L("name"), L("Report"));
    const std::pair<const char*, const char*> colors[] = {
        {"a:dk1", "000000"},     {"a:lt1", "FFFFFF"},     {"a:dk2", "1F1F1F"},     {"a:lt2", "EEEEEE"},
        {"a:accent1", "4472C4"}, {"a:accent2", "ED7D31"}, {"a:accent3", "A5A5A5"}, {"a:accent4", "FFC000"},
        {"a:accent5", "5B9BD5"}, {"a:accent6", "70AD47"}, {"a:hlink", "0563C1"},   {"a:folHlink", "954F72"},
    };
    for (const auto& [name, rgb] : colors) {
        xml.writeStartElement(L(name));
        xml.writeEmptyElement(L("a:srgbClr"));
        xml.writeAttribute(L("val"), L(rgb));
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(L("a:fontScheme"));
    xml.writeAttribute(L("name"), L("Report"));
    for (const char* name : {"a:majorFont", "a:minorFont"}) {
        xml.writeStartElement(L(name));
        for (const char* script : {"a:latin", "a:ea", "a:cs"}) {
            xml.writeEmptyElement(L(script));
            // Only the Latin slot gets a typeface.
            xml.writeAttribute(L("typeface"), QString::fromLatin1(script) == L("a:latin") ? L("Arial") : QString());
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();

    // The format scheme must offer three of each style.
    auto placeholderFill = [&]() {
        xml.writeStartElement(L("a:solidFill"));
        // phClr fills are placeholders that take the colour of whatever uses the style.
        xml.writeEmptyElement(L("a:schemeClr"));
        xml.writeAttribute(L("val"), L("phClr"));
        xml.writeEndElement();
    };
    xml.writeStartElement(L("a:fmtScheme"));
    xml.writeAttribute(L("name"), L("Report"));
    xml.writeStartElement(L("a:fillStyleLst"));
    for (int i = 0; i < 3; ++i) placeholderFill();
    xml.writeEndElement();
    xml.writeStartElement(L("a:lnStyleLst"));
    for (int i = 0; i < 3; ++i) {
        xml.writeStartElement(L("a:ln"));
        // Widths of 6350, 12700 and 19050 EMU for the three line styles.
        xml.writeAttribute(L("w"), QString::number(6350 * (i + 1)));
        placeholderFill();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement(L("a:effectStyleLst"));
    for (int i = 0; i < 3; ++i) {
        xml.writeStartElement(L("a:effectStyle"));
        xml.writeEmptyElement(L("a:effectLst"));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement(L("a:bgFillStyleLst"));
    for (int i = 0; i < 3; ++i) placeholderFill();
    xml.writeEndElement();
    xml.writeEndElement();  // fmtScheme

    xml.writeEndElement();  // themeElements
    xml.writeEndDocument();
    return bytes;
}

// Gives a white background, an empty shape tree, and a colour map from the background and text
// roles onto the theme's light and dark colours. The single layout is referenced as rId1, which
// must match the master's relationships written in Export.
QByteArray SlideMaster() {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    StartRoot(xml, "p:sldMaster");
    xml.writeStartElement(L("p:cSld"));
    xml.writeStartElement(L("p:bg"));
    xml.writeStartElement(L("p:bgPr"));
    WriteSolidFill(xml, Qt::white);
    xml.writeEmptyElement(L("a:effectLst"));
    xml.writeEndElement();
    xml.writeEndElement();
    StartShapeTree(xml);
    xml.writeEndElement();  // spTree
    xml.writeEndElement();  // cSld
    xml.writeEmptyElement(L("p:clrMap"));
    const std::pair<const char*, const char*> map[] = {
        {"bg1", "lt1"},         {"tx1", "dk1"},         {"bg2", "lt2"},         {"tx2", "dk2"},
        {"accent1", "accent1"}, {"accent2", "accent2"}, {"accent3", "accent3"}, {"accent4", "accent4"},
        {"accent5", "accent5"}, {"accent6", "accent6"}, {"hlink", "hlink"},     {"folHlink", "folHlink"},
    };
    // Attributes written after writeEmptyElement attach to p:clrMap until the next element starts.
    for (const auto& [name, value] : map) xml.writeAttribute(L(name), L(value));
    xml.writeStartElement(L("p:sldLayoutIdLst"));
    xml.writeEmptyElement(L("p:sldLayoutId"));
    xml.writeAttribute(L("id"), L("2147483649"));
    xml.writeAttribute(L("r:id"), L("rId1"));
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// A blank layout with an empty shape tree that takes the master's colour mapping.
QByteArray SlideLayout() {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    StartRoot(xml, "p:sldLayout");
    xml.writeAttribute(L("type"), L("blank"));
    xml.writeAttribute(L("preserve"), L("1"));
    xml.writeStartElement(L("p:cSld"));
    xml.writeAttribute(L("name"), L("Blank"));
    StartShapeTree(xml);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(L("p:clrMapOvr"));
    xml.writeEmptyElement(L("a:masterClrMapping"));
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// One slide of the presentation.
class SlideWriter {
public:
    // rId1 is always the layout, so this slide's pictures get rId2 onward.
    SlideWriter(Package& package, const PptxExport& filter, int* mediaCount)
        : package_(package), filter_(filter), mediaCount_(mediaCount), xml_(&bytes_) {
        relationships_.push_back({L("rId1"), RelType("slideLayout"), L("../slideLayouts/slideLayout1.xml")});
    }

    // Objects are written in page order, so later ones lie on top. Non-printable objects are
    // skipped unless the filter exports them, and shapes that IsDiagonal picks are drawn as
    // connectors. The part name uses number, which must equal the slide's position in Export's
    // list, i + 1.
    void Write(const PreparedPage& page, int number) {
        StartRoot(xml_, "p:sld");
        xml_.writeStartElement(L("p:cSld"));
        StartShapeTree(xml_);
        for (const PreparedObject& o : page.objects) {
            if (!o.printable && !filter_.exportNotPrintable) continue;
            switch (o.kind) {
            case PreparedObject::Kind::Text: TextBox(o); break;
            case PreparedObject::Kind::Line: Connector(LineOfObject(o), o.frame, o.name); break;
            case PreparedObject::Kind::Shape:
                if (IsDiagonal(o)) Connector(LineOfObject(o), o.frame, o.name);
                else Shape(o);
                break;
            case PreparedObject::Kind::Picture: Picture(o); break;
            }
        }
        xml_.writeEndElement();  // spTree
        xml_.writeEndElement();  // cSld
        xml_.writeStartElement(L("p:clrMapOvr"));
        xml_.writeEmptyElement(L("a:masterClrMapping"));
        xml_.writeEndElement();
        xml_.writeEndDocument();

        const QString name = QStringLiteral("ppt/slides/slide%1.xml").arg(number);
        package_.Add(name, bytes_, ContentType("slide+xml"));
        package_.Add(QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(number), Relationships(relationships_));
    }

private:
    // Takes the next id for each shape on the slide; an unnamed object becomes "Object 2", "Object
    // 3" and so on.
    void NonVisual(const char* element, const char* props, const QString& name, bool textBox = false) {
        xml_.writeStartElement(L(element));
        xml_.writeEmptyElement(L("p:cNvPr"));
        const int id = nextId_++;
        xml_.writeAttribute(L("id"), QString::number(id));
        xml_.writeAttribute(L("name"), name.isEmpty() ? QStringLiteral("Object %1").arg(id) : XmlSafe(name));
        xml_.writeEmptyElement(L(props));
        if (textBox) xml_.writeAttribute(L("txBox"), L("1"));
        xml_.writeEmptyElement(L("p:nvPr"));
        xml_.writeEndElement();
    }

    // Position, size and flips come from LineOf's geometry; the line takes the frame's colour,
    // width and style.
    void Connector(const QLineF& line, const FrameSpec& frame, const QString& name) {
        const LineGeometry g = LineOf(line);
        xml_.writeStartElement(L("p:cxnSp"));
        NonVisual("p:nvCxnSpPr", "p:cNvCxnSpPr", name);
        xml_.writeStartElement(L("p:spPr"));
        WriteTransform(xml_, g.box, g.flipH, g.flipV);
        WritePresetGeometry(xml_, L("line"));
        WriteOutline(xml_, frame.color, frame.width, frame.style);
        xml_.writeEndElement();
        xml_.writeEndElement();
    }

    // The frame of a text or picture: an outline when it goes all around,
    // else a line per side.
    void FrameOutline(const PreparedObject& o) {
        // Only a frame on all four sides becomes the shape's outline. A partial frame leaves the
        // shape without one, and FrameSideLines draws the sides instead.
        if ((o.frame.sides & FrameAll) == FrameAll) WriteOutline(xml_, o.frame.color, o.frame.width, o.frame.style);
        else WriteNoOutline(xml_);
    }
    void FrameSideLines(const PreparedObject& o) {
        const int sides = o.frame.sides & FrameAll;
        // Nothing to add with no sides, or with all of them, since those were already drawn as the
        // outline.
        if (sides == 0 || sides == FrameAll) return;
        // The side lines carry no name, so each is called "Object N".
        for (const QLineF& side : FrameSides(o.rect, sides)) Connector(side, o.frame, QString());
    }

    void TextBox(const PreparedObject& o) {
        xml_.writeStartElement(L("p:sp"));
        NonVisual("p:nvSpPr", "p:cNvSpPr", o.name, true);
        xml_.writeStartElement(L("p:spPr"));
        WriteTransform(xml_, o.rect.normalized());
        WritePresetGeometry(xml_, L("rect"));
        WriteFill(xml_, o.fill);
        FrameOutline(o);
        xml_.writeEndElement();

        xml_.writeStartElement(L("p:txBody"));
        xml_.writeEmptyElement(L("a:bodyPr"));
        // With word wrap off, the text can run past the box.
        xml_.writeAttribute(L("wrap"), o.wordWrap ? L("square") : L("none"));
        // The object's gaps become the body insets, the same value on left and right and the same
        // on top and bottom.
        xml_.writeAttribute(L("lIns"), QString::number(Emu(o.gapX)));
        xml_.writeAttribute(L("rIns"), QString::number(Emu(o.gapX)));
        xml_.writeAttribute(L("tIns"), QString::number(Emu(o.gapY)));
        xml_.writeAttribute(L("bIns"), QString::number(Emu(o.gapY)));
        const Qt::Alignment v = o.align & Qt::AlignVertical_Mask;
        // Vertical centring wins over bottom; anything else anchors at the top.
        xml_.writeAttribute(L("anchor"), v & Qt::AlignVCenter ? L("ctr") : v & Qt::AlignBottom ? L("b") : L("t"));
        // Rotation is first reduced to 0..359, so -90 counts as 270 and 450 as 90. Angles other
        // than 90 and 270 write no vert attribute, and the text stays horizontal.
        const int rotation = ((o.rotation % 360) + 360) % 360;
        if (rotation == 90) xml_.writeAttribute(L("vert"), L("vert270"));
        else if (rotation == 270) xml_.writeAttribute(L("vert"), L("vert"));
        xml_.writeAttribute(L("rtlCol"), L("0"));
        xml_.writeEmptyElement(L("a:lstStyle"));

        // Runs to paragraphs at every line feed.
        const std::vector<std::vector<TextRun>> paragraphs = TextParagraphs(o);
        const Qt::Alignment h = o.align & Qt::AlignHorizontal_Mask;
        // One alignment for the whole box, written on every paragraph; centre is checked before
        // right and justify.
        const QString align = h & Qt::AlignHCenter ? L("ctr")
                              : h & Qt::AlignRight ? L("r")
                              : h & Qt::AlignJustify ? L("just")
                                                     : L("l");
        for (const std::vector<TextRun>& paragraph : paragraphs) {
            xml_.writeStartElement(L("a:p"));
            xml_.writeEmptyElement(L("a:pPr"));
            xml_.writeAttribute(L("algn"), align);
            for (const TextRun& run : paragraph) {
                xml_.writeStartElement(L("a:r"));
                RunProperties("a:rPr", run.font, run.script);
                xml_.writeTextElement(L("a:t"), run.text);
                xml_.writeEndElement();
            }
            // The end-of-paragraph properties carry the object's font, so an empty paragraph keeps
            // that font's height.
            RunProperties("a:endParaRPr", o.font, TextRun::Script::Normal);
            xml_.writeEndElement();
        }
        xml_.writeEndElement();  // txBody
        xml_.writeEndElement();  // sp
        // Side lines are written after the text box closes, as separate shapes drawn over it.
        FrameSideLines(o);
    }

    void RunProperties(const char* element, const FontSpec& font, TextRun::Script script) {
        xml_.writeStartElement(L(element));
        // The language tag is the same fixed value for every run.
        xml_.writeAttribute(L("lang"), L("pl-PL"));
        // Size is in hundredths of a point, kept within 100..400000: 10.5 pt gives 1050, and 0.4
        // pt gives 100.
        xml_.writeAttribute(L("sz"), QString::number(std::clamp(qRound(font.pointSize * 100), 100, 400000)));
        xml_.writeAttribute(L("b"), font.bold ? L("1") : L("0"));
        xml_.writeAttribute(L("i"), font.italic ? L("1") : L("0"));
        if (font.underline) xml_.writeAttribute(L("u"), L("sng"));
        if (font.strikeOut) xml_.writeAttribute(L("strike"), L("sngStrike"));
        // Superscript raises the run's baseline and subscript lowers it; normal runs write no
        // baseline.
        if (script == TextRun::Script::Super) xml_.writeAttribute(L("baseline"), L("30000"));
        if (script == TextRun::Script::Sub) xml_.writeAttribute(L("baseline"), L("-25000"));
        xml_.writeAttribute(L("dirty"), L("0"));
        WriteSolidFill(xml_, font.color);
        // The family goes to both the Latin and the complex-script slots.
        for (const char* face : {"a:latin", "a:cs"}) {
            xml_.writeEmptyElement(L(face));
            xml_.writeAttribute(L("typeface"), XmlSafe(font.family));
        }
        xml_.writeEndElement();
    }

    // Unlike text and pictures, a shape always takes the frame as its full outline.
    void Shape(const PreparedObject& o) {
        xml_.writeStartElement(L("p:sp"));
        NonVisual("p:nvSpPr", "p:cNvSpPr", o.name);
        xml_.writeStartElement(L("p:spPr"));
        WriteTransform(xml_, o.rect.normalized());
        WritePresetGeometry(xml_, PresetOf(o.shape));
        WriteFill(xml_, o.fill);
        WriteOutline(xml_, o.frame.color, o.frame.width, o.frame.style);
        xml_.writeEndElement();
        xml_.writeEndElement();
    }

    // A null picture writes nothing, not even a media part or a relationship.
    void Picture(const PreparedObject& o) {
        if (o.picture.isNull()) return;
        const EncodedPicture encoded = EncodePicture(o.picture, filter_.picturesAsPng);
        // The counter is shared across slides and pre-incremented, so names run image1, image2 and
        // onward through the whole package.
        const QString media = QStringLiteral("image%1.%2").arg(++*mediaCount_).arg(encoded.extension);
        package_.AddDefault(encoded.extension, encoded.contentType);
        package_.Add(L("ppt/media/") + media, encoded.bytes);
        // With rId1 held by the layout, the first picture on a slide gets rId2.
        const QString rid = QStringLiteral("rId%1").arg(relationships_.size() + 1);
        relationships_.push_back({rid, L(rel::Image), L("../media/") + media});

        xml_.writeStartElement(L("p:pic"));
        xml_.writeStartElement(L("p:nvPicPr"));
        xml_.writeEmptyElement(L("p:cNvPr"));
        const int id = nextId_++;
        xml_.writeAttribute(L("id"), QString::number(id));
        xml_.writeAttribute(L("name"), o.name.isEmpty() ? QStringLiteral("Picture %1").arg(id) : XmlSafe(o.name));
        xml_.writeStartElement(L("p:cNvPicPr"));
        xml_.writeEmptyElement(L("a:picLocks"));
        xml_.writeAttribute(L("noChangeAspect"), L("1"));
        xml_.writeEndElement();
        xml_.writeEmptyElement(L("p:nvPr"));
        xml_.writeEndElement();
        xml_.writeStartElement(L("p:blipFill"));
        xml_.writeEmptyElement(L("a:blip"));
        xml_.writeAttribute(L("r:embed"), rid);
        xml_.writeStartElement(L("a:stretch"));
        xml_.writeEmptyElement(L("a:fillRect"));
        xml_.writeEndElement();
        xml_.writeEndElement();
        xml_.writeStartElement(L("p:spPr"));
        // PictureRect gives the transform and the fill stretches, so the image is drawn to that
        // rectangle.
        WriteTransform(xml_, PictureRect(o));
        WritePresetGeometry(xml_, L("rect"));
        FrameOutline(o);
        xml_.writeEndElement();
        xml_.writeEndElement();
        FrameSideLines(o);
    }

    Package& package_;
    const PptxExport& filter_;
    // Points at Export's counter, which outlives every writer.
    int* mediaCount_;
    QByteArray bytes_;
    QXmlStreamWriter xml_;
    std::vector<Relationship> relationships_;
    // Starts at 2 because the shape tree holds id 1.
    int nextId_ = 2;
};

}  // namespace

bool PptxExport::Export(const PreparedReport& report, const QString& path) {
    ClearError();
    Package package;
    // Without a creator, the application name is used as the author.
    const QString author = creator.isEmpty() ? QCoreApplication::applicationName() : creator;
    package.AddStandardParts(L("ppt/presentation.xml"), exportTitle, author);

    // One slide size for the presentation: the first page's.
    QSizeF size = report.pages.empty() ? QSizeF(210 * UnitsPerMm, 297 * UnitsPerMm) : report.pages.front().size;
    // An empty report still gets a presentation, with an A4 portrait slide size and no slides.
    // Each side is clamped separately, so a page wider than MaxSlide is narrowed to it.
    const qint64 cx = std::clamp(Emu(size.width()), MinSlide, MaxSlide);
    const qint64 cy = std::clamp(Emu(size.height()), MinSlide, MaxSlide);

    int media = 0;
    const int slides = int(report.pages.size());
    // A fresh writer per slide gives each slide its own shape ids, relationships and XML buffer.
    for (int i = 0; i < slides; ++i) SlideWriter(package, *this, &media).Write(report.pages[size_t(i)], i + 1);

    // rId1 is the master. The slides follow as rId2 onward, and the remaining parts start at
    // slides + 2.
    std::vector<Relationship> relationships{
        {L("rId1"), RelType("slideMaster"), L("slideMasters/slideMaster1.xml")}};
    QByteArray presentation;
    {
        QXmlStreamWriter xml(&presentation);
        StartRoot(xml, "p:presentation");
        xml.writeAttribute(L("saveSubsetFonts"), L("1"));
        xml.writeStartElement(L("p:sldMasterIdLst"));
        xml.writeEmptyElement(L("p:sldMasterId"));
        xml.writeAttribute(L("id"), L("2147483648"));
        xml.writeAttribute(L("r:id"), L("rId1"));
        xml.writeEndElement();
        // With no slides, the slide list is left out rather than written empty.
        if (slides > 0) {
            xml.writeStartElement(L("p:sldIdLst"));
            for (int i = 0; i < slides; ++i) {
                // For three slides this gives rId2 to rId4, slide1.xml to slide3.xml, and ids 256
                // to 258.
                const QString rid = QStringLiteral("rId%1").arg(i + 2);
                relationships.push_back({rid, RelType("slide"), QStringLiteral("slides/slide%1.xml").arg(i + 1)});
                xml.writeEmptyElement(L("p:sldId"));
                xml.writeAttribute(L("id"), QString::number(256 + i));
                xml.writeAttribute(L("r:id"), rid);
            }
            xml.writeEndElement();
        }
        xml.writeEmptyElement(L("p:sldSz"));
        xml.writeAttribute(L("cx"), QString::number(cx));
        xml.writeAttribute(L("cy"), QString::number(cy));
        xml.writeEmptyElement(L("p:notesSz"));
        xml.writeAttribute(L("cx"), QString::number(cy));
        xml.writeAttribute(L("cy"), QString::number(cx));
        xml.writeEndDocument();
    }
    // After three slides the theme is rId5, presProps rId6, viewProps rId7 and tableStyles rId8.
    const int next = slides + 2;
    relationships.push_back({QStringLiteral("rId%1").arg(next), RelType("theme"), L("theme/theme1.xml")});
    relationships.push_back({QStringLiteral("rId%1").arg(next + 1), RelType("presProps"), L("presProps.xml")});
    relationships.push_back({QStringLiteral("rId%1").arg(next + 2), RelType("viewProps"), L("viewProps.xml")});
    relationships.push_back({QStringLiteral("rId%1").arg(next + 3), RelType("tableStyles"), L("tableStyles.xml")});

    package.Add(L("ppt/presentation.xml"), presentation, ContentType("presentation.main+xml"));
    package.Add(L("ppt/_rels/presentation.xml.rels"), Relationships(relationships));
    package.Add(L("ppt/slideMasters/slideMaster1.xml"), SlideMaster(), ContentType("slideMaster+xml"));
    package.Add(L("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
                Relationships({{L("rId1"), RelType("slideLayout"), L("../slideLayouts/slideLayout1.xml")},
                               {L("rId2"), RelType("theme"), L("../theme/theme1.xml")}}));
    package.Add(L("ppt/slideLayouts/slideLayout1.xml"), SlideLayout(), ContentType("slideLayout+xml"));
    package.Add(L("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
                Relationships({{L("rId1"), RelType("slideMaster"), L("../slideMasters/slideMaster1.xml")}}));
    package.Add(L("ppt/theme/theme1.xml"), Theme(), L("application/vnd.openxmlformats-officedocument.theme+xml"));

    // Writes an empty root element with the three namespace prefixes, plus a def attribute when ns
    // is given.
    auto small = [](const char* root, const char* ns) {
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        xml.writeStartDocument(L("1.0"), true);
        xml.writeStartElement(L(root));
        xml.writeAttribute(L("xmlns:a"), L(NsA));
        xml.writeAttribute(L("xmlns:r"), L(NsR));
        xml.writeAttribute(L("xmlns:p"), L(NsP));
        if (ns) xml.writeAttribute(L("def"), L(ns));
        xml.writeEndDocument();
        return bytes;
    };
    package.Add(L("ppt/presProps.xml"), small("p:presentationPr", nullptr), ContentType("presProps+xml"));
    package.Add(L("ppt/viewProps.xml"), small("p:viewPr", nullptr), ContentType("viewProps+xml"));
    package.Add(L("ppt/tableStyles.xml"), small("a:tblStyleLst", "{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}"),
                ContentType("tableStyles+xml"));

    QString error;
    // An error from writing the package becomes the filter's error.
    if (!package.Write(path, &error)) return Fail(error);
    return true;
}

}  // namespace vantora::report
