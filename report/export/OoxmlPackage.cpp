/*
 * Builds the pieces the Office Open XML exports share and zips them into a package. TextRuns turns
 * a text object's text, or its simple HTML tags, into runs of one font and script, through a
 * TagState that counts open tags and a stack of font colours. TextParagraphs and PlainText are
 * built on those runs. The DrawingML writers emit transform, geometry, fill and outline elements
 * into a caller's QXmlStreamWriter. Package collects parts and content types, and Write zips them
 * in memory with libzip before handing the bytes to WriteFileAtomically.
 */
#include "report/export/OoxmlPackage.h"

#include "report/ExportFilter.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageWriter>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <zip.h>

#include <memory>

namespace vantora::report::ooxml {

namespace {


// Tab and line feed are the only controls let through; carriage return is below 0x20 and is
// refused, so XmlSafe turns it into a line feed before this check.
bool IsXmlChar(char32_t c) {
    if (c == 0x9 || c == 0xA) return true;
    if (c < 0x20) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF;
}

// Tag parsing for texts with simple HTML tags.
struct TagState {
    // Nesting depths rather than flags, so "<b><b>x</b>y</b>" keeps "y" bold until the last
    // closing tag brings bold back to zero.
    int bold = 0, italic = 0, underline = 0, strike = 0, sub = 0, sup = 0;
    // One entry per open <font>, invalid when the tag named no readable colour, so each </font>
    // pops the entry its own tag pushed.
    std::vector<QColor> colors;
};

// Named entities match case-insensitively; numeric ones take decimal ("#65") or hex ("#x41"), and
// both give "A". An empty result means the name is unknown, or the code is zero or above U+10FFFF.
QString DecodeEntity(const QString& name) {
    static const std::pair<const char*, char16_t> named[] = {
        {"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'}, {"apos", u'\''}, {"nbsp", u'\u00A0'},
    };
    for (const auto& [entity, ch] : named)
        if (name.compare(QLatin1String(entity), Qt::CaseInsensitive) == 0) return QString(QChar(ch));
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                       : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF) {
            const char32_t c = code;
            return QString::fromUcs4(&c, 1);
        }
    }
    return {};
}

QString DecodeEntities(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            const qsizetype end = text.indexOf(QLatin1Char(';'), i + 1);
            // At most nine characters between '&' and ';': in "&amp;" i is 0 and end is 4, giving
            // the name "amp". A longer or unknown name leaves the '&' and what follows as literal
            // text.
            if (end > i && end - i <= 10) {
                const QString decoded = DecodeEntity(text.mid(i + 1, end - i - 1));
                if (!decoded.isEmpty()) {
                    out += decoded;
                    i = end;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

// Applies one tag to the state; false when the tag is not one of ours.
bool ApplyTag(const QString& tag, TagState& state, QString* lineBreak) {
    // Captures an optional '/', a name of letters only, and the rest (attributes), ignoring a
    // trailing self-closing '/'.
    static const QRegularExpression shape(QStringLiteral("^\\s*(/?)\\s*([a-zA-Z]+)\\s*(.*?)\\s*/?\\s*$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = shape.match(tag);
    if (!m.hasMatch()) return false;
    const bool closing = !m.captured(1).isEmpty();
    const QString name = m.captured(2).toLower();
    const int step = closing ? -1 : 1;
    // Clamped at zero, so a stray closing tag cannot leave a negative depth that would swallow a
    // later opening tag.
    auto bump = [&](int& counter) { counter = std::max(0, counter + step); };
    if (name == QLatin1String("b") || name == QLatin1String("strong")) bump(state.bold);
    else if (name == QLatin1String("i") || name == QLatin1String("em")) bump(state.italic);
    else if (name == QLatin1String("u")) bump(state.underline);
    else if (name == QLatin1String("s") || name == QLatin1String("strike")) bump(state.strike);
    else if (name == QLatin1String("sub")) bump(state.sub);
    else if (name == QLatin1String("sup")) bump(state.sup);
    else if (name == QLatin1String("br") && !closing) *lineBreak = QStringLiteral("\n");
    else if (name == QLatin1String("font")) {
        if (closing) {
            if (!state.colors.empty()) state.colors.pop_back();
        } else {
            static const QRegularExpression color(QStringLiteral("color\\s*=\\s*[\"']?([#a-zA-Z0-9]+)"),
                                                  QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch c = color.match(m.captured(3));
            // An unparsable colour still pushes an invalid entry to keep the stack matched with
            // the closing tags.
            QColor value = c.hasMatch() ? QColor(c.captured(1)) : QColor();
            state.colors.push_back(value);
        }
    } else {
        return false;
    }
    return true;
}

FontSpec FontOf(const FontSpec& base, const TagState& state) {
    FontSpec font = base;
    font.bold = base.bold || state.bold > 0;
    font.italic = base.italic || state.italic > 0;
    font.underline = base.underline || state.underline > 0;
    font.strikeOut = base.strikeOut || state.strike > 0;
    // The innermost valid colour wins; invalid entries fall back to the colour of an outer <font>
    // or to the base font.
    for (auto it = state.colors.rbegin(); it != state.colors.rend(); ++it) {
        if (it->isValid()) {
            font.color = *it;
            break;
        }
    }
    return font;
}

void AddRun(std::vector<TextRun>& runs, const QString& text, const FontSpec& font, TextRun::Script script) {
    if (text.isEmpty()) return;
    // Joins text onto the previous run when font and script are equal, so tags that change nothing
    // do not split runs. Empty text adds no run.
    if (!runs.empty() && runs.back().font == font && runs.back().script == script) {
        runs.back().text += text;
        return;
    }
    runs.push_back(TextRun{text, font, script});
}

}  // namespace

QString XmlSafe(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Works on whole code points so surrogate pairs are tested and kept as one character.
    const QList<uint> codes = text.toUcs4();  // lone surrogates come out as U+FFFD
    for (qsizetype i = 0; i < codes.size(); ++i) {
        char32_t c = codes[i];
        // "a\r\nb\rc" becomes "a\nb\nc": the CR of a CR LF pair is dropped and a lone CR becomes
        // LF.
        if (c == 0xD) {
            if (i + 1 < codes.size() && codes[i + 1] == 0xA) continue;
            c = 0xA;
        }
        if (!IsXmlChar(c)) continue;
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString HexColor(const QColor& color) {
    // An invalid colour is written as black, "000000"; alpha is never part of the result.
    const QColor c = color.isValid() ? color.toRgb() : QColor(Qt::black);
    return QStringLiteral("%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::vector<std::vector<TextRun>> TextParagraphs(const PreparedObject& text) {
    // Starts with one paragraph, so text without line feeds gives exactly one. "a\n\nb" gives [a],
    // [], [b], and a trailing line feed gives a last empty paragraph.
    std::vector<std::vector<TextRun>> paragraphs(1);
    for (const TextRun& run : TextRuns(text)) {
        const QStringList lines = run.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // A run with a line feed inside is split, and each piece keeps the run's font and
            // script.
            if (i > 0) paragraphs.emplace_back();
            if (!lines[i].isEmpty()) paragraphs.back().push_back(TextRun{lines[i], run.font, run.script});
        }
    }
    return paragraphs;
}

std::vector<TextRun> TextRuns(const PreparedObject& object) {
    std::vector<TextRun> runs;
    if (!object.html) {
        // Plain text becomes one run with no tag parsing; empty text gives no runs at all.
        AddRun(runs, XmlSafe(object.text), object.font, TextRun::Script::Normal);
        return runs;
    }
    TagState state;
    const QString& text = object.text;
    QString pending;
    // Closes the pending text as a run in the state before the tag being applied. Entities are
    // decoded only here, after tag splitting, so "&lt;b&gt;" stays text. XmlSafe runs after
    // decoding, so decoded control characters are dropped too.
    auto flush = [&]() {
        const TextRun::Script script = state.sup > 0   ? TextRun::Script::Super
                                       : state.sub > 0 ? TextRun::Script::Sub
                                                       : TextRun::Script::Normal;
        AddRun(runs, XmlSafe(DecodeEntities(pending)), FontOf(object.font, state), script);
        pending.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('<')) {
            const qsizetype end = text.indexOf(QLatin1Char('>'), i + 1);
            if (end > i) {
                // The tag is tried on a copy, so a tag that turns out not to be ours leaves the
                // state as it was and is kept as text.
                TagState next = state;
                QString lineBreak;
                if (ApplyTag(text.mid(i + 1, end - i - 1), next, &lineBreak)) {
                    // A <br> line feed goes into the pending text before the flush, so it belongs
                    // to the run in the look that came before the tag.
                    pending += lineBreak;
                    flush();
                    state = next;
                    i = end;
                    continue;
                }
            }
        }
        // A '<' with no later '>' and an unrecognised tag both land here as literal characters.
        pending += text[i];
    }
    flush();
    return runs;
}

QString PlainText(const PreparedObject& object) {
    QString text;
    // Line feeds from <br> or from the text itself are kept.
    for (const TextRun& run : TextRuns(object)) text += run.text;
    return text;
}

QRectF PictureRect(const PreparedObject& picture) {
    const QRectF box = picture.rect.normalized();
    // An unscaled picture simply fills its normalised object box.
    if (!picture.keepAspect || picture.picture.isNull() || box.isEmpty()) return box;
    // A 200×100 image in a 100×100 box becomes 100×50, placed at the top-left, or moved 25 down
    // when centred.
    QSizeF size = QSizeF(picture.picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
    QRectF rect(box.topLeft(), size);
    if (picture.center) rect.moveCenter(box.center());
    return rect;
}

EncodedPicture EncodePicture(const QImage& image, bool png) {
    EncodedPicture out;
    // JPEG cannot carry transparency, so any alpha channel forces PNG.
    png = png || image.hasAlphaChannel();
    QImage copy = image;
    // 96 dpi, so readers that size pictures by their resolution agree with us.
    copy.setDotsPerMeterX(3780);
    copy.setDotsPerMeterY(3780);
    QBuffer buffer(&out.bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, png ? "png" : "jpeg");
    if (!png) writer.setQuality(90);
    // The write result is not checked; a failed write leaves the bytes empty.
    writer.write(copy);
    out.extension = png ? QStringLiteral("png") : QStringLiteral("jpeg");
    out.contentType = png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
    return out;
}

LineGeometry LineOf(const QLineF& line) {
    LineGeometry g;
    // A line from (10,0) to (0,10) gets box (0,0,10,10) with flipH only, so DrawingML draws it
    // from top-right to bottom-left.
    g.box = QRectF(line.p1(), line.p2()).normalized();
    g.flipH = line.p2().x() < line.p1().x();
    g.flipV = line.p2().y() < line.p1().y();
    // Both flips together turn top-left→bottom-right into bottom-right→top-left, the same segment,
    // so they are dropped.
    if (g.flipH && g.flipV) g.flipH = g.flipV = false;  // the same line either way
    return g;
}

bool IsDiagonal(const PreparedObject& object) {
    return object.kind == PreparedObject::Kind::Shape &&
           (object.shape == ShapeKind::Diagonal1 || object.shape == ShapeKind::Diagonal2);
}

QLineF LineOfObject(const PreparedObject& object) {
    const QRectF& r = object.rect;
    // A line object uses its raw rectangle, whose size may be negative, so the line's direction is
    // kept.
    if (object.kind == PreparedObject::Kind::Line) return QLineF(r.topLeft(), r.bottomRight());
    const QRectF n = r.normalized();
    if (object.shape == ShapeKind::Diagonal1) return QLineF(n.bottomLeft(), n.topRight());
    // Diagonal2, and any other object that reaches this line, goes from top-left to bottom-right.
    return QLineF(n.topLeft(), n.bottomRight());
}

std::vector<QLineF> FrameSides(const QRectF& rect, int sides) {
    const QRectF r = rect.normalized();
    std::vector<QLineF> lines;
    // Sides are tested as bit flags and come out in the order top, right, bottom, left.
    if (sides & FrameTop) lines.emplace_back(r.topLeft(), r.topRight());
    if (sides & FrameRight) lines.emplace_back(r.topRight(), r.bottomRight());
    if (sides & FrameBottom) lines.emplace_back(r.bottomLeft(), r.bottomRight());
    if (sides & FrameLeft) lines.emplace_back(r.topLeft(), r.bottomLeft());
    return lines;
}

void WriteTransform(QXmlStreamWriter& xml, const QRectF& box, bool flipH, bool flipV) {
    xml.writeStartElement(L("a:xfrm"));
    if (flipH) xml.writeAttribute(L("flipH"), L("1"));
    if (flipV) xml.writeAttribute(L("flipV"), L("1"));
    xml.writeEmptyElement(L("a:off"));
    xml.writeAttribute(L("x"), QString::number(Emu(box.left())));
    xml.writeAttribute(L("y"), QString::number(Emu(box.top())));
    xml.writeEmptyElement(L("a:ext"));
    // Sizes are clamped at zero, so callers should pass a normalised box. At 9525 EMU per unit, 10
    // units give 95250.
    xml.writeAttribute(L("cx"), QString::number(std::max<qint64>(0, Emu(box.width()))));
    xml.writeAttribute(L("cy"), QString::number(std::max<qint64>(0, Emu(box.height()))));
    xml.writeEndElement();
}

void WritePresetGeometry(QXmlStreamWriter& xml, const QString& preset) {
    xml.writeStartElement(L("a:prstGeom"));
    xml.writeAttribute(L("prst"), preset);
    xml.writeEmptyElement(L("a:avLst"));
    xml.writeEndElement();
}

QString PresetOf(ShapeKind shape) {
    switch (shape) {
    case ShapeKind::Rectangle: return L("rect");
    case ShapeKind::RoundRectangle: return L("roundRect");
    case ShapeKind::Ellipse: return L("ellipse");
    case ShapeKind::Triangle: return L("triangle");
    case ShapeKind::Diamond: return L("diamond");
    case ShapeKind::Diagonal1:
    case ShapeKind::Diagonal2: return L("line");
    }
    // Reached only for a value outside the listed shapes.
    return L("rect");
}

void WriteSolidFill(QXmlStreamWriter& xml, const QColor& color) {
    xml.writeStartElement(L("a:solidFill"));
    xml.writeEmptyElement(L("a:srgbClr"));
    xml.writeAttribute(L("val"), HexColor(color));
    xml.writeEndElement();
}

void WriteFill(QXmlStreamWriter& xml, const QColor& color) {
    // Invalid or fully transparent colours give a:noFill. Otherwise the fill is opaque, because
    // HexColor drops alpha.
    if (color.isValid() && color.alpha() > 0) WriteSolidFill(xml, color);
    else xml.writeEmptyElement(L("a:noFill"));
}

void WriteOutline(QXmlStreamWriter& xml, const QColor& color, double width, LineStyle style) {
    xml.writeStartElement(L("a:ln"));
    // Never thinner than 0.25 units, which is 2381 EMU, so hairlines stay visible.
    xml.writeAttribute(L("w"), QString::number(std::max<qint64>(Emu(0.25), Emu(width))));
    if (style == LineStyle::Double) xml.writeAttribute(L("cmpd"), L("dbl"));
    // The fill is written before a:prstDash, the order the DrawingML schema gives inside a:ln.
    WriteSolidFill(xml, color);
    const char* dash = nullptr;
    switch (style) {
    case LineStyle::Dash: dash = "dash"; break;
    case LineStyle::Dot: dash = "sysDot"; break;
    case LineStyle::DashDot: dash = "dashDot"; break;
    case LineStyle::DashDotDot: dash = "sysDashDotDot"; break;
    case LineStyle::Solid:
    case LineStyle::Double: break;
    }
    if (dash) {
        xml.writeEmptyElement(L("a:prstDash"));
        xml.writeAttribute(L("val"), L(dash));
    }
    xml.writeEndElement();
}

void WriteNoOutline(QXmlStreamWriter& xml) {
    xml.writeStartElement(L("a:ln"));
    xml.writeEmptyElement(L("a:noFill"));
    xml.writeEndElement();
}

QByteArray Relationships(const std::vector<Relationship>& relationships) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(L("1.0"), true);
    xml.writeStartElement(L("Relationships"));
    xml.writeAttribute(L("xmlns"), L("http://schemas.openxmlformats.org/package/2006/relationships"));
    for (const Relationship& r : relationships) {
        xml.writeEmptyElement(L("Relationship"));
        xml.writeAttribute(L("Id"), r.id);
        xml.writeAttribute(L("Type"), r.type);
        xml.writeAttribute(L("Target"), r.target);
    }
    xml.writeEndDocument();
    return bytes;
}

QByteArray CoreProperties(const QString& title, const QString& creator) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(L("1.0"), true);
    xml.writeStartElement(L("cp:coreProperties"));
    xml.writeAttribute(L("xmlns:cp"), L("http://schemas.openxmlformats.org/package/2006/metadata/core-properties"));
    xml.writeAttribute(L("xmlns:dc"), L("http://purl.org/dc/elements/1.1/"));
    xml.writeAttribute(L("xmlns:dcterms"), L("http://purl.org/dc/terms/"));
    xml.writeAttribute(L("xmlns:dcmitype"), L("http://purl.org/dc/dcmitype/"));
    xml.writeAttribute(L("xmlns:xsi"), L("http://www.w3.org/2001/XMLSchema-instance"));
    if (!title.isEmpty()) xml.writeTextElement(L("dc:title"), XmlSafe(title));
    if (!creator.isEmpty()) xml.writeTextElement(L("dc:creator"), XmlSafe(creator));
    // Created and modified both get the same current UTC time in ISO form, typed as W3CDTF.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    for (const char* name : {"dcterms:created", "dcterms:modified"}) {
        xml.writeStartElement(L(name));
        xml.writeAttribute(L("xsi:type"), L("dcterms:W3CDTF"));
        xml.writeCharacters(now);
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return bytes;
}

QByteArray AppProperties(const QString& application) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(L("1.0"), true);
    xml.writeStartElement(L("Properties"));
    xml.writeAttribute(L("xmlns"), L("http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"));
    if (!application.isEmpty()) xml.writeTextElement(L("Application"), XmlSafe(application));
    xml.writeEndDocument();
    return bytes;
}

void Package::AddDefault(const QString& extension, const QString& contentType) {
    // The first content type registered for an extension wins; later ones are ignored.
    for (const auto& d : defaults_)
        if (d.first == extension) return;
    defaults_.emplace_back(extension, contentType);
}

void Package::Add(const QString& name, const QByteArray& bytes, const QString& contentType) {
    parts_.push_back(Part{name, bytes});
    // Override part names are absolute, hence the leading '/'. A part with no content type relies
    // on a Default for its extension. Part names are not checked for duplicates, and zip_file_add
    // fails on a repeated name, so Write then returns false.
    if (!contentType.isEmpty()) overrides_.emplace_back(QLatin1Char('/') + name, contentType);
}

void Package::AddStandardParts(const QString& mainPart, const QString& title, const QString& creator) {
    AddDefault(L("rels"), L("application/vnd.openxmlformats-package.relationships+xml"));
    AddDefault(L("xml"), L("application/xml"));
    Add(L("_rels/.rels"), Relationships({
                              {L("rId1"), L(rel::OfficeDocument), mainPart},
                              {L("rId2"), L(rel::CoreProperties), L("docProps/core.xml")},
                              {L("rId3"), L(rel::ExtendedProperties), L("docProps/app.xml")},
                          }));
    Add(L("docProps/core.xml"), CoreProperties(title, creator),
        L("application/vnd.openxmlformats-package.core-properties+xml"));
    // The creator is also written as the Application name.
    Add(L("docProps/app.xml"), AppProperties(creator),
        L("application/vnd.openxmlformats-officedocument.extended-properties+xml"));
}

bool Package::Write(const QString& path, QString* error) const {
    QByteArray types;
    {
        QXmlStreamWriter xml(&types);
        xml.writeStartDocument(L("1.0"), true);
        xml.writeStartElement(L("Types"));
        xml.writeAttribute(L("xmlns"), L("http://schemas.openxmlformats.org/package/2006/content-types"));
        for (const auto& [extension, type] : defaults_) {
            xml.writeEmptyElement(L("Default"));
            xml.writeAttribute(L("Extension"), extension);
            xml.writeAttribute(L("ContentType"), type);
        }
        for (const auto& [part, type] : overrides_) {
            xml.writeEmptyElement(L("Override"));
            xml.writeAttribute(L("PartName"), part);
            xml.writeAttribute(L("ContentType"), type);
        }
        xml.writeEndDocument();
    }

    // The zip is made in memory and written in one go, so a failure leaves
    // nothing behind.
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
        return false;
    };
    zip_error_t zipError;
    zip_error_init(&zipError);
    // An empty buffer source; ZIP_TRUNCATE starts a new archive in it, and the finished zip is
    // read back from it after zip_close.
    std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> source(zip_source_buffer_create(nullptr, 0, 0, &zipError),
                                                                   zip_source_free);
    if (!source) return fail(QString::fromUtf8(zip_error_strerror(&zipError)));
    zip_t* archive = zip_open_from_source(source.get(), ZIP_TRUNCATE, &zipError);
    if (!archive) return fail(QString::fromUtf8(zip_error_strerror(&zipError)));
    // On success the archive owns the source and frees it on close; the extra reference keeps it
    // alive for the read-back, and the unique_ptr releases it at the end.
    zip_source_keep(source.get());  // the archive gives it back on close

    auto add = [&](const QString& name, const QByteArray& bytes) {
        // The buffer is not copied and not freed by libzip, so types and each part's bytes must
        // outlive zip_close, which is when the data is read. Locals and members of this const
        // method satisfy that.
        zip_source_t* part = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!part) return false;
        if (zip_file_add(archive, name.toUtf8().constData(), part, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(part);
            return false;
        }
        return true;
    };
    // [Content_Types].xml is added first, ahead of every part.
    bool added = add(L("[Content_Types].xml"), types);
    // The && stops adding after the first failure, and zip_strerror then reports that failure.
    for (const Part& part : parts_) added = added && add(part.name, part.bytes);
    if (!added) {
        const QString why = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return fail(why);
    }
    if (zip_close(archive) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return fail(why);
    }

    QByteArray zipped;
    if (zip_source_open(source.get()) != 0) return fail(L("the package could not be read back"));
    zip_source_seek(source.get(), 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source.get());
    zip_source_seek(source.get(), 0, SEEK_SET);
    // An empty archive buffer skips the read, and an empty byte array is written.
    if (size > 0) {
        zipped.resize(qsizetype(size));
        if (zip_source_read(source.get(), zipped.data(), zip_uint64_t(size)) != size) {
            zip_source_close(source.get());
            return fail(L("the package could not be read back"));
        }
    }
    zip_source_close(source.get());
    return WriteFileAtomically(path, zipped, error);
}

}  // namespace vantora::report::ooxml
