#pragma once

#include "db/Schema.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <stdexcept>

namespace vantora::db {

// A database that cannot be reached, created or changed; the message says
// what the engine or its driver reported.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    QString database;  // a file for SQLite and Firebird, a database name otherwise
    QString host;      // empty: a local file (SQLite) or the embedded Firebird engine
    int port = 0;      // 0: the engine's default
    QString user;
    QString password;
};

// The Qt SQL driver of an engine and the Debian package that brings it.
QString QtDriverName(Engine engine);
QString QtDriverPackage(Engine engine);
// The engine behind a Qt SQL driver (QMARIADB is QMYSQL's other name), or none.
std::optional<Engine> EngineOfQtDriver(const QString& driver);

// The Firebird database as the client library names it: the bare path for
// the embedded engine, "host/port:path" or "host:path" for a server.
QString FirebirdDatabaseString(const ConnectionSettings& settings);

// dbconn::PrepareFirebirdClient, failing with DbError.
void PrepareFirebird();

// Registers a connection of that name (replacing one of the same name) set up
// for the engine, without opening it. Throws when the Qt driver is missing.
// The Firebird client is set up first (PrepareFirebird).
QSqlDatabase SetUpConnection(const ConnectionSettings& settings, const QString& connectionName);

// Sets up and opens a connection, then applies the session settings the
// statements rely on. Throws with the driver's message; nothing is left
// registered then.
QSqlDatabase OpenConnection(const ConnectionSettings& settings, const QString& connectionName);

// Closes and unregisters a connection; nothing happens for an unknown name.
void CloseConnection(const QString& connectionName);

// Opens the database, creating it first where the engine allows: an SQLite
// file or a Firebird database (file or server) that does not exist yet.
// PostgreSQL and MariaDB databases must exist already. `created` tells
// whether a new database was made.
QSqlDatabase OpenOrCreateDatabase(const ConnectionSettings& settings, const QString& connectionName,
                                  bool* created = nullptr);

// A new Firebird database (UTF8, dialect 3) through the client library, since
// the Qt driver can only attach. Throws when it exists or cannot be made.
void CreateFirebirdDatabase(const ConnectionSettings& settings);
// True when the client library can attach the Firebird database.
bool FirebirdDatabaseExists(const ConnectionSettings& settings);
// Deletes a Firebird database; no connection may be open on it.
void DropFirebirdDatabase(const ConnectionSettings& settings);

// Creates every table of the configuration database; on a failure nothing
// of it is left behind.
void CreateSchema(QSqlDatabase db, Engine engine);
// The same statements in the caller's transaction (the names of the tables
// made so far in `made`); throws DbError.
void CreateTables(const QSqlDatabase& db, Engine engine, QStringList* made = nullptr);
// True when any table of the configuration database is present.
bool HasSchema(const QSqlDatabase& db);
// Drops every table of the configuration database that is present.
void DropSchema(QSqlDatabase db);

}  // namespace vantora::db
