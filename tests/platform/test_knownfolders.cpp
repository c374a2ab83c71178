/*
 * Checks three platform helpers: the known-folder table resolved against a sandboxed home and its
 * XDG user-dirs file, the INI parser, and the CSV reader and record writer. Each test builds its
 * input in memory or inside the sandbox and compares the parsed result field by field. The CSV
 * round trip feeds the writer's output back into the reader, so the two must agree on quoting.
 */
#include "platform/system/IniFile.h"
#include "platform/system/KnownFolders.h"
#include "support/TestSupport.h"

#include <QMap>

using namespace vantora;

TEST(KnownFolders, FollowTheXdgPlaces) {
    // Every expected path below is built from this sandbox, so knownFolders reads the user-dirs
    // file written into it.
    test::SandboxHome home;
    test::writeFile(home.file(".config/user-dirs.dirs"),
                    "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\nXDG_DOWNLOAD_DIR=\"$HOME/Pobrane\"\n"
                    "XDG_PUBLICSHARE_DIR=\"$HOME/Publiczny\"\n");
    QMap<QString, QString> folders;
    for (const auto& [name, path] : sys::knownFolders()) folders.insert(name, path);
    // Ten names in all. Every folder checked ends in a slash, and the folders the user-dirs file
    // does not name resolve to fixed places under the home.
    EXPECT_EQ(folders.size(), 10);
    EXPECT_EQ(folders["IDDocuments"], home.file("Dokumenty/"));
    EXPECT_EQ(folders["IDDownloads"], home.file("Pobrane/"));
    EXPECT_EQ(folders["IDPublicDocuments"], home.file("Publiczny/"));
    EXPECT_EQ(folders["IDProfile"], home.path() + "/");
    EXPECT_EQ(folders["IDRoamingAppData"], home.file(".config/"));
    EXPECT_EQ(folders["IDLocalAppData"], home.file(".local/share/"));
    EXPECT_TRUE(folders["IDProgramData"].endsWith("/share/vantora/"));
    // The name is present but its path is empty, so being in the table does not mean a folder is
    // usable.
    EXPECT_TRUE(folders.contains("IDOneDrive"));
    EXPECT_TRUE(folders["IDOneDrive"].isEmpty());
}

TEST(IniFile, SectionsKeysQuotesAndEscapes) {
    const QByteArray text =
        "; comment\n[Init]\r\nAplName = Vantora \r\nAplVer=\"  BC 14 \"\n\n[other]\nx=a\\rb\n";
    // Without the second argument escapes stay literal, so x reads back as a, backslash, r, b.
    // Passing true turns the \r into a carriage return.
    const auto plain = sys::IniFile::parse(text);
    EXPECT_TRUE(plain.hasSection("init"));
    // Section and key lookups ignore case, CRLF endings are accepted, and an unquoted value loses
    // its outer spaces ("Vantora " becomes "Vantora"). The quoted AplVer keeps its inner spaces.
    EXPECT_EQ(plain.value("INIT", "aplname"), "Vantora");
    EXPECT_EQ(plain.value("init", "AplVer"), "  BC 14 ");
    EXPECT_EQ(plain.value("other", "x"), "a\\rb");
    EXPECT_FALSE(plain.value("init", "x").has_value());
    // Keys come back in their original spelling and in file order.
    EXPECT_EQ(plain.keys("init"), QStringList({"AplName", "AplVer"}));
    EXPECT_EQ(sys::IniFile::parse(text, true).value("other", "x"), "a\rb");
    // A file that cannot be read gives an empty result rather than an exception.
    EXPECT_FALSE(sys::IniFile::load("/nonexistent/file.ini").hasSection("init"));
}

#include "platform/system/Csv.h"

TEST(Csv, ReadsQuotedFieldsAndLineEnds) {
    // The leading UTF-8 byte order mark must not leak into the first field. The blank line yields
    // no row, which is why four rows come back from five lines.
    const auto rows = sys::ReadCsv(QString::fromUtf8(
        "\xEF\xBB\xBF" "A,B,C\r\n1,\"x, \"\"y\"\"\",\r\n\"multi\nline\",,\"\"\n\nlast"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], QStringList({"A", "B", "C"}));
    EXPECT_EQ(rows[1], QStringList({"1", "x, \"y\"", ""}));
    EXPECT_EQ(rows[2], QStringList({"multi\nline", "", ""}));
    EXPECT_EQ(rows[3], QStringList({"last"}));
    // A separator can be passed in; consecutive separators give empty fields.
    EXPECT_EQ(sys::ReadCsv("02;01;;;bolesławiecki", ';')[0],
              QStringList({"02", "01", "", "", "bolesławiecki"}));
    // A quote still open at the end of the input throws CsvError.
    EXPECT_THROW(sys::ReadCsv("a\n\"open"), sys::CsvError);
}

TEST(Csv, RecordsRoundTrip) {
    const QStringList fields = {"plain", "with,comma", "quote \"q\"", "line\r\nbreak", ""};
    // Fields holding a comma, a quote or a line break are quoted and their inner quotes doubled.
    // The empty last field leaves a trailing comma.
    const QString line = sys::CsvRecord(fields);
    EXPECT_EQ(line, "plain,\"with,comma\",\"quote \"\"q\"\"\",\"line\r\nbreak\",");
    EXPECT_EQ(sys::ReadCsv(line + "\r\n").value(0), fields);
}
