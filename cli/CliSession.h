#pragma once

// What the inventory and report commands share: the usage error, the
// console prompter that counts problems, and one command's data module
// started as the main program starts it.

#include "cli/CliCommon.h"
#include "cli/ConsoleProgress.h"

#include "cadapi/Family.h"
#include "cadhost/model/LocalModel.h"
#include "cadlink/OrbCadConst.h"
#include "dxf/Drawing.h"
#include "inventory/MDane.h"
#include "platform/ui/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace vantora::cli {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The console prompter, counting the problems it was told about: a command
// whose CAD work reported one has failed, whatever it goes on to do.
class CountingPrompter : public ui::ConsolePrompter {
public:
    using ui::ConsolePrompter::ConsolePrompter;
    ui::Result message(const ui::Message& message) override {
        if (message.type == ui::MsgType::Error || message.type == ui::MsgType::Warning) ++problems_;
        return ui::ConsolePrompter::message(message);
    }
    int Problems() const { return problems_; }

private:
    int problems_ = 0;
};

// A value for a drawing, checked by the drawing engine's own rule (no line
// breaks or other control characters, a length its group code holds) before
// anything is read, whichever program holds the drawing.
inline void CheckDrawingText(const QString& what, const QString& text, int groupCode) {
    try {
        dxf::Drawing::CheckText(what, text, groupCode);
    } catch (const dxf::DxfError& e) {
        throw UsageError(e.what());
    }
}

// An option that must have a value when given.
inline QString takeValue(QStringList& args, const char* name) {
    const QString value = takeOption(args, QString::fromLatin1(name));
    if (!value.isNull() && value.isEmpty()) throw UsageError(std::string(name) + " needs a value");
    return value;
}

// One command's data module, started as the main program starts it.
class Session {
public:
    explicit Session(CliIo& io) : io_(io), prompter_(io.err) {}
    ~Session() { UnlockDrawing(); }

    // Takes the common options; drawing: whether the command works on a
    // drawing; changes: whether it changes it.
    void Start(QStringList& args, bool drawing, bool changes = false) {
        const IdentityOptions identity = IdentityOptions::Take(args);
        const QString login = takeOption(args, "--login");
        const QString locale = takeValue(args, "--locale");
        const QString cadId = takeValue(args, "--cadid");
        if (!cadId.isNull()) {
            bool ok = false;
            const int id = cadId.toInt(&ok);
            if (!ok || id <= 0 || CadProgID(id).isEmpty())
                throw UsageError("--cadid is the number of a CAD program of the catalogue, e.g. 10025");
        }
        const bool restore = takeFlag(args, "--restore-defaults");
        prompter_.setAnswer(restore ? ui::BtnYes : ui::BtnNo);
        if (drawing) {
            cad_ = takeFlag(args, "--cad");
            drawingFile_ = takeValue(args, "--drawing");
            save_ = takeFlag(args, "--save");
            if (cad_ == !drawingFile_.isNull()) throw UsageError("give either --cad or --drawing FILE");
            if (cad_ && save_) throw UsageError("--save goes with --drawing; save in the CAD program");
            if (changes && !cad_ && !save_)
                throw UsageError("this command changes the drawing: give --save to keep the change");
            if (!cad_ && !QFileInfo::exists(drawingFile_))
                throw std::runtime_error(("no such drawing: " + drawingFile_).toStdString());
            // The whole read-modify-write of a drawing file is one program's at a time.
            if (save_) LockDrawing();
        }
        if (!locale.isNull() && locale != "1045" && locale != "1033") throw UsageError("--locale is 1045 or 1033");

        StartOptions options;
        options.prompter = &prompter_;
        options.identity = [identity](TOrbAplMain& apl) { identity.ApplyTo(apl); };
        if (!locale.isNull()) options.locale = locale.toInt();
        options.cadId = cadId;
        options.restoreDefaults = restore;
        if (!login.isNull()) {
            const QString password = readSecret(io_);
            options.login = [this, login, password](TF_OrbLogin& form) {
                // The form would ask again for an empty field; nobody is there to type it.
                if (login.isEmpty() || password.isEmpty()) {
                    io_.err << "--login needs a name, and the password on stdin\n";
                    return false;
                }
                form.EdLogin = login;
                form.EdPassword = password;
                return true;
            };
        } else {
            options.login = [this](TF_OrbLogin&) {
                io_.err << "the database asks for a login: --login NAME, the password on stdin\n";
                return false;
            };
        }
        if (drawing && !cad_) {
            // A drawing opened here needs no CAD program; BricsCAD's model serves it
            // unless one is configured.
            options.fallbackCadId = 10025;
            // The drawing is opened in this process by the family of the configured program.
            options.runningObject = [this](const QString&) -> automation::ObjectPtr { return local_; };
        }
        options.progress = [this](int last, int current) { progress_.Show(last, current); };
        apl_ = std::make_unique<TOrbAplMain>();
        dane_ = std::make_unique<TDane>(*apl_, &prompter_);
        if (!dane_->Start(options)) throw std::runtime_error("start-up failed");
        if (drawing && !cad_) OpenDrawingHere();
    }

    // Problems the CAD link or the tables reported so far.
    int Problems() const { return prompter_.Problems(); }

    TDane& dane() { return *dane_; }
    ui::Prompter& prompter() { return prompter_; }
    TOrbAplMain& apl() { return *apl_; }

    // The import; false when the link found no drawing.
    bool Import() {
        dane_->ReadDrawing();
        progress_.Finish();
        // Not a problem of the read: each handle's first block is in the tables.
        if (const QStringList& shared = dane_->DuplicateHandles(); !shared.isEmpty())
            io_.err << "warning: blocks share the handle(s) " << shared.join(QStringLiteral(", "))
                    << "; the first block of each is read, the others are left out\n";
        return !dane_->OrbCad20141().ActiveDocument().isNull();
    }

    // The user's pick: the given handles.
    void QueuePick(const QStringList& handles) {
        TOrbCad2014& link = dane_->OrbCad20141();
        if (!link.Application() && !link.ConnectCad()) throw std::runtime_error("no CAD program to pick in");
        if (local_) {
            local_->QueuePick(handles);
            return;
        }
        // A running host takes a pick from a program only when started for tests.
        link.Application()->Call("TestQueuePick", {handles});
    }

    void SaveIfAsked() {
        progress_.Finish();
        if (!save_) return;
        const automation::ObjectPtr doc = dane_->OrbCad20141().ActiveDocument();
        if (!doc) throw std::runtime_error("no drawing to save");
        doc->Call("Save", {});
        io_.err << "saved " << drawingFile_ << '\n';
    }

private:
    // The drawing file opened in this process, by the family of the
    // configured program; its own error (unreadable, damaged) ends the command.
    void OpenDrawingHere() {
        cadapi::Family family = cadapi::FamilyOfProgId(dane_->OrbCad20141().CadComName());
        if (family == cadapi::Family::Unknown) family = cadapi::Family::BricsCad;
        local_ = QSharedPointer<automation::LocalApplication>::create(family, false);
        // Only read unless it is to be saved: mapped, so that memory stays small.
        local_->OpenDocument(drawingFile_, !save_);
    }

    void LockDrawing() {
        const QFileInfo file(drawingFile_);
        const QString path = file.absoluteDir().filePath(QStringLiteral(".") + file.fileName() + QStringLiteral(".lock"));
        lockFd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd_ < 0)
            throw std::runtime_error(("cannot lock " + drawingFile_ + ": " + QString::fromLocal8Bit(strerror(errno)))
                                         .toStdString());
        if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return;
        io_.err << "waiting for another program to finish with " << drawingFile_ << '\n';
        io_.err.flush();
        // Another command is changing the drawing: its change lands first, then ours.
        for (int waited = 0; waited < kLockWaitMs; waited += 50) {
            if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return;
            ::usleep(50 * 1000);
        }
        UnlockDrawing();
        throw std::runtime_error(("another program is still changing " + drawingFile_ + "; try again later").toStdString());
    }
    void UnlockDrawing() {
        if (lockFd_ >= 0) ::close(lockFd_);
        lockFd_ = -1;
    }
    static constexpr int kLockWaitMs = 120 * 1000;

    CliIo& io_;
    CountingPrompter prompter_;
    int lockFd_ = -1;
    ConsoleProgress progress_;
    std::unique_ptr<TOrbAplMain> apl_;
    std::unique_ptr<TDane> dane_;
    QSharedPointer<automation::LocalApplication> local_;
    bool cad_ = false, save_ = false;
    QString drawingFile_;
};

}  // namespace vantora::cli
