// The administration windows on demo data: the user profile, "Moje dane",
// the administrator's user list and editor, the password change and the
// database configuration. The editors work on an in-memory copy of the
// user table; the configuration on a registry in a temporary folder.
#include "GalleryPage.h"

#include "forms/OrbEd.h"
#include "framework/LocaleService.h"
#include "framework/OrbAplDB.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbAplPasswd.h"
#include "admin/EdDsSysUser.h"
#include "admin/EdDsSysUserReg.h"
#include "admin/EdDsSysUsers.h"
#include "admin/EdHaslo.h"
#include "admin/EdKonfigDB.h"
#include "admin/LiDsSysUsers.h"
#include "platform/data/MemTable.h"
#include "widgets/DialogTexts.h"
#include "widgets/GuiPrompter.h"
#include "widgets/Localizer.h"

#include <QTemporaryDir>

namespace vantora::gallery {

namespace {

// What every page here shares, made once: the language, a registry in a
// temporary folder, the settings and a demo user table.
struct AdminDemo {
    // Declared first, so it is built before the registry uses its path and removed only after
    // every member that refers to it is gone.
    QTemporaryDir folder;
    // Shared by apl, by the database settings saved in the constructor, and by the admin-dbconfig
    // page.
    std::shared_ptr<reg::Registry> registry;
    std::unique_ptr<TOrbAplMain> apl;
    data::MemTable users{QStringLiteral("VT_DSUSERS")};
    widgets::GuiPrompter prompter;

    // The language is fixed here once: the object is a static made on the first Demo call, so the
    // labels and locale follow whichever page came first.
    explicit AdminDemo(bool english) {
        const int locale = english ? LocaleEnglish : LocalePolish;
        LocaleService::instance().SetLocale(locale);
        widgets::Localizer::instance().SetLocale(locale);
        widgets::UseQtTranslations(english);
        // The keys are set before any EncryptEmailPassword call, both the one below and the one
        // for each user row in MakeUsers.
        SetCredentialKeys(QByteArray(16, '\x5a'), QByteArray(16, '\x6b'));
        // The hive files live in the temporary folder, so saves from these windows land there.
        registry = std::make_shared<reg::Registry>(reg::HiveFiles::inFolder(folder.path()));
        apl = std::make_unique<TOrbAplMain>(registry);
        apl->SetValue(QStringLiteral("Locale"), locale);
        const auto put = [this](const char* name, const QVariant& value) { apl->SetValue(QString::fromLatin1(name), value); };
        put("UserLName", QStringLiteral("Kowalska"));
        put("UserFName", QStringLiteral("Anna"));
        put("UserCompanyName", QStringLiteral("Sieci Północ Sp. z o.o."));
        put("UserPhone", QStringLiteral("58 123 45 67"));
        put("UserPhoneMobile", QStringLiteral("600 100 200"));
        put("UserEMailAdress", QStringLiteral("anna.kowalska@example.pl"));
        put("UserEMailLogin", QStringLiteral("akowalska"));
        put("UserEMailServerSMTP", QStringLiteral("smtp.example.pl"));
        put("UserEMailPortSMTP", 587);
        // The mail password is stored encrypted, the same way as in each user row.
        put("UserEMailPassword", EncryptEmailPassword(QStringLiteral("poczta")));
        MakeUsers(english);
        // These values are saved through the shared registry with apl's AplReg, into the same
        // hives that the admin-dbconfig page is given.
        TOrbAplDB db(registry);
        db.AplReg = apl->AplReg();
        db.DbLevel = 3;
        db.DbPRoviderTyp = 1;
        db.DbName = QStringLiteral("VANTORA2017.FDB");
        db.DbFolderNet = QStringLiteral("/srv/firebird/vantora/");
        db.DbSerwer = QStringLiteral("baza.example.pl");
        db.DbSerwerPort = 3050;
        db.DbLogin = QStringLiteral("SYSDBA");
        db.DbPasswd = QStringLiteral("masterkey");
        db.DbIsPooling = true;
        db.Save();
    }

    // Builds 17 fields, sets the key and opens the table before appending. Only the display labels
    // depend on `english`.
    void MakeUsers(bool english) {
        using data::FieldType;
        const struct {
            const char* name;
            FieldType type;
            int size;
            const char* polish;
            const char* englishLabel;
        } fields[] = {
            {"ID", FieldType::Guid, 38, "ID", "ID"},
            {"USERLOGIN", FieldType::String, 50, "Login", "Login"},
            {"USERLNAME", FieldType::String, 50, "Nazwisko", "Last name"},
            {"USERFNAME", FieldType::String, 50, "Imię", "First name"},
            {"ISACTIVE", FieldType::Boolean, 0, "Aktywny", "Active"},
            {"USERCOMPANYNAME", FieldType::String, 255, "Firma", "Company"},
            {"USERPASSWD", FieldType::String, 50, "Hasło", "Password"},
            {"USERLEVEL", FieldType::Integer, 0, "Poziom uprawnień", "Access level"},
            {"USERCANPRINT", FieldType::Boolean, 0, "Może drukować", "Can print"},
            {"USERCANEXPORT", FieldType::Boolean, 0, "Może eksportować", "Can export"},
            {"USERPHONE", FieldType::String, 15, "Telefon", "Phone"},
            {"USERPHONEMOBILE", FieldType::String, 15, "Telefon komórkowy", "Mobile phone"},
            {"USEREMAILADRESS", FieldType::String, 50, "Adres e-mail", "E-mail address"},
            {"USEREMAILLOGIN", FieldType::String, 50, "Login poczty", "Mail login"},
            {"USEREMAILPASSWORD", FieldType::String, 50, "Hasło poczty", "Mail password"},
            {"USEREMAILSERVERSMTP", FieldType::String, 255, "Serwer SMTP", "SMTP server"},
            {"USEREMAILPORTSMTP", FieldType::Integer, 0, "Port SMTP", "SMTP port"},
        };
        for (const auto& f : fields)
            users.AddField({.name = QString::fromLatin1(f.name),
                            .type = f.type,
                            .size = f.size,
                            .displayLabel = QString::fromUtf8(english ? f.englishLabel : f.polish)});
        // The key and Open must come before the Append calls below.
        users.SetKeyField(QStringLiteral("ID"));
        users.Open();
        const struct {
            const char* id;
            const char* login;
            const char* last;
            const char* first;
            bool active;
            int level;
            const char* company;
        } rows[] = {
            {"{6F1C2A10-0000-4000-8000-000000000001}", "admin", "Vantora", "Administrator", true, 100, ""},
            {"{6F1C2A10-0000-4000-8000-000000000002}", "akowalska", "Kowalska", "Anna", true, 20,
             "Sieci Północ Sp. z o.o."},
            {"{6F1C2A10-0000-4000-8000-000000000003}", "jnowak", "Nowak", "Jan", true, 90, "Sieci Północ Sp. z o.o."},
            {"{6F1C2A10-0000-4000-8000-000000000004}", "pwisniewski", "Wiśniewski", "Piotr", false, 11,
             "Projekt-Tel"},
        };
        // Each row is Append, set, then Post. USERPASSWD and USERPHONEMOBILE are left unset.
        // USERCANEXPORT follows the level: 11 gives false, 20, 90 and 100 give true.
        for (const auto& r : rows) {
            users.Append();
            const auto set = [this](const char* field, const QVariant& value) {
                users.FieldByName(QString::fromLatin1(field))->setValue(value);
            };
            set("ID", QString::fromLatin1(r.id));
            set("USERLOGIN", QString::fromUtf8(r.login));
            set("USERLNAME", QString::fromUtf8(r.last));
            set("USERFNAME", QString::fromUtf8(r.first));
            set("ISACTIVE", r.active);
            set("USERLEVEL", r.level);
            set("USERCANPRINT", true);
            set("USERCANEXPORT", r.level >= 20);
            set("USERCOMPANYNAME", QString::fromUtf8(r.company));
            set("USERPHONE", QStringLiteral("58 123 45 67"));
            set("USEREMAILADRESS", QStringLiteral("%1@example.pl").arg(QString::fromUtf8(r.login)));
            set("USEREMAILLOGIN", QString::fromUtf8(r.login));
            set("USEREMAILPASSWORD", EncryptEmailPassword(QStringLiteral("poczta")));
            set("USEREMAILSERVERSMTP", QStringLiteral("smtp.example.pl"));
            set("USEREMAILPORTSMTP", 587);
            users.Post();
        }
        // First then Next leaves the cursor on the second user. The admin-mydata and admin-user
        // editors open that row, because they read the current ID.
        users.First();
        users.Next();
    }
};

// Construction happens only on the first call; a later context with a different language still
// gets the first demo.
AdminDemo& Demo(const GalleryContext& context) {
    static AdminDemo demo(context.english);
    return demo;
}

}  // namespace

VANTORA_GALLERY_PAGE("admin-profile", [](GalleryContext& c) -> QWidget* {
    AdminDemo& d = Demo(c);
    auto* form = new TFEd_DsSysUserReg(*d.apl, d.prompter);
    // Load fills the form from apl, which the constructor filled with the user settings.
    form->Load();
    return form;
});

VANTORA_GALLERY_PAGE("admin-mydata", [](GalleryContext& c) -> QWidget* {
    AdminDemo& d = Demo(c);
    auto* editor = new TFEd_DsSysUser(d.users, *d.apl, d.prompter);
    // Opens in edit mode on the current row's ID, the second user as MakeUsers leaves it.
    editor->Open(TFOrbEd::ModeEdit, d.users.FieldByName(QStringLiteral("ID"))->value());
    return editor;
});

VANTORA_GALLERY_PAGE("admin-user", [](GalleryContext& c) -> QWidget* {
    AdminDemo& d = Demo(c);
    auto* editor = new TFEd_DsSysUsers(d.users, *d.apl, d.prompter);
    // Same current row as admin-mydata, in the administrator's editor.
    editor->Open(TFOrbEd::ModeEdit, d.users.FieldByName(QStringLiteral("ID"))->value());
    return editor;
});

VANTORA_GALLERY_PAGE("admin-users", [](GalleryContext& c) -> QWidget* {
    AdminDemo& d = Demo(c);
    return new TFLi_DsSysUsers(d.users, *d.apl, d.prompter);
});

VANTORA_GALLERY_PAGE("admin-password", [](GalleryContext& c) -> QWidget* {
    AdminDemo& d = Demo(c);
    return new TFEd_Haslo(d.prompter, d.apl.get());
});

VANTORA_GALLERY_PAGE("admin-dbconfig", [](GalleryContext& c) -> QWidget* {
    AdminDemo& d = Demo(c);
    // Gets the same AplReg and registry that the database settings were saved through.
    return new TFEd_KonfigDB(d.apl->AplReg(), d.registry, d.prompter, d.apl.get());
});

}  // namespace vantora::gallery
