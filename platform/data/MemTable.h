#pragma once

#include "platform/data/DataSet.h"

#include <QHash>

namespace vantora::data {

// An in-memory table whose columns are set in code. Its rows outlive Close:
// only EmptyTable drops them. An optional key field is hashed for FindKey;
// its non-null values must be unique (Post refuses a duplicate), null keys
// are allowed and not indexed.
class MemTable : public DataSet {
    Q_OBJECT

public:
    explicit MemTable(const QString& name = {}, QObject* parent = nullptr);

    // Empty name: no key. Throws when the field is missing or the rows
    // already held repeat a key.
    void SetKeyField(const QString& name);
    QString KeyField() const;
    // Positions on the row with this key (posting a pending edit first).
    bool FindKey(const QVariant& value);
    // The row with this key, or -1, without moving.
    int RowOfKeyValue(const QVariant& value) const;
    // Drops every row, cancelling a pending edit; an open table stays open.
    void EmptyTable();

protected:
    void InternalOpen() override;
    void InternalPost(Record& values, const Record* old) override;
    void RowStored(int row, const Record* old) override;
    void InternalDelete(int row) override;
    void RowsDropped() override;
    int FindRow(const QList<int>& columns, const Record& values,
                bool caseInsensitive) const override;

private:
    struct Entry {
        quint64 id;
        mutable int hint;  // where the row was last seen; deletes shift rows up
    };
    QString KeyText(const QVariant& value) const;
    int RowOfKey(const QString& key) const;  // -1 when absent

    int keyColumn_ = -1;
    QHash<QString, Entry> index_;
};

}  // namespace vantora::data
