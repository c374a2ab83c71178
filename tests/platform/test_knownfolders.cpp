#include "platform/system/IniFile.h"
#include "platform/system/KnownFolders.h"
#include "support/TestSupport.h"

#include <QMap>

using namespace vantora;

TEST(KnownFolders, FollowTheXdgPlaces) {
    test::SandboxHome home;
    test::writeFile(home.file(".config/user-dirs.dirs"),
                    "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\nXDG_DOWNLOAD_DIR=\"$HOME/Pobrane\"\n"
                    "XDG_PUBLICSHARE_DIR=\"$HOME/Publiczny\"\n");
    QMap<QString, QString> folders;
    for (const auto& [name, path] : sys::knownFolders()) folders.insert(name, path);
    EXPECT_EQ(folders.size(), 10);
    EXPECT_EQ(folders["IDDocuments"], home.file("Dokumenty/"));
    EXPECT_EQ(folders["IDDownloads"], home.file("Pobrane/"));
    EXPECT_EQ(folders["IDPublicDocuments"], home.file("Publiczny/"));
    EXPECT_EQ(folders["IDProfile"], home.path() + "/");
    EXPECT_EQ(folders["IDRoamingAppData"], home.file(".config/"));
    EXPECT_EQ(folders["IDLocalAppData"], home.file(".local/share/"));
    EXPECT_TRUE(folders["IDProgramData"].endsWith("/share/vantora/"));
    EXPECT_TRUE(folders.contains("IDOneDrive"));
    EXPECT_TRUE(folders["IDOneDrive"].isEmpty());
}

TEST(IniFile, SectionsKeysQuotesAndEscapes) {
    const QByteArray text =
        "; comment\n[Init]\r\nAplName = Vantora \r\nAplVer=\"  BC 14 \"\n\n[other]\nx=a\\rb\n";
    const auto plain = sys::IniFile::parse(text);
    EXPECT_TRUE(plain.hasSection("init"));
    EXPECT_EQ(plain.value("INIT", "aplname"), "Vantora");
    EXPECT_EQ(plain.value("init", "AplVer"), "  BC 14 ");
    EXPECT_EQ(plain.value("other", "x"), "a\\rb");
    EXPECT_FALSE(plain.value("init", "x").has_value());
    EXPECT_EQ(plain.keys("init"), QStringList({"AplName", "AplVer"}));
    EXPECT_EQ(sys::IniFile::parse(text, true).value("other", "x"), "a\rb");
    EXPECT_FALSE(sys::IniFile::load("/nonexistent/file.ini").hasSection("init"));
}
