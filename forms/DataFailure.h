#pragma once

// What a failed data command tells the user: the database's own message,
// led by a sentence in the user's language when the connection is gone.

#include <QString>

#include <exception>

namespace vantora {

QString DataFailureText(const std::exception& error, bool english);

}  // namespace vantora
