#pragma once

// What the Office Open XML exports (DOCX, PPTX) share: the zip package with
// its content types and relationships, the document properties, text made
// safe for XML, the runs of a text with simple HTML tags, pictures encoded
// for a package, and the DrawingML pieces (position, geometry, fill, outline).

#include "report/Prepared.h"

#include <QByteArray>
#include <QLineF>
#include <QString>

#include <vector>

class QXmlStreamWriter;

namespace vantora::report::ooxml {

// English Metric Units: 914400 per inch, the report's 96 units per inch.
constexpr double EmuPerUnit = 9525;
inline qint64 Emu(double units) { return qRound64(units * EmuPerUnit); }

// Text as XML 1.0 can carry it: control characters other than tab and line
// feed and non-characters dropped, lone surrogates replaced; CR LF and CR
// become LF.
QString XmlSafe(const QString& text);

// "RRGGBB" of a colour.
QString HexColor(const QColor& color);

// A stretch of a text with one look.
struct TextRun {
    enum class Script { Normal, Sub, Super };
    QString text;  // XmlSafe; may hold line feeds and tabs
    FontSpec font;
    Script script = Script::Normal;
};
// The runs of a text object: its text in its font, or, for a text with simple
// HTML tags, the pieces between the tags (<b> <i> <u> <s> <sub> <sup> <br>
// <font color=..>) with entities decoded. Unknown tags stay as they are.
std::vector<TextRun> TextRuns(const PreparedObject& text);
// The runs split into paragraphs at every line feed (empty runs dropped).
std::vector<std::vector<TextRun>> TextParagraphs(const PreparedObject& text);
// The plain text of a text object (tags of an HTML text removed).
QString PlainText(const PreparedObject& text);

// The rectangle a picture object's image takes inside its object, aspect
// ratio and centring applied.
QRectF PictureRect(const PreparedObject& picture);

struct EncodedPicture {
    QByteArray bytes;
    QString extension;    // "png" or "jpeg"
    QString contentType;  // "image/png", "image/jpeg"
};
// PNG, or JPEG when png is false and the image has no transparency.
EncodedPicture EncodePicture(const QImage& image, bool png);

// A line as DrawingML draws it: the "line" geometry goes from the top-left to
// the bottom-right corner of box, mirrored by the flips.
struct LineGeometry {
    QRectF box;
    bool flipH = false;
    bool flipV = false;
};
LineGeometry LineOf(const QLineF& line);
// A line object, or a diagonal shape, as a line.
QLineF LineOfObject(const PreparedObject& object);
bool IsDiagonal(const PreparedObject& object);
// The sides of a frame that does not go all around, as lines.
std::vector<QLineF> FrameSides(const QRectF& rect, int sides);

// DrawingML pieces, written with the "a" prefix.
void WriteTransform(QXmlStreamWriter& xml, const QRectF& box, bool flipH = false, bool flipV = false);
void WritePresetGeometry(QXmlStreamWriter& xml, const QString& preset);
QString PresetOf(ShapeKind shape);
void WriteSolidFill(QXmlStreamWriter& xml, const QColor& color);
void WriteFill(QXmlStreamWriter& xml, const QColor& color);  // a:noFill when invalid
void WriteOutline(QXmlStreamWriter& xml, const QColor& color, double width, LineStyle style);
void WriteNoOutline(QXmlStreamWriter& xml);

struct Relationship {
    QString id;
    QString type;    // full relationship type URI
    QString target;  // relative to the part's folder
};
QByteArray Relationships(const std::vector<Relationship>& relationships);

// docProps/core.xml and docProps/app.xml.
QByteArray CoreProperties(const QString& title, const QString& creator);
QByteArray AppProperties(const QString& application);

// A Latin-1 literal as text: the element and attribute names of the parts.
inline QString L(const char* text) { return QString::fromLatin1(text); }

// Name spaces every part uses.
inline const char* const NsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline const char* const NsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Relationship types are this followed by their name ("styles", "slide").
inline const char* const RelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The relationship types the exports use.
namespace rel {
inline const char* const OfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline const char* const CoreProperties =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline const char* const ExtendedProperties =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
inline const char* const Image = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
}  // namespace rel

// An Office Open XML package: parts with their content types, zipped.
class Package {
public:
    // A content type for every part whose name ends with extension.
    void AddDefault(const QString& extension, const QString& contentType);
    // A part; with a content type, that type is declared for this part alone.
    void Add(const QString& name, const QByteArray& bytes, const QString& contentType = {});
    // The package with the standard parts every export has: the package
    // relationships to mainPart, core and app properties.
    void AddStandardParts(const QString& mainPart, const QString& title, const QString& creator);
    // Zips the package into path through a temporary file; false with *error
    // (English) when it cannot be written, leaving path untouched.
    bool Write(const QString& path, QString* error) const;

private:
    struct Part {
        QString name;
        QByteArray bytes;
    };
    std::vector<Part> parts_;
    std::vector<std::pair<QString, QString>> defaults_;
    std::vector<std::pair<QString, QString>> overrides_;
};

}  // namespace vantora::report::ooxml
