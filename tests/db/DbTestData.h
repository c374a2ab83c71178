#pragma once

#include "support/TestDatabases.h"
#include "db/Statements.h"

#include <QSqlQuery>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages for Qt values.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QVariant& value, std::ostream* os) {
    if (!value.isValid())
        *os << "(none)";
    else
        *os << value.typeName() << " \"" << value.toString().toStdString() << '"';
}

namespace vantora::test {

// The ":NAME" placeholders of a statement, each once, in order.
QStringList Placeholders(const QString& sql);

// Prepares and runs a statement with every placeholder bound from `values`
// (keys upper-case). Throws with the driver's message and the statement.
QSqlQuery Exec(const QSqlDatabase& db, const QString& sql, const QVariantMap& values = {});

// A value of a column of that type made comparable across engines: text
// without trailing blanks, whole numbers as qlonglong, truth values as bool,
// text blobs as text, null as an invalid QVariant. A value of the wrong kind
// (text as bytes, numbers as text) is left as it is.
QVariant Comparable(const QVariant& value, db::ColumnType type);

// The rows of a run query keyed by upper-cased field name, each value made
// comparable by the type `fields` gives for its name.
QList<QVariantMap> Rows(QSqlQuery& query, const QList<db::ResultColumn>& fields);
// Runs a data set's read statement (narrowed by `restriction`) and returns its rows.
QList<QVariantMap> Read(const QSqlDatabase& db, const db::DataSetStatements& ds,
                        const QVariantMap& values = {}, const QString& restriction = {});

// A null of the column's type, for binding.
QVariant NullOf(db::ColumnType type);

// A row for every column of a table, distinct per variant (1 or 2), with
// non-ASCII text and values at the edges of their types.
QVariantMap SampleRow(const db::Table& table, int variant);

// A fresh database on the test's target, with the configuration tables
// made unless the fixture says otherwise.
class DbTest : public ::testing::TestWithParam<DbTarget> {
protected:
    virtual bool withSchema() const { return true; }
    void SetUp() override;
    void TearDown() override { fresh_.reset(); }

    QSqlDatabase db() const { return fresh_->database(); }
    db::Engine engine() const { return fresh_->engine(); }
    const db::DataSetStatements& dataSet(const char* name) const;
    void insert(const char* dataSet, const QVariantMap& values);

    std::unique_ptr<FreshDatabase> fresh_;
};

std::string TargetParamName(const ::testing::TestParamInfo<DbTarget>& info);

}  // namespace vantora::test
