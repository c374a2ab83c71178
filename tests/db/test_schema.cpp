/*
 * Exercises schema creation, detection and removal on every test target, then database creation
 * and refused logins. SchemaTest turns off the fixture's own schema so each test starts on an
 * empty database and calls CreateSchema itself, while the other two suites take a DbTarget
 * directly and open and close their own named connections. Column widths and the hint uniqueness
 * rule are checked by running the insert statement from dataSet() and reading rows back through
 * Read with a restriction expression.
 */
#include "DbTestData.h"

#include "db/DatabaseCreator.h"
#include "db/Schema.h"

#include <QSqlRecord>

namespace vantora::test {
namespace {

class SchemaTest : public DbTest {
protected:
    // Returning false leaves the fixture's database without tables, which the first assertion of
    // each test here relies on.
    bool withSchema() const override { return false; }
};

TEST_P(SchemaTest, CreatesOnceIsSeenAndDrops) {
    EXPECT_FALSE(db::HasSchema(db()));
    db::CreateSchema(db(), engine());
    EXPECT_TRUE(db::HasSchema(db()));

    // Every table answers by the names the statements use, in either case.
    for (const db::Table& t : db::SchemaTables()) {
        // WHERE 1 = 0 returns no rows but still yields the result's column record, so names and
        // count can be checked on an empty table.
        QSqlQuery query = Exec(db(), QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(t.Name()));
        const QSqlRecord record = query.record();
        // Fields are compared by position, so the created column order must match the Table
        // definition's order.
        ASSERT_EQ(record.count(), int(t.columns.size())) << t.name;
        for (int i = 0; i < record.count(); ++i)
            EXPECT_EQ(record.fieldName(i).toUpper(), t.columns[i].Name()) << t.name;
        // Column names are not case-sensitive anywhere (table names are on
        // MariaDB, so statements spell those as created).
        EXPECT_NO_THROW(Exec(db(), QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0")
                                       .arg(t.ColumnNames().join(u',').toLower(), t.Name())));
    }

    // A second creation fails on the existing tables and keeps them.
    EXPECT_THROW(db::CreateSchema(db(), engine()), db::DbError);
    EXPECT_TRUE(db::HasSchema(db()));

    db::DropSchema(db());
    // After DropSchema nothing is left that HasSchema recognises, and a fresh CreateSchema on the
    // same database must then succeed.
    EXPECT_FALSE(db::HasSchema(db()));
    db::CreateSchema(db(), engine());
    EXPECT_TRUE(db::HasSchema(db()));
}

TEST_P(SchemaTest, OneForeignTableIsASchemaToRefuse) {
    // A single table bearing a schema table's name, with just one column, is enough for HasSchema
    // to report a schema, and DropSchema must remove it too.
    Exec(db(), QStringLiteral("CREATE TABLE DS_WARSTAN (IDCH CHAR(5) NOT NULL PRIMARY KEY)"));
    EXPECT_TRUE(db::HasSchema(db()));
    db::DropSchema(db());
    EXPECT_FALSE(db::HasSchema(db()));
}

TEST_P(SchemaTest, TextKeepsItsWidthAndCharacters) {
    db::CreateSchema(db(), engine());
    const db::DataSetStatements& ds = dataSet("Q_DSWARGRUPA");
    // The phrase is 23 characters with its trailing space; repeated twelve times it is 276, cut to
    // 255 it fills NAZWA exactly with non-ASCII letters, so the width must count characters.
    const QString polish = QStringLiteral("Zażółć gęślą jaźń ŻÓŁĆ ");
    struct Case {
        const char* what;
        QString code;
        QString name;
        bool fits;
    } cases[] = {
        {"full width of non-ASCII text", QStringLiteral("A1"), polish.repeated(12).left(255), true},
        {"five-character code", QStringLiteral("ABCDE"), QStringLiteral("x"), true},
        {"text one too long", QStringLiteral("A2"), QString(256, u'ł'), false},
        {"code one too long", QStringLiteral("ABCDEF"), QStringLiteral("x"), false},
    };
    for (const Case& c : cases) {
        const QVariantMap row = {{QStringLiteral("IDCH"), c.code},
                                 {QStringLiteral("NAZWA"), c.name},
                                 {QStringLiteral("NAZWAEN"), NullOf(db::ColumnType::Text)}};
        if (!c.fits) {
            // Any exception type is accepted for values that do not fit.
            EXPECT_ANY_THROW(Exec(db(), ds.insert, row)) << c.what;
            continue;
        }
        Exec(db(), ds.insert, row);
        const QList<QVariantMap> rows =
            Read(db(), ds, {{QStringLiteral("KEY"), c.code}}, QStringLiteral("DS_WARGRUPA.IDCH = :KEY"));
        ASSERT_EQ(rows.size(), 1) << c.what;
        EXPECT_EQ(rows[0].value(QStringLiteral("IDCH")).toString(), c.code) << c.what;
        EXPECT_EQ(rows[0].value(QStringLiteral("NAZWA")).toString(), c.name) << c.what;
        EXPECT_FALSE(rows[0].value(QStringLiteral("NAZWAEN")).isValid()) << c.what;
    }
}

// One hint per form, component and locale, whoever adds it.
TEST_P(SchemaTest, AHintIsKeptOncePerFormComponentAndLocale) {
    db::CreateSchema(db(), engine());
    const db::DataSetStatements& ds = dataSet("Q_DsHints");
    int id = 0;
    const auto add = [&](const QVariant& form, const QVariant& component, int locale) {
        QVariantMap row;
        for (const db::Column& c : db::FindTable(QStringLiteral("DS_HINTS"))->columns)
            row.insert(c.Name(), NullOf(c.type));
        // The counter is zero-padded to two digits, so the first call makes an identifier ending
        // in "01" and each call gets a fresh one.
        row[QStringLiteral("ID")] = QStringLiteral("{00000000-0000-0000-0000-0000000000%1}").arg(++id, 2, 10, QChar(u'0'));
        row[QStringLiteral("FORM")] = form;
        row[QStringLiteral("COMPONENT")] = component;
        row[QStringLiteral("LOCALE")] = locale;
        Exec(db(), ds.insert, row);
    };
    const QString form = QStringLiteral("F_Main"), component = QStringLiteral("AcDane_Czytaj");
    add(form, component, 1045);
    // The same form, component and locale a second time must be refused.
    EXPECT_ANY_THROW(add(form, component, 1045));
    // Changing only the locale, or only the component, makes a distinct key and is accepted.
    add(form, component, 1033);
    add(form, QStringLiteral("AcDane_Pokaz"), 1045);
    // Rows without a form or component are not held to the key.
    add(NullOf(db::ColumnType::Text), NullOf(db::ColumnType::Text), 1045);
    add(NullOf(db::ColumnType::Text), NullOf(db::ColumnType::Text), 1045);
    // Nor in another case of letters.
    EXPECT_ANY_THROW(add(QStringLiteral("F_MAIN"), QStringLiteral("acdane_czytaj"), 1045));
    // The key's values are told apart where one ends and the next begins.
    add(QStringLiteral("F_Main:1"), QStringLiteral("X"), 1045);
    add(QStringLiteral("F_Main"), QStringLiteral("1:X"), 1045);
    add(QStringLiteral("F_Mai"), QStringLiteral("nAcDane_Czytaj"), 1045);
    QSqlQuery count = Exec(db(), QStringLiteral("SELECT COUNT(*) FROM DS_HINTS WHERE FORM = 'F_Main'"));
    ASSERT_TRUE(count.next());
    // Four rows carry form F_Main: the first hint, its other-locale and other-component variants,
    // and the "1:X" row; the refused inserts and "F_Main:1" or "F_Mai" do not count.
    EXPECT_EQ(count.value(0).toInt(), 4);
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaTest, ::testing::ValuesIn(AllDbTargets()), TargetParamName);

// Opening a database that is not there yet makes it where the engine can.
class CreateDatabaseTest : public ::testing::TestWithParam<DbTarget> {};

TEST_P(CreateDatabaseTest, MakesAMissingDatabaseAndOpensAnExistingOne) {
    // The fresh target's own connection is closed so only OpenOrCreateDatabase opens the derived
    // database below.
    FreshDatabase fresh(GetParam());
    VANTORA_REQUIRE_FRESH_DATABASE(fresh);
    db::CloseConnection(fresh.connectionName());

    db::ConnectionSettings settings = fresh.settings();
    // The ".made" suffix names a database that does not exist yet, so the first open must create
    // it.
    settings.database += QStringLiteral(".made");
    const QString name = QStringLiteral("create_database_test");
    bool created = false;
    db::OpenOrCreateDatabase(settings, name, &created);
    EXPECT_TRUE(created);
    // The schema is created through the still-open named connection so the second open can show it
    // was kept on disk.
    db::CreateSchema(QSqlDatabase::database(name, false), settings.engine);
    db::CloseConnection(name);

    db::OpenOrCreateDatabase(settings, name, &created);
    EXPECT_FALSE(created);
    EXPECT_TRUE(db::HasSchema(QSqlDatabase::database(name, false)));
    db::CloseConnection(name);
    // Only Firebird has an explicit drop step here.
    if (settings.engine == db::Engine::Firebird) db::DropFirebirdDatabase(settings);
}

// Only the targets listed here are run, since the database is created on first open.
INSTANTIATE_TEST_SUITE_P(FileEngines, CreateDatabaseTest,
                         ::testing::Values(DbTarget::FirebirdEmbedded, DbTarget::FirebirdServer,
                                           DbTarget::SQLite),
                         TargetParamName);

// A server that refuses the login or does not answer is an error to report.
class ServerLoginTest : public ::testing::TestWithParam<DbTarget> {};

TEST_P(ServerLoginTest, RefusedOrUnansweredLoginIsAnError) {
    QString missing;
    // When a required server component is absent, missing names it and the test stops on the
    // requirement below.
    const db::ConnectionSettings server = ServerSettings(GetParam(), &missing);
    if (!missing.isEmpty()) {
        VANTORA_REQUIRE_COMPONENT(missing.toStdString());
    }
    db::ConnectionSettings wrongPassword = server;
    wrongPassword.password += QStringLiteral("-wrong");
    db::ConnectionSettings closedPort = server;
    closedPort.port = 1;  // privileged and unused: nothing listens there

    // Each settings copy is taken by value, so the changes for Firebird apply to that pass only.
    for (db::ConnectionSettings settings : {wrongPassword, closedPort}) {
        if (GetParam() == DbTarget::FirebirdServer) {
            // On a Firebird server, creating a database with the bad login or port must fail as
            // well.
            settings.database += QStringLiteral("/never_made.fdb");
            EXPECT_THROW(db::CreateFirebirdDatabase(settings), db::DbError);
        }
        try {
            db::OpenConnection(settings, QStringLiteral("login_test"));
            // Reaching here means the bad settings connected, which is a failure.
            ADD_FAILURE() << "connected on port " << settings.port;
        } catch (const db::DbError& e) {
            EXPECT_FALSE(e.Message().isEmpty());
        }
        // A failed open must not leave its named connection registered with QSqlDatabase.
        EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("login_test")));
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerLoginTest,
                         ::testing::Values(DbTarget::FirebirdServer, DbTarget::PostgreSQL,
                                           DbTarget::MariaDB),
                         TargetParamName);

}  // namespace
}  // namespace vantora::test
