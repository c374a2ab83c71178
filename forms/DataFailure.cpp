/*
 * Turns an exception from a data command into the text shown to the user. The text is the
 * exception's own message, led by an English or Polish sentence only when the exception is a
 * data::ConnectionClosed.
 */
#include "DataFailure.h"

#include "platform/data/DataError.h"

namespace vantora {

QString DataFailureText(const std::exception& error, bool english) {
    const QString detail = QString::fromStdString(error.what());
    if (!dynamic_cast<const data::ConnectionClosed*>(&error)) return detail;
    // The connection is not made again while the program runs.
    const QString lead = english ? QStringLiteral("There is no connection to the database. Close the program and "
                                                  "start it again once the database can be reached.")
                                 : QStringLiteral("Brak połączenia z bazą danych. Zamknij program i uruchom go "
                                                  "ponownie, gdy baza danych będzie dostępna.");
    // The blank line sets the lead apart from the database's message.
    return lead + QStringLiteral("\n\n") + detail;
}

}  // namespace vantora
