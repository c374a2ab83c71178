#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <stdexcept>

namespace vantora::db {

class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The tables of the delivered content, in the order they are filled.
QStringList DeliveredTables();

// Fills a freshly created schema with the delivered content (dictionaries,
// layer catalogue, description blocks, line types, colours, field labels,
// hints, the example report template and the TERYT register) in one
// transaction. Values are bound, never written into the statements.
void LoadDeliveredContent(const QSqlDatabase& db);

// DB_TERYTT rows (ID, NAZWA, NAZWADOD, WOJEWODZTWO_IDT, POWIAT_IDT, TYP_ID)
// from the register's TERC file (";"-separated, with a header line):
// voivodeships WW0000_0, counties WWPP00_0, the others WWPPGG_R; TYP_ID only
// on communes (kinds 1, 2 and 3).
QList<QVariantList> TerytRows(const QString& tercCsv);

// Adds the program's administrator (level 100, active, may print and export);
// the password is stored as its hash.
void AddAdministrator(const QSqlDatabase& db, const QString& login, const QString& password);

}  // namespace vantora::db
