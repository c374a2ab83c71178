#pragma once

// The editor of one record: a content panel that the subclass fills with
// labels and data-bound controls, "Zapisz" and "Porzuć". OpenEditor
// prepares the data set (a new record, or the record of a key), and the
// window puts back what it changed when it goes away.

#include "platform/data/DataSet.h"
#include "platform/data/SqlText.h"
#include "platform/ui/Prompter.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QPushButton;

namespace vantora {

class TOrbAplMain;

class TFOrbEd : public QDialog {
    Q_OBJECT

public:
    using Handler = std::function<void(TFOrbEd& sender)>;
    enum Mode { ModeNew = 1, ModeEdit = 2 };

    explicit TFOrbEd(ui::Prompter& prompter, QWidget* parent = nullptr);
    ~TFOrbEd() override;

    // The settings, for the interface language when the window shows.
    TOrbAplMain* OrbMain = nullptr;
    Handler OnBeforeSave;
    Handler OnAfterSave;
    Handler OnCancel;

    void SetDataSource(data::DataSet* dataSet) { dataSet_ = dataSet; }
    data::DataSet* DataSource() const { return dataSet_; }
    // The panel the subclass fills.
    QWidget* Content() const { return content_; }
    QPushButton* BtZapisz() const { return btZapisz_; }
    QPushButton* BtPorzuc() const { return btPorzuc_; }

    // mode 1 adds a record, 2 edits the record of keyValue in the column
    // keyColumnName (which may carry a table prefix, used whole in the
    // restriction); an empty key adds a record too.
    void OpenEditor(int mode, const QVariant& keyValue, const QString& keyColumnName);
    // The key column's value of the current record, or null without the column.
    QVariant EditedKey() const;
    // Captions the labels that name a control from the display labels of
    // the controls' fields.
    void ApplyFieldLabels();

    QString KeyColumnName() const { return keyColumn_; }
    bool OpenedHere() const { return openedHere_; }

    void Zapisz();
    // Asked by the after-save handler: what was stored did not get where it
    // goes, the editor stays open.
    void KeepOpen() { keepOpen_ = true; }
    void Porzuc();
    void Retranslate();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    ui::Prompter& prompter() const { return prompter_; }

private:
    ui::Prompter& prompter_;
    QPointer<data::DataSet> dataSet_;
    QWidget* content_;
    QPushButton* btZapisz_;
    QPushButton* btPorzuc_;
    QString keyColumn_;
    bool openedHere_ = false;
    bool shown_ = false;
    bool keepOpen_ = false;
    // What OpenEditor changed of a database query, put back at the end.
    std::optional<data::SelectParts> savedParts_;
    std::optional<bool> savedRefreshRow_;
};

}  // namespace vantora
