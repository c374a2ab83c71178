// The CAD configurator against the profile keys cadhost --register writes,
// the insertion rule, both languages, the window and the unattended program;
// then cadhost answers the configured search path.

#include "../automation/HostProcess.h"
#include "support/TestSupport.h"

#include "cadhost/CadHost.h"
#include "cadlink/OrbCadConst.h"
#include "config/CadConfig.h"
#include "config/TFMain.h"
#include "framework/LocaleService.h"
#include "framework/OrbAplMain.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Prompter.h"

#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

namespace vantora {
namespace {

using reg::Hive;

// The four folder settings every rig stores, in the order InsertSupportFolders must keep when it
// puts the missing ones in front.
const QStringList kFolders{"/opt/vantora/apl", "/opt/vantora/bl", "/opt/vantora/dane",
                           "/opt/vantora/mnu"};
// kFront is those four folders, each followed by ';'. It is the exact prefix expected when a
// search path held none of them.
const QString kFront = "/opt/vantora/apl;/opt/vantora/bl;/opt/vantora/dane;/opt/vantora/mnu;";

// ---------------------------------------------------------------------------
// The insertion rule

struct InsertionCase {
    // One call of InsertSupportFolders. `what` labels a failed case, `old` is the current search
    // path, `folders` the folders to insert, and `expected` the exact text returned.
    const char* what;
    QString old;
    QStringList folders;
    QString expected;
};

// As the cases show, a folder counts as present when the old text holds it followed by ';',
// compared case-sensitively. Present folders stay where they are, and the missing ones are
// prefixed in their given order, each with ';'. E.g. old "/opt/vantora/bl;C:\cad;" gets apl, dane
// and mnu in front, while bl stays in place.
TEST(CadConfigInsertion, FoldersGoInFrontOnceInTheirOrder) {
    // The empty first folder is found only where the old text has a ';' at all. So "C:\cad" gains
    // a leading ";", while "C:\cad;" does not.
    const QStringList withEmpty{"", "B", "D", "M"};
    const InsertionCase cases[] = {
        {"missing value", "", kFolders, kFront},
        {"all present, in another order and among others",
         "C:\\x;/opt/vantora/mnu;/opt/vantora/dane;/opt/vantora/bl;/opt/vantora/apl;C:\\y",
         kFolders,
         "C:\\x;/opt/vantora/mnu;/opt/vantora/dane;/opt/vantora/bl;/opt/vantora/apl;C:\\y"},
        {"only the missing ones, still in their order", "/opt/vantora/bl;C:\\cad;", kFolders,
         "/opt/vantora/apl;/opt/vantora/dane;/opt/vantora/mnu;/opt/vantora/bl;C:\\cad;"},
        {"last element without ';' is added again",
         "C:\\cad;/opt/vantora/apl;/opt/vantora/dane;/opt/vantora/mnu;/opt/vantora/bl", kFolders,
         "/opt/vantora/bl;C:\\cad;/opt/vantora/apl;/opt/vantora/dane;/opt/vantora/mnu;/opt/vantora/"
         "bl"},
        {"case matters", "/OPT/VANTORA/APL;", QStringList{"/opt/vantora/apl"},
         "/opt/vantora/apl;/OPT/VANTORA/APL;"},
        {"empty folder without any ';' in the old text", "C:\\cad", withEmpty, ";B;D;M;C:\\cad"},
        {"empty folder with a ';' in the old text", "C:\\cad;", withEmpty, "B;D;M;C:\\cad;"},
    };
    // Every case runs and is labelled with its `what` text, so one failing case does not hide the
    // others.
    for (const InsertionCase& c : cases)
        EXPECT_EQ(InsertSupportFolders(c.old, c.folders), c.expected) << c.what;
}

// ---------------------------------------------------------------------------
// A sandbox with the LISP file of one release and Vantora's settings

class ConfigRig {
public:
    // id 0: no LISP file.
    explicit ConfigRig(int id, int locale = LocalePolish, const QStringList& folders = kFolders)
        : id_(id) {
        // The vantora folder must exist before the LISP file goes into it and before Start
        // searches it.
        QDir().mkpath(home.file("vantora"));
        // The release id is taken from the file name CadApl_<id>.lsp; e.g. id 10017 writes
        // CadApl_10017.lsp.
        if (id != 0)
            test::writeFile(home.file(QString("vantora/CadApl_%1.lsp").arg(id)), "; lisp\n");
        // The settings key is taken from a TOrbAplMain given the same LISP folder. That way aplReg
        // belongs to the same release the configurator will identify.
        TOrbAplMain apl;
        TakeCadIdentityFromLispFiles(apl, home.file("vantora"));
        aplReg = apl.AplReg();
        QList<reg::Value> values;
        // Setting names are paired by position with the given folders. folders.value(i) yields an
        // empty string past the end of the list, so a shorter list stores empty values instead of
        // failing.
        const QStringList names = CadConfigFolderSettings();
        for (int i = 0; i < names.size(); ++i)
            values << reg::Value::string(names[i], folders.value(i));
        // The Locale DWORD chooses the language of captions and messages, as the language test
        // checks.
        values << reg::Value::dword("Locale", locale);
        registry.setValues(Hive::CurrentUser, aplReg, values);
    }

    // Runs cadhost --register for the release's ProgID.
    void RegisterCadHost(bool x86) const {
        // cadhost, registered under the release's ProgID, writes the CAD keys and a profile that
        // the configurator then searches. `--x86` selects the 32-bit keys.
        QString output;
        QStringList args{"--progid", CadProgID(id_), "--register"};
        if (x86) args << "--x86";
        // An ASSERT in a void method ends only this method. A caller keeps running after a failed
        // registration unless it checks for fatal failures.
        ASSERT_EQ(test::RunCadHost(args, &output), 0) << output.toStdString();
    }

    // Each call builds a new CadConfig over the sandbox's vantora folder, so no state from an
    // earlier configurator is reused.
    std::unique_ptr<CadConfig> Start() const {
        auto config = std::make_unique<CadConfig>();
        config->Start(home.file("vantora"));
        return config;
    }

    // A missing key or value reads as an empty QString. The tests treat that as "nothing written".
    QString Text(const QString& key, const QString& name) const {
        const auto v = registry.value(Hive::CurrentUser, key, name);
        return v ? v->text() : QString();
    }

    // `home` holds the LISP file, `registry` is the view the tests read and write, and `aplReg` is
    // the settings key found at construction.
    test::SandboxHome home;
    reg::Registry registry;
    QString aplReg;

private:
    // Used only to pick the ProgID handed to cadhost.
    int id_;
};

// Three families with releases 15 to 20 each, giving 18 ids such as 10015…10020, 20015… and
// 30015…. Each id runs with both bitnesses.
QList<int> IdsWithCommands() {
    QList<int> ids;
    for (int family : {10000, 20000, 30000})
        for (int release = 15; release <= 20; ++release) ids << family + release;
    return ids;
}

// ---------------------------------------------------------------------------
// Every release with commands, both bitnesses, against cadhost's profile keys

class CadConfigFamilies : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(CadConfigFamilies, SupportFoldersGoIntoTheCurrentProfile) {
    const auto [id, x86] = GetParam();
    // Odd ids run in English and even ones in Polish, so both message languages meet real
    // profiles; e.g. 20017 runs in English.
    ConfigRig rig(id, id % 2 ? LocaleEnglish : LocalePolish);
    rig.RegisterCadHost(x86);
    // An empty key means the release has no build of that bitness. The branch below then expects
    // nothing to happen.
    const QString key = x86 ? CadRegistryKey32(id) : CadRegistryKey64(id);
    // A snapshot of the whole Software tree, compared later to prove that a command with nothing
    // to do writes nothing.
    const QString before = rig.registry.exportKey(Hive::CurrentUser, "Software");
    auto config = rig.Start();
    // ASSERT so that a wrong identity stops the test before any command touches another release's
    // keys.
    ASSERT_EQ(config->CadTypeID, id);
    EXPECT_EQ(config->CadName, CadDisplayName(id));
    const CadConfigResult result = x86 ? config->RejestrujX86() : config->RejestrujX64();
    if (key.isEmpty()) {  // Bricscad 15 has no 64-bit build
        EXPECT_EQ(result.outcome, CadConfigResult::NothingToDo);
        EXPECT_TRUE(result.message.Text(true).isEmpty());
        EXPECT_EQ(rig.registry.exportKey(Hive::CurrentUser, "Software"), before);
        return;
    }
    ASSERT_EQ(result.outcome, CadConfigResult::Configured);

    // CURVER under the CAD key names the version subkey that holds Profiles and FullVersion.
    const QString version = key + "\\" + rig.Text(key, "CURVER");
    const QString profiles = version + "\\Profiles";
    // The family is id / 10000; e.g. 20017 / 10000 == 2. That family names its profile in the
    // Profiles key's unnamed value and keeps ACAD and TRUSTEDPATHS. The other families read
    // CurProfile.
    const bool autoCad = id / 10000 == 2;
    const QString profile = rig.Text(profiles, autoCad ? QString() : "CurProfile");
    ASSERT_FALSE(profile.isEmpty());
    // cadhost's own support folder, in native separators and followed by ';'. It was already in
    // the profile's path, and it must stay after the inserted folders.
    const QString support =
        QDir::toNativeSeparators(QFileInfo(CADHOST_PATH).absolutePath() + "/support") + ";";
    const QString p = profiles + "\\" + profile;
    if (autoCad) {
        EXPECT_EQ(rig.Text(p + "\\General", "ACAD"), kFront + support);
        // The trusted paths end up holding only the four inserted folders.
        EXPECT_EQ(rig.Text(p + "\\Variables", "TRUSTEDPATHS"), kFront);
    } else {
        // Family 1 keeps SRCHPATH; family 3 keeps ZWCADSEARCHPATH.
        const QString name = id / 10000 == 1 ? "SRCHPATH" : "ZWCADSEARCHPATH";
        EXPECT_EQ(rig.Text(p + "\\Config", name), kFront + support);
    }
    // The part the two languages share: the display name, two spaces, FullVersion, then the
    // profile in "(profil:…)".
    const QString tail =
        CadDisplayName(id) + "  " + rig.Text(version, "FullVersion") + " (profil:" + profile + ")";
    EXPECT_EQ(result.message.Text(config->IsEnglish()),
              (config->IsEnglish() ? "The installer configured Vantora "
                                   : "Instalator skofigurowal Vantora ") +
                  tail);

    // A second run finds every folder there and changes nothing.
    const QString configured = rig.registry.exportKey(Hive::CurrentUser, "Software");
    // A second run reports ok and exports an identical tree. This shows that a path already
    // holding every folder is left as it is.
    EXPECT_TRUE((x86 ? config->RejestrujX86() : config->RejestrujX64()).ok());
    EXPECT_EQ(rig.registry.exportKey(Hive::CurrentUser, "Software"), configured);
    // The other bitness's command finds no CAD program (cadhost stood in for one only),
    // unless both share the key.
    const QString other = x86 ? CadRegistryKey64(id) : CadRegistryKey32(id);
    // Skipped when the other bitness has no key, or when it shares this one, since cadhost's
    // profile would then be found.
    if (!other.isEmpty() && other != key)
        EXPECT_EQ((x86 ? config->RejestrujX64() : config->RejestrujX86()).outcome,
                  CadConfigResult::CadNotFound);
}

// 18 ids times both bitnesses gives 36 instances.
INSTANTIATE_TEST_SUITE_P(All, CadConfigFamilies,
                         ::testing::Combine(::testing::ValuesIn(IdsWithCommands()),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             // The generator names each instance like "20017_x86", so a failure
                             // shows the release and bitness.
                             return std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_x86" : "_x64");
                         });

// ---------------------------------------------------------------------------
// A hand-made BricsCAD 17 profile for the ways a profile can be incomplete

struct ProfileCase {
    const char* what;
    // `make` prepares the registry before Start. `polish` is read with Text(false), matching the
    // rig's default locale.
    std::function<void(reg::Registry&)> make;
    CadConfigResult::Outcome outcome;
    QString polish;   // the message; empty: none shown
    QString written;  // SRCHPATH of profile Default afterwards
};

TEST(CadConfigProfiles, IncompleteProfiles) {
    // The 64-bit key of release 17 of family 1, written by hand instead of by cadhost, so each
    // level can be left out in turn.
    const QString k = "Software\\Bricsys\\BricsCAD\\V17x64";
    const QString cfg = k + "\\en_US\\Profiles\\Default\\Config";
    // Writes a version with FullVersion and a Profiles key whose CurProfile is empty, but no
    // Config key beneath it.
    const auto base = [k](reg::Registry& r) {
        r.setValue(Hive::CurrentUser, k, reg::Value::string("CURVER", "en_US"));
        r.setValue(Hive::CurrentUser, k + "\\en_US", reg::Value::string("FullVersion", "17.2.1"));
        r.setValue(Hive::CurrentUser, k + "\\en_US\\Profiles",
                   reg::Value::string("CurProfile", ""));
    };
    const ProfileCase cases[] = {
        {"no CAD key", [](reg::Registry&) {}, CadConfigResult::CadNotFound,
         "Instalator nie znalazł CADa: Bricscad 17 ", ""},
        {"empty CurProfile configures Default, missing value",
         [&](reg::Registry& r) {
             // An empty CurProfile falls back to the profile named Default. createKey leaves
             // Config without SRCHPATH, so kFront alone is written.
             base(r);
             r.createKey(Hive::CurrentUser, cfg);
         },
         CadConfigResult::Configured,
         "Instalator skofigurowal Vantora Bricscad 17  17.2.1 (profil:Default)", kFront},
        {"no Config key: passed over, success still shown", base, CadConfigResult::Configured,
         "Instalator skofigurowal Vantora Bricscad 17  17.2.1 (profil:Default)", ""},
        {"no FullVersion value: the space before it stays",
         [&](reg::Registry& r) {
             // Writing SRCHPATH under cfg also creates a Profiles key without CurProfile, which
             // again resolves to Default. The existing "C:\b;" ends up after kFront.
             r.setValue(Hive::CurrentUser, k, reg::Value::string("CURVER", "en_US"));
             r.setValue(Hive::CurrentUser, cfg, reg::Value::string("SRCHPATH", "C:\\b;"));
             r.deleteValue(Hive::CurrentUser, k + "\\en_US", "FullVersion");
         },
         CadConfigResult::Configured,
         "Instalator skofigurowal Vantora Bricscad 17   (profil:Default)", kFront + "C:\\b;"},
        {"no Profiles key: stops silently",
         [&](reg::Registry& r) {
             // Only CURVER exists, with no Profiles beneath it, so the command stops with
             // NoProfile, shows no message and writes nothing.
             r.setValue(Hive::CurrentUser, k, reg::Value::string("CURVER", "en_US"));
         },
         CadConfigResult::NoProfile, "", ""},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own rig and configurator over release 10017 before its registry
        // state is made.
        ConfigRig rig(10017);
        c.make(rig.registry);
        auto config = rig.Start();
        const CadConfigResult result = config->RejestrujX64();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.message.Text(false), c.polish);
        EXPECT_EQ(rig.Text(cfg, "SRCHPATH"), c.written);
    }
}

TEST(CadConfigProfiles, TheCurrentProfileIsTheOneConfigured) {
    ConfigRig rig(10018);
    // The key without the x64 suffix is the one RejestrujX86 reads in this test.
    const QString k = "Software\\Bricsys\\BricsCAD\\V18";
    rig.registry.setValue(Hive::CurrentUser, k, reg::Value::string("CURVER", "pl_PL"));
    rig.registry.setValue(Hive::CurrentUser, k + "\\pl_PL\\Profiles",
                          reg::Value::string("CurProfile", "Sieci"));
    // The current profile already holds dane. Only apl, bl and mnu are prefixed, in their order,
    // and dane stays last.
    rig.registry.setValue(Hive::CurrentUser, k + "\\pl_PL\\Profiles\\Sieci\\Config",
                          reg::Value::string("SRCHPATH", "/opt/vantora/dane;"));
    rig.registry.setValue(Hive::CurrentUser, k + "\\pl_PL\\Profiles\\Default\\Config",
                          reg::Value::string("SRCHPATH", "x;"));
    auto config = rig.Start();
    // No FullVersion was written, so the message has three spaces before the profile.
    EXPECT_EQ(config->RejestrujX86().message.Text(false),
              "Instalator skofigurowal Vantora Bricscad 18   (profil:Sieci)");
    EXPECT_EQ(rig.Text(k + "\\pl_PL\\Profiles\\Sieci\\Config", "SRCHPATH"),
              "/opt/vantora/apl;/opt/vantora/bl;/opt/vantora/mnu;/opt/vantora/dane;");
    // Profiles other than the current one are not touched.
    EXPECT_EQ(rig.Text(k + "\\pl_PL\\Profiles\\Default\\Config", "SRCHPATH"), "x;");
}

// ---------------------------------------------------------------------------
// No CAD program, or one without commands

TEST(CadConfigStart, WithoutCommandsNothingIsDoneOrShown) {
    // Id 0 has no LISP file. The others lie outside IdsWithCommands; e.g. 10021 is past release
    // 20, and family 4 is not listed at all.
    for (int id : {0, 10021, 20025, 30021, 40017, 40020}) {
        SCOPED_TRACE(id);
        ConfigRig rig(id);
        auto config = rig.Start();
        EXPECT_EQ(config->CadTypeID, id);
        // With no identity the name and keys stay empty, yet captions are still assembled around
        // the empty name, hence the double space.
        if (id == 0) {
            EXPECT_TRUE(config->CadName.isEmpty());
            EXPECT_TRUE(config->CadRegistryKey32.isEmpty());
            EXPECT_TRUE(config->CadRegistryKey64.isEmpty());
            EXPECT_EQ(config->CaptionX64(), "Skonfiguruj Vantora dla  64-bit");
            EXPECT_EQ(config->WindowCaption(), "Vantora dla ");
        }
        const QString before = rig.registry.exportKey(Hive::CurrentUser, "Software");
        // Both commands must return NothingToDo and show no message.
        for (const CadConfigResult& r : {config->RejestrujX64(), config->RejestrujX86()}) {
            EXPECT_EQ(r.outcome, CadConfigResult::NothingToDo);
            EXPECT_TRUE(r.message.Text(false).isEmpty());
        }
        EXPECT_EQ(rig.registry.exportKey(Hive::CurrentUser, "Software"), before);
    }
}

// ---------------------------------------------------------------------------
// Both languages: captions and messages

TEST(CadConfigLanguage, CaptionsAndMessagesFollowTheLocaleSetting) {
    // The expected captions and messages for one locale.
    struct Case {
        int locale;
        QString x64, x86, db, close, title, dbDone, notFound;
    };
    const Case cases[] = {
        {LocalePolish, "Skonfiguruj Vantora dla ZwCAD 2019 64-bit",
         "Skonfiguruj Vantora dla ZwCAD 2019 32-bit",
         "Konfiguruj bazę danych dla aplikacji w wersji 17 (2017)", "Zamknij",
         "Vantora dla ZwCAD 2019", "Baza została skonfigurowana",
         "Instalator nie znalazł CADa: ZwCAD 2019 "},
        {LocaleEnglish, "Configuration Vantora for ZwCAD 2019 64-bit",
         "Configuration Vantora for ZwCAD 2019 32-bit",
         "Set up a database for applications in version 17 (2017)", "Close",
         "Vantora for ZwCAD 2019", "The database has been configured",
         "The installer do not find CAD ZwCAD 2019 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // Nothing is registered for 30019, so RejestrujX64 yields the not-found text, which ends
        // in a blank after the name.
        ConfigRig rig(30019, c.locale);
        auto config = rig.Start();
        EXPECT_EQ(config->IsEnglish(), c.locale == LocaleEnglish);
        EXPECT_EQ(config->CaptionX64(), c.x64);
        EXPECT_EQ(config->CaptionX86(), c.x86);
        EXPECT_EQ(config->CaptionDBConfig(), c.db);
        EXPECT_EQ(config->CaptionClose(), c.close);
        EXPECT_EQ(config->WindowCaption(), c.title);
        EXPECT_EQ(config->RejestrujX64().message.Text(config->IsEnglish()), c.notFound);
        // DBConfig succeeds here because the rig wrote the settings key.
        EXPECT_EQ(config->DBConfig().message.Text(config->IsEnglish()), c.dbDone);
    }
}

// ---------------------------------------------------------------------------
// The database command

TEST(CadConfigDatabase, WritesTheFileNameOnlyUnderAnExistingSettingsKey) {
    // DBConfig writes DbName under the settings key and leaves the folder values the rig wrote
    // there.
    ConfigRig rig(20017);
    auto config = rig.Start();
    ASSERT_TRUE(config->DBConfig().ok());
    EXPECT_EQ(rig.Text(rig.aplReg, "DbName"), "VANTORA2017.FDB");
    EXPECT_EQ(rig.Text(rig.aplReg, "VantoraApl"), kFolders[0]);  // the rest stays

    // Never set up for this user: nothing created, and no claim of success.
    rig.registry.deleteKey(Hive::CurrentUser, rig.aplReg);
    const CadConfigResult missing = config->DBConfig();
    EXPECT_EQ(missing.outcome, CadConfigResult::NoSettings);
    EXPECT_EQ(missing.message.Text(false),
              "Nie znaleziono ustawień programu Vantora w rejestrze: " + rig.aplReg);
    EXPECT_FALSE(rig.registry.keyExists(Hive::CurrentUser, rig.aplReg));
}

// ---------------------------------------------------------------------------
// The window

TEST(CadConfigWindow, ButtonsCaptionsAndMessages) {
    ConfigRig rig(10019);
    rig.RegisterCadHost(false);
    auto config = rig.Start();
    ui::ScriptedPrompter prompter;
    TFMain window(*config, prompter);
    // The window opens at a fixed size.
    EXPECT_EQ(window.size(), QSize(524, 196));
    // For this release the third button is hidden and the 64-bit button is shown.
    EXPECT_FALSE(window.Button3->isVisibleTo(&window));
    EXPECT_TRUE(window.Button1->isVisibleTo(&window));
    EXPECT_EQ(window.Button1->text(), "Skonfiguruj Vantora dla Bricscad 19 64-bit");
    EXPECT_EQ(window.windowTitle(), "Vantora dla Bricscad 19");

    // Button1 runs the 64-bit command against the keys cadhost registered. Its result appears as
    // one Information message with a Yes button.
    window.Button1->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].type, ui::MsgType::Information);
    EXPECT_EQ(prompter.shown[0].buttons, ui::BtnYes);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Instalator skofigurowal Vantora Bricscad 19  "));
    // cadhost registered only 64-bit, so the 32-bit button reports that no CAD was found.
    window.Button2->click();  // no 32-bit installation
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[1].text, "Instalator nie znalazł CADa: Bricscad 19 ");

    // A change of language rebuilds the captions.
    LocaleService::instance().SetLocale(LocaleEnglish);
    EXPECT_EQ(window.Button2->text(), "Configuration Vantora for Bricscad 19 32-bit");
    EXPECT_EQ(window.BtPorzuc->text(), "Close");
    LocaleService::instance().SetLocale(LocalePolish);
    EXPECT_EQ(window.BtPorzuc->text(), "Zamknij");

    // Esc closes the window, as the close button does.
    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    window.show();
    window.BtPorzuc->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(prompter.shown.size(), 2);  // no command ran
}

// ---------------------------------------------------------------------------
// The unattended program, then cadhost started afterwards

// The configurator looks for the LISP files beside itself: a link (or copy)
// of the program in the sandbox.
QString InstallConfigurator(const QString& folder) {
    // The configurator looks for LISP files beside itself, so it must sit in the sandbox folder.
    const QString target = folder + "/vantora-config";
    // ::link returns 0 on success. On failure, e.g. across file systems, the program is copied
    // instead; the path is returned either way.
    if (::link(VANTORA_CONFIG_PATH, QFile::encodeName(target).constData()) != 0)
        QFile::copy(VANTORA_CONFIG_PATH, target);
    return target;
}

// The temporary folder lies beside the built program so the hard link can succeed.
TEST(CadConfigProgram, ConfiguresUnattendedAndCadHostAnswersTheSupportPath) {
    // The sandbox under the build folder, so the program can be linked rather than copied.
    QTemporaryDir install(
        QDir(QFileInfo(VANTORA_CONFIG_PATH).absolutePath()).filePath("config-test-XXXXXX"));
    ASSERT_TRUE(install.isValid());
    ConfigRig rig(30018, LocaleEnglish);
    // The LISP file sits beside the installed program and identifies release 30018.
    test::writeFile(install.filePath("CadApl_32018.lsp"), "; lisp\n");
    const QString program = InstallConfigurator(install.path());

    // Before cadhost registered, there is no ZwCAD 2018 to configure.
    test::ProgramRun run = test::runProgram(program, {"--configure", "x64"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.trimmed(), "The installer do not find CAD ZwCAD 2018");

    rig.RegisterCadHost(false);
    // `--database` also runs the database command. Both success messages go to stdout,
    // configuration first.
    run = test::runProgram(program, {"--configure", "x64", "--database"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(
        "The installer configured Vantora ZwCAD 2018  2018.0 (profil:Default)\n"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("The database has been configured"));
    EXPECT_EQ(rig.Text(rig.aplReg, "DbName"), "VANTORA2017.FDB");

    // cadhost started under the release's ProgID reads the configured profile. Its
    // Preferences.Files.SupportPath must equal what the configurator wrote.
    test::HostProcess host;
    QString error;
    ASSERT_TRUE(host.Start(CadProgID(30018), {}, &error)) << error.toStdString();
    const auto app = host.Attach();
    const auto files =
        automation::ToObject(automation::ToObject(app->Get("Preferences"))->Get("Files"));
    ASSERT_TRUE(files);
    const QString support =
        QDir::toNativeSeparators(QFileInfo(CADHOST_PATH).absolutePath() + "/support") + ";";
    EXPECT_EQ(files->Get("SupportPath").toString(), kFront + support);

    // Wrong use is refused with the usage; no LISP file is a failure, not silence.
    EXPECT_EQ(test::runProgram(program, {"--configure", "arm"}).code, 2);
    // With the LISP file removed, the identity cannot be found. That must exit with 1 and an error
    // naming the CadApl_ files.
    QFile::remove(install.filePath("CadApl_32018.lsp"));
    run = test::runProgram(program, {"--configure", "x86"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("CadApl_")) << run.err.toStdString();
}

}  // namespace
}  // namespace vantora
