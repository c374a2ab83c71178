#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <stdexcept>

namespace vantora::dbconn {

// A connection that cannot be made; the message names what is missing or
// what the server said, nativeCode() the driver's code for it when there is one.
class ConnectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ConnectionError(const std::string& message, const QString& nativeCode)
        : std::runtime_error(message), nativeCode_(nativeCode) {}
    QString nativeCode() const { return nativeCode_; }

private:
    QString nativeCode_;
};

// The program's one database connection, set up from provider name, server,
// database and credentials the way the settings describe them, and opened
// through the matching Qt SQL driver.
class UniConnection {
public:
    explicit UniConnection(const QString& connectionName = QStringLiteral("vantora"));
    ~UniConnection();
    UniConnection(const UniConnection&) = delete;
    UniConnection& operator=(const UniConnection&) = delete;

    QString ProviderName;  // "InterBase", "MySQL", "PostgreSQL", "SQLite", ...
    QString Server;        // host, optionally "host:port" ("host/port" too)
    QString Database;      // file path or database name
    QString Username;
    QString Password;
    bool LoginPrompt = true;
    bool Pooling = false;
    bool DisconnectedMode = false;
    bool LocalFailover = false;
    // Options of the provider; "ForceCreateDatabase" = "False" keeps SQLite
    // from making a missing database file (the file must exist).
    QMap<QString, QString> SpecificOptions;

    // An empty connection string resets every parameter to its default.
    void SetConnectionString(const QString& text);

    void Connect();
    void Disconnect();
    bool Connected() const;

    QString connectionName() const { return name_; }
    QSqlDatabase database() const { return QSqlDatabase::database(name_, false); }

    // The Qt driver for a provider name, or empty when there is none.
    static QString DriverFor(const QString& providerName);

private:
    QString name_;
};

// What every session of the program relies on after it is opened: foreign
// keys on in SQLite, 4-byte UTF-8 in MariaDB. Throws ConnectionError.
void ApplySessionSettings(const QSqlDatabase& db);

// Sets up the Firebird client before its first call in the process (it reads
// its configuration only then): FIREBIRD_LOCK, the embedded engine's lock
// folder, and FIREBIRD, a client folder whose configuration puts the embedded
// engine in the shared mode, so that several programs of the user can open
// one database file at once. Both live in FirebirdUserFolder(), the same for
// every program of the user; a variable the environment sets already is kept.
// Throws ConnectionError when the folder cannot be made private.
void PrepareFirebirdClient();
QString FirebirdUserFolder();

}  // namespace vantora::dbconn
