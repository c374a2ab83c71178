#pragma once

#include "platform/data/DataError.h"
#include "platform/data/Field.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace vantora::data {

// A table of records with a current record, edited one record at a time in
// the manner of a Delphi data set: Edit or Append, set field values, Post.
//
// Rules worth knowing:
// - Moving (First, Next, MoveTo, Locate, ...) or Refresh while a record is in
//   Edit or Insert posts it first; when that Post fails nothing moves.
// - Close and Delete cancel a pending edit instead.
// - Insert appends, like Append: records stay in the order they were added.
// - Edit on an empty data set starts an Append.
// - RecNo is 1-based as in Delphi; rows given to MoveTo and the signals are 0-based.
// - A handler that throws aborts the operation and the exception reaches the
//   caller; a throwing BeforePost leaves the record in Edit/Insert with its values.
class DataSet : public QObject {
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    using Handler = std::function<void(DataSet&)>;
    using Record = QList<QVariant>;

    explicit DataSet(const QString& name = {}, QObject* parent = nullptr);
    ~DataSet() override;

    QString Name() const { return objectName(); }

    // Columns. AddField only while closed with no rows held.
    virtual void AddField(const FieldDef& def);
    int FieldCount() const { return int(fields_.size()); }
    Field* Fields(int index) const { return fields_.at(size_t(index)).get(); }
    // Case-insensitive; FieldByName throws DataError naming the data set and the field.
    Field* FindField(const QString& name) const;
    Field* FieldByName(const QString& name) const;
    int FieldIndex(const QString& name) const;  // -1 when missing
    QStringList FieldNames() const;

    State state() const { return state_; }
    bool Active() const { return state_ != State::Inactive; }
    void SetActive(bool active);
    void Open();
    void Close();
    void Refresh();

    int RecordCount() const { return Active() ? StoredCount() : 0; }
    int RecNo() const;  // 0 when there is no current record
    int CurrentRow() const { return Active() ? row_ : -1; }
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return RecordCount() == 0; }
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveTo(int row);

    // fieldNames separated by ';'. Converts each value to its field's type and
    // compares for equality (text case-insensitively on request). Positions on
    // the first match and returns true; otherwise the position stays.
    bool Locate(const QString& fieldNames, const QVariantList& values,
                bool caseInsensitive = false);
    bool Locate(const QString& fieldName, const QVariant& value, bool caseInsensitive = false);

    void Append();
    void Insert() { Append(); }
    void Edit();
    void Post();  // no-op in Browse
    void Cancel();
    void Delete();

    // A stored row's value, or the edit buffer's for the row being edited.
    QVariant RowValue(int row, int column) const;

    Handler BeforeOpen;
    Handler AfterOpen;
    Handler OnNewRecord;
    Handler BeforePost;
    Handler AfterPost;
    Handler BeforeDelete;
    Handler AfterDelete;
    Handler BeforeEdit;
    Handler AfterCancel;
    Handler AfterScroll;

signals:
    void stateChanged(vantora::data::DataSet::State state);
    void currentRowChanged(int row);
    // Values shown for a stored row changed: after Post, Cancel, or a value set
    // while the row is in Edit.
    void rowValuesChanged(int row);
    // Field labels, formats or flags changed.
    void fieldLayoutChanged();
    void rowsAboutToBeReset();
    void rowsReset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);

protected:
    struct Row {
        Record values;
        quint64 id;  // grows with each stored row, so ids ascend along the rows
    };

    // Hooks for the kinds of data set; each may throw to refuse.
    // Fills rows (and may define fields) when opening.
    virtual void InternalOpen() {}
    virtual void InternalClose() {}
    // Re-reads the rows of an open data set; returns the row to stand on
    // (clamped by the caller).
    virtual int InternalRefresh() { return row_; }
    // Stores a posted record: old is null for an insert. May change values
    // (a re-read of the row). Throwing leaves the record in Edit/Insert.
    virtual void InternalPost(Record& values, const Record* old) {
        Q_UNUSED(values);
        Q_UNUSED(old);
    }
    // Called once the record is in rows_ at row; old as for InternalPost.
    virtual void RowStored(int row, const Record* old) {
        Q_UNUSED(row);
        Q_UNUSED(old);
    }
    // Called before a stored row goes into editing (after BeforeEdit); may
    // bring the row up to date. Throwing refuses the edit.
    virtual void InternalEdit(int row) { Q_UNUSED(row); }
    // Removes row's record from storage; throwing keeps the row.
    virtual void InternalDelete(int row) { Q_UNUSED(row); }
    virtual void RowsDropped() {}
    // Row of the first match, or -1. columns and values have the same length,
    // values converted to the columns' types.
    virtual int FindRow(const QList<int>& columns, const Record& values,
                        bool caseInsensitive) const;

    // Storage of the stored rows. The base keeps whole records in Rows();
    // a kind that keeps them its own way overrides all of these and leaves
    // Rows() empty. Rows and columns given are in range; values normalized.
    virtual int StoredCount() const { return int(rows_.size()); }
    virtual QVariant StoredValue(int row, int column) const {
        return rows_[size_t(row)].values[column];
    }
    virtual Record StoredRecord(int row) const { return rows_[size_t(row)].values; }
    virtual void StoreAppend(Record&& values);
    virtual void StoreUpdate(int row, Record&& values) {
        rows_[size_t(row)].values = std::move(values);
    }
    virtual void StoreErase(int row) { rows_.erase(rows_.begin() + row); }
    virtual void StoreClear() { rows_.clear(); }

    // Replaces the columns; only inside InternalOpen or while closed.
    void DefineFields(const QList<FieldDef>& defs);
    // Row access for the kinds of data set that keep whole records.
    std::vector<Row>& Rows() { return rows_; }
    const std::vector<Row>& Rows() const { return rows_; }
    quint64 NextRowId() { return nextRowId_++; }
    // Drops every row and the current record, for EmptyTable; stays open.
    void DropRows();
    // Positions on a row found by a kind's own search; no pending edit allowed.
    void PositionOn(int row);
    // Makes a stored row current as Post does; without announce the kind
    // emits currentRowChanged itself later. No pending edit allowed.
    void SetCurrentRow(int row, bool announce);
    // Emits rowsAboutToBeReset now and rowsReset when it goes out of scope,
    // so a failure in between still closes the pair.
    class ResetScope {
    public:
        explicit ResetScope(DataSet& ds) : ds_(ds) { emit ds_.rowsAboutToBeReset(); }
        ~ResetScope() { emit ds_.rowsReset(); }
        ResetScope(const ResetScope&) = delete;
        ResetScope& operator=(const ResetScope&) = delete;

    private:
        DataSet& ds_;
    };
    void CheckActive() const;
    void CheckBrowseMode();    // posts a pending edit
    QString Describe() const;  // "data set 'Q_DBWAR'" for messages

private:
    friend class Field;

    QVariant CurrentValue(int column) const;
    QVariant CurrentOldValue(int column) const;
    void SetCurrentValue(int column, const QVariant& value);
    void NotifyFieldLayout() { emit fieldLayoutChanged(); }
    void SetState(State state);
    void SetRow(int row, bool bof, bool eof);
    void DiscardEdit();
    void Fire(const Handler& handler) {
        if (handler) handler(*this);
    }
    void RebuildNameIndex();

    std::vector<std::unique_ptr<Field>> fields_;
    QHash<QString, int> byName_;       // names as defined
    QHash<QString, int> byUpperName_;  // upper-cased names
    std::vector<Row> rows_;
    quint64 nextRowId_ = 1;
    State state_ = State::Inactive;
    int row_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    Record buffer_;  // the record in Edit/Insert
};

}  // namespace vantora::data
