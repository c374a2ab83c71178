#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace vantora::widgets {

// The strip under a filtered grid view: how many rows the filter lets
// through out of all, the filter in words, and a button that clears it.
// Hidden while nothing is filtered, so the rows never look complete when
// they are not.
class GridFilterBar : public QWidget {
    Q_OBJECT

public:
    explicit GridFilterBar(QWidget* parent = nullptr);
    // filtered false hides the strip.
    void Show(bool filtered, int shown, int total, const QString& description);
    QString Text() const;

signals:
    void clearRequested();

private:
    QLabel* text_;
    QToolButton* clear_;
};

}  // namespace vantora::widgets
