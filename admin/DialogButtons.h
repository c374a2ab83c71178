#pragma once

// "Zapisz" (the default button) and "Porzuć" at the end of a button row, as
// the dialogs that are not record editors show them.

class QBoxLayout;
class QPushButton;
class QWidget;

namespace vantora {

struct SaveButtons {
    QPushButton* zapisz;
    QPushButton* porzuc;
};

SaveButtons AddSaveButtons(QWidget& dialog, QBoxLayout& row);

}  // namespace vantora
