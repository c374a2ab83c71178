/*
 * Tests the registry that keeps each hive as a registry-export text file. It covers reading and
 * rewriting those files without disturbing untouched bytes, case-insensitive names, .reg import
 * and export, file locations and modes, refusal of unsafe files and folders, limits on depth and
 * name length, and the reg subcommand of the command-line tool. RegistryTest gives each test a
 * sandboxed home and a Registry over hive files in its registry folder. Most tests write a hive
 * file directly, act through Registry, and then compare the file's bytes or read values back.
 */
#include "cli/Cli.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <functional>
#include <iostream>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantora::reg;
using vantora::test::readFile;
using vantora::test::writeFile;

namespace {

// The header line of a version 5 export, followed by the blank line that comes before the first
// section.
const QByteArray kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// CRLF is first collapsed to LF so that existing CRLF pairs are not doubled; then every LF becomes
// CRLF.
QByteArray crlf(QByteArray text) {
    return text.replace("\r\n", "\n").replace("\n", "\r\n");
}

// Builds UTF-16LE bytes with the FF FE byte order mark, writing each UTF-16 code unit low byte
// first; for example 'A' becomes 41 00.
QByteArray utf16(const QString& text) {
    QByteArray out("\xFF\xFE");
    for (QChar c : text) out.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return out;
}

// The same bytes without the byte order mark, which is the form that value data takes.
QByteArray utf16Data(const QString& text) {
    return utf16(text).mid(2);
}

// Keeps the permission bits together with setuid, setgid and sticky, and drops the file-type bits.
// A failed stat is reported with its path.
mode_t modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

class RegistryTest : public ::testing::Test {
protected:
    vantora::test::SandboxHome home;
    // Members are initialised in declaration order, so home exists before reg is built over its
    // registry folder.
    Registry reg{HiveFiles::inFolder(home.registryDir())};

    QString userFile() const { return reg.fileOf(Hive::CurrentUser); }
};

// The hive holds every value type, including hex continuation lines. After a value is added in
// another key, the file must equal the original bytes with the new section appended.
TEST_F(RegistryTest, RewriteKeepsEveryOtherValueByteExact) {
    const QByteArray original = crlf(kHeader + R"([HKEY_CURRENT_USER\Software]

[HKEY_CURRENT_USER\Software\OrbVantora]
@="domyślny"
"Ścieżka"="C:\\Program Files\\Vantora \"beta\""
"Count"=dword:0000040d
"Home"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,5c,00,76,00,61,00,6e,00,74,\
  00,6f,00,72,00,61,00,00,00
"Blob"=hex:de,ad,be,ef
"Big"=hex(b):01,02,03,04,05,06,07,08
"Nothing"=hex(0):
"Miasta"=hex(7):4b,00,72,00,61,00,6b,00,f3,00,77,00,00,00,41,01,f3,00,64,00,\
  7a,01,00,00,47,00,64,00,61,00,44,01,73,00,6b,00,00,00,00,00
"Odd"=hex(1):41,00,42

[HKEY_CURRENT_USER\Software\OrbVantora\Puste]

[HKEY_CURRENT_USER\Software\OrbVantora\Żółw]
"Imię"="Łucja"

)");
    writeFile(userFile(), original);

    const auto v = [&](const QString& name) {
        // value_or gives an empty Value for a missing name, so a failed lookup becomes a
        // comparison failure rather than an empty optional being dereferenced.
        return reg.value(Hive::CurrentUser, "Software\\OrbVantora", name).value_or(Value{});
    };
    EXPECT_EQ(v("").text(), "domyślny");
    // Value names ignore case ("ŚCIEŻKA" finds "Ścieżka"), and the escaped backslashes and quotes
    // are unescaped.
    EXPECT_EQ(v("ŚCIEŻKA").text(), R"(C:\Program Files\Vantora "beta")");
    EXPECT_EQ(v("Count").number(), 0x40du);
    EXPECT_EQ(v("Home"), Value::expandString("Home", "%HOME%\\vantora"));
    EXPECT_EQ(v("Big").type, quint32(RegQword));
    EXPECT_EQ(v("Big").data, QByteArray::fromHex("0102030405060708"));
    // Multi-string data holds each string NUL-terminated plus a final NUL; the '|' placeholders
    // are replaced by those NULs.
    EXPECT_EQ(v("Miasta").data,
              utf16Data(QStringLiteral("Kraków|Łódź|Gdańsk||").replace('|', QChar(0))));
    // hex(0) with no bytes reads as an empty RegNone value.
    EXPECT_EQ(v("Nothing"), (Value{"Nothing", RegNone, {}}));
    // String-typed data with an odd byte count keeps its raw bytes.
    EXPECT_EQ(v("Odd").data, QByteArray("A\0B", 3));

    reg.setValue(Hive::CurrentUser, "Software\\Other", Value::dword("x", 1));
    // The new section goes at the end in CRLF form, followed by a blank line.
    EXPECT_EQ(readFile(userFile()),
              original + crlf("[HKEY_CURRENT_USER\\Software\\Other]\n\"x\"=dword:00000001\n\n"));
}

// RegSz data that no quoted string can express must still come back byte for byte after being
// stored and the file reread.
TEST_F(RegistryTest, StringDataThatNoQuotedStringCarriesSurvivesRewrite) {
    const QList<QByteArray> data = {
        QByteArray("a\0b\0\0\0c\0\0\0", 10),  // embedded NUL
        QByteArray("a\0b\0", 4),              // no terminator
        QByteArray("a\0b", 3),                // odd length
        utf16Data("line\r\nbreak") + QByteArray(2, '\0'),
        QByteArray("\0\xd8\0\0", 4),  // lone surrogate
        QByteArray(),
    };
    // The values are stored as v0 to v5 in key S.
    for (qsizetype i = 0; i < data.size(); ++i)
        reg.setValue(Hive::CurrentUser, "S", Value{QString("v%1").arg(i), RegSz, data[i]});
    const QList<Value> stored = reg.values(Hive::CurrentUser, "S");
    ASSERT_EQ(stored.size(), data.size());
    // The values come back in insertion order; the streamed index names the failing case.
    for (qsizetype i = 0; i < data.size(); ++i) EXPECT_EQ(stored[i].data, data[i]) << i;
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    reg.setValue(Hive::CurrentUser, "Software\\OrbVantora", Value::string("UserName", "ala"));
    // Leading and trailing backslashes and a different case still address the same key. USERNAME
    // replaces the data of UserName but keeps the first spelling.
    reg.setValue(Hive::CurrentUser, "\\SOFTWARE\\orbvantora\\", Value::string("USERNAME", "ola"));

    EXPECT_TRUE(reg.keyExists(Hive::CurrentUser, "software\\ORBVANTORA"));
    EXPECT_EQ(reg.subKeys(Hive::CurrentUser, "software"), QStringList{"OrbVantora"});
    const QList<Value> values = reg.values(Hive::CurrentUser, "Software\\OrbVantora");
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0], Value::string("UserName", "ola"));

    // Both deletions also ignore case and return true when something was removed.
    EXPECT_TRUE(reg.deleteValue(Hive::CurrentUser, "SOFTWARE\\ORBVANTORA", "username"));
    EXPECT_TRUE(reg.deleteKey(Hive::CurrentUser, "software\\orbVANTORA"));
    EXPECT_EQ(reg.subKeys(Hive::CurrentUser, "Software"), QStringList{});
}

TEST_F(RegistryTest, RewriteKeepsEncodingAndLineEnds) {
    // The '|' placeholders become the line ending of each style below.
    const QString text =
        "Windows Registry Editor Version 5.00|"
        "|[HKEY_CURRENT_USER\\Zażółć]|\"Gęślą\"=\"jaźń\"||";
    const QString added = "[HKEY_CURRENT_USER\\Nowy]|\"n\"=dword:00000002||";
    struct Style {
        const char* name;
        QByteArray (*encode)(const QString&);
        QString eol;
    };
    const Style styles[] = {
        {"UTF-16LE with BOM, CRLF", utf16, "\r\n"},
        {"UTF-8 with BOM, LF", [](const QString& s) { return "\xEF\xBB\xBF" + s.toUtf8(); }, "\n"},
        {"UTF-8, LF", [](const QString& s) { return s.toUtf8(); }, "\n"},
    };
    for (const Style& style : styles) {
        SCOPED_TRACE(style.name);
        writeFile(userFile(), style.encode(QString(text).replace('|', style.eol)));
        // Looking up the key and the value by lower-case names still finds them in every encoding.
        EXPECT_EQ(reg.value(Hive::CurrentUser, "zażółć", "gęślą")->text(), "jaźń");
        reg.setValue(Hive::CurrentUser, "Nowy", Value::dword("n", 2));
        // The rewrite keeps the file's encoding, byte order mark and line endings: the result is
        // the original in the same style with the new section appended.
        EXPECT_EQ(readFile(userFile()),
                  style.encode(QString(text + added).replace('|', style.eol)));
    }

    // A new file is written as regedit would, but in UTF-8.
    reg.setValue(Hive::ClassesRoot, ".vtr", Value::string("", "Vantora.Drawing"));
    // The new file is UTF-8 without a byte order mark, with the version 5 header and CRLF endings.
    EXPECT_EQ(readFile(reg.fileOf(Hive::ClassesRoot)),
              kHeader + "[HKEY_CLASSES_ROOT\\.vtr]\r\n@=\"Vantora.Drawing\"\r\n\r\n");
}

TEST_F(RegistryTest, MalformedHiveNamesFileAndLineAndIsNeverRewritten) {
    const QByteArray section = "[HKEY_CURRENT_USER\\S]\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
        int line;
    } cases[] = {
        {"bad header", "Windows Registry Editor Version 4.00\r\n\r\n", 1},
        {"value outside a section", kHeader + "\"a\"=\"b\"\r\n", 3},
        {"unknown value syntax", kHeader + section + "\"a\"=str:x\r\n", 4},
        {"bad hex", kHeader + section + "\"a\"=hex:01,0g\r\n", 4},
        {"bad hex on a continuation", kHeader + section + "\"a\"=hex:01,\\\r\n  02,zz\r\n", 5},
        {"continuation past the end", kHeader + section + "\"a\"=hex:01,\\", 4},
        {"bad dword", kHeader + section + "\"a\"=dword:123456789\r\n", 4},
        {"unterminated string", kHeader + section + "\"a\"=\"b\r\n", 4},
        {"section of another hive", kHeader + "[HKEY_LOCAL_MACHINE\\S]\r\n", 3},
        {"unknown hive", kHeader + "[HKEY_USERS\\S]\r\n", 3},
        {"deletion in a hive file", kHeader + section + "\"a\"=-\r\n", 4},
        {"invalid UTF-8", kHeader + section + "\"a\"=\"\xff\"\r\n", 4},
        {"odd UTF-16 bytes", utf16(kHeader + section) + "x", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(userFile(), c.bytes);
        const std::string where = QString("%1:%2:").arg(userFile()).arg(c.line).toStdString();
        try {
            reg.read(Hive::CurrentUser);
            ADD_FAILURE() << "no error";
        } catch (const RegistryError& e) {
            // rfind from position 0 returning 0 means the message starts with where.
            EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
        }
        // Adding a value to the broken hive is refused as well, and the comparison below confirms
        // its bytes are untouched.
        EXPECT_THROW(reg.setValue(Hive::CurrentUser, "S", Value::dword("b", 1)), RegistryError);
        EXPECT_EQ(readFile(userFile()), c.bytes);
    }
}

// Two forked processes each write 100 distinct values into one key. All 200 must survive, so each
// write has to see what the other process wrote before it.
TEST_F(RegistryTest, ConcurrentWritersFromTwoProcessesLoseNothing) {
    constexpr int kPerProcess = 100;
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            int status = 0;
            try {
                // Each child builds its own Registry. Any exception becomes exit status 1, which
                // the parent checks.
                Registry writer(HiveFiles::inFolder(home.registryDir()));
                for (int i = 0; i < kPerProcess; ++i)
                    writer.setValue(Hive::CurrentUser, "Software\\Race",
                                    Value::dword(QString("p%1-%2").arg(p).arg(i), i));
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
    }
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QList<Value> values = reg.values(Hive::CurrentUser, "Software\\Race");
    EXPECT_EQ(values.size(), 2 * kPerProcess);
    // Spot-checks i = 0, 33, 66 and 99 for each process.
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kPerProcess; i += 33)
            EXPECT_EQ(
                reg.value(Hive::CurrentUser, "Software\\Race", QString("p%1-%2").arg(p).arg(i))
                    ->number(),
                quint32(i));
}

TEST_F(RegistryTest, ImportAppliesKeysValuesAndDeletions) {
    reg.setValues(Hive::CurrentUser, "Software\\Keep",
                  {Value::string("a", "1"), Value::string("Gone", "x")});
    reg.setValue(Hive::CurrentUser, "Software\\Old\\Sub", Value::dword("v", 1));

    const QString file = home.file("in.reg");
    // [-key] removes a key and its subkeys, removing a key that never existed is no error, and
    // "gone"=- deletes the value named Gone despite the different case. HKLM is accepted as a
    // short hive name.
    writeFile(file, crlf(kHeader + R"(; comments are skipped
[-HKEY_CURRENT_USER\Software\Old]
[-HKEY_CURRENT_USER\Software\NeverWas]

[HKEY_CURRENT_USER\Software\Keep]
"gone"=-
"New"=dword:00000007

[HKLM\Software\Vantora]
@="machine"
)"));
    reg.importFile(file);

    // Old is gone and NeverWas was not created.
    EXPECT_EQ(reg.subKeys(Hive::CurrentUser, "Software"), QStringList{"Keep"});
    EXPECT_EQ(reg.values(Hive::CurrentUser, "Software\\Keep"),
              (QList<Value>{Value::string("a", "1"), Value::dword("New", 7)}));
    EXPECT_EQ(reg.value(Hive::LocalMachine, "Software\\Vantora", "")->text(), "machine");
}

TEST_F(RegistryTest, Regedit4ImportTurnsEightBitStringsIntoUtf16) {
    const QString file = home.file("old.reg");
    // A REGEDIT4 file holds hex(2) data as 8-bit bytes, which the import widens to the UTF-16 form
    // that expandString stores.
    writeFile(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\S]\r\n\"p\"=hex(2):25,54,25,00\r\n");
    reg.importFile(file);
    EXPECT_EQ(reg.value(Hive::CurrentUser, "S", "p"), Value::expandString("p", "%T%"));
}

TEST_F(RegistryTest, FailedImportChangesNothing) {
    reg.setValue(Hive::CurrentUser, "Software\\Keep", Value::string("a", "1"));
    const QByteArray before = readFile(userFile());

    const QString file = home.file("bad.reg");
    writeFile(file, crlf(kHeader + R"([HKEY_CURRENT_USER\Software\Keep]
"a"=-

[HKEY_LOCAL_MACHINE\Software\Vantora]
"b"=hex:zz
)"));
    try {
        reg.importFile(file);
        ADD_FAILURE() << "no error";
    } catch (const RegistryError& e) {
        EXPECT_EQ(std::string(e.what()).rfind((file + ":7:").toStdString(), 0), 0u) << e.what();
    }
    EXPECT_EQ(readFile(userFile()), before);
    // No machine hive file is created by the failed import.
    EXPECT_FALSE(QFile::exists(reg.fileOf(Hive::LocalMachine)));

    // A malformed hive named by a later section stops the import as well.
    writeFile(reg.fileOf(Hive::LocalMachine), "not a hive\r\n");
    // The broken machine hive is only named by the last section, yet it stops the deletion that
    // comes first.
    writeFile(file, crlf(kHeader + "[HKCU\\Software\\Keep]\n\"a\"=-\n[HKLM\\X]\n"));
    EXPECT_THROW(reg.importFile(file), RegistryError);
    EXPECT_EQ(readFile(userFile()), before);
}

TEST_F(RegistryTest, ExportThenImportReproducesTheKey) {
    reg.setValues(Hive::CurrentUser, "Software\\OrbVantora",
                  {Value::string("", "domyślny"), Value::expandString("Path", "%HOME%\\x\"y\""),
                   Value{"Raw", 0x20, QByteArray(100, '\x7f')}});
    reg.setValue(Hive::CurrentUser, "Software\\OrbVantora\\Sub\\Deep", Value::dword("n", 5));
    reg.createKey(Hive::CurrentUser, "Software\\OrbVantora\\Empty");
    reg.setValue(Hive::CurrentUser, "Software\\Sibling", Value::dword("s", 1));

    // The key is looked up without regard to case, but the export uses the stored spelling, and
    // Sibling is left out because only this key and its subkeys go out.
    const QByteArray exported = reg.exportKey(Hive::CurrentUser, "software\\orbvantora");
    EXPECT_TRUE(exported.startsWith(kHeader + "[HKEY_CURRENT_USER\\Software\\OrbVantora]\r\n"));
    EXPECT_FALSE(exported.contains("Sibling"));
    // A missing key exports as nothing at all, not even a header.
    EXPECT_TRUE(reg.exportKey(Hive::CurrentUser, "Software\\Missing").isEmpty());

    const QString file = home.file("out.reg");
    writeFile(file, exported);
    // A registry over another folder imports the file. Re-exporting must give the same bytes,
    // including the empty subkey.
    Registry fresh(HiveFiles::inFolder(home.file("fresh")));
    fresh.importFile(file);
    EXPECT_EQ(fresh.exportKey(Hive::CurrentUser, "Software\\OrbVantora"), exported);
    EXPECT_EQ(fresh.subKeys(Hive::CurrentUser, "Software"), QStringList{"OrbVantora"});
}

TEST_F(RegistryTest, StandardFilesFollowTheEnvironment) {
    // In the sandbox the current-user hive lies in its registry folder. Once VANTORA_REGISTRY_DIR
    // is removed, the places depend on XDG_CONFIG_HOME and on where the program is installed.
    EXPECT_EQ(HiveFiles::standard().currentUser, home.registryDir() + "/HKEY_CURRENT_USER.reg");

    qunsetenv("VANTORA_REGISTRY_DIR");
    qputenv("XDG_CONFIG_HOME", home.file("xdg").toLocal8Bit());
    const QString program = QFileInfo("/proc/self/exe").canonicalFilePath();
    // The prefix is the parent of the executable's folder, for example /opt/x/bin/tests giving
    // /opt/x; the machine hive lies under its etc/vantora.
    const QString prefix = QFileInfo(program).dir().absolutePath().section('/', 0, -2);
    HiveFiles files = HiveFiles::standard();
    EXPECT_EQ(files.localMachine, prefix + "/etc/vantora/HKEY_LOCAL_MACHINE.reg");
    EXPECT_EQ(files.currentUser, home.file("xdg/vantora/HKEY_CURRENT_USER.reg"));
    EXPECT_EQ(files.classesRoot, home.file("xdg/vantora/HKEY_CLASSES_ROOT.reg"));

    // An empty XDG_CONFIG_HOME counts as unset, so the user's .config folder is used.
    qputenv("XDG_CONFIG_HOME", "");
    EXPECT_EQ(HiveFiles::standard().classesRoot,
              home.path() + "/.config/vantora/HKEY_CLASSES_ROOT.reg");
}

TEST_F(RegistryTest, PrivateHivesAreForTheirOwnerOnly) {
    // The missing folders are created on the first write.
    Registry nested(HiveFiles::inFolder(home.file("new/folder")));
    nested.setValue(Hive::CurrentUser, "S", Value::string("Password", "enciphered"));
    nested.setValue(Hive::ClassesRoot, "S", Value::string("a", "b"));
    // A new hive folder is private to its owner (0700), and both the current-user and classes-root
    // hives are written 0600.
    EXPECT_EQ(modeOf(home.file("new/folder")), 0700u);
    EXPECT_EQ(modeOf(nested.fileOf(Hive::CurrentUser)), 0600u);
    EXPECT_EQ(modeOf(nested.fileOf(Hive::ClassesRoot)), 0600u);

    // An administrator's choice of mode survives a rewrite.
    ::chmod(QFile::encodeName(nested.fileOf(Hive::CurrentUser)).constData(), 0640);
    nested.setValue(Hive::CurrentUser, "S", Value::string("Other", "x"));
    // A rewrite keeps the mode that chmod gave the file.
    EXPECT_EQ(modeOf(nested.fileOf(Hive::CurrentUser)), 0640u);
}

bool isRegularFile(const QString& path) {
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link does not count as a regular file.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void makeFolder(const QString& path, mode_t mode) {
    // chmod sets the exact mode afterwards, because the mode that mkpath creates is reduced by the
    // umask.
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The temporary name the writer tries first, then fresh ones.
int temporaryNamesAsked = 0;
// Installed through setTemporaryNameSource below. The counter is reset for each case, so the
// writer's first request gets the name where a link was planted.
QString plantedNameFirst() {
    return temporaryNamesAsked++ == 0 ? QStringLiteral("planted") : QStringLiteral("fresh");
}

// A symbolic link to victim is planted either at a temporary name or at the lock file. The victim
// must never change. Links at temporary names are passed over and the hive still becomes a regular
// file, while a link at the lock file refuses the write with an error naming a symbolic link.
TEST_F(RegistryTest, PlantedLinksAreNeverFollowed) {
    const QString victim = home.file("victim");
    const QString hive = userFile();
    const struct {
        const char* what;
        QString link;
        bool writes;  // false: the write is refused
    } cases[] = {
        {"at the temporary name", hive + ".tmp-planted", true},
        {"at the temporary name of earlier versions", hive + ".tmp-" + QString::number(::getpid()),
         true},
        {"at the lock file", hive + ".lock", false},
    };
    setTemporaryNameSource(plantedNameFirst);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(victim, "precious\n");
        QFile::remove(c.link);
        ASSERT_TRUE(QFile::link(victim, c.link));
        temporaryNamesAsked = 0;
        try {
            reg.setValue(Hive::CurrentUser, "S", Value::string("n", c.what));
            EXPECT_TRUE(c.writes) << "no error";
        } catch (const RegistryError& e) {
            EXPECT_FALSE(c.writes) << e.what();
            EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readFile(victim), "precious\n");
        if (c.writes) {
            EXPECT_TRUE(isRegularFile(hive));
            EXPECT_EQ(reg.value(Hive::CurrentUser, "S", "n")->text(), c.what);
        }
        QFile::remove(c.link);
    }
    // Restores the default source of names. Afterwards no temporary file may be left behind;
    // QDir::System also lists dangling links.
    setTemporaryNameSource(nullptr);
    EXPECT_EQ(QDir(home.registryDir()).entryList({"*.tmp-*"}, QDir::Files | QDir::System),
              QStringList());
}

// Only a regular file is read as a hive: a fifo would be waited on for ever.
TEST_F(RegistryTest, HiveThatIsNoRegularFileIsRefusedNamingIt) {
    // A fifo and then a folder take the hive's place. Reading must throw, naming the path and the
    // reason.
    const QString hive = userFile();
    const struct {
        const char* what;
        bool (*make)(const QString& path);
    } cases[] = {
        {"fifo", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"folder", [](const QString& p) { return QDir().mkdir(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make(hive));
        try {
            reg.value(Hive::CurrentUser, "S", "n");
            ADD_FAILURE() << "no error";
        } catch (const RegistryError& e) {
            EXPECT_NE(std::string(e.what()).find(hive.toStdString()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
        }
        // Only one of rmdir and remove applies to each case, so both are tried.
        QDir().rmdir(hive);
        QFile::remove(hive);
    }
}

// A hive folder is refused when group or others may write to it, unless the sticky bit is set
// (01777), and when another user owns it. The refusal quotes the mode in octal and names the
// folder.
TEST_F(RegistryTest, FoldersOtherUsersMayChangeAreRefused) {
    const struct passwd* nobody = ::getpwnam("nobody");
    const struct {
        mode_t mode;
        bool ownedByNobody;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {0700, false, nullptr},
        {0755, false, nullptr},
        {01777, false, nullptr},  // others may add files but not touch ours
        {0775, false, "other users may write to that folder (mode 0775)"},
        {0757, false, "other users may write to that folder (mode 0757)"},
        {0730, false, "other users may write to that folder (mode 0730)"},
        {0755, true, "belongs to the user nobody"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a folder of its own: f0, f1 and so on.
        const QString folder = home.file(QString("f%1").arg(n++));
        SCOPED_TRACE(folder.toStdString());
        makeFolder(folder, c.mode);
        if (c.ownedByNobody) {
            // chown to another user needs root, so that case is skipped otherwise.
            if (::geteuid() != 0 || !nobody) {
                std::cout << "only root can give a folder to nobody: case skipped\n";
                continue;
            }
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), nobody->pw_uid, -1), 0);
        }
        Registry inFolder(HiveFiles::inFolder(folder));
        try {
            inFolder.setValue(Hive::LocalMachine, "S", Value::dword("n", 1));
            EXPECT_EQ(c.refusal, nullptr) << "no error";
            EXPECT_TRUE(isRegularFile(inFolder.fileOf(Hive::LocalMachine)));
        } catch (const RegistryError& e) {
            ASSERT_NE(c.refusal, nullptr) << e.what();
            const std::string message = e.what();
            EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
            EXPECT_NE(message.find(folder.toStdString()), std::string::npos) << message;
            // A refusal leaves the folder empty: no hive, lock or temporary file is created before
            // the check.
            EXPECT_EQ(
                QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                QStringList());
        }
    }
}

// Restores the umask that a test changed.
class UmaskGuard {
public:
    // umask returns the previous mask, which is kept here and put back by the destructor.
    explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(saved_); }

private:
    mode_t saved_;
};

// Under umask 0 and under 077 alike, new folders and files get fixed modes. The machine folder is
// 0755 and its hive 0644. The user folder is 0700. The secrets file and every lock file are 0600.
TEST_F(RegistryTest, ModesOfNewFilesDoNotDependOnTheUmask) {
    for (const mode_t mask : {mode_t(0), mode_t(077)}) {
        SCOPED_TRACE(mask);
        // The folder names are umask0 and umask77, since the mask is formatted in octal.
        const QString base = home.file(QString("umask%1").arg(mask, 0, 8));
        HiveFiles files;
        files.localMachine = base + "/etc/vantora/HKEY_LOCAL_MACHINE.reg";
        files.machineSecrets = base + "/etc/vantora/secrets.reg";
        files.secretsGroup = "no-such-group-for-vantora-tests";
        files.currentUser = base + "/config/vantora/HKEY_CURRENT_USER.reg";
        files.classesRoot = base + "/config/vantora/HKEY_CLASSES_ROOT.reg";
        Registry fresh(files);
        {
            // The guard's scope ends before the modes are checked, so only the writes run under
            // the test mask.
            UmaskGuard guard(mask);
            fresh.setValue(Hive::LocalMachine, "S", Value::dword("n", 1));
            fresh.setValue(Hive::CurrentUser, "S", Value::dword("n", 1));
            fresh.setValue(Hive::ClassesRoot, "S", Value::dword("n", 1));
            // The callback edits the secrets tree and returns true so that the change is saved.
            fresh.updateSecrets([](Key& root) {
                root.children.append(Key{"S", {Value::dword("n", 1)}, {}});
                return true;
            });
        }
        const struct {
            QString path;
            mode_t mode;
        } expected[] = {
            {base + "/etc/vantora", 0755},
            {files.localMachine, 0644},
            {files.localMachine + ".lock", 0600},
            {files.machineSecrets, 0600},  // no such group: its owner's alone
            {files.machineSecrets + ".lock", 0600},
            {base + "/config/vantora", 0700},
            {files.currentUser, 0600},
            {files.currentUser + ".lock", 0600},
            {files.classesRoot, 0600},
        };
        for (const auto& e : expected) EXPECT_EQ(modeOf(e.path), e.mode) << e.path.toStdString();
    }

    // A world-writable hive left by an earlier version loses that on its next rewrite.
    reg.setValue(Hive::LocalMachine, "S", Value::dword("n", 1));
    ::chmod(QFile::encodeName(reg.fileOf(Hive::LocalMachine)).constData(), 0666);
    reg.setValue(Hive::LocalMachine, "S", Value::dword("n", 2));
    // The 0666 file comes back as 0664: only the write bit for others is cleared, and the other
    // bits are kept.
    EXPECT_EQ(modeOf(reg.fileOf(Hive::LocalMachine)), 0664u);
}

TEST_F(RegistryTest, KeysAndNamesBeyondTheWindowsLimitsAreRefused) {
    // path(n) joins n names "k" with backslashes, so path(3) is k\k\k.
    const auto path = [](int levels) {
        QStringList names;
        for (int i = 0; i < levels; ++i) names.append("k");
        return names.join('\\');
    };
    // One character over the limit, 256 by the message below.
    const QString longName(MaxNameLength + 1, 'n');
    const QString importFile = home.file("deep.reg");
    const struct {
        const char* what;
        std::function<void()> action;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {"a key of 16,000 levels",
         [&] { reg.setValue(Hive::CurrentUser, path(16000), Value::dword("n", 1)); },
         "key path of 16000 levels is deeper than the limit of 512"},
        {"a key of 513 levels", [&] { reg.createKey(Hive::CurrentUser, path(513)); },
         "key path of 513 levels"},
        {"a key name of 256 characters",
         [&] { reg.createKey(Hive::CurrentUser, "S\\" + longName); },
         "key name of 256 characters is longer than the limit of 255"},
        {"a value name of 256 characters",
         [&] { reg.setValue(Hive::CurrentUser, "S", Value::dword(longName, 1)); },
         "value name of 256 characters is longer than the limit of 255"},
        {"an import of a key of 16,000 levels",
         [&] {
             writeFile(importFile, kHeader + "[HKCU\\" + path(16000).toUtf8() + "]\r\n");
             reg.importFile(importFile);
         },
         ":3: key path of 16000 levels"},
        {"an import of a long value name",
         [&] {
             writeFile(importFile,
                       kHeader + "[HKCU\\S]\r\n\"" + longName.toUtf8() + "\"=dword:1\r\n");
             reg.importFile(importFile);
         },
         ":4: value name of 256 characters"},
        {"a change that builds a key too deep",
         [&] {
             // An update callback that builds 16000 levels is refused as well; the error names
             // 513, the first level over the limit.
             reg.update(Hive::CurrentUser, [&](Key& root) {
                 Key* key = &root;
                 for (int i = 0; i < 16000; ++i) {
                     key->children.append(Key{"k", {}, {}});
                     // The pointer moves to the new child, and the next append goes into that
                     // child's own list, so the pointer is never invalidated.
                     key = &key->children.last();
                 }
                 return true;
             });
         },
         "key path of 513 levels"},
        {"a key of 512 levels with names of 255 characters",
         [&] {
             // Exactly at the limits, 512 levels and 255-character names, the writes are accepted.
             reg.setValue(Hive::CurrentUser, path(512), Value::dword(QString(255, 'v'), 1));
             reg.createKey(Hive::CurrentUser, QString(255, 'K'));
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.action();
            EXPECT_EQ(c.refusal, nullptr) << "no error";
        } catch (const RegistryError& e) {
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
            // A refused change writes nothing; no user hive exists until the last case.
            EXPECT_FALSE(QFile::exists(userFile()));
        }
    }
    EXPECT_TRUE(reg.keyExists(Hive::CurrentUser, path(512)));
    EXPECT_EQ(reg.value(Hive::CurrentUser, path(512), QString(255, 'v'))->number(), 1u);
}

TEST_F(RegistryTest, NothingIsWrittenWithoutAChange) {
    // A callback returning false discards its change.
    reg.update(Hive::CurrentUser, [](Key& root) {
        root.children.append(Key{"Discarded", {}, {}});
        return false;
    });
    // Deleting what does not exist returns false, and none of these calls creates the hive file.
    EXPECT_FALSE(reg.deleteValue(Hive::CurrentUser, "Missing", "x"));
    EXPECT_FALSE(reg.deleteKey(Hive::CurrentUser, "Missing"));
    EXPECT_FALSE(QFile::exists(userFile()));
}

TEST(HiveNames, AcceptFullAndShortNamesInAnyCase) {
    // Full and short hive names are accepted in any case; HKEY_USERS is not a supported hive and
    // gives nullopt.
    EXPECT_EQ(hiveFromName("hkey_local_machine"), Hive::LocalMachine);
    EXPECT_EQ(hiveFromName("HKCU"), Hive::CurrentUser);
    EXPECT_EQ(hiveFromName("hkcr"), Hive::ClassesRoot);
    EXPECT_EQ(hiveFromName("HKEY_USERS"), std::nullopt);
    EXPECT_EQ(hiveName(Hive::ClassesRoot), "HKEY_CLASSES_ROOT");
}

// "vantora-cli reg" over the hives of the sandbox.
class RegCommandTest : public RegistryTest {
protected:
    QString input, output, errors;
    // The streams work over strings, so a test can preload input for --stdin and read the output
    // and errors back.
    QTextStream in{&input}, out{&output}, err{&errors};
    vantora::cli::CliIo io{in, out, err};

    // Flushing makes output and errors hold everything the command wrote.
    int run(const QStringList& args) {
        const int code = vantora::cli::runReg(args, io);
        out.flush();
        err.flush();
        return code;
    }
};

TEST_F(RegCommandTest, QueryListsValuesHidingSecretsThenSubKeys) {
    reg.setValues(Hive::CurrentUser, "Software\\orbvantora",
                  {Value::string("", "domyślny"), Value::string("DbPassword", "enc"),
                   Value::string("LicenseKey", "enc"), Value::dword("Count", 1037),
                   Value::expandString("Home", "%HOME%"), Value{"Blob", RegBinary, "\xde\xad"}});
    reg.createKey(Hive::CurrentUser, "Software\\orbvantora\\Sub");

    ASSERT_EQ(run({"query", "HKCU\\Software\\orbvantora"}), 0) << errors.toStdString();
    // Values come in stored order, with the empty name shown as (Default). DbPassword and
    // LicenseKey print as ***, the dword in decimal and the binary data as upper-case hex. Subkeys
    // follow in brackets.
    EXPECT_EQ(output,
              "(Default)\tREG_SZ\tdomyślny\n"
              "DbPassword\tREG_SZ\t***\n"
              "LicenseKey\tREG_SZ\t***\n"
              "Count\tREG_DWORD\t1037\n"
              "Home\tREG_EXPAND_SZ\t%HOME%\n"
              "Blob\tREG_BINARY\tDEAD\n"
              "[Sub]\n");
}

TEST_F(RegCommandTest, SetReadsSecretsFromStandardInput) {
    input = "s3cret\n";
    // --stdin takes the data from input without its trailing newline, and --type sets the value
    // type to REG_EXPAND_SZ.
    ASSERT_EQ(run({"set", "HKCU\\Software\\v", "Password", "--stdin", "--type", "REG_EXPAND_SZ"}),
              0)
        << errors.toStdString();
    EXPECT_EQ(reg.value(Hive::CurrentUser, "Software\\v", "Password"),
              Value::expandString("Password", "s3cret"));

    // (Default) names the unnamed value, and --dword accepts hex, so 0x10 is stored as 16.
    ASSERT_EQ(run({"set", "HKLM\\Software\\v", "(Default)", "--dword", "0x10"}), 0);
    EXPECT_EQ(reg.value(Hive::LocalMachine, "Software\\v", "")->number(), 16u);
}

TEST_F(RegCommandTest, ExitCodesTellUsageFromRegistryErrors) {
    // The classes-root hive is made malformed so that querying it fails as a registry error.
    writeFile(reg.fileOf(Hive::ClassesRoot), "garbage\r\n");
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"query", "HKXX\\Software"}, 2},
        {{"set", "HKCU\\S", "n", "--dword", "4294967296"}, 2},
        {{"set", "HKCU\\S", "n", "--sz", "a", "--dword", "1"}, 2},
        {{"set", "HKCU\\S", "n", "--sz", "a", "--type", "REG_SZ"}, 2},
        {{"query", "HKCU\\Software\\Missing"}, 1},
        {{"delete", "HKCU\\Software\\Missing"}, 1},
        {{"query", "HKCR\\.vtr"}, 1},
        {{"import", home.file("missing.reg")}, 1},
    };
    // Exit code 2 marks usage errors: no command, an unknown command, an unknown hive, a dword of
    // 4294967296 (one over the 32-bit range), and conflicting data options. Code 1 marks registry
    // failures. Every case writes some error text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        errors.clear();
        EXPECT_EQ(run(c.args), c.code);
        EXPECT_FALSE(errors.isEmpty());
    }
    // None of the failing commands creates the user hive.
    EXPECT_FALSE(QFile::exists(userFile()));
}

TEST_F(RegCommandTest, ExportWritesAFileThatImportReads) {
    reg.setValue(Hive::CurrentUser, "Software\\v", Value::string("a", "b"));
    const QString file = home.file("v.reg");
    ASSERT_EQ(run({"export", "HKCU\\Software\\v", file}), 0) << errors.toStdString();
    // The exported file is made private to its owner (0600).
    EXPECT_EQ(modeOf(file), 0600u);
    ASSERT_EQ(run({"delete", "HKCU\\Software\\v"}), 0);
    ASSERT_EQ(run({"import", file}), 0) << errors.toStdString();
    EXPECT_EQ(reg.value(Hive::CurrentUser, "Software\\v", "a")->text(), "b");
}

}  // namespace
