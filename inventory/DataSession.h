#pragma once

// The session with the configuration database: its connection, the named
// data sets over it and the user who logged in.

#include "db/ConfigQueries.h"
#include "framework/OrbAplMainUser.h"
#include "platform/dbconn/UniConnection.h"

#include <memory>

namespace vantora {
class TOrbAplMain;
namespace ui {
class Prompter;
}
}  // namespace vantora

namespace vantora::inventory {

class DataSession {
public:
    DataSession(TOrbAplMain& apl, ui::Prompter& prompter);
    ~DataSession();
    DataSession(const DataSession&) = delete;
    DataSession& operator=(const DataSession&) = delete;

    dbconn::UniConnection& Connection() { return connection_; }
    TOrbAplMainUser& User() { return user_; }
    db::ConfigQueries* Queries() const { return queries_.get(); }
    // The data sets; throws when there is no database.
    db::ConfigQueries& Database() const;
    // A named data set; throws when there is no database.
    data::SqlDataSet& Query(const QString& name) const;

    // The connection set up from the settings; false when the settings
    // name no usable database (the user was told).
    bool SetUp();
    // Connects, makes the data sets and logs the user in: false when the
    // login was refused; throws on a database error.
    bool ConnectAndLogIn(const std::function<void(const QString&, db::Engine)>& useDatabase);
    // Stores a password hash (32 upper-case hexadecimal digits) as the
    // logged-in user's USERPASSWD, which the next login compares. False when
    // nobody logged in, the hash is malformed or the user's row is gone;
    // throws with the engine's message when the database refuses.
    bool StoreUserPassword(const QString& hash);
    // The data sets over an open connection.
    void UseDatabase(const QString& connectionName, db::Engine engine);

    // The reads of one start-up step in one transaction instead of one per
    // statement: with Firebird's forced writes every transaction costs
    // synchronous page writes. Ends when it goes out of scope (rolled back
    // when an exception leaves it; it reads only, so nothing is lost).
    class ReadsTogether {
    public:
        explicit ReadsTogether(const QSqlDatabase& db);
        ~ReadsTogether();
        ReadsTogether(const ReadsTogether&) = delete;
        ReadsTogether& operator=(const ReadsTogether&) = delete;

    private:
        QSqlDatabase db_;
        bool open_ = false;
        int exceptions_ = 0;
    };
    // Over the connection the data sets use (none before UseDatabase).
    ReadsTogether Reads() const { return ReadsTogether(QSqlDatabase::database(queriesConnection_, false)); }

private:
    TOrbAplMain& apl_;
    ui::Prompter& prompter_;
    dbconn::UniConnection connection_;
    std::unique_ptr<db::ConfigQueries> queries_;
    QString queriesConnection_;
    TOrbAplMainUser user_;
};

}  // namespace vantora::inventory
