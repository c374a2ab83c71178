#pragma once

// The typed view of a report definition: what the renderer, the designer and
// the grid report read and write through the tree of ReportNode.h. Property
// names and defaults are those of the .fr3 files: a property that is absent
// has the designer's default value.

#include "report/Prepared.h"
#include "report/ReportNode.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <utility>

namespace vantora::report {

enum class ObjectKind {
    Report,      // TfrxReport
    DataPage,    // TfrxDataPage
    ReportPage,  // TfrxReportPage
    DialogPage,  // TfrxDialogPage (not rendered)
    Band,
    Memo,      // TfrxMemoView
    SysMemo,   // TfrxSysMemoView
    Line,      // TfrxLineView
    Shape,     // TfrxShapeView
    Picture,   // TfrxPictureView
    Gradient,  // TfrxGradientView (rendered as a fill of its begin colour)
    CheckBox,  // TfrxCheckBoxView
    Collection,  // Datasets, Variables and their items: not objects of a page
    Unknown,   // anything else: kept, reported once when rendered
};
ObjectKind KindOf(const Node& node);

enum class BandKind {
    None,
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    ColumnHeader,
    ColumnFooter,
    Header,
    Footer,
    MasterData,
    DetailData,
    SubdetailData,  // and the deeper data bands (TfrxDataBand4..6)
    GroupHeader,
    GroupFooter,
    Child,
    Overlay,
};
BandKind BandKindOf(const Node& node);
QString BandTypeName(BandKind kind);  // "TfrxMasterData"; empty for None

struct PageSetup {
    double paperWidth = 210;  // mm, as the page stands (orientation applied)
    double paperHeight = 297;
    int paperSize = 9;  // Windows paper code; 256: custom
    bool landscape = false;
    double leftMargin = 10, rightMargin = 10, topMargin = 10, bottomMargin = 10;  // mm
    int columns = 1;
    double columnWidth = 0;  // mm
    bool endlessWidth = false;
    bool endlessHeight = false;
    bool titleBeforeHeader = true;
};
PageSetup PageSetupOf(const Node& page);
void SetPageSetup(Node& page, const PageSetup& setup);
// Paper sizes in millimetres (upright) of the common Windows paper codes; invalid for others.
QSizeF PaperSizeMm(int paperSize);

// Left, Top, Width, Height in units.
QRectF GeometryOf(const Node& node);
void SetGeometry(Node& node, const QRectF& rect);

// A Delphi colour value ("0", "16777215", "-16777192", "clNone", "clRed"):
// 0x00BBGGRR, the system colours of a Windows desktop, clNone as invalid.
QColor ColorOf(const QString& delphi, const QColor& fallback = QColor());
QString DelphiColor(const QColor& color);  // "536870911" (clNone) for an invalid colour

FontSpec FontOf(const Node& node);  // Font.Name/Height/Style/Color, ParentFont honoured
void SetFont(Node& node, const FontSpec& font);
FrameSpec FrameOf(const Node& node);  // Frame.Typ as bits or as a set "[ftLeft,ftTop]"
void SetFrame(Node& node, const FrameSpec& frame);
QColor FillOf(const Node& node);  // Fill.BackColor, else Color; invalid when none
void SetFill(Node& node, const QColor& fill);

// The kind of a TfrxShapeView (Shape skEllipse, skDiamond ...).
ShapeKind ShapeKindOf(const Node& node);
// How an object at `rect` looks on paper, from its properties: its kind and
// name; a text's font, alignment, wrap, gaps, rotation, HTML switch, frame
// and fill; a line along its longer side unless diagonal; a shape's kind and
// outline; a picture's frame, fill and fit. Texts, values and pictures are
// the caller's to fill in; objects of other classes come back as empty texts.
PreparedObject LookOf(const Node& node, const QRectF& rect);

// The memo's text (Text, or the older Memo.UTF8W / Memo.UTF8 / Memo.Text), lines split by CR LF.
QString MemoText(const Node& node);
void SetMemoText(Node& node, const QString& text);
Qt::Alignment AlignmentOf(const Node& node);  // HAlign/VAlign; haBlock reads as justify
void SetAlignment(Node& node, Qt::Alignment align);

enum class StretchMode { None, ActualHeight, MaxHeight };
StretchMode StretchOf(const Node& node);  // StretchMode smDontStretch/smActualHeight/smMaxHeight
void SetStretch(Node& node, StretchMode mode);

struct DisplayFormat {
    enum class Kind { Text, Numeric, DateTime, Boolean };
    Kind kind = Kind::Text;
    QString format;  // "%2.2f", "dd.mm.yyyy", "Nie,Tak"
    QString decimalSeparator;  // empty: the locale's
    bool operator==(const DisplayFormat&) const = default;
};
DisplayFormat DisplayFormatOf(const Node& node);
void SetDisplayFormat(Node& node, const DisplayFormat& format);
// The value written as the display format asks (Delphi Format/FormatDateTime
// conventions for the format texts); an empty format gives the value's own text.
QString FormatValue(const QVariant& value, const DisplayFormat& format, const QLocale& locale);
// The spreadsheet number format that shows the value as the display format does; empty: general.
QString SpreadsheetFormat(const DisplayFormat& format);

// The picture of a TfrxPictureView (Picture.PropData: a Delphi stream holding
// the graphic's class name and its data). PNG, JPEG and BMP decode; a metafile
// or anything unreadable gives a null image.
QImage PictureOf(const Node& node);
void SetPicture(Node& node, const QImage& image);  // stored as PNG; a null image removes it

// The data sets a report names (the Datasets items; in 3.x files the root's PropData stream).
struct ReportDataset {
    QString dataSet;  // the component ("frxDBDataset1", "FrmZapas.dsGoodList")
    QString name;     // DataSetName, what bands and [Name."FIELD"] use
    bool operator==(const ReportDataset&) const = default;
};
QList<ReportDataset> DatasetsOf(const Node& report);

// The report's variables in file order (the Variables items, or the root's PropData stream).
struct ReportVariable {
    QString category;  // the last category item before it ("Name" starting with a blank), trimmed
    QString name;
    QString value;     // an expression: "'text'", "12", "<ds."F">"
    bool operator==(const ReportVariable&) const = default;
};
QList<ReportVariable> VariablesOf(const Node& report);

// The named values of a hex PropData stream (Delphi's binary property format
// as DefineProperties writes it): integers, floats, booleans, identifiers and
// strings as themselves, binary data as QByteArray, lists as QVariantList.
// Returns false when the text is not such a stream; what was read before the
// fault is kept in *out.
bool DecodePropData(const QString& hex, QList<std::pair<QString, QVariant>>* out);

}  // namespace vantora::report
