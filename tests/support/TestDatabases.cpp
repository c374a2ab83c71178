/*
 * Maps each test target to its engine and its server settings from the environment, and builds a
 * FreshDatabase for each test. Construction checks the Qt driver and, for Firebird embedded, the
 * engine plugin. It then creates a temporary file or a uniquely named server database and opens a
 * named connection to it. The destructor closes that connection and drops only databases that
 * create() made on a server, while file databases go with their temporary folder.
 */
#include "TestDatabases.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlError>

namespace vantora::test {

namespace {

struct ServerVariable {
    const char* name;
    const char* what;
};

// File targets get null fields, which ServerSettings takes to mean there is no server to read.
ServerVariable serverVariable(DbTarget target) {
    switch (target) {
        case DbTarget::FirebirdServer: return {"VANTORA_TEST_FB_SERVER", "Firebird test server"};
        case DbTarget::PostgreSQL: return {"VANTORA_TEST_PG", "PostgreSQL test server"};
        case DbTarget::MariaDB: return {"VANTORA_TEST_MYSQL", "MariaDB test server"};
        default: return {nullptr, nullptr};
    }
}

// "key=value;key=value" into its values.
QMap<QString, QString> parseServer(const QString& text) {
    // A part needs a non-empty key before its '=', and a repeated key keeps its last value. For
    // example, "host=h; port=5432;x" gives host "h" and port "5432", and "x" is skipped.
    QMap<QString, QString> values;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0) values.insert(part.left(eq).trimmed(), part.mid(eq + 1).trimmed());
    }
    return values;
}

// The embedded engine is a plugin of the server-core package, not of the
// client library.
bool haveFirebirdEmbeddedEngine() {
    const QDir lib(QStringLiteral("/usr/lib"));
    // Looks in each direct subfolder of /usr/lib for the engine plugin.
    for (const QString& sub : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFile::exists(lib.filePath(sub + QStringLiteral("/firebird/3.0/plugins/libEngine12.so"))))
            return true;
    }
    return false;
}

// Uses the process id, a per-process counter and a random number, so names differ between tests
// and between test processes, e.g. "vantora_test_4321_0_123456". It holds only letters, digits and
// underscores, so it can stand unquoted in CREATE DATABASE.
QString uniqueName() {
    static QAtomicInteger<int> counter;
    return QStringLiteral("vantora_test_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(QRandomGenerator::global()->bounded(1000000));
}

void run(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) throw db::DbError(query.lastError().text());
}

// A short connection to a server's maintenance database for one statement.
void onServer(const db::ConnectionSettings& server, const QString& sql) {
    // A fixed name is enough because the connection is closed again on both paths before onServer
    // returns.
    const QString name = QStringLiteral("vantora_test_admin");
    try {
        run(db::OpenConnection(server, name), sql);
    } catch (...) {
        db::CloseConnection(name);
        throw;
    }
    db::CloseConnection(name);
}

}  // namespace

const std::vector<DbTarget>& AllDbTargets() {
    static const std::vector<DbTarget> all = {DbTarget::FirebirdEmbedded, DbTarget::FirebirdServer,
                                              DbTarget::SQLite, DbTarget::PostgreSQL,
                                              DbTarget::MariaDB};
    return all;
}

std::string DbTargetName(DbTarget target) {
    switch (target) {
        case DbTarget::FirebirdEmbedded: return "FirebirdEmbedded";
        case DbTarget::FirebirdServer: return "FirebirdServer";
        case DbTarget::SQLite: return "SQLite";
        case DbTarget::PostgreSQL: return "PostgreSQL";
        case DbTarget::MariaDB: return "MariaDB";
    }
    // Reached only for a value outside the enum.
    return {};
}

db::Engine EngineOf(DbTarget target) {
    switch (target) {
        case DbTarget::FirebirdEmbedded:
        case DbTarget::FirebirdServer: return db::Engine::Firebird;
        case DbTarget::SQLite: return db::Engine::SQLite;
        case DbTarget::PostgreSQL: return db::Engine::PostgreSQL;
        case DbTarget::MariaDB: return db::Engine::MariaDB;
    }
    return db::Engine::SQLite;
}

db::ConnectionSettings ServerSettings(DbTarget target, QString* missing) {
    const ServerVariable v = serverVariable(target);
    db::ConnectionSettings s;
    s.engine = EngineOf(target);
    // File targets come back with only the engine set and `missing` left untouched.
    if (!v.name) return s;
    const QString text = qEnvironmentVariable(v.name);
    if (text.isEmpty()) {
        if (missing)
            *missing = QStringLiteral("%1 (%2 is not set; scripts/db-servers.sh start, then eval "
                                      "its env output)")
                           .arg(QLatin1String(v.what), QLatin1String(v.name));
        return s;
    }
    const QMap<QString, QString> values = parseServer(text);
    s.host = values.value(QStringLiteral("host"));
    // A missing or non-numeric port becomes 0.
    s.port = values.value(QStringLiteral("port")).toInt();
    s.user = values.value(QStringLiteral("user"));
    QFile passfile(values.value(QStringLiteral("passfile")));
    // An absent or unreadable passfile leaves the password empty.
    if (passfile.open(QIODevice::ReadOnly)) s.password = QString::fromUtf8(passfile.readAll().trimmed());
    // PostgreSQL connects to "postgres", Firebird to its test folder, and MariaDB to no database.
    if (target == DbTarget::PostgreSQL) s.database = QStringLiteral("postgres");
    if (target == DbTarget::FirebirdServer) s.database = values.value(QStringLiteral("dir"));
    return s;
}

FreshDatabase::FreshDatabase(DbTarget target) : target_(target) {
    settings_.engine = EngineOf(target);
    connectionName_ = uniqueName();
    const QString driver = db::QtDriverName(settings_.engine);
    // Checks run cheapest first, and the first missing component stops construction with ok()
    // false.
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        missing_ = QStringLiteral("Qt SQL driver %1 (%2)").arg(driver, db::QtDriverPackage(settings_.engine));
        return;
    }
    if (target == DbTarget::FirebirdEmbedded && !haveFirebirdEmbeddedEngine()) {
        missing_ = QStringLiteral("Firebird embedded engine (firebird3.0-server-core)");
        return;
    }
    try {
        create();
        db::OpenConnection(settings_, connectionName_);
    } catch (const db::DbError& e) {
        // Only DbError is turned into error(); other exceptions leave the constructor.
        error_ = e.Message();
    }
}

void FreshDatabase::create() {
    const QString name = connectionName_;
    switch (target_) {
        case DbTarget::SQLite:
        case DbTarget::FirebirdEmbedded:
            // The folder and the database file in it are removed when folder_ is destroyed.
            // created_ stays false here, so drop() never runs for file targets.
            folder_ = std::make_unique<QTemporaryDir>();
            settings_.database = folder_->filePath(name + (target_ == DbTarget::SQLite
                                                               ? QStringLiteral(".sqlite")
                                                               : QStringLiteral(".fdb")));
            if (target_ == DbTarget::FirebirdEmbedded) db::CreateFirebirdDatabase(settings_);
            return;
        case DbTarget::FirebirdServer:
        case DbTarget::PostgreSQL:
        case DbTarget::MariaDB:
            break;
    }
    const db::ConnectionSettings server = ServerSettings(target_, &missing_);
    // The server's environment variable is unset, so nothing is created.
    if (!missing_.isEmpty()) return;
    // Replaces the settings wholesale with the server's, then names the new database inside them.
    settings_ = server;
    if (target_ == DbTarget::FirebirdServer) {
        settings_.database = server.database + u'/' + name + QStringLiteral(".fdb");
        db::CreateFirebirdDatabase(settings_);
    } else if (target_ == DbTarget::PostgreSQL) {
        // The maintenance database's locale may be anything; tests want UTF-8.
        onServer(server, QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                        "LC_COLLATE 'C' LC_CTYPE 'C'")
                             .arg(name));
        settings_.database = name;
    } else {
        onServer(server, QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
                             .arg(name));
        settings_.database = name;
    }
    // Set only after creation succeeded, so a failed CREATE is never followed by a DROP.
    created_ = true;
}

FreshDatabase::~FreshDatabase() {
    // Runs in every case, also when the constructor stopped early.
    db::CloseConnection(connectionName_);
    if (!created_) return;
    try {
        drop();
    } catch (const db::DbError& e) {
        ADD_FAILURE() << "test database not dropped: " << e.what();
    }
}

void FreshDatabase::drop() {
    QString unused;
    // Re-reads the maintenance settings from the environment, since settings_ now names the test
    // database itself.
    const db::ConnectionSettings server = ServerSettings(target_, &unused);
    switch (target_) {
        case DbTarget::FirebirdServer:
            db::DropFirebirdDatabase(settings_);
            break;
        case DbTarget::PostgreSQL:
            // WITH (FORCE) makes PostgreSQL end sessions still using the database instead of
            // refusing the drop.
            onServer(server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(settings_.database));
            break;
        case DbTarget::MariaDB:
            onServer(server, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(settings_.database));
            break;
        default:
            break;
    }
}

QSqlDatabase FreshDatabase::database() const {
    // The false leaves the connection as it is; the result is invalid if no connection was
    // registered under this name.
    return QSqlDatabase::database(connectionName_, false);
}

}  // namespace vantora::test
