// The data module's start-up over a configuration database that cannot be
// used: what it tells the user, and what it offers.

#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "framework/OrbAplMain.h"
#include "inventory/MDane.h"
#include "platform/registry/Registry.h"
#include "support/TestSupport.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace vantora::test {
namespace {

// Registry key under the current user where the rig stores the database settings Start reads.
const QString kReg = "\\software\\orbvantora\\vantora\\BC14";

// Points the module at an SQLite file in the sandbox. Without the driver the constructor stops
// early, so the rig can still be built when the tests skip.
struct StartRig {
    SandboxHome home;
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl{registry};
    ui::ScriptedPrompter prompter;
    const QString file = home.file("config.db");

    StartRig() {
        if (!QSqlDatabase::isDriverAvailable("QSQLITE")) return;
        apl.SetProgramFile(home.file("bin/vantora"));
        registry->setValues(reg::Hive::CurrentUser, kReg,
                            {reg::Value::dword("DbLevel", 3), reg::Value::dword("DbProviderType", 5),
                             reg::Value::string("DbName", file)});
    }
    static db::ConnectionSettings Settings(const QString& file) {
        db::ConnectionSettings s;
        s.engine = db::Engine::SQLite;
        s.database = file;
        return s;
    }
    // The inner block drops the database handle before the connection is closed by name.
    void MakeDatabase() {
        {
            const QSqlDatabase made = db::OpenConnection(Settings(file), "made-by-the-test");
            db::CreateSchema(made, db::Engine::SQLite);
            db::LoadDeliveredContent(made);
            // These credentials are the ones Start's login callback enters.
            db::AddAdministrator(made, "Admin", "Tajne");
        }
        db::CloseConnection("made-by-the-test");
    }
    bool Start() {
        TDane dane(apl, &prompter, registry);
        StartOptions options;
        // Fills the login form with the administrator's credentials and accepts it.
        options.login = [](TF_OrbLogin& form) {
            form.EdLogin = "Admin";
            form.EdPassword = "Tajne";
            return true;
        };
        // Even asked to restore the default settings beforehand.
        options.restoreDefaults = true;
        return dane.Start(options);
    }
};

TEST(StartUp, ALockedDatabaseIsAnErrorWithoutTheOfferToRestoreTheSettings) {
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        VANTORA_REQUIRE_COMPONENT("Qt SQL driver QSQLITE");
    }
    StartRig rig;
    rig.MakeDatabase();
    // Another program writes to the database and holds it meanwhile.
    QSqlQuery holder(db::OpenConnection(StartRig::Settings(rig.file), "holder"));
    ASSERT_TRUE(holder.exec("BEGIN EXCLUSIVE"));

    EXPECT_FALSE(rig.Start());
    ASSERT_EQ(rig.prompter.shown.size(), 1);
    const ui::Message& shown = rig.prompter.shown[0];
    EXPECT_EQ(shown.type, ui::MsgType::Error);
    EXPECT_EQ(shown.buttons, ui::Buttons(ui::BtnOk));
    EXPECT_TRUE(shown.text.startsWith("Błąd: ")) << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains("database is locked")) << shown.text.toStdString();
    // No offer to restore the default settings is made for a lock.
    EXPECT_FALSE(shown.text.contains("Przywrócić")) << shown.text.toStdString();
    // The settings are kept.
    EXPECT_EQ(rig.registry->value(reg::Hive::CurrentUser, kReg, "DbName")->text(), rig.file);

    // The rollback frees the lock, and the query is released before its connection is closed.
    holder.exec("ROLLBACK");
    holder = QSqlQuery();
    db::CloseConnection("holder");
}

// Any other database error still offers the default settings.
TEST(StartUp, OtherDatabaseErrorsOfferToRestoreTheSettings) {
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        VANTORA_REQUIRE_COMPONENT("Qt SQL driver QSQLITE");
    }
    StartRig rig;
    // 4096 bytes of 'x' make a file that is not a database.
    writeFile(rig.file, QByteArray(4096, 'x'));  // not a database
    // Answering No leaves the settings unrestored, so Start still fails.
    rig.prompter.answer(ui::BtnNo);
    EXPECT_FALSE(rig.Start());
    ASSERT_GE(rig.prompter.shown.size(), 1);
    const ui::Message& question = rig.prompter.shown[0];
    EXPECT_TRUE(question.text.startsWith("Błąd: ")) << question.text.toStdString();
    EXPECT_TRUE(question.text.endsWith("\rPrzywrócić ustawienia domyślne?")) << question.text.toStdString();
    EXPECT_EQ(question.buttons, ui::BtnYes | ui::BtnNo);
}

}  // namespace
}  // namespace vantora::test
