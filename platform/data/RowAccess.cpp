/*
 * Reads and writes one record by column index. The base class derives Text and Number from each
 * subclass's Value, using ValueText and NormalizeValue. CurrentRecord forwards every call to the
 * data set's field at that index. RowDraft keeps one typed cell per column, sized from the layout
 * when it is built. Its setters take a direct path when the value already fits the cell and
 * otherwise go through SetValue, so every conversion happens in NormalizeValue.
 */
#include "platform/data/RowAccess.h"

#include "platform/data/ColumnStore.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"

namespace vantora::data {

QString RowAccess::Text(int column) const {
    // Every subclass that implements Value gets the same text for a given type and value, because
    // this is formatted from the column's declared type.
    return ValueText(Def(column).type, Value(column));
}

double RowAccess::Number(int column) const {
    const QVariant v = Value(column);
    // A null returns 0.0 here, before any conversion, so a null never reaches NormalizeValue.
    if (!v.isValid()) return 0.0;
    // A definition with only the column's name and type Float, so the value is converted by the
    // rules for a Float column whatever the column's real type is.
    return NormalizeValue(FieldDef{.name = Def(column).name, .type = FieldType::Float}, v)
        .toDouble();
}

// Each call goes through set_.Fields(column), so column must be a valid field index; nothing here
// checks it.
int CurrentRecord::ColumnCount() const {
    return set_.FieldCount();
}

const FieldDef& CurrentRecord::Def(int column) const {
    return set_.Fields(column)->def();
}

QVariant CurrentRecord::Value(int column) const {
    return set_.Fields(column)->value();
}

void CurrentRecord::SetValue(int column, const QVariant& value) {
    set_.Fields(column)->setValue(value);
}

// The cell count is fixed here from the layout's field count at this moment; Cell's defaults make
// every cell null.
RowDraft::RowDraft(const DataSet& layout) : layout_(layout), cells_(size_t(layout.FieldCount())) {}

void RowDraft::Clear() {
    // real and integer keep their old contents; Value and Number test null first, so those
    // contents are never read.
    for (Cell& cell : cells_) cell.null = true;
}

const FieldDef& RowDraft::Def(int column) const {
    return layout_.Fields(column)->def();
}

QVariant RowDraft::Value(int column) const {
    const Cell& cell = cells_[size_t(column)];
    if (cell.null) return {};
    // The variant is rebuilt from the member that this type stores, e.g. a Boolean cell holding 1
    // reads as true, and an Integer cell is narrowed to int.
    switch (Def(column).type) {
        case FieldType::Decimal:
        case FieldType::Float:
            return cell.real;
        case FieldType::Integer:
            return int(cell.integer);
        case FieldType::LargeInt:
            return qlonglong(cell.integer);
        case FieldType::Boolean:
            return cell.integer != 0;
        default:
            // Every type whose cell kind is text lands here, Guid included.
            return cell.text;
    }
}

RowDraft::Cell& RowDraft::Writable(int column, const FieldDef& def) {
    // The read-only check comes before a cell is returned, so every setter refuses before it
    // changes anything.
    if (def.readOnly)
        throw DataError(QStringLiteral("Field '%1' cannot be modified").arg(def.name));
    return cells_[size_t(column)];
}

void RowDraft::SetText(int column, const QString& text) {
    const FieldDef& def = Def(column);
    // A Guid's width and the conversions to numbers are NormalizeValue's.
    if (CellKindOf(def.type) != CellKind::Text || def.type == FieldType::Guid) {
        SetValue(column, text);
        return;
    }
    Cell& cell = Writable(column, def);
    cell.null = false;
    // Longer text is cut to the column's size, e.g. size 5 turns "abcdefg" into "abcde"; a size of
    // 0 or less means no limit.
    if (def.size > 0 && text.size() > def.size) {
        cell.text = text.left(def.size);
    } else if (text.isNull()) {
        // A null QString is stored as empty, so the cell stays non-null and Text returns "" rather
        // than null.
        cell.text = QStringLiteral("");  // empty text is not null
    } else {
        cell.text = text;
    }
}

void RowDraft::SetNumber(int column, double value) {
    const FieldDef& def = Def(column);
    if (CellKindOf(def.type) != CellKind::Real) {
        SetValue(column, value);
        return;
    }
    Cell& cell = Writable(column, def);
    cell.null = false;
    // A Decimal value is rounded by RoundDecimal before it is stored; a Float keeps the double as
    // given.
    cell.real = def.type == FieldType::Decimal ? RoundDecimal(value) : value;
}

void RowDraft::SetValue(int column, const QVariant& value) {
    const FieldDef& def = Def(column);
    // Writable runs before NormalizeValue, so a read-only column refuses even a null.
    Cell& cell = Writable(column, def);
    const QVariant v = NormalizeValue(def, value);
    cell.null = !v.isValid();
    if (cell.null) {
        // A null cell drops its text so that no string is held for it.
        cell.text = QString();
        return;
    }
    switch (CellKindOf(def.type)) {
        case CellKind::Text:
            // Reads the QString payload without conversion, which holds only if NormalizeValue
            // returns a QString variant for every text-kind column.
            cell.text = *static_cast<const QString*>(v.constData());
            break;
        case CellKind::Real:
            cell.real = v.toDouble();
            break;
        case CellKind::Integer:
            cell.integer = v.toLongLong();
            break;
        case CellKind::Boolean:
            cell.integer = v.toBool() ? 1 : 0;
            break;
    }
}

QString RowDraft::Text(int column) const {
    const Cell& cell = cells_[size_t(column)];
    // A text column is read from its cell without building a variant; other kinds take the base
    // path through Value.
    if (CellKindOf(Def(column).type) == CellKind::Text) return cell.null ? QString() : cell.text;
    return RowAccess::Text(column);
}

double RowDraft::Number(int column) const {
    const Cell& cell = cells_[size_t(column)];
    if (cell.null) return 0.0;
    // Numeric cells answer directly; a text cell falls through to the base Number, e.g. "3.5"
    // gives 3.5.
    switch (CellKindOf(Def(column).type)) {
        case CellKind::Real:
            return cell.real;
        case CellKind::Integer:
        case CellKind::Boolean:
            return double(cell.integer);
        case CellKind::Text:
            break;
    }
    return RowAccess::Number(column);
}

}  // namespace vantora::data
