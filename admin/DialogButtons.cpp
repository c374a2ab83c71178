/*
 * Creates the two buttons as children of the dialog and appends them to the caller's row at least
 * 96 pixels wide. Enter presses Zapisz, while Porzuć never takes Enter, even when it has focus.
 */
#include "DialogButtons.h"

#include <QBoxLayout>
#include <QPushButton>

namespace vantora {

SaveButtons AddSaveButtons(QWidget& dialog, QBoxLayout& row) {
    SaveButtons b{new QPushButton(&dialog), new QPushButton(&dialog)};
    b.zapisz->setObjectName(QStringLiteral("BtZapisz"));
    b.zapisz->setDefault(true);
    b.porzuc->setObjectName(QStringLiteral("BtPorzuc"));
    b.porzuc->setAutoDefault(false);
    for (QPushButton* button : {b.zapisz, b.porzuc}) {
        button->setMinimumWidth(96);
        row.addWidget(button);
    }
    return b;
}

}  // namespace vantora
