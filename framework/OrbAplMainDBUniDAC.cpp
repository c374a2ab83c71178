/*
 * Fills the program's database connection from the settings store. It reads the level, database
 * name, server, credentials and provider number from TOrbAplMain, and deciphers the stored
 * password with the database credential key. It then sets the provider name and that provider's
 * options. For provider 1 at levels 1 and 2, and for provider 5, it also checks that the database
 * file exists; when the file is missing, it resets DbLevel to 0 and shows an error, yet still
 * returns true.
 */
#include "OrbAplMainDBUniDAC.h"

#include "framework/OrbAplPasswd.h"

#include <QFileInfo>

namespace vantora {

namespace {
// Indexed by DbProviderType. Entry 0 is empty so that the numbers 1 to 8 index the list directly.
const char* const kProviders[] = {"",      "InterBase", "SQL Server", "MySQL", "Access",
                                  "SQLite", "PostgreSQL", "Oracle",   "ODBC"};

// Options are held as text, so flags are stored as "True" or "False".
QString boolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
}  // namespace

QString TOrbAplMainDBUniDAC::ProviderName(int providerType) {
    // Numbers outside 1 to 8, including 0, give an empty name; for example 6 gives "PostgreSQL"
    // and 9 gives an empty string.
    if (providerType < 1 || providerType > 8) return QString();
    return QString::fromLatin1(kProviders[providerType]);
}

bool TOrbAplMainDBUniDAC::SetupConnection() {
    // Nothing can be shown here, because the prompter may be missing as well.
    if (!Connection || !OrbMain) return false;
    TOrbAplMain& apl = *OrbMain;
    const bool english = apl.IsEnglish();
    // Messages are dropped without notice when no Prompter is set; the caption is passed last to
    // Prompter::show.
    const auto show = [&](ui::MsgType type, const QString& caption, const QString& text) {
        if (Prompter) Prompter->show(type, text, ui::BtnOk, caption);
    };

    const int level = apl.GetInt(QStringLiteral("DbLevel"));
    // A level of 0 or less means no database is configured, and the connection is left as it was.
    if (level <= 0) {
        show(ui::MsgType::Warning, QString(),
             english ? QStringLiteral("Program %1 has not been configured to work with the database")
                           .arg(apl.AplFullName())
                     : QStringLiteral("Program %1 nie został skonfigurowany do pracy z bazą danych")
                           .arg(apl.AplFullName()));
        return false;
    }

    dbconn::UniConnection& c = *Connection;
    // Cleared first, so that no earlier connection string remains beside the properties set below.
    c.SetConnectionString(QString());
    c.LoginPrompt = false;
    c.Database = apl.GetStr(QStringLiteral("DbName"));
    c.Server = apl.GetStr(QStringLiteral("DbSerwer"));
    // One setting turns on both disconnected mode and local failover.
    const bool unstable = apl.GetBool(QStringLiteral("DbIsUnstableNetwork"));
    c.DisconnectedMode = unstable;
    c.LocalFailover = unstable;
    c.Pooling = apl.GetBool(QStringLiteral("DbIsPoolin"));
    const QString login = apl.GetStr(QStringLiteral("DbLogin"));
    // An empty login or password leaves the connection's existing Username or Password in place.
    if (!login.isEmpty()) c.Username = login;
    // DecryptDbPassword throws CredentialKeyError when the stored value is non-empty and the
    // database key is unavailable; the exception leaves this method.
    const QString password = DecryptDbPassword(apl.GetStr(QStringLiteral("DbPassword")));
    if (!password.isEmpty()) c.Password = password;

    const int provider = apl.GetInt(QStringLiteral("DbProviderType"));
    const bool winAuth = apl.GetBool(QStringLiteral("DbWinAuth"));
    auto& o = c.SpecificOptions;
    // Set before the switch; an unknown number gives an empty name and no options.
    c.ProviderName = ProviderName(provider);
    switch (provider) {
        case 1: {
            o[QStringLiteral("Charset")] = QStringLiteral("UTF-8");
            o[QStringLiteral("ClientLibrary")] = QStringLiteral("fbclient.dll");
            o[QStringLiteral("UseUnicode")] = QStringLiteral("True");
            o[QStringLiteral("TrustedAuthentication")] = boolText(winAuth);
            QString path;
            const QString name = apl.GetStr(QStringLiteral("DbName"));
            // Level 1 places the file under a DB subfolder of the per-user local folder, and level
            // 2 under the shared program-data folder.
            if (level == 1 || level == 2) {
                const QString folder =
                    level == 1 ? apl.GetLocalAppFolder(true) : apl.GetProgramDataFolder(true);
                path = folder + QStringLiteral("DB/") + name;
                if (!QFileInfo::exists(path)) {
                    // Resetting DbLevel records the missing file in the settings, but the method
                    // still returns true and the connection keeps this path.
                    apl.SetValue(QStringLiteral("DbLevel"), 0);
                    const QString text =
                        level == 1 ? (english ? QStringLiteral("No database file in the folder ")
                                              : QStringLiteral("Brak pliku bazy danych w folderze "))
                                   : (english ? QStringLiteral("No database file ")
                                              : QStringLiteral("Brak pliku danych "));
                    show(ui::MsgType::Error,
                         english ? QStringLiteral("Database") : QStringLiteral("Baza danych"),
                         text + path);
                }
            } else if (level == 3) {
                path = apl.GetStr(QStringLiteral("DbFolderNet"));
                // A separator is added only when missing: folder "D:\Db" with name "main.fdb"
                // gives "D:\Db\main.fdb", and so does "D:\Db\".
                if (!path.endsWith(u'\\') && !path.endsWith(u'/')) path += u'\\';
                path += name;
            }
            c.Database = path;
            break;
        }
        case 2:
            o[QStringLiteral("ApplicationName")] = apl.AplName();
            o[QStringLiteral("NativeClientVersion")] = QStringLiteral("ncAuto");
            o[QStringLiteral("OLEDBProvider")] = QStringLiteral("prAuto");
            // Windows authentication maps to auWindows; otherwise the server login is used.
            o[QStringLiteral("Authentication")] =
                winAuth ? QStringLiteral("auWindows") : QStringLiteral("auServer");
            break;
        case 3:
            o[QStringLiteral("Charset")] = QStringLiteral("UTF-8");
            o[QStringLiteral("Direct")] = QStringLiteral("True");
            o[QStringLiteral("Embedded")] = QStringLiteral("False");
            o[QStringLiteral("UseUnicode")] = QStringLiteral("True");
            break;
        case 4:
        // Providers 4 and 8 share the single Unicode option.
        case 8:
            o[QStringLiteral("UseUnicode")] = QStringLiteral("True");
            break;
        case 5:
            o[QStringLiteral("Direct")] = QStringLiteral("True");
            o[QStringLiteral("ForeignKeys")] = QStringLiteral("True");
            o[QStringLiteral("UseUnicode")] = QStringLiteral("True");
            // A missing file is not made anew (empty) when connecting; making
            // one is for "vantora-cli db init".
            o[QStringLiteral("ForceCreateDatabase")] = QStringLiteral("False");
            // Provider 5 uses DbName as the file path, with no folder added; a missing file resets
            // DbLevel and shows an error, yet the method still returns true.
            if (!QFileInfo(c.Database).isFile()) {
                apl.SetValue(QStringLiteral("DbLevel"), 0);
                show(ui::MsgType::Error, english ? QStringLiteral("Database") : QStringLiteral("Baza danych"),
                     (english ? QStringLiteral("No database file ") : QStringLiteral("Brak pliku bazy danych ")) +
                         c.Database);
            }
            break;
        case 6:
            o[QStringLiteral("ApplicationName")] = apl.AplName();
            o[QStringLiteral("Charset")] = QStringLiteral("UTF-8");
            o[QStringLiteral("UseUnicode")] = QStringLiteral("True");
            break;
        case 7:
            o[QStringLiteral("Charset")] = QStringLiteral("UTF-8");
            o[QStringLiteral("UseUnicode")] = QStringLiteral("True");
            break;
        default:
            break;
    }
    return true;
}

}  // namespace vantora
