/*
 * Builds one data set per statement group that DataSets gives for the engine, all over one
 * connection, and keeps them by upper-cased name for Find and Get. Each set gets typed fields and
 * its select. A set that is not read-only also gets its insert, update, delete, key and refresh
 * statements. Sets keyed by a single GUID column fill that key on new rows, and the users set gets
 * its own defaults. The destructor closes every set.
 */
#include "ConfigQueries.h"

#include "db/Statements.h"
#include "framework/OrbGUID.h"

namespace vantora::db {

using data::FieldDef;
using data::FieldType;

// The name is upper-cased, so "UserLogin" becomes "USERLOGIN"; each column type maps to one field
// type, and size passes through unchanged.
FieldDef FieldDefFor(const QString& name, ColumnType type, int size) {
    FieldDef def;
    def.name = name.toUpper();
    def.size = size;
    switch (type) {
        case ColumnType::Text: def.type = FieldType::String; break;
        case ColumnType::Code: def.type = FieldType::FixedChar; break;
        case ColumnType::Guid: def.type = FieldType::Guid; break;
        case ColumnType::Int: def.type = FieldType::Integer; break;
        case ColumnType::Int64: def.type = FieldType::LargeInt; break;
        case ColumnType::Bool: def.type = FieldType::Boolean; break;
        case ColumnType::LongText: def.type = FieldType::Memo; break;
    }
    return def;
}

namespace {

// Rows keyed by a GUID get a fresh one when they are added.
void freshGuid(data::SqlDataSet& set) {
    // The handler holds a reference to the set, which sets_ keeps alive as long as this object.
    set.OnNewRecord = [&set](data::DataSet&) { set.FieldByName(QStringLiteral("ID"))->setValue(NewGuid()); };
}

}  // namespace

ConfigQueries::ConfigQueries(const QString& connectionName, Engine engine) {
    for (const DataSetStatements& s : DataSets(engine)) {
        auto set = std::make_shared<data::SqlDataSet>(connectionName, s.name);
        for (const ResultColumn& c : s.fields) set->AddField(FieldDefFor(c.name, c.type, c.size));
        set->SetSelectSql(s.select.Sql());
        // Only the layer catalogue is re-read before an edit begins.
        const bool rereadBeforeEdit = s.name == QLatin1String("Q_DBWAR");
        if (!s.ReadOnly()) {
            set->SetInsertSql(s.insert);
            set->SetUpdateSql(s.update);
            set->SetDeleteSql(s.remove);
            set->SetKeyFields(s.keyColumns);
            // Without a refresh statement no refresh flags are set, so rows are not re-read after
            // insert or update.
            if (!s.refresh.isEmpty()) {
                set->SetRefreshSql(s.refresh);
                data::SqlDataSet::RefreshFlags flags = data::SqlDataSet::RefreshAfterInsert;
                flags |= data::SqlDataSet::RefreshAfterUpdate;
                if (rereadBeforeEdit) flags |= data::SqlDataSet::RefreshBeforeEdit;
                set->SetRefreshFlags(flags);
            }
        }
        // Only a key of exactly the one column ID, typed Guid, gets generated values; a composite
        // key or an integer ID does not.
        const bool guidKey = s.keyColumns == QStringList{QStringLiteral("ID")} &&
                             s.FindField(QStringLiteral("ID")) &&
                             s.FindField(QStringLiteral("ID"))->type == ColumnType::Guid;
        if (guidKey) freshGuid(*set);
        names_.append(s.name);
        sets_.insert(s.name.toUpper(), set);
    }

    // A new user starts inactive, with printing and export allowed, as a
    // normal user.
    if (auto* users = Find(QStringLiteral("Q_DsUsers"))) {
        // Assigning OnNewRecord replaces any handler freshGuid installed, which is why this one
        // sets the ID as well.
        users->OnNewRecord = [users](data::DataSet&) {
            users->FieldByName(QStringLiteral("ID"))->setValue(NewGuid());
            users->FieldByName(QStringLiteral("ISACTIVE"))->setValue(false);
            users->FieldByName(QStringLiteral("USERCANPRINT"))->setValue(true);
            users->FieldByName(QStringLiteral("USERCANEXPORT"))->setValue(true);
            users->FieldByName(QStringLiteral("USERLEVEL"))->setValue(20);
        };
    }
}

ConfigQueries::~ConfigQueries() {
    for (const auto& set : sets_) set->Close();
}

data::SqlDataSet* ConfigQueries::Find(const QString& name) const {
    // An unknown name yields an empty pointer from value(), so Find returns null; Get turns that
    // into std::invalid_argument.
    return sets_.value(name.toUpper()).get();
}

data::SqlDataSet& ConfigQueries::Get(const QString& name) const {
    data::SqlDataSet* set = Find(name);
    if (!set) throw std::invalid_argument("no data set named " + name.toStdString());
    return *set;
}

QStringList ConfigQueries::Names() const {
    return names_;
}

}  // namespace vantora::db
