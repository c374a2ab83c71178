#pragma once

#include <QString>

namespace vantora::dbconn {

// True when a database error says that another program or session holds
// what was asked for, for the time being: a lock conflict or time-out, a
// deadlock, a database in use or busy, the embedded Firebird engine of
// another program holding the file, a server out of connections. Such an
// error is no sign of wrong settings. `text` is the message (the driver's
// text anywhere in it); `nativeCode` the driver's code where known: SQLite's
// result code, PostgreSQL's SQLSTATE, MariaDB's error number, Firebird's
// SQLCODE.
bool IsLockOrBusyError(const QString& text, const QString& nativeCode = {});

}  // namespace vantora::dbconn
