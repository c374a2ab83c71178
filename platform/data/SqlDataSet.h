#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/SqlText.h"

#include <QFlags>
#include <QHash>
#include <QSqlDatabase>

#include <functional>

class QSqlQuery;

namespace vantora::data {

// The rows of a select over a QtSql connection that the caller has opened,
// with statements that write each posted or deleted record back at once.
//
// Statements name their parameters ":NAME". The select and the restriction
// take values set with SetParam. The insert, update, delete and row re-read
// statements take ":FIELD" as the record's new value and ":OLD_FIELD" as its
// value before the edit (null for an insert), so an update found by the old
// key can change the key; other names fall back to SetParam values and
// unknown ones bind null. Every value is bound, none is put into the text.
//
// A refused statement throws DataError with the driver's message and leaves
// the record in Edit/Insert. An update or delete that touches no row is
// refused the same way (the row was changed or deleted elsewhere).
class SqlDataSet : public DataSet {
    Q_OBJECT

public:
    enum RefreshFlag { RefreshAfterInsert = 0x1, RefreshAfterUpdate = 0x2, RefreshBeforeEdit = 0x4 };
    Q_DECLARE_FLAGS(RefreshFlags, RefreshFlag)

    explicit SqlDataSet(const QString& connectionName, const QString& name = {},
                        QObject* parent = nullptr);

    QString ConnectionName() const { return connectionName_; }

    // The select, split into parts; changes take effect at the next Open or Refresh.
    void SetSelectSql(const QString& sql);
    void SetSelectParts(const SelectParts& parts);
    SelectParts Parts() const { return parts_; }
    // The select as it will run, with the restriction.
    QString SelectSql() const;

    // Parameter names are case-insensitive.
    void SetParam(const QString& name, const QVariant& value);
    QVariant Param(const QString& name) const;
    void ClearParams();

    // Columns predefined here keep their definition (FixedChar trimming,
    // type, size, label, ...); the other columns of the result get theirs
    // from the driver. Every predefined column must be in the result.
    void AddField(const FieldDef& def) override;

    void SetInsertSql(const QString& sql) { insertSql_ = sql; }
    void SetUpdateSql(const QString& sql) { updateSql_ = sql; }
    void SetDeleteSql(const QString& sql) { deleteSql_ = sql; }
    // Re-reads one posted row (to pick up defaults and joined columns); both
    // ":FIELD" and ":OLD_FIELD" take the posted values, which is what the row
    // in the database now holds. Its columns replace the fields of the same
    // name; no row found leaves the values as posted.
    void SetRefreshSql(const QString& sql) { refreshSql_ = sql; }
    void SetRefreshFlags(RefreshFlags flags) { refreshFlags_ = flags; }
    RefreshFlags RefreshFlagsSet() const { return refreshFlags_; }
    // Off: no re-read after a post whatever the flags say.
    void SetRefreshRowEnabled(bool enabled) { refreshRowEnabled_ = enabled; }
    bool RefreshRowEnabled() const { return refreshRowEnabled_; }

    // Refresh finds the current record again by these fields.
    void SetKeyFields(const QStringList& names) { keyFields_ = names; }
    QStringList KeyFields() const { return keyFields_; }

    // Limits the select to rows where column = value, bound as :RESTRICT_KEY
    // (IS NULL for a null value): ANDed to the select's WHERE, or in its place
    // with replaceWhere. Takes effect at the next Open or Refresh.
    void SetRestriction(const QString& qualifiedColumn, const QVariant& value,
                        bool replaceWhere = false);
    void ClearRestriction();
    bool HasRestriction() const { return !restrictColumn_.isEmpty(); }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int InternalRefresh() override;
    void InternalPost(Record& values, const Record* old) override;
    void InternalEdit(int row) override;
    void InternalDelete(int row) override;

private:
    using Resolver = std::function<QVariant(const QString&)>;

    QSqlDatabase Database() const;
    void Execute(QSqlQuery& query, const QString& sql, const Resolver& resolve) const;
    QVariant FromDatabase(const FieldDef& def, const QVariant& value) const;
    // Runs the select; defines the columns and replaces the rows only when
    // every row could be read.
    void ReadAll();
    void ReReadRow(Record& values);
    QVariant Bindable(int column, const QVariant& value) const;
    QVariant RecordParam(const QString& name, const Record& values, const Record* old) const;

    QString connectionName_;
    SelectParts parts_;
    QHash<QString, QVariant> params_;  // by upper-cased name
    QList<FieldDef> predefined_;
    QString insertSql_;
    QString updateSql_;
    QString deleteSql_;
    QString refreshSql_;
    RefreshFlags refreshFlags_ = RefreshFlags(RefreshAfterInsert) | RefreshAfterUpdate;
    bool refreshRowEnabled_ = true;
    QStringList keyFields_;
    QString restrictColumn_;
    QVariant restrictValue_;
    bool restrictReplacesWhere_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SqlDataSet::RefreshFlags)

}  // namespace vantora::data
