#include "MDane.h"

#include "cadlink/OrbCadConst.h"
#include "db/DatabaseCreator.h"
#include "framework/OrbAplMainDBUniDAC.h"
#include "framework/OrbAplPasswd.h"
#include "framework/OrbGUID.h"
#include "framework/OrbStrings.h"
#include "inventory/DerivedValues.h"
#include "inventory/ObjectCatalogue.h"
#include "platform/data/ColumnCatalogue.h"
#include "platform/data/DataError.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <array>

namespace vantora {

using data::DataSet;
using data::Field;
using data::FieldType;
using data::MemTable;
using inventory::FindKind;
using inventory::ObjectKinds;

namespace {

const QString kTerytApp = QStringLiteral("OrbCADTeryt");
const char* const kLayerCodes[] = {"WARGRUPAID",     "WARTYPID",  "WARELEMENTSIECIID",
                                   "WARPOLOZENIEID", "WARSTANID", "WARELEMENTRYSUNKUID"};
const QString kDefaultLineType = QStringLiteral("{3A9EDA6F-B022-49E4-9F43-C7D60E4657F1}");

QVariantList Codes(std::initializer_list<int> codes) {
    QVariantList list;
    for (int c : codes) list << QVariant::fromValue<qint16>(qint16(c));
    return list;
}

void DefineTable(MemTable& table, const QList<data::FieldDef>& fields, const QString& key) {
    for (const data::FieldDef& def : fields) table.AddField(def);
    table.SetKeyField(key);
}

}  // namespace

namespace {

QString NextConnectionName() {
    static int n = 0;
    return ++n == 1 ? QStringLiteral("vantora") : QStringLiteral("vantora%1").arg(n);
}

db::Engine EngineOfDriver(const QString& driver) {
    if (const std::optional<db::Engine> engine = db::EngineOfQtDriver(driver)) return *engine;
    throw data::DataError(
        QStringLiteral("The configuration database must be Firebird, SQLite, PostgreSQL or MariaDB (driver %1).")
            .arg(driver));
}

}  // namespace

TDane::TDane(TOrbAplMain& apl, ui::Prompter* prompter, std::shared_ptr<reg::Registry> registry)
    : OrbAplMain(apl),
      OrbCad20141(prompter, std::move(registry)),
      User(prompter ? *prompter : silent_),
      Connection(NextConnectionName()),
      VT_XdataTeryt(QStringLiteral("VT_XdataTeryt")),
      VT_DBTERYTT(QStringLiteral("VT_DBTERYTT")),
      VT_WarPolozenie(QStringLiteral("VT_WarPolozenie")),
      VT_WarStan(QStringLiteral("VT_WarStan")),
      VT_WarTyp(QStringLiteral("VT_WarTyp")),
      prompter_(prompter) {
    OrbCad20141.OrbAplMain = &apl;
    for (const inventory::ObjectKind& kind : ObjectKinds()) {
        auto table = std::make_unique<MemTable>(kind.TableName());
        DefineTable(*table, inventory::ObjectFields(kind.code), QStringLiteral("HANDLE"));
        MemTable* t = table.get();
        const QString code = kind.code;
        t->BeforePost = [this, t, code](DataSet&) { StoreRule(*t, code); };
        RuleFields& f = ruleFields_[t];
        for (int i = 0; i < t->FieldCount(); ++i) f.byName.insert(t->Fields(i)->name(), t->Fields(i));
        f.handle = t->FindField(QStringLiteral("HANDLE"));
        f.layer = t->FindField(QStringLiteral("WARSTWA"));
        f.position = t->FindField(QStringLiteral("WARPOLOZENIE"));
        f.state = t->FindField(QStringLiteral("WARSTAN"));
        f.type = t->FindField(QStringLiteral("WARTYP"));
        f.communeName = t->FindField(QStringLiteral("GMINATERYT"));
        f.communeId = t->FindField(QStringLiteral("GMINATERYTID"));
        f.area = t->FindField(QStringLiteral("OBSZAR"));
        for (const char* well : {"STUDNIAOD", "NRSTUD", "STUDNIADO"})
            if (Field* w = t->FindField(QLatin1String(well))) f.wells << w;
        tablesByKey_.insert(kind.TableKey(), t);
        objectTables_[kind.code] = std::move(table);
    }
    DefineTable(VT_XdataTeryt, inventory::XdataTerytFields(), QStringLiteral("HANDLE"));
    DefineTable(VT_DBTERYTT, inventory::TerytRegisterFields(), QStringLiteral("ID"));
    VT_DBTERYTT.BeforePost = [this](DataSet& ds) { VT_DBTERYTTCalcFields(ds); };
    for (MemTable* lookup : {&VT_WarPolozenie, &VT_WarStan, &VT_WarTyp}) {
        DefineTable(*lookup, inventory::LayerDictionaryFields(), QStringLiteral("IDCH"));
        const auto forget = [this] { layerNames_.clear(); };
        QObject::connect(lookup, &DataSet::rowsInserted, forget);
        QObject::connect(lookup, &DataSet::rowsRemoved, forget);
        QObject::connect(lookup, &DataSet::rowsReset, forget);
        QObject::connect(lookup, &DataSet::rowValuesChanged, forget);
    }

    OrbCad20141.OnOrbCadXdataOpisSetToDB = [this](TOrbCad2014& s, const QString& layer, const QString& handle,
                                                  const QString& aplName, const QString& opis) {
        OrbCad20141OrbCadXdataOpisSetToDB(s, layer, handle, aplName, opis);
    };
    OrbCad20141.OnOrbCadAtrybutSetToDB = [this](TOrbCad2014& s, const QString& bl, const QString& layer,
                                                const QString& handle, TOrbTagList& ld) {
        OrbCad20141OrbCadAtrybutSetToDB(s, bl, layer, handle, ld);
    };
    OrbCad20141.OnOrbCadAtrybutGetFromDB = [this](TOrbCad2014& s, const QString& bl, const QString& layer,
                                                  const QString& handle, TOrbTagList& ld) {
        OrbCad20141OrbCadAtrybutGetFromDB(s, bl, layer, handle, ld);
    };
    OrbCad20141.OnOrbCadAtrybutGetFromDBKey = [this](TOrbCad2014& s, const QString& bl, const QString& layer,
                                                     const QString& key, const QString& value,
                                                     TOrbTagList& ld) {
        OrbCad20141OrbCadAtrybutGetFromDBKey(s, bl, layer, key, value, ld);
    };
}

void TDane::PickList::Add(const QString& text) {
    // Case folding matches what a case-insensitive comparison treats as equal.
    const QString key = text.toCaseFolded();
    if (folded_.contains(key)) return;
    folded_.insert(key);
    items_ << text;
}

TDane::~TDane() {
    // The data sets go before the connection they use.
    queries_.reset();
}

ui::Prompter& TDane::prompter() const {
    return prompter_ ? *prompter_ : silent_;
}

void TDane::DataModuleCreate() {
    LispCadTypeID = TakeCadIdentityFromLispFiles(OrbAplMain, OrbCad20141.LispFolder);
    StartUpFailed = false;
    if (BeforeInitialize) BeforeInitialize();
    OrbAplMain.Initialize();
    if (AfterInitialize) AfterInitialize();
    ResourceStrings::instance().SetLocale(OrbAplMain.GetInt(QStringLiteral("Locale")));

    LoadCredentialKeys(OrbAplMain.Registry(), OrbAplMain.AplReg());
    TOrbAplMainDBUniDAC setup;
    setup.Connection = &Connection;
    setup.OrbMain = &OrbAplMain;
    setup.Prompter = &prompter();
    if (!setup.SetupConnection()) {
        StartUpFailed = true;
    } else {
        try {
            Connection.Connect();
            UseDatabase(Connection.connectionName(), EngineOfDriver(Connection.database().driverName()));
            User.OrbMain = &OrbAplMain;
            User.DataSet = &Query(QStringLiteral("Q_DsUsers"));
            if (!User.Authorize()) StartUpFailed = true;
        } catch (const std::exception& e) {
            ui::Message question;
            question.type = ui::MsgType::Error;
            question.text = QStringLiteral("Błąd: ") + QString::fromUtf8(e.what()) +
                            QStringLiteral("\rPrzywrócić ustawienia domyślne?");
            question.buttons = ui::BtnYes | ui::BtnNo;
            if (prompter().message(question) == ui::BtnYes) {
                OrbAplMain.RestoreDefaults();
                prompter().show(ui::MsgType::Information,
                                QStringLiteral("Ustawienia domyślne przywrócone\rUruchom ponownie program"));
            }
            StartUpFailed = true;
        }
    }
    if (StartUpFailed) return;
    ApplyDataLabels();
    LoadBlockTableMap();
    LoadLayerLookups();
    OrbCad20141.InitializeCad();
    OpenObjectTables();
}

void TDane::UseDatabase(const QString& connectionName, db::Engine engine) {
    queries_ = std::make_unique<db::ConfigQueries>(connectionName, engine);
    auto& layers = Query(QStringLiteral("Q_DBWAR"));
    layers.OnNewRecord = [this](DataSet& ds) { Q_DBWARNewRecord(ds); };
    layers.BeforePost = [this](DataSet& ds) { Q_DBWARBeforePost(ds); };
    layers.AfterPost = [this](DataSet& ds) { Q_DBWARAfterPost(ds); };
    Query(QStringLiteral("Q_DBBLOKIOPISY")).OnNewRecord = [this](DataSet& ds) { Q_DBBLOKIOPISYNewRecord(ds); };
    Query(QStringLiteral("Q_DSWARMAPLINETYPE")).OnNewRecord = [this](DataSet& ds) {
        Q_DSWARMAPLINETYPENewRecord(ds);
    };
    auto& hints = Query(QStringLiteral("Q_DsHints"));
    hints.BeforeOpen = [this](DataSet& ds) { Q_DsHintsBeforeOpen(ds); };
    hints.OnNewRecord = [this](DataSet& ds) { Q_DsHintsNewRecord(ds); };
    Query(QStringLiteral("Q_DsFieldsLabels")).BeforePost = [this](DataSet& ds) { Q_DsFieldsLabelsBeforePost(ds); };
}

data::SqlDataSet& TDane::Query(const QString& name) const {
    if (!queries_) throw data::DataError(QStringLiteral("No database for %1").arg(name));
    return queries_->Get(name);
}

// ---------------------------------------------------------------------------
// Object tables

MemTable* TDane::ObjectTable(const QString& codeOrTable) const {
    const inventory::ObjectKind* kind = FindKind(codeOrTable);
    if (!kind) return nullptr;
    return objectTables_.at(kind->code).get();
}

QList<MemTable*> TDane::ObjectTables() const {
    QList<MemTable*> tables;
    for (const inventory::ObjectKind& kind : ObjectKinds()) tables << objectTables_.at(kind.code).get();
    return tables;
}

void TDane::LoadBlockTableMap() {
    blockTables_.clear();
    auto& blocks = Query(QStringLiteral("Q_DBBLOKIOPISY"));
    const bool wasOpen = blocks.Active();
    blocks.Open();
    try {
        for (blocks.First(); !blocks.Eof(); blocks.Next()) {
            const QString name = blocks.FieldByName(QStringLiteral("NAZWA"))->asString();
            const QString key = blocks.FieldByName(QStringLiteral("ATRYBUTKEY"))->asString();
            const QString table = blocks.FieldByName(QStringLiteral("TABELADANYCH"))->asString();
            if (!key.isEmpty()) OrbCad20141.SetKeyAttribute(name, key);
            // A later row with the same name in any letter case replaces it.
            if (!table.isEmpty()) blockTables_.insert(name.toUpper(), table);
        }
    } catch (...) {
        if (!wasOpen) blocks.Close();
        throw;
    }
    if (!wasOpen) blocks.Close();
}

MemTable* TDane::TableForBlock(const QString& blockName) const {
    // Block names are mostly upper case already; a copy only when they are not.
    const bool upper = std::all_of(blockName.begin(), blockName.end(), [](QChar c) { return c == c.toUpper(); });
    const QString key = blockTables_.value(upper ? blockName : blockName.toUpper());
    if (key.isEmpty()) return nullptr;
    // Exact comparison: a key in other letter case names no table.
    return tablesByKey_.value(key);
}

void TDane::OpenObjectTables() {
    for (const QString& code : inventory::OpenOrder()) objectTables_.at(code)->Open();
    VT_XdataTeryt.Open();
}

void TDane::CloseObjectTables() {
    for (const QString& code : inventory::OpenOrder()) objectTables_.at(code)->Close();
    VT_XdataTeryt.Close();
}

void TDane::EmptyObjectTables() {
    for (MemTable* table : ObjectTables()) {
        try {
            table->EmptyTable();
        } catch (const std::exception& e) {
            if (prompter_) prompter_->show(ui::MsgType::Warning, QString::fromUtf8(e.what()), ui::BtnOk);
        }
    }
}

void TDane::Shutdown() {
    try {
        VT_WarPolozenie.Close();
        VT_WarTyp.Close();
        VT_WarStan.Close();
        CloseObjectTables();
    } catch (const std::exception&) {
    }
    blockTables_.clear();
}

// ---------------------------------------------------------------------------
// Drawing exchange

void TDane::LoadDrawing() {
    QVariantList codes, values;
    switch (OrbCad20141.CadComType()) {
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
    VT_XdataTeryt.EmptyTable();
    OrbCad20141.ReadDrawing(codes, values, kTerytApp);
}

void TDane::StoreToDrawing() {
    OrbCad20141.WriteDrawing(Codes({0, 8, 2}),
                             {QStringLiteral("INSERT"), QStringLiteral("UTT*"), QStringLiteral("UTT*")}, true);
}

void TDane::AssignCommune(const QString& communeId) {
    OrbCad20141.SelectAndSetXData(Codes({0, 8}), {QStringLiteral("*"), QStringLiteral("UTT*")},
                                  QStringLiteral("identyfikatora gminy"), communeId, kTerytApp);
}

QString TDane::DrawingFilePath() const {
    const QString folder = OrbCad20141.DwgPath();
    const QString name = OrbCad20141.DwgName();
    if (folder.isEmpty() || name.isEmpty()) return name;
    // The CAD programs give the folder without a closing separator.
    return QDir(QDir::fromNativeSeparators(folder)).filePath(name);
}

void TDane::OrbCad20141OrbCadXdataOpisSetToDB(TOrbCad2014&, const QString&, const QString& handle,
                                              const QString& aplName, const QString& opis) {
    if (aplName != kTerytApp || !VT_XdataTeryt.Active()) return;
    try {
        if (VT_XdataTeryt.FindKey(handle))
            VT_XdataTeryt.Edit();
        else
            VT_XdataTeryt.Append();
        VT_XdataTeryt.FieldByName(QStringLiteral("HANDLE"))->setValue(handle);
        VT_XdataTeryt.FieldByName(QStringLiteral("GMINAID"))->setValue(opis);
        const int row = VT_DBTERYTT.RowOfKeyValue(opis);
        if (row >= 0)
            VT_XdataTeryt.FieldByName(QStringLiteral("GMINANAME"))
                ->setValue(VT_DBTERYTT.RowValue(row, VT_DBTERYTT.FieldIndex(QStringLiteral("NAZWAPELNA"))));
        VT_XdataTeryt.Post();
    } catch (const std::exception&) {
        VT_XdataTeryt.Cancel();
    }
}

void TDane::SetFieldText(Field& field, const QString& text) const {
    // Numbers in attributes are read under the locale, as typed by the user.
    switch (field.type()) {
        case FieldType::Decimal:
        case FieldType::Float: {
            double v = 0;
            if (!inventory::ConvertNumber(text, DecimalSeparator(), &v))
                throw data::DataError(QStringLiteral("'%1' is not a valid number").arg(text));
            field.setValue(v);
            return;
        }
        case FieldType::Integer: {
            int v = 0;
            if (!inventory::ConvertWholeNumber(text, &v))
                throw data::DataError(QStringLiteral("'%1' is not a valid integer").arg(text));
            field.setValue(v);
            return;
        }
        default:
            field.setValue(text);
    }
}

void TDane::OrbCad20141OrbCadAtrybutSetToDB(TOrbCad2014&, const QString& blName, const QString& layer,
                                            const QString& handle, TOrbTagList& ld) {
    if (ld.IsEmpty()) return;
    MemTable* table = TableForBlock(blName);
    if (!table) return;
    try {
        if (table->FindKey(handle))
            table->Edit();
        else
            table->Append();
        table->FieldByName(QStringLiteral("HANDLE"))->setValue(handle);
        table->FieldByName(QStringLiteral("WARSTWA"))->setValue(layer);
        const RuleFields& fields = ruleFields_[table];
        for (int i = 0; i < ld.Count(); ++i) {
            const QString& tag = ld.Name(i);
            // The row's key stays the entity's handle.
            if (tag.compare(QLatin1String("HANDLE"), Qt::CaseInsensitive) == 0) continue;
            Field* field = fields.byName.value(tag);
            if (!field) field = table->FindField(tag);
            if (field) SetFieldText(*field, ld.ValueAt(i));
        }
        table->Post();
    } catch (const std::exception&) {
        // The row is abandoned without a message; the read goes on.
        table->Cancel();
    }
}

QChar TDane::DecimalSeparator() const {
    return OrbAplMain.IsEnglish() ? QLatin1Char('.') : QLatin1Char(',');
}

QString TDane::ValueText(const Field& field, int row) const {
    const QVariant v = field.dataSet().RowValue(row, field.index());
    if (!v.isValid()) return QString();
    switch (field.type()) {
        case FieldType::Decimal:
        case FieldType::Float: {
            QString text = QString::number(v.toDouble(), 'g', 15);
            text.replace(QLatin1Char('.'), DecimalSeparator());
            return text;
        }
        default:
            return data::ValueText(field.type(), v);
    }
}

void TDane::FillAnswer(const MemTable& table, int row, TOrbTagList& ld) const {
    for (int i = 0; i < table.FieldCount(); ++i) {
        const Field& field = *table.Fields(i);
        ld.SetValue(field.name(), ValueText(field, row));
    }
}

void TDane::OrbCad20141OrbCadAtrybutGetFromDB(TOrbCad2014&, const QString& blName, const QString&,
                                              const QString& handle, TOrbTagList& ld) {
    const MemTable* table = TableForBlock(blName);
    if (!table) return;
    const int row = table->RowOfKeyValue(handle);
    if (row >= 0) FillAnswer(*table, row, ld);
}

void TDane::OrbCad20141OrbCadAtrybutGetFromDBKey(TOrbCad2014&, const QString& blName, const QString&,
                                                 const QString& key, const QString& keyValue, TOrbTagList& ld) {
    const MemTable* table = TableForBlock(blName);
    if (!table) return;
    // A key tag that names no field fails the search; the link skips the block.
    const Field& field = *table->FieldByName(key);
    for (int row = 0; row < table->RecordCount(); ++row) {
        if (ValueText(field, row) == keyValue) {
            FillAnswer(*table, row, ld);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Store rules

void TDane::StoreRule(MemTable& table, const QString& code) {
    const auto text = [&](const char* name) { return table.FieldByName(QLatin1String(name))->asString(); };
    const RuleFields& f = ruleFields_[&table];
    if (f.area) cxEditRepositoryObszar.Add(f.area->asString());
    for (const Field* well : f.wells) cxEditRepositorySTUDNIA.Add(well->asString());

    const LayerNames& names = NamesOfLayer(f.layer->asString());
    f.position->setValue(names.position);
    f.state->setValue(names.state);
    f.type->setValue(names.type);

    if (VT_XdataTeryt.Active()) {
        const int row = VT_XdataTeryt.RowOfKeyValue(f.handle->value());
        if (row >= 0) {
            f.communeName->setValue(
                VT_XdataTeryt.RowValue(row, VT_XdataTeryt.FieldByName(QStringLiteral("GMINANAME"))->index()));
            f.communeId->setValue(
                VT_XdataTeryt.RowValue(row, VT_XdataTeryt.FieldByName(QStringLiteral("GMINAID"))->index()));
        }
    }

    const QChar sep = DecimalSeparator();
    if (code == QLatin1String("utt_kmx_kbop")) {
        const inventory::CableLengths l = inventory::SplitCableLength(text("DL"), sep);
        const std::pair<const char*, double> sums[] = {{"DLK", l.K}, {"DLZ", l.Z}, {"DLM", l.M},
                                                       {"DLP", l.P}, {"DLS", l.S}, {"DLW", l.W}};
        for (const auto& [name, value] : sums) table.FieldByName(QLatin1String(name))->setValue(value);
        const inventory::CableType t = inventory::ParseCableType(text("TYPKB"), sep);
        table.FieldByName(QStringLiteral("POJ"))->setValue(t.POJ);
        table.FieldByName(QStringLiteral("SRZYL"))->setValue(t.SRZYL);
    } else if (code == QLatin1String("utt_knx_kbop")) {
        TextToLength(table, "DL", "DLN");
        table.FieldByName(QStringLiteral("KMOTW"))
            ->setValue(inventory::Kmotw(table.FieldByName(QStringLiteral("DLN"))->asFloat(), text("ILOTW")));
    } else if (code == QLatin1String("utt_knx_rkop")) {
        TextToLength(table, "DL", "DLN");
    } else if (code == QLatin1String("utt_kox_kbop")) {
        TextToLength(table, "DL", "DLN");
        TextToLength(table, "DLOPT", "DLOPTN");
    } else if (code == QLatin1String("utt_kxx_obiektop")) {
        TextToLength(table, "OBDL", "OBDLN");
    } else if (code == QLatin1String("utt_kox_zlop")) {
        RecalcJointLengths();
    }
}

void TDane::TextToLength(DataSet& table, const char* source, const char* target) {
    Field* from = table.FindField(QLatin1String(source));
    Field* to = table.FindField(QLatin1String(target));
    if (!from || !to) return;
    to->setValue(inventory::TextToLength(from->asString(), DecimalSeparator()));
}

void TDane::RecalcJointLengths() {
    MemTable& joints = *ObjectTable(QStringLiteral("utt_kox_zlop"));
    const std::array<std::array<const char*, 3>, 3> pairs{{{"DLTRAS", "DLLTRAS", "DLNTRAS"},
                                                           {"DLINSTAL", "DLLINSTAL", "DLNINSTAL"},
                                                           {"DLOPT", "DLLOPT", "DLNOPT"}}};
    for (const auto& [source, first, second] : pairs) {
        const inventory::LengthPair p =
            inventory::SplitLengthPair(joints.FieldByName(QLatin1String(source))->asString(), DecimalSeparator());
        joints.FieldByName(QLatin1String(first))->setValue(p.first);
        joints.FieldByName(QLatin1String(second))->setValue(p.second);
    }
}

// ---------------------------------------------------------------------------
// Commune register

void TDane::VT_DBTERYTTCalcFields(DataSet& reg) {
    const auto text = [&](const char* name) { return reg.FieldByName(QLatin1String(name))->asString(); };
    // Joined exactly so: no blank after "pow." and "woj.", one before ")".
    reg.FieldByName(QStringLiteral("NAZWAPELNA"))
        ->setValue(text("GMINA") + QStringLiteral(" (") + text("RODZAJ") + QStringLiteral(" ) pow.") +
                   text("POWIAT") + QStringLiteral(" woj.") + text("WOJEWODZTWO"));
}

// ---------------------------------------------------------------------------
// Layer catalogue

QString TDane::LayerName(const QString& group, const QString& type, const QString& networkElement,
                         const QString& position, const QString& state, const QString& drawingElement,
                         const QVariant& suffix) {
    QString name = QStringLiteral("UTT-") + group.left(2) + type.left(1) + QLatin1Char('-') +
                   networkElement.left(2) + position.left(1) + state.left(1) + QLatin1Char('-') +
                   drawingElement.left(1);
    if (suffix.isValid() && !suffix.isNull()) name += suffix.toString();
    return name;
}

void TDane::Q_DBWARBeforePost(DataSet& layer) {
    const auto code = [&](const char* name) { return layer.FieldByName(QLatin1String(name))->asString(); };
    layer.FieldByName(QStringLiteral("WARSTWA"))
        ->setValue(LayerName(code("WARGRUPAID"), code("WARTYPID"), code("WARELEMENTSIECIID"),
                             code("WARPOLOZENIEID"), code("WARSTANID"), code("WARELEMENTRYSUNKUID"),
                             layer.FieldByName(QStringLiteral("DODATEK"))->value()));
}

void TDane::Q_DBWARNewRecord(DataSet& layer) {
    layer.FieldByName(QStringLiteral("MAPLINETYPEID"))->setValue(kDefaultLineType);
    layer.FieldByName(QStringLiteral("KOLORWIN"))->setValue(0);
    for (size_t i = 0; i < rememberedCodes_.size(); ++i)
        layer.FieldByName(QLatin1String(kLayerCodes[i]))->setValue(rememberedCodes_[i]);
    layer.FieldByName(QStringLiteral("DODATEK"))->setValue(QString(""));
}

void TDane::Q_DBWARAfterPost(DataSet&) {
    RememberLayerCodes();
}

void TDane::RememberLayerCodes() {
    const auto& layers = Query(QStringLiteral("Q_DBWAR"));
    for (size_t i = 0; i < rememberedCodes_.size(); ++i)
        rememberedCodes_[i] = layers.FieldByName(QLatin1String(kLayerCodes[i]))->value();
}

void TDane::Q_DBBLOKIOPISYNewRecord(DataSet& block) {
    block.FieldByName(QStringLiteral("ID"))->setValue(NewGuid());
}

void TDane::Q_DSWARMAPLINETYPENewRecord(DataSet& lineType) {
    lineType.FieldByName(QStringLiteral("ID"))->setValue(NewGuid());
}

void TDane::CopyQuery(const QString& queryName, MemTable& into) {
    auto& query = Query(queryName);
    try {
        query.Open();
        QList<QPair<Field*, int>> columns;  // target field, source column
        for (int i = 0; i < into.FieldCount(); ++i)
            if (const int source = query.FieldIndex(into.Fields(i)->name()); source >= 0)
                columns.append({into.Fields(i), source});
        const int keyColumn = query.FieldIndex(into.KeyField());
        for (int row = 0; row < query.RecordCount(); ++row) {
            // A row with a known key updates it; any other is appended.
            if (keyColumn >= 0 && into.FindKey(query.RowValue(row, keyColumn)))
                into.Edit();
            else
                into.Append();
            for (const auto& [field, source] : columns) field->setValue(query.RowValue(row, source));
            into.Post();
        }
    } catch (...) {
        into.Cancel();
        query.Close();
        throw;
    }
    query.Close();
}

void TDane::LoadLayerLookups() {
    VT_WarPolozenie.Open();
    VT_WarTyp.Open();
    VT_WarStan.Open();
    VT_DBTERYTT.Open();
    CopyQuery(QStringLiteral("Q_DSWARTYP"), VT_WarTyp);
    CopyQuery(QStringLiteral("Q_DSWARPOLOZENIE"), VT_WarPolozenie);
    CopyQuery(QStringLiteral("Q_DSWARSTAN"), VT_WarStan);
    CopyQuery(QStringLiteral("Q_DBTERYTT"), VT_DBTERYTT);
}

QString TDane::LookupName(const MemTable& lookup, const QString& layer, int position) const {
    if (layer.size() < position) return QStringLiteral("?");
    const int row = lookup.RowOfKeyValue(QString(layer.at(position - 1)));
    if (row < 0) return QStringLiteral("?");
    return lookup.RowValue(row, lookup.FieldIndex(OrbAplMain.IsEnglish() ? QStringLiteral("NAZWAEN")
                                                                          : QStringLiteral("NAZWA")))
        .toString();
}

QString TDane::LayerTypeName(const QString& layer) const {
    return LookupName(VT_WarTyp, layer, 7);
}

QString TDane::LayerPositionName(const QString& layer) const {
    return LookupName(VT_WarPolozenie, layer, 11);
}

QString TDane::LayerStateName(const QString& layer) const {
    return LookupName(VT_WarStan, layer, 12);
}

const TDane::LayerNames& TDane::NamesOfLayer(const QString& layer) const {
    const bool english = OrbAplMain.IsEnglish();
    if (english != layerNamesEnglish_) {
        layerNames_.clear();
        layerNamesEnglish_ = english;
    }
    auto it = layerNames_.constFind(layer);
    if (it == layerNames_.constEnd())
        it = layerNames_.insert(layer, {LayerPositionName(layer), LayerStateName(layer), LayerTypeName(layer)});
    return *it;
}

void TDane::FillLayerNames(DataSet& row) const {
    const Field* layerField = row.FindField(QStringLiteral("WARSTWA"));
    if (!layerField) return;
    const LayerNames& names = NamesOfLayer(layerField->asString());
    if (Field* f = row.FindField(QStringLiteral("WARPOLOZENIE"))) f->setValue(names.position);
    if (Field* f = row.FindField(QStringLiteral("WARSTAN"))) f->setValue(names.state);
    if (Field* f = row.FindField(QStringLiteral("WARTYP"))) f->setValue(names.type);
}

// ---------------------------------------------------------------------------
// Hints and field labels

void TDane::Q_DsHintsBeforeOpen(DataSet&) {
    Query(QStringLiteral("Q_DsHints")).SetParam(QStringLiteral("LOCALE"), OrbAplMain.GetInt(QStringLiteral("LOCALE")));
}

void TDane::Q_DsHintsNewRecord(DataSet& hints) {
    hints.FieldByName(QStringLiteral("ID"))->setValue(NewGuid());
    hints.FieldByName(QStringLiteral("LOCALE"))->setValue(OrbAplMain.GetInt(QStringLiteral("LOCALE")));
}

void TDane::Q_DsFieldsLabelsBeforePost(DataSet& labels) {
    labels.FieldByName(QStringLiteral("ISTRANSLATE"))->setValue(true);
}

bool TDane::HintFor(const QString& form, const QString& component, QString& tip, QString& hint) {
    tip.clear();
    hint.clear();
    auto& hints = Query(QStringLiteral("Q_DsHints"));
    if (!hints.Active()) return false;
    if (!hints.Locate(QStringLiteral("FORM;COMPONENT"), {form, component})) return false;
    tip = hints.FieldByName(QStringLiteral("TIP"))->asString();
    hint = hints.FieldByName(QStringLiteral("HINT"))->asString();
    return true;
}

bool TDane::RegisterHint(const QString& form, const QString& component, QString& tip, QString& hint,
                         QString& command) {
    auto& hints = Query(QStringLiteral("Q_DsHints"));
    if (!hints.Active()) return false;
    if (hints.Locate(QStringLiteral("FORM;COMPONENT"), {form, component}, true)) {
        tip = hints.FieldByName(QStringLiteral("TIP"))->asString();
        command = hints.FieldByName(QStringLiteral("COMMAND"))->asString();
        hint = hints.FieldByName(QStringLiteral("HINT"))->asString();
        return true;
    }
    try {
        hints.Append();
        hints.FieldByName(QStringLiteral("FORM"))->setValue(form);
        hints.FieldByName(QStringLiteral("COMPONENT"))->setValue(component);
        hints.FieldByName(QStringLiteral("TIP"))->setValue(tip);
        hints.FieldByName(QStringLiteral("COMMAND"))->setValue(command);
        hints.FieldByName(QStringLiteral("HINT"))->setValue(hint);
        hints.Post();
    } catch (const std::exception&) {
        // Dropped quietly; the next registration tries again.
        hints.Cancel();
    }
    return false;
}

QList<DataSet*> TDane::DataSets() {
    QList<DataSet*> sets;
    if (queries_)
        for (const QString& name : queries_->Names()) sets << &queries_->Get(name);
    for (MemTable* t : ObjectTables()) sets << t;
    sets << &VT_XdataTeryt << &VT_DBTERYTT << &VT_WarPolozenie << &VT_WarStan << &VT_WarTyp;
    return sets;
}

void TDane::ApplyDataLabels() {
    if (StartUpFailed) return;
    auto& labels = Query(QStringLiteral("Q_DsFieldsLabels"));
    labels.Open();
    try {
        QHash<QString, QPair<QString, QString>> byField;  // upper-cased name -> LABEL, LABELEN
        const int field = labels.FieldIndex(QStringLiteral("FIELD"));
        const int label = labels.FieldIndex(QStringLiteral("LABEL"));
        const int labelEn = labels.FieldIndex(QStringLiteral("LABELEN"));
        for (int row = 0; row < labels.RecordCount(); ++row) {
            const QString name = labels.RowValue(row, field).toString().toUpper();
            if (!byField.contains(name))
                byField.insert(name, {labels.RowValue(row, label).toString(), labels.RowValue(row, labelEn).toString()});
        }
        const bool english = OrbAplMain.IsEnglish();
        for (DataSet* set : DataSets()) {
            for (int i = 0; i < set->FieldCount(); ++i) {
                Field* f = set->Fields(i);
                const auto it = byField.constFind(f->name().toUpper());
                if (it != byField.constEnd()) f->setDisplayLabel(english ? it->second : it->first);
            }
        }
    } catch (...) {
        labels.Close();
        throw;
    }
    labels.Close();
}

void TDane::SyncFieldLabels() {
    auto& labels = Query(QStringLiteral("Q_DsFieldsLabels"));
    const auto close = [&] { labels.Close(); };
    try {
        labels.Open();
        QSet<QString> known;
        const int field = labels.FieldIndex(QStringLiteral("FIELD"));
        for (int row = 0; row < labels.RecordCount(); ++row)
            known.insert(labels.RowValue(row, field).toString().toUpper());
        const QList<data::CatalogueColumn> columns = data::ColumnCatalogue(labels.ConnectionName());
        for (const data::CatalogueColumn& c : columns) {
            // The engine's own system columns carry a "$".
            if (c.column.contains(QLatin1Char('$')) || known.contains(c.column.toUpper())) continue;
            labels.Append();
            labels.FieldByName(QStringLiteral("FIELD"))->setValue(c.column);
            labels.FieldByName(QStringLiteral("LABEL"))->setValue(c.column);
            labels.FieldByName(QStringLiteral("LABELEN"))->setValue(c.column);
            labels.Post();
            known.insert(c.column.toUpper());
        }
    } catch (...) {
        labels.Cancel();
        close();
        throw;
    }
    close();
}

}  // namespace vantora
