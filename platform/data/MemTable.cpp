/*
 * Keeps an in-memory table's rows in a ColumnStore and a key index of row numbers in step with
 * them through the DataSet hooks. InternalPost checks a key for repeats before a record is stored,
 * RowStored indexes it afterwards, InternalDelete unindexes it before StoreErase shifts the later
 * rows. Appends made in a bulk are announced later by FlushBulk, which edit, post and delete call
 * first so views learn of those rows before any other change. SetKeyField rebuilds the index from
 * the stored rows.
 */
#include "platform/data/MemTable.h"

namespace vantora::data {

// Accepts 1 to 16 upper-case hex digits, so the number always fits in 64 bits; a lone "0" is
// allowed. Example: "1A" gives 26, while "01A" and "1a" are refused and hashed as text.
bool MemTable::KeyIndex::HandleNumber(QStringView key, quint64* number) {
    if (key.isEmpty() || key.size() > 16 || (key.size() > 1 && key[0] == u'0')) return false;
    quint64 n = 0;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            n = (n << 4) | quint64(u - u'0');
        } else if (u >= u'A' && u <= u'F') {
            n = (n << 4) | quint64(u - u'A' + 10);
        } else {
            return false;
        }
    }
    *number = n;
    return true;
}

int MemTable::KeyIndex::Find(const QString& key) const {
    quint64 n = 0;
    if (HandleNumber(key, &n)) return numbers_.value(n, -1);
    return texts_.value(key, -1);
}

// Answers -1 for an absent key, like the QString overload.
int MemTable::KeyIndex::Find(QStringView key) const {
    quint64 n = 0;
    if (HandleNumber(key, &n)) return numbers_.value(n, -1);
    return texts_.value(key.toString(), -1);
}

// Overwrites the row of a key already present; callers look for repeats first.
void MemTable::KeyIndex::Insert(const QString& key, int row) {
    quint64 n = 0;
    if (HandleNumber(key, &n)) {
        numbers_.insert(n, row);
    } else {
        texts_.insert(key, row);
    }
}

void MemTable::KeyIndex::Insert(QStringView key, int row) {
    quint64 n = 0;
    if (HandleNumber(key, &n)) {
        numbers_.insert(n, row);
    } else {
        texts_.insert(key.toString(), row);
    }
}

// An absent key leaves the index unchanged.
void MemTable::KeyIndex::Remove(QStringView key) {
    quint64 n = 0;
    if (HandleNumber(key, &n)) {
        numbers_.remove(n);
    } else {
        texts_.remove(key.toString());
    }
}

// Touches every entry; the erased row's own key must already be removed, as InternalDelete does.
void MemTable::KeyIndex::RowErased(int row) {
    for (auto it = numbers_.begin(); it != numbers_.end(); ++it)
        if (*it > row) --*it;
    for (auto it = texts_.begin(); it != texts_.end(); ++it)
        if (*it > row) --*it;
}

void MemTable::KeyIndex::Clear() {
    numbers_.clear();
    texts_.clear();
}

MemTable::MemTable(const QString& name, QObject* parent) : DataSet(name, parent) {}

MemTable::~MemTable() = default;

// The store is redefined after each added field so its columns match the field list.
void MemTable::AddField(const FieldDef& def) {
    DataSet::AddField(def);
    SyncColumns();
}

void MemTable::SyncColumns() {
    QList<FieldDef> defs;
    for (int i = 0; i < FieldCount(); ++i) defs.append(Fields(i)->def());
    store_.Define(defs);
}

// Keys are compared as C-locale text, so the index does not depend on the display locale.
QString MemTable::KeyText(const QVariant& value) const {
    return ValueText(Fields(keyColumn_)->type(), value);
}

// A null key never reaches use, so null keys are never indexed.
template <typename Use>
void MemTable::WithStoredKey(int row, Use use) const {
    if (store_.IsNull(row, keyColumn_)) return;
    // Text keys are read in place; a handle among them needs no copy at all.
    if (CellKindOf(store_.Type(keyColumn_)) == CellKind::Text) {
        use(store_.Text(row, keyColumn_));
    } else {
        const QString text = KeyText(store_.Value(row, keyColumn_));
        use(QStringView(text));
    }
}

// The new index is built aside and only swapped in at the end, so a repeated key leaves the old
// index and key column in place.
void MemTable::SetKeyField(const QString& name) {
    if (name.isEmpty()) {
        keyColumn_ = -1;
        index_.Clear();
        return;
    }
    const int column = FieldByName(name)->index();
    KeyIndex index;
    const int previous = keyColumn_;
    keyColumn_ = column;  // for WithStoredKey
    for (int r = 0; r < store_.RowCount(); ++r) {
        WithStoredKey(r, [&](QStringView key) {
            if (index.Find(key) >= 0) {
                keyColumn_ = previous;
                throw DataError(Describe() + QStringLiteral(": key '%1' of field '%2' repeats")
                                                 .arg(key.toString(), Fields(column)->name()));
            }
            index.Insert(key, r);
        });
    }
    index_ = std::move(index);
}

QString MemTable::KeyField() const {
    return keyColumn_ < 0 ? QString() : Fields(keyColumn_)->name();
}

// A value that cannot be converted, or converts to null, answers false without touching a pending
// edit.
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
    // Posting happens before the lookup because a post can change the index.
    CheckBrowseMode();
    const int row = index_.Find(KeyText(key));
    if (row < 0) return false;
    PositionOn(row);
    return true;
}

// Never throws on conversion: closed, keyless, unconvertible and null all give -1.
int MemTable::RowOfKeyValue(const QVariant& value) const {
    if (keyColumn_ < 0 || !Active()) return -1;
    QVariant key;
    try {
        key = NormalizeValue(Fields(keyColumn_)->def(), value);
    } catch (const DataError&) {
        return -1;
    }
    return key.isValid() ? index_.Find(KeyText(key)) : -1;
}

int MemTable::RowOfKeyText(const QString& key) const {
    if (keyColumn_ < 0 || !Active()) return -1;
    const FieldDef& def = Fields(keyColumn_)->def();
    // A Guid's width and conversions to other types are NormalizeValue's.
    if (CellKindOf(def.type) != CellKind::Text || def.type == FieldType::Guid)
        return RowOfKeyValue(key);
    // Text longer than the field is cut to its width, as stored values are. Example: size 4 and
    // "ABCDEF" look up "ABCD".
    if (def.size > 0 && key.size() > def.size) return index_.Find(QStringView(key).left(def.size));
    return index_.Find(key);
}

void MemTable::EmptyTable() {
    DropRows();
}

// Every check comes before the store is touched, so a refusal stores nothing.
int MemTable::AppendRow(const RowDraft& draft) {
    CheckActive();
    if (state() != State::Browse)
        throw DataError(Describe() +
                        QStringLiteral(" has a pending edit: a row cannot be appended"));
    // The draft must be laid out by this table, and the store's columns must match the fields.
    if (&draft.Layout() != this || draft.ColumnCount() != FieldCount() ||
        store_.ColumnCount() != FieldCount()) {
        throw DataError(Describe() + QStringLiteral(": the row was made for other columns"));
    }
    for (int i = 0; i < FieldCount(); ++i) {
        const Field* f = Fields(i);
        if (f->required() && draft.IsNull(i))
            throw DataError(QStringLiteral("Field '%1' must have a value").arg(f->displayLabel()));
    }
    // A null key string marks a row with no key to index.
    QString key;
    if (keyColumn_ >= 0 && !draft.IsNull(keyColumn_)) {
        key = draft.Text(keyColumn_);
        if (index_.Find(key) >= 0)
            throw DataError(Describe() + QStringLiteral(": key '%1' already exists").arg(key));
    }
    const int row = store_.RowCount();
    // In a bulk no row signals are sent; bulkPending_ leaves the reset and the current-row signal
    // to FlushBulk.
    if (InBulk()) {
        store_.Append(draft);
        if (!key.isNull()) index_.Insert(key, row);
        bulkPending_ = true;
        SetCurrentRow(row, false);
    } else {
        // The signals bracket the append so views see the row count change in order.
        emit rowsAboutToBeInserted(row, row);
        store_.Append(draft);
        if (!key.isNull()) index_.Insert(key, row);
        emit rowsInserted(row, row);
        SetCurrentRow(row, true);
    }
    return row;
}

void MemTable::BeginBulk() {
    ++bulkDepth_;
}

void MemTable::EndBulk() {
    // An EndBulk without a matching BeginBulk is ignored.
    if (bulkDepth_ == 0) return;
    if (--bulkDepth_ == 0) FlushBulk();
}

void MemTable::FlushBulk() {
    if (!bulkPending_) return;
    bulkPending_ = false;
    { ResetScope scope(*this); }
    emit currentRowChanged(CurrentRow());
}

void MemTable::InternalOpen() {
    if (FieldCount() == 0) throw DataError(Describe() + QStringLiteral(" has no fields"));
    // Resynchronises the store only when its column count differs from the fields.
    if (store_.ColumnCount() != FieldCount()) SyncColumns();
    bulkPending_ = false;  // opening announces every row
}

void MemTable::InternalClose() {
    bulkPending_ = false;
}

void MemTable::InternalPost(Record& values, const Record* old) {
    FlushBulk();
    // Read through at(): the record shares its array with the edit buffer,
    // and a write access would copy it.
    if (keyColumn_ < 0 || !values.at(keyColumn_).isValid()) return;
    const QString key = KeyText(values.at(keyColumn_));
    const int row = index_.Find(key);
    // old is null for an insert, where any hit repeats a key; an edit may keep its own key.
    // Example: editing current row 3 whose key is found at row 3 passes.
    if (row >= 0 && (old == nullptr || row != CurrentRow()))
        throw DataError(Describe() + QStringLiteral(": key '%1' already exists").arg(key));
}

void MemTable::RowStored(int row, const Record* old) {
    if (keyColumn_ < 0) return;
    // The old key is dropped before the stored one is added, so a changed key moves and an
    // unchanged one is indexed again.
    if (old && (*old)[keyColumn_].isValid()) index_.Remove(KeyText((*old)[keyColumn_]));
    WithStoredKey(row, [&](QStringView key) { index_.Insert(key, row); });
}

void MemTable::InternalEdit(int row) {
    Q_UNUSED(row);
    FlushBulk();
}

void MemTable::InternalDelete(int row) {
    FlushBulk();
    if (keyColumn_ < 0) return;
    // Unindexed before the erase, since StoreErase only shifts the rows after it.
    WithStoredKey(row, [&](QStringView key) { index_.Remove(key); });
}

void MemTable::StoreErase(int row) {
    store_.Erase(row);
    index_.RowErased(row);
}

void MemTable::RowsDropped() {
    index_.Clear();
    bulkPending_ = false;  // dropping announces a reset
}

int MemTable::FindRow(const QList<int>& columns, const Record& values, bool caseInsensitive) const {
    // The index is used only for one case-sensitive, non-null key value; anything else scans the
    // rows and returns the first match or -1.
    if (columns.size() == 1 && columns[0] == keyColumn_ && !caseInsensitive &&
        values[0].isValid()) {
        return index_.Find(KeyText(values[0]));
    }
    for (int r = 0; r < store_.RowCount(); ++r) {
        bool match = true;
        for (qsizetype k = 0; k < columns.size() && match; ++k)
            match = store_.Matches(r, columns[k], values[k], caseInsensitive);
        if (match) return r;
    }
    return -1;
}

}  // namespace vantora::data
