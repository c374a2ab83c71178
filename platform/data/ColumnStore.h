#pragma once

#include "platform/data/Field.h"

#include <QList>
#include <QStringView>
#include <QVariant>

#include <vector>

namespace vantora::data {

class RowDraft;

// How a column keeps its cells.
enum class CellKind { Text, Real, Integer, Boolean };
CellKind CellKindOf(FieldType type);

// The rows of an in-memory table kept by column: numbers in typed arrays
// with a null bitmap, texts end to end in one UTF-16 arena per column.
// Storing a row allocates nothing per cell, and dropping the table frees a
// few arrays instead of a variant and a string per cell.
//
// Values given are already normalized to their field's type (NormalizeValue);
// rows and columns given are in range.
class ColumnStore {
public:
    // Drops every row.
    void Define(const QList<FieldDef>& defs);
    int ColumnCount() const { return int(columns_.size()); }
    int RowCount() const { return rows_; }
    FieldType Type(int column) const { return columns_[size_t(column)].type; }

    bool IsNull(int row, int column) const;
    // The value as NormalizeValue makes it: QString, int, qlonglong, double or bool.
    QVariant Value(int row, int column) const;
    // Text columns: the cell's characters, empty for null; valid until the
    // store changes.
    QStringView Text(int row, int column) const;
    // Real columns (Decimal, Float); 0 for null.
    double Real(int row, int column) const;
    // Integer, LargeInt and Boolean columns; 0 for null.
    qint64 Integer(int row, int column) const;
    QList<QVariant> Record(int row) const;

    void Append(const QList<QVariant>& values);
    void Append(const RowDraft& draft);
    void Update(int row, const QList<QVariant>& values);
    void Erase(int row);
    void Clear();
    void Reserve(int rows);

    // Locate's comparison of one cell: wanted normalized to the column's
    // type; nulls equal only nulls; text optionally without regard to case.
    bool Matches(int row, int column, const QVariant& wanted, bool caseInsensitive) const;

private:
    struct Span {
        quint32 begin;
        quint32 size;  // kNullSize for null
    };
    static constexpr quint32 kNullSize = 0xFFFFFFFFu;

    struct Column {
        FieldType type = FieldType::String;
        CellKind kind = CellKind::Text;
        // Real, Integer, Boolean: one value per row and a bit per row set for null.
        std::vector<double> reals;
        std::vector<qint64> integers;
        std::vector<quint64> nulls;
        // Text: every cell's characters end to end; a cell points into them.
        std::vector<char16_t> chars;
        std::vector<Span> spans;
        size_t garbage = 0;  // characters no cell points to any more
    };

    static bool Bit(const std::vector<quint64>& bits, int row);
    static void SetBit(std::vector<quint64>& bits, int row, bool on);
    static void EraseBit(std::vector<quint64>& bits, int row, int rowCount);
    static Span PutText(Column& c, QStringView text);
    static void SetText(Column& c, int row, const QString* text);  // null: a null cell
    static void Compact(Column& c);
    void PushCell(Column& c, const QVariant& value);
    void SetCell(Column& c, int row, const QVariant& value);

    std::vector<Column> columns_;
    int rows_ = 0;
};

}  // namespace vantora::data
