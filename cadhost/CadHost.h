#pragma once

// The headless CAD host: serves the automation object model under a ProgID
// in the running-object table, registers itself as the ProgID's server and
// converts drawings through the DXF engine.

#include "platform/registry/Registry.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vantora::automation {
class AutomationServer;
class LocalApplication;
}  // namespace vantora::automation

namespace vantora::cadhost {

inline constexpr char kDefaultProgId[] = "BricscadApp.AcadApplication.25.0";

struct Options {
    QString progId = QString::fromLatin1(kDefaultProgId);
    bool headless = false;
    bool registerServer = false;
    bool unregisterServer = false;
    bool x86 = false;  // stands in for the 32-bit installation of the CAD program
    QString convertIn, convertOut;
    QStringList files;
    bool help = false;
};

// Arguments without the program name; false with the reason in *error.
bool ParseArguments(const QStringList& arguments, Options* options, QString* error);
QString Usage();

// A CLSID in braces, the same for the same ProgID on every machine.
QString ClsidForProgId(const QString& progId);

// HKEY_CLASSES_ROOT\<ProgID>\CLSID, CLSID\{..}\LocalServer32 and CLSID\{..}\ProgID.
void RegisterServer(reg::Registry& registry, const QString& progId, const QString& programPath);
void UnregisterServer(reg::Registry& registry, const QString& progId);

// The profile the real CAD program of a ProgID keeps under HKEY_CURRENT_USER
// (its current version, current profile and the profile's search path), for
// the releases whose keys the configurator knows. Releases sharing a ProgID
// each get theirs; a ProgID outside those releases has none.
QStringList ProfileRegistryKeys(const QString& progId, bool x86);
// Writes the keys and values that are missing, never changing a value the
// user or the configurator set; default search path: the program's folder's
// "support" folder.
void RegisterProfile(reg::Registry& registry, const QString& progId, bool x86,
                     const QString& programPath);
// The current profile's support search path (AutoCAD "ACAD", BricsCAD
// "SRCHPATH", ZwCAD "ZWCADSEARCHPATH") of the latest release of the ProgID
// whose key exists; empty when there is none.
QString ReadSupportPath(const reg::Registry& registry, const QString& progId, bool x86);

// Opens and saves through the engine; raises dxf::DxfError.
void ConvertDrawing(const QString& in, const QString& out);

// Makes the host's window once the drawings are open and the server runs.
using WindowFactory = std::function<std::unique_ptr<QObject>(
    automation::LocalApplication&, automation::AutomationServer&, const Options&)>;

// True when the arguments ask for a window (not headless, not a one-shot
// command such as --convert or --register).
bool WantsWindow(const QStringList& arguments);

// The whole program; returns its exit code. Serving runs the event loop of
// the application object the caller created; without a window factory the
// host serves headless.
int Run(const QStringList& arguments, const WindowFactory& window = {});

}  // namespace vantora::cadhost
