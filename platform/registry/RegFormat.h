#pragma once

// Reading and writing the .reg text format; private to the registry.

#include "platform/registry/Registry.h"

namespace vantora::reg::format {

enum class Encoding { Utf8, Utf8Bom, Utf16Le };

// How a file was stored, so that a rewrite keeps it. New files follow regedit:
// UTF-8 here (Linux tools cope with it better than UTF-16) and CRLF.
struct TextStyle {
    Encoding encoding = Encoding::Utf8;
    bool crlf = true;

    QString eol() const { return crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"); }
};

struct ValueEntry {
    Value value;
    bool remove = false;  // "name"=-
    int line = 0;
};

struct Section {
    Hive hive = Hive::CurrentUser;
    QStringList path;     // below the hive root
    bool remove = false;  // [-key]
    int line = 0;
    QList<ValueEntry> values;
};

struct Document {
    TextStyle style;
    bool empty = false;  // no header at all: a zero-length or blank file
    QList<Section> sections;
};

// Parses .reg text; throws RegistryError naming fileName and the line.
Document parse(const QByteArray& bytes, const QString& fileName);

[[noreturn]] void fail(const QString& fileName, int line, const QString& what);

// The header line and the blank line after it.
QString header(const QString& eol);

// Appends the sections of `key` (found at `path` below the hive root) and of
// all its sub-keys, parents first. The section of `key` itself is left out
// when it holds no values, unless withEmptyTop. Throws RegistryError for a
// name that the format cannot carry.
void appendSections(QString& out, Hive hive, const QStringList& path, const Key& key,
                    bool withEmptyTop, const QString& eol);

QByteArray encode(const QString& text, Encoding encoding);

}  // namespace vantora::reg::format
