#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace vantora::sys {

// A read-only INI text: "[section]" headers and "key=value" lines; ";" and
// "#" start comments. Section and key names are matched without regard to
// case. Values are trimmed; a value in double quotes keeps its inner blanks.
// With escapes on, \r \n \t \" and \\ inside values are decoded.
class IniFile {
public:
    static IniFile parse(const QByteArray& utf8Text, bool escapes = false);
    // Reads a file; a missing or unreadable file gives an empty INI.
    static IniFile load(const QString& path, bool escapes = false);

    bool hasSection(const QString& section) const;
    std::optional<QString> value(const QString& section, const QString& key) const;
    // Keys of a section in file order, as spelled in the file.
    QStringList keys(const QString& section) const;

private:
    struct Section {
        QStringList order;
        QHash<QString, QString> values;  // by lower-cased key
    };
    QHash<QString, Section> sections_;  // by lower-cased name
};

}  // namespace vantora::sys
