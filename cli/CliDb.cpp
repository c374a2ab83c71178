/*
 * Implements the db sub-command, whose three verbs are chosen by runDb. init creates or fills a
 * database from explicit connection options, reading passwords line by line from standard input.
 * check connects through the stored settings, prints row counts and fails on missing delivered
 * content. deploy-default builds the delivered embedded Firebird database in the local application
 * folder and writes machine-wide settings that point to it. All verbs share one named connection,
 * which ConnectionGuard closes when its scope ends. Usage errors return 2, command failures return
 * 1, and database errors are thrown to the caller.
 */
#include "CliCommon.h"

#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "framework/OrbAplMainDBUniDAC.h"
#include "framework/OrbAplPasswd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace vantora::cli {

namespace {

const char* const kDbUsage =
    "usage: vantora-cli db init --provider firebird|sqlite|postgresql|mysql\n"
    "           (--file PATH | --server HOST [--port N] --database NAME|PATH --login L)\n"
    "           [--content delivered|empty] [--admin-login L] [--replace]\n"
    "         standard input: the database password (servers), then the administrator's\n"
    "         password (with --admin-login), one line each\n"
    "       vantora-cli db check [--name N --producer P --ver V]\n"
    "       vantora-cli db deploy-default\n";

// The one connection name all verbs use; after init, printRowCounts looks the open connection up
// by this name.
const QString kConnection = QStringLiteral("vantora-cli-db");

// Closes the command's connection however the command ends.
struct ConnectionGuard {
    ~ConnectionGuard() { db::CloseConnection(kConnection); }
};

// Drops a trailing carriage return, so a line ended by CRLF gives the same text as one ended by
// LF.
QString readLine(CliIo& io) {
    QString line = io.in.readLine();
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

// "mariadb" is accepted as another name for "mysql". An unknown or null name gives nullopt, which
// dbInit treats as a usage error.
std::optional<db::Engine> engineNamed(const QString& name) {
    if (name == "firebird") return db::Engine::Firebird;
    if (name == "sqlite") return db::Engine::SQLite;
    if (name == "postgresql") return db::Engine::PostgreSQL;
    if (name == "mysql" || name == "mariadb") return db::Engine::MariaDB;
    return std::nullopt;
}

void printRowCounts(const QSqlDatabase& database, CliIo& io) {
    QStringList present;
    // Names are compared by their last dot-separated part in upper case, so a schema-qualified
    // "public.ds_stanbazy" matches DS_STANBAZY.
    for (const QString& name : database.tables(QSql::Tables)) present << name.section(u'.', -1).toUpper();
    for (const db::Table& table : db::SchemaTables()) {
        // Databases made before the mark of a finished creation lack its table.
        if (table.Name() == QLatin1String("DS_STANBAZY") && !present.contains(table.Name())) continue;
        QSqlQuery q(database);
        // A failing count aborts with a DbError naming the table, so the listing can stop partway
        // through.
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table.Name()) || !q.next())
            throw db::DbError(table.Name() + QStringLiteral(": ") + q.lastError().text());
        io.out << table.Name() << '\t' << q.value(0).toLongLong() << '\n';
    }
}

// Creates the tables (refusing a database that has them unless replacing)
// and fills them as asked.
void buildDatabase(const QSqlDatabase& database, db::Engine engine, bool replace, bool delivered,
                   const QString& adminLogin, const QString& adminPassword) {
    const bool present = db::HasSchema(database);
    if (present && !replace)
        throw db::DbError(QStringLiteral("The database %1 already holds the configuration "
                                         "tables; give --replace to replace them.")
                              .arg(database.databaseName()));
    // present is passed on as well, so the creation step knows the tables already exist.
    db::InitializeDatabase(database, engine, present, delivered, adminLogin, adminPassword);
}

int dbInit(QStringList args, CliIo& io) {
    const QString provider = takeOption(args, "--provider");
    const QString file = takeOption(args, "--file");
    const QString server = takeOption(args, "--server");
    const QString port = takeOption(args, "--port");
    const QString database = takeOption(args, "--database");
    const QString login = takeOption(args, "--login");
    const QString content = takeOption(args, "--content");
    const QString adminLogin = takeOption(args, "--admin-login");
    const bool replace = takeFlag(args, "--replace");
    const auto engine = engineNamed(provider);
    const bool isServer = !server.isNull();
    const bool fileEngine = engine == db::Engine::SQLite || engine == db::Engine::Firebird;
    // Rejects any of these: leftovers, an unknown provider, --content other than delivered or
    // empty, a server run without --database or --file or without --login, and a local run without
    // --file. Also rejected are a local run on PostgreSQL or MariaDB, SQLite with --server, and
    // --admin-login with an empty value. Example: "--provider sqlite --server h" fails the
    // SQLite-with-server test.
    if (!args.isEmpty() || !engine || (!content.isNull() && content != "delivered" && content != "empty") ||
        (isServer ? (database.isEmpty() && file.isEmpty()) || login.isEmpty() : file.isEmpty()) ||
        (!isServer && !fileEngine) || (isServer && engine == db::Engine::SQLite) ||
        (!adminLogin.isNull() && adminLogin.isEmpty())) {
        io.err << kDbUsage;
        return 2;
    }

    db::ConnectionSettings settings;
    settings.engine = *engine;
    // On a server, --database wins and --file is the fallback. Locally the file is made absolute,
    // so the printed path and the removal on failure do not depend on the working directory.
    settings.database = isServer && !database.isEmpty() ? database : file;
    if (!isServer && !file.isEmpty()) settings.database = QFileInfo(file).absoluteFilePath();
    if (isServer) {
        settings.host = server;
        // A missing or non-numeric --port gives 0 from toInt.
        settings.port = port.toInt();
        settings.user = login;
        // The database password is the first stdin line, read before the administrator's password.
        settings.password = readLine(io);
    }
    // The second line is read only when --admin-login was given; an empty one is refused with
    // status 2 before any connection is opened.
    const QString adminPassword = adminLogin.isEmpty() ? QString() : readLine(io);
    if (!adminLogin.isEmpty() && adminPassword.isEmpty()) {
        io.err << "The administrator's password is read from standard input and may not be empty.\n";
        return 2;
    }

    ConnectionGuard guard;
    bool created = false;
    try {
        // created reports whether this call made a new database, which decides the cleanup below.
        const QSqlDatabase connection = db::OpenOrCreateDatabase(settings, kConnection, &created);
        // A missing --content compares unequal to "empty", so it means delivered content.
        buildDatabase(connection, *engine, replace, content != "empty", adminLogin, adminPassword);
    } catch (...) {
        // A database this command made is not left behind half made.
        if (created) {
            // The connection is closed before the SQLite file is removed or any other engine's
            // database is dropped through DropFirebirdDatabase.
            db::CloseConnection(kConnection);
            try {
                if (settings.engine == db::Engine::SQLite)
                    QFile::remove(settings.database);
                else
                    db::DropFirebirdDatabase(settings);
            } catch (const std::exception&) {
                // The first error is the one to tell.
            }
        }
        // The guard still closes the connection as the exception leaves dbInit.
        throw;
    }
    io.out << (created ? "created " : "initialised ") << db::EngineName(*engine) << " database "
           << settings.database << '\n';
    // The connection is fetched by name without being reopened; it is still open because the guard
    // only closes it when dbInit returns.
    printRowCounts(QSqlDatabase::database(kConnection, false), io);
    return 0;
}

int dbCheck(QStringList args, CliIo& io) {
    // Unlike init, check takes its connection from the settings store, so identity options are
    // consumed first and anything left over is a usage error.
    auto apl = initializedSettings(args);
    if (!args.isEmpty()) {
        io.err << kDbUsage;
        return 2;
    }
    LoadCredentialKeys(apl->Registry(), apl->AplReg());
    ui::ConsolePrompter prompter(io.err);
    dbconn::UniConnection connection(kConnection);
    TOrbAplMainDBUniDAC setup;
    setup.Connection = &connection;
    setup.OrbMain = apl.get();
    setup.Prompter = &prompter;
    // A false result returns 1 with no message of its own here.
    if (!setup.SetupConnection()) return 1;
    connection.Connect();
    io.out << apl->GetDbLevelText() << '\n';
    printRowCounts(connection.database(), io);
    // Unfinished delivered content makes check return 1 even though the counts were already
    // printed.
    const QStringList empty = db::UnfinishedContentTables(connection.database());
    if (!empty.isEmpty()) {
        io.err << db::NoDeliveredContentMessage(empty, apl->IsEnglish()) << '\n';
        return 1;
    }
    return 0;
}

// The install step's default: the delivered database as the embedded
// Firebird file of the user's local folder, and the machine-wide settings
// that point to it, each unless it exists.
int dbDeployDefault(QStringList args, CliIo& io) {
    auto apl = initializedSettings(args);
    if (!args.isEmpty()) {
        io.err << kDbUsage;
        return 2;
    }
    const QString name = QStringLiteral("VANTORA2017.FDB");
    const QString folder = apl->GetLocalAppFolder(true);
    // folder is used with "DB/" appended directly, e.g. "/home/u/app/" gives
    // "/home/u/app/DB/VANTORA2017.FDB".
    if (folder.isEmpty()) throw db::DbError(QStringLiteral("The local application folder cannot be created."));
    db::ConnectionSettings settings;
    settings.engine = db::Engine::Firebird;
    settings.database = folder + QStringLiteral("DB/") + name;
    // An existing file is kept untouched, but the settings step below still runs.
    if (QFileInfo::exists(settings.database)) {
        io.out << "database present: " << settings.database << '\n';
    } else {
        // Made under another name and renamed when complete: a run that stops
        // halfway leaves no database under the name the settings give.
        const QString path = settings.database;
        settings.database += QStringLiteral(".part");
        QDir().mkpath(folder + QStringLiteral("DB"));
        // A .part file left by an earlier stopped run is removed so creation starts afresh.
        QFile::remove(settings.database);
        try {
            // The guard sits inside the try so the connection closes before the catch removes the
            // file or the rename below runs.
            ConnectionGuard guard;
            const QSqlDatabase connection = db::OpenOrCreateDatabase(settings, kConnection);
            buildDatabase(connection, db::Engine::Firebird, false, true, QString(), QString());
        } catch (...) {
            QFile::remove(settings.database);
            throw;
        }
        // A failed rename leaves the finished .part file in place and reports a DbError.
        if (!QFile::rename(settings.database, path))
            throw db::DbError(QStringLiteral("Cannot rename %1 to %2.").arg(settings.database, path));
        io.out << "created " << path << '\n';
    }

    reg::Registry& registry = apl->Registry();
    const QString key = apl->AplReg();
    // Any existing DbLevel value under the machine key counts as settings present, and then
    // nothing is written even if other values are missing.
    if (registry.value(reg::Hive::LocalMachine, key, QStringLiteral("DbLevel"))) {
        io.out << "database settings present in HKEY_LOCAL_MACHINE" << key << '\n';
        return 0;
    }
    // No user is delivered with the database, so the default deployment
    // starts without a login; an administrator adds users and turns it on.
    registry.setValues(reg::Hive::LocalMachine, key,
                       {reg::Value::dword(QStringLiteral("DbLevel"), 1),
                        reg::Value::dword(QStringLiteral("DbProviderType"), 1),
                        reg::Value::string(QStringLiteral("DbName"), name),
                        reg::Value::dword(QStringLiteral("DbNoAuth"), 1)});
    io.out << "wrote the database settings to HKEY_LOCAL_MACHINE" << key << '\n';
    return 0;
}

}  // namespace

// The first argument is the verb and the rest goes to it; an empty or unknown verb prints the
// usage and returns 2.
int runDb(const QStringList& arguments, CliIo& io) {
    const QString verb = arguments.value(0);
    const QStringList args = arguments.mid(1);
    if (verb == "init") return dbInit(args, io);
    if (verb == "check") return dbCheck(args, io);
    if (verb == "deploy-default") return dbDeployDefault(args, io);
    io.err << kDbUsage;
    return 2;
}

}  // namespace vantora::cli
