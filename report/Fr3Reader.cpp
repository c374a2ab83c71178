// Reading the XML text of .fr3 templates as the designer and older versions
// of it wrote them: decimal commas are left to the accessors; what the XML
// parser cannot take (attributes in an ANSI code page inside a file declared
// UTF-8, INI text appended after the root) is repaired or set aside first.

#include "report/ReportModel.h"
#include "report/ReportNode.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace vantora::report {

namespace {

const QByteArray kRootName = "TfrxReport";

bool IsUtf8(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);  // decoding happens on the conversion
    return !utf8.hasError();
}

// The Windows code page of a GDI charset number (Font.Charset).
QByteArray CodePageOfCharset(int charset) {
    switch (charset) {
    case 161: return "windows-1253";  // Greek
    case 162: return "windows-1254";  // Turkish
    case 163: return "windows-1258";  // Vietnamese
    case 177: return "windows-1255";  // Hebrew
    case 178: return "windows-1256";  // Arabic
    case 186: return "windows-1257";  // Baltic
    case 204: return "windows-1251";  // Cyrillic
    case 222: return "windows-874";   // Thai
    case 238: return "windows-1250";  // Central European
    case 0: return "windows-1252";    // ANSI
    default: return {};               // default, symbol, OEM, ...: says nothing
    }
}

// Which ANSI code page the designer most likely wrote the non-UTF-8 bytes in:
// the fonts' charsets when they name one; else the script of the text that is
// valid UTF-8; else the bytes themselves; else the Western one.
std::pair<QByteArray, QString> ChooseCodePage(const QByteArray& bytes, const QByteArray& badBytes) {
    QHash<QByteArray, int> votes;
    static const QRegularExpression charsetRe(QStringLiteral("Font\\.Charset=\"(\\d+)\""));
    for (auto it = charsetRe.globalMatch(QString::fromLatin1(bytes)); it.hasNext();) {
        const QByteArray cp = CodePageOfCharset(it.next().captured(1).toInt());
        if (!cp.isEmpty() && cp != "windows-1252") ++votes[cp];
    }
    if (!votes.isEmpty()) {
        const auto best = std::max_element(votes.begin(), votes.end());
        return {best.key(), QStringLiteral("from the fonts' charset")};
    }

    // Letters of the text that is valid UTF-8, by the code page that holds them.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    static const QString centralEuropean = QStringLiteral(
        u"ąćęłńśźżĄĆĘŁŃŚŹŻčďěňřšťůžČĎĚŇŘŠŤŮŽőűŐŰĺľŕĹĽŔ");
    static const QString turkish = QStringLiteral(u"ğışĞİŞ");
    int cyrillic = 0, greek = 0, central = 0, turk = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) continue;
        if (u >= 0x0400 && u <= 0x04FF) ++cyrillic;
        else if (u >= 0x0370 && u <= 0x03FF) ++greek;
        else if (centralEuropean.contains(c)) ++central;
        else if (turkish.contains(c)) ++turk;
    }
    const std::pair<int, const char*> scripts[] = {
        {cyrillic, "windows-1251"}, {greek, "windows-1253"}, {central, "windows-1250"}, {turk, "windows-1254"}};
    const auto top = std::max_element(std::begin(scripts), std::end(scripts),
                                      [](const auto& a, const auto& b) { return a.first < b.first; });
    if (top->first > 0) return {top->second, QStringLiteral("from the file's UTF-8 text")};

    // Words of a non-Latin script are runs of high bytes; Polish and Czech
    // text shows letters that Western text hardly uses (ą ł ś ź in 1250).
    int inRuns = 0, high = 0, centralMarks = 0;
    for (qsizetype i = 0; i < badBytes.size(); ++i) {
        const quint8 b = quint8(badBytes[i]);
        if (b < 0x80) continue;
        ++high;
        const bool prev = i > 0 && quint8(badBytes[i - 1]) >= 0xC0;
        const bool next = i + 1 < badBytes.size() && quint8(badBytes[i + 1]) >= 0xC0;
        if (b >= 0xC0 && (prev || next)) ++inRuns;
        if (b == 0xB9 || b == 0xB3 || b == 0x9C || b == 0x9F || b == 0xA5 || b == 0xA3 || b == 0x8C || b == 0x8F)
            ++centralMarks;
    }
    if (high > 0 && inRuns * 2 > high) return {"windows-1251", QStringLiteral("from the bytes themselves")};
    if (centralMarks > 0) return {"windows-1250", QStringLiteral("from the bytes themselves")};
    return {"windows-1252", QStringLiteral("by default")};
}

// The text of a file declared UTF-8 whose attribute values may be ANSI
// bytes: each quoted value and each stretch between tags is taken as UTF-8
// when it is valid UTF-8 and in the chosen code page otherwise.
QString RepairedText(const QByteArray& bytes, QStringList* notes) {
    // Pieces split at ASCII delimiters never cut a UTF-8 sequence.
    struct Piece {
        qsizetype start, end;
    };
    std::vector<Piece> pieces;
    enum class State { Outside, Tag, Value, Comment, CData } state = State::Outside;
    char quote = 0;
    qsizetype start = 0;
    const auto cut = [&](qsizetype at) {
        if (at > start) pieces.push_back({start, at});
        start = at;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        switch (state) {
        case State::Outside:
            if (c == '<') {
                cut(i);
                if (bytes.mid(i, 4) == "<!--") state = State::Comment;
                else if (bytes.mid(i, 9) == "<![CDATA[") state = State::CData;
                else state = State::Tag;
            }
            break;
        case State::Tag:
            if (c == '"' || c == '\'') {
                cut(i + 1);
                quote = c;
                state = State::Value;
            } else if (c == '>') {
                cut(i + 1);
                state = State::Outside;
            }
            break;
        case State::Value:
            if (c == quote) {
                cut(i);
                state = State::Tag;
            }
            break;
        case State::Comment:
            if (c == '>' && bytes.mid(i - 2, 3) == "-->") state = State::Outside;
            break;
        case State::CData:
            if (c == '>' && bytes.mid(i - 2, 3) == "]]>") state = State::Outside;
            break;
        }
    }
    cut(bytes.size());

    QByteArray bad;
    std::vector<bool> valid(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        const QByteArrayView piece(bytes.constData() + pieces[i].start, pieces[i].end - pieces[i].start);
        valid[i] = IsUtf8(piece);
        if (!valid[i]) bad.append(piece.data(), piece.size());
    }
    const auto [codePage, why] = ChooseCodePage(bytes, bad);
    QStringDecoder ansi(codePage.constData(), QStringConverter::Flag::Stateless);
    if (!ansi.isValid()) ansi = QStringDecoder(QStringDecoder::Latin1, QStringConverter::Flag::Stateless);
    QString text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        const QByteArrayView piece(bytes.constData() + pieces[i].start, pieces[i].end - pieces[i].start);
        text += valid[i] ? QString::fromUtf8(piece) : ansi.decode(piece);
    }
    notes->append(QStringLiteral("The file says it is UTF-8 but some of its text is not; that text was read in %1 "
                                 "(chosen %2).")
                      .arg(QString::fromLatin1(codePage), why));
    return text;
}

// The declared encoding of the XML declaration, lower case; empty when none.
QByteArray DeclaredEncoding(const QByteArray& bytes) {
    if (!bytes.startsWith("<?xml")) return {};
    const qsizetype end = bytes.indexOf("?>");
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    const auto m = re.match(QString::fromLatin1(bytes.left(end < 0 ? 200 : end)));
    return m.hasMatch() ? m.captured(1).toLatin1().toLower() : QByteArray();
}

// The whole text as the XML parser gets it.
QString DecodedText(QByteArray bytes, QStringList* notes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const QByteArray encoding = DeclaredEncoding(bytes);
    if (encoding.isEmpty() || encoding == "utf-8" || encoding == "utf8") {
        if (IsUtf8(bytes)) return QString::fromUtf8(bytes);
        return RepairedText(bytes, notes);
    }
    QStringDecoder declared(encoding.constData(), QStringConverter::Flag::Stateless);
    if (declared.isValid()) return declared.decode(bytes);
    notes->append(QStringLiteral("The encoding %1 the file declares is unknown; it was read as windows-1252.")
                      .arg(QString::fromLatin1(encoding)));
    QStringDecoder western("windows-1252", QStringConverter::Flag::Stateless);
    return western.isValid() ? western.decode(bytes) : QString::fromLatin1(bytes);
}

// Notes about streams of the 3.x layout and pictures that cannot be shown.
void NoteStreams(const Node& node, QStringList* notes) {
    const auto noteOnce = [&](const QString& note) {
        if (!notes->contains(note)) notes->append(note);
    };
    const QString propData = node.Prop(QStringLiteral("PropData"));
    if (!propData.isEmpty()) {
        QList<std::pair<QString, QVariant>> values;
        if (!DecodePropData(propData, &values))
            noteOnce(QStringLiteral("The binary PropData stream of %1 %2 could not be decoded; it is kept as read.")
                         .arg(node.Type(), node.Name()));
        else if (KindOf(node) == ObjectKind::Report)
            noteOnce(QStringLiteral("The report keeps its data sets in a binary PropData stream (3.x layout); "
                                    "%1 data set(s) read from it.")
                         .arg(DatasetsOf(node).size()));
    }
    const QString picture = node.Prop(QStringLiteral("Picture.PropData"));
    if (!picture.isEmpty() && PictureOf(node).isNull()) {
        QList<std::pair<QString, QVariant>> values;
        DecodePropData(picture, &values);
        const bool metafile = !values.isEmpty() && values.first().second.toByteArray().mid(1, 9) == "TMetafile";
        noteOnce(metafile ? QStringLiteral("The picture of %1 is a Windows metafile and is not shown.").arg(node.Name())
                          : QStringLiteral("The picture of %1 could not be decoded.").arg(node.Name()));
    }
    for (const auto& child : node.Children()) NoteStreams(*child, notes);
}

}  // namespace

bool ReadFr3(const QByteArray& bytes, Document& out, QString* error) {
    const auto fail = [&](const QString& message) {
        if (error) *error = message;
        return false;
    };
    if (bytes.trimmed().isEmpty()) return fail(QStringLiteral("The template is empty."));

    Document document;
    // Designers append their INI settings after the root when the report
    // itself was their settings file; the XML ends with the root.
    QByteArray body = bytes;
    qsizetype close = -1;
    for (qsizetype at = bytes.indexOf("</" + kRootName); at >= 0 && close < 0;
         at = bytes.indexOf("</" + kRootName, at + 1)) {
        const qsizetype after = at + 2 + kRootName.size();
        if (after < bytes.size() && (bytes[after] == '>' || QChar::isSpace(uchar(bytes[after])))) close = at;
    }
    if (close >= 0) {
        const qsizetype gt = bytes.indexOf('>', close);
        if (gt >= 0) {
            body = bytes.left(gt + 1);
            const QByteArray rest = bytes.mid(gt + 1);
            if (!rest.trimmed().isEmpty()) {
                document.trailing = rest;
                document.notes.append(QStringLiteral("Text after the report's root element (%1 bytes) is kept as it was.")
                                          .arg(rest.size()));
            }
        }
    }

    const QString text = DecodedText(body, &document.notes);
    QXmlStreamReader xml(text);
    std::vector<Node*> open;
    bool rootDone = false;
    bool droppedText = false;
    while (!rootDone && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = xml.qualifiedName().toString();
            Node* node = nullptr;
            if (open.empty()) {
                if (name != QLatin1String(kRootName))
                    return fail(QStringLiteral("The template holds no report: its root element is <%1>, not <%2>.")
                                    .arg(name, QLatin1String(kRootName)));
                document.root = std::make_unique<Node>(name);
                node = document.root.get();
            } else {
                node = open.back()->AddChild(name);
            }
            for (const QXmlStreamAttribute& attribute : xml.attributes())
                node->SetProp(attribute.qualifiedName().toString(), attribute.value().toString());
            open.push_back(node);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            rootDone = open.empty();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty() && !xml.isWhitespace() && !droppedText) {
                droppedText = true;
                document.notes.append(QStringLiteral("Text inside <%1> is not part of a report and was left out.")
                                          .arg(open.back()->Type()));
            }
            break;
        default: break;
        }
    }
    if (!rootDone) {
        // Nothing but a declaration, comments or blanks is no report rather than broken XML.
        if (xml.hasError() && !(document.root == nullptr && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError))
            return fail(QStringLiteral("The template is not readable XML (line %1, column %2): %3")
                            .arg(xml.lineNumber())
                            .arg(xml.columnNumber())
                            .arg(xml.errorString()));
        return fail(QStringLiteral("The template holds no report."));
    }
    NoteStreams(*document.root, &document.notes);
    out = std::move(document);
    return true;
}

}  // namespace vantora::report
