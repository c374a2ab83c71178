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
#include <unordered_map>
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
    // One lookup per stored row, not a walk of the list, and no folded copy
    // of each text: items by a hash of their case-folded characters.
    QStringList items_;
    QMultiHash<size_t, qsizetype> byFoldedHash_;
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
    void ClearBlockTableMap() {
        blockTables_.clear();
        kindsByBlock_.clear();
    }
    data::MemTable* TableForBlock(const QString& blockName) const;

    // Import: the commune in the extended data of one entity, and one block's attributes.
    void StoreCommune(const QString& handle, const QString& communeId);
    // Blocks sharing a handle: the first one read (the one the drawing finds
    // by that handle) keeps the row, the others are left out and their
    // handle is listed in DuplicateHandles until the next read begins.
    void BeginRead() {
        storedHandles_.clear();
        duplicateHandles_.clear();
    }
    void StoreBlock(const QString& blName, const QString& layer, const QString& handle, const TOrbTagList& ld);
    const QStringList& DuplicateHandles() const { return duplicateHandles_; }
    // Write-back: the row of that handle, or the first row whose key field reads keyValue.
    void AnswerByHandle(const QString& blName, const QString& handle, TOrbTagList& ld) const;
    void AnswerByKey(const QString& blName, const QString& key, const QString& keyValue, TOrbTagList& ld) const;

    // Puts text into a field as typed: numbers read under the locale; throws
    // when the text is no number for a numeric field.
    static void SetFieldText(data::Field& field, const QString& text);
    static void SetFieldText(data::RowAccess& row, int column, const QString& text);
    // Whether a text of that many characters is more than the field holds
    // (a text field's size; 0 for none): refused, never cut, by the editors
    // and by vantora-cli alike.
    static bool TextTooLong(const data::Field& field, qsizetype length);
    // A stored value as the answer list writes it, numbers under the locale.
    static QString ValueText(const data::Field& field, int row);
    // The optical joints' length pairs on the current row of their table.
    void RecalcJointLengths();

private:
    // The columns the common steps of every store touch and the kind's own
    // rule over its columns, found once per table; -1 for a missing column.
    struct CommonColumns {
        int handle = -1;
        int layer = -1;
        int position = -1;
        int state = -1;
        int type = -1;
        int communeName = -1;
        int communeId = -1;
        int area = -1;
        QList<int> wells;            // STUDNIAOD, NRSTUD, STUDNIADO as present
        QHash<QString, int> byName;  // every column, by its (upper-case) name
        RowRule rule;                // null: only the common steps
    };
    // The object tables' BeforePost; recognised by type, so a table whose
    // handler was replaced is stored through Post.
    struct StoreRuleHandler {
        ObjectTables* tables;
        const ObjectKind* kind;
        void operator()(data::DataSet& table) const;
    };
    void StoreRule(const ObjectKind& kind, data::RowAccess& row);
    const ObjectKind* KindOfBlock(const QString& blockName) const;
    // Whether a new row can go in as a draft with the same outcome as
    // Append and Post: an open table in browse mode with no handlers but ours.
    static bool TakesDrafts(const data::MemTable& table, bool ownStoreRule);
    data::RowDraft& Draft(data::MemTable& table);
    // Starts announcing appends in one go; the import has no end of its own
    // to hook, so the bulk ends when control next reaches the event loop,
    // which the read lets through every few milliseconds.
    static void AppendInBulk(data::MemTable& table);
    static void FillAnswer(const data::MemTable& table, int row, TOrbTagList& ld);

    const LayerCatalogue& layers_;
    std::vector<std::unique_ptr<data::MemTable>> tables_;  // by kind index
    QSet<QString> storedHandles_;  // upper case, since the read began
    QStringList duplicateHandles_;
    std::vector<CommonColumns> common_;                    // by kind index
    data::MemTable xdataTeryt_;
    int xdataCommuneId_ = -1, xdataCommuneName_ = -1;
    std::unordered_map<const data::MemTable*, std::unique_ptr<data::RowDraft>> drafts_;
    PickList areas_, wells_;
    QHash<QString, const ObjectKind*> kindsByTableKey_;  // "vt_utt_kmx_kbop" -> its kind
    QHash<QString, QString> blockTables_;                // upper-cased block name -> table key
    // Block names as met -> their kind (null: none); one lookup per block.
    mutable QHash<QString, const ObjectKind*> kindsByBlock_;
};

}  // namespace vantora::inventory
