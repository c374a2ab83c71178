#pragma once

#include <QLabel>

namespace vantora::widgets {

// A text that acts as a link: drawn in the palette's link colour, underlined,
// with a hand cursor; a click, Enter or Space emits clicked(). An empty text
// is inert.
class LinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit LinkLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vantora::widgets
