/*
 * Runs a data set's life cycle: opening and closing, moving a current row, and editing through a
 * buffer that reaches the stored rows only on Post. Rows are reached through StoredCount,
 * StoredValue and the Store* calls. The Internal* hooks are called at open, close, refresh, edit,
 * post and delete, each before the rows change. Navigation, Locate and Refresh first post any
 * pending edit through CheckBrowseMode, so an open edit is committed, not lost. The Qt signals go
 * out after the members they announce are set.
 */
#include "platform/data/DataSet.h"

#include <algorithm>

namespace vantora::data {

namespace {

// Only these types are compared without regard to case; for the others the flag has no effect.
bool IsText(FieldType type) {
    return type == FieldType::String || type == FieldType::FixedChar || type == FieldType::Memo ||
           type == FieldType::Guid;
}

// Null equals only null. With the flag on, "abc" matches "ABC" in a String field; other types must
// be equal as QVariants.
bool SameValue(const QVariant& wanted, const QVariant& stored, FieldType type,
               bool caseInsensitive) {
    if (!wanted.isValid() || !stored.isValid()) return wanted.isValid() == stored.isValid();
    if (caseInsensitive && IsText(type)) {
        return TextOf(wanted).compare(TextOf(stored), Qt::CaseInsensitive) == 0;
    }
    return wanted == stored;
}

}  // namespace

DataSet::DataSet(const QString& name, QObject* parent) : QObject(parent) {
    setObjectName(name);
}

DataSet::~DataSet() = default;

QString DataSet::Describe() const {
    return Name().isEmpty() ? QStringLiteral("data set (unnamed)")
                            : QStringLiteral("data set '%1'").arg(Name());
}

void DataSet::CheckActive() const {
    if (!Active()) throw DataError(Describe() + QStringLiteral(" is closed"));
}

// The whole definition list is rebuilt with the new field at the end, so the existing fields keep
// their positions.
void DataSet::AddField(const FieldDef& def) {
    if (Active() || StoredCount() > 0) {
        throw DataError(Describe() + QStringLiteral(": fields can only be added while it is "
                                                    "closed and holds no rows"));
    }
    QList<FieldDef> defs;
    for (const auto& f : fields_) defs.append(f->def());
    defs.append(def);
    ResetScope scope(*this);
    DefineFields(defs);
}

void DataSet::DefineFields(const QList<FieldDef>& defs) {
    // Names are compared in upper case, so "Id" and "ID" count as the same field and are refused.
    QHash<QString, int> seen;
    for (const FieldDef& def : defs) {
        if (def.name.trimmed().isEmpty())
            throw DataError(Describe() + QStringLiteral(": a field needs a name"));
        if (seen.contains(def.name.toUpper())) {
            throw DataError(Describe() +
                            QStringLiteral(": field '%1' is defined twice").arg(def.name));
        }
        seen.insert(def.name.toUpper(), 0);
    }
    // Fields of the same name keep their objects, so pointers taken earlier
    // stay good across an open that re-reads the columns.
    std::vector<std::unique_ptr<Field>> next;
    next.reserve(size_t(defs.size()));
    for (int i = 0; i < defs.size(); ++i) {
        std::unique_ptr<Field> field;
        // Looked up in the old name maps, which still describe the old fields_ until
        // RebuildNameIndex runs below. Old fields whose names are not in defs are destroyed when
        // fields_ is replaced.
        const int old = FieldIndex(defs[i].name);
        if (old >= 0 && fields_[size_t(old)]) {
            field = std::move(fields_[size_t(old)]);
            field->def_ = defs[i];
            field->index_ = i;
        } else {
            field.reset(new Field(this, i, defs[i]));
        }
        next.push_back(std::move(field));
    }
    fields_ = std::move(next);
    RebuildNameIndex();
}

void DataSet::RebuildNameIndex() {
    byName_.clear();
    byUpperName_.clear();
    for (const auto& f : fields_) {
        byName_.insert(f->name(), f->index());
        byUpperName_.insert(f->name().toUpper(), f->index());
    }
}

// Exact spelling first, then without regard to case, so "name" finds "Name"; -1 when neither
// matches.
int DataSet::FieldIndex(const QString& name) const {
    const auto exact = byName_.constFind(name);
    if (exact != byName_.constEnd()) return *exact;
    return byUpperName_.value(name.toUpper(), -1);
}

Field* DataSet::FindField(const QString& name) const {
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : fields_[size_t(i)].get();
}

Field* DataSet::FieldByName(const QString& name) const {
    Field* f = FindField(name);
    if (!f) throw DataError(Describe() + QStringLiteral(" has no field '%1'").arg(name));
    return f;
}

QStringList DataSet::FieldNames() const {
    QStringList names;
    for (const auto& f : fields_) names.append(f->name());
    return names;
}

void DataSet::SetState(State state) {
    if (state_ == state) return;
    state_ = state;
    emit stateChanged(state_);
}

// bof and eof are updated even when the row stays the same, but currentRowChanged is emitted only
// when the row really changes.
void DataSet::SetRow(int row, bool bof, bool eof) {
    bof_ = bof;
    eof_ = eof;
    if (row_ == row) return;
    row_ = row;
    emit currentRowChanged(row_);
}

void DataSet::SetActive(bool active) {
    if (active) {
        Open();
    } else {
        Close();
    }
}

void DataSet::Open() {
    if (Active()) return;
    // Fires while the set is still inactive; an already open set returns above without any event.
    Fire(BeforeOpen);
    {
        ResetScope scope(*this);
        InternalOpen();
        // Set directly rather than through SetState, so both signals go out together after the
        // scope ends.
        state_ = State::Browse;
        const int count = StoredCount();
        // An empty set has no current row: row -1, with bof and eof both true.
        row_ = count == 0 ? -1 : 0;
        bof_ = true;
        eof_ = count == 0;
    }
    emit stateChanged(state_);
    emit currentRowChanged(row_);
    Fire(AfterOpen);
    Fire(AfterScroll);
}

void DataSet::Close() {
    if (!Active()) return;
    {
        ResetScope scope(*this);
        // A pending edit or insert is dropped without posting.
        buffer_ = Record();
        InternalClose();
        state_ = State::Inactive;
        row_ = -1;
        bof_ = eof_ = true;
    }
    emit stateChanged(state_);
    emit currentRowChanged(row_);
}

void DataSet::Refresh() {
    CheckActive();
    CheckBrowseMode();
    {
        ResetScope scope(*this);
        const int wanted = InternalRefresh();
        const int count = StoredCount();
        // The row InternalRefresh asks for is clamped to the rows now stored: 7 with 5 rows
        // becomes 4.
        row_ = count == 0 ? -1 : std::clamp(wanted, 0, count - 1);
        bof_ = eof_ = count == 0;
    }
    emit currentRowChanged(row_);
    Fire(AfterScroll);
}

int DataSet::RecNo() const {
    // One-based; 0 when the set is closed, while inserting, or with no current row.
    if (!Active() || state_ == State::Insert || row_ < 0) return 0;
    return row_ + 1;
}

void DataSet::CheckBrowseMode() {
    // Posting may throw, for example on a required field, and then the calling move stops before
    // it starts.
    if (state_ == State::Edit || state_ == State::Insert) Post();
}

void DataSet::First() {
    CheckActive();
    CheckBrowseMode();
    const bool empty = StoredCount() == 0;
    SetRow(empty ? -1 : 0, true, empty);
    Fire(AfterScroll);
}

void DataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    const int count = StoredCount();
    // An empty set gives row -1 with bof and eof true; otherwise the last row with eof true.
    SetRow(count - 1, count == 0, true);
    Fire(AfterScroll);
}

void DataSet::Next() {
    CheckActive();
    CheckBrowseMode();
    if (row_ + 1 < StoredCount()) {
        SetRow(row_ + 1, false, false);
        Fire(AfterScroll);
    } else {
        // At the last row Next moves nothing and fires no AfterScroll; it only sets eof.
        eof_ = true;
    }
}

void DataSet::Prior() {
    CheckActive();
    CheckBrowseMode();
    if (row_ > 0) {
        SetRow(row_ - 1, false, false);
        Fire(AfterScroll);
    } else {
        bof_ = true;
    }
}

void DataSet::MoveTo(int row) {
    CheckActive();
    // The range is checked before posting, so a bad row leaves a pending edit untouched.
    if (row < 0 || row >= StoredCount()) {
        throw DataError(Describe() + QStringLiteral(" has no row %1").arg(row));
    }
    CheckBrowseMode();
    if (row == row_) return;
    SetRow(row, false, false);
    Fire(AfterScroll);
}

// Moves without posting or firing events, and emits currentRowChanged only when announce is set.
void DataSet::SetCurrentRow(int row, bool announce) {
    bof_ = eof_ = false;
    if (row_ == row) return;
    row_ = row;
    if (announce) emit currentRowChanged(row_);
}

void DataSet::PositionOn(int row) {
    SetRow(row, false, false);
    Fire(AfterScroll);
}

bool DataSet::Locate(const QString& fieldNames, const QVariantList& values, bool caseInsensitive) {
    CheckActive();
    // Names are split on ';' and trimmed, so "Name; City" takes two values; empty pieces are
    // skipped.
    const QStringList names = fieldNames.split(u';', Qt::SkipEmptyParts);
    if (names.isEmpty() || names.size() != values.size()) {
        throw DataError(Describe() + QStringLiteral(": Locate got %1 fields and %2 values")
                                         .arg(names.size())
                                         .arg(values.size()));
    }
    QList<int> columns;
    Record wanted;
    for (int i = 0; i < names.size(); ++i) {
        const Field* f = FieldByName(names[i].trimmed());
        columns.append(f->index());
        try {
            wanted.append(NormalizeValue(f->def(), values[i]));
        } catch (const DataError&) {
            return false;  // no stored value can equal what the field cannot hold
        }
    }
    // Posting comes only after every name and value is accepted, so a Locate that fails earlier
    // leaves the edit pending.
    CheckBrowseMode();
    const int row = FindRow(columns, wanted, caseInsensitive);
    if (row < 0) return false;
    PositionOn(row);
    return true;
}

bool DataSet::Locate(const QString& fieldName, const QVariant& value, bool caseInsensitive) {
    return Locate(fieldName, QVariantList{value}, caseInsensitive);
}

// A linear scan from row 0; the first row where every listed column matches wins.
int DataSet::FindRow(const QList<int>& columns, const Record& values, bool caseInsensitive) const {
    const int count = StoredCount();
    for (int r = 0; r < count; ++r) {
        bool match = true;
        for (int k = 0; k < columns.size() && match; ++k) {
            const int c = columns[k];
            match = SameValue(values[k], StoredValue(r, c), fields_[size_t(c)]->type(),
                              caseInsensitive);
        }
        if (match) return r;
    }
    return -1;
}

void DataSet::StoreAppend(Record&& values) {
    rows_.push_back(Row{std::move(values), NextRowId()});
}

void DataSet::Append() {
    CheckActive();
    CheckBrowseMode();
    // A blank buffer with one invalid value per field; nothing is stored until Post.
    buffer_ = Record(FieldCount());
    SetState(State::Insert);
    try {
        Fire(OnNewRecord);
    } catch (...) {
        // If an OnNewRecord handler throws, the insert state is undone before the error goes on.
        DiscardEdit();
        throw;
    }
}

void DataSet::Edit() {
    CheckActive();
    if (state_ == State::Edit || state_ == State::Insert) return;
    // Editing an empty set starts an insert instead.
    if (StoredCount() == 0) {
        Append();
        return;
    }
    Fire(BeforeEdit);
    InternalEdit(row_);
    buffer_ = StoredRecord(row_);
    SetState(State::Edit);
}

void DataSet::Post() {
    CheckActive();
    if (state_ != State::Edit && state_ != State::Insert) return;
    Fire(BeforePost);
    for (const auto& f : fields_) {
        // Checked after BeforePost has run. A throw here leaves the state and the buffer as they
        // were.
        if (f->required() && !buffer_[f->index()].isValid()) {
            throw DataError(QStringLiteral("Field '%1' must have a value").arg(f->displayLabel()));
        }
    }
    Record values = buffer_;
    if (state_ == State::Insert) {
        InternalPost(values, nullptr);
        // The new row's index is the count before storing, which is the end of the rows.
        const int row = StoredCount();
        emit rowsAboutToBeInserted(row, row);
        StoreAppend(std::move(values));
        RowStored(row, nullptr);
        buffer_ = Record();
        // state_ is set directly so stateChanged follows rowsInserted; then the new row becomes
        // current.
        state_ = State::Browse;
        emit rowsInserted(row, row);
        emit stateChanged(state_);
        SetRow(row, false, false);
    } else {
        // The stored row is copied before the update, so the hook and RowStored see the values
        // being replaced.
        const Record old = StoredRecord(row_);
        InternalPost(values, &old);
        StoreUpdate(row_, std::move(values));
        RowStored(row_, &old);
        buffer_ = Record();
        SetState(State::Browse);
        emit rowValuesChanged(row_);
    }
    Fire(AfterPost);
}

void DataSet::DiscardEdit() {
    const bool wasEdit = state_ == State::Edit;
    buffer_ = Record();
    SetState(State::Browse);
    // RowValue showed the buffer for this row, so views are told to read the stored values again;
    // an insert had no stored row.
    if (wasEdit) emit rowValuesChanged(row_);
}

void DataSet::Cancel() {
    if (state_ != State::Edit && state_ != State::Insert) return;
    DiscardEdit();
    Fire(AfterCancel);
}

void DataSet::Delete() {
    CheckActive();
    // An unposted insert is dropped rather than deleting a stored row.
    if (state_ == State::Insert) {
        Cancel();
        return;
    }
    if (state_ == State::Edit) DiscardEdit();
    if (StoredCount() == 0)
        throw DataError(Describe() + QStringLiteral(" is empty: nothing to delete"));
    Fire(BeforeDelete);
    const int row = row_;
    InternalDelete(row);
    emit rowsAboutToBeRemoved(row, row);
    StoreErase(row);
    emit rowsRemoved(row, row);
    const int count = StoredCount();
    // The row that slid into place is current; past the end, the new last one.
    // Announced even when the index stays: the record there is another one.
    row_ = std::min(row, count - 1);
    bof_ = count == 0;
    eof_ = count == 0 || row >= count;
    emit currentRowChanged(row_);
    Fire(AfterDelete);
    Fire(AfterScroll);
}

// The set stays active with its fields; only the rows go.
void DataSet::DropRows() {
    if (state_ == State::Edit || state_ == State::Insert) DiscardEdit();
    {
        ResetScope scope(*this);
        StoreClear();
        RowsDropped();
        row_ = -1;
        bof_ = eof_ = true;
    }
    emit currentRowChanged(row_);
}

QVariant DataSet::RowValue(int row, int column) const {
    if (row < 0 || row >= StoredCount() || column < 0 || column >= FieldCount()) return {};
    // The row being edited shows its unposted values; an inserted row is not stored yet, so it
    // never appears here.
    if (state_ == State::Edit && row == row_) return buffer_[column];
    return StoredValue(row, column);
}

QVariant DataSet::CurrentValue(int column) const {
    CheckActive();
    if (state_ == State::Edit || state_ == State::Insert) return buffer_[column];
    if (row_ < 0) return {};
    return StoredValue(row_, column);
}

QVariant DataSet::CurrentOldValue(int column) const {
    CheckActive();
    // An insert has no stored old value, so the result is null.
    if (state_ == State::Insert || row_ < 0) return {};
    return StoredValue(row_, column);
}

void DataSet::SetCurrentValue(int column, const QVariant& value) {
    // column is taken to be in range.
    const Field& f = *fields_[size_t(column)];
    if (state_ != State::Edit && state_ != State::Insert) {
        throw DataError(
            Describe() +
            QStringLiteral(" is not in edit or insert mode (field '%1')").arg(f.name()));
    }
    if (f.readOnly())
        throw DataError(QStringLiteral("Field '%1' cannot be modified").arg(f.name()));
    // NormalizeValue may throw DataError for a value the field cannot hold, and then the buffer
    // stays unchanged.
    buffer_[column] = NormalizeValue(f.def(), value);
    if (state_ == State::Edit) emit rowValuesChanged(row_);
}

}  // namespace vantora::data
