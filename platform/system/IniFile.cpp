/*
 * Reads INI text into a hash of sections, each holding a hash of values by lower-cased key plus
 * its keys in first-seen order. parse does all the work line by line, and load only adds reading
 * the file. The lookups lower-case their arguments the same way parse did when storing, so any
 * spelling of a name finds it.
 */
#include "IniFile.h"

#include <QFile>
#include <QStringList>

namespace vantora::sys {

namespace {
// Decodes backslash escapes. \t gives a tab, any other escaped character, as in \x, gives itself,
// and a backslash at the very end is kept.
QString unescape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[++i];
        switch (next.unicode()) {
            case 'r':
                out += u'\r';
                break;
            case 'n':
                out += u'\n';
                break;
            case 't':
                out += u'\t';
                break;
            default:
                out += next;
                break;  // \" \\ and anything else literally
        }
    }
    return out;
}
}  // namespace

IniFile IniFile::parse(const QByteArray& utf8Text, bool escapes) {
    IniFile ini;
    QString text = QString::fromUtf8(utf8Text);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    Section* current = nullptr;
    for (QString line : text.split(u'\n')) {
        // Trimming also strips the CR of a CR LF line end.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // A repeated header returns the existing section, so its keys merge. current is reset
            // at each header, the only place sections_ grows, so the pointer is never held across
            // an insertion into sections_.
            current = &ini.sections_[line.mid(1, line.size() - 2).trimmed().toLower()];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines before the first header, lines without "=" and lines starting with "=" are
        // dropped.
        if (!current || eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        // Outer quotes are removed before unescaping, so "a\"b" becomes a"b.
        if (escapes) value = unescape(value);
        // A repeated key overwrites the value but keeps its first spelling and place in order.
        if (!current->values.contains(key.toLower())) current->order.append(key);
        current->values.insert(key.toLower(), value);
    }
    return ini;
}

IniFile IniFile::load(const QString& path, bool escapes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parse(file.readAll(), escapes);
}

bool IniFile::hasSection(const QString& section) const {
    return sections_.contains(section.toLower());
}

// An absent section or key gives nullopt, which differs from an empty value.
std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const auto s = sections_.constFind(section.toLower());
    if (s == sections_.constEnd()) return std::nullopt;
    const auto v = s->values.constFind(key.toLower());
    if (v == s->values.constEnd()) return std::nullopt;
    return *v;
}

QStringList IniFile::keys(const QString& section) const {
    // An unknown section gives an empty list.
    return sections_.value(section.toLower()).order;
}

}  // namespace vantora::sys
