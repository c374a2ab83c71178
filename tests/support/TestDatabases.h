#pragma once

#include "TestSupport.h"
#include "db/DatabaseCreator.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace vantora::test {

// The places a database test runs in: two file engines and three servers.
// The servers come from scripts/db-servers.sh, which exports where they are:
//   VANTORA_TEST_FB_SERVER, VANTORA_TEST_PG, VANTORA_TEST_MYSQL
// each as "host=...;port=...;user=...;passfile=..." (Firebird adds "dir=",
// the server's folder for test databases).
enum class DbTarget { FirebirdEmbedded, FirebirdServer, SQLite, PostgreSQL, MariaDB };

const std::vector<DbTarget>& AllDbTargets();
std::string DbTargetName(DbTarget target);  // usable as a test parameter name
db::Engine EngineOf(DbTarget target);

// The connection settings of a server target with no database chosen (the
// server's maintenance database), or empty settings with `missing` telling
// which component is not there. File targets have none.
db::ConnectionSettings ServerSettings(DbTarget target, QString* missing);

// A new empty database for one test: a temporary file for the file engines,
// a uniquely named database on a server, dropped again by the destructor.
// Exactly one of missingComponent() (the test should skip, or fail in CI),
// error() (the target is there but did not work) and ok() holds.
class FreshDatabase {
public:
    explicit FreshDatabase(DbTarget target);
    ~FreshDatabase();
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;

    bool ok() const { return missing_.isEmpty() && error_.isEmpty(); }
    const QString& missingComponent() const { return missing_; }
    const QString& error() const { return error_; }

    DbTarget target() const { return target_; }
    db::Engine engine() const { return settings_.engine; }
    const db::ConnectionSettings& settings() const { return settings_; }
    const QString& connectionName() const { return connectionName_; }
    QSqlDatabase database() const;

private:
    void create();
    void drop();

    DbTarget target_;
    db::ConnectionSettings settings_;
    QString connectionName_;
    QString missing_;
    QString error_;
    bool created_ = false;
    std::unique_ptr<QTemporaryDir> folder_;
};

// In a fixture's SetUp or a test body: skips (fails in CI) when the target's
// component is missing, fails when its database could not be made.
#define VANTORA_REQUIRE_FRESH_DATABASE(fresh)                                    \
    do {                                                                         \
        if (!(fresh).missingComponent().isEmpty()) {                             \
            VANTORA_REQUIRE_COMPONENT((fresh).missingComponent().toStdString()); \
        }                                                                        \
        ASSERT_TRUE((fresh).ok()) << (fresh).error().toStdString();              \
    } while (0)

}  // namespace vantora::test
