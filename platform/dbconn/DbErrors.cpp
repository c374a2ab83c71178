#include "DbErrors.h"

#include <QStringList>

namespace vantora::dbconn {

namespace {

// The codes are told apart without the driver: SQLite's are small positive
// numbers, MariaDB's four digits, Firebird's negative, PostgreSQL's five
// characters with letters.
const QStringList kCodes = {
    // SQLite: SQLITE_BUSY, SQLITE_LOCKED.
    QStringLiteral("5"), QStringLiteral("6"),
    // PostgreSQL: lock_not_available, deadlock_detected, serialization_failure,
    // object_in_use, too_many_connections, cannot_connect_now.
    QStringLiteral("55P03"), QStringLiteral("40P01"), QStringLiteral("40001"), QStringLiteral("55006"),
    QStringLiteral("53300"), QStringLiteral("57P03"),
    // MariaDB: lock wait timeout, deadlock, too many connections, too many
    // connections of the user, table locked for reading.
    QStringLiteral("1205"), QStringLiteral("1213"), QStringLiteral("1040"), QStringLiteral("1203"),
    QStringLiteral("1099"),
    // Firebird: deadlock or lock conflict.
    QStringLiteral("-913"),
};

// The engines' own words, compared without regard to case.
const QStringList kPhrases = {
    // Firebird
    QStringLiteral("incompatible with current"),  // another program's engine instance holds the file
    QStringLiteral("lock conflict"),
    QStringLiteral("lock time-out"),
    QStringLiteral("update conflicts with concurrent update"),
    QStringLiteral("is in use"),
    // Firebird, PostgreSQL, MariaDB
    QStringLiteral("deadlock"),
    // SQLite ("database is locked", "database table is locked"), MariaDB
    QStringLiteral("is locked"),
    QStringLiteral("was locked with a read lock"),
    QStringLiteral("database is busy"),
    // PostgreSQL
    QStringLiteral("could not obtain lock"),
    QStringLiteral("lock timeout"),
    QStringLiteral("could not serialize access"),
    QStringLiteral("is being accessed by other users"),
    QStringLiteral("too many clients"),
    QStringLiteral("remaining connection slots are reserved"),
    QStringLiteral("the database system is starting up"),
    // MariaDB
    QStringLiteral("lock wait timeout exceeded"),
    QStringLiteral("too many connections"),
    QStringLiteral("max_user_connections"),
};

}  // namespace

bool IsLockOrBusyError(const QString& text, const QString& nativeCode) {
    if (!nativeCode.isEmpty() && kCodes.contains(nativeCode.trimmed())) return true;
    for (const QString& phrase : kPhrases)
        if (text.contains(phrase, Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace vantora::dbconn
