/*
 * Builds a sandboxed TOrbAplMain, a fresh database filled with the schema and the delivered
 * content, and a TDane whose CAD link is set up for one CAD type id. Start must run first, through
 * START_RIG, since database and dane stay null until then. A test then writes a DXF fixture, opens
 * it either in an in-process application (OpenLocal) or in a started host process (OpenHost), and
 * reads the object tables back as text with Dump and Value. The scripted prompter records what was
 * shown, which LastText reads.
 */
#pragma once

// The data module over a fresh database with the delivered content, its CAD
// link attached either to an in-process CAD program or to a real
// `cadhost --headless`.

#include "cadhost/model/LocalModel.h"
#include "cadlink/OrbCadConst.h"
#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "inventory/MDane.h"
#include "support/TestDatabases.h"

#include "../automation/DxfFixture.h"
#include "../automation/HostProcess.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace vantora::test {

struct InventoryRig {
    SandboxHome home;
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl{registry};
    ui::ScriptedPrompter prompter;
    // Created in Start, after the target is chosen, and left null when Start stops early.
    std::unique_ptr<FreshDatabase> database;
    std::unique_ptr<TDane> dane;
    QSharedPointer<automation::LocalApplication> local;
    HostProcess host;
    // Whichever application was opened last, in-process or hosted.
    automation::ObjectPtr app;

    // Skips or fails the test when the database is not there (see START_RIG).
    void Start(DbTarget target = DbTarget::SQLite, int cadTypeId = 10025) {
        apl.SetProgramFile(home.file("bin/vantora"));
        apl.Initialize();
        database = std::make_unique<FreshDatabase>(target);
        VANTORA_REQUIRE_FRESH_DATABASE(*database);
        db::CreateSchema(database->database(), database->engine());
        db::LoadDeliveredContent(database->database());
        // Writes a class id entry for the CAD type's ProgID into the shared registry that TDane
        // receives below.
        registry->setValue(reg::Hive::ClassesRoot, CadProgID(cadTypeId) + "\\CLSID",
                           reg::Value::string("", "{1}"));
        dane = std::make_unique<TDane>(apl, &prompter, registry);
        // Set before InitializeCad, which comes after the database is attached.
        dane->OrbCad20141().Arguments = {QString("CADID=%1").arg(cadTypeId)};
        // Every load below runs after UseDatabase, the only place this rig hands dane its
        // connection.
        dane->UseDatabase(database->connectionName(), database->engine());
        dane->LoadBlockTableMap();
        dane->LoadLayerLookups();
        dane->OrbCad20141().InitializeCad();
        dane->OpenObjectTables();
    }

    QString WriteDrawing(const QList<FixtureEntity>& entities, const QString& name = "net.dxf") {
        const QString path = home.file(name);
        writeFile(path, FixtureDxf(entities, {"ACAD", "ORBCADTERYT"}));
        return path;
    }
    void OpenLocal(const QString& drawing, cadapi::Family family = cadapi::Family::BricsCad) {
        // local and app share one object; the RunningObject lambda returns it for any name and
        // captures this, so it must not outlive the rig.
        local = QSharedPointer<automation::LocalApplication>::create(family, true);
        local->OpenDocument(drawing);
        app = local;
        dane->OrbCad20141().RunningObject = [this](const QString&) -> automation::ObjectPtr { return local; };
    }
    bool OpenHost(const QString& drawing) {
        QString error;
        // A failed start is a non-fatal EXPECT; the false result lets the test stop on its own.
        const bool ok = host.Start(dane->OrbCad20141().CadComName(), {drawing}, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        if (ok) app = host.Attach();
        return ok;
    }
    // 1033 for English, 1045 otherwise.
    void SetEnglish(bool english) { apl.SetValue("Locale", english ? 1033 : 1045); }

    // Every row of a table as FIELD=text lines joined by "|", in table order.
    QStringList Dump(const QString& table) const {
        QStringList rows;
        const data::MemTable& t = *dane->ObjectTable(table);
        for (int row = 0; row < t.RecordCount(); ++row) {
            QStringList values;
            for (int i = 0; i < t.FieldCount(); ++i) {
                // Empty values are left out, so a row whose fields are all empty dumps as an empty
                // string, and a full one as, say, "NAME=a|TYPE=b".
                const QString text = dane->ValueText(*t.Fields(i), row);
                if (!text.isEmpty()) values << t.Fields(i)->name() + "=" + text;
            }
            rows << values.join("|");
        }
        return rows;
    }
    QString Value(const QString& table, const QString& handle, const QString& field) const {
        const data::MemTable& t = *dane->ObjectTable(table);
        const int row = t.RowOfKeyValue(handle);
        // A handle with no row gives the text "(no row)" rather than failing.
        return row < 0 ? QString("(no row)") : dane->ValueText(*t.FieldByName(field), row);
    }
    // Empty when nothing has been shown yet.
    QString LastText() const { return prompter.shown.isEmpty() ? QString() : prompter.shown.last().text; }
};

}  // namespace vantora::test

// gtest skips and fatal failures inside Start return only from Start, so the test body must check
// and return itself; do/while(0) lets the macro stand as one statement.
#define START_RIG(rig, ...)                                                               \
    do {                                                                                  \
        (rig).Start(__VA_ARGS__);                                                         \
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return; \
    } while (0)
