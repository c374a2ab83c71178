/*
 * Checks Localizer, which keeps one re-caption callback per registered object and looks texts up
 * through the function given to SetLookup. SetLocale calls every live callback when the locale
 * changes, and Announce calls them unconditionally. The tests cover duplicate registration,
 * repeated locales, ids the lookup lacks, and objects destroyed before or during a round of
 * callbacks. They also cover Unregister and CommandRegistry captions that follow a text id.
 */
#include "widgets/CommandRegistry.h"
#include "widgets/Localizer.h"

#include <QHash>
#include <QLabel>
#include <QPair>

#include <gtest/gtest.h>

#include <memory>

using namespace vantora::widgets;

namespace {

// A lookup keyed by id and locale number; QHash::value returns an empty QString for any pair it
// lacks.
Localizer::TextLookup Table() {
    static const QHash<QPair<QString, int>, QString> texts = {
        {{QStringLiteral("Tab_Main"), 1045}, QStringLiteral("DANE")},
        {{QStringLiteral("Tab_Main"), 1033}, QStringLiteral("DATA")},
        {{QStringLiteral("AcExit"), 1045}, QStringLiteral("Koniec")},
        {{QStringLiteral("AcExit"), 1033}, QStringLiteral("Finish")},
    };
    return [](const QString& id, int locale) { return texts.value({id, locale}); };
}

}  // namespace

TEST(Localizer, ReappliesCaptionsWhenTheLocaleChanges) {
    Localizer localizer;
    localizer.SetLookup(Table());
    QLabel label;
    int calls = 0;
    const auto retranslate = [&] {
        ++calls;
        label.setText(localizer.Text(QStringLiteral("Tab_Main")));
    };
    // Registering the same object a second time adds no second callback.
    localizer.Register(&label, retranslate);
    localizer.Register(&label, retranslate);  // twice is once
    EXPECT_EQ(localizer.RegisteredCount(), 1);
    const struct {
        int locale;
        QString text;
        int calls;
    } steps[] = {{1033, "DATA", 1}, {1033, "DATA", 1}, {1045, "DANE", 2}, {1033, "DATA", 3}};
    for (const auto& s : steps) {
        localizer.SetLocale(s.locale);
        EXPECT_EQ(label.text(), s.text) << s.locale;
        EXPECT_EQ(calls, s.calls) << s.locale;
        EXPECT_EQ(localizer.Locale(), s.locale);
    }
    // An id the table lacks reads as itself.
    EXPECT_EQ(localizer.Text(QStringLiteral("NoSuchId")), "NoSuchId");
    // Announce calls the callbacks even though the locale is unchanged, bringing the count to 4.
    localizer.Announce();
    EXPECT_EQ(calls, 4);
}

TEST(Localizer, ForgetsDestroyedAndUnregisteredWindows) {
    Localizer localizer;
    localizer.SetLookup(Table());
    QStringList heard;
    auto first = std::make_unique<QLabel>();
    auto second = std::make_unique<QLabel>();
    QLabel* firstRaw = first.get();
    localizer.Register(first.get(), [&heard, firstRaw] { heard << QStringLiteral("first:") + firstRaw->text(); });
    localizer.Register(second.get(), [&heard] { heard << QStringLiteral("second"); });
    first.reset();  // the callback would touch a deleted label if it ran
    // The destroyed label drops out without any Unregister call.
    EXPECT_FALSE(localizer.IsRegistered(firstRaw));
    EXPECT_EQ(localizer.RegisteredCount(), 1);
    localizer.SetLocale(1033);
    EXPECT_EQ(heard, QStringList({"second"}));
    localizer.Unregister(second.get());
    localizer.SetLocale(1045);
    EXPECT_EQ(heard, QStringList({"second"}));
    EXPECT_EQ(localizer.RegisteredCount(), 0);
}

// A window closed by another window's re-captioning is not called any more.
TEST(Localizer, WindowsClosedDuringTheAnnouncementAreSkipped) {
    Localizer localizer;
    auto closer = std::make_unique<QObject>();
    auto closed = std::make_unique<QObject>();
    bool closedCalled = false;
    // closer's callback deletes closed, so the expectation holds only if closer's callback runs
    // first. The deleted object's callback must then be skipped within the same round.
    localizer.Register(closer.get(), [&] { closed.reset(); });
    localizer.Register(closed.get(), [&] { closedCalled = true; });
    localizer.SetLocale(1033);
    EXPECT_FALSE(closedCalled);
    EXPECT_EQ(localizer.RegisteredCount(), 1);
}

// Commands with a text id follow the locale; the others keep their caption.
TEST(Localizer, CommandCaptionsFromTextIds) {
    Localizer localizer;
    localizer.SetLookup(Table());
    QWidget window;
    CommandRegistry commands(&window);
    // Only exit has a text id, so Retranslate looks up AcExit for it; colours keeps its caption.
    QAction* exit = commands.Register(
        {.id = QStringLiteral("AcSystem_Koniec"), .caption = QStringLiteral("Koniec"), .textId = QStringLiteral("AcExit")});
    QAction* colours = commands.Register(
        {.id = QStringLiteral("AcSlownik_DsWarMapKolor"), .caption = QStringLiteral("Mapowanie kolorów")});
    // The window's callback hands localizer.Text to Retranslate as the lookup.
    localizer.Register(&window, [&] { commands.Retranslate([&](const QString& id) { return localizer.Text(id); }); });
    localizer.SetLocale(1033);
    EXPECT_EQ(exit->text(), "Finish");
    EXPECT_EQ(colours->text(), "Mapowanie kolorów");
    localizer.SetLocale(1045);
    EXPECT_EQ(exit->text(), "Koniec");
}
