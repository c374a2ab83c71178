#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace vantora::sys {

class CsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads RFC 4180 text: fields separated by `separator`, optionally in double
// quotes (doubled quotes inside), records ended by LF or CR LF; a quoted field
// may hold separators and line breaks. A byte-order mark is skipped. An
// unterminated quote raises CsvError naming the line.
QList<QStringList> ReadCsv(const QString& text, QChar separator = u',');

// One record in RFC 4180 form, without the line end: a field is quoted when
// it holds the separator, a quote, CR or LF.
QString CsvRecord(const QStringList& fields, QChar separator = u',');

}  // namespace vantora::sys
