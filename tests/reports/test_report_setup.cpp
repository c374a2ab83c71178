/*
 * Tests TOrbAplMainFrSetVariable, which copies user settings from TOrbAplMain into the export
 * filters of a ReportExports. InitExports fills mail, PDF and XML identity plus each file export's
 * folder and printability flag. SetReportTitle spreads a title and subject, and SetExportFileNames
 * names every file export, with an optional date and time stamp. The fixture gives the application
 * a sandboxed program path and registry, installs credential keys so the mail password can be
 * encrypted and read back, and sets a Polish default locale, restoring the C locale afterwards.
 */
#include "reports/OrbAplMainFrSetVariable.h"
#include "reports/ReportExports.h"

#include "framework/OrbAplMain.h"
#include "framework/OrbAplPasswd.h"
#include "platform/registry/Registry.h"
#include "support/TestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace vantora;

// Lets gtest print QString values in failure messages as quoted text instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The same key is passed for both credential slots in SetUp.
const QByteArray Key = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");

struct ReportSetupTest : ::testing::Test {
    test::SandboxHome home;
    std::shared_ptr<reg::Registry> registry = std::make_shared<reg::Registry>();
    TOrbAplMain apl{registry};
    ReportExports exports;
    // Declared after apl and exports because it takes both, and members are constructed in
    // declaration order.
    TOrbAplMainFrSetVariable setup{apl, exports};

    void SetUp() override {
        apl.SetProgramFile(home.file(QStringLiteral("bin/vantora")));
        apl.Initialize();
        SetCredentialKeys(Key, Key);
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    }
    void TearDown() override {
        // Credential keys and the default locale are process-wide, so both are reset to keep later
        // tests unaffected.
        ClearCredentialKeys();
        QLocale::setDefault(QLocale::c());
    }
    void Set(const char* name, const QVariant& value) { apl.SetValue(QString::fromLatin1(name), value); }
};

TEST_F(ReportSetupTest, InitExportsGivesTheUsersDataToEveryExport) {
    Set("UserEMailAdress", QStringLiteral("jan@orb.pl"));
    Set("UserFName", QStringLiteral("Jan"));
    Set("UserLName", QStringLiteral("Kowalski"));
    Set("UserCompanyName", QStringLiteral("ORB"));
    Set("UserEMailLogin", QStringLiteral("jan"));
    // Stored encrypted with the fixture's keys; InitExports must hand the decrypted text to the
    // mail export.
    Set("UserEMailPassword", EncryptEmailPassword(QStringLiteral("tajne")));
    Set("UserEMailServerSMTP", QStringLiteral("smtp.orb.pl"));
    Set("UserEMailPortSMTP", 587);
    // Both passes reuse the same exports, so each InitExports call must rewrite the printability
    // flag, not only set it.
    for (const bool canPrint : {true, false}) {
        Set("UserCanPrint", canPrint);
        setup.InitExports();
        EXPECT_EQ(exports.mail.fromAddress, QStringLiteral("jan@orb.pl"));
        EXPECT_EQ(exports.mail.fromName, QStringLiteral("Jan Kowalski"));
        EXPECT_EQ(exports.mail.fromCompany, QStringLiteral("ORB"));
        EXPECT_EQ(exports.mail.login, QStringLiteral("jan"));
        EXPECT_EQ(exports.mail.password, QStringLiteral("tajne"));
        EXPECT_EQ(exports.mail.smtpServer, QStringLiteral("smtp.orb.pl"));
        EXPECT_EQ(exports.mail.smtpPort, 587);
        EXPECT_EQ(exports.pdf.author, QStringLiteral("Jan Kowalski"));
        EXPECT_EQ(exports.pdf.creator, apl.AplName());
        EXPECT_EQ(exports.pdf.producer, apl.AplName());
        EXPECT_TRUE(exports.pdf.outline);
        EXPECT_EQ(exports.xml.creator, apl.AplName());
        const QString folder = apl.GetUserFolder(false, true);
        // A user without the print right gets exports that also write what is not printed.
        for (report::ExportFilter* filter : exports.Files()) {
            EXPECT_EQ(filter->defaultPath, folder) << filter->Name().toStdString();
            EXPECT_EQ(filter->exportNotPrintable, !canPrint) << filter->Name().toStdString();
        }
    }
}

TEST_F(ReportSetupTest, APasswordThatCannotBeReadLeavesTheRestSet) {
    // With an unreadable password InitExports throws, yet the old mail password is still cleared
    // and the author and TIFF folder are still set.
    Set("UserEMailPassword", QStringLiteral("not base64!"));
    Set("UserFName", QStringLiteral("Jan"));
    exports.mail.password = QStringLiteral("old");
    EXPECT_ANY_THROW(setup.InitExports());
    EXPECT_TRUE(exports.mail.password.isEmpty());
    EXPECT_TRUE(exports.pdf.author.startsWith(QStringLiteral("Jan")));
    EXPECT_EQ(exports.tiff.defaultPath, apl.GetUserFolder(false, true));
}

TEST_F(ReportSetupTest, TheTitleGoesToEveryExportAndStandsInForAMissingSubject) {
    exports.mail.messageText = QStringLiteral("stary tekst");
    // An empty subject falls back to the title, and the mail message text is cleared.
    setup.SetReportTitle(QStringLiteral("Warstwy"), QString());
    EXPECT_TRUE(exports.mail.messageText.isEmpty());
    EXPECT_EQ(exports.mail.subject, QStringLiteral("Warstwy"));
    EXPECT_EQ(exports.pdf.subject, QStringLiteral("Warstwy"));
    EXPECT_EQ(exports.pdf.title, QStringLiteral("Warstwy"));
    EXPECT_EQ(exports.html5.pageTitle, QStringLiteral("Warstwy"));
    for (report::ExportFilter* filter : exports.All()) EXPECT_EQ(filter->exportTitle, QStringLiteral("Warstwy"));
    // Once a subject is given, the mail and PDF subjects take it, while the PDF title stays the
    // report title.
    setup.SetReportTitle(QStringLiteral("Warstwy"), QStringLiteral("Temat"));
    EXPECT_EQ(exports.mail.subject, QStringLiteral("Temat"));
    EXPECT_EQ(exports.pdf.subject, QStringLiteral("Temat"));
    EXPECT_EQ(exports.pdf.title, QStringLiteral("Warstwy"));
}

TEST_F(ReportSetupTest, FileNamesWithAndWithoutTheDate) {
    // Without the date each export gets the base name plus its own extension; html and html5 share
    // .html, and jpeg uses .jpg.
    setup.SetExportFileNames(QStringLiteral("Vantora_Warstwy"), false);
    const struct {
        report::ExportFilter* filter;
        const char* name;
    } expected[] = {{&exports.pdf, "Vantora_Warstwy.pdf"},   {&exports.xlsx, "Vantora_Warstwy.xlsx"},
                    {&exports.pptx, "Vantora_Warstwy.pptx"}, {&exports.docx, "Vantora_Warstwy.docx"},
                    {&exports.xml, "Vantora_Warstwy.xml"},   {&exports.html, "Vantora_Warstwy.html"},
                    {&exports.html5, "Vantora_Warstwy.html"}, {&exports.jpeg, "Vantora_Warstwy.jpg"},
                    {&exports.tiff, "Vantora_Warstwy.tiff"}, {&exports.xls, "Vantora_Warstwy.xls"}};
    for (const auto& e : expected) EXPECT_EQ(e.filter->fileName, QString::fromLatin1(e.name));
    // A locale that writes 05.03.2020 and 14:07:09.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ASSERT_EQ(QLocale().toString(QDate(2020, 3, 5), QLocale::ShortFormat), QStringLiteral("05.03.2020"));
    setup.SetExportFileNames(QStringLiteral("Vantora_Warstwy"), true, QDateTime(QDate(2020, 3, 5), QTime(14, 7, 9)));
    // The stamp is the short date and time with separators removed, after an underscore:
    // 05.03.2020 and 14:07:09 give 05032020_140709.
    EXPECT_EQ(exports.pdf.fileName, QStringLiteral("Vantora_Warstwy_05032020_140709.pdf"));
    EXPECT_EQ(exports.tiff.fileName, QStringLiteral("Vantora_Warstwy_05032020_140709.tiff"));
}

// No fixture here: a default-constructed setup with only the PDF export attached must leave that
// export untouched through all three calls.
TEST(ReportSetupUnset, NothingHappensWithoutTheSettings) {
    ReportExports exports;
    TOrbAplMainFrSetVariable setup;
    setup.frxPDFExport = &exports.pdf;
    setup.SetReportTitle(QStringLiteral("T"), QString());
    setup.SetExportFileNames(QStringLiteral("B"), false);
    setup.InitExports();
    EXPECT_TRUE(exports.pdf.title.isEmpty());
    EXPECT_TRUE(exports.pdf.fileName.isEmpty());
    EXPECT_TRUE(exports.pdf.author.isEmpty());
}

}  // namespace
