/*
 * Turns connection settings into named Qt SQL connections and lays the configuration schema into
 * them. SetUpConnection picks the driver and fills each engine's connection fields. OpenConnection
 * opens the connection and applies the session settings. OpenOrCreateDatabase first makes a
 * missing Firebird database and reports whether one was made. CreateTables, CreateSchema,
 * HasSchema and DropSchema walk SchemaTables, and the last two see only the tables the connection
 * lists.
 */
#include "db/DatabaseCreator.h"

#include "platform/dbconn/UniConnection.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace vantora::db {

namespace {

// A failed statement becomes a DbError holding the driver's text and, after "in:", the statement
// itself.
void exec(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw DbError(QStringLiteral("%1\nin: %2").arg(query.lastError().text(), sql));
}

// Each name is cut to the part after its last dot and upper-cased, so "public.ds_war" and "DS_WAR"
// match the same schema table.
QSet<QString> presentTables(const QSqlDatabase& db) {
    QSet<QString> names;
    // PostgreSQL lists tables outside the search path as "schema.table".
    for (const QString& name : db.tables(QSql::Tables)) names.insert(name.section(u'.', -1).toUpper());
    return names;
}

}  // namespace

void PrepareFirebird() {
    try {
        dbconn::PrepareFirebirdClient();
    } catch (const dbconn::ConnectionError& e) {
        throw DbError(QString::fromStdString(e.what()));
    }
}

QString QtDriverName(Engine engine) {
    switch (engine) {
        case Engine::Firebird: return QStringLiteral("QIBASE");
        case Engine::SQLite: return QStringLiteral("QSQLITE");
        case Engine::PostgreSQL: return QStringLiteral("QPSQL");
        case Engine::MariaDB: return QStringLiteral("QMYSQL");
    }
    return {};
}

// The reverse of QtDriverName; QMARIADB is also accepted for MariaDB, and any other driver gives
// no engine.
std::optional<Engine> EngineOfQtDriver(const QString& driver) {
    for (const Engine engine : {Engine::Firebird, Engine::SQLite, Engine::PostgreSQL, Engine::MariaDB})
        if (driver == QtDriverName(engine)) return engine;
    if (driver == QLatin1String("QMARIADB")) return Engine::MariaDB;
    return std::nullopt;
}

QString QtDriverPackage(Engine engine) {
    switch (engine) {
        case Engine::Firebird: return QStringLiteral("libqt6sql6-ibase");
        case Engine::SQLite: return QStringLiteral("libqt6sql6-sqlite");
        case Engine::PostgreSQL: return QStringLiteral("libqt6sql6-psql");
        case Engine::MariaDB: return QStringLiteral("libqt6sql6-mysql");
    }
    return {};
}

QSqlDatabase SetUpConnection(const ConnectionSettings& s, const QString& connectionName) {
    const QString driver = QtDriverName(s.engine);
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        throw DbError(QStringLiteral("The Qt SQL driver %1 for %2 is not installed (Debian package %3).")
                          .arg(driver, EngineName(s.engine), QtDriverPackage(s.engine)));
    }
    if (s.engine == Engine::Firebird) PrepareFirebird();
    // Any connection already under this name is closed and removed first, so addDatabase starts
    // from a fresh one.
    CloseConnection(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName);
    switch (s.engine) {
        case Engine::Firebird:
            db.setDatabaseName(FirebirdDatabaseString(s));
            // An empty user falls back to SYSDBA; the client character set is UTF-8.
            db.setUserName(s.user.isEmpty() ? QStringLiteral("SYSDBA") : s.user);
            db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            break;
        case Engine::SQLite:
            db.setDatabaseName(s.database);
            break;
        case Engine::PostgreSQL:
        case Engine::MariaDB:
            db.setDatabaseName(s.database);
            if (!s.host.isEmpty()) db.setHostName(s.host);
            // An empty host or a port that is not positive leaves the driver's default in place.
            if (s.port > 0) db.setPort(s.port);
            db.setUserName(s.user);
            // A server that does not answer must not hold the program forever.
            db.setConnectOptions(s.engine == Engine::PostgreSQL
                                     ? QStringLiteral("connect_timeout=15")
                                     : QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15"));
            break;
    }
    // An empty password is not set, so the driver's default stays.
    if (!s.password.isEmpty()) db.setPassword(s.password);
    return db;
}

QSqlDatabase OpenConnection(const ConnectionSettings& s, const QString& connectionName) {
    QString failure;
    {
        QSqlDatabase db = SetUpConnection(s, connectionName);
        if (db.open()) {
            try {
                dbconn::ApplySessionSettings(db);
                return db;
            } catch (const dbconn::ConnectionError& e) {
                failure = QString::fromStdString(e.what());
            }
        } else {
            failure = db.lastError().text();
        }
    }
    CloseConnection(connectionName);
    throw DbError(QStringLiteral("Cannot connect to the %1 database %2: %3")
                      .arg(EngineName(s.engine), s.database, failure));
}

void CloseConnection(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName)) return;
    // Fetched with open set to false, so a closed connection is not opened just to be closed.
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase OpenOrCreateDatabase(const ConnectionSettings& s, const QString& connectionName,
                                  bool* created) {
    bool made = false;
    if (s.engine == Engine::Firebird) {
        // A local Firebird database, one with no host, is a file to look for; a remote one is
        // asked of the server.
        const bool exists = s.host.isEmpty() ? QFileInfo::exists(s.database) : FirebirdDatabaseExists(s);
        if (!exists) {
            CreateFirebirdDatabase(s);
            made = true;
        }
    } else if (s.engine == Engine::SQLite) {
        made = !QFileInfo::exists(s.database);  // the driver creates it on open
    }
    QSqlDatabase db = OpenConnection(s, connectionName);
    // created may be null; it is set only after the open has succeeded, because OpenConnection
    // throws otherwise.
    if (created) *created = made;
    return db;
}

// Each table is followed by its indexes; made records a table as soon as its CREATE succeeds, even
// if one of its indexes then fails.
void CreateTables(const QSqlDatabase& db, Engine engine, QStringList* made) {
    for (const Table& t : SchemaTables()) {
        exec(db, CreateTableStatement(t, engine));
        if (made) *made << t.Name();
        for (const QString& statement : CreateIndexStatements(t, engine)) exec(db, statement);
    }
}

void CreateSchema(QSqlDatabase db, Engine engine) {
    // MariaDB commits every CREATE TABLE at once; there the tables made so
    // far are dropped again on a failure instead of rolled back.
    const bool transactional = engine != Engine::MariaDB;
    if (transactional && !db.transaction())
        throw DbError(QStringLiteral("Cannot start a transaction: ") + db.lastError().text());
    QStringList made;
    try {
        CreateTables(db, engine, &made);
        if (transactional && !db.commit())
            throw DbError(QStringLiteral("Cannot commit the new tables: ") + db.lastError().text());
    } catch (const DbError&) {
        if (transactional) {
            db.rollback();
        } else {
            // Drop results are not checked, so every recorded table is tried and the original
            // DbError is rethrown.
            for (const QString& name : made) QSqlQuery(db).exec(QStringLiteral("DROP TABLE ") + name);
        }
        throw;
    }
}

bool HasSchema(const QSqlDatabase& db) {
    const QSet<QString> present = presentTables(db);
    for (const Table& t : SchemaTables())
        if (present.contains(t.Name())) return true;
    return false;
}

void DropSchema(QSqlDatabase db) {
    const QSet<QString> present = presentTables(db);
    for (const Table& t : SchemaTables())
        if (present.contains(t.Name())) exec(db, QStringLiteral("DROP TABLE ") + t.Name());
}

}  // namespace vantora::db
