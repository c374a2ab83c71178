#pragma once

#include "db/Schema.h"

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
// The same rows in the caller's transaction, ending with the mark of a
// finished creation (a DS_STANBAZY row).
void InsertDeliveredContent(const QSqlDatabase& db);
QString ContentMarkKey();
// Whether the database carries that mark; false for one made before it.
bool ContentMarked(const QSqlDatabase& db);

// The delivered tables the program cannot work without (the layer catalogue
// and the description blocks), and those of them that are empty in a
// database: there the delivered content was never loaded, or the creation
// of the database stopped before it. Throws data::DataError (with the
// driver's code) when they cannot be read.
QStringList EssentialContentTables();
QStringList EmptyEssentialTables(const QSqlDatabase& db);
// The essential tables to tell of when the database lacks its delivered
// content: none once it carries the mark (its catalogues may since have been
// emptied on purpose); without the mark (made before it, or stopped halfway)
// those of EmptyEssentialTables.
QStringList UnfinishedContentTables(const QSqlDatabase& db);
// What to tell about such a database.
QString NoDeliveredContentMessage(const QStringList& emptyTables, bool english);

// A new configuration database in an empty (or, replacing, an existing)
// database: the tables, the delivered content when asked for, and the
// administrator when a login is given. As nearly all or nothing as the
// engine allows: SQLite and PostgreSQL do it in one transaction, so a
// creation that stops leaves the database as it was. Firebird and MariaDB
// commit the tables first and the rows in one transaction after them; one
// stopped in between leaves tables without content, which
// EmptyEssentialTables tells (with delivered content asked for). On an error
// the tables made are dropped again. Throws DbError or ContentError.
void InitializeDatabase(QSqlDatabase db, Engine engine, bool replace, bool delivered,
                        const QString& adminLogin = {}, const QString& adminPassword = {});

// DB_TERYTT rows (ID, NAZWA, NAZWADOD, WOJEWODZTWO_IDT, POWIAT_IDT, TYP_ID)
// from the register's TERC file (";"-separated, with a header line):
// voivodeships WW0000_0, counties WWPP00_0, the others WWPPGG_R; TYP_ID only
// on communes (kinds 1, 2 and 3).
QList<QVariantList> TerytRows(const QString& tercCsv);

// Adds the program's administrator (level 100, active, may print and export);
// the password is stored as its hash.
void AddAdministrator(const QSqlDatabase& db, const QString& login, const QString& password);

}  // namespace vantora::db
