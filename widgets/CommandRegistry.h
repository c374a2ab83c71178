#pragma once

// Commands of a window: each registered once under its id with caption, icon,
// shortcut, minimum user level and handler. Ribbon, menus and the quick-access
// bar take the registry's QActions by id, so a command looks and behaves the
// same wherever it appears; the user's rights are applied here and nowhere else.

#include <QAction>
#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vantora::widgets {

// Level of a command every user may run, whatever his level.
constexpr int kLevelAlways = -1;

struct CommandDef {
    QString id;            // the action's name, unique in the registry
    QString caption;       // text shown until a text id re-reads it
    QString textId;        // string-table id of the caption; empty keeps the caption
    QIcon icon;
    QKeySequence shortcut;
    int level = 1;         // minimum user level; kLevelAlways for every user
    bool checkable = false;
    bool checked = false;
    std::function<void()> handler;  // run on trigger; a checkable command reads isChecked()
};

class CommandRegistry : public QObject {
    Q_OBJECT
public:
    // host: the window whose shortcuts run the commands (the actions are
    // added to it so their keys work wherever the focus is in that window).
    explicit CommandRegistry(QWidget* host, QObject* parent = nullptr);

    // Registers a command; an id registered before is a programming error
    // and returns the existing action unchanged.
    QAction* Register(const CommandDef& def);
    QAction* Action(const QString& id) const;
    QStringList Ids() const { return order_; }  // in registration order
    bool Contains(const QString& id) const { return actions_.contains(id); }

    int Level(const QString& id) const;
    void SetLevel(const QString& id, int level);

    // Shows the commands whose level is at most the user's and hides the
    // rest (hidden actions lose their shortcuts too), then tells the views
    // so that ribbon tabs and groups with levels of their own follow.
    void ApplyRights(int userLevel);
    int UserLevel() const { return userLevel_; }
    // True when a level-restricted item may be shown to the current user.
    bool Allows(int level) const { return level == kLevelAlways || level <= userLevel_; }

    // Re-reads the captions of the commands that carry a text id.
    void Retranslate(const std::function<QString(const QString& textId)>& text);
    QString TextId(const QString& id) const { return textIds_.value(id); }

signals:
    void rightsApplied(int userLevel);

private:
    QWidget* host_;
    QHash<QString, QAction*> actions_;
    QHash<QString, int> levels_;
    QHash<QString, QString> textIds_;
    QStringList order_;
    int userLevel_ = 0x7fffffff;  // everything allowed until rights are applied
};

}  // namespace vantora::widgets
