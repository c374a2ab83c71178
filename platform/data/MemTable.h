#pragma once

#include "platform/data/ColumnStore.h"
#include "platform/data/DataSet.h"
#include "platform/data/RowAccess.h"

#include <QHash>

namespace vantora::data {

// An in-memory table whose columns are set in code. Its rows outlive Close:
// only EmptyTable drops them. An optional key field is hashed for FindKey;
// its non-null values must be unique (Post refuses a duplicate), null keys
// are allowed and not indexed.
//
// The rows are kept by column (ColumnStore), so a row costs no variant per
// cell. Besides the data set's Append/Post, a whole row can be appended from
// a RowDraft (AppendRow), and appends between BeginBulk and EndBulk are
// announced once at the end.
class MemTable : public DataSet {
    Q_OBJECT

public:
    explicit MemTable(const QString& name = {}, QObject* parent = nullptr);
    ~MemTable() override;

    void AddField(const FieldDef& def) override;

    // Empty name: no key. Throws when the field is missing or the rows
    // already held repeat a key.
    void SetKeyField(const QString& name);
    QString KeyField() const;
    int KeyColumn() const { return keyColumn_; }
    // Positions on the row with this key (posting a pending edit first).
    bool FindKey(const QVariant& value);
    // The row with this key, or -1, without moving.
    int RowOfKeyValue(const QVariant& value) const;
    // The same for a key given as text, without a variant for a text key field.
    int RowOfKeyText(const QString& key) const;
    // Drops every row, cancelling a pending edit; an open table stays open.
    void EmptyTable();

    // Stored cells read straight from the columns, whatever is being edited
    // (RowValue gives the edit buffer for the row in Edit). Rows and columns
    // must be in range.
    QVariant Cell(int row, int column) const { return store_.Value(row, column); }
    bool IsNullCell(int row, int column) const { return store_.IsNull(row, column); }
    // Text columns; empty for null; valid until the table changes.
    QStringView TextCell(int row, int column) const { return store_.Text(row, column); }
    // Decimal and Float columns; 0 for null.
    double RealCell(int row, int column) const { return store_.Real(row, column); }
    // Integer, LargeInt and Boolean columns; 0 for null.
    qint64 IntegerCell(int row, int column) const { return store_.Integer(row, column); }

    // Room for this many rows in every column.
    void Reserve(int rows) { store_.Reserve(rows); }

    // Stores the draft's record as a new last row and makes it current,
    // without the edit states: OnNewRecord, BeforePost and AfterPost do not
    // run. Refuses with DataError, storing nothing, what Post would refuse
    // (a missing required value, a repeated key), a closed table, a pending
    // edit and a draft made for other columns. Returns the new row.
    int AppendRow(const RowDraft& draft);

    // Between BeginBulk and EndBulk (they nest) AppendRow announces nothing;
    // the outermost EndBulk emits one rowsAboutToBeReset/rowsReset pair and
    // currentRowChanged for all rows appended meanwhile. Any other change
    // made inside announces those rows first, the same way.
    void BeginBulk();
    void EndBulk();
    bool InBulk() const { return bulkDepth_ > 0; }

protected:
    int StoredCount() const override { return store_.RowCount(); }
    QVariant StoredValue(int row, int column) const override { return store_.Value(row, column); }
    Record StoredRecord(int row) const override { return store_.Record(row); }
    void StoreAppend(Record&& values) override { store_.Append(values); }
    void StoreUpdate(int row, Record&& values) override { store_.Update(row, values); }
    void StoreErase(int row) override;
    void StoreClear() override { store_.Clear(); }

    void InternalOpen() override;
    void InternalClose() override;
    void InternalPost(Record& values, const Record* old) override;
    void RowStored(int row, const Record* old) override;
    void InternalEdit(int row) override;
    void InternalDelete(int row) override;
    void RowsDropped() override;
    int FindRow(const QList<int>& columns, const Record& values,
                bool caseInsensitive) const override;

private:
    // Keys to rows. A key that is an upper-case hexadecimal number without
    // leading zeros (an entity handle) is hashed as that number, any other
    // as text; the two never meet since each text has one form.
    class KeyIndex {
    public:
        int Find(const QString& key) const;
        int Find(QStringView key) const;  // copies only a key that is no handle
        void Insert(const QString& key, int row);
        void Insert(QStringView key, int row);
        void Remove(QStringView key);
        // Rows after row move up by one.
        void RowErased(int row);
        void Clear();

    private:
        static bool HandleNumber(QStringView key, quint64* number);
        QHash<quint64, int> numbers_;
        QHash<QString, int> texts_;
    };

    QString KeyText(const QVariant& value) const;
    // Calls use with the stored key of row, as text, unless the row has none.
    template <typename Use>
    void WithStoredKey(int row, Use use) const;
    void SyncColumns();
    // Announces the rows appended in a bulk so far.
    void FlushBulk();

    ColumnStore store_;
    int keyColumn_ = -1;
    KeyIndex index_;
    int bulkDepth_ = 0;
    bool bulkPending_ = false;
};

}  // namespace vantora::data
