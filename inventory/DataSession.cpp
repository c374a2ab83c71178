#include "DataSession.h"

#include "framework/OrbAplMain.h"
#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "framework/OrbAplMainDBUniDAC.h"
#include "platform/data/DataError.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <exception>

namespace vantora::inventory {

namespace {

QString NextConnectionName() {
    static int n = 0;
    return ++n == 1 ? QStringLiteral("vantora") : QStringLiteral("vantora%1").arg(n);
}

db::Engine EngineOfDriver(const QString& driver) {
    if (const std::optional<db::Engine> engine = db::EngineOfQtDriver(driver)) return *engine;
    throw data::DataError(
        QStringLiteral("The configuration database must be Firebird, SQLite, PostgreSQL or MariaDB (driver %1).")
            .arg(driver));
}

}  // namespace

DataSession::DataSession(TOrbAplMain& apl, ui::Prompter& prompter)
    : apl_(apl), prompter_(prompter), connection_(NextConnectionName()), user_(prompter) {}

DataSession::~DataSession() {
    // The data sets go before the connection they use.
    queries_.reset();
}

db::ConfigQueries& DataSession::Database() const {
    if (!queries_) throw data::DataError(QStringLiteral("No configuration database is open"));
    return *queries_;
}

data::SqlDataSet& DataSession::Query(const QString& name) const {
    if (!queries_) throw data::DataError(QStringLiteral("No database for %1").arg(name));
    return queries_->Get(name);
}

bool DataSession::SetUp() {
    TOrbAplMainDBUniDAC setup;
    setup.Connection = &connection_;
    setup.OrbMain = &apl_;
    setup.Prompter = &prompter_;
    return setup.SetupConnection();
}

bool DataSession::ConnectAndLogIn(const std::function<void(const QString&, db::Engine)>& useDatabase) {
    connection_.Connect();
    useDatabase(connection_.connectionName(), EngineOfDriver(connection_.database().driverName()));
    // A database whose creation stopped before its content would start with
    // empty catalogues and read nothing from a drawing; one marked finished
    // starts even when its catalogues were emptied since.
    const QStringList empty = [this] {
        const ReadsTogether reads = Reads();
        return db::UnfinishedContentTables(connection_.database());
    }();
    if (!empty.isEmpty()) throw data::DataError(db::NoDeliveredContentMessage(empty, apl_.IsEnglish()));
    user_.OrbMain = &apl_;
    user_.DataSet = &Query(QStringLiteral("Q_DsUsers"));
    return user_.Authorize();
}

bool DataSession::StoreUserPassword(const QString& hash) {
    static const QRegularExpression digits(QStringLiteral("^[0-9A-F]{32}$"));
    if (!queries_ || !digits.match(hash).hasMatch()) return false;
    // A failed login leaves 0 as the id, no login an invalid one.
    const QString id = user_.UserID().toString();
    if (!user_.IsAuth() || id.size() != 38) return false;
    QSqlQuery q(QSqlDatabase::database(queriesConnection_, false));
    q.prepare(QStringLiteral("UPDATE DS_USERS SET USERPASSWD = ? WHERE ID = ?"));
    q.addBindValue(hash);
    q.addBindValue(id);
    if (!q.exec()) throw data::DataError(q.lastError().text());
    return q.numRowsAffected() == 1;
}

void DataSession::UseDatabase(const QString& connectionName, db::Engine engine) {
    queries_ = std::make_unique<db::ConfigQueries>(connectionName, engine);
    queriesConnection_ = connectionName;
}

DataSession::ReadsTogether::ReadsTogether(const QSqlDatabase& db)
    : db_(db), exceptions_(std::uncaught_exceptions()) {
    // A driver without transactions (or one already in a transaction, which
    // refuses a second) reads statement by statement as before.
    if (db_.isOpen() && db_.driver()->hasFeature(QSqlDriver::Transactions)) open_ = db_.transaction();
}

DataSession::ReadsTogether::~ReadsTogether() {
    if (!open_) return;
    if (std::uncaught_exceptions() > exceptions_ || !db_.commit()) db_.rollback();
}

}  // namespace vantora::inventory
