/*
 * Tracks Caps, Num and Scroll Lock and an insert/overwrite flag in one application-wide object. On
 * the xcb platform, it opens a separate XKB connection, reads the indicators once, and then
 * follows indicator-change events through a socket notifier on that connection. Without that
 * connection, an event filter on the application toggles the locks on key releases. Both paths go
 * through SetLocks, which emits changed only on a real difference. Overwrite is always toggled by
 * the filter on Insert.
 */
#include "KeyboardState.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QWindow>

#ifdef VANTORA_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
// Xlib's event-type macros clash with Qt's enumerators below.
#undef KeyPress
#undef KeyRelease
#endif

namespace vantora::widgets {

// A connection of our own to the X server, listening to indicator changes;
// kept apart from Qt's so that no Qt platform header is needed.
struct KeyboardState::X11 {
#ifdef VANTORA_HAVE_X11
    Display* display = nullptr;
    int xkbEvent = 0;
    // One bit per named indicator; a mask stays 0 when the server has no such indicator, and that
    // lock then always reads false.
    unsigned capsMask = 0, numMask = 0, scrollMask = 0;
    std::unique_ptr<QSocketNotifier> notifier;

    ~X11() {
        // The notifier watches this display's socket, so it goes before the display is closed.
        notifier.reset();
        if (display) XCloseDisplay(display);
    }

    unsigned MaskOf(const char* name) const {
        // With only_if_exists set, an unknown name gives None and so a mask of 0. An indicator at
        // index 3 gives 1u << 3, which is 8.
        const Atom atom = XInternAtom(display, name, True);
        int index = -1;
        if (atom == None || !XkbGetNamedIndicator(display, atom, &index, nullptr, nullptr, nullptr) || index < 0)
            return 0;
        return 1u << index;
    }

    bool Open() {
        int error = 0, major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
        // xkbEvent receives the event code XKB events carry, which the notifier handler compares
        // against.
        display = XkbOpenDisplay(nullptr, &xkbEvent, &error, &major, &minor, &reason);
        if (!display) return false;
        capsMask = MaskOf("Caps Lock");
        numMask = MaskOf("Num Lock");
        scrollMask = MaskOf("Scroll Lock");
        // Only indicator-state notifications are asked for; the flush sends the request to the
        // server at once.
        XkbSelectEvents(display, XkbUseCoreKbd, XkbIndicatorStateNotifyMask, XkbIndicatorStateNotifyMask);
        XFlush(display);
        return true;
    }

    unsigned State() const {
        unsigned state = 0;
        XkbGetIndicatorState(display, XkbUseCoreKbd, &state);
        return state;
    }
#endif
};

KeyboardState& KeyboardState::instance() {
    // Allocated and never deleted, so it stays for the process's lifetime.
    static KeyboardState* state = new KeyboardState;  // lives with the application's connection
    return *state;
}

KeyboardState::KeyboardState() {
#ifdef VANTORA_HAVE_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto x11 = std::make_unique<X11>();
        // When opening fails, x11_ stays null, and the locks are toggled by the event filter
        // instead.
        if (x11->Open()) {
            x11_ = std::move(x11);
            // The indicators are read before the notifier is connected, so the states start right,
            // not at all off.
            const unsigned state = x11_->State();
            SetLocks(state & x11_->capsMask, state & x11_->numMask, state & x11_->scrollMask);
            x11_->notifier =
                std::make_unique<QSocketNotifier>(ConnectionNumber(x11_->display), QSocketNotifier::Read);
            connect(x11_->notifier.get(), &QSocketNotifier::activated, this, [this] {
                // Each activation drains every queued event, since one read can carry several;
                // non-XKB events and other XKB kinds are skipped.
                while (XPending(x11_->display)) {
                    XEvent event;
                    XNextEvent(x11_->display, &event);
                    if (event.type != x11_->xkbEvent) continue;
                    const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
                    if (xkb->any.xkb_type != XkbIndicatorStateNotify) continue;
                    const unsigned lit = xkb->indicators.state;
                    SetLocks(lit & x11_->capsMask, lit & x11_->numMask, lit & x11_->scrollMask);
                }
            });
        }
    }
#endif
    // Installed in every case, because Insert is handled here; without an application object,
    // nothing is filtered.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

KeyboardState::~KeyboardState() = default;

bool KeyboardState::FromServer() const { return x11_ != nullptr; }

void KeyboardState::SetLocks(bool caps, bool num, bool scroll) {
    // Equal states emit nothing, so repeated notifications with the same indicators cost no
    // signal.
    if (caps == caps_ && num == num_ && scroll == scroll_) return;
    caps_ = caps;
    num_ = num;
    scroll_ = scroll;
    emit changed();
}

void KeyboardState::SetOverwrite(bool overwrite) {
    if (overwrite == overwrite_) return;
    overwrite_ = overwrite;
    emit changed();
}

bool KeyboardState::eventFilter(QObject* watched, QEvent* event) {
    // The window gets each key release once, also after a shortcut took the
    // press; widgets may see the same event again as it climbs to parents.
    if (event->type() == QEvent::KeyRelease && qobject_cast<QWindow*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat releases are skipped, so holding a key flips its state once.
        if (!key->isAutoRepeat()) {
            switch (key->key()) {
            case Qt::Key_Insert:
                // Only a bare Insert toggles, so Shift+Insert and Ctrl+Insert leave the mode
                // alone.
                if (!(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
                    SetOverwrite(!overwrite_);
                break;
            case Qt::Key_CapsLock:
                // With the X connection, the server's indicator events are the source, and the key
                // is ignored here.
                if (!x11_) SetLocks(!caps_, num_, scroll_);
                break;
            case Qt::Key_NumLock:
                if (!x11_) SetLocks(caps_, !num_, scroll_);
                break;
            case Qt::Key_ScrollLock:
                if (!x11_) SetLocks(caps_, num_, !scroll_);
                break;
            default:
                break;
            }
        }
    }
    // The event is never consumed; it always goes on to its receiver.
    return QObject::eventFilter(watched, event);
}

}  // namespace vantora::widgets
