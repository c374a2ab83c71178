#pragma once

// Answers the modal windows a test opens: each new modal window gets the next
// step, which must close it. A window that stays open, or one no step was
// written for, fails the test and is closed, so a test never hangs.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace vantora::test {

class ModalDriver {
public:
    using Step = std::function<void(QWidget* modal)>;

    ModalDriver(std::initializer_list<Step> steps) : steps_(steps) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(5);
    }
    ~ModalDriver() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " modal window(s) never appeared"; }

    int answered() const { return answered_; }

private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (modal != last_) {
            last_ = modal;
            stuck_ = 0;
            if (steps_.empty()) {
                ADD_FAILURE() << "unexpected modal window " << modal->metaObject()->className();
                Close(modal);
                return;
            }
            const Step step = std::move(steps_.front());
            steps_.pop_front();
            ++answered_;
            step(modal);
            return;
        }
        if (++stuck_ == 400) {
            ADD_FAILURE() << "a modal window stayed open: " << modal->metaObject()->className();
            Close(modal);
        }
    }
    static void Close(QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    }

    std::deque<Step> steps_;
    QTimer timer_;
    QPointer<QWidget> last_;
    int stuck_ = 0;
    int answered_ = 0;
};

}  // namespace vantora::test
