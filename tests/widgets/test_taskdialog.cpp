/*
 * Drives TaskDialog with a Polish confirmation message. The tests check that every field reaches
 * its widget, that the details toggle expands and collapses the dialog, that Enter and Escape pick
 * the right answer, that links go to a per-message handler or else to the desktop URL handler, and
 * how the text is escaped. UrlCatcher registers itself as the desktop URL handler for one scheme
 * and records each URL it is asked to open. PolishUi switches the default locale so captions come
 * out in Polish. Both undo their change when destroyed.
 */
#include "widgets/TaskDialog.h"

#include "ModalDriver.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantora;
using vantora::widgets::TaskDialog;

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QString& scheme) : scheme_(scheme) {
        // The handler is called by slot name, so open must stay a slot that takes a QUrl.
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Unregistered on destruction, so later code no longer reaches this object for the scheme.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(scheme_); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }

private:
    QString scheme_;
};

struct PolishUi {
    // Default-constructed before the constructor body runs, so it holds the previous default
    // locale, which the destructor then restores.
    QLocale saved;
    PolishUi() { QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland)); }
    ~PolishUi() { QLocale::setDefault(saved); }
};

// A Confirmation message with Yes and No, Yes as default and expanded text present. Tests copy it
// and change single fields.
ui::Message PasswordQuestion() {
    ui::Message m;
    m.type = ui::MsgType::Confirmation;
    m.caption = "Vantora";
    m.title = "Zmiana danych użytkownika - zmiana hasła";
    m.text = "Wpisane zostało nowe hasło. Zapisać je do bazy ?";
    m.expandedText = "Jeżeli zapiszesz nowe hasło w bazie, będzie ono wymagane do kolejnego logowania.";
    m.buttons = ui::BtnYes | ui::BtnNo;
    m.defaultButton = ui::BtnYes;
    return m;
}

// Clicks inside a label whose whole text is one link.
void ClickLink(QLabel* label) {
    // An x of 8 and a y just past half the line height land on the first characters of the first
    // line, and those are part of the link when the whole text is one link.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(8, label->fontMetrics().height() / 2 + 1));
}

}  // namespace

TEST(TaskDialog, ShowsEveryPartOfTheMessage) {
    PolishUi polish;
    TaskDialog dialog;
    dialog.setMessage(PasswordQuestion());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Vantora");
    EXPECT_EQ(dialog.titleLabel()->text(), "Zmiana danych użytkownika - zmiana hasła");
    EXPECT_TRUE(dialog.titleLabel()->isVisible());
    EXPECT_EQ(dialog.textLabel()->text(), "Wpisane zostało nowe hasło. Zapisać je do bazy ?");
    EXPECT_FALSE(dialog.findChild<QLabel*>("icon")->pixmap().isNull());
    ASSERT_NE(dialog.button(ui::BtnYes), nullptr);
    ASSERT_NE(dialog.button(ui::BtnNo), nullptr);
    EXPECT_EQ(dialog.button(ui::BtnOk), nullptr);
    // The ampersand marks the mnemonic letter. The caption follows the Polish locale that PolishUi
    // set.
    EXPECT_EQ(dialog.button(ui::BtnYes)->text(), "&Tak");
    // Common buttons keep the Windows order whatever the set's bit order.
    EXPECT_LT(dialog.button(ui::BtnYes)->x(), dialog.button(ui::BtnNo)->x());
}

TEST(TaskDialog, DetailsToggleShowsAndHidesTheExpandedText) {
    PolishUi polish;
    TaskDialog dialog;
    dialog.setMessage(PasswordQuestion());
    dialog.show();
    QAbstractButton* details = dialog.detailsButton();
    ASSERT_TRUE(details->isVisible());
    EXPECT_FALSE(dialog.expandedLabel()->isVisible());
    EXPECT_EQ(details->text(), "Pokaż szczegóły");
    // Recorded after show, so the collapsed height is the laid-out one.
    const int collapsedHeight = dialog.height();

    QTest::mouseClick(details, Qt::LeftButton);
    EXPECT_TRUE(dialog.detailsExpanded());
    EXPECT_TRUE(dialog.expandedLabel()->isVisible());
    EXPECT_EQ(dialog.expandedLabel()->text(), PasswordQuestion().expandedText);
    EXPECT_EQ(details->text(), "Ukryj szczegóły");
    EXPECT_GT(dialog.height(), collapsedHeight);

    QTest::mouseClick(details, Qt::LeftButton);
    EXPECT_FALSE(dialog.expandedLabel()->isVisible());
    // Collapsing must return to exactly the first height, not just shrink.
    EXPECT_EQ(dialog.height(), collapsedHeight);

    ui::Message plain = PasswordQuestion();
    plain.expandedText.clear();
    // Reusing the same dialog shows that setMessage also hides the toggle when the new message has
    // no expanded text.
    dialog.setMessage(plain);
    EXPECT_FALSE(details->isVisible());
}

TEST(TaskDialog, DefaultButtonAnswersEnter) {
    // Each case pairs the offered buttons and the requested default with the button that Enter
    // should return. With no default requested for Ok and Cancel, Ok is expected.
    const struct {
        ui::Buttons buttons;
        ui::Button defaultButton, expected;
    } cases[] = {
        {ui::BtnYes | ui::BtnNo, ui::BtnYes, ui::BtnYes},
        {ui::BtnYes | ui::BtnNo, ui::BtnNo, ui::BtnNo},
        {ui::BtnOk | ui::BtnCancel, ui::BtnNone, ui::BtnOk},
        {ui::BtnClose, ui::BtnYes, ui::BtnClose},  // a default not offered: the first button
    };
    for (const auto& c : cases) {
        TaskDialog dialog;
        ui::Message m = PasswordQuestion();
        m.buttons = c.buttons;
        m.defaultButton = c.defaultButton;
        dialog.setMessage(m);
        // The callback is given a widget that must be this dialog. It checks the default button
        // and focus there, then presses Return, which lets run return.
        test::ModalDriver driver{[&](QWidget* modal) {
            ASSERT_EQ(modal, &dialog);
            // Casts to QPushButton so isDefault can be checked on the returned button.
            auto* expected = static_cast<QPushButton*>(dialog.button(c.expected));
            EXPECT_TRUE(expected->isDefault());
            EXPECT_EQ(dialog.focusWidget(), expected);
            QTest::keyClick(&dialog, Qt::Key_Return);
        }};
        // The button name is streamed so that a failure shows which case broke.
        EXPECT_EQ(dialog.run(), c.expected) << ui::buttonName(c.expected).toStdString();
    }
}

TEST(TaskDialog, EscapeCancelsOnlyACancellableDialog) {
    TaskDialog dialog;
    ui::Message m = PasswordQuestion();
    dialog.setMessage(m);
    dialog.show();
    // With Yes and No and allowCancel unset, Escape must neither close the dialog nor record an
    // answer.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.chosen(), ui::BtnNone);

    m.buttons = ui::BtnClose;
    m.allowCancel = true;
    dialog.setMessage(m);
    // The same shown dialog now allows cancelling, so Escape closes it and reports Cancel, even
    // though only Close is offered.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.chosen(), ui::BtnCancel);
}

TEST(TaskDialog, LinksGoToTheHandlerOrToTheSystem) {
    // Registered for https for the whole test, so any desktop open of the link is recorded here.
    UrlCatcher system("https");
    ui::Message m;
    m.title = "Pomoc";
    m.text = "<a href=\"https://example.org/pomoc\">Strona pomocy programu</a>";
    m.linksEnabled = true;
    m.buttons = ui::BtnClose;

    TaskDialog toSystem;
    toSystem.setMessage(m);
    toSystem.show();
    QSignalSpy activated(&toSystem, &TaskDialog::linkActivated);
    ClickLink(toSystem.textLabel());
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toString(), "https://example.org/pomoc");
    // With no onLink set, the dialog both emits linkActivated and passes the URL to the desktop
    // handler.
    ASSERT_EQ(system.opened.size(), 1);
    EXPECT_EQ(system.opened[0], QUrl("https://example.org/pomoc"));

    QStringList handled;
    // Captures handled by reference. The handler is only reached while handled is alive in this
    // scope.
    m.onLink = [&](const QString& url) { handled << url; };
    TaskDialog toHandler;
    toHandler.setMessage(m);
    toHandler.show();
    ClickLink(toHandler.textLabel());
    EXPECT_EQ(handled, QStringList{"https://example.org/pomoc"});
    EXPECT_EQ(system.opened.size(), 1);  // the handler took it instead
}

TEST(TaskDialog, TextsAreShownAsWrittenExceptLinks) {
    ui::Message m;
    // Holds a literal '<', tags and a CRLF pair, to check that none of them is interpreted.
    m.text = "a < b, <b>nie pogrubione</b>\r\ndruga linia";
    TaskDialog plain;
    plain.setMessage(m);
    EXPECT_EQ(plain.textLabel()->textFormat(), Qt::PlainText);
    // CRLF comes out as a single newline.
    EXPECT_EQ(plain.textLabel()->text(), "a < b, <b>nie pogrubione</b>\ndruga linia");

    m.linksEnabled = true;
    // The ampersand in the query must come out escaped inside the href as well.
    m.text += " <a href=\"https://example.org/?a=1&b=2\">link</a>";
    TaskDialog linked;
    linked.setMessage(m);
    EXPECT_EQ(linked.textLabel()->textFormat(), Qt::RichText);
    // With links on, all text outside the anchor is escaped, the newline becomes <br>, and the
    // anchor is kept.
    EXPECT_EQ(linked.textLabel()->text(),
              "a &lt; b, &lt;b&gt;nie pogrubione&lt;/b&gt;<br>druga linia "
              "<a href=\"https://example.org/?a=1&amp;b=2\">link</a>");
}

#include "test_taskdialog.moc"
