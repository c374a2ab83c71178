/*
 * Checks the Ribbon, its ApplicationMenu and its ScreenTips, built over a CommandRegistry in which
 * each command is a QAction that buttons, menu rows and shortcuts bind to. RibbonWindow registers
 * thirteen commands with user levels and some shortcuts, and puts a ribbon and a line edit in one
 * window. It builds three tabs with groups, an empty group and a quick-access command; the
 * handlers only count runs per id. The tests cover binding to actions, hiding as actions hide,
 * rights by user level, shortcuts, keyboard navigation with key tips, idle painting, the menu's
 * rows, submenus, separators and recent files, hover ending, and tooltips.
 */
#include "widgets/ApplicationMenu.h"
#include "widgets/CommandRegistry.h"
#include "widgets/Glyphs.h"
#include "widgets/Ribbon.h"

#include "PaintCounter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vantora::widgets;

namespace {

// A window like the main one: three tabs, one of them for administrators,
// groups with large caption-less buttons, an empty group and quick access.
struct RibbonWindow {
    // Constructed first, since commands takes its address, and destroyed last; the ribbon and edit
    // are its children.
    QWidget window;
    CommandRegistry commands{&window};
    Ribbon* ribbon = nullptr;
    QLineEdit* edit = nullptr;
    // The number of handler runs per command id, read by the tests to see what a click or key ran.
    QMap<QString, int> runs;

    RibbonWindow() {
        const struct {
            const char* id;
            const char* caption;
            // In RightsByUserLevel, level 100 commands vanish below 100. Level 1 commands vanish
            // at -5, while kLevelAlways keeps AcExit visible even then.
            int level;
            QKeySequence key;
        } defs[] = {
            {"AcRead", "Czytaj dane z rysunku", 1, QKeySequence(Qt::CTRL | Qt::Key_D)},
            {"AcEdit", "Edytuj dane", 1, QKeySequence(Qt::CTRL | Qt::Key_E)},
            {"AcShow", "Pokaż na rysunku", 1, {}},
            {"AcWrite", "Wczytaj na rysunek", 1, {}},
            {"AcExport", "Eksport (XLS)", 1, {}},
            {"AcMapColour", "Mapowanie kolorów", 100, {}},
            {"AcMapLine", "Mapowanie typów linii", 100, QKeySequence(Qt::CTRL | Qt::Key_M)},
            {"AcLayers", "Warstwy", 1, {}},
            {"AcBlocks", "Bloki opisowe", 1, {}},
            {"AcConfig", "Konfiguracja bazy", 100, {}},
            {"AcMyData", "Moje dane", 1, {}},
            {"AcUsers", "Użytkownicy", 100, {}},
            {"AcExit", "Koniec", kLevelAlways, {}},
        };
        for (const auto& s : defs) {
            const QString id = QString::fromUtf8(s.id);
            // Each handler captures this and a copy of its id, so the click or key increments the
            // right counter.
            commands.Register({.id = id, .caption = QString::fromUtf8(s.caption), .icon = GlyphIcon(Glyph::Document),
                               .shortcut = s.key, .level = s.level, .handler = [this, id] { ++runs[id]; }});
        }
        ribbon = new Ribbon(&commands, &window);
        edit = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(ribbon);
        layout->addWidget(edit);

        RibbonTab* data = ribbon->AddTab(QStringLiteral("Main"), QStringLiteral("DANE"));
        RibbonGroup* drawing = data->AddGroup(QStringLiteral("Drawing"), QStringLiteral("Dane rysunkowe"));
        // The false argument gives a large button without a caption, as ShowsCaption confirms
        // below.
        drawing->AddLarge(QStringLiteral("AcRead"), false);
        drawing->AddLarge(QStringLiteral("AcEdit"), false);
        drawing->AddSmall(QStringLiteral("AcShow"));
        drawing->AddSmall(QStringLiteral("AcWrite"));
        // A group with no buttons, kept as a gap while its tab shows anything else.
        data->AddEmptyGroup(QStringLiteral("Gap"));
        data->AddGroup(QStringLiteral("Export"), QStringLiteral("Eksport"))->AddLarge(QStringLiteral("AcExport"));

        RibbonTab* dict = ribbon->AddTab(QStringLiteral("Dict"), QStringLiteral("SŁOWNIKI"));
        RibbonGroup* map = dict->AddGroup(QStringLiteral("Map"), QStringLiteral("Mapowanie"));
        map->AddLarge(QStringLiteral("AcMapColour"));
        map->AddLarge(QStringLiteral("AcMapLine"));
        // The Map group is offered only at level 100 or higher.
        map->SetMinimumLevel(100);
        RibbonGroup* main = dict->AddGroup(QStringLiteral("DictMain"), QStringLiteral("Słowniki"));
        main->AddLarge(QStringLiteral("AcLayers"));
        main->AddSmall(QStringLiteral("AcBlocks"));

        RibbonTab* admin = ribbon->AddTab(QStringLiteral("Admin"), QStringLiteral("ADMINISTRACJA"));
        admin->AddGroup(QStringLiteral("Config"), QStringLiteral("Konfiguracja"))->AddLarge(QStringLiteral("AcConfig"));
        RibbonGroup* user = admin->AddGroup(QStringLiteral("User"), QStringLiteral("Użytkownik"));
        user->AddLarge(QStringLiteral("AcMyData"));
        user->AddLarge(QStringLiteral("AcUsers"));
        // The whole Admin tab needs level 100.
        admin->SetMinimumLevel(100);

        ribbon->AddQuickAccess(QStringLiteral("AcExit"));
        window.resize(1000, 300);
    }

    // Focus starts in the edit so the keyboard tests can check it returns there. The result is
    // false if the window never becomes active.
    bool Show() {
        window.show();
        window.activateWindow();
        edit->setFocus();
        return QTest::qWaitForWindowActive(&window);
    }
    QAction* Act(const char* id) const { return commands.Action(QString::fromLatin1(id)); }
    // The first button bound to the command's action, or null when it has none.
    RibbonButton* Button(const char* id) const {
        const auto buttons = ribbon->ButtonsFor(Act(id));
        return buttons.isEmpty() ? nullptr : buttons.first();
    }
    bool GroupShown(const char* id) const { return !ribbon->Group(QString::fromLatin1(id))->isHidden(); }
    bool TabShown(const char* id) const { return ribbon->IsTabShown(QString::fromLatin1(id)); }
    // Keys go where a person's keys would: to the widget with the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The window takes the key when nothing has focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, key, modifiers);
    }
};

}  // namespace

TEST(Ribbon, BuiltFromTheRegistryAndBoundToActions) {
    RibbonWindow w;
    QStringList tabs, captions;
    for (RibbonTab* tab : w.ribbon->Tabs()) {
        tabs << tab->Id();
        captions << tab->Caption();
    }
    EXPECT_EQ(tabs, QStringList({"Main", "Dict", "Admin"}));
    EXPECT_EQ(captions, QStringList({"DANE", "SŁOWNIKI", "ADMINISTRACJA"}));
    QStringList groups;
    for (RibbonGroup* g : w.ribbon->Tab(QStringLiteral("Main"))->Groups()) groups << g->Id();
    EXPECT_EQ(groups, QStringList({"Drawing", "Gap", "Export"}));
    EXPECT_EQ(w.ribbon->Group(QStringLiteral("Drawing"))->Caption(), "Dane rysunkowe");

    // Each registered command has one button in the ribbon, bound to its action.
    for (const char* id : {"AcRead", "AcEdit", "AcShow", "AcWrite", "AcExport", "AcLayers", "AcUsers", "AcExit"}) {
        RibbonButton* b = w.Button(id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_EQ(b->action(), w.Act(id));
        EXPECT_EQ(w.ribbon->ButtonsFor(w.Act(id)).size(), 1) << id;
    }
    EXPECT_FALSE(w.Button("AcRead")->ShowsCaption());
    EXPECT_TRUE(w.Button("AcExport")->ShowsCaption());
    EXPECT_EQ(w.Button("AcShow")->ButtonSize(), RibbonButton::Size::Small);
    // The single quick-access button is bound to AcExit.
    EXPECT_EQ(w.ribbon->QuickAccessButtons().value(0)->action(), w.Act("AcExit"));

    // The button follows the action: caption, enabled, checkable and checked.
    QAction* show = w.Act("AcShow");
    // Text, enabled, checkable and checked state all pass from the action to its button.
    show->setText(QStringLiteral("Show on drawing"));
    EXPECT_EQ(w.Button("AcShow")->text(), "Show on drawing");
    show->setEnabled(false);
    EXPECT_FALSE(w.Button("AcShow")->isEnabled());
    show->setEnabled(true);
    show->setCheckable(true);
    show->setChecked(true);
    EXPECT_TRUE(w.Button("AcShow")->isChecked());
    // A click runs the command's handler once.
    ASSERT_TRUE(w.Show());
    // The click needs the shown window, and it runs the handler exactly once.
    QTest::mouseClick(w.Button("AcExport"), Qt::LeftButton);
    EXPECT_EQ(w.runs.value("AcExport"), 1);
    // Registering an id again keeps the first command.
    EXPECT_EQ(w.commands.Register({.id = QStringLiteral("AcExport"), .caption = QStringLiteral("other")}),
              w.Act("AcExport"));
    EXPECT_EQ(w.Act("AcExport")->text(), "Eksport (XLS)");
}

// Hiding actions hides their buttons, then the group once nothing in it is
// left, then the tab once all its groups are gone; showing brings them back.
TEST(Ribbon, HiddenActionsHideButtonsGroupsAndTabs) {
    RibbonWindow w;
    ASSERT_TRUE(w.Show());
    QAction* layers = w.Act("AcLayers");
    QAction* blocks = w.Act("AcBlocks");
    QAction* mapColour = w.Act("AcMapColour");
    QAction* mapLine = w.Act("AcMapLine");
    mapColour->setVisible(false);
    EXPECT_TRUE(w.Button("AcMapColour")->isHidden());
    EXPECT_TRUE(w.GroupShown("Map"));
    mapLine->setVisible(false);
    // Map hides once both of its buttons are hidden, not after the first.
    EXPECT_FALSE(w.GroupShown("Map"));
    EXPECT_TRUE(w.TabShown("Dict"));
    layers->setVisible(false);
    EXPECT_TRUE(w.GroupShown("DictMain"));
    blocks->setVisible(false);
    EXPECT_FALSE(w.GroupShown("DictMain"));
    // With both of its groups hidden, the Dict tab hides too.
    EXPECT_FALSE(w.TabShown("Dict"));
    blocks->setVisible(true);
    // Showing one command brings back its group and tab.
    EXPECT_TRUE(w.GroupShown("DictMain"));
    EXPECT_TRUE(w.TabShown("Dict"));

    // An empty group stays as a gap while its tab shows anything.
    for (const char* id : {"AcRead", "AcEdit", "AcShow", "AcWrite"}) w.Act(id)->setVisible(false);
    EXPECT_FALSE(w.GroupShown("Drawing"));
    EXPECT_TRUE(w.GroupShown("Gap"));
    EXPECT_TRUE(w.TabShown("Main"));
    w.Act("AcExport")->setVisible(false);
    // Main hides although its empty Gap group remains, because an empty group alone does not keep
    // a tab shown.
    EXPECT_FALSE(w.TabShown("Main"));
    // The current tab moves to one that is still offered.
    EXPECT_EQ(w.ribbon->CurrentTabId(), "Dict");
    // A tab hidden by the window stays hidden whatever it holds.
    w.Act("AcExport")->setVisible(true);
    // A forced-hidden tab stays hidden while its commands are visible, and shows again when the
    // force is lifted.
    w.ribbon->Tab(QStringLiteral("Main"))->SetForcedHidden(true);
    EXPECT_FALSE(w.TabShown("Main"));
    w.ribbon->Tab(QStringLiteral("Main"))->SetForcedHidden(false);
    EXPECT_TRUE(w.TabShown("Main"));
}

TEST(Ribbon, RightsByUserLevel) {
    const struct {
        int level;
        QStringList tabs;
        QStringList groups;    // shown groups of the dictionary tab
        QStringList commands;  // visible commands among the level-restricted ones
    } cases[] = {
        {20, {"Main", "Dict"}, {"DictMain"}, {"AcLayers", "AcMyData", "AcExit"}},
        {99, {"Main", "Dict"}, {"DictMain"}, {"AcLayers", "AcMyData", "AcExit"}},
        {100,
         {"Main", "Dict", "Admin"},
         {"Map", "DictMain"},
         {"AcMapColour", "AcMapLine", "AcLayers", "AcConfig", "AcMyData", "AcUsers", "AcExit"}},
        {-5, {}, {}, {"AcExit"}},
    };
    RibbonWindow w;
    ASSERT_TRUE(w.Show());
    for (const auto& c : cases) {
        // The levels are applied in turn on one window, so raising and lowering the level must
        // also restore what was hidden. Going from 20 through 99 to 100 and then -5, the -5 case
        // hides even level 1 commands and every tab.
        w.commands.ApplyRights(c.level);
        QStringList tabs, groups, commands;
        for (RibbonTab* tab : w.ribbon->Tabs())
            if (w.ribbon->IsTabShown(tab->Id())) tabs << tab->Id();
        for (RibbonGroup* g : w.ribbon->Tab(QStringLiteral("Dict"))->Groups())
            if (!g->isHidden()) groups << g->Id();
        for (const char* id : {"AcMapColour", "AcMapLine", "AcLayers", "AcConfig", "AcMyData", "AcUsers", "AcExit"})
            if (w.Act(id)->isVisible()) commands << QString::fromLatin1(id);
        EXPECT_EQ(tabs, c.tabs) << c.level;
        EXPECT_EQ(groups, c.groups) << c.level;
        EXPECT_EQ(commands, c.commands) << c.level;
    }
}

TEST(Ribbon, ShortcutsRunHandlersOnlyForAllowedCommands) {
    RibbonWindow w;
    ASSERT_TRUE(w.Show());
    // Keys go to the edit, and the window-wide shortcut Ctrl+D still reaches AcRead.
    QTest::keyClick(w.edit, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(w.runs.value("AcRead"), 1);
    QTest::keyClick(w.edit, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(w.runs.value("AcMapLine"), 1);
    // Level 20 hides the level 100 AcMapLine, and its Ctrl+M then runs nothing.
    w.commands.ApplyRights(20);
    QTest::keyClick(w.edit, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(w.runs.value("AcMapLine"), 1) << "a hidden command keeps its key to itself";
    // Hidden with its whole tab away, a command's key still works when allowed.
    w.ribbon->Tab(QStringLiteral("Main"))->SetForcedHidden(true);
    QTest::keyClick(w.edit, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(w.runs.value("AcRead"), 2);
}

TEST(Ribbon, KeyboardAltArrowsAndEnter) {
    RibbonWindow w;
    ASSERT_TRUE(w.Show());
    ASSERT_EQ(QApplication::focusWidget(), w.edit);
    // Alt pressed and released alone enters tab mode.
    w.Key(Qt::Key_Alt);
    ASSERT_EQ(w.ribbon->Mode(), Ribbon::KeyMode::Tabs);
    // Key tips for the application button, the quick-access command and each tab.
    EXPECT_EQ(w.ribbon->KeyTipLabels().size(), 1 + 1 + 3);
    EXPECT_EQ(w.ribbon->KeyTipOf(w.ribbon->Tab(QStringLiteral("Dict"))), "S");
    // Right and Left move between tabs while in tab mode.
    w.Key(Qt::Key_Right);
    EXPECT_EQ(w.ribbon->CurrentTabId(), "Dict");
    w.Key(Qt::Key_Left);
    EXPECT_EQ(w.ribbon->CurrentTabId(), "Main");
    // Down enters command mode with the focus on the current tab's first button.
    w.Key(Qt::Key_Down);
    ASSERT_EQ(w.ribbon->Mode(), Ribbon::KeyMode::Commands);
    EXPECT_EQ(QApplication::focusWidget(), w.Button("AcRead"));
    w.Key(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), w.Button("AcEdit"));
    w.Key(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), w.Button("AcShow"));
    // Right, Right and then Left end on AcEdit, so Return runs AcEdit rather than AcShow.
    w.Key(Qt::Key_Left);
    w.Key(Qt::Key_Return);
    EXPECT_EQ(w.runs.value("AcEdit"), 1);
    // Running a command leaves key mode, removes the tips, and returns the focus to the edit.
    EXPECT_EQ(w.ribbon->Mode(), Ribbon::KeyMode::Off);
    EXPECT_TRUE(w.ribbon->KeyTipLabels().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w.edit) << "the focus goes back where it was";
    // Typing goes to the edit again, not to the ribbon.
    w.Key(Qt::Key_X);
    EXPECT_EQ(w.edit->text(), "x");
}

TEST(Ribbon, KeyboardKeyTipsAndEscape) {
    RibbonWindow w;
    ASSERT_TRUE(w.Show());
    w.Key(Qt::Key_Alt);
    w.Key(Qt::Key_S);  // the dictionary tab's key tip
    ASSERT_EQ(w.ribbon->CurrentTabId(), "Dict");
    ASSERT_EQ(w.ribbon->Mode(), Ribbon::KeyMode::Commands);
    // Commands of the tab got letters of their own captions.
    const QString blocks = w.ribbon->KeyTipOf(w.Button("AcBlocks"));
    EXPECT_EQ(blocks, "B");
    // Escape steps back one mode at a time, from commands to tabs and then off.
    w.Key(Qt::Key_Escape);
    EXPECT_EQ(w.ribbon->Mode(), Ribbon::KeyMode::Tabs);
    w.Key(Qt::Key_Escape);
    EXPECT_EQ(w.ribbon->Mode(), Ribbon::KeyMode::Off);
    EXPECT_EQ(QApplication::focusWidget(), w.edit);
    w.Key(Qt::Key_Alt);
    w.Key(Qt::Key_S);
    // Alt, S and then B reaches the Dict tab and runs AcBlocks by key tips alone.
    w.Key(Qt::Key_B);
    EXPECT_EQ(w.runs.value("AcBlocks"), 1);
    // Alt pressed with another key is no request for key tips.
    QTest::keyPress(w.edit, Qt::Key_Alt);
    QTest::keyClick(w.edit, Qt::Key_D, Qt::AltModifier);
    QTest::keyRelease(w.edit, Qt::Key_Alt);
    EXPECT_EQ(w.ribbon->Mode(), Ribbon::KeyMode::Off);
    // Alt a second time puts the tips away.
    w.Key(Qt::Key_Alt);
    w.Key(Qt::Key_Alt);
    EXPECT_EQ(w.ribbon->Mode(), Ribbon::KeyMode::Off);
}

// A window nobody touches must not keep a core busy repainting itself.
TEST(Ribbon, IdleRibbonStopsPainting) {
    RibbonWindow w;
    ASSERT_TRUE(w.Show());
    vantora::test::PaintCounter counter;  // the ribbon and everything in it
    w.ribbon->installEventFilter(&counter);
    for (QWidget* child : w.ribbon->findChildren<QWidget*>()) child->installEventFilter(&counter);
    QTest::qWait(100);  // the first show's paints settle
    counter.paints = 0;
    // After the settling pause, 200 ms of idleness must bring no paint events at all.
    QTest::qWait(200);
    EXPECT_EQ(counter.paints, 0);
}

TEST(ApplicationMenu, ItemsSubmenusSeparatorsAndFooter) {
    RibbonWindow w;
    ApplicationMenu* menu = w.ribbon->Menu();
    menu->AddAction(QStringLiteral("AcRead"));
    menu->AddSeparator();
    menu->AddAction(QStringLiteral("AcConfig"));
    menu->AddSeparator();
    QMenu* users = menu->AddSubmenu(QStringLiteral("Users"), QStringLiteral("Użytkownik"));
    users->addAction(w.Act("AcUsers"));
    users->addSeparator();
    users->addAction(w.Act("AcConfig"));
    menu->AddAction(QStringLiteral("AcExit"));
    // The footer button is separate from the rows and not counted among the items.
    QToolButton* footer = menu->AddFooterAction(QStringLiteral("AcExit"));
    ASSERT_TRUE(w.Show());
    w.ribbon->ShowApplicationMenu();
    ASSERT_TRUE(menu->isVisible());
    // The four items are AcRead, AcConfig, the Users submenu row and AcExit; separators are not
    // counted.
    EXPECT_EQ(menu->Items().size(), 4);
    // The first item is AcRead, so the click runs it.
    QTest::mouseClick(menu->Items().first(), Qt::LeftButton);
    EXPECT_EQ(w.runs.value("AcRead"), 1);
    EXPECT_FALSE(menu->isVisible()) << "running an item closes the menu";

    // Below level 100 the submenu has nothing left and goes, with a separator.
    w.commands.ApplyRights(20);
    // Queued events are processed before the check, so the row may hide through the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu->SubmenuButton(QStringLiteral("Users"))->isHidden());
    w.commands.ApplyRights(100);
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu->SubmenuButton(QStringLiteral("Users"))->isHidden());

    // Right on a submenu row opens it, with its first shown command active.
    w.ribbon->ShowApplicationMenu();
    MenuItemButton* usersRow = menu->SubmenuButton(QStringLiteral("Users"));
    usersRow->setFocus();
    // Right on a focused submenu row opens the submenu with its first shown action active.
    QTest::keyClick(usersRow, Qt::Key_Right);
    EXPECT_TRUE(users->isVisible());
    EXPECT_EQ(users->activeAction(), w.Act("AcUsers"));
    users->hide();
    menu->hide();

    w.ribbon->ShowApplicationMenu();
    // The footer button runs its command and closes the menu.
    QTest::mouseClick(footer, Qt::LeftButton);
    EXPECT_EQ(w.runs.value("AcExit"), 1);
    EXPECT_FALSE(menu->isVisible());
}

// Whether a row is drawn highlighted: an idle one paints nothing at its
// left edge, leaving the plain background a grab starts from.
bool Lit(QWidget* row, QPoint at) { return row->grab().toImage().pixelColor(at) != row->palette().color(QPalette::Window); }

// Counts the shown rows, items and recent files alike, whose pixel two points in at mid-height
// differs from the window colour.
int LitRows(ApplicationMenu* menu) {
    int lit = 0;
    for (MenuItemButton* row : menu->Items() + menu->RecentButtons())
        if (!row->isHidden() && Lit(row, QPoint(2, row->height() / 2))) ++lit;
    return lit;
}

TEST(ApplicationMenu, OneRowLitAndSubmenusOpenOnHover) {
    RibbonWindow w;
    ApplicationMenu* menu = w.ribbon->Menu();
    menu->AddAction(QStringLiteral("AcRead"));
    QMenu* users = menu->AddSubmenu(QStringLiteral("Users"), QStringLiteral("Użytkownik"));
    users->addAction(w.Act("AcUsers"));
    QMenu* system = menu->AddSubmenu(QStringLiteral("System"), QStringLiteral("System"));
    system->addAction(w.Act("AcConfig"));
    menu->AddAction(QStringLiteral("AcExit"));
    menu->SetRecentFiles({QStringLiteral("/tmp/a.dxf"), QStringLiteral("/tmp/b.dxf")});
    // The menu's default submenu delay is the one the style hints.
    const int styleDelay = menu->SubmenuDelay();
    EXPECT_EQ(styleDelay, menu->style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay, nullptr, menu));
    ASSERT_TRUE(w.Show());
    w.ribbon->ShowApplicationMenu();
    ASSERT_TRUE(menu->isVisible());
    MenuItemButton* usersRow = menu->SubmenuButton(QStringLiteral("Users"));
    MenuItemButton* systemRow = menu->SubmenuButton(QStringLiteral("System"));

    // With the usual delay the submenu waits for the mouse to rest.
    QTest::mouseMove(usersRow);
    // The lit row follows the mouse at once, even while the submenu is still waiting to open.
    EXPECT_EQ(menu->Current(), usersRow);
    EXPECT_FALSE(users->isVisible());
    // With no delay, hovering a submenu row opens it immediately in the steps below.
    menu->SetSubmenuDelay(0);

    // Each step acts, then names the single row expected lit and the submenu expected open, or
    // null for none.
    struct Step {
        const char* what;
        std::function<void()> act;
        MenuItemButton* lit;
        QMenu* open;
    } steps[] = {
        {"the mouse on a plain row", [&] { QTest::mouseMove(menu->Items().first()); }, menu->Items().first(), nullptr},
        {"the mouse on a submenu row", [&] { QTest::mouseMove(usersRow); }, usersRow, users},
        {"back over the menu from the open submenu",
         [&] {
             // The move goes to the open Users submenu at a point that lies over the System row,
             // as when the mouse leaves the submenu back onto the menu. Its local position is
             // mapped from that global point.
             QMouseEvent move(QEvent::MouseMove, users->mapFromGlobal(systemRow->mapToGlobal(QPoint(20, 10))),
                              systemRow->mapToGlobal(QPoint(20, 10)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(users, &move);
         },
         systemRow, system},
        {"the keyboard after the mouse", [&] { system->hide(); QTest::keyClick(menu, Qt::Key_Down); },
         menu->Items().last(), nullptr},
        {"the mouse on a recent file", [&] { QTest::mouseMove(menu->RecentButtons().at(1)); },
         menu->RecentButtons().at(1), nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(menu->Current(), step.lit);
        // Exactly one row is lit after every step, whether the mouse or the keyboard moved last.
        EXPECT_EQ(LitRows(menu), 1);
        EXPECT_TRUE(Lit(step.lit, QPoint(2, step.lit->height() / 2)));
        EXPECT_EQ(users->isVisible(), step.open == users);
        EXPECT_EQ(system->isVisible(), step.open == system);
    }
    // Return goes to the focused widget and runs the lit row, the second recent file, which closes
    // the menu.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible()) << "Enter runs the lit row";
}

// A button's hover ends with the mouse: after a modal window it opened the
// window may be told of an entry where the mouse was last seen.
TEST(Ribbon, HoverEndsWhenTheMouseIsGone) {
    RibbonWindow w;
    ASSERT_TRUE(w.Show());
    RibbonButton* button = w.Button("AcRead");
    // The button's centre in window coordinates, where the stale entry below claims the mouse is.
    const QPoint over = button->mapTo(&w.window, QPoint(button->width() / 2, button->height() / 2));
    // The image of the button before any hover, which a lit button must differ from.
    const QImage idle = button->grab().toImage();
    const auto lit = [&] { return button->grab().toImage() != idle; };
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    QTest::mouseMove(button);
    ASSERT_TRUE(button->underMouse());
    EXPECT_TRUE(lit()) << "lit while the mouse is on it";

    // The cursor is moved far off the window before an entry event at the old position is sent.
    // The button must not light for an entry where the mouse is not.
    QCursor::setPos(w.window.mapToGlobal(QPoint(-400, -400)));
    QEnterEvent stale(over, over, w.window.mapToGlobal(over));
    QApplication::sendEvent(w.window.windowHandle(), &stale);
    EXPECT_FALSE(lit()) << "an entry where the mouse is not";
    // An activation change must not light the button again either.
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(button, &activation);
    EXPECT_FALSE(lit());
}

TEST(ApplicationMenu, SeparatorsOnlyBetweenShownItems) {
    RibbonWindow w;
    ApplicationMenu* menu = w.ribbon->Menu();
    menu->AddAction(QStringLiteral("AcRead"));
    menu->AddSeparator();
    menu->AddAction(QStringLiteral("AcConfig"));
    menu->AddSeparator();
    menu->AddAction(QStringLiteral("AcExit"));
    // The two rules are found by their object name.
    const QList<QFrame*> rules = menu->findChildren<QFrame*>(QStringLiteral("menuSeparator"));
    ASSERT_EQ(rules.size(), 2);
    EXPECT_FALSE(rules[0]->isHidden());
    EXPECT_FALSE(rules[1]->isHidden());
    w.commands.ApplyRights(20);  // "AcConfig" goes: one rule is enough
    EXPECT_EQ(int(!rules[0]->isHidden()) + int(!rules[1]->isHidden()), 1);
    w.Act("AcRead")->setVisible(false);  // nothing above: no rule at all
    EXPECT_TRUE(rules[0]->isHidden());
    EXPECT_TRUE(rules[1]->isHidden());
}

TEST(ApplicationMenu, RecentFilesAreKeptAndClicksReported) {
    RibbonWindow w;
    ApplicationMenu* menu = w.ribbon->Menu();
    menu->SetRecentTitle(QStringLiteral("Rysunki"));
    QStringList files;
    for (int i = 1; i <= 20; ++i) files << QStringLiteral("/home/projektant/rysunki/plan%1.dxf").arg(i);
    menu->SetRecentFiles(files);
    // Of twenty files only the first kDefaultMaxRecent are kept, and sixteen buttons show them.
    EXPECT_EQ(menu->RecentFiles(), files.mid(0, ApplicationMenu::kDefaultMaxRecent));
    EXPECT_EQ(menu->RecentButtons().size(), 16);
    // Re-adding files[5] moves it to the front with no duplicate, and the list stays at sixteen.
    menu->AddRecentFile(files[5]);
    EXPECT_EQ(menu->RecentFiles().first(), files[5]);
    EXPECT_EQ(menu->RecentFiles().size(), 16);
    EXPECT_EQ(menu->RecentFiles().count(files[5]), 1);
    // The order is now files[5], files[0..4], files[6..15], so a new entry pushes files[15] off
    // the end.
    menu->AddRecentFile(QStringLiteral("/tmp/nowy.dxf"));
    EXPECT_EQ(menu->RecentFiles().first(), "/tmp/nowy.dxf");
    EXPECT_FALSE(menu->RecentFiles().contains(files[15])) << "the oldest falls off";

    ASSERT_TRUE(w.Show());
    QSignalSpy clicked(menu, &ApplicationMenu::recentFileClicked);
    w.ribbon->ShowApplicationMenu();
    EXPECT_EQ(menu->RecentTitle(), "Rysunki");
    // Clicking the third button reports the third path through recentFileClicked and closes the
    // menu.
    QTest::mouseClick(menu->RecentButtons().at(2), Qt::LeftButton);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first().first().toString(), menu->RecentFiles().at(2));
    EXPECT_FALSE(menu->isVisible());
    // The keyboard reaches the list too: down through the items to the entry.
    w.ribbon->ShowApplicationMenu();
    // With no items added to this menu, one Down and then Return reports the second recent file.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(clicked.size(), 2);
    EXPECT_EQ(clicked.last().first().toString(), menu->RecentFiles().at(1));
}

TEST(ScreenTips, HeaderDescriptionAndFooterOnHover) {
    RibbonWindow w;
    ScreenTips* tips = w.ribbon->Tips();
    // The standard footer fills in for any tip that gives no footer of its own.
    tips->SetStandardFooter(QStringLiteral("OrbVantora"));
    tips->SetTip(w.Act("AcEdit"), {QStringLiteral("Edycja obiektu"), QStringLiteral("Edytuje zaznaczony obiekt."), {}});
    tips->SetTip(w.Act("AcShow"), {QStringLiteral("Pokaż"), QStringLiteral("Opis"), QStringLiteral("Własna stopka")});
    ASSERT_TRUE(w.Show());
    const struct {
        const char* id;
        ScreenTip expected;
    } cases[] = {
        {"AcEdit", {"Edycja obiektu", "Edytuje zaznaczony obiekt.", "OrbVantora"}},
        {"AcShow", {"Pokaż", "Opis", "Własna stopka"}},
        {"AcRead", {"Czytaj dane z rysunku (Ctrl+D)", "", "OrbVantora"}},
    };
    for (const auto& c : cases) {
        RibbonButton* button = w.Button(c.id);
        // A ToolTip help event shows the popup, and a Leave event takes it away again.
        QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(button, &hover);
        ScreenTipPopup* shown = tips->Shown();
        ASSERT_NE(shown, nullptr) << c.id;
        EXPECT_EQ(shown->Tip(), c.expected) << c.id;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        EXPECT_EQ(tips->Shown(), nullptr);
    }
    tips->Clear();
    // After Clear, AcEdit's tip falls back to its caption and shortcut.
    EXPECT_EQ(tips->TipFor(w.Act("AcEdit")).header, "Edytuj dane (Ctrl+E)");
}
