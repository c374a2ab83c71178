/*
 * Keeps one in-memory table per object kind plus the commune cross-reference table (xdataTeryt_),
 * all built in the constructor from the catalogue. During an import, LoadBlockTableMap must run
 * first so that block names lead to kinds. For each entity, StoreCommune records its commune and
 * StoreBlock stores its attributes, either as a fast draft row or through Edit/Append and Post.
 * Both store paths end in StoreRule, which fills layer names, picks the commune from xdataTeryt_
 * and grows the pick lists, so a commune stored after its block is not copied into that block's
 * row. Write-back reads a row back into a tag list through AnswerByHandle or AnswerByKey.
 */
#include "ObjectTables.h"

#include "cadlink/OrbTagList.h"
#include "db/ConfigQueries.h"
#include "framework/LocaleService.h"
#include "inventory/DerivedValues.h"
#include "inventory/FieldNames.h"
#include "inventory/LayerCatalogue.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSetScope.h"
#include "platform/data/SqlDataSet.h"


namespace vantora::inventory {

using data::DataSet;
using data::Field;
using data::FieldType;
using data::MemTable;

namespace {

// Read afresh on every call, so a change of locale applies to the next number that is read or
// derived.
QChar Separator() {
    return LocaleService::instance().DecimalSeparator();
}

}  // namespace

namespace {

// FNV-1a over the case-folded code points: texts that compare equal without
// regard to case hash alike.
size_t FoldedHash(QStringView text) {
    // The standard 64-bit FNV-1a offset basis; the multiplier further down is the matching FNV
    // prime.
    size_t hash = 14695981039346656037u;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // Only 'A'..'Z' change here, by setting bit 0x20: 'Q' (0x51) hashes as 'q' (0x71), so "Qa"
        // and "qA" hash alike.
        if (c < 0x80) {
            // ASCII folds as Qt folds it, without the table.
            hash = (hash ^ ((c >= u'A' && c <= u'Z') ? (c | 0x20) : c)) * 1099511628211u;
            continue;
        }
        // A surrogate pair is joined so that folding sees the whole code point. A lone surrogate
        // is folded as its own unit.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        hash = (hash ^ QChar::toCaseFolded(c)) * 1099511628211u;
    }
    return hash;
}

}  // namespace

void PickList::Add(const QString& text) {
    const size_t hash = FoldedHash(text);
    // Only the items sharing the hash are walked, and a hash collision is settled by the
    // case-blind comparison. A duplicate is dropped and the first spelling stays: adding "Obszar
    // A" then "OBSZAR A" leaves the single item "Obszar A".
    for (auto it = byFoldedHash_.constFind(hash); it != byFoldedHash_.constEnd() && it.key() == hash; ++it)
        if (data::EqualIgnoringCase(items_[*it], text)) return;
    // The index is taken before the append, so it is the position the new text will occupy in
    // items_.
    byFoldedHash_.insert(hash, items_.size());
    items_ << text;
}

// tables_ and common_ are filled in ObjectKinds order but read by kind.index, so each kind's index
// must equal its position in that list.
ObjectTables::ObjectTables(const LayerCatalogue& layers)
    : layers_(layers), xdataTeryt_(QStringLiteral("VT_XdataTeryt")) {
    for (const ObjectKind& kind : ObjectKinds()) {
        auto table = std::make_unique<MemTable>(kind.TableName());
        for (const data::FieldDef& def : kind.fields) table->AddField(def);
        table->SetKeyField(kind.keyField);
        MemTable* t = table.get();
        // The handler keeps `this` and the kind's address; ObjectTables cannot be copied, so
        // `this` does not move under it.
        t->BeforePost = StoreRuleHandler{this, &kind};
        CommonColumns c;
        for (int i = 0; i < t->FieldCount(); ++i) c.byName.insert(t->Fields(i)->name(), i);
        c.handle = t->FieldIndex(F::HANDLE);
        c.layer = t->FieldIndex(F::WARSTWA);
        c.position = t->FieldIndex(F::WARPOLOZENIE);
        c.state = t->FieldIndex(F::WARSTAN);
        c.type = t->FieldIndex(F::WARTYP);
        c.communeName = t->FieldIndex(F::GMINATERYT);
        c.communeId = t->FieldIndex(F::GMINATERYTID);
        c.area = t->FieldIndex(F::OBSZAR);
        // Only the well columns the kind has are listed, in this order, and all of them feed the
        // one wells_ pick list.
        for (QLatin1String well : {F::STUDNIAOD, F::NRSTUD, F::STUDNIADO})
            if (const int w = t->FieldIndex(well); w >= 0) c.wells << w;
        // The kind's rule looks up its own columns once, here, against this table's layout.
        if (kind.storeRule) c.rule = kind.storeRule(*t);
        common_.push_back(std::move(c));
        kindsByTableKey_.insert(kind.TableKey(), &kind);
        tables_.push_back(std::move(table));
    }
    for (const data::FieldDef& def : XdataTerytFields()) xdataTeryt_.AddField(def);
    xdataTeryt_.SetKeyField(F::HANDLE);
    xdataCommuneId_ = xdataTeryt_.FieldIndex(F::GMINAID);
    xdataCommuneName_ = xdataTeryt_.FieldIndex(F::GMINANAME);
}

ObjectTables::~ObjectTables() = default;

MemTable* ObjectTables::Find(const QString& codeOrTable) const {
    const ObjectKind* kind = FindKind(codeOrTable);
    return kind ? &Table(*kind) : nullptr;
}

QList<MemTable*> ObjectTables::All() const {
    QList<MemTable*> tables;
    for (const auto& t : tables_) tables << t.get();
    return tables;
}

void ObjectTables::Open() {
    // Tables open and close in OpenOrder, not tab order, and the commune table comes after them
    // both times.
    for (const ObjectKind* kind : OpenOrder()) Table(*kind).Open();
    xdataTeryt_.Open();
}

void ObjectTables::Close() {
    for (const ObjectKind* kind : OpenOrder()) Table(*kind).Close();
    xdataTeryt_.Close();
}

void ObjectTables::Empty(const std::function<void(const QString&)>& warning) {
    // Only the object tables are emptied; xdataTeryt_ is not in tables_ and keeps its rows.
    for (const auto& table : tables_) {
        try {
            table->EmptyTable();
        } catch (const std::exception& e) {
            if (warning) warning(QString::fromUtf8(e.what()));
        }
    }
}

void ObjectTables::LoadBlockTableMap(
    db::ConfigQueries& queries, const std::function<void(const QString& block, const QString& key)>& keyAttribute) {
    // The lookup cache is cleared with the map; otherwise it would keep answers derived from the
    // old map.
    blockTables_.clear();
    kindsByBlock_.clear();
    auto& blocks = queries.Get(QStringLiteral("Q_DBBLOKIOPISY"));
    data::OpenedHere open(blocks);
    for (blocks.First(); !blocks.Eof(); blocks.Next()) {
        const QString name = blocks.FieldByName(F::NAZWA)->asString();
        const QString key = blocks.FieldByName(F::ATRYBUTKEY)->asString();
        const QString table = blocks.FieldByName(F::TABELADANYCH)->asString();
        // Every row with a key attribute is reported, even one whose table is empty; only rows
        // naming a table enter the map.
        if (!key.isEmpty() && keyAttribute) keyAttribute(name, key);
        // A later row with the same name in any letter case replaces it.
        if (!table.isEmpty()) blockTables_.insert(name.toUpper(), table);
    }
}

const ObjectKind* ObjectTables::KindOfBlock(const QString& blockName) const {
    // The cache is keyed by the name exactly as given, and it also caches null results. "Kbop" and
    // "KBOP" each cost one lookup but meet the same upper-cased map entry.
    const auto known = kindsByBlock_.constFind(blockName);
    if (known != kindsByBlock_.constEnd()) return *known;
    const QString key = blockTables_.value(blockName.toUpper());
    // Exact comparison: a key in other letter case names no table.
    const ObjectKind* kind = key.isEmpty() ? nullptr : kindsByTableKey_.value(key);
    kindsByBlock_.insert(blockName, kind);
    return kind;
}

MemTable* ObjectTables::TableForBlock(const QString& blockName) const {
    const ObjectKind* kind = KindOfBlock(blockName);
    return kind ? &Table(*kind) : nullptr;
}

bool ObjectTables::TakesDrafts(const MemTable& table, bool ownStoreRule) {
    // A draft skips the data set's events, so any OnNewRecord or AfterPost handler forces the Post
    // path. With ownStoreRule, BeforePost must be our StoreRuleHandler because the draft path
    // calls StoreRule itself; without it, there must be no BeforePost at all.
    if (!table.Active() || table.state() != DataSet::State::Browse || table.OnNewRecord || table.AfterPost)
        return false;
    return ownStoreRule ? table.BeforePost.target<StoreRuleHandler>() != nullptr : !table.BeforePost;
}

data::RowDraft& ObjectTables::Draft(MemTable& table) {
    auto& draft = drafts_[&table];
    // Made again when the columns changed since.
    if (!draft || draft->ColumnCount() != table.FieldCount()) draft = std::make_unique<data::RowDraft>(table);
    draft->Clear();
    return *draft;
}

void ObjectTables::AppendInBulk(MemTable& table) {
    // A table already in bulk has its queued EndBulk pending, which covers this append too, so
    // each pass of the event loop ends the bulk only once.
    if (table.InBulk()) return;
    table.BeginBulk();
    QMetaObject::invokeMethod(&table, [&table] { table.EndBulk(); }, Qt::QueuedConnection);
}

void ObjectTables::StoreRuleHandler::operator()(DataSet& table) const {
    // On the Post path the current record is wrapped so that StoreRule sees the same RowAccess
    // interface as a draft.
    data::CurrentRecord record(table);
    tables->StoreRule(*kind, record);
}

void ObjectTables::StoreCommune(const QString& handle, const QString& communeId) {
    // While the cross-reference is closed, the commune is dropped without notice.
    if (!xdataTeryt_.Active()) return;
    try {
        // The draft path is taken only for a handle not yet in the table; a known handle is edited
        // in place below.
        if (TakesDrafts(xdataTeryt_, false) && xdataTeryt_.RowOfKeyText(handle) < 0) {
            data::RowDraft& row = Draft(xdataTeryt_);
            row.SetText(xdataTeryt_.KeyColumn(), handle);
            row.SetText(xdataCommuneId_, communeId);
            const QString name = layers_.CommuneName(communeId);
            if (!name.isNull()) row.SetText(xdataCommuneName_, name);
            AppendInBulk(xdataTeryt_);
            xdataTeryt_.AppendRow(row);
            return;
        }
        const bool known = xdataTeryt_.FindKey(handle);
        data::EditScope edit(xdataTeryt_, known ? data::EditScope::EditCurrent : data::EditScope::AppendNew);
        xdataTeryt_.FieldByName(F::HANDLE)->setValue(handle);
        xdataTeryt_.FieldByName(F::GMINAID)->setValue(communeId);
        const QString name = layers_.CommuneName(communeId);
        if (!name.isNull()) xdataTeryt_.FieldByName(F::GMINANAME)->setValue(name);
        edit.Post();
    } catch (const std::exception&) {
        // The entity is skipped; the read goes on.
    }
}

void ObjectTables::StoreBlock(const QString& blName, const QString& layer, const QString& handle,
                              const TOrbTagList& ld) {
    // Handles are compared upper-cased, so "1a2f" and "1A2F" count as the same handle, and a
    // repeated handle is listed only once. An empty handle skips this check altogether.
    if (!handle.isEmpty()) {
        const QString key = handle.toUpper();
        if (storedHandles_.contains(key)) {
            if (!duplicateHandles_.contains(key)) duplicateHandles_ << key;
            return;
        }
        storedHandles_.insert(key);
    }
    // The handle is already recorded at this point, so a later block with the same handle counts
    // as a duplicate even when this one stored nothing.
    if (ld.IsEmpty()) return;
    const ObjectKind* kind = KindOfBlock(blName);
    if (!kind) return;
    MemTable& table = Table(*kind);
    const CommonColumns& columns = common_[size_t(kind->index)];
    // The column a tag names, or -1; the row's key stays the entity's handle
    // (the tag HANDLE in any letter case finds that column).
    const auto columnOf = [&](const QString& tag) {
        // The exact name is tried first, then the table's own lookup. The handle column yields -1,
        // so a HANDLE tag never overwrites the row's key.
        int column = columns.byName.value(tag, -1);
        if (column < 0) column = table.FieldIndex(tag);
        return column == columns.handle ? -1 : column;
    };
    try {
        // A new row goes in as a draft: the same steps as Append, setValue
        // and Post, without a variant per cell.
        if (TakesDrafts(table, true) && table.RowOfKeyText(handle) < 0) {
            data::RowDraft& row = Draft(table);
            row.SetText(columns.handle, handle);
            row.SetText(columns.layer, layer);
            for (int i = 0; i < ld.Count(); ++i)
                if (const int column = columnOf(ld.Name(i)); column >= 0) SetFieldText(row, column, ld.ValueAt(i));
            // Called by hand, in place of the BeforePost that Post fires on the other path.
            StoreRule(*kind, row);
            AppendInBulk(table);
            table.AppendRow(row);
            return;
        }
        // A known row keeps the values of any field no tag names. A number that fails to convert
        // throws before Post, and the catch below drops the row.
        const bool known = table.FindKey(handle);
        data::EditScope edit(table, known ? data::EditScope::EditCurrent : data::EditScope::AppendNew);
        table.Fields(columns.handle)->setValue(handle);
        table.Fields(columns.layer)->setValue(layer);
        for (int i = 0; i < ld.Count(); ++i)
            if (const int column = columnOf(ld.Name(i)); column >= 0)
                SetFieldText(*table.Fields(column), ld.ValueAt(i));
        edit.Post();
    } catch (const std::exception&) {
        // The row is abandoned without a message; the read goes on.
    }
}

void ObjectTables::StoreRule(const ObjectKind& kind, data::RowAccess& row) {
    const CommonColumns& c = common_[size_t(kind.index)];
    // Pick lists take the texts as read, before any derivation changes the row.
    if (c.area >= 0) areas_.Add(row.Text(c.area));
    for (const int well : c.wells) wells_.Add(row.Text(well));

    // The layer's names overwrite position, state and type, including values that came from the
    // block's own tags.
    const LayerCatalogue::Names& names = layers_.NamesOf(row.Text(c.layer));
    row.SetText(c.position, names.position);
    row.SetText(c.state, names.state);
    row.SetText(c.type, names.type);

    if (xdataTeryt_.Active()) {
        const QString handle = row.Text(c.handle);  // null only for a null cell
        // The commune is copied only when xdataTeryt_ already holds this handle, so it depends on
        // StoreCommune having run first.
        const int found = handle.isNull() ? -1 : xdataTeryt_.RowOfKeyText(handle);
        if (found >= 0) {
            row.SetValue(c.communeName, xdataTeryt_.RowValue(found, xdataCommuneName_));
            row.SetValue(c.communeId, xdataTeryt_.RowValue(found, xdataCommuneId_));
        }
    }
    // The kind's own rule runs last, so it sees every common value already in place.
    if (c.rule) c.rule(row, Separator());
}

void ObjectTables::RecalcJointLengths() {
    inventory::RecalcJointLengths(*Find(QStringLiteral("utt_kox_zlop")), Separator());
}

bool ObjectTables::TextTooLong(const Field& field, qsizetype length) {
    // Only a text field with a positive size can overflow: with size 10, a length of 11 is too
    // long and a length of 10 is not. Other field types always give false.
    return field.type() == FieldType::String && field.size() > 0 && length > field.size();
}

void ObjectTables::SetFieldText(Field& field, const QString& text) {
    // Routed through the current record so that both overloads share one conversion.
    data::CurrentRecord record(field.dataSet());
    SetFieldText(record, field.index(), text);
}

void ObjectTables::SetFieldText(data::RowAccess& row, int column, const QString& text) {
    // Numbers in attributes are read under the locale, as typed by the user.
    switch (row.Def(column).type) {
        case FieldType::Decimal:
        case FieldType::Float: {
            double v = 0;
            if (!ConvertNumber(text, Separator(), &v))
                throw data::DataError(QStringLiteral("'%1' is not a valid number").arg(text));
            row.SetNumber(column, v);
            return;
        }
        case FieldType::Integer: {
            int v = 0;
            if (!ConvertWholeNumber(text, &v))
                throw data::DataError(QStringLiteral("'%1' is not a valid integer").arg(text));
            row.SetValue(column, v);
            return;
        }
        default:
            row.SetText(column, text);
    }
}

QString ObjectTables::ValueText(const Field& field, int row) {
    const QVariant v = field.dataSet().RowValue(row, field.index());
    // A null cell answers with a null string; the numeric cases write the locale's separator.
    if (!v.isValid()) return QString();
    switch (field.type()) {
        case FieldType::Decimal:
        case FieldType::Float:
            return LocaleService::instance().NumberText(v.toDouble());
        default:
            return data::ValueText(field.type(), v);
    }
}

void ObjectTables::FillAnswer(const MemTable& table, int row, TOrbTagList& ld) {
    // Every field is written by its name, HANDLE included, so the tag list receives the whole row.
    for (int i = 0; i < table.FieldCount(); ++i) {
        const Field& field = *table.Fields(i);
        ld.SetValue(field.name(), ValueText(field, row));
    }
}

void ObjectTables::AnswerByHandle(const QString& blName, const QString& handle, TOrbTagList& ld) const {
    const MemTable* table = TableForBlock(blName);
    if (!table) return;
    const int row = table->RowOfKeyValue(handle);
    if (row >= 0) FillAnswer(*table, row, ld);
}

void ObjectTables::AnswerByKey(const QString& blName, const QString& key, const QString& keyValue,
                               TOrbTagList& ld) const {
    const MemTable* table = TableForBlock(blName);
    if (!table) return;
    // A key tag that names no field fails the search; the link skips the block.
    const Field& field = *table->FieldByName(key);
    // Text is compared in place, unless a row's edit buffer stands for it.
    const bool inPlace = data::CellKindOf(field.type()) == data::CellKind::Text &&
                         table->state() != DataSet::State::Edit;
    for (int row = 0; row < table->RecordCount(); ++row) {
        if (inPlace) {
            if (table->TextCell(row, field.index()) == keyValue) {
                FillAnswer(*table, row, ld);
                return;
            }
            continue;
        }
        if (ValueText(field, row) == keyValue) {
            FillAnswer(*table, row, ld);
            return;
        }
    }
}

}  // namespace vantora::inventory
