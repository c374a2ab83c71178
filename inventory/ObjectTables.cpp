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

#include <algorithm>

namespace vantora::inventory {

using data::DataSet;
using data::Field;
using data::FieldType;
using data::MemTable;

namespace {

QChar Separator() {
    return LocaleService::instance().DecimalSeparator();
}

}  // namespace

void PickList::Add(const QString& text) {
    // Case folding matches what a case-insensitive comparison treats as equal.
    const QString key = text.toCaseFolded();
    if (folded_.contains(key)) return;
    folded_.insert(key);
    items_ << text;
}

ObjectTables::ObjectTables(const LayerCatalogue& layers)
    : layers_(layers), xdataTeryt_(QStringLiteral("VT_XdataTeryt")) {
    for (const ObjectKind& kind : ObjectKinds()) {
        auto table = std::make_unique<MemTable>(kind.TableName());
        for (const data::FieldDef& def : kind.fields) table->AddField(def);
        table->SetKeyField(kind.keyField);
        MemTable* t = table.get();
        t->BeforePost = [this, &kind](DataSet&) { StoreRule(kind); };
        CommonFields f;
        for (int i = 0; i < t->FieldCount(); ++i) f.byName.insert(t->Fields(i)->name(), t->Fields(i));
        f.handle = t->FindField(F::HANDLE);
        f.layer = t->FindField(F::WARSTWA);
        f.position = t->FindField(F::WARPOLOZENIE);
        f.state = t->FindField(F::WARSTAN);
        f.type = t->FindField(F::WARTYP);
        f.communeName = t->FindField(F::GMINATERYT);
        f.communeId = t->FindField(F::GMINATERYTID);
        f.area = t->FindField(F::OBSZAR);
        for (QLatin1String well : {F::STUDNIAOD, F::NRSTUD, F::STUDNIADO})
            if (Field* w = t->FindField(well)) f.wells << w;
        common_.push_back(std::move(f));
        kindsByTableKey_.insert(kind.TableKey(), &kind);
        tables_.push_back(std::move(table));
    }
    for (const data::FieldDef& def : XdataTerytFields()) xdataTeryt_.AddField(def);
    xdataTeryt_.SetKeyField(F::HANDLE);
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
    for (const ObjectKind* kind : OpenOrder()) Table(*kind).Open();
    xdataTeryt_.Open();
}

void ObjectTables::Close() {
    for (const ObjectKind* kind : OpenOrder()) Table(*kind).Close();
    xdataTeryt_.Close();
}

void ObjectTables::Empty(const std::function<void(const QString&)>& warning) {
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
    blockTables_.clear();
    auto& blocks = queries.Get(QStringLiteral("Q_DBBLOKIOPISY"));
    data::OpenedHere open(blocks);
    for (blocks.First(); !blocks.Eof(); blocks.Next()) {
        const QString name = blocks.FieldByName(F::NAZWA)->asString();
        const QString key = blocks.FieldByName(F::ATRYBUTKEY)->asString();
        const QString table = blocks.FieldByName(F::TABELADANYCH)->asString();
        if (!key.isEmpty() && keyAttribute) keyAttribute(name, key);
        // A later row with the same name in any letter case replaces it.
        if (!table.isEmpty()) blockTables_.insert(name.toUpper(), table);
    }
}

MemTable* ObjectTables::TableForBlock(const QString& blockName) const {
    // Block names are mostly upper case already; a copy only when they are not.
    const bool upper = std::all_of(blockName.begin(), blockName.end(), [](QChar c) { return c == c.toUpper(); });
    const QString key = blockTables_.value(upper ? blockName : blockName.toUpper());
    if (key.isEmpty()) return nullptr;
    // Exact comparison: a key in other letter case names no table.
    const ObjectKind* kind = kindsByTableKey_.value(key);
    return kind ? &Table(*kind) : nullptr;
}

void ObjectTables::StoreCommune(const QString& handle, const QString& communeId) {
    if (!xdataTeryt_.Active()) return;
    try {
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
    if (ld.IsEmpty()) return;
    MemTable* table = TableForBlock(blName);
    if (!table) return;
    const ObjectKind& kind = *FindKind(table->Name());
    try {
        const bool known = table->FindKey(handle);
        data::EditScope edit(*table, known ? data::EditScope::EditCurrent : data::EditScope::AppendNew);
        const CommonFields& fields = common_[size_t(kind.index)];
        fields.handle->setValue(handle);
        fields.layer->setValue(layer);
        for (int i = 0; i < ld.Count(); ++i) {
            const QString& tag = ld.Name(i);
            // The row's key stays the entity's handle.
            if (tag.compare(F::HANDLE, Qt::CaseInsensitive) == 0) continue;
            Field* field = fields.byName.value(tag);
            if (!field) field = table->FindField(tag);
            if (field) SetFieldText(*field, ld.ValueAt(i));
        }
        edit.Post();
    } catch (const std::exception&) {
        // The row is abandoned without a message; the read goes on.
    }
}

void ObjectTables::StoreRule(const ObjectKind& kind) {
    MemTable& table = Table(kind);
    const CommonFields& f = common_[size_t(kind.index)];
    if (f.area) areas_.Add(f.area->asString());
    for (const Field* well : f.wells) wells_.Add(well->asString());

    const LayerCatalogue::Names& names = layers_.NamesOf(f.layer->asString());
    f.position->setValue(names.position);
    f.state->setValue(names.state);
    f.type->setValue(names.type);

    if (xdataTeryt_.Active()) {
        const int row = xdataTeryt_.RowOfKeyValue(f.handle->value());
        if (row >= 0) {
            f.communeName->setValue(xdataTeryt_.RowValue(row, xdataTeryt_.FieldIndex(F::GMINANAME)));
            f.communeId->setValue(xdataTeryt_.RowValue(row, xdataTeryt_.FieldIndex(F::GMINAID)));
        }
    }
    if (kind.storeRule) kind.storeRule(table, Separator());
}

void ObjectTables::RecalcJointLengths() {
    inventory::RecalcJointLengths(*Find(QStringLiteral("utt_kox_zlop")), Separator());
}

void ObjectTables::SetFieldText(Field& field, const QString& text) {
    // Numbers in attributes are read under the locale, as typed by the user.
    switch (field.type()) {
        case FieldType::Decimal:
        case FieldType::Float: {
            double v = 0;
            if (!ConvertNumber(text, Separator(), &v))
                throw data::DataError(QStringLiteral("'%1' is not a valid number").arg(text));
            field.setValue(v);
            return;
        }
        case FieldType::Integer: {
            int v = 0;
            if (!ConvertWholeNumber(text, &v))
                throw data::DataError(QStringLiteral("'%1' is not a valid integer").arg(text));
            field.setValue(v);
            return;
        }
        default:
            field.setValue(text);
    }
}

QString ObjectTables::ValueText(const Field& field, int row) {
    const QVariant v = field.dataSet().RowValue(row, field.index());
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
    for (int row = 0; row < table->RecordCount(); ++row) {
        if (ValueText(field, row) == keyValue) {
            FillAnswer(*table, row, ld);
            return;
        }
    }
}

}  // namespace vantora::inventory
