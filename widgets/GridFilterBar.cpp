/*
 * Builds the filter status strip: a label and a flat clear button in one row, coloured with the
 * palette's tooltip colours and hidden until Show reports an active filter. Show writes the count
 * and the description into the label, and Text reads that back only while the strip is visible. A
 * click on the clear button is passed on as clearRequested.
 */
#include "widgets/GridFilterBar.h"

#include "widgets/GridTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace vantora::widgets {

GridFilterBar::GridFilterBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("filterBar"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    setPalette(p);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("filterStatus"));
    text_->setTextFormat(Qt::PlainText);
    layout->addWidget(text_, 1);
    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("clearFilter"));
    clear_->setAutoRaise(true);
    layout->addWidget(clear_);
    connect(clear_, &QToolButton::clicked, this, &GridFilterBar::clearRequested);
    hide();
}

void GridFilterBar::Show(bool filtered, int shown, int total, const QString& description) {
    if (filtered) {
        QString text = GridText("Filtr: %1 z %2", "Filter: %1 of %2").arg(shown).arg(total);
        // When filtered is false, the label keeps its last text and only the visibility changes,
        // so Text returns empty while the strip is hidden.
        if (!description.isEmpty()) text += QStringLiteral("  —  ") + description;
        text_->setText(text);
        text_->setToolTip(description);
        clear_->setText(GridText("Wyczyść filtr", "Clear filter"));
    }
    setVisible(filtered);
}

QString GridFilterBar::Text() const { return isHidden() ? QString() : text_->text(); }

}  // namespace vantora::widgets
