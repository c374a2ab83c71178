#pragma once

// The fourteen object tables and the commune cross-reference: their rows as
// read from the drawing, the store rules that derive values, and the answers
// the write-back gives the CAD link.

#include "inventory/ObjectCatalogue.h"
#include "platform/data/MemTable.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace vantora {
class TOrbTagList;
namespace db {
class ConfigQueries;
}
namespace ui {
class Prompter;
}
}  // namespace vantora

namespace vantora::inventory {

class LayerCatalogue;

// A pick list the editors offer: distinct texts in the order seen, compared
// without regard to case; it only grows.
class PickList {
public:
    void Add(const QString& text);
    const QStringList& Items() const { return items_; }

private:
    QStringList items_;
    QSet<QString> folded_;  // one lookup per stored row, not a walk of the list
};

class ObjectTables {
public:
    explicit ObjectTables(const LayerCatalogue& layers);
    ~ObjectTables();
    ObjectTables(const ObjectTables&) = delete;
    ObjectTables& operator=(const ObjectTables&) = delete;

    // The kind's table; by code or table name (VT_...), null for neither.
    data::MemTable& Table(const ObjectKind& kind) const { return *tables_[size_t(kind.index)]; }
    data::MemTable* Find(const QString& codeOrTable) const;
    // In the order of the grid's tabs.
    QList<data::MemTable*> All() const;
    data::MemTable& XdataTeryt() { return xdataTeryt_; }
    const data::MemTable& XdataTeryt() const { return xdataTeryt_; }

    PickList& Areas() { return areas_; }   // OBSZAR
    PickList& Wells() { return wells_; }   // STUDNIAOD, NRSTUD, STUDNIADO

    void Open();
    void Close();
    // Empties every object table; a failure goes to the warning and the next table follows.
    void Empty(const std::function<void(const QString&)>& warning);

    // The map of description blocks to tables; keyAttribute is told each
    // block's key attribute.
    void LoadBlockTableMap(db::ConfigQueries& queries,
                           const std::function<void(const QString& block, const QString& key)>& keyAttribute);
    void ClearBlockTableMap() { blockTables_.clear(); }
    data::MemTable* TableForBlock(const QString& blockName) const;

    // Import: the commune in the extended data of one entity, and one block's attributes.
    void StoreCommune(const QString& handle, const QString& communeId);
    void StoreBlock(const QString& blName, const QString& layer, const QString& handle, const TOrbTagList& ld);
    // Write-back: the row of that handle, or the first row whose key field reads keyValue.
    void AnswerByHandle(const QString& blName, const QString& handle, TOrbTagList& ld) const;
    void AnswerByKey(const QString& blName, const QString& key, const QString& keyValue, TOrbTagList& ld) const;

    // Puts text into a field as typed: numbers read under the locale; throws
    // when the text is no number for a numeric field.
    static void SetFieldText(data::Field& field, const QString& text);
    // A stored value as the answer list writes it, numbers under the locale.
    static QString ValueText(const data::Field& field, int row);
    // The optical joints' length pairs on the current row of their table.
    void RecalcJointLengths();

private:
    // The fields the common steps of every store touch, found once per table.
    struct CommonFields {
        data::Field* handle = nullptr;
        data::Field* layer = nullptr;
        data::Field* position = nullptr;
        data::Field* state = nullptr;
        data::Field* type = nullptr;
        data::Field* communeName = nullptr;
        data::Field* communeId = nullptr;
        data::Field* area = nullptr;
        QList<data::Field*> wells;            // STUDNIAOD, NRSTUD, STUDNIADO as present
        QHash<QString, data::Field*> byName;  // every field, by its (upper-case) name
    };
    void StoreRule(const ObjectKind& kind);
    static void FillAnswer(const data::MemTable& table, int row, TOrbTagList& ld);

    const LayerCatalogue& layers_;
    std::vector<std::unique_ptr<data::MemTable>> tables_;  // by kind index
    std::vector<CommonFields> common_;                     // by kind index
    data::MemTable xdataTeryt_;
    PickList areas_, wells_;
    QHash<QString, const ObjectKind*> kindsByTableKey_;  // "vt_utt_kmx_kbop" -> its kind
    QHash<QString, QString> blockTables_;                // upper-cased block name -> table key
};

}  // namespace vantora::inventory
