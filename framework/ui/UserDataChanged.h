#pragma once

// The user's data changed (WM_USER + 201): posted by the user forms to the
// main window, which shows the user again and sets up its reports anew.

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace vantora {

class TUserDataChangedEvent : public QEvent {
public:
    static constexpr int kMessage = 1225;
    static QEvent::Type EventType() { return QEvent::Type(kMessage); }
    TUserDataChangedEvent() : QEvent(EventType()) {}
};

// Posts the notice to the window of target (the opener's window), or to the
// active window other than sender when there is no target, and has it
// processed before returning. False when there was nobody to tell.
inline bool PostUserDataChanged(QWidget* target, const QWidget* sender = nullptr) {
    QWidget* receiver = target ? target->window() : QApplication::activeWindow();
    if (receiver == sender) receiver = nullptr;
    if (!receiver) return false;
    QCoreApplication::postEvent(receiver, new TUserDataChangedEvent());
    QCoreApplication::sendPostedEvents(receiver, TUserDataChangedEvent::EventType());
    return true;
}

}  // namespace vantora
