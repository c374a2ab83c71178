/*
 * Adds the program's support folders to a CAD program's search-path settings in the current user's
 * registry, and points the program's settings at its database. Start reads the CAD type from the
 * LISP files in a folder and derives its name and 32-bit and 64-bit keys. The register methods
 * then go from that key through CURVER and Profiles to the current profile and prepend the folders
 * there. Start must run first: without a CAD type the keys stay empty and registration returns an
 * empty result.
 */
#include "CadConfig.h"

#include "cadlink/OrbCadConst.h"
#include "framework/OrbAplMain.h"
#include "platform/registry/Registry.h"

namespace vantora {

namespace {

using reg::Hive;

enum Family { BricsCad = 1, AutoCad = 2, ZwCad = 3 };

// The releases the commands know the profile layout of.
int FamilyWithCommands(int cadTypeId) {
    // 20018 splits into family 2 and release 18 and is kept; 10025 has release 25, outside 15 to
    // 20, and yields 0, so nothing is configured.
    const int family = cadTypeId / 10000;
    const int rest = cadTypeId % 10000;
    if (family < BricsCad || family > ZwCad || rest < 15 || rest > 20) return 0;
    return family;
}

QString Sub(const QString& key, const QString& name) {
    return key + QLatin1Char('\\') + name;
}

QString StringValue(const reg::Registry& registry, const QString& key, const QString& name) {
    const auto value = registry.value(Hive::CurrentUser, key, name);
    return value ? value->text() : QString();
}

void Insert(reg::Registry& registry, const QString& key, const QString& name,
            const QStringList& folders) {
    // A missing key is left alone; only a key that already exists is written.
    if (!registry.keyExists(Hive::CurrentUser, key)) return;
    // A missing value reads as an empty string, so the folders then become the whole value.
    const QString old = StringValue(registry, key, name);
    registry.setValue(Hive::CurrentUser, key,
                      reg::Value::string(name, InsertSupportFolders(old, folders)));
}

// Pairs of Polish and English texts for the results and captions below.
const BiText kNotFound(QStringLiteral("Instalator nie znalazł CADa: "),
                       QStringLiteral("The installer do not find CAD "));
const BiText kConfigured(QStringLiteral("Instalator skofigurowal Vantora "),
                         QStringLiteral("The installer configured Vantora "));
const BiText kDbConfigured(QStringLiteral("Baza została skonfigurowana"),
                           QStringLiteral("The database has been configured"));
const BiText kNoSettings(QStringLiteral("Nie znaleziono ustawień programu Vantora w rejestrze: "),
                         QStringLiteral("Vantora's settings were not found in the registry: "));
const BiText kConfigurationCad("orbSConfigurationCAD", "Skonfiguruj", "Configuration");
const BiText kFor("orbSFor", " dla ", " for ");
const BiText kClose("orbSButtonClose", "Zamknij", "Close");
const BiText kConfigDb("Vantora_ConfigDB_2017",
                       "Konfiguruj bazę danych dla aplikacji w wersji 17 (2017)",
                       "Set up a database for applications in version 17 (2017)");

}  // namespace

QStringList CadConfigFolderSettings() {
    return {QStringLiteral("VantoraApl"), QStringLiteral("VantoraBL"),
            QStringLiteral("VantoraDane"), QStringLiteral("VantoraMNU")};
}

// Folders A, B, C over an old text "B;x" are walked in reverse: C is missing and gives "C;B;x", B
// is found, and A gives "A;C;B;x". A match needs the trailing semicolon, so a folder that ends the
// old text without one is added again.
QString InsertSupportFolders(const QString& oldText, const QStringList& folders) {
    QString result = oldText;
    // Each check is against the old text, so the folders keep their order
    // whichever of them were already there.
    for (auto it = folders.crbegin(); it != folders.crend(); ++it)
        if (!oldText.contains(*it + QLatin1Char(';'))) result = *it + QLatin1Char(';') + result;
    return result;
}

// A null registry is replaced by a new one, and the main settings object is built on the same
// registry, so both read and write through it.
CadConfig::CadConfig(std::shared_ptr<reg::Registry> registry)
    : registry_(registry ? std::move(registry) : std::make_shared<reg::Registry>()),
      apl_(std::make_unique<TOrbAplMain>(registry_)) {}

CadConfig::~CadConfig() = default;

void CadConfig::Start(const QString& folder) {
    // A CadTypeID of zero or below leaves the name and keys empty, so Rejestruj later returns an
    // empty result.
    CadTypeID = TakeCadIdentityFromLispFiles(*apl_, folder);
    if (CadTypeID > 0) {
        CadName = CadDisplayName(CadTypeID);
        CadRegistryKey32 = vantora::CadRegistryKey32(CadTypeID);
        CadRegistryKey64 = vantora::CadRegistryKey64(CadTypeID);
    }
    apl_->Initialize();  // also puts the "Locale" setting in force
}

bool CadConfig::IsEnglish() const {
    return apl_->IsEnglish();
}

QString CadConfig::CaptionX64() const {
    return kConfigurationCad.Text() + QStringLiteral(" Vantora") + kFor.Text() + CadName +
           QStringLiteral(" 64-bit");
}

QString CadConfig::CaptionX86() const {
    return kConfigurationCad.Text() + QStringLiteral(" Vantora") + kFor.Text() + CadName +
           QStringLiteral(" 32-bit");
}

QString CadConfig::CaptionDBConfig() const {
    return kConfigDb.Text();
}

QString CadConfig::CaptionClose() const {
    return kClose.Text();
}

QString CadConfig::WindowCaption() const {
    return QStringLiteral("Vantora") + kFor.Text() + CadName;
}

CadConfigResult CadConfig::RejestrujX64() {
    return Rejestruj(CadRegistryKey64);
}

CadConfigResult CadConfig::RejestrujX86() {
    return Rejestruj(CadRegistryKey32);
}

CadConfigResult CadConfig::Rejestruj(const QString& key) {
    // The default result comes back for an empty key or an unknown release, and the registry is
    // not touched.
    if (key.isEmpty()) return {};
    const int family = FamilyWithCommands(CadTypeID);
    if (family == 0) return {};
    return Configure(key, family);
}

QStringList CadConfig::Folders() const {
    QStringList folders;
    // The folders are the values of these four settings, in that order.
    for (const QString& name : CadConfigFolderSettings()) folders << apl_->GetStr(name);
    return folders;
}

CadConfigResult CadConfig::Configure(const QString& key, int family) {
    reg::Registry& registry = *registry_;
    if (!registry.keyExists(Hive::CurrentUser, key))
        return {CadConfigResult::CadNotFound, kNotFound + (CadName + QLatin1Char(' '))};
    // CURVER names the version subkey; when that key exists, its FullVersion joins the message
    // after a space.
    const QString version = Sub(key, StringValue(registry, key, QStringLiteral("CURVER")));
    QString fullVersion;
    if (registry.keyExists(Hive::CurrentUser, version))
        fullVersion =
            QLatin1Char(' ') + StringValue(registry, version, QStringLiteral("FullVersion"));
    const QString profiles = Sub(version, QStringLiteral("Profiles"));
    if (!registry.keyExists(Hive::CurrentUser, profiles)) return {CadConfigResult::NoProfile, {}};
    // AutoCAD names the current profile in the default value, the others in "CurProfile".
    QString profile = StringValue(registry, profiles,
                                  family == AutoCad ? QString() : QStringLiteral("CurProfile"));
    // Without a named profile, the "Default" profile is used.
    if (profile.isEmpty()) profile = QStringLiteral("Default");
    const QString profileKey = Sub(profiles, profile);
    const QStringList folders = Folders();
    // AutoCAD gets the folders in both its search path and its trusted paths; the other families
    // get them in one search-path value each.
    switch (family) {
        case AutoCad:
            Insert(registry, Sub(profileKey, QStringLiteral("General")), QStringLiteral("ACAD"),
                   folders);
            Insert(registry, Sub(profileKey, QStringLiteral("Variables")),
                   QStringLiteral("TRUSTEDPATHS"), folders);
            break;
        case BricsCad:
            Insert(registry, Sub(profileKey, QStringLiteral("Config")), QStringLiteral("SRCHPATH"),
                   folders);
            break;
        case ZwCad:
            Insert(registry, Sub(profileKey, QStringLiteral("Config")),
                   QStringLiteral("ZWCADSEARCHPATH"), folders);
            break;
    }
    // Configured is returned even when the profile's subkey was missing and Insert changed
    // nothing.
    return {CadConfigResult::Configured,
            kConfigured + (CadName + QLatin1Char(' ') + fullVersion + QStringLiteral(" (profil:") +
                           profile + QLatin1Char(')'))};
}

CadConfigResult CadConfig::DBConfig() {
    const QString key = apl_->AplReg();
    // Opened, never created: a settings key that is not there means Vantora
    // has not been set up for this user, and saying the database was
    // configured would be untrue.
    if (!registry_->keyExists(Hive::CurrentUser, key))
        return {CadConfigResult::NoSettings, kNoSettings + key};
    // Writes DbName into the existing settings key, replacing any earlier value.
    registry_->setValue(
        Hive::CurrentUser, key,
        reg::Value::string(QStringLiteral("DbName"), QStringLiteral("VANTORA2017.FDB")));
    return {CadConfigResult::Configured, kDbConfigured};
}

}  // namespace vantora
