/*
 * Turns the static command table into the main window's actions, ribbon and application menu, and
 * later puts their captions into a locale. RegisterMainCommands has to run before BuildMainRibbon,
 * because groups, the quick-access bar and the menu refer to commands by action id, and submenus
 * fetch the registered QAction itself. BuildMainRibbon walks the bar table, adds tabs and their
 * groups, places each command's button, then builds the menu. RetranslateMainRibbon only changes
 * texts on what the other two built.
 */
#include "MainRibbon.h"

#include "inventory/MainCommands.h"
#include "widgets/ApplicationMenu.h"
#include "widgets/CommandRegistry.h"
#include "widgets/Glyphs.h"
#include "widgets/Ribbon.h"

#include <QMenu>

#include <algorithm>

namespace vantora {

using inventory::MainBarItem;
using inventory::MainCommand;
using inventory::MainCommands;

namespace {

// Build-time caption: the design caption when one is set, otherwise the Polish caption.
// RetranslateMainRibbon later replaces it with the locale's text.
QString DesignCaption(const MainBarItem& item) {
    return item.design.isEmpty() ? item.caption.Polish() : item.design;
}

// The items of one menu in their order: the commands placed in it and, in
// the menu itself, the submenus.
struct MenuEntry {
    int position;
    QString action;   // a command
    QString submenu;  // or a submenu of the menu itself
};

// For a submenu, the entries are the command slots naming it. For the empty name (the top level),
// they are also every submenu. The stable sort keeps table order among equal positions, so two
// commands both at 20 stay as listed.
QList<MenuEntry> EntriesOf(const QString& submenu) {
    QList<MenuEntry> entries;
    for (const MainCommand& c : MainCommands())
        for (const inventory::MenuSlot& slot : c.menu)
            if (slot.submenu == submenu) entries.append({slot.position, c.action, {}});
    if (submenu.isEmpty())
        for (const MainBarItem& sub : inventory::MainSubmenus()) entries.append({sub.position, {}, sub.id});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const MenuEntry& a, const MenuEntry& b) { return a.position < b.position; });
    return entries;
}

// A separator parts the items whose positions differ in their tens.
template <typename AddSeparator, typename AddEntry>
void LayOut(const QList<MenuEntry>& entries, AddSeparator separator, AddEntry add) {
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Example: positions 10, 15, 20 give 10 and 15 together, then a separator, then 20.
        // Positions 5 and 9 share the tens digit 0, so no separator falls between them.
        if (i > 0 && entries[i].position / 10 != entries[i - 1].position / 10) separator();
        add(entries[i]);
    }
}

void BuildMenu(widgets::Ribbon& ribbon) {
    widgets::ApplicationMenu* menu = ribbon.Menu();
    widgets::CommandRegistry* commands = ribbon.Commands();
    // A top-level entry without an action is a submenu. Such entries come only from MainSubmenus,
    // so the find_if below always finds its row.
    LayOut(EntriesOf({}), [menu] { menu->AddSeparator(); }, [&](const MenuEntry& entry) {
        if (!entry.action.isEmpty()) {
            menu->AddAction(entry.action);
            return;
        }
        const auto& submenus = inventory::MainSubmenus();
        const auto sub = std::find_if(submenus.begin(), submenus.end(),
                                      [&](const MainBarItem& item) { return item.id == entry.submenu; });
        // The submenu's items are the registry's QActions, so RegisterMainCommands must have run
        // first.
        QMenu* items = menu->AddSubmenu(entry.submenu, DesignCaption(*sub));
        LayOut(EntriesOf(entry.submenu), [items] { items->addSeparator(); },
               [&](const MenuEntry& inner) { items->addAction(commands->Action(inner.action)); });
    });
    // Footer actions follow the laid-out entries, in table order.
    for (const MainCommand& c : MainCommands())
        if (c.menuFooter) menu->AddFooterAction(c.action);
    menu->SetMaxRecent(widgets::ApplicationMenu::kDefaultMaxRecent);
}

}  // namespace

void RegisterMainCommands(widgets::CommandRegistry& commands,
                          const std::function<std::function<void()>(const MainCommand&)>& handlerFor) {
    for (const MainCommand& c : MainCommands()) {
        widgets::CommandDef def;
        def.id = c.action;
        def.caption = c.DesignCaption();
        if (const auto glyph = widgets::GlyphNamed(c.glyph)) def.icon = widgets::GlyphIcon(*glyph);
        def.shortcut = QKeySequence(c.shortcut);
        def.level = c.level;
        def.checkable = c.checkable;
        // A toggle command starts checked, since its checked state copies checkable.
        def.checked = c.checkable;
        // Without handlerFor the definition keeps an empty handler.
        if (handlerFor) def.handler = handlerFor(c);
        commands.Register(def);
    }
}

void BuildMainRibbon(widgets::Ribbon& ribbon) {
    using Button = MainCommand::Button;
    for (const MainBarItem& bar : inventory::MainRibbonBars()) {
        // A row without a parent is a tab. The table must list a tab before its groups, because
        // Tab(bar.parent) is used without a null check.
        if (bar.parent.isEmpty()) {
            ribbon.AddTab(bar.id, DesignCaption(bar))->SetMinimumLevel(bar.level);
            continue;
        }
        widgets::RibbonTab* tab = ribbon.Tab(bar.parent);
        // An empty Polish caption gives a captionless group; RetranslateMainRibbon skips those as
        // well.
        widgets::RibbonGroup* group =
            bar.caption.Polish().isEmpty() ? tab->AddEmptyGroup(bar.id) : tab->AddGroup(bar.id, DesignCaption(bar));
        // A group gets a level only when it is positive; tabs always get theirs.
        if (bar.level > 0) group->SetMinimumLevel(bar.level);
        for (const MainCommand& c : MainCommands()) {
            if (c.group != bar.id) continue;
            // Commands are placed in table order. Button::None puts no button in the group, though
            // the row may still appear in the menu or the quick-access bar.
            switch (c.button) {
                case Button::Large:
                    group->AddLarge(c.action);
                    break;
                case Button::LargeNoCaption:
                    group->AddLarge(c.action, false);
                    break;
                case Button::Small:
                    group->AddSmall(c.action);
                    break;
                case Button::None:
                    break;
            }
        }
    }
    for (const MainCommand& c : MainCommands())
        if (c.quickAccess) ribbon.AddQuickAccess(c.action);
    BuildMenu(ribbon);
}

void RetranslateMainRibbon(widgets::Ribbon& ribbon, int locale) {
    // Commands take a language flag that is true only for LocaleEnglish, while tabs, groups and
    // submenus take the locale itself.
    const bool english = locale == LocaleEnglish;
    for (const MainCommand& c : MainCommands())
        if (QAction* action = ribbon.CommandAction(c.action)) action->setText(c.Caption(english));
    for (const MainBarItem& bar : inventory::MainRibbonBars()) {
        if (bar.caption.Polish().isEmpty()) continue;
        if (bar.parent.isEmpty()) {
            if (widgets::RibbonTab* tab = ribbon.Tab(bar.id)) tab->SetCaption(bar.caption.Text(locale));
        } else if (widgets::RibbonGroup* group = ribbon.Group(bar.id)) {
            group->SetCaption(bar.caption.Text(locale));
        }
    }
    widgets::ApplicationMenu* menu = ribbon.Menu();
    for (const MainBarItem& sub : inventory::MainSubmenus()) menu->SetSubmenuCaption(sub.id, sub.caption.Text(locale));
    menu->SetRecentTitle(inventory::MainText(QStringLiteral("Vantora_Recent")).Text(locale));
    ribbon.SetApplicationButtonText(inventory::MainText(QStringLiteral("Vantora_AppButton")).Text(locale));
}

}  // namespace vantora
