/*
 * Loads the delivered rows into the configuration database, checks whether that load finished, and
 * creates a whole database. Each delivered table comes from a CSV resource whose first line names
 * the columns. insertRows checks those names against the schema, binds each text as its column's
 * type and inserts row by row; TerytRows builds the TERYT rows from the TERC file instead.
 * InsertDeliveredContent writes a DS_STANBAZY mark after all tables, which ContentMarked and
 * UnfinishedContentTables read later.
 */
#include "Content.h"

#include "db/DatabaseCreator.h"
#include "db/Schema.h"
#include "framework/OrbAplPasswd.h"
#include "framework/OrbGUID.h"
#include "platform/data/DataError.h"
#include "platform/system/Csv.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped in this global function and
// called before each resource read.
static void initContentResources() { Q_INIT_RESOURCE(content); }

namespace vantora::db {

namespace {

// Reads a resource under the content prefix as UTF-8; a missing resource is a ContentError rather
// than an empty table.
QString resourceText(const QString& name) {
    initContentResources();
    QFile file(QStringLiteral(":/vantora/db/content/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw ContentError(QStringLiteral("delivered content %1 is missing").arg(name).toStdString());
    return QString::fromUtf8(file.readAll());
}

// The typed value of a content text for a column of the schema.
QVariant typed(const QString& text, const Column& column) {
    switch (column.type) {
        case ColumnType::Bool:
            if (text.isEmpty()) return QVariant(QMetaType::fromType<bool>());
            return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        case ColumnType::Int:
            return text.isEmpty() ? QVariant(QMetaType::fromType<int>()) : QVariant(text.toInt());
        case ColumnType::Int64:
            return text.isEmpty() ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(text.toLongLong());
        default:
            return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
    }
}

void insertRows(const QSqlDatabase& db, const QString& table, const QStringList& columns,
                const QList<QStringList>& rows) {
    // Every column named in the header must exist in the schema table; its schema type decides how
    // typed converts the text.
    const Table* schema = FindTable(table);
    if (!schema) throw ContentError(QStringLiteral("no table %1 in the schema").arg(table).toStdString());
    QStringList marks;
    QList<Column> fields;
    for (const QString& c : columns) {
        const Column* column = schema->FindColumn(c);
        if (!column)
            throw ContentError(QStringLiteral("table %1 has no column %2").arg(table, c).toStdString());
        fields.append(*column);
        marks.append(QStringLiteral("?"));
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (!q.prepare(sql))
        throw ContentError(QStringLiteral("%1: %2").arg(table, q.lastError().text()).toStdString());
    int line = 1;
    for (const QStringList& row : rows) {
        ++line;
        if (row.size() != columns.size())
            throw ContentError(QStringLiteral("%1 line %2: %3 values for %4 columns")
                                   .arg(table).arg(line).arg(row.size()).arg(columns.size())
                                   .toStdString());
        for (int i = 0; i < row.size(); ++i) q.bindValue(i, typed(row[i], fields[i]));
        if (!q.exec())
            throw ContentError(QStringLiteral("%1 line %2: %3").arg(table).arg(line)
                                   .arg(q.lastError().text()).toStdString());
    }
}

void insertTable(const QSqlDatabase& db, const QString& table) {
    QList<QStringList> rows = sys::ReadCsv(resourceText(table + QStringLiteral(".csv")));
    // An empty CSV inserts nothing; otherwise its first row is taken as the column list.
    if (rows.isEmpty()) return;
    const QStringList columns = rows.takeFirst();
    insertRows(db, table, columns, rows);
}

}  // namespace

QStringList DeliveredTables() {
    return {QStringLiteral("DS_WARGRUPA"),       QStringLiteral("DS_WARTYP"),
            QStringLiteral("DS_WARELEMENTSIECI"), QStringLiteral("DS_WARPOLOZENIE"),
            QStringLiteral("DS_WARSTAN"),        QStringLiteral("DS_WARELEMENTRYSUNKU"),
            QStringLiteral("DS_WARMAPKOLOR"),    QStringLiteral("DS_WARMAPLINETYPE"),
            QStringLiteral("DB_BLOKIOPISY"),     QStringLiteral("DB_WAR"),
            QStringLiteral("DS_FIELDSLABELS"),   QStringLiteral("DS_HINTS"),
            QStringLiteral("DS_REPORTTEMPLATE"), QStringLiteral("DB_TERYTT")};
}

QList<QVariantList> TerytRows(const QString& tercCsv) {
    QList<QStringList> records = sys::ReadCsv(tercCsv, u';');
    // The first field of the first record must be WOJ; anything else, or an empty file, counts as
    // a missing header.
    if (records.isEmpty() || records.first().value(0) != QLatin1String("WOJ"))
        throw ContentError("the TERC file has no header line");
    records.removeFirst();
    QList<QVariantList> rows;
    rows.reserve(records.size());
    for (const QStringList& r : records) {
        if (r.size() < 6) throw ContentError("a TERC line has fewer than six fields");
        const QString woj = r[0], pow = r[1], gmi = r[2], rodz = r[3];
        QString id;
        // With woj "02": an empty pow gives "020000_0", pow "01" with an empty gmi gives
        // "020100_0", and gmi "05" with rodz "1" gives "020105_1".
        if (pow.isEmpty())
            id = woj + QStringLiteral("0000_0");
        else if (gmi.isEmpty())
            id = woj + pow + QStringLiteral("00_0");
        else
            id = woj + pow + gmi + u'_' + rodz;
        // TYP_ID holds the kind as a number only for kinds 1, 2 and 3, so a kind "4" leaves it
        // null; an empty pow leaves POWIAT_IDT null.
        const bool commune = rodz == QLatin1String("1") || rodz == QLatin1String("2") ||
                             rodz == QLatin1String("3");
        rows.append({id, r[4], r[5], woj, pow.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(pow),
                     commune ? QVariant(rodz.toInt()) : QVariant(QMetaType::fromType<int>())});
    }
    return rows;
}

void LoadDeliveredContent(const QSqlDatabase& db) {
    QSqlDatabase conn = db;
    // When no transaction could be started the rows are still inserted, but there is nothing to
    // roll back, and commit is attempted only when one was started.
    const bool transaction = conn.transaction();
    try {
        InsertDeliveredContent(db);
    } catch (...) {
        if (transaction) conn.rollback();
        throw;
    }
    if (transaction && !conn.commit())
        throw ContentError(conn.lastError().text().toStdString());
}

void InsertDeliveredContent(const QSqlDatabase& db) {
    for (const QString& table : DeliveredTables()) {
        if (table == QLatin1String("DB_TERYTT")) {
            QList<QStringList> rows;
            // Nulls are turned into empty texts here so that insertRows, through typed, turns them
            // back into nulls of each column's type.
            for (const QVariantList& r : TerytRows(resourceText(QStringLiteral("TERC_2024-01-01.csv")))) {
                QStringList texts;
                for (const QVariant& v : r) texts.append(v.isNull() ? QString() : v.toString());
                rows.append(texts);
            }
            insertRows(db, table,
                       {QStringLiteral("ID"), QStringLiteral("NAZWA"), QStringLiteral("NAZWADOD"),
                        QStringLiteral("WOJEWODZTWO_IDT"), QStringLiteral("POWIAT_IDT"), QStringLiteral("TYP_ID")},
                       rows);
        } else {
            insertTable(db, table);
        }
    }
    // Last, so that it is there only when everything before it is.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO DS_STANBAZY (KLUCZ, WARTOSC) VALUES (?, ?)"));
    q.addBindValue(ContentMarkKey());
    q.addBindValue(QStringLiteral("1"));
    if (!q.exec()) throw ContentError((QStringLiteral("DS_STANBAZY: ") + q.lastError().text()).toStdString());
}

QString ContentMarkKey() { return QStringLiteral("DELIVERED_CONTENT"); }

bool ContentMarked(const QSqlDatabase& db) {
    // Databases made before the mark have no table for it; asking for the
    // list instead of failing keeps a PostgreSQL transaction usable.
    bool present = false;
    // Names are compared after dropping any "schema." prefix and upper-casing, so
    // "public.ds_stanbazy" counts.
    for (const QString& name : db.tables(QSql::Tables))
        if (name.section(u'.', -1).toUpper() == QLatin1String("DS_STANBAZY")) present = true;
    if (!present) return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM DS_STANBAZY WHERE KLUCZ = ?"));
    q.addBindValue(ContentMarkKey());
    // Unlike a missing table, a failed count is an error, thrown as a DataError carrying the
    // driver's code.
    if (!q.exec() || !q.next())
        throw data::DataError(QStringLiteral("DS_STANBAZY: ") + q.lastError().text(), q.lastError().nativeErrorCode());
    return q.value(0).toLongLong() > 0;
}

QStringList UnfinishedContentTables(const QSqlDatabase& db) {
    if (ContentMarked(db)) return {};
    return EmptyEssentialTables(db);
}

QStringList EssentialContentTables() {
    return {QStringLiteral("DB_WAR"), QStringLiteral("DB_BLOKIOPISY")};
}

QStringList EmptyEssentialTables(const QSqlDatabase& db) {
    QStringList empty;
    for (const QString& table : EssentialContentTables()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Each essential table is counted in turn; the first that cannot be read throws, and a
        // count of zero adds its name to the result.
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next())
            throw data::DataError(table + QStringLiteral(": ") + q.lastError().text(), q.lastError().nativeErrorCode());
        if (q.value(0).toLongLong() == 0) empty << table;
    }
    return empty;
}

QString NoDeliveredContentMessage(const QStringList& emptyTables, bool english) {
    const QString tables = emptyTables.join(QStringLiteral(", "));
    return english ? QStringLiteral("The database has no delivered content (empty: %1); it was not made to the "
                                    "end. Make it again (vantora-cli db init --replace).")
                         .arg(tables)
                   : QStringLiteral("Baza danych nie zawiera dostarczonej zawartości (puste: %1); jej tworzenie nie "
                                    "zostało ukończone. Utwórz ją ponownie (vantora-cli db init --replace).")
                         .arg(tables);
}

void InitializeDatabase(QSqlDatabase db, Engine engine, bool replace, bool delivered, const QString& adminLogin,
                        const QString& adminPassword) {
    // Content first, then the administrator, inside whichever transaction the branch below has
    // opened.
    const auto fill = [&] {
        if (delivered) InsertDeliveredContent(db);
        if (!adminLogin.isEmpty()) AddAdministrator(db, adminLogin, adminPassword);
    };
    // Here the drop, the creation and the content share one transaction, so a rollback on any
    // exception undoes all of them.
    if (engine == Engine::SQLite || engine == Engine::PostgreSQL) {
        if (!db.transaction()) throw DbError(QStringLiteral("Cannot start a transaction: ") + db.lastError().text());
        try {
            if (replace) DropSchema(db);
            CreateTables(db, engine);
            fill();
            if (!db.commit()) throw DbError(QStringLiteral("Cannot commit the new database: ") + db.lastError().text());
        } catch (...) {
            db.rollback();
            throw;
        }
        return;
    }
    // Firebird makes new tables usable only once they are committed; MariaDB
    // commits them at once anyway.
    if (replace) DropSchema(db);
    CreateSchema(db, engine);
    try {
        if (!db.transaction()) throw DbError(QStringLiteral("Cannot start a transaction: ") + db.lastError().text());
        try {
            fill();
            if (!db.commit()) throw DbError(QStringLiteral("Cannot commit the content: ") + db.lastError().text());
        } catch (...) {
            db.rollback();
            throw;
        }
    } catch (...) {
        // Any failure in the content transaction, including one to start it, drops every schema
        // table present before the rethrow.
        try {
            DropSchema(db);
        } catch (const std::exception&) {
            // The first error is the one to tell.
        }
        throw;
    }
}

void AddAdministrator(const QSqlDatabase& db, const QString& login, const QString& password) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO DS_USERS (ID, USERLOGIN, USERPASSWD, USERFNAME, USERLNAME, ISACTIVE, USERLEVEL, "
        "USERCANPRINT, USERCANEXPORT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Bound in column order: a new GUID, the normalized login, the password hash, fixed first and
    // last names, active, level 100, print and export allowed.
    q.addBindValue(NewGuid());
    q.addBindValue(NormalizeLogin(login));
    q.addBindValue(PasswordHash(password));
    q.addBindValue(QStringLiteral("Administrator"));
    q.addBindValue(QStringLiteral("Vantora"));
    q.addBindValue(true);
    q.addBindValue(100);
    q.addBindValue(true);
    q.addBindValue(true);
    if (!q.exec())
        throw ContentError((QStringLiteral("DS_USERS: ") + q.lastError().text()).toStdString());
}

}  // namespace vantora::db
