#pragma once

// The data module: owns the parts the program and the command-line tool work
// with (settings, CAD link, session with its login, layer catalogue, object
// tables, hints and labels) and starts them in one call. It runs without any
// window.

#include "cadlink/OrbCad2014.h"
#include "inventory/DataSession.h"
#include "inventory/HintsAndLabels.h"
#include "inventory/LayerCatalogue.h"
#include "inventory/ObjectTables.h"
#include "platform/ui/Prompter.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vantora {

class TOrbAplMain;

// How the data module starts: what the command line or the caller decided
// before the settings are read.
struct StartOptions {
    ui::Prompter* prompter = nullptr;  // null: nobody is told anything
    int locale = 0;                    // 1045 or 1033 for this run; 0: the setting
    QString cadId;                     // the CADID= of this run; empty: the usual search
    // A CAD program for a drawing opened in this process when nothing names one.
    int fallbackCadId = 0;
    QStringList arguments;  // the program's arguments (CADID=...)
    // Answers the login form; empty: the form as it is.
    std::function<bool(TF_OrbLogin&)> login;
    // The answer to "restore the default settings?" after a failed start;
    // none: the prompter's answer.
    std::optional<bool> restoreDefaults;
    // Identity settings given on the command line, before the settings are read.
    std::function<void(TOrbAplMain&)> identity;
    // The CAD program's running object, in place of the running-object
    // table (a drawing opened in this process); the server check is skipped.
    std::function<automation::ObjectPtr(const QString& progId)> runningObject;
    // Progress of the drawing exchange (last, current).
    std::function<void(int, int)> progress;
};

class TDane {
public:
    TDane(TOrbAplMain& apl, ui::Prompter* prompter, std::shared_ptr<reg::Registry> registry = {});
    ~TDane();
    TDane(const TDane&) = delete;
    TDane& operator=(const TDane&) = delete;

    // The parts.
    TOrbAplMain& OrbAplMain() const { return apl_; }
    TOrbCad2014& OrbCad20141() { return cad_; }
    const TOrbCad2014& OrbCad20141() const { return cad_; }
    inventory::DataSession& Session() { return session_; }
    TOrbAplMainUser& User() { return session_.User(); }
    // The value of a report variable: the logged-in user's name, company or
    // ID by name in any case; invalid for any other name.
    QVariant ReportVariableValue(const QString& name) { return User().ReportValue(name); }
    inventory::LayerCatalogue& Layers() { return layers_; }
    inventory::ObjectTables& Objects() { return objects_; }
    const inventory::ObjectTables& Objects() const { return objects_; }
    inventory::HintsAndLabels& Hints() { return hints_; }

    // The whole start-up with the options: CAD detection, settings, locale,
    // connection, login (with the offer to restore the default settings on
    // an error), then the labels, block map, lookups, CAD link and object
    // tables. False when it failed (StartUpFailed).
    bool Start(const StartOptions& options);
    // The start-up with the options given last (none: the defaults).
    void DataModuleCreate();
    bool StartUpFailed() const { return startUpFailed_; }
    // The CAD program the LISP files named at start-up (0: none).
    int LispCadTypeID() const { return lispCadTypeID_; }

    // The configuration database's data sets over an open connection; the
    // catalogue, hint and label rules are bound to them here.
    void UseDatabase(const QString& connectionName, db::Engine engine);
    db::ConfigQueries* Queries() const { return session_.Queries(); }
    // "Zmiana hasła": the new password's hash into the logged-in user's row.
    bool StoreUserPassword(const QString& hash) { return session_.StoreUserPassword(hash); }

    // Object tables, by kind code or table name (VT_...); null for neither.
    data::MemTable* ObjectTable(const QString& codeOrTable) const { return objects_.Find(codeOrTable); }
    // In the order of the grid's tabs.
    QList<data::MemTable*> ObjectTables() const { return objects_.All(); }
    // Handles several blocks of the last read shared (see ObjectTables::StoreBlock).
    const QStringList& DuplicateHandles() const { return objects_.DuplicateHandles(); }
    data::MemTable& VT_XdataTeryt() { return objects_.XdataTeryt(); }
    data::MemTable& VT_DBTERYTT() { return layers_.Register(); }
    data::MemTable& VT_WarPolozenie() { return layers_.Positions(); }
    data::MemTable& VT_WarStan() { return layers_.States(); }
    data::MemTable& VT_WarTyp() { return layers_.Types(); }
    inventory::PickList& cxEditRepositoryObszar() { return objects_.Areas(); }
    inventory::PickList& cxEditRepositorySTUDNIA() { return objects_.Wells(); }

    // Block table map and key attributes, from the description blocks.
    void LoadBlockTableMap();
    data::MemTable* TableForBlock(const QString& blockName) const { return objects_.TableForBlock(blockName); }

    void OpenObjectTables() { objects_.Open(); }
    // Empties every object table; an error is shown and the next table follows.
    void EmptyObjectTables();
    // Empties the object tables and reads the active drawing into them; the
    // tables' views hear of it once, at the end, also after an error. False
    // when the drawing could not be read through (the user was told).
    bool ReadDrawing();
    // Closes the lookups, the object tables, and drops the block table map.
    void Shutdown();

    // Drawing exchange.
    bool LoadDrawing();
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

    void SetFieldText(data::Field& field, const QString& text) const { objects_.SetFieldText(field, text); }
    QString ValueText(const data::Field& field, int row) const { return objects_.ValueText(field, row); }
    void RecalcJointLengths() { objects_.RecalcJointLengths(); }

    // Layer catalogue.
    void RememberLayerCodes();
    void LoadLayerLookups();

    // Hints and field labels.
    void ApplyDataLabels();
    void SyncFieldLabels() { hints_.SyncFieldLabels(); }
    // Every database query and in-memory table of the module.
    QList<data::DataSet*> DataSets();

private:
    ui::Prompter& prompter() const;
    void ApplyOptionsAfterSettings();

    TOrbAplMain& apl_;
    ui::Prompter* prompter_;
    mutable ui::ScriptedPrompter silent_;  // when nobody is told anything
    TOrbCad2014 cad_;
    inventory::DataSession session_;
    inventory::LayerCatalogue layers_;
    inventory::ObjectTables objects_;
    inventory::HintsAndLabels hints_;
    StartOptions options_;
    bool startUpFailed_ = false;
    int lispCadTypeID_ = 0;
};

}  // namespace vantora
