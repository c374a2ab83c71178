#pragma once

// The CAD configurator's logic, free of widgets: the CAD program found from
// the LISP files beside the program, the settings store under its key, and
// the commands that put Vantora's support folders into the search paths of
// the CAD program's current profile (HKEY_CURRENT_USER) and set the database
// file name in Vantora's own settings.

#include "framework/OrbStrings.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace vantora {

class TOrbAplMain;

namespace reg {
class Registry;
}

// The folder settings, in the order their folders end up at the front of a
// search path.
QStringList CadConfigFolderSettings();

// The insertion rule for one search-path value: every folder not yet in the
// old text followed by ";" is put at the front, so the result starts with the
// missing folders in the order given, followed by the old text.
QString InsertSupportFolders(const QString& oldText, const QStringList& folders);

// What a command gave: the message to show (none when the command does
// nothing or stops silently) and whether the work was done.
struct CadConfigResult {
    enum Outcome {
        Configured,   // the profile's search paths or the database name written
        NothingToDo,  // no CAD program, an id without commands or no key for that bitness
        CadNotFound,  // the CAD program's key is missing
        NoProfile,    // no Profiles key under the current version
        NoSettings,   // the database command found no settings key of Vantora
    };
    Outcome outcome = NothingToDo;
    BiText message;  // empty texts: nothing to show
    bool ok() const { return outcome == Configured; }
};

class CadConfig {
public:
    // registry: the one the settings store and the commands use (the standard
    // hives when null).
    explicit CadConfig(std::shared_ptr<reg::Registry> registry = {});
    ~CadConfig();

    // Finds the CAD program from the LISP files in folder (beside the running
    // program when empty), gives its identity to the settings store, fills the
    // registry keys and loads the settings.
    void Start(const QString& folder = {});

    int CadTypeID = 0;
    QString CadName;
    QString CadRegistryKey32;
    QString CadRegistryKey64;

    TOrbAplMain& Apl() { return *apl_; }
    bool IsEnglish() const;

    // The window's texts in the interface language in force.
    QString CaptionX64() const;
    QString CaptionX86() const;
    QString CaptionDBConfig() const;
    QString CaptionClose() const;
    QString WindowCaption() const;

    CadConfigResult RejestrujX64();
    CadConfigResult RejestrujX86();
    CadConfigResult DBConfig();

private:
    CadConfigResult Rejestruj(const QString& key);
    CadConfigResult Configure(const QString& key, int family);
    QStringList Folders() const;

    std::shared_ptr<reg::Registry> registry_;
    std::unique_ptr<TOrbAplMain> apl_;
};

}  // namespace vantora
