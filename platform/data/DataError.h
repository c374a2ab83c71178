#pragma once

#include <QString>

#include <stdexcept>

namespace vantora::data {

// Every failure of the data layer: a misuse (no such field, not editing) or a
// refusal of the database, whose driver message the text carries.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

}  // namespace vantora::data
