#pragma once

// The keyboard's lock states (Caps, Num, Scroll) and the program's own
// insert/overwrite mode. Under an X server the locks are read from its XKB
// indicators and followed as they change; without one (offscreen, other
// platforms) the program keeps the states itself, toggled by the lock keys.
// Insert/overwrite is always the program's own state, toggled by Insert.

#include <QObject>

#include <memory>

namespace vantora::widgets {

class KeyboardState : public QObject {
    Q_OBJECT
public:
    // The application's one instance; made on first use.
    static KeyboardState& instance();
    ~KeyboardState() override;

    bool CapsLock() const { return caps_; }
    bool NumLock() const { return num_; }
    bool ScrollLock() const { return scroll_; }
    bool Overwrite() const { return overwrite_; }
    // True when the lock states come from the X server.
    bool FromServer() const;

    void SetOverwrite(bool overwrite);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyboardState();
    void SetLocks(bool caps, bool num, bool scroll);
    struct X11;
    std::unique_ptr<X11> x11_;
    bool caps_ = false, num_ = false, scroll_ = false, overwrite_ = false;
};

}  // namespace vantora::widgets
