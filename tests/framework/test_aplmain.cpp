/*
 * Tests the settings object that derives registry keys, sub paths and the full name from its
 * producer, name and version. Its value store matches names without regard to case and reads
 * machine values first, then user values, through Initialize. Each test builds a fresh Store, so
 * registry and sandbox state never carry over between tests. Initialize does set the default
 * QLocale for the whole process. Initialize needs the program file set first, because it looks for
 * an ini file beside that file that can replace the identity before any key is read.
 */
#include "framework/OrbAplMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

using namespace vantora;
using reg::Hive;
using reg::Value;
using vantora::test::SandboxHome;

namespace {

// The registry key that the default identity maps to; tests seed hives under it and compare
// derived paths with it.
const QString kReg = "\\software\\orbvantora\\vantora\\BC14";

// Members are built in declaration order: the sandbox home first, so paths resolve inside it, then
// the registry, which the settings object is constructed from.
struct Store {
    SandboxHome home;
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl{registry};
    // Initialize looks for an ini beside this file, as the test writing bin/vantora.ini relies on.
    Store() { apl.SetProgramFile(home.file("bin/vantora")); }
};

}  // namespace

// With the default identity, every derived path carries the version segment BC14.
TEST(AplIdentity, PathsFollowTheIdentity) {
    Store s;
    EXPECT_EQ(s.apl.AplReg(), kReg);
    EXPECT_EQ(s.apl.AplSubPath(), "orbvantora/vantora/");
    EXPECT_EQ(s.apl.AplSubPathVer(), "orbvantora/vantora/BC14/");
    EXPECT_EQ(s.apl.AplFullName(), "Vantora BC14");

    // An empty version drops the version segment from every derived form, so the versioned sub
    // path equals the plain one.
    s.apl.SetAplVer("");
    EXPECT_EQ(s.apl.AplFullName(), "Vantora");
    EXPECT_EQ(s.apl.AplReg(), "\\software\\orbvantora\\vantora");
    EXPECT_EQ(s.apl.AplSubPathVer(), s.apl.AplSubPath());

    // The producer is lower-cased in the registry path ("KORVEX" gives "korvex"), while the
    // version keeps its case ("AC17").
    s.apl.SetAplProducer("KORVEX");
    s.apl.SetAplVer("AC17");
    EXPECT_EQ(s.apl.AplReg(), "\\software\\korvex\\vantora\\AC17");
}

// Setting another field while the GUID is empty fills in a new one; 36 is the length of a
// hyphenated GUID without braces.
TEST(AplIdentity, SetterGeneratesMissingGuid) {
    Store s;
    s.apl.SetAplGUID("");
    s.apl.SetAplName("Other");
    EXPECT_EQ(s.apl.AplGUID().size(), 36);
}

TEST(AplMacros, Expansion) {
    Store s;
    s.apl.SetAplGUID("773A3F23-A2A1-4A40-8B87-6A37291CDB6F");
    // Macro names match in any case and the whole result is lower-cased, except the short GUID,
    // whose value keeps its case. The mixed case also checks that $AplGuidShort is not taken as
    // $AplGuid followed by "Short".
    const struct {
        QString text, expected;
    } cases[] = {
        {"$NAME-$ver", "vantora-bc14"},
        {"No Macros Here", "no macros here"},
        {"$Producer/$Name/$Ver", "orbvantora/vantora/bc14"},
        {"x$AplGuid", "x773a3f23-a2a1-4a40-8b87-6a37291cdb6f"},
        {"$aplguidshort", "Iz86d6GiQEqLh2o3KRzbbw"},
        {"ID=$AplGuidShort;G=$aplguid",
         "id=Iz86d6GiQEqLh2o3KRzbbw;g=773a3f23-a2a1-4a40-8b87-6a37291cdb6f"},
        {"http://Host/$Name/$ver/", "http://host/vantora/bc14/"},
    };
    // Streaming the input text names the failing case in the report.
    for (const auto& c : cases)
        EXPECT_EQ(s.apl.ExpandMacros(c.text), c.expected) << c.text.toStdString();
}

TEST(AplMacros, ShortGuidAlphabetAndCase) {
    // Braces in the input are accepted; the expected value shows that the output alphabet uses '_'
    // and '-'.
    EXPECT_EQ(TOrbAplMain::ShortGuid("{0FB1E3FF-FFFF-4FFF-BFFF-FFFFFFFFFFFF}"),
              "_-OxD____0-__________w");
    Store s;
    s.apl.SetAplGUID("");  // a fresh GUID each time, still of the right form
    // 16 GUID bytes are 128 bits, which need 22 six-bit characters, so no padding appears.
    const QRegularExpression form("^[A-Za-z0-9_-]{22}$");
    EXPECT_TRUE(form.match(s.apl.ExpandMacros("$aplguidshort")).hasMatch());
}

// A null or invalid QVariant leaves the stored value alone, so 1033 survives both later calls. An
// empty string does replace the old value and still counts as a stored, valid value.
TEST(AplValues, ValueRules) {
    Store s;
    s.apl.SetValue("Locale", 1033);
    s.apl.SetValue("LOCALE", QVariant());
    s.apl.SetValue("locale", QVariant::fromValue(nullptr));
    EXPECT_EQ(s.apl.GetInt("Locale"), 1033);

    s.apl.SetValue("UserFolder", "x");
    s.apl.SetValue("UserFolder", QString(""));
    EXPECT_TRUE(s.apl.GetValue("userfolder").isValid());
    EXPECT_EQ(s.apl.GetStr("USERFOLDER"), "");

    s.apl.SetValue("DBLEVEL", 3);
    EXPECT_EQ(s.apl.GetInt("DbLevel"), 3);

    // Texts never read as numbers or booleans.
    s.apl.SetValue("A", "1");
    // The text "True" is not read as a boolean; only a real bool is. The same holds for numbers:
    // text "1" reads as 0, while bool true reads as 1.
    s.apl.SetValue("B", "True");
    s.apl.SetValue("C", true);
    EXPECT_EQ(s.apl.GetInt("A"), 0);
    EXPECT_FALSE(s.apl.GetBool("B"));
    EXPECT_EQ(s.apl.GetInt("C"), 1);
    EXPECT_TRUE(s.apl.GetBool("C"));
    // A missing name reads as the empty text but as an invalid QVariant, which is how a caller can
    // tell it apart from a stored empty string.
    EXPECT_EQ(s.apl.GetStr("missing"), "");
    EXPECT_FALSE(s.apl.GetValue("missing").isValid());
}

// The user hive is read after the machine hive, so the user's DBNAME overrides the machine's
// DbName despite the different case. Values the user key lacks keep their machine values.
TEST(AplInitialize, MachineThenUserAndLocale) {
    Store s;
    s.registry->setValues(Hive::LocalMachine, kReg,
                          {Value::dword("DbLevel", 1), Value::string("DbName", "MACHINE.FDB"),
                           Value::dword("Locale", 1033), Value::expandString("Path", "%HOME%/x")});
    s.registry->setValues(Hive::CurrentUser, kReg, {Value::string("DBNAME", "USER.FDB")});
    s.apl.Initialize();
    EXPECT_EQ(s.apl.GetStr("DbName"), "USER.FDB");
    EXPECT_EQ(s.apl.GetInt("dblevel"), 1);
    // An expandString value is stored as written; no environment variables are substituted.
    EXPECT_EQ(s.apl.GetStr("Path"), "%HOME%/x");  // kept unexpanded
    EXPECT_TRUE(s.apl.IsEnglish());
    // Locale 1033 makes Initialize set a process-wide default QLocale that uses '.' as the decimal
    // point.
    EXPECT_EQ(QLocale().decimalPoint(), ".");
    // The user key existed: nothing was copied into it.
    EXPECT_FALSE(s.registry->value(Hive::CurrentUser, kReg, "DbLevel").has_value());
}

// A Locale stored as text is not read as a number, so it falls back to 1045. That switches the
// default QLocale to ',' as the decimal point.
TEST(AplInitialize, LocaleAsTextFallsBackToPolish) {
    Store s;
    s.registry->setValue(Hive::CurrentUser, kReg, Value::string("Locale", "1033"));
    s.apl.Initialize();
    EXPECT_EQ(s.apl.GetInt("Locale"), 1045);
    EXPECT_FALSE(s.apl.IsEnglish());
    EXPECT_EQ(QLocale().decimalPoint(), ",");
    bool ok = true;
    // Under that locale, "1,000.5" does not parse at all, while "2,5" gives 2.5.
    QLocale().toDouble("1,000.5", &ok);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(QLocale().toDouble("2,5"), 2.5);
}

// With no user key, Initialize copies the machine values into a new one. Here only the dword and
// the expandString are copied, in their machine order and with their types; the credential key and
// the binary value are not.
TEST(AplInitialize, FirstRunCopiesMachineValuesButNotKeys) {
    Store s;
    s.registry->setValues(Hive::LocalMachine, kReg,
                          {Value::dword("DbLevel", 1), Value::expandString("Folder", "%X%"),
                           Value::string("CredentialKeyDb", "00112233445566778899AABBCCDDEEFF"),
                           Value{"Blob", reg::RegBinary, QByteArray("\x01\x02", 2)}});
    s.apl.Initialize();
    const auto user = s.registry->values(Hive::CurrentUser, kReg);
    ASSERT_EQ(user.size(), 2);
    EXPECT_EQ(user[0], Value::dword("DbLevel", 1));
    EXPECT_EQ(user[1], Value::expandString("Folder", "%X%"));
}

// The [init] section replaces the version and producer before any hive is read, so the values come
// from the "other" key. The name stays as it was.
TEST(AplInitialize, IniBesideProgramMovesTheKey) {
    Store s;
    vantora::test::writeFile(s.home.file("bin/vantora.ini"),
                             "[init]\nAplVer=ZW20\nAplProducer=Other\n");
    s.registry->setValue(Hive::LocalMachine, "\\software\\other\\vantora\\ZW20",
                         Value::dword("DbLevel", 2));
    s.apl.Initialize();
    EXPECT_EQ(s.apl.AplReg(), "\\software\\other\\vantora\\ZW20");
    EXPECT_EQ(s.apl.AplName(), "Vantora");
    EXPECT_EQ(s.apl.GetInt("DbLevel"), 2);
}

// Every known-folder entry is absolute and ends with '/'. The profile is the sandbox home, and
// local app data lies under .local/share within it.
TEST(AplInitialize, KnownFoldersAndSystemFacts) {
    Store s;
    s.apl.Initialize();
    for (const char* name : {"IDDocuments", "IDRoamingAppData", "IDLocalAppData", "IDProgramData",
                             "IDMyPictures", "IDProfile", "IDProgramFiles", "IDDownloads"}) {
        const QString path = s.apl.GetStr(name);
        EXPECT_TRUE(path.startsWith('/') && path.endsWith('/'))
            << name << " " << path.toStdString();
    }
    EXPECT_EQ(s.apl.GetStr("IDProfile"), s.home.path() + "/");
    EXPECT_EQ(s.apl.GetStr("IDLocalAppData"), s.home.path() + "/.local/share/");
    // A folder this system does not have is still stored, as an empty but valid value.
    EXPECT_TRUE(s.apl.GetValue("IDOneDrive").isValid());
    EXPECT_EQ(s.apl.GetStr("IDOneDrive"), "");
    EXPECT_FALSE(s.apl.GetStr("OSUserName").isEmpty());
    EXPECT_FALSE(s.apl.GetBool("OsIsX64"));
}

TEST(AplFolders, FallbacksAndCreation) {
    Store s;
    s.apl.Initialize();
    const QString docs = s.apl.GetStr("IDDocuments");
    // With no UserFolder, the result is the documents folder plus the versioned sub path, and the
    // folder is created.
    const QString user = s.apl.GetUserFolder(false, true);
    EXPECT_EQ(user, docs + "orbvantora/vantora/BC14/");
    EXPECT_TRUE(QDir(user).exists());

    // Once UserFolder is set, a first argument of false gives it as it is; true appends the
    // unversioned sub path.
    s.apl.SetValue("UserFolder", s.home.file("exports"));
    EXPECT_EQ(s.apl.GetUserFolder(false, false), s.home.file("exports/"));
    EXPECT_EQ(s.apl.GetUserFolder(true, false), s.home.file("exports/orbvantora/vantora/"));

    // A folder below a plain file cannot be made: the empty text.
    vantora::test::writeFile(s.home.file("plain"), "x");
    // Both the downloads and the documents entries point below a plain file, so no candidate
    // folder can be made.
    s.apl.SetValue("IDDownloads", s.home.file("plain/sub"));
    s.apl.SetValue("IDDocuments", s.home.file("plain/docs"));
    EXPECT_EQ(s.apl.GetDownloadFolder(true, true), "");

    // Storage lives under local app data plus the versioned sub path plus Storage/, and asking for
    // it creates it.
    EXPECT_EQ(s.apl.GetStorageFolder(),
              s.apl.GetStr("IDLocalAppData") + "orbvantora/vantora/BC14/Storage/");
    EXPECT_TRUE(QDir(s.apl.GetStorageFolder()).exists());
    EXPECT_TRUE(s.apl.GetGridConfigFile().endsWith("/Storage/GridConfig.ini"));
    EXPECT_EQ(s.apl.GetSetupName(), "vantora_setup");
}

// Locale 1045 selects the Polish texts and 1033 the English ones. Levels 1 and 2 both mean a local
// database, level 3 appends DbSerwer, and an unknown level such as 7 gives the empty text.
TEST(AplFolders, DbLevelText) {
    Store s;
    s.apl.SetValue("DbSerwer", "db.example");
    const struct {
        int level, locale;
        QString text;
    } cases[] = {
        {0, 1045, "Brak bazy danych"},
        {0, 1033, "No database"},
        {1, 1045, "Baza lokalna"},
        {2, 1033, "Local database"},
        {3, 1045, "Baza na serwerze: db.example"},
        {3, 1033, "The database server: db.example"},
        {7, 1045, ""},
    };
    // GetDbLevelText reads DbLevel and Locale afresh on each call, so changing them between calls
    // is enough.
    for (const auto& c : cases) {
        s.apl.SetValue("DbLevel", c.level);
        s.apl.SetValue("Locale", c.locale);
        EXPECT_EQ(s.apl.GetDbLevelText(), c.text) << c.level << "/" << c.locale;
    }
}

TEST(AplRegistryWrites, RestoreDefaultsCopiesOnlyDbValues) {
    Store s;
    // With neither key present, RestoreDefaults creates no user key.
    s.apl.RestoreDefaults();  // no keys at all: nothing happens
    EXPECT_FALSE(s.registry->keyExists(Hive::CurrentUser, kReg));

    s.registry->setValues(Hive::LocalMachine, kReg,
                          {Value::string("dbname", "DEFAULT.FDB"), Value::dword("DBLEVEL", 1),
                           Value::string("UserFolder", "/machine")});
    s.registry->setValues(Hive::CurrentUser, kReg,
                          {Value::string("DbName", "MINE.FDB"),
                           Value::string("UserFolder", "/mine"), Value::string("DbLogin", "me")});
    // User values whose names start with Db are replaced by machine values matched in any case,
    // and DbLevel is added. UserFolder and DbLogin, which have no machine default or are not Db
    // values, stay.
    s.apl.RestoreDefaults();
    EXPECT_EQ(s.registry->value(Hive::CurrentUser, kReg, "DbName")->text(), "DEFAULT.FDB");
    EXPECT_EQ(s.registry->value(Hive::CurrentUser, kReg, "DbLevel")->number(), 1u);
    EXPECT_EQ(s.registry->value(Hive::CurrentUser, kReg, "UserFolder")->text(), "/mine");
    EXPECT_EQ(s.registry->value(Hive::CurrentUser, kReg, "DbLogin")->text(), "me");
}

// SaveUserProfile writes the profile fields into the user key. Integers become dwords, and text is
// written exactly as held.
TEST(AplRegistryWrites, SaveUserProfile) {
    Store s;
    s.apl.SetValue("UserFName", "Anna");
    s.apl.SetValue("UserEMailPortSMTP", 587);
    s.apl.SetValue("UserEMailPassword", "c3RvcmVk");
    s.apl.SaveUserProfile();
    const auto v = [&](const char* name) {
        return s.registry->value(Hive::CurrentUser, kReg, name);
    };
    EXPECT_EQ(v("UserFName")->text(), "Anna");
    EXPECT_EQ(v("UserEMailPortSMTP")->type, reg::RegDword);
    EXPECT_EQ(v("UserEMailPortSMTP")->number(), 587u);
    EXPECT_EQ(v("UserEMailPassword")->text(), "c3RvcmVk");
    // A profile field that was never set is still written, as an empty string.
    ASSERT_TRUE(v("UserPhoneMobile").has_value());
    EXPECT_EQ(v("UserPhoneMobile")->text(), "");
}
