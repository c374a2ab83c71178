/*
 * Tests the credential cipher: texts are stored as base64 of 8-byte blocks enciphered under one of
 * two 16-byte keys, one for mail passwords and one for database passwords. The keys are
 * process-wide. SetCredentialKeys or LoadCredentialKeys must run before any non-empty text is
 * enciphered, and the CipherTest fixture clears them around each test. EnsureCredentialKeys
 * creates or moves keys into a secrets file readable only by its owner and an optional group, and
 * these tests check its file modes and its handling of keys left in the machine hive. The password
 * hash, login normalisation and the command-line commands that drive these routines are tested
 * last.
 */
#include "cli/Cli.h"
#include "cli/CliCommon.h"
#include "framework/BlowfishPi.h"
#include "framework/OrbAplPasswd.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <iostream>

using namespace vantora;

namespace {

// Two different 16-byte keys; 16 bytes is the only size the routines accept.
const QByteArray KeyA = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
const QByteArray KeyB = QByteArray::fromHex("FFEEDDCCBBAA99887766554433221100");
// The registry key of the default identity, under which keys are looked up.
const QString AplReg = QStringLiteral("\\software\\orbvantora\\vantora\\BC14");

// Keys are process-wide: every test starts and ends without any.
class CipherTest : public ::testing::Test {
protected:
    // Clearing on both sides keeps a failing test from leaving keys for the next one.
    void SetUp() override { ClearCredentialKeys(); }
    void TearDown() override { ClearCredentialKeys(); }
};

// Returns the what() text of a thrown std::exception, or a marker when nothing is thrown, so tests
// can search the message. Exceptions not derived from std::exception still propagate.
std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no exception)";
}

// --- known answers ------------------------------------------------------------

struct KnownAnswer {
    // Used as the test name suffix, so it may hold only letters, digits and underscores.
    const char* name;
    QString plain;
    QString withKeyA;
    QString withKeyB;
};

// Values worked out independently of this code, from the stored format.
const KnownAnswer KnownAnswers[] = {
    {"one_char", QStringLiteral("a"), QStringLiteral("L1ykaVMPssg="),
     QStringLiteral("0KNblqzwTTc=")},
    {"one_full_block", QStringLiteral("abcd"), QStringLiteral("L1zGaTAP1spOXKRpUw+yyg=="),
     QStringLiteral("0KM5ls/wKTWxo1uWrPBNNQ==")},
    {"polish", QStringLiteral("zażółć"), QStringLiteral("NFzFaS8OQcoMXaNoUw+yzg=="),
     QStringLiteral("y6M6ltDxvjXzolyXrPBNMQ==")},
    {"two_blocks_and_tail", QStringLiteral("Hasło123!"),
     QStringLiteral("BlzFaSAP8MshXJVpYQ+Bym9cpGlTD7LI"),
     QStringLiteral("+aM6lt/wDzTeo2qWnvB+NZCjW5as8E03")},
    {"ten_chars", QStringLiteral("ABCDEFGHIJ"), QStringLiteral("D1zmaRAP9soLXOJpFA/6ygdc7mlTD7LO"),
     QStringLiteral("8KMZlu/wCTX0ox2W6/AFNfijEZas8E0x")},
    {"empty", QString(), QString(), QString()},
};

// Combines the key-clearing fixture with the parameter.
class KnownAnswerTest : public CipherTest, public ::testing::WithParamInterface<KnownAnswer> {};

// The primitives take their key as an argument and use none of the process-wide keys.
TEST_P(KnownAnswerTest, PrimitivesMatchStoredValues) {
    const KnownAnswer& known = GetParam();
    EXPECT_EQ(passwd::EncryptText(KeyA, known.plain), known.withKeyA);
    EXPECT_EQ(passwd::EncryptText(KeyB, known.plain), known.withKeyB);
    EXPECT_EQ(passwd::DecryptText(KeyA, known.withKeyA), known.plain);
    EXPECT_EQ(passwd::DecryptText(KeyB, known.withKeyB), known.plain);
}

// The first key given to SetCredentialKeys serves the mail routines and the second the database
// routines.
TEST_P(KnownAnswerTest, EachRoutineUsesItsOwnKey) {
    const KnownAnswer& known = GetParam();
    SetCredentialKeys(KeyA, KeyB);
    EXPECT_EQ(EncryptEmailPassword(known.plain), known.withKeyA);
    EXPECT_EQ(DecryptEmailPassword(known.withKeyA), known.plain);
    EXPECT_EQ(EncryptDbPassword(known.plain), known.withKeyB);
    EXPECT_EQ(DecryptDbPassword(known.withKeyB), known.plain);
}

INSTANTIATE_TEST_SUITE_P(Cipher, KnownAnswerTest, ::testing::ValuesIn(KnownAnswers),
                         [](const auto& param) { return std::string(param.param.name); });

// A wrong table would change every stored value, so the first, second and last words are pinned.
TEST(BlowfishPi, TableHoldsTheDigitsOfPi) {
    EXPECT_EQ(blowfish::PiWords.front(), 0x243F6A88u);
    EXPECT_EQ(blowfish::PiWords[1], 0x85A308D3u);
    EXPECT_EQ(blowfish::PiWords.back(), 0x8979FB1Bu);
}

// --- structure ------------------------------------------------------------------

TEST(CipherFormat, LengthGrowsByWholeBlocksWithAlwaysAFinalBlock) {
    struct Case {
        int chars;
        int base64Length;
        const char* ending;
    };
    // 2 bytes per character; one final block more than the full blocks.
    const Case cases[] = {
        {1, 12, "="}, {3, 12, "="}, {4, 24, "=="}, {7, 24, "=="}, {8, 32, ""}, {12, 44, "="},
    };
    // Each character is 2 bytes, and the output is the full 8-byte blocks plus one final block.
    // For example, 4 characters are 8 bytes, giving one full and one final block, or 16 bytes,
    // which base64 writes as 24 characters ending "==". 8 characters give 24 bytes and 32
    // characters with no padding.
    for (const Case& c : cases) {
        const QString stored = passwd::EncryptText(KeyA, QString(c.chars, QChar('x')));
        SCOPED_TRACE(c.chars);
        EXPECT_EQ(stored.size(), c.base64Length);
        EXPECT_TRUE(stored.endsWith(QLatin1String(c.ending)));
        // Checks the exact padding, not just a prefix of it.
        EXPECT_FALSE(stored.endsWith(QLatin1String(c.ending) + '='));
    }
}

TEST(CipherFormat, BlocksAreEncipheredIndependently) {
    // "abcd" is exactly one block, so "abcdabcd" repeats the same cipher block.
    const QByteArray raw =
        passwd::DecodeBase64(passwd::EncryptText(KeyA, QStringLiteral("abcdabcd")));
    // 8 characters are 16 bytes, or two full blocks plus the final one: 24 bytes.
    ASSERT_EQ(raw.size(), 24);
    EXPECT_EQ(raw.mid(0, 8), raw.mid(8, 8));
    // There is no chaining and no random input, so the same text under the same key always gives
    // the same stored value.
    EXPECT_EQ(passwd::EncryptText(KeyA, QStringLiteral("abcdabcd")),
              passwd::EncryptText(KeyA, QStringLiteral("abcdabcd")));
}

TEST(CipherFormat, BlockRoutineIsItsOwnInverse) {
    // ScheduleKey expands the key once into the array that every block transform uses.
    const passwd::PArray p = passwd::ScheduleKey(KeyA);
    unsigned char block[8] = {1, 2, 3, 4, 250, 251, 252, 253};
    const QByteArray original(reinterpret_cast<const char*>(block), 8);
    // Applying the transform twice restores the block, so one routine serves both directions.
    passwd::TransformBlock(p, block);
    EXPECT_NE(QByteArray(reinterpret_cast<const char*>(block), 8), original);
    passwd::TransformBlock(p, block);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block), 8), original);
}

TEST(CipherFormat, RoundTripKeepsEveryCodeUnit) {
    // The texts cover Polish letters, an emoji taking two UTF-16 code units, zero code units and
    // 1000 characters, which make 2000 bytes, or 250 full blocks plus the final one.
    const QString texts[] = {
        QStringLiteral("Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ"),
        QStringLiteral("hasło 🔑 z emoji"),
        QString(3, QChar(0)),  // zero code units must not be taken as padding
        QStringLiteral("ends with zero") + QChar(0),
        QString(1000, QChar(u'ł')),
        QStringLiteral("x"),
    };
    for (const QString& text : texts) {
        EXPECT_EQ(passwd::DecryptText(KeyA, passwd::EncryptText(KeyA, text)), text);
        EXPECT_EQ(passwd::DecryptText(KeyB, passwd::EncryptText(KeyB, text)), text);
    }
}

TEST(CipherFormat, AcceptsBase64WithoutPadding) {
    // Eleven characters without the trailing '=' decode to the same bytes as the padded form.
    EXPECT_EQ(passwd::DecryptText(KeyA, QStringLiteral("L1ykaVMPssg")), QStringLiteral("a"));
}

// --- bad stored values ------------------------------------------------------------

struct BadInput {
    const char* name;
    QString stored;
    const char* message;
};

// The first message is for text that is not base64; the second is for base64 whose decoded bytes
// do not form a valid block layout.
const char* const BadChar = "Invalid Base64 Character";
const char* const BadFormat = "Invalid file format";

// Characters outside the standard base64 alphabet, including '-', '_', whitespace and data after
// '=', fail decoding. Decoded lengths that are not whole blocks (3, 12 or 0 bytes), and the cases
// whose names state a bad tail count or an odd byte count, fail the format check.
const BadInput BadInputs[] = {
    {"below_plus", QStringLiteral("abc!"), BadChar},
    {"above_z", QStringLiteral("ab{d"), BadChar},
    {"minus_inside_range", QStringLiteral("L1yk-VMPssg="), BadChar},
    {"underscore_inside_range", QStringLiteral("L1yk_VMPssg="), BadChar},
    {"space", QStringLiteral("L1yk aVMPssg="), BadChar},
    {"line_break", QStringLiteral("L1ykaVMPssg=\n"), BadChar},
    {"data_after_padding", QStringLiteral("L1ykaVM=Pssg"), BadChar},
    {"non_ascii", QStringLiteral("L1ykaVMPssż="), BadChar},
    {"three_bytes", QStringLiteral("QUJD"), BadFormat},
    {"twelve_bytes", QStringLiteral("L1ykaVMPssgAAAAA"), BadFormat},
    {"only_padding", QStringLiteral("===="), BadFormat},
    {"tail_count_8", QStringLiteral("TlykaVMPssI="), BadFormat},
    {"tail_count_9", QStringLiteral("L1ykaVMPssM="), BadFormat},
    {"odd_byte_count", QStringLiteral("L1ykaVMPsss="), BadFormat},
};

class BadInputTest : public CipherTest, public ::testing::WithParamInterface<BadInput> {};

// The primitive must throw CipherError with the exact message. Then the key-bound routines must
// throw CipherError too.
TEST_P(BadInputTest, FailsWithTheKnownMessage) {
    const BadInput& bad = GetParam();
    try {
        passwd::DecryptText(KeyA, bad.stored);
        FAIL() << "no exception";
    } catch (const CipherError& error) {
        EXPECT_STREQ(error.what(), bad.message);
    }
    // The same key goes in both slots, so only the stored text decides the outcome.
    SetCredentialKeys(KeyA, KeyA);
    EXPECT_THROW(DecryptDbPassword(bad.stored), CipherError);
    EXPECT_THROW(DecryptEmailPassword(bad.stored), CipherError);
}

INSTANTIATE_TEST_SUITE_P(Cipher, BadInputTest, ::testing::ValuesIn(BadInputs),
                         [](const auto& param) { return std::string(param.param.name); });

// --- keys ---------------------------------------------------------------------------

TEST_F(CipherTest, MissingKeyNamesTheValueAndNeedsNoKeyForEmptyText) {
    // Empty text comes back empty even though the fixture left no keys loaded.
    EXPECT_EQ(EncryptDbPassword(QString()), QString());
    EXPECT_EQ(DecryptEmailPassword(QString()), QString());

    // An empty QByteArray counts as no key: the mail routines work, while the database routines
    // throw. The message names the registry value and hive where the key is looked for.
    SetCredentialKeys(KeyA, {});
    EXPECT_EQ(EncryptEmailPassword(QStringLiteral("a")), QStringLiteral("L1ykaVMPssg="));
    EXPECT_THROW(EncryptDbPassword(QStringLiteral("a")), CredentialKeyError);
    const std::string message =
        messageOf([] { DecryptDbPassword(QStringLiteral("L1ykaVMPssg=")); });
    EXPECT_NE(message.find("CredentialKeyDb"), std::string::npos) << message;
    EXPECT_NE(message.find("HKEY_LOCAL_MACHINE"), std::string::npos) << message;

    SetCredentialKeys({}, KeyB);
    const std::string mailMessage = messageOf([] { EncryptEmailPassword(QStringLiteral("a")); });
    EXPECT_NE(mailMessage.find("CredentialKeyEmail"), std::string::npos) << mailMessage;
}

// A key of 15 or 17 bytes is refused both when installed and when passed to a primitive.
TEST_F(CipherTest, RejectsKeysOfTheWrongSize) {
    EXPECT_THROW(SetCredentialKeys(QByteArray(15, 'k'), {}), std::invalid_argument);
    EXPECT_THROW(passwd::EncryptText(QByteArray(17, 'k'), QStringLiteral("a")),
                 std::invalid_argument);
}

// Deciphering a mail value with the database key may throw or give other text; either way, the
// secret must not come back.
TEST_F(CipherTest, EmailAndDbKeysAreKeptApart) {
    SetCredentialKeys(KeyA, KeyB);
    const QString secret = QStringLiteral("tajne hasło");
    const QString mail = EncryptEmailPassword(secret);
    EXPECT_NE(mail, EncryptDbPassword(secret));
    QString crossed;
    try {
        crossed = DecryptDbPassword(mail);
    } catch (const CipherError&) {
        crossed = QStringLiteral("(not decipherable)");
    }
    EXPECT_NE(crossed, secret);
}

TEST(CredentialKeyHex, ParsesOnlyThirtyTwoHexDigits) {
    // Either case of hex is accepted, and surrounding whitespace is trimmed.
    EXPECT_EQ(passwd::ParseKeyHex(QStringLiteral("00112233445566778899aabbccddeeff")), KeyA);
    EXPECT_EQ(passwd::ParseKeyHex(QStringLiteral(" 00112233445566778899AABBCCDDEEFF\n")), KeyA);
    // Empty text, 30 or 34 digits, an inner space or a non-hex digit all give no key.
    for (const QString& bad : {QStringLiteral(""), QStringLiteral("00112233445566778899AABBCCDDEE"),
                               QStringLiteral("00112233445566778899AABBCCDDEEFF00"),
                               QStringLiteral("0011223344556677 899AABBCCDDEEFF"),
                               QStringLiteral("00112233445566778899AABBCCDDEEFG")})
        EXPECT_FALSE(passwd::ParseKeyHex(bad).has_value()) << bad.toStdString();
}

// A key as the secrets file holds it.
std::optional<QString> secretKey(const reg::Registry& registry, const QString& name) {
    // readSecrets gives the whole secrets tree, or nothing when there is none; the walk below
    // follows the key path one level at a time.
    const std::optional<reg::Key> secrets = registry.readSecrets();
    const reg::Key* key = secrets ? &*secrets : nullptr;
    for (const QString& part : reg::splitKeyPath(AplReg))
        if (key) key = key->child(part);
    // A missing level or value at any point ends in nullopt.
    const reg::Value* value = key ? key->value(name) : nullptr;
    return value ? std::optional<QString>(value->text()) : std::nullopt;
}

// A key left in the machine hive, which every local user may read.
std::optional<QString> hiveKey(const reg::Registry& registry, const QString& name) {
    // Reads the value straight from the machine hive, where a key should no longer be once moved.
    const auto value = registry.value(reg::Hive::LocalMachine, AplReg, name);
    return value ? std::optional<QString>(value->text()) : std::nullopt;
}

// Gives each test a sandbox and a registry whose hive and secrets files lie inside it.
class RegistryKeyTest : public CipherTest {
protected:
    test::SandboxHome home;
    reg::Registry registry;  // after the sandbox, so it uses the sandbox hives

    std::optional<QString> stored(const char* name) const {
        return secretKey(registry, QLatin1String(name));
    }
    std::optional<QString> inHive(const char* name) const {
        return hiveKey(registry, QLatin1String(name));
    }

    // Hives and secrets of their own, in a folder of the sandbox.
    reg::Registry registryIn(const QString& folder, const QString& secretsGroup) const {
        // The hive and secrets files go in the given folder, and the secrets file is given to
        // secretsGroup.
        reg::HiveFiles files = reg::HiveFiles::inFolder(home.file(folder));
        files.secretsGroup = secretsGroup;
        return reg::Registry(files);
    }
};

// Without a secrets file, keys are loaded from the machine hive, lower-case hex included. The
// results match the known answers for "abcd".
TEST_F(RegistryKeyTest, LoadsKeysFromTheMachineHive) {
    registry.setValues(reg::Hive::LocalMachine, AplReg,
                       {reg::Value::string(CredentialKeyEmailName,
                                           QStringLiteral("00112233445566778899AABBCCDDEEFF")),
                        reg::Value::string(CredentialKeyDbName,
                                           QStringLiteral("ffeeddccbbaa99887766554433221100"))});
    LoadCredentialKeys(registry, AplReg);
    EXPECT_EQ(EncryptEmailPassword(QStringLiteral("abcd")),
              QStringLiteral("L1zGaTAP1spOXKRpUw+yyg=="));
    EXPECT_EQ(EncryptDbPassword(QStringLiteral("abcd")),
              QStringLiteral("0KM5ls/wKTWxo1uWrPBNNQ=="));
}

// Each key is loaded on its own. Once only the mail key is present, the database key error names
// the value and the full hive path.
TEST_F(RegistryKeyTest, MissingOrMalformedValueLeavesOnlyThatKeyUnavailable) {
    registry.setValues(reg::Hive::LocalMachine, AplReg,
                       {reg::Value::string(CredentialKeyEmailName,
                                           QStringLiteral("00112233445566778899AABBCCDDEEFF"))});
    LoadCredentialKeys(registry, AplReg);
    EXPECT_EQ(EncryptEmailPassword(QStringLiteral("a")), QStringLiteral("L1ykaVMPssg="));
    const std::string missing = messageOf([] { EncryptDbPassword(QStringLiteral("a")); });
    EXPECT_NE(missing.find("CredentialKeyDb"), std::string::npos) << missing;
    EXPECT_NE(missing.find("HKEY_LOCAL_MACHINE\\software\\orbvantora\\vantora\\BC14"),
              std::string::npos)
        << missing;

    // A non-hex string and a dword are both rejected. Reloading replaces the keys loaded before,
    // so the mail key, which worked above, now fails too.
    registry.setValue(reg::Hive::LocalMachine, AplReg,
                      reg::Value::string(CredentialKeyDbName, QStringLiteral("not a key")));
    registry.setValue(reg::Hive::LocalMachine, AplReg,
                      reg::Value::dword(CredentialKeyEmailName, 7));
    LoadCredentialKeys(registry, AplReg);
    EXPECT_THROW(EncryptDbPassword(QStringLiteral("a")), CredentialKeyError);
    EXPECT_THROW(EncryptEmailPassword(QStringLiteral("a")), CredentialKeyError);
}

TEST_F(RegistryKeyTest, EnsureCreatesTwoDistinctKeysOnceAndNeverReplacesThem) {
    // On an empty registry, both keys are created, mail first, and written only to the secrets
    // file.
    const QStringList created = EnsureCredentialKeys(registry, AplReg).created;
    EXPECT_EQ(created, QStringList({CredentialKeyEmailName, CredentialKeyDbName}));
    EXPECT_FALSE(inHive(CredentialKeyEmailName) || inHive(CredentialKeyDbName));

    const auto email = stored(CredentialKeyEmailName);
    const auto db = stored(CredentialKeyDbName);
    ASSERT_TRUE(email && db);
    // Created keys are 32 upper-case hex digits, and the two differ.
    const QRegularExpression upperHex(QStringLiteral("^[0-9A-F]{32}$"));
    EXPECT_TRUE(upperHex.match(*email).hasMatch()) << email->size();
    EXPECT_TRUE(upperHex.match(*db).hasMatch()) << db->size();
    EXPECT_NE(*email, *db);

    // A second call creates nothing and leaves both values as they were.
    EXPECT_TRUE(EnsureCredentialKeys(registry, AplReg).created.isEmpty());
    EXPECT_EQ(stored(CredentialKeyEmailName), email);
    EXPECT_EQ(stored(CredentialKeyDbName), db);

    // The keys it wrote are the ones the routines then use.
    LoadCredentialKeys(registry, AplReg);
    const QString secret = QStringLiteral("Hasło do bazy");
    EXPECT_EQ(DecryptDbPassword(EncryptDbPassword(secret)), secret);
    // The database routine must use exactly the key written to the secrets file.
    EXPECT_EQ(EncryptDbPassword(secret), passwd::EncryptText(*passwd::ParseKeyHex(*db), secret));
}

// The mail key present in the hive is kept with its value, and only the empty database key is
// created anew.
TEST_F(RegistryKeyTest, EnsureFillsOnlyMissingOrEmptyValues) {
    const QString existing = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    registry.setValues(reg::Hive::LocalMachine, AplReg,
                       {reg::Value::string(CredentialKeyEmailName, existing),
                        reg::Value::string(CredentialKeyDbName, QString())});
    EXPECT_EQ(EnsureCredentialKeys(registry, AplReg).created, QStringList({CredentialKeyDbName}));
    EXPECT_EQ(stored(CredentialKeyEmailName), existing);
    EXPECT_EQ(stored(CredentialKeyDbName)->size(), 32);

    // A malformed key is the administrator's to fix, not ours to replace.
    registry.updateSecrets([](reg::Key& root) {
        // Each level exists because the earlier EnsureCredentialKeys call created it.
        reg::Key* key = &root;
        for (const QString& part : reg::splitKeyPath(AplReg)) key = key->child(part);
        // Only the data is replaced, so the value keeps its name and type.
        key->value(QLatin1String(CredentialKeyEmailName))->data =
            reg::Value::string({}, QStringLiteral("broken")).data;
        return true;
    });
    // A value present but malformed is neither created anew nor overwritten.
    EXPECT_TRUE(EnsureCredentialKeys(registry, AplReg).created.isEmpty());
    EXPECT_EQ(stored(CredentialKeyEmailName), QStringLiteral("broken"));
}

// --- the keys out of the reach of other users ------------------------------------------

const QString KeyAHex = QStringLiteral("00112233445566778899AABBCCDDEEFF");
const QString KeyBHex = QStringLiteral("FFEEDDCCBBAA99887766554433221100");
// A third key, different from both, used where the hive and the secrets file disagree.
const QString KeyCHex = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// Gives nullopt when no group of that name exists.
std::optional<gid_t> groupNamed(const QString& name) {
    const group* g = ::getgrnam(name.toLocal8Bit().constData());
    return g ? std::optional<gid_t>(g->gr_gid) : std::nullopt;
}

// Whether this process may give one of its files to the group.
bool mayGiveTo(gid_t gid) {
    // root may give a file to any group; any other user only to its effective group or one of its
    // supplementary groups.
    if (::geteuid() == 0 || ::getegid() == gid) return true;
    gid_t groups[256];
    // getgroups returns -1 when there are more than 256 groups; the max with 0 then makes the
    // search find nothing.
    const int count = ::getgroups(256, groups);
    return std::find(groups, groups + std::max(count, 0), gid) != groups + std::max(count, 0);
}

// A group other than root's for root, else the process's own.
QString someGroup() {
    // For root, it prefers "nogroup" so the group differs from root's own. Otherwise it uses the
    // effective group, or the empty text if that lookup fails.
    if (::geteuid() == 0 && groupNamed(QStringLiteral("nogroup"))) return QStringLiteral("nogroup");
    const group* g = ::getgrgid(::getegid());
    return g ? QString::fromLocal8Bit(g->gr_name) : QString();
}

// When the group exists and this process may give files to it, the secrets file is mode 0640 in
// that group. Otherwise it is 0600 in the process's own group. Either way, the effective user owns
// it.
TEST_F(RegistryKeyTest, KeysLiveInASecretsFileOnlyItsOwnerAndGroupMayRead) {
    const struct {
        const char* what;
        QString group;
    } cases[] = {
        {"the group vantora, when it exists and may be given", QStringLiteral("vantora")},
        {"a group that exists", someGroup()},
        {"no such group", QStringLiteral("no-such-group-for-vantora-tests")},
    };
    // Each case gets its own folder, so the cases share no files.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reg::Registry deployment = registryIn(QStringLiteral("case%1").arg(n++), c.group);
        EXPECT_EQ(EnsureCredentialKeys(deployment, AplReg).created,
                  QStringList({CredentialKeyEmailName, CredentialKeyDbName}));

        const std::optional<gid_t> gid = groupNamed(c.group);
        const bool grouped = gid && mayGiveTo(*gid);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(deployment.files().machineSecrets).constData(), &st), 0);
        // The 07777 mask keeps the permission and special bits and drops the file type bits.
        EXPECT_EQ(st.st_mode & 07777, grouped ? 0640u : 0600u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_gid, grouped ? *gid : ::getegid());

        // Nothing of the keys in the machine hive.
        EXPECT_FALSE(test::readFile(deployment.files().localMachine).contains("CredentialKey"));
        EXPECT_FALSE(hiveKey(deployment, QLatin1String(CredentialKeyDbName)));

        LoadCredentialKeys(deployment, AplReg);
        EXPECT_EQ(EncryptDbPassword(QStringLiteral("abcd")),
                  passwd::EncryptText(*passwd::ParseKeyHex(*secretKey(
                                          deployment, QLatin1String(CredentialKeyDbName))),
                                      QStringLiteral("abcd")));
    }
}

TEST_F(RegistryKeyTest, KeysAnOlderDeploymentLeftInTheMachineHiveAreMoved) {
    using Values = QList<reg::Value>;
    // A null QString leaves the value out, while an empty QString("") stores an empty value, which
    // the second case needs.
    const auto keys = [](const QString& email, const QString& db) {
        Values values;
        if (!email.isNull()) values.append(reg::Value::string(CredentialKeyEmailName, email));
        if (!db.isNull()) values.append(reg::Value::string(CredentialKeyDbName, db));
        return values;
    };
    // The cases work out as follows. Keys found only in the hive are moved as written. An empty
    // hive key is created anew. Hive copies equal to the secrets values, ignoring case, are
    // removed without a report. A differing hive key stays in the hive and is reported, while the
    // secrets value is kept.
    const QStringList both = {CredentialKeyEmailName, CredentialKeyDbName};
    const struct {
        const char* what;
        Values hive, secrets;
        QStringList created, moved, leftInHive;
        QString email, db;  // the keys in the secrets file afterwards; empty: a new one
    } cases[] = {
        {"both keys in the hive",
         keys(KeyAHex, KeyBHex.toLower()),
         {},
         {},
         both,
         {},
         KeyAHex,
         KeyBHex.toLower()},
        {"one key in the hive, the other empty",
         keys(KeyAHex, QStringLiteral("")),
         {},
         {CredentialKeyDbName},
         {CredentialKeyEmailName},
         {},
         KeyAHex,
         {}},
        {"copies of the keys in the hive",
         keys(KeyAHex.toLower(), KeyBHex),
         keys(KeyAHex, KeyBHex),
         {},
         {},
         {},
         KeyAHex,
         KeyBHex},
        {"another key in the hive",
         keys(KeyAHex, KeyCHex),
         keys(KeyAHex, KeyBHex),
         {},
         {},
         {CredentialKeyDbName},
         KeyAHex,
         KeyBHex},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty group name is passed, so no group is requested for the secrets file.
        reg::Registry deployment = registryIn(QStringLiteral("case%1").arg(n++), QString());
        deployment.setValues(reg::Hive::LocalMachine, AplReg,
                             c.hive + Values{reg::Value::dword(QStringLiteral("DbLevel"), 3)});
        // The secrets tree is built by hand, one level per path part, because no secrets file
        // exists yet.
        if (!c.secrets.isEmpty()) {
            deployment.updateSecrets([&](reg::Key& root) {
                reg::Key* key = &root;
                for (const QString& part : reg::splitKeyPath(AplReg)) {
                    key->children.append(reg::Key{part, {}, {}});
                    key = &key->children.last();
                }
                key->values = c.secrets;
                return true;
            });
        }
        // What an older deployment enciphered must stay readable.
        LoadCredentialKeys(deployment, AplReg);
        const QString enciphered = EncryptEmailPassword(QStringLiteral("hasło"));

        const CredentialKeySetup setup = EnsureCredentialKeys(deployment, AplReg);
        EXPECT_EQ(setup.created, c.created);
        EXPECT_EQ(setup.moved, c.moved);
        EXPECT_EQ(setup.leftInHive, c.leftInHive);
        EXPECT_EQ(secretKey(deployment, QLatin1String(CredentialKeyEmailName)), c.email);
        const auto db = secretKey(deployment, QLatin1String(CredentialKeyDbName));
        ASSERT_TRUE(db);
        if (c.db.isEmpty())
            EXPECT_TRUE(passwd::ParseKeyHex(*db)) << db->toStdString();
        else
            EXPECT_EQ(*db, c.db);

        EXPECT_FALSE(hiveKey(deployment, QLatin1String(CredentialKeyEmailName)));
        // Only a key that conflicts with the secrets file stays in the hive, and it keeps its own
        // value.
        EXPECT_EQ(hiveKey(deployment, QLatin1String(CredentialKeyDbName)),
                  c.leftInHive.isEmpty() ? std::nullopt : std::optional<QString>(KeyCHex));
        EXPECT_EQ(
            deployment.value(reg::Hive::LocalMachine, AplReg, QStringLiteral("DbLevel"))->number(),
            3u);

        LoadCredentialKeys(deployment, AplReg);
        EXPECT_EQ(DecryptEmailPassword(enciphered), QStringLiteral("hasło"));
        // After the move, a further call finds both keys and creates none.
        EXPECT_TRUE(EnsureCredentialKeys(deployment, AplReg).created.isEmpty());
    }
}

// Once a secrets file exists, hive keys are ignored, even for a key the secrets file lacks. The
// mail key comes from the secrets file, so "abcd" gives the KeyB answer. The missing database
// key's message names the secrets file, not the hive.
TEST_F(RegistryKeyTest, OnceThereIsASecretsFileTheHiveIsNoSourceOfKeys) {
    registry.setValues(reg::Hive::LocalMachine, AplReg,
                       {reg::Value::string(CredentialKeyEmailName, KeyAHex),
                        reg::Value::string(CredentialKeyDbName, KeyAHex)});
    registry.updateSecrets([](reg::Key& root) {
        reg::Key* key = &root;
        for (const QString& part : reg::splitKeyPath(AplReg)) {
            key->children.append(reg::Key{part, {}, {}});
            key = &key->children.last();
        }
        key->values = {reg::Value::string(CredentialKeyEmailName, KeyBHex)};
        return true;
    });
    LoadCredentialKeys(registry, AplReg);
    EXPECT_EQ(EncryptEmailPassword(QStringLiteral("abcd")),
              QStringLiteral("0KM5ls/wKTWxo1uWrPBNNQ=="));
    const std::string missing = messageOf([] { EncryptDbPassword(QStringLiteral("a")); });
    EXPECT_NE(missing.find("CredentialKeyDb"), std::string::npos) << missing;
    EXPECT_NE(missing.find(registry.files().machineSecrets.toStdString()), std::string::npos)
        << missing;
}

// Runs `probe` in a child process as the user nobody and gives back its text.
QString asNobody(const std::function<QString()>& probe) {
    // Returns "(no child)" when there is no user nobody or the pipe cannot be made.
    const struct ::passwd* nobody = ::getpwnam("nobody");
    int fds[2];
    if (!nobody || ::pipe(fds) != 0) return QStringLiteral("(no child)");
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // The child drops its supplementary groups, then sets the group before the user, since after
    // setuid a non-root process can no longer change its group.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        QByteArray text = "(cannot become nobody)";
        if (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0)
            text = probe().toUtf8();
        const ssize_t written = ::write(fds[1], text.constData(), size_t(text.size()));
        ::_exit(written == text.size() ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(text);
}

TEST_F(RegistryKeyTest, AnotherUserReadsTheKeysOnlyThroughTheGroup) {
    const struct ::passwd* nobody = ::getpwnam("nobody");
    // Changing to nobody needs root, so the test is skipped otherwise.
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "runs a probe as the user nobody, which needs root";
    const group* nobodys = ::getgrgid(nobody->pw_gid);
    ASSERT_TRUE(nobodys);
    // nobody must reach the folders of the sandbox.
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0711), 0);

    // The separator that the expected message puts before each case's own ending.
    const QString dash = QStringLiteral(" \u2014 ");
    const struct {
        const char* what;
        QString group;
        QString said;  // by the probe: "read", or the message that the keys cannot be read
    } cases[] = {
        {"nobody's own group", QString::fromLocal8Bit(nobodys->gr_name), QStringLiteral("read")},
        {"another group", QStringLiteral("daemon"),
         dash + QStringLiteral("only the user root and members of the group daemon may (a new "
                               "member of the group must log in again)")},
        {"no such group", QStringLiteral("no-such-group-for-vantora-tests"),
         dash + QStringLiteral("only the user root may")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Not every system has a group named daemon, so that case is skipped with a note rather
        // than failed.
        if (!groupNamed(c.group) && c.group == QLatin1String("daemon")) {
            std::cout << "no group daemon: case skipped\n";
            continue;
        }
        const reg::Registry deployment = registryIn(QStringLiteral("case%1").arg(n++), c.group);
        // deployment is const for the lambda, but EnsureCredentialKeys needs a mutable registry.
        EnsureCredentialKeys(const_cast<reg::Registry&>(deployment), AplReg);
        // The probe runs in the child after it has become nobody. It reports "read", or the
        // message of the error thrown while loading or using the keys.
        const QString said = asNobody([&] {
            try {
                LoadCredentialKeys(deployment, AplReg);
                EncryptDbPassword(QStringLiteral("a"));
                return QStringLiteral("read");
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        });
        // For a refusal, the expected text is the fixed lead, the secrets file path, "permission
        // denied" and the case's own ending.
        const QString expected = c.said == QLatin1String("read")
                                     ? c.said
                                     : QStringLiteral("cannot read the deployment's keys in ") +
                                           deployment.files().machineSecrets +
                                           QStringLiteral(": permission denied") + c.said;
        EXPECT_EQ(said.toStdString(), expected.toStdString());
    }
}

// --- hashes and logins ----------------------------------------------------------------

TEST(PasswordHash, IsTheMd5OfTheLowerCasedText) {
    const struct {
        QString text;
        QString hash;
    } cases[] = {
        {QStringLiteral("secret"), QStringLiteral("09E3D38308E9B3E7174B9B5264C1C75A")},
        {QStringLiteral("Secret"), QStringLiteral("09E3D38308E9B3E7174B9B5264C1C75A")},
        {QStringLiteral("SECRET"), QStringLiteral("09E3D38308E9B3E7174B9B5264C1C75A")},
        {QStringLiteral("a"), QStringLiteral("4144E195F46DE78A3623DA7364D04F11")},
        {QStringLiteral("Hasło"), QStringLiteral("2D32132A2FE1F86029233DB89BA5DF0E")},
        {QStringLiteral("HASŁO"), QStringLiteral("2D32132A2FE1F86029233DB89BA5DF0E")},
        {QString(), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(PasswordHash(c.text), c.hash) << c.text.toStdString();
}

TEST(NormalizeLogin, LowerCasesIncludingPolishLetters) {
    EXPECT_EQ(NormalizeLogin(QStringLiteral("Jan.KOWALSKI")), QStringLiteral("jan.kowalski"));
    EXPECT_EQ(NormalizeLogin(QStringLiteral("ŁUKASZ.Żak")), QStringLiteral("łukasz.żak"));
}

// --- command line ----------------------------------------------------------------------

struct CliRun {
    // Stays -1 until the command has run.
    int code = -1;
    QString out;
    QString err;
};

CliRun runWith(int (*command)(const QStringList&, cli::CliIo&), const QStringList& args,
               QString input) {
    CliRun result;
    // Binds the command's input and output streams to strings.
    QTextStream in(&input);
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    cli::CliIo io{in, out, err};
    result.code = command(args, io);
    // QTextStream buffers its writes, so without the flush the captured text could be incomplete.
    out.flush();
    err.flush();
    return result;
}

TEST(CliPasswordHash, PrintsTheHashOfStandardInput) {
    // The trailing newline is not hashed: "Secret\n" gives the hash of "secret". An extra argument
    // gives exit code 2.
    const CliRun run = runWith(cli::runPasswordHash, {}, QStringLiteral("Secret\n"));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, QStringLiteral("09E3D38308E9B3E7174B9B5264C1C75A\n"));
    EXPECT_EQ(runWith(cli::runPasswordHash, {QStringLiteral("extra")}, {}).code, 2);
}

TEST_F(CipherTest, CliCipherRejectsUnknownOperations) {
    // A missing operation and an unknown one ("encrypt") both give exit code 2.
    EXPECT_EQ(runWith(cli::runCipher, {}, {}).code, 2);
    EXPECT_EQ(runWith(cli::runCipher, {QStringLiteral("encrypt")}, {}).code, 2);
}

TEST_F(CipherTest, CliCipherRoundTripsWithTheInstalledKeys) {
    // The sandbox makes initializedSettings use hives inside it.
    test::SandboxHome home;
    QStringList none;
    auto apl = cli::initializedSettings(none);

    // Before any key exists, the command fails with code 1, names the missing key on stderr and
    // prints nothing on stdout.
    const CliRun noKey = runWith(cli::runCipher, {QStringLiteral("encrypt-db")}, "tajne\n");
    EXPECT_EQ(noKey.code, 1);
    EXPECT_TRUE(noKey.err.contains(QLatin1String(CredentialKeyDbName))) << noKey.err.toStdString();
    EXPECT_TRUE(noKey.out.isEmpty());

    // Keys are written but never loaded here, so runCipher must read them from the registry
    // itself.
    EnsureCredentialKeys(apl->Registry(), apl->AplReg());
    for (const auto& [encrypt, decrypt] :
         {std::pair{"encrypt-db", "decrypt-db"}, std::pair{"encrypt-mail", "decrypt-mail"}}) {
        const CliRun enciphered = runWith(cli::runCipher, {encrypt}, "tajne hasło\n");
        ASSERT_EQ(enciphered.code, 0) << enciphered.err.toStdString();
        // The enciphered output, newline and all, is fed straight back to the matching decrypt
        // operation.
        const CliRun deciphered = runWith(cli::runCipher, {decrypt}, enciphered.out);
        EXPECT_EQ(deciphered.code, 0) << deciphered.err.toStdString();
        EXPECT_EQ(deciphered.out, QStringLiteral("tajne hasło\n"));
    }

    // Malformed stored text gives code 1 and the cipher's own message.
    const CliRun bad = runWith(cli::runCipher, {QStringLiteral("decrypt-db")}, "abc!\n");
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err.trimmed(), QStringLiteral("Invalid Base64 Character"));
}

TEST_F(RegistryKeyTest, DeployInitReportsWhatItDidWithTheKeys) {
    QStringList none;
    // The keys are put in the hive as an older deployment would have left them.
    auto apl = cli::initializedSettings(none);
    apl->Registry().setValues(reg::Hive::LocalMachine, apl->AplReg(),
                              {reg::Value::string(CredentialKeyEmailName, KeyAHex),
                               reg::Value::string(CredentialKeyDbName, KeyBHex)});
    const QString secrets = apl->Registry().files().machineSecrets;
    const QString hive = apl->Registry().files().localMachine;

    // Each moved key is reported on its own line, naming the hive it left and the secrets file it
    // went to.
    const CliRun moved = runWith(cli::runDeployInit, {}, {});
    EXPECT_EQ(moved.code, 0);
    EXPECT_EQ(moved.out, QStringLiteral("moved CredentialKeyEmail from %1, which every local user "
                                        "can read, to %2\n"
                                        "moved CredentialKeyDb from %1, which every local user "
                                        "can read, to %2\n")
                             .arg(hive, secrets));
    EXPECT_TRUE(moved.err.isEmpty()) << moved.err.toStdString();

    // A differing database key put back into the hive is left there. The command then reports
    // where the keys are and warns on stderr with the command that deletes the hive copy.
    apl->Registry().setValue(reg::Hive::LocalMachine, apl->AplReg(),
                             reg::Value::string(CredentialKeyDbName, KeyCHex));
    const CliRun left = runWith(cli::runDeployInit, {}, {});
    EXPECT_EQ(left.code, 0);
    EXPECT_EQ(left.out, QStringLiteral("credential keys present in HKEY_LOCAL_MACHINE%1 of %2\n")
                            .arg(apl->AplReg(), secrets));
    EXPECT_TRUE(
        left.err.startsWith(QStringLiteral("warning: %1 still holds a CredentialKeyDb").arg(hive)))
        << left.err.toStdString();
    EXPECT_TRUE(left.err.contains(
        QStringLiteral("vantora-cli reg delete 'HKLM%1' CredentialKeyDb").arg(apl->AplReg())))
        << left.err.toStdString();
}

}  // namespace
