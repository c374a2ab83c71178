/*
 * Parses and writes delimited text records. ReadCsv walks the text one character at a time,
 * switches between a quoted and an unquoted state, and collects fields into records. CsvRecord
 * does the reverse for one record and quotes only the fields that need it. Both use the same rule:
 * a field may sit in double quotes, with each quote inside it doubled.
 */
#include "Csv.h"

namespace vantora::sys {

QList<QStringList> ReadCsv(const QString& text, QChar separator) {
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;      // inside a quoted field
    bool wasQuoted = false;   // the current field began with a quote
    bool pending = false;     // something of the current record has been read
    int line = 1;
    int quoteLine = 0;
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    const auto endField = [&] {
        record.append(field);
        field.clear();
        wasQuoted = false;
    };
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == u'\n') ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only at the field's start. In ab"c the quote is kept as
        // text, and text after a closing quote is appended, so "x"y reads as xy.
        if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = pending = true;
            quoteLine = line;
        } else if (c == separator) {
            endField();
            pending = true;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            continue;  // the LF ends the record
        } else if (c == u'\n') {
            ++line;
            // An empty line adds no record. A line holding only a separator or "" does add one:
            // "," gives two empty fields.
            if (pending || !field.isEmpty()) {
                endField();
                records.append(record);
            }
            record.clear();
            pending = false;
        } else {
            field += c;
            pending = true;
        }
    }
    if (quoted)
        throw CsvError(QStringLiteral("line %1: a quoted field is not closed").arg(quoteLine).toStdString());
    // The last record needs no line end to be kept.
    if (pending || !field.isEmpty()) {
        endField();
        records.append(record);
    }
    return records;
}

QString CsvRecord(const QStringList& fields, QChar separator) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields) {
        // Example: the fields a, b,c and say "hi" give a,"b,c","say ""hi""" with a comma
        // separator.
        if (f.contains(separator) || f.contains(u'"') || f.contains(u'\r') || f.contains(u'\n'))
            out.append(u'"' + QString(f).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                       u'"');
        else
            out.append(f);
    }
    return out.join(separator);
}

}  // namespace vantora::sys
