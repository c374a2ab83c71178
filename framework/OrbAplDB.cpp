/*
 * Loads and saves the database settings between these fields and the current user's key named by
 * AplReg. Load reads only when the key exists, and stops after DbLevel when that is zero or less.
 * Save always writes DbLevel and adds the other values only when it is positive. Passwords pass
 * through EncryptDbPassword on the way out and DecryptDbPassword on the way in.
 */
#include "OrbAplDB.h"

#include "framework/OrbAplPasswd.h"

namespace vantora {

using reg::Hive;
using reg::Value;

// A null registry is replaced by a fresh default one, so registry_ is never null.
TOrbAplDB::TOrbAplDB(std::shared_ptr<reg::Registry> registry)
    : registry_(registry ? std::move(registry) : std::make_shared<reg::Registry>()) {}

void TOrbAplDB::Load() {
    if (!registry_->keyExists(Hive::CurrentUser, AplReg)) return;
    const auto values = registry_->values(Hive::CurrentUser, AplReg);
    // Value names match case-insensitively, and the first match wins.
    const auto find = [&](const char* name) -> const Value* {
        for (const Value& v : values)
            if (v.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return &v;
        return nullptr;
    };
    const auto number = [&](const char* name, int missing) {
        const Value* v = find(name);
        // A value of another type, such as the string "5", counts as missing and yields the
        // default.
        return v && v->type == reg::RegDword ? static_cast<int>(v->number()) : missing;
    };
    const auto text = [&](const char* name, QString& field) {
        const Value* v = find(name);
        // Empty or non-string values leave the field as it was.
        if (v && v->isString() && !v->text().isEmpty()) field = v->text();
    };

    DbLevel = number("DbLevel", 0);
    if (DbLevel <= 0) return;
    DbPRoviderTyp = number("DbProviderType", 1);
    text("DbFolderNet", DbFolderNet);
    text("DbName", DbName);
    text("DbSerwer", DbSerwer);
    text("DbLogin", DbLogin);
    DbIsPooling = number("DbIsPoolin", 0) != 0;
    DbIsUnstableNetwork = number("DbIsUnstableNetwork", 0) != 0;
    DbIsTeleWork = number("DbIsTeleworking", 0) != 0;
    DbWinAuth = number("DbWinAuth", 0) != 0;
    DbSerwerPort = number("DbSerwerPort", 3050);
    QString stored;
    text("DbPassword", stored);
    if (!stored.isEmpty()) DbPasswd = DecryptDbPassword(stored);
    stored.clear();
    text("DbConnectionStr", stored);
    if (!stored.isEmpty()) connectionStr_ = DecryptDbPassword(stored);
}

void TOrbAplDB::Save() {
    QList<Value> values{Value::dword(QStringLiteral("DbLevel"), static_cast<quint32>(DbLevel))};
    if (DbLevel > 0) {
        const auto flag = [](const char* name, bool on) {
            return Value::dword(QString::fromLatin1(name), on ? 1 : 0);
        };
        values << Value::dword(QStringLiteral("DbProviderType"), static_cast<quint32>(DbPRoviderTyp))
               << Value::string(QStringLiteral("DbName"), DbName)
               << Value::string(QStringLiteral("DbFolderNet"), DbFolderNet)
               << Value::string(QStringLiteral("DbSerwer"), DbSerwer)
               << flag("DbIsPoolin", DbIsPooling) << flag("DbIsUnstableNetwork", DbIsUnstableNetwork)
               << flag("DbIsTeleworking", DbIsTeleWork) << flag("DbWinAuth", DbWinAuth)
               << Value::dword(QStringLiteral("DbSerwerPort"), static_cast<quint32>(DbSerwerPort))
               << Value::string(QStringLiteral("DbLogin"), DbLogin)
               << Value::string(QStringLiteral("DbPassword"), EncryptDbPassword(DbPasswd))
               << Value::string(QStringLiteral("DbConnectionStr"), QString());
    }
    registry_->setValues(Hive::CurrentUser, AplReg, values);
}

}  // namespace vantora
