// The typed view of a report definition: what the renderer reads from the
// properties the designer writes, and what the setters write back.

#include "report/ReportModel.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vantora::report;

namespace {

// A node with the given properties, for the accessor tables.
std::unique_ptr<Node> Make(const QString& type, const QList<std::pair<QString, QString>>& props) {
    // Each pair goes through SetProp in list order, so later checks on Props() order and size can
    // rely on what was passed here.
    auto node = std::make_unique<Node>(type);
    for (const auto& [name, value] : props) node->SetProp(name, value);
    return node;
}

// Gives the file bytes of the image in the named Qt format by saving into a QBuffer over a
// QByteArray. If the save fails, the result is simply empty bytes.
QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The hex Picture.PropData the designer writes: "Data", vaBinary, the class name, the data.
QString PictureStream(const QByteArray& className, const QByteArray& data, bool sizeFirst) {
    // The inner blob is the class name with a one-byte length in front. For classes stored with
    // sizeFirst, the data length follows as four little-endian bytes, and then the data itself.
    QByteArray inner;
    inner.append(char(className.size())).append(className);
    if (sizeFirst) {
        const quint32 n = quint32(data.size());
        // Little-endian, low byte first: 300 bytes of data is n = 0x12C, appended as 2C 01 00 00.
        for (int i = 0; i < 4; ++i) inner.append(char((n >> (8 * i)) & 0xFF));
    }
    inner.append(data);
    QByteArray stream;
    // The outer layout is the length byte 4, the property name Data, the type byte 10, the inner
    // size in four little-endian bytes, and then the inner blob.
    stream.append(char(4)).append("Data").append(char(10));
    const quint32 n = quint32(inner.size());
    for (int i = 0; i < 4; ++i) stream.append(char((n >> (8 * i)) & 0xFF));
    stream.append(inner);
    // Hex text is upper-cased. The picture test later checks written data against the prefix
    // 0444617461, which is the length byte and the name appended here.
    return QString::fromLatin1(stream.toHex().toUpper());
}

QImage TestImage() {
    // A 6 by 4 white image with one coloured pixel at (1, 2), so a round trip can be checked both
    // by size and by one exact pixel value.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(1, 2, qRgb(200, 10, 30));
    return image;
}

}  // namespace

// KindOf and BandKindOf work from the class name alone, so a bare Node carrying only a type is
// enough. Classes outside the table, such as the bar code and query views, come out Unknown, while
// Datasets and item are Collection.
TEST(ReportModelKinds, ClassNamesMapToKindsAndBands) {
    const struct {
        const char* type;
        ObjectKind kind;
        BandKind band;
    } cases[] = {
        {"TfrxReport", ObjectKind::Report, BandKind::None},
        {"TfrxDataPage", ObjectKind::DataPage, BandKind::None},
        {"TfrxReportPage", ObjectKind::ReportPage, BandKind::None},
        {"TfrxDialogPage", ObjectKind::DialogPage, BandKind::None},
        {"TfrxMasterData", ObjectKind::Band, BandKind::MasterData},
        {"TfrxDataBand5", ObjectKind::Band, BandKind::SubdetailData},
        {"TfrxGroupHeader", ObjectKind::Band, BandKind::GroupHeader},
        {"TfrxOverlay", ObjectKind::Band, BandKind::Overlay},
        {"TfrxMemoView", ObjectKind::Memo, BandKind::None},
        {"TfrxSysMemoView", ObjectKind::SysMemo, BandKind::None},
        {"TfrxGradientView", ObjectKind::Gradient, BandKind::None},
        {"TfrxBarCodeView", ObjectKind::Unknown, BandKind::None},
        {"TfrxFIBQuery", ObjectKind::Unknown, BandKind::None},
        {"Datasets", ObjectKind::Collection, BandKind::None},
        {"item", ObjectKind::Collection, BandKind::None},
    };
    for (const auto& c : cases) {
        const Node node{QString::fromLatin1(c.type)};
        // Streaming the type name labels which table row failed.
        EXPECT_EQ(KindOf(node), c.kind) << c.type;
        EXPECT_EQ(BandKindOf(node), c.band) << c.type;
    }
    // BandTypeName maps the other way, and BandKind::None has no class name, so it gives an empty
    // string.
    EXPECT_EQ(BandTypeName(BandKind::PageFooter), "TfrxPageFooter");
    EXPECT_EQ(BandTypeName(BandKind::None), "");
}

TEST(ReportModelValues, GeometryReadsDecimalCommasAndWritesPoints) {
    // The values mix a decimal comma, a dot, surrounding blanks and exponent notation with a
    // negative sign. All four must parse to the same doubles a dot-only reader would give.
    auto memo = Make("TfrxMemoView", {{"Left", "3,77953"}, {"Top", "18.89765"}, {"Width", " 718,1107 "},
                                      {"Height", "-2,685E-5"}});
    const QRectF r = GeometryOf(*memo);
    EXPECT_DOUBLE_EQ(r.left(), 3.77953);
    EXPECT_DOUBLE_EQ(r.top(), 18.89765);
    EXPECT_DOUBLE_EQ(r.width(), 718.1107);
    EXPECT_DOUBLE_EQ(r.height(), -2.685e-5);
    // With none of Left, Top, Width or Height present, every coordinate reads as zero, giving the
    // null rectangle.
    EXPECT_EQ(GeometryOf(Node("TfrxMemoView")), QRectF());  // absent: zero

    // SetGeometry writes with a dot and no trailing zeros (1.5, 20.25). It replaces Left in its
    // existing slot instead of appending, so Left stays the first property.
    SetGeometry(*memo, QRectF(1.5, 0, 100, 20.25));
    EXPECT_EQ(memo->Prop("Left"), "1.5");
    EXPECT_EQ(memo->Prop("Height"), "20.25");
    EXPECT_EQ(memo->Props().first().first, "Left");  // kept in place
}

TEST(ReportModelValues, DelphiColours) {
    // Delphi colours arrive as a decimal or $-hex integer laid out 0x00BBGGRR, as a cl name, or as
    // a negative system-colour code mapped to fixed RGB. Both the -16777201 form and the
    // 0x80000000-based form reach the same button face grey.
    const struct {
        const char* text;
        QColor expected;
    } cases[] = {
        {"0", QColor(0, 0, 0)},
        {"16777215", QColor(255, 255, 255)},
        {"255", QColor(255, 0, 0)},              // 0x00BBGGRR: red in the low byte
        {"13421772", QColor(0xCC, 0xCC, 0xCC)},
        {"15793151", QColor(0xFF, 0xFB, 0xF0)},  // clCream
        {"536870911", QColor()},                 // clNone
        {"clNone", QColor()},
        {"clRed", QColor(255, 0, 0)},
        {"clNavy", QColor(0, 0, 128)},
        {"$00FF0000", QColor(0, 0, 255)},
        {"-16777192", QColor(255, 255, 225)},  // clInfoBk
        {"-16777201", QColor(240, 240, 240)},  // clBtnFace
        {"-16777211", QColor(255, 255, 255)},  // clWindow
        {"-16777208", QColor(0, 0, 0)},        // clWindowText
        {"clBtnFace", QColor(240, 240, 240)},
        {"-2147483633", QColor(240, 240, 240)},  // the older 0x80000000 form of clBtnFace
    };
    // With no fallback argument, clNone and its number give an invalid QColor, which later code
    // treats as no colour.
    for (const auto& c : cases) EXPECT_EQ(ColorOf(c.text), c.expected) << c.text;
    // Unreadable, empty and clDefault give the fallback.
    for (const char* text : {"", "clNoSuchColour", "12abc", "536870912"})
        EXPECT_EQ(ColorOf(text, Qt::green), QColor(Qt::green)) << text;

    // DelphiColor packs red into the low byte: QColor(0x12, 0x34, 0x56) becomes 0x563412, which is
    // 5649426 in decimal.
    EXPECT_EQ(DelphiColor(QColor(255, 0, 0)), "255");
    EXPECT_EQ(DelphiColor(QColor(0x12, 0x34, 0x56)), "5649426");
    // An invalid QColor is written as clNone's number, so reading it back with ColorOf gives
    // invalid again.
    EXPECT_EQ(DelphiColor(QColor()), "536870911");
    EXPECT_EQ(ColorOf(DelphiColor(QColor(1, 2, 3))), QColor(1, 2, 3));
}

TEST(ReportModelValues, FramesAsNumbersAndSets) {
    // Frame.Typ is read either as a side bitmask or as a Delphi set literal, with or without
    // blanks after the commas. The FrameAll row with Qt::black and width 1 shows the defaults for
    // a missing colour and width.
    const struct {
        QList<std::pair<QString, QString>> props;
        FrameSpec expected;
    } cases[] = {
        {{}, FrameSpec{}},
        {{{"Frame.Typ", "15"}}, FrameSpec{FrameAll}},
        {{{"Frame.Typ", "8"}, {"Frame.Color", "255"}, {"Frame.Width", "0,5"}, {"Frame.Style", "fsDash"}},
         FrameSpec{FrameBottom, QColor(255, 0, 0), 0.5, LineStyle::Dash}},
        {{{"Frame.Typ", "[ftLeft,ftTop]"}}, FrameSpec{FrameLeft | FrameTop}},
        {{{"Frame.Typ", "[ftLeft, ftRight, ftTop, ftBottom]"}, {"Frame.Style", "fsDouble"}},
         FrameSpec{FrameAll, Qt::black, 1, LineStyle::Double}},
        {{{"Frame.Typ", "[]"}, {"Frame.Color", "clNone"}}, FrameSpec{0, QColor()}},
        {{{"Frame.Typ", "31"}}, FrameSpec{FrameAll}},  // higher bits are not sides
    };
    for (const auto& c : cases) {
        auto memo = Make("TfrxMemoView", c.props);
        const FrameSpec frame = FrameOf(*memo);
        // Printing Frame.Typ identifies the row, since the FrameSpec itself has no printer here.
        EXPECT_EQ(frame.sides, c.expected.sides) << memo->Prop("Frame.Typ").toStdString();
        EXPECT_EQ(frame.color, c.expected.color);
        EXPECT_DOUBLE_EQ(frame.width, c.expected.width);
        EXPECT_EQ(frame.style, c.expected.style);
    }
    // Written back as a number; a default frame adds nothing but Frame.Typ.
    auto memo = Make("TfrxMemoView", {{"Frame.Typ", "[ftLeft]"}});
    // Top plus Bottom is 4 plus 8 (Bottom being the 8 case above), so the set form [ftLeft] is
    // replaced by the number 12. Blue (0, 0, 255) is written as 0xFF0000, which is 16711680.
    SetFrame(*memo, FrameSpec{FrameTop | FrameBottom, QColor(0, 0, 255), 2, LineStyle::Dot});
    EXPECT_EQ(memo->Prop("Frame.Typ"), "12");
    EXPECT_EQ(memo->Prop("Frame.Color"), "16711680");
    EXPECT_EQ(memo->Prop("Frame.Style"), "fsDot");
    // FrameSpec compares with ==, so reading back must restore every field, including the Dot
    // style written as fsDot.
    EXPECT_EQ(FrameOf(*memo), (FrameSpec{12, QColor(0, 0, 255), 2, LineStyle::Dot}));
    auto plain = Make("TfrxMemoView", {});
    // A default FrameSpec writes only Frame.Typ, so a memo that started empty ends up with exactly
    // one property.
    SetFrame(*plain, FrameSpec{});
    EXPECT_EQ(plain->Props().size(), 1);
}

TEST(ReportModelValues, FontsWithStyleBitsAndParentFont) {
    // The page holds the font, and the band between page and memo has none. Reading the memo
    // therefore has to walk up past the band to reach the page.
    auto page = Make("TfrxReportPage", {{"Font.Name", "Tahoma"}, {"Font.Height", "-16"}});
    Node* band = page->AddChild("TfrxMasterData");
    Node* inherits = band->AddChild("TfrxMemoView");  // ParentFont absent: True
    Node* own = band->AddChild("TfrxMemoView");
    for (const auto& [name, value] : QList<std::pair<QString, QString>>{
             {"Font.Charset", "238"}, {"Font.Color", "255"}, {"Font.Height", "-19"},
             {"Font.Name", "Times New Roman"}, {"Font.Style", "13"}, {"ParentFont", "False"}})
        own->SetProp(name, value);

    // Font.Height is a negative pixel height at 96 dpi: -16 gives 16 × 72 / 96 = 12 points.
    const FontSpec inherited = FontOf(*inherits);
    EXPECT_EQ(inherited.family, "Tahoma");
    EXPECT_DOUBLE_EQ(inherited.pointSize, 12);
    // Font.Style 13 is 1 + 4 + 8, which is bold plus the two bits read as underline and
    // strike-out, with italic (2) clear. ParentFont False stops inheritance, so the page's Tahoma
    // is not used.
    const FontSpec f = FontOf(*own);
    EXPECT_EQ(f.family, "Times New Roman");
    EXPECT_DOUBLE_EQ(f.pointSize, 14.25);  // 19 px at 96 dpi
    EXPECT_TRUE(f.bold);
    EXPECT_FALSE(f.italic);
    EXPECT_TRUE(f.underline);
    EXPECT_TRUE(f.strikeOut);
    EXPECT_EQ(f.color, QColor(255, 0, 0));

    const struct {
        const char* style;
        bool bold, italic, underline, strikeOut;
    } styles[] = {{"0", false, false, false, false}, {"1", true, false, false, false},
                  {"2", false, true, false, false},  {"[fsBold,fsItalic]", true, true, false, false},
                  {"[fsStrikeOut]", false, false, false, true}};
    // Each style is checked both as a number and in set syntax. Font.Style is only honoured
    // because ParentFont is False.
    for (const auto& s : styles) {
        auto memo = Make("TfrxMemoView", {{"ParentFont", "False"}, {"Font.Style", s.style}});
        const FontSpec font = FontOf(*memo);
        EXPECT_EQ(font.bold, s.bold) << s.style;
        EXPECT_EQ(font.italic, s.italic) << s.style;
        EXPECT_EQ(font.underline, s.underline) << s.style;
        EXPECT_EQ(font.strikeOut, s.strikeOut) << s.style;
    }

    // No font anywhere: the designer's Arial 13 px black.
    FontSpec designerDefault;
    // Arial at 13 px is 13 × 72 / 96 = 9.75 points. Every other field must equal what a default
    // FontSpec holds for FontOf to compare equal.
    designerDefault.pointSize = 9.75;
    EXPECT_EQ(FontOf(Node("TfrxMemoView")), designerDefault);
    // Written back in pixels, taking itself off the parent's font; read back the same.
    FontSpec set;
    set.family = "Courier New";
    set.pointSize = 9;
    set.italic = true;
    set.color = QColor(0, 128, 0);
    // SetFont turns 9 points back into 9 × 96 / 72 = 12 px, stored negative. It writes italic as
    // style bit 2 and sets ParentFont False, so the page font stops applying to this memo.
    SetFont(*inherits, set);
    EXPECT_EQ(inherits->Prop("Font.Height"), "-12");
    EXPECT_EQ(inherits->Prop("Font.Style"), "2");
    EXPECT_EQ(inherits->Prop("ParentFont"), "False");
    EXPECT_EQ(FontOf(*inherits), set);

    // ToQFont carries the fractional point size and the style flags over into a QFont.
    const QFont qfont = f.ToQFont();
    EXPECT_EQ(qfont.family(), "Times New Roman");
    EXPECT_DOUBLE_EQ(qfont.pointSizeF(), 14.25);
    EXPECT_TRUE(qfont.bold() && qfont.underline() && qfont.strikeOut() && !qfont.italic());
}

TEST(ReportModelValues, PageSetupWithOrientationPaperCodesAndDefaults) {
    // Missing properties give A4 portrait (code 9, 210 × 297 mm), 10 mm margins and one column. A
    // known PaperSize without dimensions takes its size from the code's table, swapped for
    // landscape: code 8 gives 297 × 420, and code 11 in landscape gives 210 × 148. Columns 0 reads
    // as 1.
    const struct {
        QList<std::pair<QString, QString>> props;
        double width, height;
        int paperSize;
        bool landscape;
        double left, top;
        int columns;
    } cases[] = {
        {{}, 210, 297, 9, false, 10, 10, 1},
        {{{"Orientation", "poLandscape"}, {"PaperWidth", "297"}, {"PaperHeight", "210"}, {"PaperSize", "9"}},
         297, 210, 9, true, 10, 10, 1},
        {{{"Orientation", "poLandscape"}, {"PaperWidth", "279.4"}, {"PaperHeight", "215.9"}, {"PaperSize", "1"},
          {"LeftMargin", "12,5"}, {"TopMargin", "0"}},
         279.4, 215.9, 1, true, 12.5, 0, 1},
        {{{"PaperSize", "8"}}, 297, 420, 8, false, 10, 10, 1},     // size from the paper code
        {{{"PaperSize", "11"}, {"Orientation", "poLandscape"}}, 210, 148, 11, true, 10, 10, 1},
        {{{"PaperWidth", "190"}, {"PaperHeight", "297"}, {"PaperSize", "256"}, {"Columns", "8"},
          {"ColumnWidth", "25"}},
         190, 297, 256, false, 10, 10, 8},
        {{{"Columns", "0"}}, 210, 297, 9, false, 10, 10, 1},
    };
    for (const auto& c : cases) {
        auto page = Make("TfrxReportPage", c.props);
        const PageSetup s = PageSetupOf(*page);
        // The trace puts size and paper code on any failing expectation, since the rows have no
        // name.
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " code " << c.paperSize);
        EXPECT_DOUBLE_EQ(s.paperWidth, c.width);
        EXPECT_DOUBLE_EQ(s.paperHeight, c.height);
        EXPECT_EQ(s.paperSize, c.paperSize);
        EXPECT_EQ(s.landscape, c.landscape);
        EXPECT_DOUBLE_EQ(s.leftMargin, c.left);
        EXPECT_DOUBLE_EQ(s.topMargin, c.top);
        EXPECT_EQ(s.columns, c.columns);
        // TitleBeforeHeader is absent in every row, and absence reads as true.
        EXPECT_TRUE(s.titleBeforeHeader);
    }
    // Code 256 has no table entry, so its size is invalid and only PaperWidth and PaperHeight
    // describe the paper.
    EXPECT_EQ(PaperSizeMm(9), QSizeF(210, 297));
    EXPECT_FALSE(PaperSizeMm(256).isValid());

    // Written back and read again; portrait adds no Orientation, defaults add no flags.
    auto page = Make("TfrxReportPage", {});
    PageSetup setup;
    setup.paperWidth = 297;
    setup.paperHeight = 420;
    setup.paperSize = 8;
    setup.leftMargin = 15.5;
    setup.columns = 2;
    setup.columnWidth = 90;
    setup.titleBeforeHeader = false;
    // SetPageSetup writes only what differs from the defaults: no Orientation for portrait and no
    // EndlessHeight flag. It does write TitleBeforeHeader False because that value is not the
    // default.
    SetPageSetup(*page, setup);
    EXPECT_FALSE(page->Has("Orientation"));
    EXPECT_FALSE(page->Has("EndlessHeight"));
    EXPECT_EQ(page->Prop("LeftMargin"), "15.5");
    EXPECT_EQ(page->Prop("TitleBeforeHeader"), "False");
    const PageSetup back = PageSetupOf(*page);
    EXPECT_EQ(back.paperSize, 8);
    EXPECT_DOUBLE_EQ(back.paperHeight, 420);
    EXPECT_DOUBLE_EQ(back.leftMargin, 15.5);
    EXPECT_EQ(back.columns, 2);
    EXPECT_FALSE(back.titleBeforeHeader);
    // Switching to landscape adds Orientation on the same node, so one node can be rewritten
    // repeatedly.
    setup.landscape = true;
    SetPageSetup(*page, setup);
    EXPECT_EQ(page->Prop("Orientation"), "poLandscape");
}

TEST(ReportModelValues, MemoTextAlignmentStretchFillAndDisplayFormat) {
    // The text in its several homes, CR LF turned into line feeds.
    const struct {
        const char* prop;
        const char* stored;
        const char* text;
    } texts[] = {
        {"Text", "a\r\nb", "a\nb"},
        {"Text", "[Page#]\r\n", "[Page#]\n"},  // Text keeps what it holds
        {"Memo.UTF8W", "Zażółć\r\n", "Zażółć"},  // a string list's closing line break
        {"Memo.UTF8", "x\r\ny\r\n", "x\ny"},
        {"Memo.Text", "one\r\n", "one"},
    };
    for (const auto& t : texts) {
        auto memo = Make("TfrxMemoView", {{t.prop, QString::fromUtf8(t.stored)}});
        EXPECT_EQ(MemoText(*memo), QString::fromUtf8(t.text)) << t.prop;
        // SetMemoText writes back into the property the text came from and restores CR LF and the
        // dropped closing break. The stored string comes back identical, with no second property
        // added.
        SetMemoText(*memo, MemoText(*memo));
        EXPECT_EQ(memo->Prop(t.prop), QString::fromUtf8(t.stored)) << t.prop;  // same home, same text
        EXPECT_EQ(memo->Props().size(), 1);
    }
    // A memo with none of the text properties reads as an empty string.
    EXPECT_EQ(MemoText(Node("TfrxMemoView")), "");

    // Missing HAlign and VAlign read as left and top. haBlock maps to justified text.
    const struct {
        const char* h;
        const char* v;
        Qt::Alignment align;
    } aligns[] = {
        {nullptr, nullptr, Qt::AlignLeft | Qt::AlignTop},
        {"haRight", "vaCenter", Qt::AlignRight | Qt::AlignVCenter},
        {"haCenter", "vaBottom", Qt::AlignHCenter | Qt::AlignBottom},
        {"haBlock", "vaTop", Qt::AlignJustify | Qt::AlignTop},
    };
    for (const auto& a : aligns) {
        auto memo = Make("TfrxMemoView", {});
        if (a.h) memo->SetProp("HAlign", a.h);
        if (a.v) memo->SetProp("VAlign", a.v);
        EXPECT_EQ(AlignmentOf(*memo), a.align) << (a.h ? a.h : "default");
        auto written = Make("TfrxMemoView", {});
        // SetAlignment writes nothing for left and top, which is why the default row leaves the
        // property list empty.
        SetAlignment(*written, a.align);
        EXPECT_EQ(AlignmentOf(*written), a.align);
        if (!a.h) EXPECT_TRUE(written->Props().isEmpty());
    }

    // A missing StretchMode reads as None. Written modes use the sm prefix, as the designer does.
    EXPECT_EQ(StretchOf(Node("TfrxMemoView")), StretchMode::None);
    EXPECT_EQ(StretchOf(*Make("TfrxMemoView", {{"StretchMode", "smMaxHeight"}})), StretchMode::MaxHeight);
    auto stretched = Make("TfrxMemoView", {});
    SetStretch(*stretched, StretchMode::ActualHeight);
    EXPECT_EQ(stretched->Prop("StretchMode"), "smActualHeight");

    // Fill: Fill.BackColor before the older Color; clNone and absent are no fill.
    EXPECT_FALSE(FillOf(Node("TfrxMemoView")).isValid());
    // Fill.BackColor is consulted before Color, so its clNone hides the red Color and the memo has
    // no fill.
    EXPECT_FALSE(FillOf(*Make("TfrxMemoView", {{"Fill.BackColor", "536870911"}, {"Color", "255"}})).isValid());
    // Color alone still fills, and system colour codes are mapped here too.
    EXPECT_EQ(FillOf(*Make("TfrxMemoView", {{"Color", "-16777192"}})), QColor(255, 255, 225));
    auto older = Make("TfrxMemoView", {{"Color", "536870911"}});
    // A node that already uses Color keeps using it: green 0x00FF00 is written there as 65280, and
    // no Fill.BackColor is added.
    SetFill(*older, QColor(0, 255, 0));
    EXPECT_EQ(older->Prop("Color"), "65280");
    EXPECT_FALSE(older->Has("Fill.BackColor"));
    auto newer = Make("TfrxMemoView", {});
    // An invalid colour writes nothing. A real colour on a node with neither property goes to
    // Fill.BackColor, so blue is written as 16711680.
    SetFill(*newer, QColor());
    EXPECT_TRUE(newer->Props().isEmpty());
    SetFill(*newer, QColor(0, 0, 255));
    EXPECT_EQ(newer->Prop("Fill.BackColor"), "16711680");

    // DisplayFormat reads Kind, FormatStr and DecimalSeparator together; with all three missing it
    // equals a default DisplayFormat.
    const auto numeric = Make("TfrxMemoView", {{"DisplayFormat.DecimalSeparator", ","},
                                               {"DisplayFormat.FormatStr", "%2.2n"},
                                               {"DisplayFormat.Kind", "fkNumeric"}});
    EXPECT_EQ(DisplayFormatOf(*numeric), (DisplayFormat{DisplayFormat::Kind::Numeric, "%2.2n", ","}));
    EXPECT_EQ(DisplayFormatOf(Node("TfrxMemoView")), DisplayFormat{});
    auto dated = Make("TfrxMemoView", {});
    const DisplayFormat date{DisplayFormat::Kind::DateTime, "dd.mm.yyyy", {}};
    // An empty separator is not written, so a date format adds no DecimalSeparator property.
    SetDisplayFormat(*dated, date);
    EXPECT_EQ(DisplayFormatOf(*dated), date);
    EXPECT_FALSE(dated->Has("DisplayFormat.DecimalSeparator"));
}

TEST(ReportModelPictures, DecodesTheGraphicClassesAndStoresPng) {
    // Classes differ in whether a four-byte size precedes the data (sizeFirst). Formats Qt can
    // read decode to the original size. The metafile bytes and the broken PNG must give a null
    // image rather than a failure.
    const QImage image = TestImage();
    const struct {
        const char* className;
        QByteArray data;
        bool sizeFirst;
        bool decodes;
    } cases[] = {
        {"TPNGObject", Encoded(image, "PNG"), false, true},
        {"TdxPNGImage", Encoded(image, "PNG"), false, true},
        {"TJPEGImage", Encoded(image, "JPEG"), true, true},
        {"TBitmap", Encoded(image, "BMP"), true, true},
        {"TMetafile", QByteArray("\xD7\xCD\xC6\x9A\0\0\0\0", 8), true, false},
        {"TPNGObject", QByteArray("\x89PNG broken"), false, false},
    };
    for (const auto& c : cases) {
        auto picture = Make("TfrxPictureView", {{"Picture.PropData", PictureStream(c.className, c.data, c.sizeFirst)}});
        const QImage decoded = PictureOf(*picture);
        // decoded is compared by nullness only, so a wrong but non-null image would still need the
        // size check below to be caught.
        EXPECT_EQ(!decoded.isNull(), c.decodes) << c.className;
        if (c.decodes) EXPECT_EQ(decoded.size(), image.size()) << c.className;
    }
    // A missing property, a stream that stops early and text that is not hex all give a null
    // image.
    EXPECT_TRUE(PictureOf(Node("TfrxPictureView")).isNull());
    EXPECT_TRUE(PictureOf(*Make("TfrxPictureView", {{"Picture.PropData", "04446174"}})).isNull());  // cut short
    EXPECT_TRUE(PictureOf(*Make("TfrxPictureView", {{"Picture.PropData", "not hex"}})).isNull());

    auto picture = Make("TfrxPictureView", {});
    // SetPicture stores the image under Picture.PropData in the layout PictureStream builds, so
    // PictureOf can read it back.
    SetPicture(*picture, image);
    const QImage back = PictureOf(*picture);
    ASSERT_FALSE(back.isNull());
    // Converting to RGB32 first makes the pixel check independent of the format the stored image
    // decodes to.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32).pixel(1, 2), qRgb(200, 10, 30));
    EXPECT_TRUE(picture->Prop("Picture.PropData").startsWith("0444617461"));  // "Data"
    // Setting a null image removes Picture.PropData instead of storing an empty stream.
    SetPicture(*picture, QImage());
    EXPECT_FALSE(picture->Has("Picture.PropData"));
}

TEST(ReportModelCollections, DatasetsAndVariablesFromItemsAndFromPropData) {
    // Variables is a flat item list: a Name starting with a blank opens a category, with the blank
    // trimmed. Items after it belong to that category until the next one, so Nazwa and Rok fall
    // under Firma and X under Inne. Values are kept exactly as written, quotes included.
    Node report("TfrxReport");
    Node* datasets = report.AddChild("Datasets");
    Node* item = datasets->AddChild("item");
    item->SetProp("DataSet", "frxDBDataset1");
    item->SetProp("DataSetName", "Q_DBWAR");
    Node* variables = report.AddChild("Variables");
    for (const auto& [name, value] : QList<std::pair<QString, QString>>{
             {" Firma", ""}, {"Nazwa", "'ORBIT'"}, {"Rok", "2024"}, {" Inne", ""}, {"X", "<a.\"B\">"}}) {
        Node* v = variables->AddChild("item");
        v->SetProp("Name", name);
        // Category items get no Value property at all, matching how the rows with empty values are
        // skipped.
        if (!value.isEmpty()) v->SetProp("Value", value);
    }
    EXPECT_EQ(DatasetsOf(report), (QList<ReportDataset>{{"frxDBDataset1", "Q_DBWAR"}}));
    EXPECT_EQ(VariablesOf(report), (QList<ReportVariable>{
                                       {"Firma", "Nazwa", "'ORBIT'"}, {"Firma", "Rok", "2024"}, {"Inne", "X", "<a.\"B\">"}}));

    // A 3.x root: Left/Top, Datasets and Variables in the PropData stream
    // (short and long strings, nested lists, as the designer writes them).
    QByteArray stream;
    // Writes a property or short name: one length byte, then the characters.
    const auto name = [&](const char* n) { stream.append(char(strlen(n))).append(n); };
    // Writes a long string: type byte 12, a four-byte little-endian length, then the bytes.
    const auto lstring = [&](const QByteArray& s) {
        stream.append(char(12));
        const quint32 n = quint32(s.size());
        for (int i = 0; i < 4; ++i) stream.append(char((n >> (8 * i)) & 0xFF));
        stream.append(s);
    };
    name("Left");
    // 504 is 0x01F8, written low byte first as F8 01 after the type byte.
    stream.append(char(3)).append("\xF8\x01", 2);  // vaInt16 504
    name("Top");
    // Type byte 2 carries one data byte, here 36, which later reads as Top.
    stream.append(char(2)).append(char(36));  // vaInt8
    name("Datasets");
    // As built here, each list opens with 1, each item opens with 1 and ends with 0, and a final 0
    // closes the list. The first item carries one long string of attribute text.
    stream.append(char(1)).append(char(1));
    lstring(" DataSet=\"FrmZapas.dsGoodList\" DataSetName=\"dsGoodList\"");
    // The second item uses type 6 with a one-byte length, so both the short and the long string
    // form are parsed.
    stream.append(char(0)).append(char(1)).append(char(6));
    const QByteArray second = " DataSet=\"b\" DataSetName=\"Second\"";
    stream.append(char(second.size())).append(second);
    stream.append(char(0)).append(char(0));
    name("Variables");
    stream.append(char(1)).append(char(1));
    // A category on its own, followed by one variable whose value uses numeric character
    // references.
    lstring(" Name=\" Cat\"");
    stream.append(char(0)).append(char(1));
    lstring(" Name=\"Title\" Value=\"&#39;x&#39; + &#34;y&#34;\"");
    stream.append(char(0)).append(char(0));
    name("Style");
    // Style is an empty list: the open byte followed straight away by the close byte.
    stream.append(char(1)).append(char(0));
    Node old("TfrxReport");
    // The whole stream is stored as upper-case hex in the root's PropData, where DatasetsOf,
    // VariablesOf and GeometryOf all find it without any child nodes.
    old.SetProp("PropData", QString::fromLatin1(stream.toHex().toUpper()));
    // Dataset and variable entries come from the attribute text inside the strings. The Title
    // value's references decode to quote characters.
    EXPECT_EQ(DatasetsOf(old), (QList<ReportDataset>{{"FrmZapas.dsGoodList", "dsGoodList"}, {"b", "Second"}}));
    ASSERT_EQ(VariablesOf(old).size(), 1);
    EXPECT_EQ(VariablesOf(old)[0].category, "Cat");
    EXPECT_EQ(VariablesOf(old)[0].value, "'x' + \"y\"");
    EXPECT_EQ(GeometryOf(old), QRectF(504, 36, 0, 0));

    QList<std::pair<QString, QVariant>> values;
    // Five top-level values: Left, Top, Datasets, Variables and Style.
    EXPECT_TRUE(DecodePropData(old.Prop("PropData"), &values));
    EXPECT_EQ(values.size(), 5);
    values.clear();
    // 60 hex characters are 30 bytes. Left takes 8, Top 6, and the Datasets name and two list
    // bytes 11, so byte 30 is the end of the first long string's header. Decoding fails but keeps
    // the two values read before the cut.
    EXPECT_FALSE(DecodePropData(old.Prop("PropData").left(60), &values));  // cut inside Datasets
    EXPECT_EQ(values.size(), 2);  // what came before the cut
    // A G is not a hex digit, so decoding fails at once.
    EXPECT_FALSE(DecodePropData("0G", &values));
    EXPECT_TRUE(DatasetsOf(Node("TfrxReport")).isEmpty());
}

// Reading and writing the .fr3 text -------------------------------------------

namespace {

// Same class names, properties in the same order and children, all the way down.
::testing::AssertionResult SameTree(const Node& a, const Node& b, const QString& path = {}) {
    // The path builds up as /Type[Name] per level, so a failure message names the node where the
    // trees part.
    const QString here = path + "/" + a.Type() + "[" + a.Name() + "]";
    if (a.Type() != b.Type())
        return ::testing::AssertionFailure() << here.toStdString() << " vs " << b.Type().toStdString();
    // Props are compared in order. value(i) yields an empty pair past the end, so lists of
    // different length still report the first index where they differ.
    if (a.Props() != b.Props()) {
        for (qsizetype i = 0; i < std::max(a.Props().size(), b.Props().size()); ++i)
            if (a.Props().value(i) != b.Props().value(i))
                return ::testing::AssertionFailure() << here.toStdString() << " property "
                                                     << a.Props().value(i).first.toStdString() << "="
                                                     << a.Props().value(i).second.toStdString() << " vs "
                                                     << b.Props().value(i).first.toStdString() << "="
                                                     << b.Props().value(i).second.toStdString();
    }
    if (a.Children().size() != b.Children().size())
        return ::testing::AssertionFailure() << here.toStdString() << " has " << a.Children().size() << " vs "
                                             << b.Children().size() << " children";
    for (size_t i = 0; i < a.Children().size(); ++i)
        if (auto r = SameTree(*a.Children()[i], *b.Children()[i], here); !r) return r;
    return ::testing::AssertionSuccess();
}

int CountKind(const Node& node, std::initializer_list<ObjectKind> kinds) {
    int n = std::find(kinds.begin(), kinds.end(), KindOf(node)) != kinds.end() ? 1 : 0;
    for (const auto& child : node.Children()) n += CountKind(*child, kinds);
    return n;
}

int CountType(const Node& node, const QString& type) {
    int n = node.Type() == type ? 1 : 0;
    for (const auto& child : node.Children()) n += CountType(*child, type);
    return n;
}

// A failed read marks the test failed through EXPECT but still returns the document, so callers
// can use ASSERT on root to stop the test.
Document Read(const QByteArray& bytes) {
    Document document;
    QString error;
    EXPECT_TRUE(ReadFr3(bytes, document, &error)) << error.toStdString();
    return document;
}

// Our own small template: an unknown object with a child, odd properties,
// texts that need escaping, a decimal comma and a designer's INI tail.
const char kFixture[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<TfrxReport Version=\"6.9.15\" ScriptText.Text=\"begin&#13;&#10;end.\" Zz.Custom=\"  spaced  \">\n"
    "  <Datasets>\n"
    "    <item DataSet=\"frxDBDataset1\" DataSetName=\"Q_DBWAR\"/>\n"
    "  </Datasets>\n"
    "  <TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\"/>\n"
    "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">\n"
    "    <TfrxMasterData Name=\"MasterData1\" Height=\"18,89765\" Top=\"18,9\" DataSetName=\"Q_DBWAR\">\n"
    "      <TfrxMemoView Name=\"Memo1\" Left=\"3,77953\" Top=\"0\" Width=\"100\" Height=\"18\" "
    "Text=\"Warstwa: [Q_DBWAR.&#34;WARSTWA&#34;] &#60;b&#62; &amp; &#38; &apos;ż&apos;&#13;&#10;&#9;druga\"/>\n"
    "      <TfrxRichView Name=\"Rich1\" Left=\"0\" RichEdit.PropData=\"0A0B\" Odd.Property=\"a&#9;b\">\n"
    "        <TfrxWhatever Deep=\"1\"/>\n"
    "      </TfrxRichView>\n"
    "    </TfrxMasterData>\n"
    "  </TfrxReportPage>\n"
    "</TfrxReport>\n"
    "[Form4.TfrxObjectInspector]\r\nSplit1=75\r\n";

}  // namespace

TEST(Fr3ReadWrite, HandWrittenTemplateRoundTripsWithUnknownObjects) {
    // The fixture holds an unknown class with its own child, entity-escaped text, a decimal comma
    // and an INI-style block after the closing root tag.
    Document doc = Read(kFixture);
    ASSERT_TRUE(doc.root);
    // Find locates nodes by their Name property anywhere below the root.
    const Node* memo = doc.root->Find("Memo1");
    ASSERT_TRUE(memo);
    EXPECT_EQ(MemoText(*memo), QString::fromUtf8("Warstwa: [Q_DBWAR.\"WARSTWA\"] <b> & & 'ż'\n\tdruga"));
    EXPECT_DOUBLE_EQ(GeometryOf(*memo).left(), 3.77953);
    // Reading parses the comma for GeometryOf but leaves the stored text untouched.
    EXPECT_EQ(memo->Prop("Left"), "3,77953");  // kept as the designer wrote it
    // Leading and trailing blanks inside an attribute value survive reading.
    EXPECT_EQ(doc.root->Prop("Zz.Custom"), "  spaced  ");
    EXPECT_EQ(DatasetsOf(*doc.root), (QList<ReportDataset>{{"frxDBDataset1", "Q_DBWAR"}}));
    const Node* rich = doc.root->Find("Rich1");
    ASSERT_TRUE(rich);
    // An unrecognised class is still kept as a node, with its properties and children.
    EXPECT_EQ(KindOf(*rich), ObjectKind::Unknown);
    EXPECT_EQ(rich->Prop("Odd.Property"), "a\tb");
    ASSERT_EQ(rich->Children().size(), 1u);
    // trailing starts with the newline after the closing root tag and keeps the CR LF pairs.
    // Reading it also leaves a note.
    EXPECT_EQ(doc.trailing, "\n[Form4.TfrxObjectInspector]\r\nSplit1=75\r\n");
    EXPECT_TRUE(doc.notes.join("\n").contains("after the report's root")) << doc.notes.join("\n").toStdString();

    // The writer uses numeric references: both &amp; and &#38; become &#38; and &apos; becomes a
    // plain apostrophe. Quote, angle brackets, CR LF and tab are escaped, while unknown objects
    // keep their attribute order and two-space indentation per level.
    const QByteArray first = WriteFr3(doc);
    EXPECT_TRUE(first.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\""));
    EXPECT_TRUE(first.contains("Text=\"Warstwa: [Q_DBWAR.&#34;WARSTWA&#34;] &#60;b&#62; &#38; &#38; 'ż'&#13;&#10;&#9;druga\""))
        << first.toStdString();
    EXPECT_TRUE(first.contains("      <TfrxRichView Name=\"Rich1\" Left=\"0\" RichEdit.PropData=\"0A0B\" "
                               "Odd.Property=\"a&#9;b\">\n        <TfrxWhatever Deep=\"1\"/>\n"));
    // trailing is written directly after the closing tag. Its own leading newline supplies the
    // line break, so nothing is added.
    EXPECT_TRUE(first.endsWith("</TfrxReport>\n[Form4.TfrxObjectInspector]\r\nSplit1=75\r\n"));
    Document again = Read(first);
    ASSERT_TRUE(again.root);
    EXPECT_TRUE(SameTree(*doc.root, *again.root));
    EXPECT_EQ(again.trailing, doc.trailing);
    // Writing what was read from written output gives identical bytes, so repeated saves do not
    // drift.
    EXPECT_EQ(WriteFr3(again), first);

    // Properties set through the accessors are written so that they read back.
    Node* page = again.root->Find("Page1");
    // AddChild appends under the band, and the new memo is then given a name, text and geometry
    // through the setters.
    Node* added = again.root->Find("MasterData1")->AddChild("TfrxMemoView");
    added->SetProp("Name", "Memo2");
    // The text contains quotes, a line feed and angle brackets, which the writer must escape for
    // it to read back exactly.
    SetMemoText(*added, "a\"b\"\n<c>");
    SetGeometry(*added, QRectF(0.5, 1, 2, 3));
    PageSetup landscape = PageSetupOf(*page);
    landscape.landscape = true;
    SetPageSetup(*page, landscape);
    // The whole tree, including the landscape Orientation just written, must survive a write and a
    // second read.
    Document third = Read(WriteFr3(again));
    EXPECT_TRUE(SameTree(*again.root, *third.root));
    EXPECT_EQ(MemoText(*third.root->Find("Memo2")), "a\"b\"\n<c>");
}

TEST(Fr3ReadWrite, AnsiAttributesInAFileDeclaredUtf8AreReadInTheRightCodePage) {
    // "Zażółć" and "Привет" in their ANSI code pages, inside files that say UTF-8.
    const QByteArray polish1250("Za\xBF\xF3\xB3\xE6");
    const QByteArray russian1251("\xCF\xF0\xE8\xE2\xE5\xF2");
    const struct {
        const char* what;
        QByteArray bytes;
        QString expected;
        const char* codePage;
    } cases[] = {
        {"charset 238 names 1250",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ReportOptions.Name=\"" + polish1250 +
             "\"><TfrxMemoView Font.Charset=\"238\" Text=\"x\"/></TfrxReport>",
         QString::fromUtf8("Zażółć"), "windows-1250"},
        {"charset 204 names 1251",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ReportOptions.Name=\"" + russian1251 +
             "\"><TfrxMemoView Font.Charset=\"204\"/></TfrxReport>",
         QString::fromUtf8("Привет"), "windows-1251"},
        {"default charset, Cyrillic UTF-8 elsewhere",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ReportOptions.Name=\"" + russian1251 +
             "\"><TfrxMemoView Font.Charset=\"1\" Text=\"" + QString::fromUtf8("Цена").toUtf8() + "\"/></TfrxReport>",
         QString::fromUtf8("Привет"), "windows-1251"},
        {"no hints, the bytes are words of high letters",
         "<TfrxReport ReportOptions.Name=\"" + russian1251 + "\"/>", QString::fromUtf8("Привет"), "windows-1251"},
        {"no hints, Polish letters",
         "<TfrxReport ReportOptions.Name=\"" + polish1250 + "\"/>", QString::fromUtf8("Zażółć"), "windows-1250"},
        {"no hints, Western",
         "<TfrxReport ReportOptions.Name=\"Caf\xE9 \xE0 la carte\"/>", QString::fromUtf8("Café à la carte"),
         "windows-1252"},
        {"declared windows-1250",
         "<?xml version=\"1.0\" encoding=\"windows-1250\"?><TfrxReport ReportOptions.Name=\"" + polish1250 + "\"/>",
         QString::fromUtf8("Zażółć"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc = Read(c.bytes);
        ASSERT_TRUE(doc.root);
        EXPECT_EQ(doc.root->Prop("ReportOptions.Name"), c.expected);
        if (c.codePage) {
            ASSERT_EQ(doc.notes.size(), 1) << doc.notes.join("\n").toStdString();
            EXPECT_TRUE(doc.notes[0].contains(c.codePage)) << doc.notes[0].toStdString();
        } else {
            EXPECT_TRUE(doc.notes.isEmpty());
        }
        // Written back as UTF-8 that reads the same without any repair.
        const QByteArray written = WriteFr3(doc);
        Document again = Read(written);
        EXPECT_EQ(again.root->Prop("ReportOptions.Name"), c.expected);
        EXPECT_TRUE(again.notes.isEmpty());
    }
}

TEST(Fr3ReadWrite, BadInputFailsWithAMessage) {
    // Every row must fail with an error containing its phrase. The document passed in, built by
    // NewReport so it holds Page1, must keep its old root.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"empty", QByteArray(), "empty"},
        {"blanks", "  \r\n\t ", "empty"},
        {"not XML", "this is not a template", "not readable XML"},
        {"binary", QByteArray("\x00\x01\x02\xFF\xFE\x03", 6), "not readable XML"},
        {"another root", "<?xml version=\"1.0\"?><Report><TfrxReportPage/></Report>", "root element is <Report>"},
        {"declaration only", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", "holds no report"},
        {"cut short", "<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxMemoView", "not readable XML"},
        {"unclosed", "<TfrxReport><TfrxReportPage Name=\"Page1\">", "not readable XML"},
        {"crossed elements", "<TfrxReport><TfrxReportPage></TfrxReport></TfrxReportPage>", "not readable XML"},
        {"doubled attribute", "<TfrxReport Name=\"a\" Name=\"b\"/>", "not readable XML"},
        {"bad reference", "<TfrxReport Name=\"&nope;\"/>", "not readable XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc = NewReport();
        QString error;
        EXPECT_FALSE(ReadFr3(c.bytes, doc, &error));
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        ASSERT_TRUE(doc.root);  // the document given is left as it was
        EXPECT_TRUE(doc.root->Find("Page1"));
        // A null error pointer is accepted, and the read still fails.
        EXPECT_FALSE(ReadFr3(c.bytes, doc, nullptr));  // no message wanted: no crash
    }
}

TEST(Fr3ReadWrite, NewReportIsAnEmptyA4ReportThatRoundTrips) {
    // NewReport gives a Report root with a data page and then a report page. The page is A4
    // portrait, with Arial at -13 px and PascalScript as the script language.
    const Document doc = NewReport();
    ASSERT_TRUE(doc.root);
    EXPECT_EQ(KindOf(*doc.root), ObjectKind::Report);
    ASSERT_EQ(doc.root->Children().size(), 2u);
    EXPECT_EQ(KindOf(*doc.root->Children()[0]), ObjectKind::DataPage);
    const Node& page = *doc.root->Children()[1];
    EXPECT_EQ(KindOf(page), ObjectKind::ReportPage);
    const PageSetup setup = PageSetupOf(page);
    EXPECT_EQ(setup.paperSize, 9);
    EXPECT_FALSE(setup.landscape);
    EXPECT_DOUBLE_EQ(setup.paperWidth, 210);
    EXPECT_DOUBLE_EQ(setup.bottomMargin, 10);
    EXPECT_EQ(page.Prop("Font.Height"), "-13");
    EXPECT_EQ(FontOf(page).family, "Arial");
    EXPECT_EQ(doc.root->Prop("ScriptLanguage"), "PascalScript");

    const QByteArray written = WriteFr3(doc);
    Document again = Read(written);
    EXPECT_TRUE(SameTree(*doc.root, *again.root));
    EXPECT_TRUE(again.trailing.isEmpty());
    EXPECT_TRUE(again.notes.isEmpty());
    // Writing, reading and writing again gives the same bytes, with no trailing text and no notes.
    EXPECT_EQ(WriteFr3(again), written);
    // A document without a root writes an empty report rather than nothing.
    Document empty;
    Document fromEmpty = Read(WriteFr3(empty));
    ASSERT_TRUE(fromEmpty.root);
    EXPECT_TRUE(fromEmpty.root->Children().empty());
}
