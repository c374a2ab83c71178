#include "platform/data/MemTable.h"

namespace vantora::data {

MemTable::MemTable(const QString& name, QObject* parent) : DataSet(name, parent) {}

QString MemTable::KeyText(const QVariant& value) const {
    return ValueText(Fields(keyColumn_)->type(), value);
}

int MemTable::RowOfKey(const QString& key) const {
    const auto it = index_.constFind(key);
    if (it == index_.constEnd()) return -1;
    const int row = RowOfId(it->id, it->hint);
    it->hint = row;
    return row;
}

void MemTable::SetKeyField(const QString& name) {
    if (name.isEmpty()) {
        keyColumn_ = -1;
        index_.clear();
        return;
    }
    const int column = FieldByName(name)->index();
    QHash<QString, Entry> index;
    const auto& rows = Rows();
    for (int r = 0; r < int(rows.size()); ++r) {
        const QVariant& v = rows[size_t(r)].values[column];
        if (!v.isValid()) continue;
        const QString key = ValueText(Fields(column)->type(), v);
        if (index.contains(key)) {
            throw DataError(Describe() + QStringLiteral(": key '%1' of field '%2' repeats")
                                             .arg(key, Fields(column)->name()));
        }
        index.insert(key, Entry{rows[size_t(r)].id, r});
    }
    keyColumn_ = column;
    index_ = std::move(index);
}

QString MemTable::KeyField() const {
    return keyColumn_ < 0 ? QString() : Fields(keyColumn_)->name();
}

bool MemTable::FindKey(const QVariant& value) {
    CheckActive();
    if (keyColumn_ < 0) throw DataError(Describe() + QStringLiteral(" has no key field"));
    QVariant key;
    try {
        key = NormalizeValue(Fields(keyColumn_)->def(), value);
    } catch (const DataError&) {
        return false;
    }
    if (!key.isValid()) return false;
    CheckBrowseMode();
    const int row = RowOfKey(KeyText(key));
    if (row < 0) return false;
    PositionOn(row);
    return true;
}

int MemTable::RowOfKeyValue(const QVariant& value) const {
    if (keyColumn_ < 0 || !Active()) return -1;
    QVariant key;
    try {
        key = NormalizeValue(Fields(keyColumn_)->def(), value);
    } catch (const DataError&) {
        return -1;
    }
    return key.isValid() ? RowOfKey(KeyText(key)) : -1;
}

void MemTable::EmptyTable() {
    DropRows();
}

void MemTable::InternalOpen() {
    if (FieldCount() == 0) throw DataError(Describe() + QStringLiteral(" has no fields"));
}

void MemTable::InternalPost(Record& values, const Record* old) {
    if (keyColumn_ < 0 || !values[keyColumn_].isValid()) return;
    const int row = RowOfKey(KeyText(values[keyColumn_]));
    if (row >= 0 && (old == nullptr || row != CurrentRow())) {
        throw DataError(
            Describe() +
            QStringLiteral(": key '%1' already exists").arg(KeyText(values[keyColumn_])));
    }
}

void MemTable::RowStored(int row, const Record* old) {
    if (keyColumn_ < 0) return;
    if (old && (*old)[keyColumn_].isValid()) index_.remove(KeyText((*old)[keyColumn_]));
    const Row& stored = Rows()[size_t(row)];
    const QVariant& key = stored.values[keyColumn_];
    if (key.isValid()) index_.insert(KeyText(key), Entry{stored.id, row});
}

void MemTable::InternalDelete(int row) {
    if (keyColumn_ < 0) return;
    const QVariant& key = Rows()[size_t(row)].values[keyColumn_];
    if (key.isValid()) index_.remove(KeyText(key));
}

void MemTable::RowsDropped() {
    index_.clear();
}

int MemTable::FindRow(const QList<int>& columns, const Record& values, bool caseInsensitive) const {
    if (columns.size() == 1 && columns[0] == keyColumn_ && !caseInsensitive &&
        values[0].isValid()) {
        return RowOfKey(KeyText(values[0]));
    }
    return DataSet::FindRow(columns, values, caseInsensitive);
}

}  // namespace vantora::data
