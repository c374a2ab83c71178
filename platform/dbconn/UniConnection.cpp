/*
 * Opens the program's single named Qt SQL connection from the provider, server, database,
 * credentials and options held in UniConnection's public fields. Connect drops any earlier
 * connection of the same name, maps the provider to a Qt driver and checks that it is installed.
 * It then builds the driver's own database name and connect options and opens. After a successful
 * open it runs ApplySessionSettings; a failure on the way unregisters the name again and throws
 * ConnectionError, with the driver's native code when one is given. Disconnect and Connected look
 * the connection up by name in Qt's registry, so the object keeps no handle of its own.
 */
#include "UniConnection.h"

#include "platform/system/Signals.h"

#include <QFileInfo>
#include <QUrl>
#include <QSqlError>
#include <QSqlQuery>

namespace vantora::dbconn {

namespace {

// "host:port" or "host/port" (the Firebird spelling) into its parts.
void splitServer(const QString& server, QString& host, int& port) {
    host = server.trimmed();
    port = -1;
    // The later of the last ':' and the last '/' splits off the port; a result of 0 or -1 leaves
    // the whole text as the host. Example: "srv:3050" gives host "srv" and port 3050, while
    // "srv/abc" fails toInt and stays host "srv/abc" with port -1.
    const qsizetype at = std::max(host.lastIndexOf(u':'), host.lastIndexOf(u'/'));
    if (at <= 0) return;
    bool ok = false;
    const int number = host.mid(at + 1).toInt(&ok);
    // A port outside 1..65535 keeps the full text as the host and the port at -1.
    if (!ok || number <= 0 || number > 65535) return;
    port = number;
    host.truncate(at);
}

// Every provider other than ODBC and Access gets the SQL Server form; Connect calls this only for
// the providers mapped to QODBC.
QString odbcConnectionString(const QString& provider, const QString& host, int port,
                             const QString& database, const QMap<QString, QString>& options) {
    if (provider == QLatin1String("ODBC")) return database;  // a data source name
    if (provider == QLatin1String("Access"))
        return QStringLiteral("DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=%1").arg(database);
    QString text = QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER=%1").arg(host);
    // SQL Server takes its port after a comma, e.g. SERVER=srv,1433.
    if (port > 0) text += QStringLiteral(",%1").arg(port);
    text += QStringLiteral(";DATABASE=%1").arg(database);
    // Only the exact value auWindows asks for integrated login; otherwise Username and Password
    // are passed on by Connect.
    if (options.value(QStringLiteral("Authentication")) == QLatin1String("auWindows"))
        text += QStringLiteral(";Trusted_Connection=yes");
    return text;
}

}  // namespace

UniConnection::UniConnection(const QString& connectionName) : name_(connectionName) {}

UniConnection::~UniConnection() {
    Disconnect();
}

// Any other text throws before a field is touched, so a failed call leaves the settings as they
// were.
void UniConnection::SetConnectionString(const QString& text) {
    if (!text.isEmpty())
        throw ConnectionError("connection strings other than the empty one are not supported");
    ProviderName.clear();
    Server.clear();
    Database.clear();
    Username.clear();
    Password.clear();
    LoginPrompt = true;
    Pooling = false;
    DisconnectedMode = false;
    LocalFailover = false;
    SpecificOptions.clear();
}

// Names match exactly, case included; an unknown name gives an empty string, which Connect reports
// as an unknown provider.
QString UniConnection::DriverFor(const QString& providerName) {
    static const QMap<QString, QString> drivers = {
        {QStringLiteral("InterBase"), QStringLiteral("QIBASE")},
        {QStringLiteral("MySQL"), QStringLiteral("QMYSQL")},
        {QStringLiteral("PostgreSQL"), QStringLiteral("QPSQL")},
        {QStringLiteral("SQLite"), QStringLiteral("QSQLITE")},
        {QStringLiteral("SQL Server"), QStringLiteral("QODBC")},
        {QStringLiteral("Access"), QStringLiteral("QODBC")},
        {QStringLiteral("ODBC"), QStringLiteral("QODBC")},
    };
    return drivers.value(providerName);
}

void UniConnection::Connect() {
    // Disconnecting first means addDatabase below never meets the name still registered by an
    // earlier call.
    Disconnect();
    if (ProviderName.isEmpty())
        throw ConnectionError("No database provider is chosen: the setting DbProviderType names "
                              "no supported engine.");
    // The driver map has no Oracle entry, so Oracle is caught here to get its own message instead
    // of "Unknown database provider".
    if (ProviderName == QLatin1String("Oracle"))
        throw ConnectionError("The Oracle provider needs the Qt driver QOCI, which this platform "
                              "does not provide.");
    const QString driver = DriverFor(ProviderName);
    if (driver.isEmpty())
        throw ConnectionError(QStringLiteral("Unknown database provider \"%1\".")
                                  .arg(ProviderName).toStdString());
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw ConnectionError(QStringLiteral("The Qt SQL driver %1 for the provider %2 is not "
                                             "installed.")
                                  .arg(driver, ProviderName).toStdString());

    // Before the driver's first call into the client library.
    if (driver == QLatin1String("QIBASE")) PrepareFirebirdClient();
    // Creation is allowed unless the option is exactly "False"; a missing option or "false" still
    // permits it.
    const bool mayCreate = SpecificOptions.value(QStringLiteral("ForceCreateDatabase")) != QLatin1String("False");
    if (driver == QLatin1String("QSQLITE") && !mayCreate && !QFileInfo(Database).isFile())
        throw ConnectionError(
            QStringLiteral("Cannot connect to the database %1: there is no such file.").arg(Database).toStdString());

    QString host;
    int port = -1;
    splitServer(Server, host, port);
    // From here on the name is registered, and every failure path below removes it again.
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name_);
    QStringList options;
    if (driver == QLatin1String("QIBASE")) {
        if (host.isEmpty()) {
            db.setDatabaseName(Database);
        } else {
            // Firebird's remote form: srv/3050:/data/x.fdb with a port, srv:/data/x.fdb without
            // one.
            db.setDatabaseName(port > 0 ? QStringLiteral("%1/%2:%3").arg(host).arg(port).arg(Database)
                                        : QStringLiteral("%1:%2").arg(host, Database));
        }
        if (SpecificOptions.value(QStringLiteral("Charset")) == QLatin1String("UTF-8"))
            options << QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
    } else if (driver == QLatin1String("QODBC")) {
        db.setDatabaseName(odbcConnectionString(ProviderName, host, port, Database, SpecificOptions));
    } else if (driver == QLatin1String("QSQLITE") && !mayCreate) {
        // Read and write but never create: a file gone since the check above
        // is an error, not a new empty database.
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(Database).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        options << QStringLiteral("QSQLITE_OPEN_URI");
    } else {
        db.setDatabaseName(Database);
        if (!host.isEmpty()) db.setHostName(host);
        if (port > 0) db.setPort(port);
        if (driver == QLatin1String("QPSQL") &&
            SpecificOptions.contains(QStringLiteral("ApplicationName")))
            options << QStringLiteral("application_name='%1'")
                           .arg(SpecificOptions.value(QStringLiteral("ApplicationName"))
                                    .remove(u'\'').remove(u'\\'));
    }
    if (!options.isEmpty()) db.setConnectOptions(options.join(u';'));
    if (!Username.isEmpty())
        db.setUserName(Username);
    else if (driver == QLatin1String("QIBASE") && host.isEmpty())
        // The embedded engine checks no password; without a name it would act
        // as the system user, who holds no rights on a database made by the
        // installer (as SYSDBA).
        db.setUserName(QStringLiteral("SYSDBA"));
    if (!Password.isEmpty()) db.setPassword(Password);

    const bool opened = db.open();
    // A client library may take Ctrl+C and SIGTERM for itself when it loads
    // (the Firebird client does): the program's own handlers come back.
    sys::ReinstallTerminationHandlers();
    if (!opened) {
        const QSqlError error = db.lastError();
        // The handle is released before removeDatabase so no copy of the connection is still in
        // use when its name goes.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw ConnectionError(
            QStringLiteral("Cannot connect to the database %1: %2").arg(Database, error.text()).toStdString(),
            error.nativeErrorCode());
    }
    // A failed session setting leaves an open connection behind; it is closed and unregistered
    // before the error reaches the caller.
    try {
        ApplySessionSettings(db);
    } catch (...) {
        db = QSqlDatabase();
        Disconnect();
        throw;
    }
}

// Only the SQLite and MariaDB drivers get a statement; any other driver returns without running
// anything.
void ApplySessionSettings(const QSqlDatabase& db) {
    QString statement;
    if (db.driverName() == QLatin1String("QSQLITE"))
        statement = QStringLiteral("PRAGMA foreign_keys = ON");
    else if (db.driverName() == QLatin1String("QMYSQL"))
        statement = QStringLiteral("SET NAMES utf8mb4");
    if (statement.isEmpty()) return;
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw ConnectionError(QStringLiteral("%1: %2").arg(statement, query.lastError().text()).toStdString(),
                              query.lastError().nativeErrorCode());
}

void UniConnection::Disconnect() {
    if (!QSqlDatabase::contains(name_)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

// Passing false to database() never opens a closed connection, so asking never reconnects.
bool UniConnection::Connected() const {
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

}  // namespace vantora::dbconn
