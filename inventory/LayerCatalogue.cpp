/*
 * Holds three in-memory dictionaries (positions, states, types) and a commune register, fills them
 * from configuration queries, and turns the letters at fixed places of a layer name into
 * dictionary names. NamesOf caches those names per layer and drops the cache when a dictionary row
 * changes or the language flips. The same class supplies the rules bound to the layer query: a new
 * row gets defaults and the last saved codes, each post rebuilds WARSTWA from the six codes, and
 * each post remembers the codes for the next new row. Register rows get NAZWAPELNA through
 * BeforePost on Post, or through RegisterFullName when loaded as bulk drafts.
 */
#include "LayerCatalogue.h"

#include "db/ConfigQueries.h"
#include "framework/OrbGUID.h"
#include "inventory/FieldNames.h"
#include "inventory/ObjectCatalogue.h"
#include "platform/data/DataSetScope.h"

#include <type_traits>

namespace vantora::inventory {

using data::DataSet;
using data::Field;
using data::MemTable;

namespace {

// Code fields in the order LayerName takes them; index i here pairs with rememberedCodes_[i] in
// LayerNewRecord and RememberLayerCodes, so both must keep the same order and count.
const std::array<QLatin1String, 6> kLayerCodes{F::WARGRUPAID,     F::WARTYPID,  F::WARELEMENTSIECIID,
                                               F::WARPOLOZENIEID, F::WARSTANID, F::WARELEMENTRYSUNKUID};
const QString kDefaultLineType = QStringLiteral("{3A9EDA6F-B022-49E4-9F43-C7D60E4657F1}");

// Fields are added in list order, which is the column order that RegisterFullName's cached indexes
// assume for the register.
void Define(MemTable& table, const QList<data::FieldDef>& fields, const QString& key) {
    for (const data::FieldDef& def : fields) table.AddField(def);
    table.SetKeyField(key);
}

// The register's own rule, recognisable behind BeforePost: the bulk load
// runs it on the draft instead, so any other handler sends the rows through
// Post.
struct RegisterRule {
    // CopyQuery<RegisterRule> checks BeforePost.target<RegisterRule>(), which matches only this
    // functor type, not a lambda that calls the same function.
    void operator()(DataSet& ds) const { LayerCatalogue::RegisterCalcFields(ds); }
};

// Copies a query's rows into an in-memory table by field name. A row with a
// known key updates it through an edit and Post; the others are appended as
// drafts in one bulk, announced once, with draftRule standing in for the
// table's BeforePost. A table with handlers of someone else's (or a
// BeforePost and no draftRule) gets every row through Append and Post.
template <typename OwnRule = void>
void CopyQuery(data::SqlDataSet& query, MemTable& into, void (*draftRule)(data::RowAccess&) = nullptr) {
    data::OpenedHere open(query);
    // Only fields named in both tables are copied; for a draft, fields the query lacks stay
    // cleared until draftRule fills them. Example: register fields ID, GMINA, NAZWAPELNA against a
    // query returning ID and GMINA give two pairs, and NAZWAPELNA is left to RegisterFullName.
    QList<QPair<int, int>> columns;  // target column, source column
    for (int i = 0; i < into.FieldCount(); ++i)
        if (const int source = query.FieldIndex(into.Fields(i)->name()); source >= 0) columns.append({i, source});
    // When the query has no key column, key stays an invalid QVariant and the edit path below
    // treats every row as new.
    const int keyColumn = query.FieldIndex(into.KeyField());
    // Without OwnRule, drafts need a table with no BeforePost; with OwnRule, BeforePost must hold
    // exactly that type and draftRule must be given in its place. OnNewRecord or AfterPost
    // handlers always force Post, since drafts would skip them. Example: the register
    // (RegisterRule, no other handlers, RegisterFullName given) and the dictionaries (no handlers)
    // both take the draft path.
    bool ownRule = !into.BeforePost;
    if constexpr (!std::is_void_v<OwnRule>) ownRule = into.BeforePost.target<OwnRule>() != nullptr && draftRule;
    const bool drafts = ownRule && !into.OnNewRecord && !into.AfterPost;
    // Reserved for the case where every query row is new.
    into.Reserve(into.RecordCount() + query.RecordCount());
    into.BeginBulk();
    // Ends the bulk from a destructor, so it is closed even when reading a row or a Post throws.
    const struct EndBulk {
        MemTable& table;
        ~EndBulk() { table.EndBulk(); }
    } endBulk{into};
    // One draft is reused for every new row and cleared before each.
    data::RowDraft draft(into);
    for (int row = 0; row < query.RecordCount(); ++row) {
        const QVariant key = keyColumn >= 0 ? query.RowValue(row, keyColumn) : QVariant();
        if (drafts && into.RowOfKeyValue(key) < 0) {
            draft.Clear();
            for (const auto& [target, source] : columns) draft.SetValue(target, query.RowValue(row, source));
            // The rule runs before AppendRow so the appended row already holds its computed
            // fields.
            if (draftRule) draftRule(draft);
            into.AppendRow(draft);
            continue;
        }
        // A row with a known key updates it; any other is appended.
        const bool known = keyColumn >= 0 && into.FindKey(key);
        data::EditScope edit(into, known ? data::EditScope::EditCurrent : data::EditScope::AppendNew);
        for (const auto& [target, source] : columns) into.Fields(target)->setValue(query.RowValue(row, source));
        edit.Post();
    }
}

}  // namespace

LayerCatalogue::LayerCatalogue(std::function<bool()> english)
    : english_(std::move(english)),
      positions_(QStringLiteral("VT_WarPolozenie")),
      states_(QStringLiteral("VT_WarStan")),
      types_(QStringLiteral("VT_WarTyp")),
      register_(QStringLiteral("VT_DBTERYTT")) {
    Define(register_, TerytRegisterFields(), F::ID);
    register_.BeforePost = RegisterRule{};
    // Each dictionary is keyed by IDCH, which LookupName searches with a single letter; any
    // inserted, removed, reset or changed row clears the names cache, since its entries were built
    // from the old rows.
    for (MemTable* lookup : {&positions_, &states_, &types_}) {
        Define(*lookup, LayerDictionaryFields(), F::IDCH);
        const auto forget = [this] { names_.clear(); };
        QObject::connect(lookup, &DataSet::rowsInserted, forget);
        QObject::connect(lookup, &DataSet::rowsRemoved, forget);
        QObject::connect(lookup, &DataSet::rowsReset, forget);
        QObject::connect(lookup, &DataSet::rowValuesChanged, forget);
    }
}

void LayerCatalogue::BindRules(db::ConfigQueries& queries) {
    // Layer query rules in call order: a new row gets defaults and remembered codes, each post
    // first rebuilds WARSTWA, and after it the codes are remembered, so the next new layer starts
    // from the last saved one's codes.
    auto& layers = queries.Get(QStringLiteral("Q_DBWAR"));
    layers.OnNewRecord = [this](DataSet& ds) { LayerNewRecord(ds); };
    layers.BeforePost = [this](DataSet& ds) { LayerBeforePost(ds); };
    layers.AfterPost = [this](DataSet& ds) { RememberLayerCodes(ds); };
    // Both of these tables get a fresh GUID in ID for each new row.
    queries.Get(QStringLiteral("Q_DBBLOKIOPISY")).OnNewRecord = NewGuidRecord;
    queries.Get(QStringLiteral("Q_DSWARMAPLINETYPE")).OnNewRecord = NewGuidRecord;
}

void LayerCatalogue::LoadLookups(db::ConfigQueries& queries) {
    // All four tables are opened before any copy into them. Only the register names its rule, so
    // its new rows go in as drafts with RegisterFullName filling NAZWAPELNA; the dictionaries have
    // no handlers and go in as drafts with no rule.
    positions_.Open();
    types_.Open();
    states_.Open();
    register_.Open();
    CopyQuery(queries.Get(QStringLiteral("Q_DSWARTYP")), types_);
    CopyQuery(queries.Get(QStringLiteral("Q_DSWARPOLOZENIE")), positions_);
    CopyQuery(queries.Get(QStringLiteral("Q_DSWARSTAN")), states_);
    CopyQuery<RegisterRule>(queries.Get(QStringLiteral("Q_DBTERYTT")), register_, RegisterFullName);
}

void LayerCatalogue::CloseLookups() {
    positions_.Close();
    types_.Close();
    states_.Close();
}

QString LayerCatalogue::LookupName(const MemTable& lookup, const QString& layer, int position) const {
    // position is 1-based and is the letter's place in a name built by LayerName: codes AB, C, DE,
    // F, G, H make UTT-ABC-DEFG-H, so place 7 is C (type), 11 is F (position) and 12 is G (state).
    // A name shorter than the place, or a letter with no dictionary row, gives "?".
    if (layer.size() < position) return QStringLiteral("?");
    const int row = lookup.RowOfKeyValue(QString(layer.at(position - 1)));
    if (row < 0) return QStringLiteral("?");
    // The name column is chosen on each call from english_, so the result follows the current
    // language.
    return lookup.RowValue(row, lookup.FieldIndex(english_() ? F::NAZWAEN : F::NAZWA)).toString();
}

QString LayerCatalogue::TypeName(const QString& layer) const {
    return LookupName(types_, layer, 7);
}

QString LayerCatalogue::PositionName(const QString& layer) const {
    return LookupName(positions_, layer, 11);
}

QString LayerCatalogue::StateName(const QString& layer) const {
    return LookupName(states_, layer, 12);
}

const LayerCatalogue::Names& LayerCatalogue::NamesOf(const QString& layer) const {
    const bool english = english_();
    // Entries hold one language's names, so a language flip empties the whole cache.
    if (english != namesEnglish_) {
        names_.clear();
        namesEnglish_ = english;
    }
    auto it = names_.constFind(layer);
    // Computed on the first request for a layer; the returned reference points into the cache,
    // which later calls and dictionary changes modify or clear, so callers copy what they keep.
    if (it == names_.constEnd())
        it = names_.insert(layer, {PositionName(layer), StateName(layer), TypeName(layer)});
    return *it;
}

void LayerCatalogue::FillLayerNames(DataSet& row) const {
    const Field* layerField = row.FindField(F::WARSTWA);
    // A data set without WARSTWA is left as is; each target field is set only if present.
    if (!layerField) return;
    const Names& names = NamesOf(layerField->asString());
    if (Field* f = row.FindField(F::WARPOLOZENIE)) f->setValue(names.position);
    if (Field* f = row.FindField(F::WARSTAN)) f->setValue(names.state);
    if (Field* f = row.FindField(F::WARTYP)) f->setValue(names.type);
}

QString LayerCatalogue::CommuneName(const QString& communeId) const {
    const int row = register_.RowOfKeyValue(communeId);
    // Empty when the id is not a register key.
    return row < 0 ? QString() : register_.RowValue(row, register_.FieldIndex(F::NAZWAPELNA)).toString();
}

QString LayerCatalogue::LayerName(const QString& group, const QString& type, const QString& networkElement,
                                  const QString& position, const QString& state, const QString& drawingElement,
                                  const QVariant& suffix) {
    // Each code is cut to a fixed width (2, 1, 2, 1, 1, 1), but a shorter code is not padded, so
    // it shifts every later letter and the fixed places LookupName reads.
    QString name = QStringLiteral("UTT-") + group.left(2) + type.left(1) + QLatin1Char('-') +
                   networkElement.left(2) + position.left(1) + state.left(1) + QLatin1Char('-') +
                   drawingElement.left(1);
    // The suffix is added only when set and non-null; the empty string LayerNewRecord puts in
    // DODATEK adds nothing.
    if (suffix.isValid() && !suffix.isNull()) name += suffix.toString();
    return name;
}

void LayerCatalogue::LayerBeforePost(DataSet& layer) {
    UpdateLayerName(layer);
}

void LayerCatalogue::UpdateLayerName(DataSet& layer) {
    const auto code = [&](QLatin1String name) { return layer.FieldByName(name)->asString(); };
    layer.FieldByName(F::WARSTWA)
        ->setValue(LayerName(code(F::WARGRUPAID), code(F::WARTYPID), code(F::WARELEMENTSIECIID),
                             code(F::WARPOLOZENIEID), code(F::WARSTANID), code(F::WARELEMENTRYSUNKUID),
                             layer.FieldByName(F::DODATEK)->value()));
}

void LayerCatalogue::LayerNewRecord(DataSet& layer) {
    layer.FieldByName(F::MAPLINETYPEID)->setValue(kDefaultLineType);
    layer.FieldByName(F::KOLORWIN)->setValue(0);
    // Before the first post rememberedCodes_ holds default QVariants, and those are written as
    // they are.
    for (size_t i = 0; i < rememberedCodes_.size(); ++i)
        layer.FieldByName(kLayerCodes[i])->setValue(rememberedCodes_[i]);
    layer.FieldByName(F::DODATEK)->setValue(QString(QLatin1String("")));
}

void LayerCatalogue::RememberLayerCodes(const DataSet& layers) {
    // Reads the six codes of the current record in kLayerCodes order.
    for (size_t i = 0; i < rememberedCodes_.size(); ++i)
        rememberedCodes_[i] = layers.FieldByName(kLayerCodes[i])->value();
}

void LayerCatalogue::NewGuidRecord(DataSet& row) {
    row.FieldByName(F::ID)->setValue(NewGuid());
}

namespace {

// Joined exactly so: no blank after "pow." and "woj.", one before ")".
QString FullName(const QString& commune, const QString& kind, const QString& county, const QString& province) {
    // Example: commune A, kind k, county C, province P give "A (k ) pow.C woj.P".
    return commune + QStringLiteral(" (") + kind + QStringLiteral(" ) pow.") + county + QStringLiteral(" woj.") +
           province;
}

}  // namespace

void LayerCatalogue::RegisterCalcFields(DataSet& reg) {
    // Reached through RegisterRule when a register row is posted; RegisterFullName does the same
    // for drafts.
    const auto text = [&](QLatin1String name) { return reg.FieldByName(name)->asString(); };
    reg.FieldByName(F::NAZWAPELNA)
        ->setValue(FullName(text(F::GMINA), text(F::RODZAJ), text(F::POWIAT), text(F::WOJEWODZTWO)));
}

void LayerCatalogue::RegisterFullName(data::RowAccess& row) {
    // The register's layout is fixed (TerytRegisterFields), so the columns
    // are looked up once.
    static const auto column = [](QLatin1String name) {
        const QList<data::FieldDef> fields = TerytRegisterFields();
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name == name) return i;
        return -1;
    };
    static const int commune = column(F::GMINA), kind = column(F::RODZAJ), county = column(F::POWIAT),
                     province = column(F::WOJEWODZTWO), fullName = column(F::NAZWAPELNA);
    row.SetText(fullName, FullName(row.Text(commune), row.Text(kind), row.Text(county), row.Text(province)));
}

}  // namespace vantora::inventory
