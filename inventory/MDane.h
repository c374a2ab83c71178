#pragma once

// The data module: the object tables and their auxiliary tables, the rules
// that fill them from the drawing and write them back, the commune register
// and the layer catalogue's rules. It runs without any window.

#include "cadlink/OrbCad2014.h"
#include "db/ConfigQueries.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbAplMainUser.h"
#include "platform/dbconn/UniConnection.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Prompter.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace vantora {

class TDane {
public:
    TDane(TOrbAplMain& apl, ui::Prompter* prompter, std::shared_ptr<reg::Registry> registry = {});
    ~TDane();
    TDane(const TDane&) = delete;
    TDane& operator=(const TDane&) = delete;

    TOrbAplMain& OrbAplMain;
    TOrbCad2014 OrbCad20141;
    TOrbAplMainUser User;
    dbconn::UniConnection Connection;

    // The whole start-up: CAD detection, settings, locale, connection,
    // login (with the offer to restore the default settings on an error),
    // then the labels, block map, lookups, CAD link and object tables.
    // StartUpFailed tells how it went.
    void DataModuleCreate();
    // The CAD program the LISP files named at start-up (0: none).
    int LispCadTypeID = 0;
    // Called right before and right after the settings are initialised
    // (identity options; settings given on the command line).
    std::function<void()> BeforeInitialize;
    std::function<void()> AfterInitialize;

    // The configuration database's data sets over an open connection; the
    // layer rules are bound to them here.
    void UseDatabase(const QString& connectionName, db::Engine engine);
    db::ConfigQueries* Queries() const { return queries_.get(); }

    // Object tables, by kind code or table name (VT_...); null for neither.
    data::MemTable* ObjectTable(const QString& codeOrTable) const;
    // In the order of the grid's tabs.
    QList<data::MemTable*> ObjectTables() const;

    data::MemTable VT_XdataTeryt;
    data::MemTable VT_DBTERYTT;
    data::MemTable VT_WarPolozenie;
    data::MemTable VT_WarStan;
    data::MemTable VT_WarTyp;

    // A pick list the editors offer: distinct texts in the order seen,
    // compared without regard to case; it only grows.
    class PickList {
    public:
        void Add(const QString& text);
        const QStringList& Items() const { return items_; }

    private:
        QStringList items_;
        QSet<QString> folded_;  // one lookup per stored row, not a walk of the list
    };
    PickList cxEditRepositoryObszar;
    PickList cxEditRepositorySTUDNIA;

    // Block table map and key attributes, from the description blocks.
    void LoadBlockTableMap();
    data::MemTable* TableForBlock(const QString& blockName) const;

    void OpenObjectTables();
    void CloseObjectTables();
    // Empties every object table; an error is shown and the next table follows.
    void EmptyObjectTables();
    // Closes the lookups, the object tables, and drops the block table map.
    void Shutdown();

    // Drawing exchange.
    void LoadDrawing();
    void StoreToDrawing();
    void AssignCommune(const QString& communeId);
    // The drawing read last: its file (folder and name joined) and its name.
    QString DrawingFilePath() const;

    // Handlers of the CAD link's events.
    void OrbCad20141OrbCadXdataOpisSetToDB(TOrbCad2014& sender, const QString& layer, const QString& handle,
                                           const QString& aplName, const QString& opis);
    void OrbCad20141OrbCadAtrybutSetToDB(TOrbCad2014& sender, const QString& blName, const QString& layer,
                                         const QString& handle, TOrbTagList& ld);
    void OrbCad20141OrbCadAtrybutGetFromDB(TOrbCad2014& sender, const QString& blName, const QString& layer,
                                           const QString& handle, TOrbTagList& ld);
    void OrbCad20141OrbCadAtrybutGetFromDBKey(TOrbCad2014& sender, const QString& blName,
                                              const QString& layer, const QString& key,
                                              const QString& keyValue, TOrbTagList& ld);

    // Puts text into a field as typed: numbers read under the locale; throws
    // when the text is no number for a numeric field.
    void SetFieldText(data::Field& field, const QString& text) const;
    // Numbers as text under the locale: ',' for Polish, '.' for English.
    QChar DecimalSeparator() const;
    // A stored value as the answer list writes it.
    QString ValueText(const data::Field& field, int row) const;

    // The optical joints' length pairs on the current row of VT_utt_kox_zlop.
    void RecalcJointLengths();

    // Layer catalogue.
    void Q_DBWARNewRecord(data::DataSet& layer);
    void Q_DBWARBeforePost(data::DataSet& layer);
    void Q_DBWARAfterPost(data::DataSet& layer);
    void RememberLayerCodes();
    void Q_DBBLOKIOPISYNewRecord(data::DataSet& block);
    void Q_DSWARMAPLINETYPENewRecord(data::DataSet& lineType);
    void LoadLayerLookups();
    QString LayerTypeName(const QString& layer) const;
    QString LayerPositionName(const QString& layer) const;
    QString LayerStateName(const QString& layer) const;
    void FillLayerNames(data::DataSet& row) const;
    void VT_DBTERYTTCalcFields(data::DataSet& register_);

    // Hints and field labels.
    void Q_DsHintsBeforeOpen(data::DataSet& hints);
    void Q_DsHintsNewRecord(data::DataSet& hints);
    void Q_DsFieldsLabelsBeforePost(data::DataSet& labels);
    // Exact match of window and command; false when the hints are not open.
    bool HintFor(const QString& form, const QString& component, QString& tip, QString& hint);
    // Match without regard to case; a missing hint is added (and false given).
    bool RegisterHint(const QString& form, const QString& component, QString& tip, QString& hint,
                      QString& command);
    void ApplyDataLabels();
    void SyncFieldLabels();
    // Every database query and in-memory table of the module.
    QList<data::DataSet*> DataSets();

    // Set when the connection or the login failed at start.
    bool StartUpFailed = false;

    // The layer name the codes and suffix make.
    static QString LayerName(const QString& group, const QString& type, const QString& networkElement,
                             const QString& position, const QString& state, const QString& drawingElement,
                             const QVariant& suffix);

private:
    // The fields every row's store rule touches, found once per table.
    struct RuleFields {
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
    struct LayerNames {
        QString position, state, type;
    };
    const LayerNames& NamesOfLayer(const QString& layer) const;

    void StoreRule(data::MemTable& table, const QString& code);
    void TextToLength(data::DataSet& table, const char* source, const char* target);
    void FillAnswer(const data::MemTable& table, int row, TOrbTagList& ld) const;
    QString LookupName(const data::MemTable& lookup, const QString& layer, int position) const;
    void CopyQuery(const QString& queryName, data::MemTable& into);
    data::SqlDataSet& Query(const QString& name) const;

    ui::Prompter& prompter() const;

    ui::Prompter* prompter_;
    mutable ui::ScriptedPrompter silent_;  // when nobody is told anything
    std::unique_ptr<db::ConfigQueries> queries_;
    std::map<QString, std::unique_ptr<data::MemTable>> objectTables_;  // by kind code
    QHash<const data::MemTable*, RuleFields> ruleFields_;
    QHash<QString, data::MemTable*> tablesByKey_;  // "vt_utt_kmx_kbop" -> its table
    // Names of the layers seen, in the language they were made for; dropped
    // when a lookup table changes.
    mutable QHash<QString, LayerNames> layerNames_;
    mutable bool layerNamesEnglish_ = false;
    QHash<QString, QString> blockTables_;  // upper-cased block name -> table key
    // The codes of the layer saved or chosen last.
    std::array<QVariant, 6> rememberedCodes_;
};

}  // namespace vantora
