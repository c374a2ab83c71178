#pragma once

#include "cadlink/OrbTagList.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbStrings.h"
#include "platform/automation/AutoObject.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Prompter.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

namespace vantora {

// The progress notice posted to the main window before each entity of a
// selection is handled: the highest index and the current one.
class TOrbCadProgressEvent : public QEvent {
public:
    static constexpr int kMessage = 1226;  // WM_USER + 202
    static QEvent::Type EventType() { return QEvent::Type(kMessage); }
    TOrbCadProgressEvent(int last, int current) : QEvent(EventType()), Last(last), Current(current) {}
    const int Last, Current;
};

// The CAD link: which CAD program and release the program works with, the
// check that its automation server is registered, attaching to the running
// program, the active drawing, opening drawings and finding entities.
class TOrbCad2014 {
public:
    explicit TOrbCad2014(ui::Prompter* prompter = nullptr,
                         std::shared_ptr<reg::Registry> registry = {});
    virtual ~TOrbCad2014();

    TOrbAplMain* OrbAplMain = nullptr;

    int CadTypeID() const { return cadTypeId_; }
    QString CadName() const { return cadName_; }
    int CadComType() const { return cadComType_; }
    QString CadComName() const { return cadComName_; }
    QString CadComFileName() const { return cadComFileName_; }
    QString CadRegVer() const { return cadRegVer_; }
    QString CadLayerPrefix() const { return cadLayerPrefix_; }
    void SetCadLayerPrefix(const QString& prefix);
    QString DwgName() const { return dwgName_; }
    QString DwgPath() const { return dwgPath_; }

    // The program's arguments (searched for "CADID="), the folder of the
    // LISP files (empty: the program's folder) and how the running object of
    // a ProgID is found (the running-object table by default).
    QStringList Arguments;
    QString LispFolder;
    std::function<automation::ObjectPtr(const QString& progId)> RunningObject;
    // Off when the CAD program runs in this process and needs no server.
    bool CheckServer = true;
    // ReadDrawing takes a selection set that can read itself in chunks that
    // way; off, it asks entity by entity (the two give the same events).
    bool UseBlockReader = true;

    void InitializeCad();
    bool ConnectCad();
    virtual bool CheckActiveDocument();
    bool OpenDrawing(const QString& fileName, bool newDrawing);
    automation::ObjectPtr FindEntityByHandle(const QString& handle, bool zoom);
    void LocateByHandle(const QString& handle);
    // "Program X did not carry out the command" naming the operation.
    void ReportCadFailure(const BiText& operation);

    automation::ObjectPtr Application() const { return application_; }
    automation::ObjectPtr ActiveDocument() const { return document_; }

    // Entity exchange: events the data module handles.
    std::function<void(TOrbCad2014&, const QString& blName, const QString& layer, const QString& handle,
                       TOrbTagList& ld)>
        OnOrbCadAtrybutSetToDB;
    std::function<void(TOrbCad2014&, const QString& blName, const QString& layer, const QString& handle,
                       TOrbTagList& ld)>
        OnOrbCadAtrybutGetFromDB;
    std::function<void(TOrbCad2014&, const QString& blName, const QString& layer, const QString& key,
                       const QString& keyValue, TOrbTagList& ld)>
        OnOrbCadAtrybutGetFromDBKey;
    std::function<void(TOrbCad2014&, const QString& layer, const QString& handle, const QString& aplName,
                       const QString& opis)>
        OnOrbCadXdataOpisSetToDB;
    // Declared for the data module; no operation raises it.
    std::function<void(TOrbCad2014&, const QString& layer, const QString& handle, const QString& aplName,
                       QString& opis)>
        OnOrbCadXdataOpisGetFromDB;

    // Where progress goes: a TOrbCadProgressEvent posted to the main window,
    // and the callback (a console bar, a test).
    QObject* MainWindow = nullptr;
    // Seconds a call waits for the CAD program before the user is asked
    // (with a main window) or the call fails: the setting CadReplyTimeout,
    // 0 for no limit.
    static constexpr int kDefaultReplyTimeout = 120;
    int ReplyTimeout() const;
    std::function<void(int last, int current)> OnProgress;

    // Selections with the set "ORB". The filter arrays go to the CAD program
    // as given (group codes and values, indexed from 0).
    // False when the drawing could not be read through (the user was told).
    bool ReadDrawing(const QVariantList& codes, const QVariantList& values, const QString& aplName);
    void WriteDrawing(const QVariantList& codes, const QVariantList& values, bool byKey);
    void SelectAndSetXData(const QVariantList& codes, const QVariantList& values, const QString& promptWhat,
                           const QString& opis, const QString& aplName);
    // The row of the handle into its block; false when the CAD program did
    // not take it (the user was told), and the block may hold part of it.
    bool WriteObjectByHandle(const QString& handle);
    // The block of the handle read again into its row, quietly; false when
    // it cannot be read.
    bool ReadObjectByHandle(const QString& handle);

    // Key attributes per block name (both kept upper-cased).
    void SetKeyAttribute(const QString& blockName, const QString& keyTag);
    QString GetKeyAttribute(const QString& blockName) const;

    QString GetEntityHandle(const automation::ObjectPtr& entity);
    QString GetEntityLayer(const automation::ObjectPtr& entity);
    QString GetEntityName(const automation::ObjectPtr& entity);
    QVariant GetInsertionPoint(const automation::ObjectPtr& entity);
    bool RegisterApplication(const QString& aplName);
    QString GetXDataDescription(const QString& aplName, const automation::ObjectPtr& entity);
    bool SetXDataDescription(const QString& aplName, const QString& opis, const automation::ObjectPtr& entity);
    bool ReadAttributes(const automation::ObjectPtr& entity);
    bool WriteAttributesByHandle(automation::ObjectPtr entity, QString handle);
    bool WriteAttributesByKey(const automation::ObjectPtr& entity);

    // The CadTypeID of the first "CADID=" argument that holds a number, or 0.
    static int CadTypeIDFromArguments(const QStringList& arguments);

protected:
    bool IsEnglish() const { return OrbAplMain && OrbAplMain->IsEnglish(); }
    // The text in the interface language of the settings store.
    void Box(ui::MsgType type, const BiText& text) const;

private:
    void CheckServerRegistration();
    QVariant EntityProperty(const automation::ObjectPtr& entity, const char* property,
                            const BiText& operation);
    QList<automation::ObjectPtr> Attributes(const automation::ObjectPtr& entity) const;
    void ApplyWriteRule(const QList<automation::ObjectPtr>& attributes, const TOrbTagList& ld) const;
    // WriteAttributesByHandle that lets the CAD program's refusal through.
    bool PutAttributes(const automation::ObjectPtr& entity, QString handle);
    void TakeDrawingNames();
    // The limit of the waits for the attached program, for this thread.
    void LimitReplyWaits();
    bool RunSelection(bool askForSetsFirst, const BiText& operation,
                      const std::function<void(const automation::ObjectPtr& set)>& fill,
                      const std::function<void(const automation::ObjectPtr& entity)>& handle,
                      const std::function<bool(const automation::ObjectPtr& set, int count)>& bulk = {});
    bool ReadBlocksInBulk(const automation::ObjectPtr& set, int count, const QString& aplName);
    void SelectAll(const automation::ObjectPtr& set, const QVariantList& codes, const QVariantList& values);
    QVariant ZeroPoint() const;
    void NotifyProgress(int last, int current);

    ui::Prompter* prompter_;
    std::shared_ptr<reg::Registry> registry_;
    int cadTypeId_ = 0;
    QString cadName_ = QStringLiteral("?");
    int cadComType_ = 0;
    QString cadComName_, cadComFileName_, cadRegVer_, cadLayerPrefix_;
    QString dwgName_, dwgPath_;
    automation::ObjectPtr application_, document_;
    QStringList keyAttributes_;  // BLOCKNAME=KEYTAG
    QElapsedTimer eventsClock_;
    bool selectionRunning_ = false;
    QSet<QString> registeredInLoop_;  // upper-cased application names
};

}  // namespace vantora
