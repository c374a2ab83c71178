/*
 * Keeps the program's identity, a case-insensitive dictionary of named settings and the folders
 * derived from them. Identity changes rebuild the registry key and folder sub-paths through
 * ExpandMacros. Initialize fills the dictionary in a fixed order and then hands the language to
 * LocaleService. Every value goes through SetValue, which lower-cases the key for values_ and
 * remembers the spelling in spellings_. The Locale setting is routed through SetLocale instead.
 */
#include "OrbAplMain.h"

#include "LocaleService.h"
#include "OrbGUID.h"
#include "platform/system/IniFile.h"
#include "platform/system/KnownFolders.h"
#include "platform/system/ProgramFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vantora {

using reg::Hive;

namespace {

// Replaces every occurrence of `macro` (case ignored) unless it is followed by
// `unlessFollowedBy` (case ignored).
QString replaceMacro(const QString& text, const QString& macro, const QString& value,
                     const QString& unlessFollowedBy = {}) {
    // Scans left to right and copies the text between matches; replacements are not rescanned.
    // E.g. with macro "$AplGuid" and excluded suffix "short", "$AplGuidShort/$AplGuid" keeps its
    // first macro and replaces the second.
    QString out;
    qsizetype from = 0;
    for (;;) {
        qsizetype at = text.indexOf(macro, from, Qt::CaseInsensitive);
        while (at >= 0 && !unlessFollowedBy.isEmpty() &&
               QStringView(text)
                   .mid(at + macro.size())
                   .startsWith(unlessFollowedBy, Qt::CaseInsensitive))
            at = text.indexOf(macro, at + macro.size(), Qt::CaseInsensitive);
        if (at < 0) break;
        out += QStringView(text).mid(from, at - from);
        out += value;
        from = at + macro.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

// Only integer and boolean types count; strings, doubles and invalid variants do not, so the
// getters read them as 0 or false.
bool isOrdinal(const QVariant& v) {
    switch (v.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}

// Only text, expandable text and 32-bit numbers are copied between hives; binary and other types
// are left out.
bool isCopiedType(quint32 type) {
    return type == reg::RegSz || type == reg::RegExpandSz || type == reg::RegDword;
}

// The deployment's cipher keys stay in the machine-wide key only.
bool isMachineOnly(const QString& name) {
    return name.startsWith(QStringLiteral("CredentialKey"), Qt::CaseInsensitive);
}

}  // namespace

TOrbAplMain::TOrbAplMain(std::shared_ptr<reg::Registry> registry)
    : registry_(registry ? std::move(registry) : std::make_shared<reg::Registry>()),
      aplGuid_(QString::fromLatin1(DesignGUID)),
      programFile_(sys::programFilePath()) {
    SetAplName(QString::fromLatin1(DesignName));
    SetAplVer(QString::fromLatin1(DesignVer));
    SetAplProducer(QString::fromLatin1(DesignProducer));
}

QString TOrbAplMain::AplFullName() const {
    return aplVer_.isEmpty() ? aplName_ : aplName_ + u' ' + aplVer_;
}

void TOrbAplMain::SetAplName(const QString& value) {
    if (value == aplName_) return;
    aplName_ = value;
    RebuildPaths();
    EnsureGuid();
}

void TOrbAplMain::SetAplVer(const QString& value) {
    if (value == aplVer_) return;
    aplVer_ = value;
    RebuildPaths();
    EnsureGuid();
}

void TOrbAplMain::SetAplProducer(const QString& value) {
    if (value == aplProducer_) return;
    aplProducer_ = value;
    RebuildPaths();
    EnsureGuid();
}

void TOrbAplMain::EnsureGuid() {
    if (aplGuid_.isEmpty()) aplGuid_ = NewGuidNoBraces();
}

void TOrbAplMain::RebuildPaths() {
    // ExpandMacros lower-cases its result, but the version appended here keeps its case. E.g.
    // producer "OrbVantora", name "Vantora" and version "BC14" give
    // "\software\orbvantora\vantora\BC14".
    aplReg_ = ExpandMacros(QStringLiteral("\\Software\\$Producer\\$Name"));
    if (!aplVer_.isEmpty()) aplReg_ += u'\\' + aplVer_;
    // Folder sub-paths use the platform separator; the key keeps backslashes.
    aplSubPath_ = ExpandMacros(QStringLiteral("$Producer/$Name/"));
    aplSubPathVer_ = aplVer_.isEmpty() ? aplSubPath_ : aplSubPath_ + aplVer_ + u'/';
}

// Strips braces and dashes, decodes 32 hex digits to 16 bytes, reorders them to the in-memory
// layout and Base64-encodes them. Sixteen bytes give 24 characters ending in "==", so the first 22
// hold all the data. Text that is not a 32-digit GUID is replaced by a fresh random one, so the
// result then differs on every call.
QString TOrbAplMain::ShortGuid(const QString& guid) {
    QString digits = guid;
    digits.remove(u'{').remove(u'}').remove(u'-');
    QByteArray raw = QByteArray::fromHex(digits.toLatin1());
    if (digits.size() != 32 || raw.size() != 16) {
        digits = NewGuidNoBraces().remove(u'-');
        raw = QByteArray::fromHex(digits.toLatin1());
    }
    // In-memory order of a GUID: the first three groups little-endian.
    std::reverse(raw.begin(), raw.begin() + 4);
    std::reverse(raw.begin() + 4, raw.begin() + 6);
    std::reverse(raw.begin() + 6, raw.begin() + 8);
    QString text = QString::fromLatin1(raw.toBase64());
    text.replace(u'/', u'_').replace(u'+', u'-');
    return text.left(22);
}

// Macros match in any case. $AplGuid gets the full GUID only where "short" does not follow it.
// Lower-casing the whole text turns any "$AplGuidShort" into "$aplguidshort" for the last step, so
// only the short GUID keeps its case.
QString TOrbAplMain::ExpandMacros(const QString& text) const {
    QString out = replaceMacro(text, QStringLiteral("$Producer"), aplProducer_);
    out = replaceMacro(out, QStringLiteral("$Name"), aplName_);
    out = replaceMacro(out, QStringLiteral("$Ver"), aplVer_);
    out = replaceMacro(out, QStringLiteral("$AplGuid"), aplGuid_, QStringLiteral("short"));
    out = out.toLower();
    if (out.contains(QStringLiteral("$aplguidshort")))
        out = replaceMacro(out, QStringLiteral("$aplguidshort"), ShortGuid(aplGuid_));
    return out;
}

// Invalid or null values are dropped without erasing a stored one.
void TOrbAplMain::SetValue(const QString& name, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return;
    const QString key = name.toLower();
    // The latest spelling of a name replaces earlier ones in Names().
    spellings_.insert(key, name);
    // The language is one setting for the whole program: it goes through the
    // locale service, whoever sets it and whenever.
    if (key == kLocaleSetting.toLower()) {
        // Read as the integer getter reads it: a text such as "1033" is no number.
        SetLocale(isOrdinal(value) ? value.toInt() : 0);
        return;
    }
    values_.insert(key, value);
}

QStringList TOrbAplMain::Names() const {
    QStringList names = spellings_.values();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QVariant TOrbAplMain::GetValue(const QString& name) const {
    return values_.value(name.toLower());
}

// Missing or null settings give an empty string; other values go through QVariant's conversion, so
// an integer 3 reads as "3".
QString TOrbAplMain::GetStr(const QString& name) const {
    const QVariant v = GetValue(name);
    if (!v.isValid() || v.isNull()) return QString();
    return v.toString();
}

// Text values such as "5" read as 0; only ordinal variants are converted.
int TOrbAplMain::GetInt(const QString& name) const {
    const QVariant v = GetValue(name);
    return isOrdinal(v) ? v.toInt() : 0;
}

bool TOrbAplMain::GetBool(const QString& name) const {
    const QVariant v = GetValue(name);
    return isOrdinal(v) ? v.toBool() : false;
}

QString TOrbAplMain::GetStrExpanded(const QString& name) const {
    return ExpandMacros(GetStr(name));
}

int TOrbAplMain::Locale() const {
    // Asked for every stored row: the key as stored, so no case conversion is made.
    static const QString key = kLocaleSetting.toLower();
    const QVariant v = values_.value(key);
    return isOrdinal(v) ? v.toInt() : 0;
}

bool TOrbAplMain::IsEnglish() const {
    return Locale() == LocaleEnglish;
}

// The order matters. The INI override must change the identity before FirstRunCopy and
// LoadRegistry use aplReg_. ApplyLocale runs even when no Locale value was loaded: Locale() is
// then 0, and Normalize makes it Polish.
void TOrbAplMain::Initialize() {
    LoadSystemFacts();
    LoadKnownFolders();
    ApplyIniOverride();
    FirstRunCopy();
    LoadRegistry();
    ApplyLocale();
}

void TOrbAplMain::LoadSystemFacts() {
    const QString user = sys::userName();
    if (!user.isEmpty()) SetValue(QStringLiteral("OSUserName"), user);
    const QString computer = sys::computerName();
    if (!computer.isEmpty()) SetValue(QStringLiteral("OSComputerName"), computer);
    SetValue(QStringLiteral("OsIsX64"), sys::runsUnderEmulation());
}

void TOrbAplMain::LoadKnownFolders() {
    for (const auto& [name, path] : sys::knownFolders()) SetValue(name, path);
}

void TOrbAplMain::ApplyIniOverride() {
    const QFileInfo program(programFile_);
    // E.g. program "/opt/app/vantora" gives "/opt/app/vantora.ini"; completeBaseName drops only
    // the last suffix.
    const QString iniPath = program.absolutePath() + u'/' + program.completeBaseName() + QStringLiteral(".ini");
    const auto ini = sys::IniFile::load(iniPath);
    // Identity keys absent from [init] keep their values; a present but empty AplGuid is then
    // regenerated by EnsureGuid.
    if (!ini.hasSection(QStringLiteral("init"))) return;
    const auto take = [&](const char* key, QString& field) {
        if (const auto v = ini.value(QStringLiteral("init"), QString::fromLatin1(key))) field = *v;
    };
    take("AplName", aplName_);
    take("AplVer", aplVer_);
    take("AplProducer", aplProducer_);
    take("AplGuid", aplGuid_);
    RebuildPaths();
    EnsureGuid();
}

// Runs only when the user key is missing and the machine key exists. The user key is created even
// when no value qualifies, so the copy happens once.
void TOrbAplMain::FirstRunCopy() {
    if (registry_->keyExists(Hive::CurrentUser, aplReg_) ||
        !registry_->keyExists(Hive::LocalMachine, aplReg_))
        return;
    QList<reg::Value> copied;
    for (const reg::Value& v : registry_->values(Hive::LocalMachine, aplReg_))
        if (isCopiedType(v.type) && !isMachineOnly(v.name)) copied.append(v);
    registry_->createKey(Hive::CurrentUser, aplReg_);
    if (!copied.isEmpty()) registry_->setValues(Hive::CurrentUser, aplReg_, copied);
}

void TOrbAplMain::LoadRegistry() {
    // Machine values come first, then user values, so a user value overwrites the machine value of
    // the same name whatever its case.
    for (Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
        for (const reg::Value& v : registry_->values(hive, aplReg_)) {
            if (v.isString())
                SetValue(v.name, v.text());
            else if (v.type == reg::RegDword)
                SetValue(v.name, static_cast<int>(v.number()));
        }
    }
}

void TOrbAplMain::ApplyLocale() {
    SetLocale(Locale());
}

void TOrbAplMain::SetLocale(int locale) {
    const int normalized = LocaleService::Normalize(locale);
    const QString key = kLocaleSetting.toLower();
    // Stores the normalized code, so Locale() afterwards reads 1033 or the Polish code; an already
    // recorded spelling is kept.
    values_.insert(key, normalized);
    if (!spellings_.contains(key)) spellings_.insert(key, kLocaleSetting);
    LocaleService::instance().SetLocale(normalized);
}

// Appends '/' when missing and the application sub-path if asked, then creates the folder. An
// empty setting or a failed mkpath gives an empty string. E.g. "C:/Docs" with the versioned
// sub-path gives "C:/Docs/orbvantora/vantora/BC14/".
QString TOrbAplMain::FolderFromSetting(const QString& name, bool addSubPath,
                                       bool withVersion) const {
    QString folder = GetStr(name);
    if (folder.isEmpty()) return QString();
    if (!folder.endsWith(u'/')) folder += u'/';
    if (addSubPath) folder += withVersion ? aplSubPathVer_ : aplSubPath_;
    if (!QDir().mkpath(folder)) return QString();
    return folder;
}

// Tries UserFolder, then OneDrive, then Documents; the two fallbacks always add the sub-path,
// whatever addSubPath says.
QString TOrbAplMain::GetUserFolder(bool addSubPath, bool withVersion) const {
    QString folder = FolderFromSetting(QStringLiteral("UserFolder"), addSubPath, withVersion);
    if (folder.isEmpty())
        folder = FolderFromSetting(QStringLiteral("IDOneDrive"), true, withVersion);
    if (folder.isEmpty())
        folder = FolderFromSetting(QStringLiteral("IDDocuments"), true, withVersion);
    return folder;
}

QString TOrbAplMain::GetDownloadFolder(bool addSubPath, bool withVersion) const {
    QString folder = FolderFromSetting(QStringLiteral("IDDownloads"), addSubPath, withVersion);
    if (folder.isEmpty())
        folder = FolderFromSetting(QStringLiteral("IDDocuments"), addSubPath, withVersion);
    return folder;
}

QString TOrbAplMain::GetLocalAppFolder(bool withVersion) const {
    return FolderFromSetting(QStringLiteral("IDLocalAppData"), true, withVersion);
}

QString TOrbAplMain::GetProgramDataFolder(bool withVersion) const {
    return FolderFromSetting(QStringLiteral("IDProgramData"), true, withVersion);
}

QString TOrbAplMain::GetStorageFolder() const {
    const QString base = GetStr(QStringLiteral("IDLocalAppData"));
    if (base.isEmpty()) return QString();
    const QString folder = base + aplSubPathVer_ + QStringLiteral("Storage/");
    return QDir().mkpath(folder) ? folder : QString();
}

QString TOrbAplMain::GetGridConfigFile() const {
    const QString folder = GetStorageFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("GridConfig.ini");
}

QString TOrbAplMain::GetDbLevelText() const {
    const bool english = IsEnglish();
    // Levels 1 and 2 read the same; a level outside 0 to 3 gives an empty text.
    switch (GetInt(QStringLiteral("DbLevel"))) {
        case 0:
            return english ? QStringLiteral("No database") : QStringLiteral("Brak bazy danych");
        case 1:
        case 2:
            return english ? QStringLiteral("Local database") : QStringLiteral("Baza lokalna");
        case 3:
            return (english ? QStringLiteral("The database server: ")
                            : QStringLiteral("Baza na serwerze: ")) +
                   GetStr(QStringLiteral("DbSerwer"));
        default:
            return QString();
    }
}

QString TOrbAplMain::GetSetupUrl() const {
    return GetStrExpanded(QStringLiteral("HTTPSetup"));
}

QString TOrbAplMain::GetSetupName() const {
    return QFileInfo(programFile_).completeBaseName().toLower() + QStringLiteral("_setup");
}

// Copies the machine key's database values (names starting with "DB" in any case) over the user's,
// and only when both keys exist. Other user values are untouched, and the in-memory dictionary is
// not reloaded.
void TOrbAplMain::RestoreDefaults() {
    if (!registry_->keyExists(Hive::CurrentUser, aplReg_) ||
        !registry_->keyExists(Hive::LocalMachine, aplReg_))
        return;
    QList<reg::Value> defaults;
    for (const reg::Value& v : registry_->values(Hive::LocalMachine, aplReg_))
        if (isCopiedType(v.type) && v.name.toUpper().startsWith(QStringLiteral("DB")))
            defaults.append(v);
    if (!defaults.isEmpty()) registry_->setValues(Hive::CurrentUser, aplReg_, defaults);
}

// Writes the user's contact and mail settings from the dictionary to the user key; missing
// settings are written as empty text or 0.
void TOrbAplMain::SaveUserProfile() {
    QList<reg::Value> profile;
    const auto text = [&](const char* name) {
        profile.append(
            reg::Value::string(QString::fromLatin1(name), GetStr(QString::fromLatin1(name))));
    };
    text("UserEMailAdress");
    text("UserEMailServerSMTP");
    profile.append(
        reg::Value::dword(QStringLiteral("UserEMailPortSMTP"),
                          static_cast<quint32>(GetInt(QStringLiteral("UserEMailPortSMTP")))));
    text("UserEMailLogin");
    text("UserEMailPassword");
    text("UserFName");
    text("UserLName");
    text("UserCompanyName");
    text("UserPhone");
    text("UserPhoneMobile");
    registry_->setValues(Hive::CurrentUser, aplReg_, profile);
}

}  // namespace vantora
