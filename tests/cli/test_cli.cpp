/*
 * Runs the built vantora-cli as a child process, mostly inside a SandboxHome, and checks its exit
 * code and its text on stdout and stderr. The tests cover the settings listing, a hive file that
 * is not a regular file, the credential keys that deploy-init writes and the cipher commands that
 * need them, CAD detection from a folder, the file-version output, and usage errors, which end
 * with code 2.
 */
#include "support/TestSupport.h"

#include <QFile>

#include <sys/stat.h>

namespace {

using CliRun = vantora::test::ProgramRun;

// Runs the real vantora-cli with the test's environment.
CliRun cli(const QStringList& args, const QByteArray& input = {}) {
    return vantora::test::runProgram(VANTORA_CLI_PATH, args, input);
}

}  // namespace

TEST(Cli, SettingsHideSecretsAndFollowIdentity) {
    vantora::test::SandboxHome home;
    // The password goes into the machine hive and the level into the user hive. The listing must
    // show both, with the password masked as *** and its stored text absent.
    ASSERT_EQ(cli({"reg", "set", "HKLM\\software\\orbvantora\\vantora\\X1", "DbPassword", "--sz",
                   "c2VjcmV0"})
                  .code,
              0);
    ASSERT_EQ(
        cli({"reg", "set", "HKCU\\software\\orbvantora\\vantora\\X1", "DbLevel", "--dword", "3"})
            .code,
        0);
    const CliRun r = cli({"settings", "--ver", "X1"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("DbPassword\ttext\t***\n"));
    EXPECT_FALSE(r.out.contains("c2VjcmV0"));
    EXPECT_TRUE(r.out.contains("DbLevel\tinteger\t3\n"));
    EXPECT_TRUE(r.out.contains("Locale\tinteger\t1045\n"));
    EXPECT_TRUE(r.out.contains("AplReg\ttext\t\\software\\orbvantora\\vantora\\X1\n"));
    EXPECT_TRUE(r.out.endsWith("AplSubPathVer\ttext\torbvantora/vantora/X1/\n"));
}

// A fifo in place of a hive is refused at once, naming the file.
TEST(Cli, SettingsRefuseAHiveThatIsNoRegularFile) {
    vantora::test::SandboxHome home;
    const QString hive = home.registryDir() + "/HKEY_CURRENT_USER.reg";
    // Opening a fifo for reading blocks until a writer appears, so this test can only finish if
    // the command refuses the file before it reads it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(hive).constData(), 0600), 0);
    const CliRun r = cli({"settings", "--ver", "X1"});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(hive) && r.err.contains("not a regular file")) << r.err.toStdString();
}

TEST(Cli, CipherNeedsDeploymentKeysAndUsesStdin) {
    vantora::test::SandboxHome home;
    // Before deploy-init there is no CredentialKeyDb, so encryption fails with code 1 and names
    // the missing key.
    CliRun r = cli({"cipher", "encrypt-db"}, "secret\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("CredentialKeyDb")) << r.err.toStdString();

    r = cli({"deploy-init"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("generated CredentialKeyEmail"));
    EXPECT_TRUE(r.out.contains("generated CredentialKeyDb"));
    // A second deploy-init finds both keys and only reports where they are: the BC14 key of
    // secrets.reg, a file apart from the machine hive.
    EXPECT_EQ(cli({"deploy-init"}).out,
              "credential keys present in HKEY_LOCAL_MACHINE\\software\\orbvantora\\vantora\\BC14 "
              "of " +
                  home.registryDir() + "/secrets.reg\n");
    // The machine hive, which every user may read, holds none of them.
    EXPECT_FALSE(vantora::test::readFile(home.registryDir() + "/HKEY_LOCAL_MACHINE.reg")
                     .contains("CredentialKey"));

    const CliRun enc = cli({"cipher", "encrypt-db"}, "zażółć gęślą\n");
    ASSERT_EQ(enc.code, 0) << enc.err.toStdString();
    const QString stored = enc.out.trimmed();
    EXPECT_FALSE(stored.contains("zażółć"));
    EXPECT_EQ(cli({"cipher", "decrypt-db"}, stored.toUtf8()).out, "zażółć gęślą\n");
    // The mail cipher uses the other key, so it must not recover the text that the database cipher
    // produced.
    EXPECT_NE(cli({"cipher", "decrypt-mail"}, stored.toUtf8()).out, "zażółć gęślą\n");

    r = cli({"cipher", "decrypt-db"}, "not base64 !");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Invalid Base64 Character"));
    EXPECT_EQ(cli({"cipher", "rot13"}).code, 2);
}

TEST(Cli, CadDetectFileVersionAndUsage) {
    QTemporaryDir dir;
    vantora::test::writeFile(dir.filePath("CadApl_32016.lsp"), "");
    CliRun r = cli({"cad-detect", "--folder", dir.path()});
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(
        r.out.startsWith("CadTypeID=30016\nCadVersionCode=ZW16\nCadProgID=ZWCAD.Application.16\n"
                         "CadComType=3\nCadDisplayName=ZwCAD Classic\n"));

    r = cli({"file-version", VANTORA_CLI_PATH});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString("FileVerInfo=%1\nFileVerKontrolna=%2\n")
                         .arg(vantora::test::projectVersionText())
                         .arg(vantora::test::projectVersionNumber()));

    EXPECT_EQ(cli({}).code, 2);
    EXPECT_EQ(cli({"no-such-command"}).code, 2);
    // Both inputs must give the same hash, so neither letter case nor a trailing newline on stdin
    // may change it.
    EXPECT_EQ(cli({"password-hash"}, "Secret").out, cli({"password-hash"}, "SECRET\n").out);
}
