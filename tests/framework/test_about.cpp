/*
 * Tests the about box. A Settings fixture fills a TOrbAplMain with a program file in a sandbox, a
 * GUID and contact values. WithAbout then shows the form through a scripted prompter and hands it
 * to a check callback. The checks cover the captions in both languages, the fields read from the
 * settings, copying the Id to the clipboard, and which labels open addresses. UrlCatcher records
 * those URLs so nothing is launched.
 */
#include "framework/OrbAplMain.h"
#include "framework/ui/OrbToolsAbout.h"
#include "widgets/LinkLabel.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantora;

namespace {

// Registers itself as the desktop URL handler for http, https and mailto, so link activations land
// in opened instead of starting an external program. The destructor removes the handlers so later
// tests are unaffected.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlCatcher() override {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;
public slots:
    // Called by name through the "open" string given to setUrlHandler, so it must stay a slot
    // taking a QUrl.
    void open(const QUrl& url) { opened.append(url); }
};

// Each test gets its own registry and sandbox home, so SetValue calls in one test do not carry
// over to another.
struct Settings {
    test::SandboxHome home;
    TOrbAplMain apl{std::make_shared<reg::Registry>()};
    Settings() {
        apl.SetProgramFile(home.file("bin/vantora"));
        apl.SetAplGUID("773A3F23-A2A1-4A40-8B87-6A37291CDB6F");
        apl.SetValue("HTTPMain", "www.example.pl");
        apl.SetValue("HTTPMainEmail", "biuro@example.pl");
        apl.SetValue("HTTPMainPhone", "+48 12 345 67 89");
        apl.SetValue("HTTPMainAdress", "ul. Długa 1, 30-001 Kraków");
    }
};

// Shows the about box through a scripted prompter and hands the form to check.
void WithAbout(TOrbAplMain& apl, const std::function<void(TF_OrbToolsAbout&)>& check) {
    ui::ScriptedPrompter prompter;
    bool ran = false;
    // Stands in for running the modal dialog: it shows the form, runs the check and reports
    // Accepted. ran proves the prompter really called it.
    prompter.answerForm([&](QDialog& form) {
        auto* about = qobject_cast<TF_OrbToolsAbout*>(&form);
        EXPECT_NE(about, nullptr);
        if (about) {
            about->show();
            check(*about);
        }
        ran = true;
        return int(QDialog::Accepted);
    });
    TOrbToolsAbout tools;
    tools.OrbMain = &apl;
    tools.ShowAbout(prompter);
    EXPECT_TRUE(ran);
    EXPECT_EQ(prompter.formsRun, 1);
}

}  // namespace

TEST(OrbToolsAbout, ShowsEveryFieldFromTheSettings) {
    Settings s;
    WithAbout(s.apl, [&](TF_OrbToolsAbout& about) {
        EXPECT_EQ(about.windowTitle(), "O programie");
        ASSERT_EQ(about.Pages()->count(), 1);
        EXPECT_EQ(about.Pages()->tabText(0), "Informacje");
        EXPECT_EQ(about.CloseButton()->text(), "Zamknij");
        EXPECT_EQ(about.ProgramName()->text(), s.apl.AplName());
        EXPECT_EQ(about.findChild<QLabel*>("ProducerCaption")->text(), "Producent programu:");
        EXPECT_EQ(about.Producer()->text(), "OrbVantora");
        EXPECT_EQ(about.Version()->text(), "Wersja programu: " + test::projectVersionText());
        EXPECT_EQ(about.findChild<QLabel*>("IdCaption")->text(), "Id");
        EXPECT_EQ(about.Id()->text(), "773A3F23-A2A1-4A40-8B87-6A37291CDB6F");
        EXPECT_EQ(about.WebSite()->text(), "www.example.pl");
        EXPECT_EQ(about.Email()->text(), "biuro@example.pl");
        EXPECT_EQ(about.Phone()->text(), "+48 12 345 67 89");
        EXPECT_EQ(about.Address()->text(), "ul. Długa 1, 30-001 Kraków");
    });
}

TEST(OrbToolsAbout, EnglishTexts) {
    Settings s;
    // Only the Locale setting changes here, so the version line must keep the same version text
    // behind a translated prefix.
    s.apl.SetValue("Locale", 1033);
    WithAbout(s.apl, [&](TF_OrbToolsAbout& about) {
        EXPECT_EQ(about.windowTitle(), "About");
        EXPECT_EQ(about.Pages()->tabText(0), "Information");
        EXPECT_EQ(about.CloseButton()->text(), "Close");
        EXPECT_EQ(about.Version()->text(), "Program version: " + test::projectVersionText());
    });
}

TEST(OrbToolsAbout, ClicksCopyTheIdAndOpenTheAddresses) {
    Settings s;
    UrlCatcher shell;
    WithAbout(s.apl, [&](TF_OrbToolsAbout& about) {
        // Clearing first makes sure the expected text comes from the click on the Id label.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(about.Id(), Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "773A3F23-A2A1-4A40-8B87-6A37291CDB6F");

        // The web site is clicked and the email is activated with Space. Clicks on phone and
        // address must add nothing, so exactly two URLs are recorded, and the site gains an http
        // scheme.
        QTest::mouseClick(about.WebSite(), Qt::LeftButton);
        QTest::keyClick(about.Email(), Qt::Key_Space);
        // Phone and address are plain texts.
        QTest::mouseClick(about.Phone(), Qt::LeftButton);
        QTest::mouseClick(about.Address(), Qt::LeftButton);
        ASSERT_EQ(shell.opened.size(), 2);
        EXPECT_EQ(shell.opened[0], QUrl("http://www.example.pl"));
        EXPECT_EQ(shell.opened[1], QUrl("mailto:biuro@example.pl"));
    });
}

TEST(OrbToolsAbout, EmptyAddressesOpenNothing) {
    Settings s;
    s.apl.SetValue("HTTPMain", "");
    s.apl.SetValue("HTTPMainEmail", "");
    UrlCatcher shell;
    WithAbout(s.apl, [&](TF_OrbToolsAbout& about) {
        QTest::mouseClick(about.WebSite(), Qt::LeftButton);
        QTest::mouseClick(about.Email(), Qt::LeftButton);
        EXPECT_TRUE(shell.opened.isEmpty());
    });
}

TEST(OrbToolsAbout, CloseButtonClosesTheForm) {
    Settings s;
    // Built directly, without a prompter, to check that the close button hides the form and sets
    // its result to Accepted.
    TF_OrbToolsAbout form;
    form.OrbMain = &s.apl;
    form.show();
    QTest::mouseClick(form.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

#include "test_about.moc"
