/*
 * TDane joins a CAD link, a database session, the layer catalogue, the object catalogue and the
 * data hints. Start stores the options and runs DataModuleCreate: settings are initialized, the
 * session connects and logs in (UseDatabase binds the catalogue and hint rules as soon as a
 * database is chosen), then within one ReadsTogether scope the labels, the block-table map and the
 * layer lookups are loaded, and only after that do the CAD link and the object tables start. The
 * constructor routes the CAD link's xdata and attribute callbacks into the object catalogue, so
 * drawing reads fill the object tables and attribute requests are answered from them.
 */
#include "MDane.h"

#include "cadlink/OrbCadConst.h"
#include "framework/LocaleService.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbAplPasswd.h"
#include "framework/OrbStrings.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSetScope.h"
#include "platform/dbconn/DbErrors.h"
#include "platform/dbconn/UniConnection.h"

#include <QDir>

namespace vantora {

using data::DataSet;

namespace {

// The xdata application name used when reading the drawing and when assigning a commune, and the
// name that selects which xdata descriptions are stored.
const QString kTerytApp = QStringLiteral("OrbCADTeryt");

const BiText kStartError{"Vantora_StartError", "Błąd: ", "Błąd: "};
// The leading \r puts the question on its own line after the error text it is appended to.
const BiText kRestoreQuestion{"Vantora_StartRestore", "\rPrzywrócić ustawienia domyślne?",
                              "\rPrzywrócić ustawienia domyślne?"};
const BiText kRestored{"Vantora_StartRestored", "Ustawienia domyślne przywrócone\rUruchom ponownie program",
                       "Ustawienia domyślne przywrócone\rUruchom ponownie program"};
const BiText kCommunePrompt{"Vantora_CommunePrompt", "identyfikatora gminy", "identyfikatora gminy"};

// Filter codes become qint16 values, paired one to one with the values list passed beside them.
QVariantList Codes(std::initializer_list<int> codes) {
    QVariantList list;
    for (int c : codes) list << QVariant::fromValue<qint16>(qint16(c));
    return list;
}

bool English() {
    return LocaleService::instance().IsEnglish();
}

// Takes the native code from a data or connection error and leaves it empty for any other
// exception, so then only the message decides.
bool IsLockOrBusy(const std::exception& e) {
    QString code;
    if (const auto* data = dynamic_cast<const data::DataError*>(&e))
        code = data->nativeCode();
    else if (const auto* connection = dynamic_cast<const dbconn::ConnectionError*>(&e))
        code = connection->nativeCode();
    return dbconn::IsLockOrBusyError(QString::fromUtf8(e.what()), code);
}

}  // namespace

// Without a prompter the session gets silent_, and prompter() falls back to it the same way, so
// messages are dropped rather than shown.
TDane::TDane(TOrbAplMain& apl, ui::Prompter* prompter, std::shared_ptr<reg::Registry> registry)
    : apl_(apl),
      prompter_(prompter),
      cad_(prompter, std::move(registry)),
      session_(apl, prompter ? *prompter : silent_),
      layers_(English),
      objects_(layers_),
      hints_([this] { return apl_.Locale(); }, English) {
    // The four callbacks forward to the member handlers; the CAD link calls them while reading or
    // writing the drawing.
    cad_.OrbAplMain = &apl;
    cad_.OnOrbCadXdataOpisSetToDB = [this](TOrbCad2014& s, const QString& layer, const QString& handle,
                                           const QString& aplName, const QString& opis) {
        OrbCad20141OrbCadXdataOpisSetToDB(s, layer, handle, aplName, opis);
    };
    cad_.OnOrbCadAtrybutSetToDB = [this](TOrbCad2014& s, const QString& bl, const QString& layer,
                                         const QString& handle, TOrbTagList& ld) {
        OrbCad20141OrbCadAtrybutSetToDB(s, bl, layer, handle, ld);
    };
    cad_.OnOrbCadAtrybutGetFromDB = [this](TOrbCad2014& s, const QString& bl, const QString& layer,
                                           const QString& handle, TOrbTagList& ld) {
        OrbCad20141OrbCadAtrybutGetFromDB(s, bl, layer, handle, ld);
    };
    cad_.OnOrbCadAtrybutGetFromDBKey = [this](TOrbCad2014& s, const QString& bl, const QString& layer,
                                              const QString& key, const QString& value, TOrbTagList& ld) {
        OrbCad20141OrbCadAtrybutGetFromDBKey(s, bl, layer, key, value, ld);
    };
}

TDane::~TDane() = default;

ui::Prompter& TDane::prompter() const {
    return prompter_ ? *prompter_ : silent_;
}

bool TDane::Start(const StartOptions& options) {
    options_ = options;
    // Options only override what they set: a null prompter, empty arguments or empty hooks keep
    // the current ones.
    if (options.prompter) prompter_ = options.prompter;
    if (!options.arguments.isEmpty()) cad_.Arguments = options.arguments;
    if (options.login) User().LoginInteract = options.login;
    // A running object turns off the server check.
    if (options.runningObject) {
        cad_.CheckServer = false;
        cad_.RunningObject = options.runningObject;
    }
    if (options.progress) cad_.OnProgress = options.progress;
    DataModuleCreate();
    // True when startup went through; DataModuleCreate sets startUpFailed_.
    return !startUpFailed_;
}

void TDane::ApplyOptionsAfterSettings() {
    // Runs after apl_.Initialize so the settings are loaded. An explicit cadId wins; fallbackCadId
    // is used only when settings, arguments and the lisp files all give 0. Example: fallbackCadId
    // 5 with none of those set gives the arguments {CADID=5}.
    if (options_.locale != 0) apl_.SetLocale(options_.locale);
    if (!options_.cadId.isEmpty()) {
        cad_.Arguments = {QStringLiteral("CADID=") + options_.cadId};
    } else if (options_.fallbackCadId != 0 && apl_.GetInt(QStringLiteral("CadTypeID")) == 0 &&
               TOrbCad2014::CadTypeIDFromArguments(cad_.Arguments) == 0 && lispCadTypeID_ == 0) {
        cad_.Arguments = {QStringLiteral("CADID=%1").arg(options_.fallbackCadId)};
    }
}

void TDane::DataModuleCreate() {
    // Read before Initialize, because ApplyOptionsAfterSettings tests it.
    lispCadTypeID_ = TakeCadIdentityFromLispFiles(apl_, cad_.LispFolder);
    startUpFailed_ = false;
    // The identity hook runs on apl_ before Initialize.
    if (options_.identity) options_.identity(apl_);
    apl_.Initialize();
    ApplyOptionsAfterSettings();

    LoadCredentialKeys(apl_.Registry(), apl_.AplReg());
    if (!session_.SetUp()) {
        startUpFailed_ = true;
    } else {
        try {
            if (!session_.ConnectAndLogIn([this](const QString& name, db::Engine engine) { UseDatabase(name, engine); }))
                startUpFailed_ = true;
        } catch (const std::exception& e) {
            const QString error = kStartError.Text() + QString::fromUtf8(e.what());
            // Any other error may come from wrong settings, so the user is asked about restoring
            // defaults; restoreDefaults, when set, overrides the answer, though the question is
            // still shown.
            if (IsLockOrBusy(e)) {
                // Another program holds the database: the settings are right,
                // and restoring them would not help.
                prompter().show(ui::MsgType::Error, error);
            } else {
                ui::Message question;
                question.type = ui::MsgType::Error;
                question.text = error + kRestoreQuestion.Text();
                question.buttons = ui::BtnYes | ui::BtnNo;
                const bool asked = prompter().message(question) == ui::BtnYes;
                if (options_.restoreDefaults.value_or(asked)) {
                    apl_.RestoreDefaults();
                    prompter().show(ui::MsgType::Information, kRestored.Text());
                }
            }
            // Every exception leaves startup failed, so nothing after the connection runs.
            startUpFailed_ = true;
        }
    }
    if (startUpFailed_) return;
    {
        // The three loads run inside one ReadsTogether scope, which ends at the closing brace
        // before the CAD link starts.
        const inventory::DataSession::ReadsTogether reads = session_.Reads();
        ApplyDataLabels();
        LoadBlockTableMap();
        LoadLayerLookups();
    }
    cad_.InitializeCad();
    OpenObjectTables();
}

void TDane::UseDatabase(const QString& connectionName, db::Engine engine) {
    // The session must hold the database first, since both rule bindings fetch their queries from
    // it.
    session_.UseDatabase(connectionName, engine);
    layers_.BindRules(session_.Database());
    hints_.BindRules(session_.Database());
}

void TDane::LoadBlockTableMap() {
    objects_.LoadBlockTableMap(session_.Database(), [this](const QString& block, const QString& key) {
        cad_.SetKeyAttribute(block, key);
    });
}

void TDane::EmptyObjectTables() {
    // Warnings go only to a prompter given by the caller, never to silent_.
    objects_.Empty([this](const QString& error) {
        if (prompter_) prompter_->show(ui::MsgType::Warning, error, ui::BtnOk);
    });
}

void TDane::Shutdown() {
    // A failure while closing is ignored, so the block-table map is cleared in every case.
    try {
        layers_.CloseLookups();
        objects_.Close();
    } catch (const std::exception&) {
    }
    objects_.ClearBlockTableMap();
}

void TDane::LoadLayerLookups() {
    layers_.LoadLookups(session_.Database());
}

void TDane::RememberLayerCodes() {
    layers_.RememberLayerCodes(session_.Query(QStringLiteral("Q_DBWAR")));
}

void TDane::ApplyDataLabels() {
    if (startUpFailed_) return;
    hints_.ApplyDataLabels(DataSets());
}

QList<DataSet*> TDane::DataSets() {
    QList<DataSet*> sets;
    // Configuration queries are listed only once the session has them; the object tables, the
    // xdata table and the layer catalogue's tables follow.
    if (db::ConfigQueries* queries = session_.Queries())
        for (const QString& name : queries->Names()) sets << &queries->Get(name);
    for (data::MemTable* t : objects_.All()) sets << t;
    sets << &objects_.XdataTeryt() << layers_.Tables();
    return sets;
}

// ---------------------------------------------------------------------------
// Drawing exchange

bool TDane::LoadDrawing() {
    QVariantList codes, values;
    // Each code pairs with the value at the same place: ZwCad 2017 filters on codes 0 and 8,
    // GstarCad on nothing, and any other program on 0, 8, 2 and 66.
    switch (cad_.CadComType()) {
        case CadComZwCad2017:
            codes = Codes({0, 8});
            values = {QStringLiteral("INSERT"), QStringLiteral("UTT*")};
            break;
        case CadComGstarCad:
            break;  // the link selects without a filter
        default:
            codes = Codes({0, 8, 2, 66});
            values = {QStringLiteral("INSERT"), QStringLiteral("UTT*"), QStringLiteral("UTT*"), 1};
            break;
    }
    // The xdata table is emptied before each load.
    objects_.XdataTeryt().EmptyTable();
    objects_.BeginRead();
    // The rows of the whole read are announced once per table at its end.
    struct Bulk {
        QList<data::MemTable*> tables;
        explicit Bulk(QList<data::MemTable*> t) : tables(std::move(t)) {
            for (data::MemTable* table : tables) table->BeginBulk();
        }
        ~Bulk() {
            for (data::MemTable* table : tables) table->EndBulk();
        }
    } bulk(objects_.All() << &objects_.XdataTeryt());
    return cad_.ReadDrawing(codes, values, kTerytApp);
}

bool TDane::ReadDrawing() {
    QList<DataSet*> tables{&objects_.XdataTeryt()};
    for (data::MemTable* table : objects_.All()) tables << table;
    // quiet spans both the emptying and the load of the same tables.
    const data::ResetAfter quiet(tables);
    EmptyObjectTables();
    return LoadDrawing();
}

void TDane::StoreToDrawing() {
    cad_.WriteDrawing(Codes({0, 8, 2}), {QStringLiteral("INSERT"), QStringLiteral("UTT*"), QStringLiteral("UTT*")},
                      true);
}

void TDane::AssignCommune(const QString& communeId) {
    cad_.SelectAndSetXData(Codes({0, 8}), {QStringLiteral("*"), QStringLiteral("UTT*")}, kCommunePrompt.Text(),
                           communeId, kTerytApp);
}

QString TDane::DrawingFilePath() const {
    // With no folder or no name only the name is returned. Example: folder C:\Maps and name a.dwg
    // give C:/Maps/a.dwg.
    const QString folder = cad_.DwgPath();
    const QString name = cad_.DwgName();
    if (folder.isEmpty() || name.isEmpty()) return name;
    // The CAD programs give the folder without a closing separator.
    return QDir(QDir::fromNativeSeparators(folder)).filePath(name);
}

void TDane::OrbCad20141OrbCadXdataOpisSetToDB(TOrbCad2014&, const QString&, const QString& handle,
                                              const QString& aplName, const QString& opis) {
    // Only xdata of kTerytApp is stored, as the commune of the entity with that handle.
    if (aplName == kTerytApp) objects_.StoreCommune(handle, opis);
}

void TDane::OrbCad20141OrbCadAtrybutSetToDB(TOrbCad2014&, const QString& blName, const QString& layer,
                                            const QString& handle, TOrbTagList& ld) {
    objects_.StoreBlock(blName, layer, handle, ld);
}

void TDane::OrbCad20141OrbCadAtrybutGetFromDB(TOrbCad2014&, const QString& blName, const QString&,
                                              const QString& handle, TOrbTagList& ld) {
    // The layer argument goes unused by both lookups; blocks are found by handle here and by key
    // attribute value below.
    objects_.AnswerByHandle(blName, handle, ld);
}

void TDane::OrbCad20141OrbCadAtrybutGetFromDBKey(TOrbCad2014&, const QString& blName, const QString&,
                                                 const QString& key, const QString& keyValue, TOrbTagList& ld) {
    objects_.AnswerByKey(blName, key, keyValue, ld);
}

}  // namespace vantora
