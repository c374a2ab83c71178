// Writing a report definition as the designer writes its .fr3 text: UTF-8,
// two blanks of indentation a level, properties in their order, special
// characters as numeric references ("&#34;", "&#13;&#10;"), which the
// designer's own XML parser reads. The text is put together by hand rather
// than with QXmlStreamWriter because that one writes named entities and its
// own line breaks, and a stable byte-for-byte form is what the round trip needs.

#include "report/ReportModel.h"
#include "report/ReportNode.h"

namespace vantora::report {

namespace {

void AppendEscaped(QByteArray& out, const QString& value) {
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"':
        case u'&':
        case u'<':
        case u'>':
        case u'\t':
        case u'\n':
        case u'\r':
            escaped += QStringLiteral("&#%1;").arg(int(u));
            break;
        default:
            // Other control characters cannot be carried by XML 1.0.
            if (u >= 0x20 && u != 0xFFFE && u != 0xFFFF) escaped += c;
        }
    }
    out += escaped.toUtf8();
}

void WriteNode(QByteArray& out, const Node& node, int depth) {
    const QByteArray indent(depth * 2, ' ');
    const QByteArray type = node.Type().toUtf8();
    out += indent;
    out += '<';
    out += type;
    for (const auto& [name, value] : node.Props()) {
        out += ' ';
        out += name.toUtf8();
        out += "=\"";
        AppendEscaped(out, value);
        out += '"';
    }
    if (node.Children().empty()) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (const auto& child : node.Children()) WriteNode(out, *child, depth + 1);
    out += indent;
    out += "</";
    out += type;
    out += ">";
    if (depth > 0) out += '\n';
}

}  // namespace

QByteArray WriteFr3(const Document& document) {
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n";
    if (document.root) {
        WriteNode(out, *document.root, 0);
        if (document.root->Children().empty()) out.chop(1);  // "/>" already ended its line
    } else {
        out += "<TfrxReport/>";
    }
    // What followed the root is kept as read; it starts with the root's own line break.
    if (document.trailing.isEmpty()) out += '\n';
    else out += document.trailing;
    return out;
}

Document NewReport() {
    Document document;
    document.root = std::make_unique<Node>(QStringLiteral("TfrxReport"));
    Node& report = *document.root;
    const std::pair<const char*, const char*> reportProps[] = {
        {"Version", "6.9.15"},
        {"DotMatrixReport", "False"},
        {"IniFile", "\\Software\\Fast Reports"},
        {"PreviewOptions.Buttons", "4095"},
        {"PreviewOptions.Zoom", "1"},
        {"PrintOptions.Printer", "Default"},
        {"PrintOptions.PrintOnSheet", "0"},
        {"ReportOptions.Description.Text", ""},
        {"ScriptLanguage", "PascalScript"},
        {"ScriptText.Text", "begin\r\n\r\nend."},
    };
    for (const auto& [name, value] : reportProps) report.SetProp(QLatin1String(name), QLatin1String(value));

    Node* data = report.AddChild(QStringLiteral("TfrxDataPage"));
    data->SetProp(QStringLiteral("Name"), QStringLiteral("Data"));
    SetGeometry(*data, QRectF(0, 0, 1000, 1000));

    Node* page = report.AddChild(QStringLiteral("TfrxReportPage"));
    page->SetProp(QStringLiteral("Name"), QStringLiteral("Page1"));
    // The designer's defaults for a new page: Arial 13 px, A4 upright, 10 mm margins.
    FontSpec font;
    font.pointSize = 9.75;  // 13 px
    SetFont(*page, font);
    SetPageSetup(*page, PageSetup{});
    page->SetProp(QStringLiteral("ColumnPositions.Text"), QString());
    page->SetProp(QStringLiteral("Frame.Typ"), QStringLiteral("0"));
    return document;
}

}  // namespace vantora::report
