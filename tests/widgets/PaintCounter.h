#pragma once

// Counts the paints of the widgets it is installed on, for tests of how
// often a widget repaints.

#include <QEvent>
#include <QObject>

namespace vantora::test {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

}  // namespace vantora::test
