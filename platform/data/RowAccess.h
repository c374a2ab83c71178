#pragma once

#include "platform/data/Field.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace vantora::data {

class DataSet;

// One record seen by column index, so that code run on every stored row
// (a store rule) finds its columns once per table instead of by name per
// row. Values set are normalized to the column's type as Field::setValue
// does; a value the column cannot hold throws DataError.
class RowAccess {
public:
    virtual ~RowAccess() = default;

    virtual int ColumnCount() const = 0;
    virtual const FieldDef& Def(int column) const = 0;
    virtual QVariant Value(int column) const = 0;
    virtual void SetValue(int column, const QVariant& value) = 0;

    bool IsNull(int column) const { return !Value(column).isValid(); }
    // As Field::asString: plain text, null for null.
    virtual QString Text(int column) const;
    // As Field::asFloat: 0 for null; throws for text that is no number.
    virtual double Number(int column) const;
    virtual void SetText(int column, const QString& text) { SetValue(column, text); }
    virtual void SetNumber(int column, double value) { SetValue(column, value); }
};

// The current record of a data set through its fields: the same checks and
// signals as Field::value and Field::setValue.
class CurrentRecord final : public RowAccess {
public:
    explicit CurrentRecord(DataSet& dataSet) : set_(dataSet) {}

    int ColumnCount() const override;
    const FieldDef& Def(int column) const override;
    QVariant Value(int column) const override;
    void SetValue(int column, const QVariant& value) override;

private:
    DataSet& set_;
};

// A record built for MemTable::AppendRow: one typed slot per column of the
// data set it was made for, reused from row to row so that filling it
// allocates nothing per cell. Read-only fields refuse values as
// Field::setValue does. Starts with every cell null.
class RowDraft final : public RowAccess {
public:
    explicit RowDraft(const DataSet& layout);

    const DataSet& Layout() const { return layout_; }
    // Every cell null again. Texts set before are let go only when their
    // cells are set again: clearing is once per row and cheap.
    void Clear();

    int ColumnCount() const override { return int(cells_.size()); }
    const FieldDef& Def(int column) const override;
    QVariant Value(int column) const override;
    void SetValue(int column, const QVariant& value) override;
    QString Text(int column) const override;
    double Number(int column) const override;
    // The common cases without a variant: text into text, numbers into numbers.
    void SetText(int column, const QString& text) override;
    void SetNumber(int column, double value) override;

private:
    friend class ColumnStore;
    // One slot per column; which member holds the value follows the type.
    struct Cell {
        QString text;
        double real = 0;
        qint64 integer = 0;  // Integer, LargeInt, Boolean (0 or 1)
        bool null = true;
    };

    Cell& Writable(int column, const FieldDef& def);

    const DataSet& layout_;
    std::vector<Cell> cells_;
};

}  // namespace vantora::data
