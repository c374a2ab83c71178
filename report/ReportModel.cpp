/*
 * Reads and writes the typed look of report template nodes, whose properties are held as strings:
 * object and band kinds, page set-up, geometry, colours, fonts, frames, fills, memo text,
 * alignment, stretch, display formats, pictures, datasets and variables. Each reader parses a
 * property and uses the designer's default when the property is absent. The matching writer puts
 * the value back, mostly only when it differs from that default or the node already holds it.
 * Older templates keep some values in a hex PropData stream, which DecodePropData parses with
 * PropReader; geometry, collections and pictures fall back on it. Colours pass through ColorOf and
 * DelphiColor as BGR integers, and LookOf combines the readers into one PreparedObject.
 */
#include "report/ReportModel.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cctype>
#include <cmath>
#include <cstring>

namespace vantora::report {

namespace {

// Font properties are flat dotted names on the node, read by FontOf and written by SetFont under
// the same spelling.
const QString kFontName = QStringLiteral("Font.Name");
const QString kFontHeight = QStringLiteral("Font.Height");
const QString kFontStyle = QStringLiteral("Font.Style");
const QString kFontColor = QStringLiteral("Font.Color");

// Writes a property only when it differs from the designer's default or is
// already there, so a template saved back keeps the designer's own shape.
void SetUnlessDefault(Node& node, const QString& name, const QString& value, const QString& fallback) {
    // An existing property is rewritten even with the default value, so a change back to the
    // default replaces the old text rather than leaving it; e.g. writing "haLeft" against a
    // default of "haLeft" adds nothing to a fresh node but overwrites an existing "haRight".
    if (value != fallback || node.Has(name)) node.SetProp(name, value);
}

// Same rule for numbers; the comparison is exact, so 1.0000001 against a default of 1 is written.
void SetNumberUnlessDefault(Node& node, const QString& name, double value, double fallback) {
    if (value != fallback || node.Has(name)) node.SetNumber(name, value);
}

void SetBoolUnlessDefault(Node& node, const QString& name, bool value, bool fallback) {
    if (value != fallback || node.Has(name)) node.SetBool(name, value);
}

// A set written as "[fsBold,fsItalic]": the bit of each member named in the table.
int SetBits(const QString& text, const std::initializer_list<std::pair<const char*, int>>& members) {
    // Brackets are optional and names match case-insensitively, so "fsBold, FSITALIC" gives 1|2 =
    // 3 with the font table; names not in the table add nothing, and an empty set gives 0.
    QString inner = text.trimmed();
    if (inner.startsWith(QLatin1Char('['))) inner.remove(0, 1);
    if (inner.endsWith(QLatin1Char(']'))) inner.chop(1);
    int bits = 0;
    for (const QString& part : inner.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString member = part.trimmed();
        for (const auto& [name, bit] : members)
            if (member.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) bits |= bit;
    }
    return bits;
}

// An integer property or a set of named bits.
int BitsOf(const Node& node, const QString& name, const std::initializer_list<std::pair<const char*, int>>& members) {
    // A plain integer wins over set parsing: "5" gives 5 directly, while "[fsBold]" fails toInt
    // and goes to SetBits; an empty or missing property gives 0.
    const QString text = node.Prop(name).trimmed();
    if (text.isEmpty()) return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : SetBits(text, members);
}

// The default colours of a Windows 10 desktop, by GetSysColor index.
QColor SystemColor(int index) {
    // Indexed by the low byte of a negative TColor in ColorOf; an index past the table gives an
    // invalid colour, which ColorOf turns into its fallback.
    static const QRgb colors[] = {
        qRgb(200, 200, 200),  // 0 scroll bar
        qRgb(0, 0, 0),        // 1 background
        qRgb(153, 180, 209),  // 2 active caption
        qRgb(191, 205, 219),  // 3 inactive caption
        qRgb(240, 240, 240),  // 4 menu
        qRgb(255, 255, 255),  // 5 window
        qRgb(100, 100, 100),  // 6 window frame
        qRgb(0, 0, 0),        // 7 menu text
        qRgb(0, 0, 0),        // 8 window text
        qRgb(0, 0, 0),        // 9 caption text
        qRgb(180, 180, 180),  // 10 active border
        qRgb(244, 247, 252),  // 11 inactive border
        qRgb(171, 171, 171),  // 12 application workspace
        qRgb(0, 120, 215),    // 13 highlight
        qRgb(255, 255, 255),  // 14 highlight text
        qRgb(240, 240, 240),  // 15 button face
        qRgb(160, 160, 160),  // 16 button shadow
        qRgb(109, 109, 109),  // 17 grey text
        qRgb(0, 0, 0),        // 18 button text
        qRgb(0, 0, 0),        // 19 inactive caption text
        qRgb(255, 255, 255),  // 20 button highlight
        qRgb(105, 105, 105),  // 21 3D dark shadow
        qRgb(227, 227, 227),  // 22 3D light
        qRgb(0, 0, 0),        // 23 info text
        qRgb(255, 255, 225),  // 24 info background
        qRgb(0, 0, 0),        // 25 (unused)
        qRgb(0, 102, 204),    // 26 hot light
        qRgb(185, 209, 234),  // 27 gradient active caption
        qRgb(215, 228, 242),  // 28 gradient inactive caption
        qRgb(0, 120, 215),    // 29 menu highlight
        qRgb(240, 240, 240),  // 30 menu bar
    };
    if (index < 0 || index >= int(std::size(colors))) return {};
    return QColor(colors[index]);
}

// Delphi's named colours, as TColor values.
const QHash<QString, qint64>& NamedColors() {
    // Built once on first use with lower-case keys, so ColorOf lower-cases the text before looking
    // it up. The system entries are negative so ColorOf sends them to SystemColor: clbtnface,
    // -16777201, has low byte 15 and gives (240, 240, 240).
    static const QHash<QString, qint64> names = [] {
        QHash<QString, qint64> n;
        const std::pair<const char*, qint64> table[] = {
            {"clblack", 0x000000},      {"clmaroon", 0x000080},   {"clgreen", 0x008000},
            {"clolive", 0x008080},      {"clnavy", 0x800000},     {"clpurple", 0x800080},
            {"clteal", 0x808000},       {"clgray", 0x808080},     {"clgrey", 0x808080},
            {"clsilver", 0xC0C0C0},     {"clred", 0x0000FF},      {"cllime", 0x00FF00},
            {"clyellow", 0x00FFFF},     {"clblue", 0xFF0000},     {"clfuchsia", 0xFF00FF},
            {"claqua", 0xFFFF00},       {"clwhite", 0xFFFFFF},    {"clltgray", 0xC0C0C0},
            {"cldkgray", 0x808080},     {"clmoneygreen", 0xC0DCC0}, {"clskyblue", 0xF0CAA6},
            {"clcream", 0xF0FBFF},      {"clmedgray", 0xA4A0A0},  {"clnone", 0x1FFFFFFF},
            {"cldefault", 0x20000000},
            {"clscrollbar", -16777216}, {"clbackground", -16777215}, {"clactivecaption", -16777214},
            {"clinactivecaption", -16777213}, {"clmenu", -16777212}, {"clwindow", -16777211},
            {"clwindowframe", -16777210}, {"clmenutext", -16777209}, {"clwindowtext", -16777208},
            {"clcaptiontext", -16777207}, {"clactiveborder", -16777206}, {"clinactiveborder", -16777205},
            {"clappworkspace", -16777204}, {"clhighlight", -16777203}, {"clhighlighttext", -16777202},
            {"clbtnface", -16777201},   {"clbtnshadow", -16777200}, {"clgraytext", -16777199},
            {"clbtntext", -16777198},   {"clinactivecaptiontext", -16777197},
            {"clbtnhighlight", -16777196}, {"cl3ddkshadow", -16777195}, {"cl3dlight", -16777194},
            {"clinfotext", -16777193},  {"clinfobk", -16777192},  {"clhotlight", -16777190},
            {"clgradientactivecaption", -16777189}, {"clgradientinactivecaption", -16777188},
            {"clmenuhighlight", -16777187}, {"clmenubar", -16777186},
        };
        for (const auto& [name, value] : table) n.insert(QLatin1String(name), value);
        return n;
    }();
    return names;
}

// Delphi class names of the graphics a picture stream can hold.
bool IsMetafileClass(const QByteArray& name) {
    // PictureOf returns an empty image for this class without trying to decode its bytes.
    return name.compare("TMetafile", Qt::CaseInsensitive) == 0;
}

// Tries the bytes as they stand, then with the first four skipped; only a recognised signature
// leads to loadFromData with that format, and a failed load moves on to the next offset. Data of
// four bytes or fewer stops at the second try, and nothing recognised gives a null image.
QImage DecodeImageBytes(const QByteArray& data) {
    // Some graphic classes write the size of their data before it; look for
    // the known signatures near the start instead of trusting the class name.
    for (qsizetype skip : {0, 4}) {
        if (data.size() <= skip) break;
        const QByteArray body = data.mid(skip);
        const char* format = nullptr;
        if (body.startsWith("\x89PNG")) format = "PNG";
        else if (body.startsWith("\xFF\xD8")) format = "JPEG";
        else if (body.startsWith("BM")) format = "BMP";
        else if (body.startsWith("GIF8")) format = "GIF";
        if (!format) continue;
        QImage image;
        if (image.loadFromData(body, format)) return image;
    }
    return {};
}

// A reader of the Delphi binary property stream.
class PropReader {
public:
    // Keeps the bytes and a read position; every read checks the remaining length first, and any
    // shortfall or unknown type sets the sticky failed flag that DecodePropData reports.
    explicit PropReader(const QByteArray& data) : data_(data) {}
    bool AtEnd() const { return pos_ >= data_.size(); }
    bool Failed() const { return failed_; }

    // A length byte followed by that many bytes; a zero length gives an empty array, which callers
    // use as a terminator for the property list and for sets.
    bool ReadShortString(QByteArray* out) {
        if (!Need(1)) return false;
        const int len = quint8(data_[pos_++]);
        if (!Need(len)) return false;
        *out = data_.mid(pos_, len);
        pos_ += len;
        return true;
    }

    // Reads one type byte and then that type's payload, leaving the position just past it. Lists
    // nested deeper than 32 levels fail instead of recursing further. Integers of 1, 2, 4 and 8
    // bytes all come back as qint64, text of every kind as QString, binary as QByteArray.
    bool ReadValue(QVariant* out, int depth = 0) {
        if (depth > 32 || !Need(1)) return Fail();
        const int type = quint8(data_[pos_++]);
        switch (type) {
        case 0: *out = QVariant(); return true;  // vaNull
        case 1: {                                 // vaList: values up to vaNull
            QVariantList list;
            while (true) {
                if (!Need(1)) return false;
                // A zero byte ends the list and is consumed here, so a vaNull item can never
                // appear inside a list.
                if (data_[pos_] == 0) {
                    ++pos_;
                    break;
                }
                QVariant item;
                if (!ReadValue(&item, depth + 1)) return false;
                list.append(item);
            }
            *out = list;
            return true;
        }
        case 2: return ReadInt(1, out);
        case 3: return ReadInt(2, out);
        case 4: return ReadInt(4, out);
        case 19: return ReadInt(8, out);
        case 5: {  // vaExtended: 80-bit float
            if (!Need(10)) return false;
            *out = Extended(data_.constData() + pos_);
            pos_ += 10;
            return true;
        }
        case 15: {  // vaSingle
            if (!Need(4)) return false;
            float f;
            std::memcpy(&f, data_.constData() + pos_, 4);
            pos_ += 4;
            *out = double(f);
            return true;
        }
        case 21:  // vaDouble
        // A date comes back as its raw double, not as a QDateTime.
        case 17: {  // vaDate
            if (!Need(8)) return false;
            double d;
            std::memcpy(&d, data_.constData() + pos_, 8);
            pos_ += 8;
            *out = d;
            return true;
        }
        case 16: {  // vaCurrency: 64-bit integer of ten-thousandths
            QVariant raw;
            // The stored integer counts ten-thousandths, so a raw 12345 gives 1.2345.
            if (!ReadInt(8, &raw)) return false;
            *out = raw.toLongLong() / 10000.0;
            return true;
        }
        case 6:
        case 7: {  // vaString, vaIdent: short strings
            QByteArray text;
            if (!ReadShortString(&text)) return false;
            *out = Ansi(text);
            return true;
        }
        case 8: *out = false; return true;
        case 9: *out = true; return true;
        case 13: *out = QVariant(); return true;  // vaNil
        case 10:    // vaBinary
        case 12:    // vaLString
        case 20: {  // vaUTF8String
            QVariant len;
            if (!ReadInt(4, &len)) return false;
            const qint64 n = len.toLongLong();
            // A negative or oversized length fails before any bytes are taken, so the position
            // never passes the end.
            if (n < 0 || !Need(n)) return Fail();
            const QByteArray bytes = data_.mid(pos_, n);
            pos_ += n;
            // Type 10 stays raw bytes, which is what PictureOf looks for; 20 is decoded as UTF-8
            // and 12 goes through the ANSI fallback.
            if (type == 10) *out = bytes;
            else if (type == 20) *out = QString::fromUtf8(bytes);
            else *out = Ansi(bytes);
            return true;
        }
        case 18: {  // vaWString: UTF-16
            QVariant len;
            if (!ReadInt(4, &len)) return false;
            const qint64 n = len.toLongLong();
            // The length counts UTF-16 units, so 2 × n bytes must remain; the units are read in
            // host byte order.
            if (n < 0 || !Need(n * 2)) return Fail();
            *out = QString::fromUtf16(reinterpret_cast<const char16_t*>(data_.constData() + pos_), n);
            pos_ += n * 2;
            return true;
        }
        case 11: {  // vaSet: identifiers up to an empty one
            QStringList members;
            while (true) {
                QByteArray name;
                if (!ReadShortString(&name)) return false;
                if (name.isEmpty()) break;
                members.append(Ansi(name));
            }
            *out = QStringLiteral("[%1]").arg(members.join(QLatin1Char(',')));
            return true;
        }
        default: return Fail();  // collections and anything newer: not needed here
        }
    }

private:
    // Also rejects negative counts; on failure the position is left unchanged and the flag is set.
    bool Need(qint64 n) {
        if (n < 0 || pos_ + n > data_.size()) return Fail();
        return true;
    }
    bool Fail() {
        failed_ = true;
        return false;
    }
    // Little-endian: bytes are folded from the last to the first. Values shorter than 8 bytes are
    // sign-extended, e.g. FE FF as 2 bytes gives 0xFFFE, whose top bit is set, so 0xFFFE − 0x10000
    // = −2.
    bool ReadInt(int size, QVariant* out) {
        if (!Need(size)) return false;
        qint64 v = 0;
        for (int i = size - 1; i >= 0; --i) v = (v << 8) | quint8(data_[pos_ + i]);
        if (size < 8 && (v & (qint64(1) << (size * 8 - 1)))) v -= qint64(1) << (size * 8);  // sign
        pos_ += size;
        *out = v;
        return true;
    }
    // An 8-byte mantissa with an explicit leading bit, then 15 exponent bits biased by 16383 and a
    // sign bit. The value is mantissa × 2^(exponent − 16383 − 63); for 1.0 the mantissa is 2^63
    // and the exponent 16383, giving 2^63 × 2^−63 = 1. Only all-zero is special-cased, and the
    // mantissa keeps just the precision a double holds.
    static double Extended(const char* p) {
        quint64 mantissa;
        std::memcpy(&mantissa, p, 8);
        const int exponentSign = quint8(p[8]) | (quint8(p[9]) << 8);
        const int exponent = exponentSign & 0x7FFF;
        const bool negative = exponentSign & 0x8000;
        if (exponent == 0 && mantissa == 0) return 0;
        const double value = std::ldexp(double(mantissa), exponent - 16383 - 63);
        return negative ? -value : value;
    }
    // Strings in these streams are in the writer's ANSI code page; UTF-8 is
    // taken when the bytes are valid UTF-8, Latin-1 otherwise.
    static QString Ansi(const QByteArray& bytes) {
        // Stateless, so each call judges its bytes alone; any invalid sequence sends the whole
        // string to Latin-1, which maps every byte to one character.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError()) return text;
        return QString::fromLatin1(bytes);
    }

    QByteArray data_;
    // Advances only on successful reads; AtEnd compares it with the byte count.
    qsizetype pos_ = 0;
    bool failed_ = false;
};

// Character references and the five named entities of an attribute text.
QString UnescapeXml(const QString& text) {
    // Only numeric references and the five named entities are replaced; any other &name; stays as
    // written. Example: "a&amp;b&#x41;" gives "a&bA".
    static const QRegularExpression re(QStringLiteral("&(#x[0-9A-Fa-f]+|#[0-9]+|amp|lt|gt|quot|apos);"));
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Copies the unchanged text between the previous match and this one before appending the
        // replacement.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString entity = m.captured(1);
        if (entity.startsWith(QLatin1String("#x"))) out += QChar::fromUcs4(entity.mid(2).toUInt(nullptr, 16));
        else if (entity.startsWith(QLatin1Char('#'))) out += QChar::fromUcs4(entity.mid(1).toUInt());
        else if (entity == QLatin1String("amp")) out += QLatin1Char('&');
        else if (entity == QLatin1String("lt")) out += QLatin1Char('<');
        else if (entity == QLatin1String("gt")) out += QLatin1Char('>');
        else if (entity == QLatin1String("quot")) out += QLatin1Char('"');
        else out += QLatin1Char('\'');
        last = m.capturedEnd();
    }
    // The tail after the last match; with no match the whole text comes back unchanged.
    out += QStringView(text).mid(last);
    return out;
}

// The attributes of an item as 3.x streams keep them: ' DataSet="a" DataSetName="b"'.
QHash<QString, QString> ItemAttributes(const QString& text) {
    // Names may contain dots, and a value ends at the first double quote, so a quote inside a
    // value must be written as &quot;. A later attribute with the same name replaces an earlier
    // one.
    static const QRegularExpression re(QStringLiteral("([A-Za-z_][\\w.]*)\\s*=\\s*\"([^\"]*)\""));
    QHash<QString, QString> attributes;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        attributes.insert(m.captured(1), UnescapeXml(m.captured(2)));
    }
    return attributes;
}

// The items of a collection child ("Datasets", "Variables") as attribute maps,
// or those in the PropData stream of a 3.x root.
QList<QHash<QString, QString>> CollectionItems(const Node& report, const QString& collection) {
    // The first child whose type equals the collection name wins and is returned even when empty,
    // so PropData is read only when no such child exists. Each item's properties become one map.
    QList<QHash<QString, QString>> items;
    for (const auto& child : report.Children()) {
        if (child->Type() != collection) continue;
        for (const auto& item : child->Children()) {
            QHash<QString, QString> attributes;
            for (const auto& [name, value] : item->Props()) attributes.insert(name, value);
            items.append(attributes);
        }
        return items;
    }
    // The collection is a property of the hex PropData stream whose value is a list of items; a
    // decoding failure still leaves the properties read before it.
    QList<std::pair<QString, QVariant>> values;
    DecodePropData(report.Prop(QStringLiteral("PropData")), &values);
    for (const auto& [name, value] : values) {
        if (name != collection) continue;
        for (const QVariant& item : value.toList()) {
            // Each item is a list holding one string of attributes.
            const QVariantList parts = item.toList();
            // An item that is not a list is taken as one string; the parts of a list are joined
            // before the attributes are parsed.
            QString text = parts.isEmpty() ? item.toString() : QString();
            for (const QVariant& part : parts) text += part.toString();
            items.append(ItemAttributes(text));
        }
    }
    return items;
}

}  // namespace

// Kinds -----------------------------------------------------------------

ObjectKind KindOf(const Node& node) {
    // Types not starting with 'T' are collection and item nodes; known object classes come from
    // the table, then any band class, and everything else is Unknown.
    const QString& type = node.Type();
    if (!type.startsWith(QLatin1Char('T'))) return ObjectKind::Collection;  // Datasets, item, Formats
    static const QHash<QString, ObjectKind> kinds = {
        {QStringLiteral("TfrxReport"), ObjectKind::Report},
        {QStringLiteral("TfrxDataPage"), ObjectKind::DataPage},
        {QStringLiteral("TfrxReportPage"), ObjectKind::ReportPage},
        {QStringLiteral("TfrxDialogPage"), ObjectKind::DialogPage},
        {QStringLiteral("TfrxMemoView"), ObjectKind::Memo},
        {QStringLiteral("TfrxSysMemoView"), ObjectKind::SysMemo},
        {QStringLiteral("TfrxLineView"), ObjectKind::Line},
        {QStringLiteral("TfrxShapeView"), ObjectKind::Shape},
        {QStringLiteral("TfrxPictureView"), ObjectKind::Picture},
        {QStringLiteral("TfrxGradientView"), ObjectKind::Gradient},
        {QStringLiteral("TfrxCheckBoxView"), ObjectKind::CheckBox},
    };
    const auto it = kinds.constFind(type);
    if (it != kinds.constEnd()) return *it;
    return BandKindOf(node) != BandKind::None ? ObjectKind::Band : ObjectKind::Unknown;
}

namespace {
// BandKindOf searches this list by class name and BandTypeName by kind, so both directions share
// one table.
const std::pair<BandKind, const char*> kBandTypes[] = {
    {BandKind::ReportTitle, "TfrxReportTitle"},   {BandKind::ReportSummary, "TfrxReportSummary"},
    {BandKind::PageHeader, "TfrxPageHeader"},     {BandKind::PageFooter, "TfrxPageFooter"},
    {BandKind::ColumnHeader, "TfrxColumnHeader"}, {BandKind::ColumnFooter, "TfrxColumnFooter"},
    {BandKind::Header, "TfrxHeader"},             {BandKind::Footer, "TfrxFooter"},
    {BandKind::MasterData, "TfrxMasterData"},     {BandKind::DetailData, "TfrxDetailData"},
    {BandKind::SubdetailData, "TfrxSubdetailData"}, {BandKind::GroupHeader, "TfrxGroupHeader"},
    {BandKind::GroupFooter, "TfrxGroupFooter"},   {BandKind::Child, "TfrxChild"},
    {BandKind::Overlay, "TfrxOverlay"},
};
}  // namespace

BandKind BandKindOf(const Node& node) {
    const QString& type = node.Type();
    for (const auto& [kind, name] : kBandTypes)
        if (type == QLatin1String(name)) return kind;
    // Any class starting with TfrxDataBand counts as SubdetailData; BandTypeName then answers
    // "TfrxSubdetailData", so such a class name does not survive a round trip through the kind.
    if (type.startsWith(QLatin1String("TfrxDataBand"))) return BandKind::SubdetailData;  // 4..6
    return BandKind::None;
}

// A kind with no row, such as None, gives an empty string.
QString BandTypeName(BandKind kind) {
    for (const auto& [k, name] : kBandTypes)
        if (k == kind) return QLatin1String(name);
    return {};
}

// Page set-up -------------------------------------------------------------

QSizeF PaperSizeMm(int paperSize) {
    // Sizes are upright width × height in millimetres; codes not listed give an invalid size,
    // which PageSetupOf replaces with 210 × 297.
    switch (paperSize) {
    case 1: return {215.9, 279.4};   // Letter
    case 2: return {215.9, 279.4};   // Letter small
    case 3: return {279.4, 431.8};   // Tabloid
    case 5: return {215.9, 355.6};   // Legal
    case 6: return {139.7, 215.9};   // Statement
    case 7: return {184.15, 266.7};  // Executive
    case 8: return {297, 420};       // A3
    case 9: return {210, 297};       // A4
    case 10: return {210, 297};      // A4 small
    case 11: return {148, 210};      // A5
    case 12: return {250, 354};      // B4
    case 13: return {182, 257};      // B5
    case 14: return {215.9, 330.2};  // Folio
    case 20: return {104.8, 241.3};  // Envelope #10
    case 27: return {110, 220};      // Envelope DL
    case 28: return {162, 229};      // Envelope C5
    case 66: return {420, 594};      // A2
    case 70: return {105, 148};      // A6
    default: return {};
    }
}

PageSetup PageSetupOf(const Node& page) {
    PageSetup setup;
    // A missing PaperSize means code 9, A4.
    setup.paperSize = page.Int(QStringLiteral("PaperSize"), 9);
    setup.landscape = page.Prop(QStringLiteral("Orientation")).trimmed() == QLatin1String("poLandscape");
    // The designer writes the paper as it stands; only without it does the
    // paper code (upright) decide, turned for landscape.
    QSizeF paper = PaperSizeMm(setup.paperSize);
    if (!paper.isValid()) paper = QSizeF(210, 297);
    // E.g. a landscape page with PaperSize 5 and no PaperWidth or PaperHeight gets 355.6 × 215.9
    // mm.
    if (setup.landscape) paper.transpose();
    // Explicit PaperWidth and PaperHeight win over the size from the code, so a custom paper keeps
    // its dimensions whatever PaperSize says.
    setup.paperWidth = page.Number(QStringLiteral("PaperWidth"), paper.width());
    setup.paperHeight = page.Number(QStringLiteral("PaperHeight"), paper.height());
    setup.leftMargin = page.Number(QStringLiteral("LeftMargin"), 10);
    setup.rightMargin = page.Number(QStringLiteral("RightMargin"), 10);
    setup.topMargin = page.Number(QStringLiteral("TopMargin"), 10);
    setup.bottomMargin = page.Number(QStringLiteral("BottomMargin"), 10);
    // At least one column, even when the template says 0 or less.
    setup.columns = std::max(1, page.Int(QStringLiteral("Columns"), 1));
    setup.columnWidth = page.Number(QStringLiteral("ColumnWidth"), 0);
    setup.endlessWidth = page.Bool(QStringLiteral("EndlessWidth"), false);
    setup.endlessHeight = page.Bool(QStringLiteral("EndlessHeight"), false);
    setup.titleBeforeHeader = page.Bool(QStringLiteral("TitleBeforeHeader"), true);
    return setup;
}

// Sizes and margins are always written; only orientation, columns and the endless and title flags
// follow the default-skipping rule. PaperSize is written as a plain integer.
void SetPageSetup(Node& page, const PageSetup& setup) {
    SetUnlessDefault(page, QStringLiteral("Orientation"),
                     setup.landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"),
                     QStringLiteral("poPortrait"));
    page.SetNumber(QStringLiteral("PaperWidth"), setup.paperWidth);
    page.SetNumber(QStringLiteral("PaperHeight"), setup.paperHeight);
    page.SetProp(QStringLiteral("PaperSize"), QString::number(setup.paperSize));
    page.SetNumber(QStringLiteral("LeftMargin"), setup.leftMargin);
    page.SetNumber(QStringLiteral("RightMargin"), setup.rightMargin);
    page.SetNumber(QStringLiteral("TopMargin"), setup.topMargin);
    page.SetNumber(QStringLiteral("BottomMargin"), setup.bottomMargin);
    // Columns is skipped on a single-column page that never had it; when it is written, it is at
    // least 1.
    if (setup.columns > 1 || page.Has(QStringLiteral("Columns")))
        page.SetProp(QStringLiteral("Columns"), QString::number(std::max(1, setup.columns)));
    page.SetNumber(QStringLiteral("ColumnWidth"), setup.columnWidth);
    SetBoolUnlessDefault(page, QStringLiteral("EndlessWidth"), setup.endlessWidth, false);
    SetBoolUnlessDefault(page, QStringLiteral("EndlessHeight"), setup.endlessHeight, false);
    SetBoolUnlessDefault(page, QStringLiteral("TitleBeforeHeader"), setup.titleBeforeHeader, true);
}

// Geometry ------------------------------------------------------------------

QRectF GeometryOf(const Node& node) {
    // 3.x objects may keep their place only in the PropData stream.
    double left = node.Number(QStringLiteral("Left"), NAN), top = node.Number(QStringLiteral("Top"), NAN);
    // NaN marks a coordinate the node does not hold, so a real 0 can be told apart from a missing
    // one.
    double width = node.Number(QStringLiteral("Width"), NAN), height = node.Number(QStringLiteral("Height"), NAN);
    // PropData is decoded only when some coordinate is missing, and it fills only slots still NaN,
    // so directly stored values always win; anything still missing afterwards becomes 0.
    if ((std::isnan(left) || std::isnan(top) || std::isnan(width) || std::isnan(height)) &&
        node.Has(QStringLiteral("PropData"))) {
        QList<std::pair<QString, QVariant>> values;
        DecodePropData(node.Prop(QStringLiteral("PropData")), &values);
        for (const auto& [name, value] : values) {
            double* slot = name == QLatin1String("Left")    ? &left
                           : name == QLatin1String("Top")   ? &top
                           : name == QLatin1String("Width") ? &width
                           : name == QLatin1String("Height") ? &height
                                                              : nullptr;
            bool ok = false;
            const double v = value.toDouble(&ok);
            // A value that does not convert to a number is ignored, as is a later duplicate of a
            // name already filled.
            if (slot && std::isnan(*slot) && ok) *slot = v;
        }
    }
    const auto orZero = [](double v) { return std::isnan(v) ? 0.0 : v; };
    return QRectF(orZero(left), orZero(top), orZero(width), orZero(height));
}

// Writes all four, zeros included, so GeometryOf never has to consult PropData for a node saved
// here.
void SetGeometry(Node& node, const QRectF& rect) {
    node.SetNumber(QStringLiteral("Left"), rect.left());
    node.SetNumber(QStringLiteral("Top"), rect.top());
    node.SetNumber(QStringLiteral("Width"), rect.width());
    node.SetNumber(QStringLiteral("Height"), rect.height());
}

// Colours -------------------------------------------------------------------

QColor ColorOf(const QString& delphi, const QColor& fallback) {
    // Accepts $hex, 0x hex, decimal, or a cl name in any case; blank or unrecognised text gives
    // the fallback.
    const QString text = delphi.trimmed();
    if (text.isEmpty()) return fallback;
    bool ok = false;
    qint64 value = 0;
    if (text.startsWith(QLatin1Char('$'))) value = text.mid(1).toLongLong(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) value = text.mid(2).toLongLong(&ok, 16);
    else value = text.toLongLong(&ok);
    if (!ok) {
        const auto it = NamedColors().constFind(text.toLower());
        if (it == NamedColors().constEnd()) return fallback;
        value = *it;
    }
    // Hexadecimal and unsigned forms of the system colours are 32-bit two's complement.
    if (value > 0x7FFFFFFF && value <= 0xFFFFFFFF) value -= qint64(1) << 32;
    // After the unsigned fix-up, "$8000000F" becomes 0x8000000F − 2^32, which is negative and so a
    // system colour. clNone answers an invalid colour, which is not the fallback, while clDefault
    // answers the fallback.
    if (value == 0x1FFFFFFF) return {};           // clNone
    if (value == 0x20000000) return fallback;     // clDefault
    // Negative values are system colours chosen by their low byte; an index past the table gives
    // the fallback.
    if (value < 0) return SystemColor(int(value & 0xFF)).isValid() ? SystemColor(int(value & 0xFF)) : fallback;
    // Bits above the low 24 are dropped, and the low byte is red: "clRed" is 0x0000FF and gives
    // (255, 0, 0), while "$FF0000" gives blue.
    const quint32 bgr = quint32(value) & 0xFFFFFF;
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Packs red, green and blue as a decimal TColor, so pure blue gives 16711680. An invalid colour is
// written as 536870911, which equals 0x1FFFFFFF and reads back through ColorOf as clNone; alpha is
// not kept.
QString DelphiColor(const QColor& color) {
    if (!color.isValid()) return QStringLiteral("536870911");
    const QColor rgb = color.toRgb();
    return QString::number(rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16));
}

// Font ------------------------------------------------------------------------

QFont FontSpec::ToQFont() const {
    // A point size of zero or less becomes 10 points; the colour is not part of QFont and stays in
    // the FontSpec.
    QFont font(family);
    font.setPointSizeF(pointSize > 0 ? pointSize : 10);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}

// Objects whose ParentFont is true or absent take their parent's font, recursively up to the first
// page or report, which always reads its own properties.
FontSpec FontOf(const Node& node) {
    const ObjectKind kind = KindOf(node);
    const bool ownsFont = kind == ObjectKind::Report || kind == ObjectKind::DataPage ||
                          kind == ObjectKind::ReportPage || kind == ObjectKind::DialogPage;
    if (!ownsFont && node.Parent() && node.Bool(QStringLiteral("ParentFont"), true))
        return FontOf(*node.Parent());
    FontSpec font;
    // The report root and collection nodes give a default-constructed FontSpec without reading any
    // property.
    if (kind == ObjectKind::Report || kind == ObjectKind::Collection) return font;
    // 9.75 points is 13 pixels at 96 dpi (13 × 72 / 96), the size used when neither Font.Height
    // nor Font.Size is present.
    font.pointSize = 9.75;  // the designer's 13 pixels
    font.family = node.Prop(kFontName, font.family);
    if (font.family.trimmed().isEmpty()) font.family = QStringLiteral("Arial");
    if (node.Has(kFontHeight)) {
        // Negative: the character height in pixels at 96 dpi; positive: the cell height.
        const double height = std::abs(node.Number(kFontHeight, -13));
        if (height > 0) font.pointSize = height * 72.0 / 96.0;
    } else if (node.Has(QStringLiteral("Font.Size"))) {
        const double size = node.Number(QStringLiteral("Font.Size"), 10);
        if (size > 0) font.pointSize = size;
    }
    // Bits 1, 2, 4 and 8 are bold, italic, underline and strike-out, so a stored 5 means bold and
    // underlined.
    const int style = BitsOf(node, kFontStyle, {{"fsBold", 1}, {"fsItalic", 2}, {"fsUnderline", 4}, {"fsStrikeOut", 8}});
    font.bold = style & 1;
    font.italic = style & 2;
    font.underline = style & 4;
    font.strikeOut = style & 8;
    font.color = ColorOf(node.Prop(kFontColor), Qt::black);
    if (!font.color.isValid()) font.color = Qt::black;  // clNone text is drawn black by the designer
    return font;
}

// Always writes the colour, name, style and a negative pixel height: 9.75 points gives −round(13)
// = −13, which FontOf reads back as 9.75. Sizes between whole pixels are rounded, so 10 points
// (13.33 px) comes back as 9.75.
void SetFont(Node& node, const FontSpec& font) {
    // A charset already present is kept; otherwise 1 is written.
    if (!node.Has(QStringLiteral("Font.Charset"))) node.SetProp(QStringLiteral("Font.Charset"), QStringLiteral("1"));
    node.SetProp(kFontColor, DelphiColor(font.color.isValid() ? font.color : QColor(Qt::black)));
    node.SetProp(kFontHeight, QString::number(-qRound(font.pointSize * 96.0 / 72.0)));
    node.SetProp(kFontName, font.family);
    node.SetProp(kFontStyle, QString::number((font.bold ? 1 : 0) | (font.italic ? 2 : 0) |
                                             (font.underline ? 4 : 0) | (font.strikeOut ? 8 : 0)));
    const ObjectKind kind = KindOf(node);
    // Objects get ParentFont false so FontOf reads the font just written instead of climbing to
    // the parent; pages and the report read their own font anyway.
    if (kind != ObjectKind::ReportPage && kind != ObjectKind::DialogPage && kind != ObjectKind::Report)
        node.SetBool(QStringLiteral("ParentFont"), false);
}

// Frame and fill ----------------------------------------------------------------

FrameSpec FrameOf(const Node& node) {
    // Sides outside FrameAll are masked off, whether they come from a number or from a set of
    // ftLeft, ftRight, ftTop and ftBottom names.
    FrameSpec frame;
    frame.sides = BitsOf(node, QStringLiteral("Frame.Typ"),
                         {{"ftLeft", FrameLeft}, {"ftRight", FrameRight}, {"ftTop", FrameTop}, {"ftBottom", FrameBottom}}) &
                  FrameAll;
    frame.color = ColorOf(node.Prop(QStringLiteral("Frame.Color")), Qt::black);
    frame.width = node.Number(QStringLiteral("Frame.Width"), 1);
    // A zero or negative width becomes 1; a missing colour gives black and an unknown style gives
    // solid.
    if (frame.width <= 0) frame.width = 1;
    static const QHash<QString, LineStyle> styles = {
        {QStringLiteral("fsSolid"), LineStyle::Solid},     {QStringLiteral("fsDash"), LineStyle::Dash},
        {QStringLiteral("fsDot"), LineStyle::Dot},         {QStringLiteral("fsDashDot"), LineStyle::DashDot},
        {QStringLiteral("fsDashDotDot"), LineStyle::DashDotDot}, {QStringLiteral("fsDouble"), LineStyle::Double},
    };
    frame.style = styles.value(node.Prop(QStringLiteral("Frame.Style")).trimmed(), LineStyle::Solid);
    return frame;
}

// Frame.Typ is always written, as a number even if it was read as a set; the rest follow the
// default-skipping rule, with black ("0"), solid and width 1 as defaults.
void SetFrame(Node& node, const FrameSpec& frame) {
    // Indexed by int(frame.style), so the LineStyle values must keep this order from Solid to
    // Double.
    static const char* const styleNames[] = {"fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble"};
    SetUnlessDefault(node, QStringLiteral("Frame.Color"), DelphiColor(frame.color), QStringLiteral("0"));
    SetUnlessDefault(node, QStringLiteral("Frame.Style"), QLatin1String(styleNames[int(frame.style)]),
                     QStringLiteral("fsSolid"));
    node.SetProp(QStringLiteral("Frame.Typ"), QString::number(frame.sides & FrameAll));
    SetNumberUnlessDefault(node, QStringLiteral("Frame.Width"), frame.width, 1);
}

// Fill.BackColor is preferred over the older Color property; with neither, the fill is an invalid
// colour.
QColor FillOf(const Node& node) {
    if (node.Has(QStringLiteral("Fill.BackColor"))) return ColorOf(node.Prop(QStringLiteral("Fill.BackColor")));
    if (node.Has(QStringLiteral("Color"))) return ColorOf(node.Prop(QStringLiteral("Color")));
    return {};
}

// In the Fill.BackColor branch an invalid fill becomes the clNone number, which equals the
// default, so nothing is written on a node that does not already hold the property.
void SetFill(Node& node, const QColor& fill) {
    // Older templates keep the fill in Color; newer ones in Fill.BackColor.
    if (node.Has(QStringLiteral("Color")) && !node.Has(QStringLiteral("Fill.BackColor")))
        node.SetProp(QStringLiteral("Color"), DelphiColor(fill));
    else
        SetUnlessDefault(node, QStringLiteral("Fill.BackColor"), DelphiColor(fill), DelphiColor(QColor()));
}

// Text ----------------------------------------------------------------------------

namespace {
// Searched in this order, and the first property present holds the text. Text is a plain string,
// while MemoText and SetMemoText treat the other three as string lists whose text ends with a line
// break.
const QString kTextProps[] = {QStringLiteral("Text"), QStringLiteral("Memo.UTF8W"), QStringLiteral("Memo.UTF8"),
                              QStringLiteral("Memo.Text")};
}

QString MemoText(const Node& node) {
    for (const QString& name : kTextProps) {
        if (!node.Has(name)) continue;
        QString text = node.Prop(name);
        // CRLF is replaced first and lone CR second, so "a\r\nb\rc" becomes "a\nb\nc" without
        // doubling any break.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // A string list's text ends with a line break the memo does not show.
        if (name != kTextProps[0] && text.endsWith(QLatin1Char('\n'))) text.chop(1);
        return text;
    }
    // A node with no text property gives an empty string.
    return {};
}

// Writes to the same property MemoText would read, so a template keeps its own form; a node with
// none of them gets Text.
void SetMemoText(Node& node, const QString& text) {
    QString stored = text;
    stored.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Normalising to \n first keeps existing CRLF from being doubled when every \n is turned into
    // CRLF.
    stored.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    for (const QString& name : kTextProps) {
        if (node.Has(name)) {
            // String-list properties get back the trailing break that MemoText chops on reading,
            // so "a\nb" is stored there as "a\r\nb\r\n"; empty text stays empty.
            if (name != kTextProps[0] && !stored.isEmpty()) stored += QLatin1String("\r\n");
            node.SetProp(name, stored);
            return;
        }
    }
    node.SetProp(kTextProps[0], stored);
}

// A missing or unknown HAlign gives left, and VAlign gives top.
Qt::Alignment AlignmentOf(const Node& node) {
    Qt::Alignment align;
    const QString h = node.Prop(QStringLiteral("HAlign")).trimmed();
    if (h == QLatin1String("haRight")) align |= Qt::AlignRight;
    else if (h == QLatin1String("haCenter")) align |= Qt::AlignHCenter;
    else if (h == QLatin1String("haBlock")) align |= Qt::AlignJustify;
    else align |= Qt::AlignLeft;
    const QString v = node.Prop(QStringLiteral("VAlign")).trimmed();
    if (v == QLatin1String("vaCenter")) align |= Qt::AlignVCenter;
    else if (v == QLatin1String("vaBottom")) align |= Qt::AlignBottom;
    else align |= Qt::AlignTop;
    return align;
}

void SetAlignment(Node& node, Qt::Alignment align) {
    QString h = QStringLiteral("haLeft");
    // Justify is tested first, so it wins when several horizontal flags are set; likewise bottom
    // wins over vertical centre.
    if (align & Qt::AlignJustify) h = QStringLiteral("haBlock");
    else if (align & Qt::AlignRight) h = QStringLiteral("haRight");
    else if (align & Qt::AlignHCenter) h = QStringLiteral("haCenter");
    QString v = QStringLiteral("vaTop");
    if (align & Qt::AlignBottom) v = QStringLiteral("vaBottom");
    else if (align & Qt::AlignVCenter) v = QStringLiteral("vaCenter");
    SetUnlessDefault(node, QStringLiteral("HAlign"), h, QStringLiteral("haLeft"));
    SetUnlessDefault(node, QStringLiteral("VAlign"), v, QStringLiteral("vaTop"));
}

// Only the two named modes are recognised; anything else, smDontStretch included, is None.
StretchMode StretchOf(const Node& node) {
    const QString mode = node.Prop(QStringLiteral("StretchMode")).trimmed();
    if (mode == QLatin1String("smActualHeight")) return StretchMode::ActualHeight;
    if (mode == QLatin1String("smMaxHeight")) return StretchMode::MaxHeight;
    return StretchMode::None;
}

void SetStretch(Node& node, StretchMode mode) {
    const QString name = mode == StretchMode::ActualHeight ? QStringLiteral("smActualHeight")
                         : mode == StretchMode::MaxHeight  ? QStringLiteral("smMaxHeight")
                                                           : QStringLiteral("smDontStretch");
    SetUnlessDefault(node, QStringLiteral("StretchMode"), name, QStringLiteral("smDontStretch"));
}

// A missing or unrecognised kind leaves format.kind as the struct's default; the format string and
// decimal separator are copied as written.
DisplayFormat DisplayFormatOf(const Node& node) {
    DisplayFormat format;
    const QString kind = node.Prop(QStringLiteral("DisplayFormat.Kind")).trimmed();
    if (kind == QLatin1String("fkNumeric")) format.kind = DisplayFormat::Kind::Numeric;
    else if (kind == QLatin1String("fkDateTime")) format.kind = DisplayFormat::Kind::DateTime;
    else if (kind == QLatin1String("fkBoolean")) format.kind = DisplayFormat::Kind::Boolean;
    format.format = node.Prop(QStringLiteral("DisplayFormat.FormatStr"));
    format.decimalSeparator = node.Prop(QStringLiteral("DisplayFormat.DecimalSeparator"));
    return format;
}

void SetDisplayFormat(Node& node, const DisplayFormat& format) {
    // Indexed by int(format.kind), so the Kind values must keep the order Text, Numeric, DateTime,
    // Boolean.
    static const char* const kinds[] = {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"};
    SetUnlessDefault(node, QStringLiteral("DisplayFormat.DecimalSeparator"), format.decimalSeparator, QString());
    SetUnlessDefault(node, QStringLiteral("DisplayFormat.FormatStr"), format.format, QString());
    SetUnlessDefault(node, QStringLiteral("DisplayFormat.Kind"), QLatin1String(kinds[int(format.kind)]),
                     QStringLiteral("fkText"));
}

// Pictures and streams --------------------------------------------------------------

bool DecodePropData(const QString& hex, QList<std::pair<QString, QVariant>>* out) {
    // Rejects empty or odd-length text and any character that is not an ASCII hex digit before
    // converting, so only well-formed hex reaches the reader.
    const QString text = hex.trimmed();
    if (text.isEmpty() || text.size() % 2) return false;
    for (const QChar c : text)
        if (!std::isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0)) return false;
    PropReader reader(QByteArray::fromHex(text.toLatin1()));
    // Reads name and value pairs until the bytes end or a name is empty. Pairs read before a
    // failure stay appended, and *out is not cleared first, so callers that ignore the result
    // still use a partial decode.
    while (!reader.AtEnd()) {
        QByteArray name;
        if (!reader.ReadShortString(&name)) return false;
        if (name.isEmpty()) break;
        QVariant value;
        if (!reader.ReadValue(&value)) return false;
        out->append({QString::fromLatin1(name), value});
    }
    return !reader.Failed();
}

// Looks in the decoded stream for a binary property named Data; its bytes are a short-string class
// name followed by the graphic.
QImage PictureOf(const Node& node) {
    const QString hex = node.Prop(QStringLiteral("Picture.PropData"));
    if (hex.trimmed().isEmpty()) return {};
    QList<std::pair<QString, QVariant>> values;
    DecodePropData(hex, &values);
    for (const auto& [name, value] : values) {
        if (name != QLatin1String("Data") || value.typeId() != QMetaType::QByteArray) continue;
        const QByteArray data = value.toByteArray();
        // The graphic's class name as a short string, then what the class writes.
        if (data.isEmpty()) return {};
        const int len = quint8(data[0]);
        const QByteArray className = data.mid(1, len);
        // A metafile gives an empty image at once; no later Data entry is tried after the first
        // binary one.
        if (IsMetafileClass(className)) return {};
        return DecodeImageBytes(data.mid(1 + len));
    }
    // Not a stream: perhaps the bare image.
    return DecodeImageBytes(QByteArray::fromHex(hex.toLatin1()));
}

// A null image removes the property. Otherwise the image is saved as PNG and wrapped the way
// PictureOf reads it: name length 4, "Data", type 10, a 4-byte little-endian length, then a
// class-name short string and the PNG bytes.
void SetPicture(Node& node, const QImage& image) {
    if (image.isNull()) {
        node.RemoveProp(QStringLiteral("Picture.PropData"));
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray className = "TPNGObject";
    QByteArray data;
    data.append(char(className.size())).append(className).append(png);
    QByteArray stream;
    stream.append(char(4)).append("Data").append(char(10));  // vaBinary
    const quint32 size = quint32(data.size());
    for (int i = 0; i < 4; ++i) stream.append(char((size >> (8 * i)) & 0xFF));
    stream.append(data);
    // Stored as upper-case hex, a form DecodePropData accepts.
    node.SetProp(QStringLiteral("Picture.PropData"), QString::fromLatin1(stream.toHex().toUpper()));
}

// One entry per collection item, from its DataSet and DataSetName attributes; a missing attribute
// gives an empty string.
QList<ReportDataset> DatasetsOf(const Node& report) {
    QList<ReportDataset> datasets;
    for (const auto& item : CollectionItems(report, QStringLiteral("Datasets")))
        datasets.append({item.value(QStringLiteral("DataSet")), item.value(QStringLiteral("DataSetName"))});
    return datasets;
}

QList<ReportVariable> VariablesOf(const Node& report) {
    QList<ReportVariable> variables;
    QString category;
    for (const auto& item : CollectionItems(report, QStringLiteral("Variables"))) {
        const QString name = item.value(QStringLiteral("Name"));
        // A name starting with a space is a category heading, not a variable, and it files every
        // later variable until the next heading. With " Totals" then "Sum", Sum gets the category
        // "Totals"; variables before any heading get an empty category.
        if (name.startsWith(QLatin1Char(' '))) {
            category = name.trimmed();
            continue;
        }
        variables.append({category, name, item.value(QStringLiteral("Value"))});
    }
    return variables;
}

// A missing or unknown Shape gives Rectangle.
ShapeKind ShapeKindOf(const Node& node) {
    static const QList<std::pair<const char*, ShapeKind>> shapes = {
        {"skRoundRectangle", ShapeKind::RoundRectangle}, {"skEllipse", ShapeKind::Ellipse},
        {"skTriangle", ShapeKind::Triangle},             {"skDiamond", ShapeKind::Diamond},
        {"skDiagonal1", ShapeKind::Diagonal1},           {"skDiagonal2", ShapeKind::Diagonal2}};
    const QString shape = node.Prop(QStringLiteral("Shape")).trimmed();
    for (const auto& [name, kind] : shapes)
        if (shape == QLatin1String(name)) return kind;
    return ShapeKind::Rectangle;
}

// Name, rect and printable are set for every node, then per kind the fields that kind draws. Bands
// and other kinds not handled become Text objects with only those three fields set.
PreparedObject LookOf(const Node& node, const QRectF& rect) {
    PreparedObject o;
    o.name = node.Name();
    o.rect = rect;
    o.printable = node.Bool(QStringLiteral("Printable"), true);
    switch (KindOf(node)) {
    case ObjectKind::Memo:
    case ObjectKind::SysMemo:
        o.kind = PreparedObject::Kind::Text;
        o.html = node.Bool(QStringLiteral("AllowHTMLTags"), false);
        o.font = FontOf(node);
        o.align = AlignmentOf(node);
        o.wordWrap = node.Bool(QStringLiteral("WordWrap"), true);
        o.gapX = node.Number(QStringLiteral("GapX"), 2);
        o.gapY = node.Number(QStringLiteral("GapY"), 1);
        o.rotation = node.Int(QStringLiteral("Rotation"), 0);
        o.frame = FrameOf(node);
        o.fill = FillOf(node);
        break;
    case ObjectKind::Line:
        o.kind = PreparedObject::Kind::Line;
        o.frame = FrameOf(node);
        // A line that is not diagonal keeps only its longer extent: a rect 50 wide and 3 high
        // becomes 50 × 0, and equal sides go horizontal.
        if (!node.Bool(QStringLiteral("Diagonal"), false)) {
            // A straight line runs along its longer side.
            if (std::fabs(o.rect.width()) >= std::fabs(o.rect.height()))
                o.rect.setHeight(0);
            else
                o.rect.setWidth(0);
        }
        break;
    case ObjectKind::Shape:
        o.kind = PreparedObject::Kind::Shape;
        o.shape = ShapeKindOf(node);
        o.frame = FrameOf(node);
        // Shapes always outline every side, whatever Frame.Typ says.
        o.frame.sides = FrameAll;
        o.fill = FillOf(node);
        break;
    case ObjectKind::Picture:
        o.kind = PreparedObject::Kind::Picture;
        // Pictures keep their aspect ratio unless the template turns it off.
        o.keepAspect = node.Bool(QStringLiteral("KeepAspectRatio"), true);
        o.center = node.Bool(QStringLiteral("Center"), false);
        o.frame = FrameOf(node);
        o.fill = FillOf(node);
        break;
    default:
        o.kind = PreparedObject::Kind::Text;
        break;
    }
    return o;
}

}  // namespace vantora::report
