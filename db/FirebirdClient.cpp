// Database files through the Firebird client library: the Qt driver can
// attach to a database but neither create nor drop one.
#include "db/DatabaseCreator.h"

#include <QFile>

#include <ibase.h>

namespace vantora::db {

namespace {

// A database parameter buffer: items of one byte, a length byte, the value.
class Dpb {
public:
    // The buffer always begins with the version byte, and every item after it follows that format.
    Dpb() { bytes_.append(char(isc_dpb_version1)); }

    void text(char item, const QByteArray& value) {
        // An empty value adds no item at all, rather than one of length 0.
        if (value.isEmpty()) return;
        // The length is one byte, so an item can carry at most 255 bytes.
        if (value.size() > 255) throw DbError(QStringLiteral("A login value is too long."));
        bytes_.append(item).append(char(value.size())).append(value);
    }
    void number(char item, quint32 value) {
        bytes_.append(item).append(char(4));
        // Little-endian after length byte 4: the page size 16384 (0x4000) becomes 00 40 00 00.
        for (int i = 0; i < 4; ++i) bytes_.append(char((value >> (8 * i)) & 0xff));
    }
    const char* data() const { return bytes_.constData(); }
    short size() const { return short(bytes_.size()); }

private:
    QByteArray bytes_;
};

QString statusText(const ISC_STATUS* status) {
    QStringList parts;
    char buffer[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(buffer, sizeof buffer, &p) > 0) parts << QString::fromLocal8Bit(buffer);
    return parts.join(QStringLiteral(" "));
}

// The embedded engine takes any user name without a password; SYSDBA is the
// one that owns what it creates in every Firebird set-up.
QByteArray userName(const ConnectionSettings& s) {
    return s.user.isEmpty() ? QByteArrayLiteral("SYSDBA") : s.user.toUtf8();
}

// Every call sends the same login: the user, the password and UTF8 as the connection's character
// set.
Dpb loginDpb(const ConnectionSettings& s) {
    Dpb dpb;
    dpb.text(isc_dpb_user_name, userName(s));
    dpb.text(isc_dpb_password, s.password.toUtf8());
    dpb.text(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    return dpb;
}

QByteArray target(const ConnectionSettings& s) {
    // Sets up the client library before any call to it, as every public function here goes through
    // target().
    PrepareFirebird();
    return QFile::encodeName(FirebirdDatabaseString(s));
}

}  // namespace

QString FirebirdDatabaseString(const ConnectionSettings& s) {
    // Host "db", port 3050 and "/d/x.fdb" give "db/3050:/d/x.fdb". Port 0 gives "db:/d/x.fdb", and
    // an empty host gives the bare path.
    if (s.host.isEmpty()) return s.database;
    if (s.port > 0) return QStringLiteral("%1/%2:%3").arg(s.host).arg(s.port).arg(s.database);
    return QStringLiteral("%1:%2").arg(s.host, s.database);
}

void CreateFirebirdDatabase(const ConnectionSettings& s) {
    const QByteArray path = target(s);
    Dpb dpb = loginDpb(s);
    // Page size, dialect and default character set are given only on creation.
    dpb.number(isc_dpb_page_size, 16384);
    dpb.number(isc_dpb_sql_dialect, 3);
    dpb.text(isc_dpb_set_db_charset, QByteArrayLiteral("UTF8"));

    ISC_STATUS_ARRAY status = {};
    isc_db_handle handle = 0;
    if (isc_create_database(status, 0, path.constData(), &handle, dpb.size(), dpb.data(), 0)) {
        throw DbError(QStringLiteral("Cannot create the Firebird database %1: %2")
                          .arg(FirebirdDatabaseString(s), statusText(status)));
    }
    // A new database stays attached, so it is detached at once.
    isc_detach_database(status, &handle);
}

bool FirebirdDatabaseExists(const ConnectionSettings& s) {
    const QByteArray path = target(s);
    const Dpb dpb = loginDpb(s);
    ISC_STATUS_ARRAY status = {};
    isc_db_handle handle = 0;
    // Any failed attach counts as absent, including a wrong password or an unreachable server.
    if (isc_attach_database(status, 0, path.constData(), &handle, dpb.size(), dpb.data()))
        return false;
    isc_detach_database(status, &handle);
    return true;
}

void DropFirebirdDatabase(const ConnectionSettings& s) {
    const QByteArray path = target(s);
    const Dpb dpb = loginDpb(s);
    ISC_STATUS_ARRAY status = {};
    isc_db_handle handle = 0;
    // The || stops at the first failing call, leaving that call's error in status.
    if (isc_attach_database(status, 0, path.constData(), &handle, dpb.size(), dpb.data()) ||
        isc_drop_database(status, &handle)) {
        // Read before the detach below, which writes into the same status array.
        const QString message = statusText(status);
        // The handle is set only when the attach succeeded and the drop failed.
        if (handle) isc_detach_database(status, &handle);
        throw DbError(QStringLiteral("Cannot drop the Firebird database %1: %2")
                          .arg(FirebirdDatabaseString(s), message));
    }
}

}  // namespace vantora::db
