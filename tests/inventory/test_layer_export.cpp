/*
 * Tests the layer-catalogue export: the format of one record, the choice of ANSI code page, and
 * whole runs of LayerExport over a fresh SQLite configuration database. The LayerExportRun fixture
 * creates the schema and delivered content, points "VantoraDane" at a sandbox folder, and fixes
 * the exporter's Locale and Now so the header's date is predictable. SetLayers replaces DB_WAR
 * with test layers linked to new block and line-type rows. Runs are judged by the files written,
 * which Records decodes as windows-1250 and strips of their eight header lines, by the hook calls
 * LogHooks records, and by the messages the scripted prompter captures. The expectations group
 * layers by the first seven characters of their name, one ".DAT" file per group.
 */
#include "inventory/LayerExport.h"

#include "db/ConfigQueries.h"
#include "db/Content.h"
#include "db/DatabaseCreator.h"
#include "framework/OrbAplMain.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Prompter.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace vantora;
using namespace vantora::inventory;
using namespace vantora::test;

namespace {

// Builds texts holding non-ASCII characters explicitly from UTF-8 bytes.
QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// ExportLine reads the current record and joins its four field texts with "#". Any "#" inside a
// value becomes "X", so a record has exactly three separators, and a null value in any field, the
// colour included, gives an empty field. For example, block "#A#B" gives "XAXB", and the last
// case's null colour with empty texts leaves "UTT---###".
TEST(LayerExportLine, JoinsFourFieldsAndReplacesHashes) {
    data::MemTable row;
    row.AddField({"WARSTWA", data::FieldType::String, 255});
    row.AddField({"BLOKOPISOWY", data::FieldType::String, 255});
    row.AddField({"KOLORCAD", data::FieldType::LargeInt});
    row.AddField({"LINETYPE", data::FieldType::String, 120});
    row.Open();
    const struct {
        QString layer;
        QVariant block, colour, lineType;
        QString expected;
    } cases[] = {
        {"UTT-ABC-DEFG-H", QString("KABEL"), 1, QString("CONTINUOUS"), "UTT-ABC-DEFG-H#KABEL#1#CONTINUOUS"},
        {"UTT-ABC-XYZW-Q", QVariant(), 7, QVariant(), "UTT-ABC-XYZW-Q##7#"},
        {"UTT-A#C-1#", QString("#A#B"), 250, QString("#"), "UTT-AXC-1X#XAXB#250#X"},
        {"UTT---", QString(""), QVariant(), QString(""), "UTT---###"},
    };
    for (const auto& c : cases) {
        // Each case appends and posts its own record, and ExportLine reads the record just posted.
        row.Append();
        row.FieldByName("WARSTWA")->setValue(c.layer);
        row.FieldByName("BLOKOPISOWY")->setValue(c.block);
        row.FieldByName("KOLORCAD")->setValue(c.colour);
        row.FieldByName("LINETYPE")->setValue(c.lineType);
        row.Post();
        EXPECT_EQ(ExportLine(row), c.expected);
    }
}

// With no application object the page follows the locale alone. The C locale and the Central
// European languages give windows-1250, and the Cyrillic ones give windows-1251. German, English
// and Japanese give windows-1252. Serbian shows that the script decides, not only the language.
TEST(AnsiCodePage, FollowsTheSystemLanguage) {
    const struct {
        QLocale locale;
        QByteArray expected;
    } cases[] = {
        {QLocale(QLocale::Polish, QLocale::Poland), "windows-1250"},
        {QLocale::c(), "windows-1250"},
        {QLocale(QLocale::Czech), "windows-1250"},
        {QLocale(QLocale::Hungarian), "windows-1250"},
        {QLocale(QLocale::Romanian), "windows-1250"},
        {QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia), "windows-1250"},
        {QLocale(QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia), "windows-1251"},
        {QLocale(QLocale::Russian), "windows-1251"},
        {QLocale(QLocale::Ukrainian), "windows-1251"},
        {QLocale(QLocale::Bulgarian), "windows-1251"},
        {QLocale(QLocale::Greek), "windows-1253"},
        {QLocale(QLocale::Turkish), "windows-1254"},
        {QLocale(QLocale::Lithuanian), "windows-1257"},
        {QLocale(QLocale::Estonian), "windows-1257"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "windows-1252"},
        {QLocale(QLocale::German), "windows-1252"},
        {QLocale(QLocale::Japanese), "windows-1252"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiCodePageName(nullptr, c.locale), c.expected) << c.locale.name().toStdString();
}

// The "AnsiCodePage" setting wins over the language. A bare number such as "1250" becomes
// "windows-1250", surrounding spaces are ignored, and a full name passes unchanged. An empty or
// unrecognised value falls back to the language, here German's windows-1252. Each case builds a
// new application on its own registry, so no setting leaks into the next case.
TEST(AnsiCodePage, SettingOverridesTheLanguage) {
    SandboxHome home;
    const QLocale german(QLocale::German);
    {
        TOrbAplMain apl{std::make_shared<reg::Registry>()};
        EXPECT_EQ(AnsiCodePageName(&apl, german), "windows-1252");  // not set
    }
    const struct {
        QString setting;
        QByteArray expected;
    } cases[] = {
        {"1250", "windows-1250"},
        {" 1251 ", "windows-1251"},
        {"windows-1257", "windows-1257"},
        {"", "windows-1252"},
        {"no-such-page", "windows-1252"},  // unknown to the converter
    };
    for (const auto& c : cases) {
        TOrbAplMain apl{std::make_shared<reg::Registry>()};
        apl.SetValue("AnsiCodePage", c.setting);
        EXPECT_EQ(AnsiCodePageName(&apl, german), c.expected) << c.setting.toStdString();
    }
}

// One layer of a test catalogue; a null block or line type means none.
struct Layer {
    QString name;
    QVariant block;
    // Stored as KOLORWIN. The records expect it turned into a different number: 255 gives 1, 65280
    // gives 3 and 12345 gives 7.
    qint64 colour;
    QVariant lineType;
};

class LayerExportRun : public ::testing::Test {
protected:
    SandboxHome home;
    TOrbAplMain apl{std::make_shared<reg::Registry>()};
    ui::ScriptedPrompter prompter;
    FreshDatabase fresh{DbTarget::SQLite};
    std::unique_ptr<db::ConfigQueries> queries;
    // Declared after fresh and queries, so it is destroyed first and the queries and the database
    // outlive the exporter.
    std::unique_ptr<LayerExport> exporter;
    QString folder;
    QStringList log;  // hook calls, in order

    void SetUp() override {
        apl.SetProgramFile(home.file("bin/vantora"));
        apl.Initialize();
        VANTORA_REQUIRE_FRESH_DATABASE(fresh);
        db::CreateSchema(fresh.database(), fresh.engine());
        db::LoadDeliveredContent(fresh.database());
        queries = std::make_unique<db::ConfigQueries>(fresh.connectionName(), fresh.engine());
        folder = home.file("Dane");
        ASSERT_TRUE(QDir().mkpath(folder));
        // Run() called without a folder exports here.
        apl.SetValue("VantoraDane", folder);
        exporter = std::make_unique<LayerExport>(*queries, apl, &prompter);
        // A fixed locale and clock make the date line "5.03.2024 14:07:09", and repeated runs
        // produce identical bytes.
        exporter->Locale = QLocale(QLocale::Polish, QLocale::Poland);
        exporter->Now = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
    }

    // A failed ASSERT here ends only this helper, so callers check HasFatalFailure() afterwards to
    // stop the test. Values bind to the "?" marks in order.
    void Sql(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query(fresh.database());
        ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant& v : values) query.addBindValue(v);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    // Braced, upper-case UUID text, 38 characters long, the same length test_mdane expects of
    // generated block IDs.
    QString NewId() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

    // Replaces the delivered catalogue.
    void SetLayers(const QList<Layer>& layers) {
        // Only DB_WAR is emptied. Each layer then links only to the block and line-type rows it
        // inserts itself under fresh IDs.
        Sql("DELETE FROM DB_WAR");
        for (const Layer& l : layers) {
            QVariant block, lineType;
            // An invalid QVariant keeps block null, so BLOKOPISID is stored as NULL and the
            // record's block field is expected to be empty.
            if (l.block.isValid()) {
                block = NewId();
                Sql("INSERT INTO DB_BLOKIOPISY (ID, NAZWA) VALUES (?, ?)", {block, l.block});
            }
            if (l.lineType.isValid()) {
                lineType = NewId();
                Sql("INSERT INTO DS_WARMAPLINETYPE (ID, NAZWA, NAZWA_A) VALUES (?, ?, ?)",
                    {lineType, l.lineType, l.lineType});
            }
            // NAZWA is the same for every layer, and the records never show it.
            Sql("INSERT INTO DB_WAR (WARSTWA, NAZWA, KOLORWIN, MAPLINETYPEID, BLOKOPISID) VALUES (?, ?, ?, ?, ?)",
                {l.name, QString("Warstwa"), l.colour, lineType, block});
        }
    }

    QString Path(const QString& name) const { return folder + "/" + name; }

    QStringList Files() const {
        // Hidden entries are included so that any leftover temporary file would spoil the expected
        // listing.
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.sort();
        return names;
    }

    // The lines after the eight header lines, sorted: the database may
    // return a group's layers in any order.
    QStringList Records(const QString& name) const {
        QStringDecoder decode("windows-1250");
        QStringList lines = QString(decode(readFile(Path(name)))).split("\r\n");
        // The text after the last CR LF must be empty, meaning the file ends with CR LF.
        EXPECT_EQ(lines.takeLast(), "") << "last line without CR LF";
        // The eight header lines are two rules, five text lines and a lone "//".
        lines = lines.mid(8);
        lines.sort();
        return lines;
    }

    // Replaces every progress hook with one that appends a text, so a test can compare the whole
    // sequence of calls.
    void LogHooks() {
        LayerExport& e = *exporter;
        e.ShowFileName = [this](const QString& name) { log << "file " + name; };
        e.SetLayersMax = [this](int v) { log << QString("layers max %1").arg(v); };
        e.SetLayersPosition = [this](int v) { log << QString("layers %1").arg(v); };
        e.SetFilesMax = [this](int v) { log << QString("files max %1").arg(v); };
        e.SetFilesPosition = [this](int v) { log << QString("files %1").arg(v); };
        e.ProcessEvents = [this] { log << "events"; };
        e.SetButtonsEnabled = [this](bool on) { log << (on ? "buttons on" : "buttons off"); };
    }
};

// Two layers share the prefix "UTT-ABC" and one has "UTT-ABD", giving two files of two and one
// layers. "RURA#2" checks the "#" replacement in a real run.
const QList<Layer> kTwoGroups = {
    {"UTT-ABC-DEFG-H", QString("KABEL"), 255, QString("CONTINUOUS")},
    {"UTT-ABC-XYZW-Q", QVariant(), 12345, QVariant()},
    {"UTT-ABD-DEFG-H", QString("RURA#2"), 65280, QString("DASHED")},
};

TEST_F(LayerExportRun, OneFilePerGroupRewrittenOnEveryRun) {
    QList<Layer> layers = kTwoGroups;
    // "UTT---" is shorter than seven characters and still forms a group of its own, "UTT---.DAT".
    layers << Layer{"UTT---", QVariant(), 255, QVariant()};
    SetLayers(layers);
    if (HasFatalFailure()) return;
    writeFile(Path("UTT-ZZZ.DAT"), "stary\r\n");  // a group deleted since the last run
    writeFile(Path("UTT-ABD.DAT"), "stary\r\n");

    ASSERT_TRUE(exporter->Run());  // the folder of "VantoraDane"
    const struct {
        const char* file;
        QStringList records;
    } expected[] = {
        {"UTT---.DAT", {"UTT---##1#"}},
        {"UTT-ABC.DAT", {"UTT-ABC-DEFG-H#KABEL#1#CONTINUOUS", "UTT-ABC-XYZW-Q##7#"}},
        {"UTT-ABD.DAT", {"UTT-ABD-DEFG-H#RURAX2#3#DASHED"}},
    };
    // The stale UTT-ZZZ.DAT, matching no group, is left in place, while UTT-ABD.DAT is rewritten.
    EXPECT_EQ(Files(), QStringList({"UTT---.DAT", "UTT-ABC.DAT", "UTT-ABD.DAT", "UTT-ZZZ.DAT"}));
    for (const auto& e : expected) EXPECT_EQ(Records(e.file), e.records) << e.file;
    EXPECT_EQ(readFile(Path("UTT-ZZZ.DAT")), "stary\r\n");
    // Three files written this run, none failed, and no message shown.
    EXPECT_EQ(exporter->WrittenFiles().size(), 3);
    EXPECT_TRUE(exporter->FailedFiles().isEmpty());
    EXPECT_TRUE(prompter.shown.isEmpty());

    const QByteArray before = readFile(Path("UTT-ABC.DAT"));
    // With the same clock a second run rewrites UTT-ABC.DAT byte for byte and adds no file.
    ASSERT_TRUE(exporter->Run(folder));
    EXPECT_EQ(readFile(Path("UTT-ABC.DAT")), before);
    EXPECT_EQ(Files().size(), 4);
}

TEST_F(LayerExportRun, HeaderLineEndsAndCodePage) {
    // The CJK character has no byte in windows-1250, the page the Polish locale picks, so the
    // record expects "?" in its place.
    SetLayers({{S("UTT-ABC-DEFG-Hż"), S("Łódź 日"), 255, QString("CONTINUOUS")}});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(exporter->Run(folder));
    // Each rule is "// " followed by 77 dashes.
    const QByteArray rule = "// " + QByteArray(77, '-') + "\r\n";
    EXPECT_EQ(readFile(Path("UTT-ABC.DAT")),
              rule +
                  "// Plik danych aplikacji Vantora \r\n"
                  "// wygenerowny przez program Vantora\r\n"
                  "// Data generacji: 5.03.2024 14:07:09\r\n"
                  "// Struktura pliku: WARSTWA#BLOKOPISOWY#KOLORCAD#LINETYPE\r\n"
                  "// Wersja struktury pliku 1.0\r\n" +
                  rule +
                  "//\r\n"
                  "UTT-ABC-DEFG-H\xBF#\xA3\xF3"
                  "d\x9F ?#1#CONTINUOUS\r\n");

    // The setting wins over the language; what the page lacks becomes "?".
    apl.SetValue("AnsiCodePage", QString("1252"));
    // Under windows-1252 only the characters that page holds keep a byte of their own, and the
    // rest of the non-ASCII text turns to "?".
    ASSERT_TRUE(exporter->Run(folder));
    EXPECT_TRUE(readFile(Path("UTT-ABC.DAT"))
                    .endsWith("\r\n//\r\nUTT-ABC-DEFG-H?#?\xF3"
                              "d? ?#1#CONTINUOUS\r\n"));
}

// Polish format drops the time exactly at midnight but shows it when even one millisecond has
// passed. US English uses the short date and a 12-hour time.
TEST_F(LayerExportRun, DateLineInSystemFormats) {
    SetLayers({{"UTT-ABC-DEFG-H", QVariant(), 255, QVariant()}});
    if (HasFatalFailure()) return;
    const struct {
        QLocale locale;
        QTime time;
        QString expected;
    } cases[] = {
        {QLocale(QLocale::Polish, QLocale::Poland), QTime(14, 7, 9), "5.03.2024 14:07:09"},
        {QLocale(QLocale::Polish, QLocale::Poland), QTime(0, 0), "5.03.2024"},
        {QLocale(QLocale::Polish, QLocale::Poland), QTime(0, 0, 0, 1), "5.03.2024 00:00:00"},
        {QLocale(QLocale::English, QLocale::UnitedStates), QTime(14, 7, 9), "3/5/24 2:07:09 PM"},
    };
    for (const auto& c : cases) {
        exporter->Locale = c.locale;
        // Captures c by reference, which stays valid for the Run in the same iteration.
        exporter->Now = [&c] { return QDateTime(QDate(2024, 3, 5), c.time); };
        ASSERT_TRUE(exporter->Run(folder));
        // Splitting on '\n' alone leaves '\r' on each line. Index 3 is the date line, after the
        // rule and two text lines.
        const QList<QByteArray> lines = readFile(Path("UTT-ABC.DAT")).split('\n');
        ASSERT_GT(lines.size(), 4);
        EXPECT_EQ(QString::fromLatin1(lines[3]), "// Data generacji: " + c.expected + "\r");
    }
}

// Run returns false when the folder setting is empty, names a missing folder or names a regular
// file.
TEST_F(LayerExportRun, NoFolderNoExport) {
    SetLayers(kTwoGroups);
    if (HasFatalFailure()) return;
    writeFile(Path("plik"), "x");
    LogHooks();
    for (const QString& setting : {QString(""), Path("brak/Dane"), Path("plik")}) {
        apl.SetValue("VantoraDane", setting);
        EXPECT_FALSE(exporter->Run()) << setting.toStdString();
    }
    // A folder passed directly is checked the same way.
    EXPECT_FALSE(exporter->Run(Path("brak")));
    EXPECT_EQ(Files(), QStringList({"plik"}));
    // No hook fires, so the folder check comes before the buttons are disabled or any file is
    // touched.
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// An empty catalogue still counts as success. File progress is set to 0 of 0, and the buttons come
// back on.
TEST_F(LayerExportRun, EmptyCatalogueWritesNoFile) {
    SetLayers({});
    if (HasFatalFailure()) return;
    LogHooks();
    ASSERT_TRUE(exporter->Run());
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_EQ(log, QStringList({"buttons off", "files max 0", "files 0", "buttons on"}));
}

TEST_F(LayerExportRun, UnwritableFileReportedAndTheOthersWritten) {
    QList<Layer> layers = kTwoGroups;
    layers << Layer{"UTT---", QVariant(), 255, QVariant()};
    SetLayers(layers);
    if (HasFatalFailure()) return;
    // A directory at the target path makes that one file unwritable.
    ASSERT_TRUE(QDir().mkpath(Path("UTT-ABC.DAT")));

    // Run still succeeds. One error with an OK button is shown, and FailedFiles holds the full
    // path.
    ASSERT_TRUE(exporter->Run(folder));
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, S("Nastąpił problem z zapisem do pliku danych"));
    EXPECT_EQ(prompter.shown[0].type, ui::MsgType::Error);
    EXPECT_EQ(prompter.shown[0].buttons, ui::Buttons(ui::BtnOk));
    EXPECT_EQ(exporter->FailedFiles(), QStringList({Path("UTT-ABC.DAT")}));
    // No temporary file is left beside the one that failed.
    EXPECT_EQ(Files(), QStringList({"UTT---.DAT", "UTT-ABC.DAT", "UTT-ABD.DAT"}));
    // The blocking directory is left as it was.
    EXPECT_TRUE(QFileInfo(Path("UTT-ABC.DAT")).isDir());
    EXPECT_EQ(Records("UTT-ABD.DAT"), QStringList({"UTT-ABD-DEFG-H#RURAX2#3#DASHED"}));
    EXPECT_EQ(Records("UTT---.DAT"), QStringList({"UTT---##1#"}));
}

TEST_F(LayerExportRun, FolderRemovedDuringTheWalkIsCreatedAgain) {
    SetLayers(kTwoGroups);
    if (HasFatalFailure()) return;
    // After the first file is counted done, the hook deletes the whole folder. Run creates it
    // again for the second group, so only UTT-ABD.DAT remains and no message appears.
    exporter->SetFilesPosition = [this](int done) {
        if (done == 1) QDir(folder).removeRecursively();
    };
    ASSERT_TRUE(exporter->Run(folder));
    EXPECT_EQ(Files(), QStringList({"UTT-ABD.DAT"}));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(LayerExportRun, DatabaseErrorEndsTheWalk) {
    SetLayers(kTwoGroups);
    if (HasFatalFailure()) return;
    // This stale file is expected to be gone after the failed run as well.
    writeFile(Path("UTT-ABD.DAT"), "stary\r\n");
    LogHooks();
    // The logging hook is copied first, so the wrapper still records the file name before renaming
    // DB_WAR.
    const auto logFile = exporter->ShowFileName;
    exporter->ShowFileName = [&](const QString& name) {
        logFile(name);
        // Renaming the table when the second group's file starts makes the next read from DB_WAR
        // fail.
        if (name == "UTT-ABD.DAT") Sql("ALTER TABLE DB_WAR RENAME TO DB_WAR_GONE");
    };

    QString message;
    // The database error is expected to leave Run as a thrown data::DataError, not as a false
    // result.
    try {
        exporter->Run(folder);
        ADD_FAILURE() << "no error";
    } catch (const data::DataError& e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains("DB_WAR")) << message.toStdString();
    // Every export query must be closed again after the exception.
    for (const char* name : {"Q_EXPORTFILES", "Q_EXPORTFILESCOUNT", "Q_EXPORTLAYERS", "Q_EXPORTLAYERSCOUNT"})
        EXPECT_FALSE(queries->Get(name).Active()) << name;
    // The buttons are enabled again even on the error path.
    EXPECT_EQ(log.last(), "buttons on");
    // The finished file stays; the interrupted one leaves nothing half written.
    EXPECT_EQ(Files(), QStringList({"UTT-ABC.DAT"}));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(LayerExportRun, ProgressFollowsTheWalk) {
    SetLayers(kTwoGroups);
    if (HasFatalFailure()) return;
    LogHooks();
    ASSERT_TRUE(exporter->Run(folder));
    // For each file the layer bar gets its maximum and 0, then the file name and events. Each
    // layer then advances the bar and processes events, and finally the file bar advances. For
    // example, UTT-ABC has two layers, giving "layers 1" and "layers 2".
    EXPECT_EQ(log, QStringList({
                       "buttons off", "files max 2", "files 0",                      //
                       "layers max 2", "layers 0", "file UTT-ABC.DAT", "events",     // header
                       "layers 1", "events", "layers 2", "events",                   //
                       "files 1", "events",                                          //
                       "layers max 1", "layers 0", "file UTT-ABD.DAT", "events",     //
                       "layers 1", "events",                                         //
                       "files 2", "events", "buttons on",                            //
                   }));
}

// Every layer of the delivered catalogue lands once, in the file of its group.
TEST_F(LayerExportRun, DeliveredCatalogue) {
    QSqlQuery query(fresh.database());
    ASSERT_TRUE(query.exec("SELECT WARSTWA FROM DB_WAR"));
    QStringList names;
    while (query.next()) names << query.value(0).toString();
    // Guards that the delivered catalogue has enough layers to make the check meaningful.
    ASSERT_GT(names.size(), 20);

    ASSERT_TRUE(exporter->Run(folder));
    QSet<QString> groups;
    // Expected files: one per distinct seven-character prefix.
    for (const QString& name : names) groups.insert(name.left(7) + ".DAT");
    EXPECT_EQ(Files().size(), groups.size());
    QStringList exported;
    for (const QString& file : Files()) {
        for (const QString& line : Records(file)) {
            // Exactly three separators also shows that no "#" survived inside a value.
            EXPECT_EQ(line.count('#'), 3) << line.toStdString();
            const QString name = line.section('#', 0, 0);
            EXPECT_EQ(name.left(7) + ".DAT", file) << line.toStdString();
            exported << name;
        }
    }
    names.sort();
    exported.sort();
    // Comparing the sorted lists proves each layer is exported exactly once, with none missing or
    // added.
    EXPECT_EQ(exported, names);
}

}  // namespace
