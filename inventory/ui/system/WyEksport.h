#pragma once

// The export of the layer catalogue to the CAD application's data files:
// the window shows the file being written and two progress bars while
// LayerExport walks the groups, and lets the user pick the target folder.

#include "platform/ui/Prompter.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vantora {

class TDane;
namespace inventory {
class LayerExport;
}

class TFWy_Eksport : public QDialog {
    Q_OBJECT

public:
    TFWy_Eksport(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
    ~TFWy_Eksport() override;

    QLabel* LabelPlik() const { return labelPlik_; }
    QProgressBar* PbDane() const { return pbDane_; }
    QProgressBar* PbPlik() const { return pbPlik_; }
    QPushButton* BtEksport() const { return btEksport_; }
    QPushButton* BtZamknij() const { return btZamknij_; }
    QPushButton* BtFolder() const { return btFolder_; }
    QLineEdit* EdFolder() const { return edFolder_; }

    // The folder the next run writes into: the one the user chose, or the
    // setting "VantoraDane".
    QString Folder() const;

    // "Eksport": the walk into Folder(), then the window closes. A folder
    // that does not exist closes it without a word; a database error is
    // shown and the window stays. A chosen folder becomes the setting
    // "VantoraDane" once the export ran in it.
    void Eksport();
    // Asks for another target folder.
    void ChooseFolder();

    // Tests look at the walk as it runs, and fix its clock and locale.
    std::function<void(inventory::LayerExport&)> OnPrepare;

    void Retranslate();

private:
    void StoreFolder(const QString& folder);

    TDane& dane_;
    ui::Prompter& prompter_;
    QString chosen_;
    QLabel* labelFile_;
    QLabel* labelPlik_;
    QLabel* labelDane_;
    QProgressBar* pbDane_;
    QLabel* labelPliki_;
    QProgressBar* pbPlik_;
    QLabel* labelFolder_;
    QLineEdit* edFolder_;
    QPushButton* btFolder_;
    QPushButton* btEksport_;
    QPushButton* btZamknij_;
};

}  // namespace vantora
