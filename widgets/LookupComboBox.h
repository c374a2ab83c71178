#pragma once

// A data-bound lookup combo box: a drop-down over the rows of a looked-up
// data set (a dictionary), showing its list columns and writing the chosen
// row's key into a field of the edited record, and following that field
// when the record moves or changes.
//
// The list sorts with the locale's collation (by the first list column until
// another is chosen), shows no column header unless asked to, and sorts by a
// header column when one is clicked. Typing letters searches the shown column
// incrementally: each letter narrows the prefix, Backspace widens it, Esc and
// leaving the box forget it. While bound, the box is disabled when the bound
// data set is closed or its field is read-only.

#include "platform/data/DataSet.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QComboBox>
#include <QPointer>

class QTreeView;

namespace vantora::widgets {

// The rows of the looked-up data set as the drop-down shows them: one column
// per list field, rows in collated order.
class LookupListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit LookupListModel(QObject* parent = nullptr);

    void setSource(data::DataSet* source, const QString& keyField, const QStringList& listFields);
    data::DataSet* source() const { return source_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    // The model row holding this key (compared as text), or -1.
    int rowOfKey(const QVariant& key) const;
    QVariant keyAt(int row) const;
    QString textAt(int row, int column) const;

private:
    void Rebuild();

    QPointer<data::DataSet> source_;
    QString keyField_;
    QStringList listFields_;
    int keyColumn_ = -1;
    QList<int> columns_;  // data set column of each list column (-1: missing)
    QList<int> order_;    // data set row of each model row
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QCollator collator_;
    QList<QMetaObject::Connection> connections_;
};

class LookupComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit LookupComboBox(QWidget* parent = nullptr);

    // The looked-up rows: keyField names the key column, listFields the
    // shown columns separated by ';' (the first is shown in the box).
    void setListSource(data::DataSet* source, const QString& keyField, const QString& listFields);
    // The edited record: the chosen key goes into dataField of this data set.
    void setDataBinding(data::DataSet* dataSet, const QString& dataField);

    // The key of the row shown, or null.
    QVariant keyValue() const;
    // Shows the row of this key (none when it is missing) without writing.
    void setKeyValue(const QVariant& key);

    bool headerVisible() const;
    void setHeaderVisible(bool visible);
    LookupListModel* listModel() const { return model_; }
    QTreeView* listView() const { return view_; }
    QString searchText() const { return search_; }

    void showPopup() override;
    void hidePopup() override;

signals:
    // The user chose a row (by mouse, keys or search); the key was written.
    void keyChosen(const QVariant& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the key event was taken by the search.
    bool Search(QKeyEvent* event, bool popupOpen);
    void Choose(int row);
    void SyncFromField();
    void UpdateEnabled();
    data::Field* BoundField() const;

    LookupListModel* model_;
    QTreeView* view_;
    QPointer<data::DataSet> bound_;
    QString dataField_;
    QString search_;
    QList<QMetaObject::Connection> boundConnections_;
    bool syncing_ = false;
};

}  // namespace vantora::widgets
