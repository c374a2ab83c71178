/*
 * Creates QActions keyed by command id and records each one's level, optional text id and
 * registration order. Visibility comes from Allows applied to that level. Actions are parented to
 * and added to the host widget when one is given. ApplyRights and SetLevel re-evaluate visibility;
 * Retranslate resets captions.
 */
#include "CommandRegistry.h"

#include <QWidget>

namespace vantora::widgets {

CommandRegistry::CommandRegistry(QWidget* host, QObject* parent) : QObject(parent), host_(host) {}

QAction* CommandRegistry::Register(const CommandDef& def) {
    // Registering an id twice returns the first action; the second definition is ignored.
    if (QAction* existing = actions_.value(def.id)) return existing;
    auto* action = new QAction(def.icon, def.caption, host_ ? static_cast<QObject*>(host_) : this);
    action->setObjectName(def.id);
    action->setShortcut(def.shortcut);
    action->setCheckable(def.checkable);
    if (def.checkable) action->setChecked(def.checked);
    // The handler is copied into the lambda, and the registry as receiver ends the connection when
    // it is destroyed.
    if (def.handler) connect(action, &QAction::triggered, this, [handler = def.handler] { handler(); });
    if (host_) host_->addAction(action);
    actions_.insert(def.id, action);
    levels_.insert(def.id, def.level);
    if (!def.textId.isEmpty()) textIds_.insert(def.id, def.textId);
    order_ << def.id;
    // Visibility uses the current user level, so a command registered after ApplyRights still
    // follows the rights.
    action->setVisible(Allows(def.level));
    return action;
}

QAction* CommandRegistry::Action(const QString& id) const { return actions_.value(id); }

// An unknown id reports level 1.
int CommandRegistry::Level(const QString& id) const { return levels_.value(id, 1); }

void CommandRegistry::SetLevel(const QString& id, int level) {
    if (!actions_.contains(id)) return;
    levels_.insert(id, level);
    actions_.value(id)->setVisible(Allows(level));
}

void CommandRegistry::ApplyRights(int userLevel) {
    userLevel_ = userLevel;
    // Iterates over order_ rather than the hash, so actions update in registration order, and
    // rightsApplied fires after all of them.
    for (const QString& id : std::as_const(order_)) actions_.value(id)->setVisible(Allows(levels_.value(id)));
    emit rightsApplied(userLevel);
}

void CommandRegistry::Retranslate(const std::function<QString(const QString&)>& text) {
    // Only commands registered with a non-empty textId are re-captioned; text maps a text id to
    // its caption.
    for (auto it = textIds_.cbegin(); it != textIds_.cend(); ++it)
        if (QAction* action = actions_.value(it.key())) action->setText(text(it.value()));
}

}  // namespace vantora::widgets
