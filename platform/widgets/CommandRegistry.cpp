/*
 * Creates one QAction per command id and keeps a rights level for each. Visibility follows Allows
 * for that level, applied on Register and SetLevel, and on ApplyRights for every command in
 * registration order. ApplyRights also stores the user level and emits rightsApplied. Retranslate
 * resets the captions of commands registered with a text id.
 */
#include "CommandRegistry.h"

#include <QWidget>

namespace vantora::widgets {

CommandRegistry::CommandRegistry(QWidget* host, QObject* parent) : QObject(parent), host_(host) {}

QAction* CommandRegistry::Register(const CommandSpec& spec) {
    // Registering an id again returns the first action; the new spec is ignored.
    if (QAction* existing = actions_.value(spec.id)) return existing;
    // The host widget owns the action when there is one, otherwise the registry does.
    auto* action = new QAction(spec.icon, spec.caption, host_ ? static_cast<QObject*>(host_) : this);
    action->setObjectName(spec.id);
    action->setShortcut(spec.shortcut);
    action->setCheckable(spec.checkable);
    if (spec.checkable) action->setChecked(spec.checked);
    if (spec.handler) connect(action, &QAction::triggered, this, [handler = spec.handler] { handler(); });
    if (host_) host_->addAction(action);
    actions_.insert(spec.id, action);
    levels_.insert(spec.id, spec.level);
    if (!spec.textId.isEmpty()) textIds_.insert(spec.id, spec.textId);
    order_ << spec.id;
    action->setVisible(Allows(spec.level));
    return action;
}

QAction* CommandRegistry::Action(const QString& id) const { return actions_.value(id); }

// An id never registered reports level 1.
int CommandRegistry::Level(const QString& id) const { return levels_.value(id, 1); }

void CommandRegistry::SetLevel(const QString& id, int level) {
    // SetLevel cannot add a command; unknown ids are ignored.
    if (!actions_.contains(id)) return;
    levels_.insert(id, level);
    actions_.value(id)->setVisible(Allows(level));
}

void CommandRegistry::ApplyRights(int userLevel) {
    userLevel_ = userLevel;
    for (const QString& id : std::as_const(order_)) actions_.value(id)->setVisible(Allows(levels_.value(id)));
    emit rightsApplied(userLevel);
}

void CommandRegistry::Retranslate(const std::function<QString(const QString&)>& text) {
    // Commands without a text id keep the caption they were registered with.
    for (auto it = textIds_.cbegin(); it != textIds_.cend(); ++it)
        if (QAction* action = actions_.value(it.key())) action->setText(text(it.value()));
}

}  // namespace vantora::widgets
