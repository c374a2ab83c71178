/*
 * Links the application to a CAD program that is already running, through automation. It works out
 * which CAD product is configured, attaches to that product's running instance, picks or opens a
 * drawing, and reads or writes block attributes and XDATA descriptions of entities. InitializeCad
 * must run first: it fills the program id, name and family type that ConnectCad, the traits
 * lookups and the messages use. CheckActiveDocument or OpenDrawing then sets document_, which the
 * entity helpers need. Drawing-wide work goes through RunSelection, which fills one named
 * selection set and hands each entity to a callback, or the whole set to ReadBlocksInBulk, with
 * results leaving through the OnOrbCad... callbacks.
 */
#include "OrbCad2014.h"

#include "cadlink/OrbCadConst.h"
#include "framework/OrbStrings.h"
#include "cadapi/BlockBatch.h"
#include "cadapi/SetBlockReader.h"
#include "platform/automation/CallWait.h"
#include "platform/automation/Rot.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

namespace vantora {

using automation::ObjectPtr;
using automation::ToObject;

namespace {

// Two names are the same drawing when they name the same file: the same
// inode on the same device. That holds for any spelling on a file system
// that ignores case and for none but the file's own where case matters.
bool SameDrawingFile(const QString& a, const QString& b) {
    // A name that cannot be stat'ed, such as a file that does not exist or an empty string, makes
    // the pair unequal rather than raising an error.
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// How the configured family's automation differs (see FamilyTraits).
const cadapi::FamilyTraits& TraitsOf(int cadComType) {
    // The traits are looked up anew on each call, so a new cadComType_ set by InitializeCad takes
    // effect at once for the busy test, zero point, selection filter and regen choices.
    return cadapi::Traits(CadFamily(cadComType));
}

// What the link tells the user; %1 is the CAD program's name unless noted.
const BiText kNotConfigured(
    "orbCadNotConfigured", "Program nie posiada skonfigurowanego dostępu do środowiska CAD.",
    "The program does not have a configured access to the CAD environment.");
const BiText kNotInstalled(
    "orbCadNotInstalled",
    "Na komputerze nie wykryto wymaganej dla działania programu instalacji: %1",
    "No %1 on this computer");
const BiText kConnectionProblem(
    "orbCadConnectionProblem",
    "Problem z połączeniem z programem %1 . \r\nProgram %1 powinien być "
    "uruchomiony przed tym poleceniem.",
    "Connection problem with the program %1 . \r\nProgram %1 should be started "
    "before this command.");
// Shown as a warning, not an error, when the program reports it is not quiescent; the link then
// drops the attached application so that ConnectCad fails.
const BiText kBusy("orbCadBusy",
                   "Program %1 jest zajęty wykonywaniem poleceń - aplikacja nie może dokonać "
                   "połączenia.\r\nProszę zakończyć działanie polecenia w programie %1.",
                   "Program %1 is busy performing a command - the application can not make "
                   "connection.\r\nPlease exit the program command%1.");
const BiText kNoActiveDrawing("orbCadNoActiveDrawing", "Brak aktywnego rysunku w programie CAD: %1",
                              "There are no active drawing in CAD: %1");
// When the Open call throws, this message is shown and kNotOpened follows it, because the document
// stays null.
const BiText kOpenProblem("orbCadOpenProblem", "Problem z otwarciem rysunku",
                          "The problem with the opening of the drawing");
// %1: the drawing's file.
const BiText kNotOpened("orbCadNotOpened", "Nie został otwarty rysunek: %1",
                        "There was an open drawing: %1");
// %2: the operation, one of the texts below.
const BiText kCommandFailed("orbCadCommandFailed", "Program %1 nie wykonał polecenia: \"%2.\"",
                            "Program %1 no execute the command: \"%2.\"");
// %1: what the user is asked to pick; goes to the CAD program's command line.
const BiText kPickPrompt("orbCadPickPrompt", "*** Wskaż elementy rysunku do wprowadzenia %1 ***",
                         "*** Select the drawing elements to enter %1 ***");

// The operations a failure report names.
// Named in Polish in both languages, as the message has always read.
const BiText kOpOpenDrawing("orbCadOpOpenDrawing", "otwórz rysunek", "otwórz rysunek");
const BiText kOpFindElement("orbCadOpFindElement", "znajdź element na rysunku",
                            "find the element in the drawing");
const BiText kOpGetHandle("orbCadOpGetHandle", "pobierz uchwyt (handle) elementu",
                          "get handle of the element");
const BiText kOpGetLayer("orbCadOpGetLayer", "pobierz warstwę elementu",
                         "get layer of the element");
const BiText kOpGetName("orbCadOpGetName", "pobierz nazwę elementu", "get element name");
const BiText kOpGetInsertionPoint("orbCadOpGetInsertionPoint", "pobierz punkt wstawienia",
                                  "get the insertion point");
const BiText kOpReadBlocks("orbCadOpReadBlocks", "Wybierz blok z atrybutami",
                           "select a block with attributes");
const BiText kOpWriteBlocks("orbCadOpWriteBlocks", "wybierz blok z atrybutami",
                            "select a block with attributes");
const BiText kOpAddXData("orbCadOpAddXData", "dodaj dane opisowe XDATA",
                         "add descriptive data XDATA");

}  // namespace

// A null registry is replaced by an empty one, so registry_ is never null when
// CheckServerRegistration reads it.
TOrbCad2014::TOrbCad2014(ui::Prompter* prompter, std::shared_ptr<reg::Registry> registry)
    : prompter_(prompter),
      registry_(registry ? std::move(registry) : std::make_shared<reg::Registry>()) {
    // mid(1) drops the program's own path and keeps only its arguments; without a
    // QCoreApplication, Arguments keeps whatever the caller set.
    if (QCoreApplication::instance()) Arguments = QCoreApplication::arguments().mid(1);
    // The default attaches to a running instance by ProgID; because RunningObject is a replaceable
    // member, ConnectCad never starts the program itself through this path.
    RunningObject = [](const QString& progId) { return automation::Attach(progId); };
}

namespace {
// The link whose question the waits of this thread ask.
thread_local const TOrbCad2014* patienceOwner = nullptr;
}  // namespace

// The reply patience is per thread, and its overdue callback captures this link. Only the link
// that installed it last clears it, so destroying some other link leaves a live link's limit in
// place, and the captured pointer is never left behind.
TOrbCad2014::~TOrbCad2014() {
    if (patienceOwner != this) return;
    automation::SetReplyPatience({});
    patienceOwner = nullptr;
}

// Reads the CadReplyTimeout setting in whole seconds. "abc", an empty value or a missing
// OrbAplMain give kDefaultReplyTimeout, " 30 " gives 30 because the text is trimmed, and "-5" is
// clamped to 0.
int TOrbCad2014::ReplyTimeout() const {
    const QString setting = OrbAplMain ? OrbAplMain->GetStr(QStringLiteral("CadReplyTimeout")).trimmed() : QString();
    bool ok = false;
    const int seconds = setting.toInt(&ok);
    if (!ok) return kDefaultReplyTimeout;
    return std::max(0, seconds);
}

// Installs the limit for every automation wait on this thread; ConnectCad calls it after each
// successful attach, so the link attached last owns the setting.
void TOrbCad2014::LimitReplyWaits() {
    automation::ReplyPatience patience;
    patience.seconds = ReplyTimeout();
    // Only a window asks; a console command just fails.
    if (MainWindow && prompter_) {
        // Receives the seconds waited so far and returns true only when the user answers Yes; No
        // is the default button, so pressing Enter stops the wait.
        patience.overdue = [this](int waited) {
            const BiText question(QString::fromUtf8("Program CAD nie odpowiada od %1 s. Czekać dalej?"),
                                  QStringLiteral("The CAD program has not answered for %1 s. Keep waiting?"));
            ui::Message m;
            m.type = ui::MsgType::Confirmation;
            m.text = question.Text(IsEnglish()).arg(waited);
            m.buttons = ui::BtnYes | ui::BtnNo;
            m.defaultButton = ui::BtnNo;
            return prompter_->message(m) == ui::BtnYes;
        };
    }
    automation::SetReplyPatience(std::move(patience));
    patienceOwner = this;
}

// Every message of the link passes here; a link built without a prompter stays silent, and callers
// then see only the return values.
void TOrbCad2014::Box(ui::MsgType type, const BiText& text) const {
    if (prompter_) prompter_->show(type, text.Text(IsEnglish()), ui::BtnOk);
}

// Writing the setting as well as the member lets the prefix outlive this link; InitializeCad reads
// the setting only while the member is empty.
void TOrbCad2014::SetCadLayerPrefix(const QString& prefix) {
    if (OrbAplMain) OrbAplMain->SetValue(QStringLiteral("CADLayerPrefix"), prefix);
    cadLayerPrefix_ = prefix;
}

// The search ignores case and may match anywhere inside an argument. The 6 skips the length of
// "CADID=". For example, "/cadid= 12" gives 12, while "CADID=x" and "CADID=0" are passed over, and
// the first nonzero id wins.
int TOrbCad2014::CadTypeIDFromArguments(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        const QString upper = argument.toUpper();
        const qsizetype at = upper.indexOf(QStringLiteral("CADID="));
        if (at < 0) continue;
        bool ok = false;
        const int id = upper.mid(at + 6).trimmed().toInt(&ok);
        if (ok && id != 0) return id;
    }
    return 0;
}

// Clearing both objects makes the next ConnectCad attach anew. The id comes from the command line,
// then the CadTypeID setting, then the Lisp files (in LispFolder when one is set). Without
// OrbAplMain, the earlier cadTypeId_ stays.
void TOrbCad2014::InitializeCad() {
    application_.clear();
    document_.clear();
    if (OrbAplMain) {
        if (cadLayerPrefix_.isEmpty()) cadLayerPrefix_ = OrbAplMain->GetStr(QStringLiteral("CADLayerPrefix"));
        cadTypeId_ = CadTypeIDFromArguments(Arguments);
        if (cadTypeId_ == 0) cadTypeId_ = OrbAplMain->GetInt(QStringLiteral("CadTypeID"));
        if (cadTypeId_ == 0)
            cadTypeId_ = LispFolder.isEmpty() ? CadTypeIDFromLispFiles() : CadTypeIDFromLispFiles(LispFolder);
    }
    // The display name is set even for id 0, because the messages below and later ones insert it
    // as %1.
    cadName_ = CadDisplayName(cadTypeId_);
    if (cadTypeId_ != 0) {
        cadComName_ = CadProgID(cadTypeId_);
        // The check may set cadTypeId_ to 0; the COM type and version code below read cadTypeId_
        // after it, as the check leaves it.
        if (CheckServer) CheckServerRegistration();
        cadComType_ = CadComTypeOf(cadTypeId_);
        cadRegVer_ = CadVersionCode(cadTypeId_);
    } else {
        Box(ui::MsgType::Error, kNotConfigured);
    }
}

// Looks the ProgID up in the classes root. A missing key means the product is not installed, and
// the id is zeroed. Otherwise the CLSID leads to the LocalServer32 command line, and
// cadComFileName_ keeps that line without switches; it stays empty when no CLSID is found.
void TOrbCad2014::CheckServerRegistration() {
    cadComFileName_.clear();
    if (cadComName_.isEmpty()) return;
    if (!registry_->keyExists(reg::Hive::ClassesRoot, cadComName_)) {
        Box(ui::MsgType::Error, kNotInstalled.arg(cadName_));
        cadTypeId_ = 0;
        return;
    }
    const auto clsid = registry_->value(reg::Hive::ClassesRoot, cadComName_ + QStringLiteral("\\CLSID"), QString());
    if (!clsid || clsid->text().isEmpty()) return;
    const auto server = registry_->value(
        reg::Hive::ClassesRoot, QStringLiteral("CLSID\\%1\\LocalServer32").arg(clsid->text()), QString());
    // The command line may carry switches ("... /Automation"); on this
    // platform the path itself is made of slashes, so a switch is a slash
    // after a blank.
    QString file = server ? server->text() : QString();
    // For example, "/opt/cad/bin/cad /Automation" keeps "/opt/cad/bin/cad". A line with no " /" is
    // kept whole, only trimmed.
    const qsizetype slash = file.indexOf(QStringLiteral(" /"));
    if (slash >= 0) file = file.left(slash);
    file = file.trimmed();
    cadComFileName_ = file;
}

// Any exception from RunningObject counts as "no running program" and gives the connection
// message, not an exception. The patience is installed before the busy query, so that call is
// already bounded.
bool TOrbCad2014::ConnectCad() {
    application_.clear();
    if (!cadComName_.isEmpty()) {
        try {
            application_ = RunningObject(cadComName_);
        } catch (const std::exception&) {
            application_.clear();
        }
    }
    if (!application_) {
        Box(ui::MsgType::Error, kConnectionProblem.arg(cadName_));
        return false;
    }
    LimitReplyWaits();
    // Only families whose traits ask for it are tested. If the state query throws, the program is
    // taken as not busy and the connection stands.
    if (TraitsOf(cadComType_).busyTest) {
        bool busy = false;
        try {
            busy = !ToObject(application_->Invoke(QStringLiteral("GetAcadState")))
                        ->Get(QStringLiteral("IsQuiescent"))
                        .toBool();
        } catch (const std::exception&) {
        }
        if (busy) {
            Box(ui::MsgType::Warning, kBusy.arg(cadName_));
            application_.clear();
        }
    }
    return !application_.isNull();
}

// Needs a non-null document_; a failing property read throws to the caller.
void TOrbCad2014::TakeDrawingNames() {
    dwgName_ = document_->Get(QStringLiteral("name")).toString();
    dwgPath_ = document_->Get(QStringLiteral("Path")).toString();
}

// Attaches first when no application is held, and reattaches once when the held one has gone away.
// Any other automation error is not caught here. On each false return, both drawing names are
// cleared, so stale names never outlive the document.
bool TOrbCad2014::CheckActiveDocument() {
    document_.clear();
    const auto noDrawing = [this] {
        dwgName_.clear();
        dwgPath_.clear();
        return false;
    };
    if (!application_ && !ConnectCad()) return noDrawing();
    // An error of the program reaches the caller.
    try {
        document_ = ToObject(application_->Get(QStringLiteral("ActiveDocument")));
    } catch (const automation::ConnectionLost&) {
        // The program was closed, maybe started again since: attach anew.
        application_.clear();
        if (!ConnectCad()) return noDrawing();
        // This second read is outside the try, so a failure right after reattaching reaches the
        // caller.
        document_ = ToObject(application_->Get(QStringLiteral("ActiveDocument")));
    }
    if (!document_) {
        dwgName_.clear();
        dwgPath_.clear();
        Box(ui::MsgType::Error, kNoActiveDrawing.arg(cadName_));
        return false;
    }
    TakeDrawingNames();
    return true;
}

// With an empty name, the active drawing is taken unless a new one is asked for or none is open,
// and then an empty one is added. An existing file is activated if already open, else opened. A
// name with no file behind it gets a new empty drawing, which this code does not name after
// fileName.
bool TOrbCad2014::OpenDrawing(const QString& fileName, bool newDrawing) {
    document_.clear();
    if (!application_ && !ConnectCad()) return false;
    try {
        const ObjectPtr documents = ToObject(application_->Get(QStringLiteral("Documents")));
        const auto addNew = [&] {
            document_ = ToObject(documents->Call(QStringLiteral("Add"), {QString()}));
            document_->Invoke(QStringLiteral("Activate"));
        };
        const int count = documents->Get(QStringLiteral("Count")).toInt();
        if (fileName.isEmpty()) {
            if (!newDrawing && count != 0)
                document_ = ToObject(application_->Get(QStringLiteral("ActiveDocument")));
            else
                addNew();
        } else if (QFileInfo::exists(fileName)) {
            // The first open drawing whose file is the same as fileName is activated and ends the
            // walk, whatever spelling either path uses.
            for (int i = 0; i < count && !document_; ++i) {
                const ObjectPtr d = ToObject(documents->Call(QStringLiteral("Item"), {i}));
                if (SameDrawingFile(d->Get(QStringLiteral("FullName")).toString(), fileName)) {
                    d->Invoke(QStringLiteral("Activate"));
                    document_ = d;
                }
            }
            if (!document_) {
                try {
                    document_ = ToObject(documents->Call(QStringLiteral("Open"), {fileName, false, QString()}));
                } catch (const std::exception&) {
                    document_.clear();
                    Box(ui::MsgType::Error, kOpenProblem);
                }
            }
        } else {
            addNew();
        }
    } catch (const std::exception&) {
        document_.clear();
        ReportCadFailure(kOpOpenDrawing);
        return false;
    }
    if (!document_) {
        dwgName_.clear();
        dwgPath_.clear();
        Box(ui::MsgType::Error, kNotOpened.arg(fileName));
        return false;
    }
    TakeDrawingNames();
    return true;
}

// Returns a null pointer after reporting when there is no document or the lookup throws. With
// zoom, the view is centred on the entity's insertion point at 50; a zoom failure is ignored, so
// the entity is still returned.
ObjectPtr TOrbCad2014::FindEntityByHandle(const QString& handle, bool zoom) {
    ObjectPtr entity;
    try {
        if (!document_) throw automation::AutomationError(QStringLiteral("No active document"));
        entity = ToObject(document_->Call(QStringLiteral("HandleToObject"), {handle}));
        if (zoom && entity) {
            try {
                // The getter tells the user when the entity has no insertion point.
                const QVariant point = GetInsertionPoint(entity);
                if (point.isValid()) application_->Call(QStringLiteral("ZoomCenter"), {point, 50});
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
        ReportCadFailure(kOpFindElement);
        return {};
    }
    return entity;
}

// Refreshing the active document first means the handle is looked up in the drawing the user sees
// now, not in one picked earlier.
void TOrbCad2014::LocateByHandle(const QString& handle) {
    if (CheckActiveDocument()) FindEntityByHandle(handle, true);
}

// %1 takes the program name and %2 takes the operation in the user's language, so each getter's
// failure names what was being read.
void TOrbCad2014::ReportCadFailure(const BiText& operation) {
    Box(ui::MsgType::Warning, kCommandFailed.arg(cadName_, operation.Text(IsEnglish())));
}

}  // namespace vantora

namespace vantora {

// Entries are kept as "BLOCK=TAG", both upper case, and at most one per block.
// SetKeyAttribute("Slup", "nr") stores "SLUP=NR" and drops any older "SLUP=" entry; an empty tag
// only drops it. An empty block name changes nothing.
void TOrbCad2014::SetKeyAttribute(const QString& blockName, const QString& keyTag) {
    if (blockName.isEmpty()) return;
    const QString prefix = blockName.toUpper() + QLatin1Char('=');
    keyAttributes_.erase(std::remove_if(keyAttributes_.begin(), keyAttributes_.end(),
                                         [&](const QString& l) { return l.startsWith(prefix); }),
                         keyAttributes_.end());
    if (!keyTag.isEmpty()) keyAttributes_.append(prefix + keyTag.toUpper());
}

// The '=' in the prefix keeps "AB" from matching an entry "ABC=X". The tag comes back upper case,
// or empty when no key is set.
QString TOrbCad2014::GetKeyAttribute(const QString& blockName) const {
    const QString prefix = blockName.toUpper() + QLatin1Char('=');
    for (const QString& l : keyAttributes_)
        if (l.startsWith(prefix)) return l.mid(prefix.size());
    return QString();
}

// A null entity gives an invalid value with no message, while a failed read reports the operation.
// After toString, both look like an empty value to the getters' callers.
QVariant TOrbCad2014::EntityProperty(const ObjectPtr& entity, const char* property,
                                     const BiText& operation) {
    if (!entity) return QVariant();
    try {
        return entity->Get(QString::fromLatin1(property));
    } catch (const std::exception&) {
        ReportCadFailure(operation);
        return QVariant();
    }
}

QString TOrbCad2014::GetEntityHandle(const ObjectPtr& entity) {
    return EntityProperty(entity, "handle", kOpGetHandle).toString();
}

QString TOrbCad2014::GetEntityLayer(const ObjectPtr& entity) {
    return EntityProperty(entity, "layer", kOpGetLayer).toString();
}

QString TOrbCad2014::GetEntityName(const ObjectPtr& entity) {
    return EntityProperty(entity, "Name", kOpGetName).toString();
}

QVariant TOrbCad2014::GetInsertionPoint(const ObjectPtr& entity) {
    return EntityProperty(entity, "insertionpoint", kOpGetInsertionPoint);
}

// Compares registered names without regard to case and adds the name in upper case when absent. A
// failure returns false with no message. The XDATA reader and writer call this before touching an
// entity's XDATA.
bool TOrbCad2014::RegisterApplication(const QString& aplName) {
    if (!document_) return false;
    // Within one selection loop a name found or added once stays registered:
    // a walk per entity would cost a round trip per application and entity
    // with a CAD program in another process.
    if (selectionRunning_ && registeredInLoop_.contains(aplName.toUpper())) return true;
    try {
        const ObjectPtr apps = ToObject(document_->Get(QStringLiteral("RegisteredApplications")));
        const int count = apps->Get(QStringLiteral("Count")).toInt();
        for (int i = 0; i < count; ++i) {
            const ObjectPtr item = ToObject(apps->Call(QStringLiteral("item"), {i}));
            if (item && item->Get(QStringLiteral("Name")).toString().compare(aplName, Qt::CaseInsensitive) == 0) {
                if (selectionRunning_) registeredInLoop_.insert(aplName.toUpper());
                return true;
            }
        }
        apps->Call(QStringLiteral("Add"), {aplName.toUpper()});
        if (selectionRunning_) registeredInLoop_.insert(aplName.toUpper());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// getxdata fills two parallel arrays, codes at index 0 and values at index 1. The first value
// paired with code 1000, the code SetXDataDescription pairs with the description, is returned. Any
// failure gives an empty string with no report.
QString TOrbCad2014::GetXDataDescription(const QString& aplName, const ObjectPtr& entity) {
    if (!document_ || !RegisterApplication(aplName) || !entity) return QString();
    try {
        QVariantList out;
        entity->Call(QStringLiteral("getxdata"), {aplName, QVariant(), QVariant()}, &out);
        const QVariantList codes = out.value(0).toList(), values = out.value(1).toList();
        for (int i = 0; i < codes.size(); ++i)
            if (codes[i].toInt() == 1000) return values.value(i).toString();
    } catch (const std::exception&) {
    }
    return QString();
}

// Writes exactly two items: the application name under 1001 and the description under 1000. A
// false result carries no message.
bool TOrbCad2014::SetXDataDescription(const QString& aplName, const QString& opis, const ObjectPtr& entity) {
    if (!document_ || !RegisterApplication(aplName) || !entity) return false;
    try {
        entity->Call(QStringLiteral("setxdata"),
                     {QVariantList{1001, 1000}, QVariantList{aplName, opis}});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The entity must be non-null; an automation error is passed to the caller.
QList<ObjectPtr> TOrbCad2014::Attributes(const ObjectPtr& entity) const {
    QList<ObjectPtr> list;
    for (const QVariant& a : entity->Invoke(QStringLiteral("GetAttributes")).toList()) list << ToObject(a);
    return list;
}

// Returns true for any block with attributes, even when no callback runs. The getters report their
// own failures and give empty strings, so the callback may receive an empty name, layer or handle.
// A later exception returns false with no report.
bool TOrbCad2014::ReadAttributes(const ObjectPtr& entity) {
    if (!OnOrbCadAtrybutSetToDB || !entity) return false;
    try {
        if (!entity->Get(QStringLiteral("HasAttributes")).toBool()) return false;
        const QString handle = GetEntityHandle(entity);
        const QString name = GetEntityName(entity);
        const QString layer = GetEntityLayer(entity);
        TOrbTagList ld;
        for (const ObjectPtr& a : Attributes(entity))
            ld.SetValue(a->Get(QStringLiteral("tagstring")).toString(),
                        a->Get(QStringLiteral("textstring")).toString());
        if (!ld.IsEmpty()) OnOrbCadAtrybutSetToDB(*this, name, layer, handle, ld);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A value can be changed but never blanked this way.
void TOrbCad2014::ApplyWriteRule(const QList<ObjectPtr>& attributes, const TOrbTagList& ld) const {
    for (const ObjectPtr& a : attributes) {
        const QString value = ld.Value(a->Get(QStringLiteral("tagstring")).toString());
        if (value.isEmpty()) continue;
        a->Put(QStringLiteral("textstring"), value);
        a->Invoke(QStringLiteral("Update"));
    }
}

// An entity passed in is used as it is; otherwise it is found by handle, zooming to it. With
// neither, PutAttributes gets a null entity and returns false. Exceptions from PutAttributes turn
// into false here.
bool TOrbCad2014::WriteAttributesByHandle(ObjectPtr entity, QString handle) {
    try {
        if (!entity && !handle.isEmpty()) entity = FindEntityByHandle(handle, true);
        return PutAttributes(entity, handle);
    } catch (const std::exception&) {
        return false;
    }
}

// The database callback fills the tag list from the name, layer and handle; an empty list writes
// nothing and returns false. Errors of the automation calls are not caught here but in
// WriteAttributesByHandle. Families that need it regenerate the drawing after the write.
bool TOrbCad2014::PutAttributes(const ObjectPtr& entity, QString handle) {
    if (!OnOrbCadAtrybutGetFromDB) return false;
    if (!entity || !entity->Get(QStringLiteral("HasAttributes")).toBool()) return false;
    if (handle.isEmpty()) handle = GetEntityHandle(entity);
    const QString name = GetEntityName(entity);
    const QString layer = GetEntityLayer(entity);
    const QList<ObjectPtr> attributes = Attributes(entity);
    TOrbTagList ld;
    OnOrbCadAtrybutGetFromDB(*this, name, layer, handle, ld);
    if (ld.IsEmpty()) return false;
    ApplyWriteRule(attributes, ld);
    if (TraitsOf(cadComType_).regenAfterAttributes && document_) document_->Call(QStringLiteral("Regen"), {0});
    return true;
}

// The block's key tag, set through SetKeyAttribute, picks the attribute whose text identifies the
// record. For example, with "SLUP=NR", a "Slup" block whose NR attribute reads "17" asks the
// callback for record 17. A block with no key, or with an empty key value, writes nothing.
bool TOrbCad2014::WriteAttributesByKey(const ObjectPtr& entity) {
    if (!OnOrbCadAtrybutGetFromDBKey || !entity) return false;
    try {
        if (!entity->Get(QStringLiteral("HasAttributes")).toBool()) return false;
        const QString name = GetEntityName(entity);
        const QString layer = GetEntityLayer(entity);
        const QList<ObjectPtr> attributes = Attributes(entity);
        const QString key = GetKeyAttribute(name);
        if (key.isEmpty()) return false;
        QString keyValue;
        for (const ObjectPtr& a : attributes) {
            // The stored key is already upper case, so only the attribute's tag needs converting;
            // the first match wins.
            if (a->Get(QStringLiteral("tagstring")).toString().toUpper() == key) {
                keyValue = a->Get(QStringLiteral("textstring")).toString();
                break;
            }
        }
        if (keyValue.isEmpty()) return false;
        TOrbTagList ld;
        OnOrbCadAtrybutGetFromDBKey(*this, name, layer, key, keyValue, ld);
        if (ld.IsEmpty()) return false;
        ApplyWriteRule(attributes, ld);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vantora

namespace vantora {

namespace {

// The one set name all runs share, which is why RunSelection removes a set left from an earlier
// run before adding its own.
const QString kSelectionSet = QStringLiteral("ORB");

// The match ignores case: "utt-kabel" passes. ReadBlocksInBulk asks its reader for the same
// prefix.
bool LayerIsTelecom(const ObjectPtr& entity) {
    // A raw read: a failure here ends the whole loop with the report.
    return entity->Get(QStringLiteral("layer")).toString().toUpper().startsWith(QLatin1String("UTT-"));
}

}  // namespace

// Callers pass the last index, so a set of 5 gives notices 0..4 with last 4. The window gets a
// posted event, and OnProgress is called directly.
void TOrbCad2014::NotifyProgress(int last, int current) {
    if (MainWindow) QCoreApplication::postEvent(MainWindow, new TOrbCadProgressEvent(last, current));
    if (OnProgress) OnProgress(last, current);
    // Pending events are let through at the first and last entity and every
    // few milliseconds between: often enough for a smooth window, while a
    // pass through the event loop per entity would cost more than the entity.
    if (!QCoreApplication::instance()) return;
    // The clock is invalid before its first start, so the first call always lets events through.
    // For example, at 1 ms per entity, roughly every tenth entity yields to the event loop.
    if (current == 0 || current == last || !eventsClock_.isValid() || eventsClock_.elapsed() >= 10) {
        QCoreApplication::processEvents();
        eventsClock_.start();
    }
}

// The point's shape depends on the family. The library form needs an attached application, because
// the point is created by the program itself; FourDoubles falls through to four zeros.
QVariant TOrbCad2014::ZeroPoint() const {
    switch (TraitsOf(cadComType_).zeroPoint) {
        case cadapi::ZeroPointShape::LibraryPoint:
            return ToObject(application_->Get(QStringLiteral("Library")))
                ->Call(QStringLiteral("CreatePoint"), {0.0, 0.0, 0.0});
        case cadapi::ZeroPointShape::ThreeDoubles:
            return QVariantList{0.0, 0.0, 0.0};
        case cadapi::ZeroPointShape::FourDoubles:
            break;
    }
    return QVariantList{0.0, 0.0, 0.0, 0.0};
}

// Selects every entity in the way the family takes it; the filter arrays are passed only to
// families whose traits accept a filter, and other families select unfiltered.
void TOrbCad2014::SelectAll(const ObjectPtr& set, const QVariantList& codes, const QVariantList& values) {
    const cadapi::FamilyTraits& traits = TraitsOf(cadComType_);
    const int mode = traits.selectAllMode;
    const QVariant zero = ZeroPoint();
    if (!traits.selectionFilter)
        set->Call(QStringLiteral("Select"), {mode, zero, zero});
    else
        set->Call(QStringLiteral("Select"), {mode, zero, zero, QVariant(codes), QVariant(values)});
}

// Flow: check the document, replace the set, then fill it, and hand it either to bulk or to handle
// for each entity, with a progress notice per index. Only the setup, fill and loop failures are
// reported with operation. A missing bulk, or one returning false, means the loop visits every
// entity from index 0.
bool TOrbCad2014::RunSelection(bool askForSetsFirst, const BiText& operation,
                               const std::function<void(const ObjectPtr&)>& fill,
                               const std::function<void(const ObjectPtr&)>& handle,
                               const std::function<bool(const ObjectPtr&, int)>& bulk) {
    if (!CheckActiveDocument()) return false;
    const auto report = [&] { ReportCadFailure(operation); };
    ObjectPtr sets, set;
    try {
        sets = ToObject(document_->Get(QStringLiteral("SelectionSets")));
        // A set left over from a failed run goes first.
        try {
            // When askForSetsFirst is set, Delete is tried only if any set exists; otherwise it is
            // always tried, and a missing set just throws into the empty catch.
            if (!askForSetsFirst || sets->Get(QStringLiteral("Count")).toInt() > 0)
                ToObject(sets->Call(QStringLiteral("Item"), {kSelectionSet}))->Invoke(QStringLiteral("Delete"));
        } catch (const std::exception&) {
        }
        // If Add fails because the name is still taken, such as after a failed Delete, the
        // existing set is reused.
        try {
            set = ToObject(sets->Call(QStringLiteral("Add"), {kSelectionSet}));
        } catch (const std::exception&) {
            set = ToObject(sets->Call(QStringLiteral("Item"), {kSelectionSet}));
        }
        if (!set) throw automation::AutomationError(QStringLiteral("No selection set"));
    } catch (const std::exception&) {
        report();
        return false;
    }
    // Marks the loop as running and empties the registration cache on entry and on every exit,
    // including an exception, so no cached name leaks into a later loop.
    struct LoopScope {
        TOrbCad2014& link;
        explicit LoopScope(TOrbCad2014& l) : link(l) {
            link.selectionRunning_ = true;
            link.registeredInLoop_.clear();
        }
        ~LoopScope() {
            link.selectionRunning_ = false;
            link.registeredInLoop_.clear();
        }
    } scope(*this);
    try {
        set->Invoke(QStringLiteral("Clear"));
        fill(set);
        const int count = set->Get(QStringLiteral("count")).toInt();
        if (!bulk || !bulk(set, count)) {
            for (int i = 0; i < count; ++i) {
                NotifyProgress(count - 1, i);
                handle(ToObject(set->Call(QStringLiteral("Item"), {i})));
            }
        }
        // Failing to remove the set after a successful loop is ignored, and the run still returns
        // true.
        try {
            set->Invoke(QStringLiteral("Clear"));
            set->Invoke(QStringLiteral("Delete"));
        } catch (const std::exception&) {
        }
    } catch (const automation::FileChanged& e) {
        // No command of the program failed: the file must be opened again.
        Box(ui::MsgType::Error, BiText(e.message(), e.message()));
        return false;
    } catch (const std::exception&) {
        // The set stays in the drawing until the next selection removes it.
        report();
        return false;
    }
    return true;
}

// For each entity on a layer with the prefix, the XDATA description goes to
// OnOrbCadXdataOpisSetToDB when both it and the handle are non-empty, and attributes go through
// ReadAttributes. The bulk reader is tried only when UseBlockReader is set and an application name
// is given.
bool TOrbCad2014::ReadDrawing(const QVariantList& codes, const QVariantList& values, const QString& aplName) {
    return RunSelection(
        true, kOpReadBlocks,
        [&](const ObjectPtr& set) { SelectAll(set, codes, values); },
        [&](const ObjectPtr& entity) {
            if (!LayerIsTelecom(entity)) return;
            // Failures of one entity are dropped here, so the loop goes on; only the layer read
            // above it can end the whole loop.
            try {
                const QString opis = GetXDataDescription(aplName, entity);
                const QString layer = GetEntityLayer(entity);
                const QString handle = GetEntityHandle(entity);
                if (!opis.isEmpty() && !handle.isEmpty() && OnOrbCadXdataOpisSetToDB)
                    OnOrbCadXdataOpisSetToDB(*this, layer, handle, aplName, opis);
                if (entity->Get(QStringLiteral("HasAttributes")).toBool()) ReadAttributes(entity);
            } catch (const std::exception&) {
            }
        },
        [&](const ObjectPtr& set, int count) {
            return UseBlockReader && !aplName.isEmpty() && ReadBlocksInBulk(set, count, aplName);
        });
}

// The entity loop of ReadDrawing over a set that reads itself in chunks: the
// same progress notices, getter reports and events in the same order as the
// loop above, from values read in one walk of the drawing.
bool TOrbCad2014::ReadBlocksInBulk(const ObjectPtr& set, int count, const QString& aplName) {
    // The reader delivers the set in chunks. Each chunk has tables of tag names, layers and block
    // names, plus entries holding indices into them, with attribute ranges [attrBegin, attrEnd)
    // into attrTags and attrTexts. Returning false from the chunk callback stops the reading.
    cadapi::SetBlockReader reader(set);
    cadapi::BlockBatchRequest request;
    request.layerPrefix = QStringLiteral("UTT-");
    request.application = aplName;
    // A reader that streams takes no calls meanwhile, so it registers the
    // application itself where the loop would have registered it.
    const bool readerRegisters = !reader.AllowsCallsWhileReading();
    request.registerApplication = readerRegisters;
    int next = 0;  // the next set index to announce
    bool layerFailed = false;
    // Per chunk: each tag's name as the tag list keeps it, and which tags
    // the list takes for the same (equal without regard to case).
    QStringList upperTags;
    std::vector<int> sameTag;
    struct Line {
        int tag;  // into the chunk's tags, as first added
        int same;
        const QString* value;  // null: removed by an empty value
    };
    std::vector<Line> lines;
    // Per same tag, its line in the block being read; -1 when none.
    std::vector<int> lineOf;
    // Sends the notices the loop would have sent, including those for skipped entities. For a
    // chunk with first 0, count 10 and entries at 3 and 7: notices 0..3 come before entry 3, 4..7
    // before entry 7, and 8..9 after the chunk.
    const auto announceUpTo = [&](qsizetype end) {
        for (; next < end && next < count; ++next) NotifyProgress(count - 1, next);
    };
    const bool read = reader.ReadBlocks(request, [&](const cadapi::BlockBatch& b) {
        upperTags.clear();
        for (const QString& name : b.tagNames) upperTags << TOrbTagList::UpperName(name);
        // sameTag maps each tag index to the index of the first tag with an equal name, so "a" and
        // "A" share one line, as they would in the tag list.
        sameTag = FirstOfSameName(b.tagNames);
        lineOf.assign(size_t(b.tagNames.size()), -1);
        for (const cadapi::BlockBatch::Entry& e : b.entries) {
            announceUpTo(e.index + 1);
            try {
                const QString layer = b.layers.value(e.layer);
                const bool failedHandle = e.failures & cadapi::BlockBatch::HandleFailed;
                // Called once for the description and once again for the attributes, because the
                // loop reads the handle twice; a failed handle is therefore reported twice, as the
                // loop would report it.
                const auto handleRead = [&] {
                    if (failedHandle) ReportCadFailure(kOpGetHandle);
                    return failedHandle ? QString() : e.handle;
                };
                // GetXDataDescription registers the application first.
                const bool registered = document_ && (readerRegisters || RegisterApplication(aplName));
                const QString opis = registered && !(e.failures & cadapi::BlockBatch::XDataFailed)
                                         ? e.description
                                         : QString();
                const QString handle = handleRead();
                if (!opis.isEmpty() && !handle.isEmpty() && OnOrbCadXdataOpisSetToDB)
                    OnOrbCadXdataOpisSetToDB(*this, layer, handle, aplName, opis);
                if (!e.hasAttributes || !OnOrbCadAtrybutSetToDB) continue;
                // As ReadAttributes: handle, name, layer, then the tag list.
                const QString blockHandle = handleRead();
                QString name;
                if (e.failures & cadapi::BlockBatch::NameFailed)
                    ReportCadFailure(kOpGetName);
                else
                    name = b.names.value(e.name);
                // A failed attribute read ends this entity without a callback, as the exception in
                // ReadAttributes would.
                if (e.failures & cadapi::BlockBatch::AttributesFailed) continue;
                // As TOrbTagList::SetValue: an empty value removes the line,
                // a later one comes back at the end.
                lines.clear();
                int kept = 0;
                for (qint32 k = e.attrBegin; k < e.attrEnd; ++k) {
                    const int tag = b.attrTags[size_t(k)];
                    const int same = sameTag[size_t(tag)];
                    const QString& value = b.attrTexts[k];
                    int& at = lineOf[size_t(same)];
                    if (value.isEmpty()) {
                        if (at >= 0) {
                            lines[size_t(at)].value = nullptr;
                            --kept;
                        }
                        at = -1;
                    } else if (at >= 0) {
                        lines[size_t(at)].value = &value;
                    } else {
                        at = int(lines.size());
                        lines.push_back({tag, same, &value});
                        ++kept;
                    }
                }
                // Only the lines used by this block are reset, so the next block starts with every
                // entry at -1 without refilling the whole table.
                for (const Line& l : lines) lineOf[size_t(l.same)] = -1;
                // No surviving line means no callback, matching the empty-list check in
                // ReadAttributes.
                if (kept == 0) continue;
                TOrbTagList ld;
                ld.Reserve(kept);
                for (const Line& l : lines)
                    if (l.value) ld.AppendDistinct(upperTags[l.tag], *l.value);
                OnOrbCadAtrybutSetToDB(*this, name, layer, blockHandle, ld);
            } catch (const std::exception&) {
            }
        }
        announceUpTo(b.first + b.count);
        // The reader stops at the first entity whose layer it cannot read. Announcing up to that
        // entity and then stopping matches where the loop's raw layer read would have thrown.
        if (b.layerFailedAt >= 0) {
            // The loop reached this entity and could not read its layer.
            announceUpTo(b.layerFailedAt + 1);
            layerFailed = true;
            return false;
        }
        return true;
    });
    // A reader that fails returns false, so RunSelection then runs its own loop over the set.
    if (!read) return false;
    // Raises the error the loop's layer read would have raised, so RunSelection reports the read
    // operation and returns false.
    if (layerFailed) throw automation::AutomationError(QStringLiteral("The layer of an entity cannot be read"));
    announceUpTo(count);
    return true;
}

// Each block on a layer with the prefix is highlighted while its attributes are written, by key or
// by handle, and unhighlighted afterwards, even when the write throws. Per-entity failures are
// dropped, and the run's result is not returned to the caller.
void TOrbCad2014::WriteDrawing(const QVariantList& codes, const QVariantList& values, bool byKey) {
    RunSelection(
        false, kOpWriteBlocks,
        [&](const ObjectPtr& set) { SelectAll(set, codes, values); },
        [&](const ObjectPtr& entity) {
            if (!LayerIsTelecom(entity)) return;
            try {
                if (entity->Get(QStringLiteral("HasAttributes")).toBool()) {
                    entity->Call(QStringLiteral("Highlight"), {true});
                    entity->Invoke(QStringLiteral("Update"));
                }
                const auto unhighlight = [&] {
                    entity->Call(QStringLiteral("Highlight"), {false});
                    entity->Invoke(QStringLiteral("Update"));
                };
                try {
                    if (byKey)
                        WriteAttributesByKey(entity);
                    else
                        WriteAttributesByHandle(entity, QString());
                } catch (...) {
                    unhighlight();
                    throw;
                }
                unhighlight();
            } catch (const std::exception&) {
            }
        });
}

// Prompts on the program's command line and lets the user pick entities on screen. The filter is
// applied where the family accepts one; otherwise a single omitted argument is passed. Every
// picked entity gets the description, whatever its layer, and a failed write is not reported.
void TOrbCad2014::SelectAndSetXData(const QVariantList& codes, const QVariantList& values,
                                    const QString& promptWhat, const QString& opis, const QString& aplName) {
    RunSelection(
        false, kOpAddXData,
        [&](const ObjectPtr& set) {
            const QString prompt = kPickPrompt.arg(promptWhat).Text(IsEnglish());
            ToObject(document_->Get(QStringLiteral("utility")))->Call(QStringLiteral("Prompt"), {prompt});
            if (!TraitsOf(cadComType_).selectionFilter)
                set->Call(QStringLiteral("SelectOnScreen"), {automation::OmittedArgument()});
            else
                set->Call(QStringLiteral("SelectOnScreen"), {QVariant(codes), QVariant(values)});
        },
        [&](const ObjectPtr& entity) { SetXDataDescription(aplName, opis, entity); });
}


}  // namespace vantora
