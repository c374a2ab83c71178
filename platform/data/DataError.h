#pragma once

#include <QString>

#include <stdexcept>

namespace vantora::data {

// Every failure of the data layer: a misuse (no such field, not editing) or a
// refusal of the database, whose driver message the text carries (and
// nativeCode() the driver's code for it, when there is one).
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message, const QString& nativeCode = {})
        : std::runtime_error(message.toStdString()), message_(message), nativeCode_(nativeCode) {}
    QString message() const { return message_; }
    QString nativeCode() const { return nativeCode_; }

private:
    QString message_;
    QString nativeCode_;
};

// The connection the data set works through is closed: nothing can be read
// or stored until the program connects again.
class ConnectionClosed : public DataError {
public:
    using DataError::DataError;
};

}  // namespace vantora::data
