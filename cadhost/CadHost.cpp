/*
 * Runs the host as a command-line program: ParseArguments turns the arguments into Options, and
 * Run either prints usage, does a one-shot registry or conversion job, or builds a
 * LocalApplication and serves it. When serving, Run seeds the support path from the profile, opens
 * the given files and serves through an AutomationServer until the event loop ends. RegisterServer
 * and UnregisterServer write and delete the class keys under the CLSID that ClsidForProgId
 * derives. RegisterProfile and ReadSupportPath write and read the per-user profile that LayoutFor
 * lays out for each release ProfileCadTypeIds finds for the ProgID.
 */
#include "CadHost.h"

#include "cadhost/model/LocalModel.h"
#include "cadhost/server/Server.h"
#include "cadlink/OrbCadConst.h"
#include "dxf/Drawing.h"
#include "platform/automation/Rot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cstdio>
#include <optional>

namespace vantora::cadhost {

namespace {

using cadapi::Family;

// Appends the newline itself and flushes at once, so a process reading the pipe sees each line,
// such as the "ready" line, as soon as it is printed.
void Print(FILE* to, const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), to);
    std::fflush(to);
}

// The ProgID is used unchanged as its key name under HKEY_CLASSES_ROOT.
QString ProgIdKey(const QString& progId) {
    return progId;
}

// The key under CLSID named by the braced CLSID derived from the ProgID.
QString ClsidKey(const QString& progId) {
    return QStringLiteral("CLSID\\") + ClsidForProgId(progId);
}

// The catalogue knows which family each of its ProgIDs belongs to; an ID
// from outside it is judged by its name alone.
Family FamilyFor(const QString& progId) {
    // The first catalogue entry whose ProgID matches case-insensitively and whose family is known
    // decides. Entries of unknown family are passed over, and the name-based lookup runs only when
    // no entry decides.
    for (int id : CadTypeIDs()) {
        if (CadProgID(id).compare(progId, Qt::CaseInsensitive) != 0) continue;
        const Family family = CadFamily(CadComTypeOf(id));
        if (family != Family::Unknown) return family;
    }
    return cadapi::FamilyOfProgId(progId);
}

// The releases of the catalogue a ProgID stands for whose registry keys
// are known; several AutoCAD releases share one ProgID.
QList<int> ProfileCadTypeIds(const QString& progId) {
    // Keeps catalogue order, which ReadSupportPath relies on when it walks the list backwards. The
    // filter checks only the 32-bit key, even when the 64-bit layout is wanted; LayoutFor then
    // drops an id whose 64-bit key is empty.
    QList<int> ids;
    for (int id : CadTypeIDs())
        if (CadProgID(id).compare(progId, Qt::CaseInsensitive) == 0 &&
            !CadRegistryKey32(id).isEmpty())
            ids << id;
    return ids;
}

// One release's profile layout under HKEY_CURRENT_USER: where it lives, the values RegisterProfile
// seeds when they are missing, and which value ReadSupportPath reads back.
struct ProfileLayout {
    QString key;           // K
    QString curVer;        // K\CURVER
    QString fullVersion;   // K\<CURVER>\FullVersion
    bool autoCad = false;  // the profile named in Profiles' default value, else in CurProfile
    QString profile;       // the name the program gives its first profile
    QString pathKey;       // under the profile
    QString pathValue;
};

// Splits the catalogue id into a selector, id / 10000, and a release, id % 100; for example id
// 20017 gives case 2 with release 17. Returns nullopt when the id has no key for the requested
// bitness, so callers skip that release.
std::optional<ProfileLayout> LayoutFor(int id, bool x86) {
    ProfileLayout l;
    l.key = x86 ? CadRegistryKey32(id) : CadRegistryKey64(id);
    if (l.key.isEmpty()) return std::nullopt;
    const int release = id % 100;
    switch (id / 10000) {
        case 2: {
            static const char* const kCurVer[] = {"ACAD-E001:409", "ACAD-F001:409",
                                                  "ACAD-0001:409", "ACAD-1001:409",
                                                  "ACAD-2001:409", "ACAD-3001:409"};
            // The table holds six entries indexed by release minus 15, so this case expects
            // releases 15 to 20; release 17 picks the third entry.
            l.curVer = QString::fromLatin1(kCurVer[release - 15]);
            // FullVersion is the key's last backslash-separated segment with ".0.0" appended.
            l.fullVersion = l.key.section(QLatin1Char('\\'), -1) + QStringLiteral(".0.0");
            // With autoCad set, the current profile is named in the Profiles key's default value
            // rather than in CurProfile, and an empty TRUSTEDPATHS is added under the profile's
            // Variables.
            l.autoCad = true;
            l.profile = QStringLiteral("<<Unnamed Profile>>");
            l.pathKey = QStringLiteral("General");
            l.pathValue = QStringLiteral("ACAD");
            break;
        }
        case 1:
            l.curVer = QStringLiteral("en_US");
            // For example release 25 gives "25.0.0".
            l.fullVersion = QStringLiteral("%1.0.0").arg(release);
            l.profile = QStringLiteral("Default");
            l.pathKey = QStringLiteral("Config");
            l.pathValue = QStringLiteral("SRCHPATH");
            break;
        default:
            l.curVer = QStringLiteral("en-US");
            // For example release 24 gives "2024.0".
            l.fullVersion = QStringLiteral("%1.0").arg(2000 + release);
            l.profile = QStringLiteral("Default");
            l.pathKey = QStringLiteral("Config");
            l.pathValue = QStringLiteral("ZWCADSEARCHPATH");
            break;
    }
    return l;
}

}  // namespace

QStringList ProfileRegistryKeys(const QString& progId, bool x86) {
    // Releases without a key for this bitness contribute nothing, so an unknown ProgID yields an
    // empty list.
    QStringList keys;
    for (int id : ProfileCadTypeIds(progId))
        if (const auto layout = LayoutFor(id, x86)) keys << layout->key;
    return keys;
}

void RegisterProfile(reg::Registry& registry, const QString& progId, bool x86,
                     const QString& programPath) {
    using reg::Hive;
    using reg::Value;
    // Writes only when the value is absent, so a value set by the user or a configurator survives
    // re-registration. An empty name addresses the key's default value.
    const auto setMissing = [&](const QString& key, const QString& name, const QString& text) {
        if (!registry.value(Hive::CurrentUser, key, name))
            registry.setValue(Hive::CurrentUser, key, Value::string(name, text));
    };
    // The program's folder plus "support", in native separators and ending in ';'. For example, a
    // program at /opt/cadhost/bin/cadhost gives "/opt/cadhost/bin/support;".
    const QString support = QDir::toNativeSeparators(QFileInfo(programPath).absolutePath() +
                                                     QStringLiteral("/support")) +
                            QLatin1Char(';');
    for (int id : ProfileCadTypeIds(progId)) {
        const auto l = LayoutFor(id, x86);
        if (!l) continue;
        setMissing(l->key, QStringLiteral("CURVER"), l->curVer);
        // CURVER is read back rather than taken from the layout, so a version the user already
        // chose keeps its subtree and the remaining values go beneath it.
        const QString version =
            l->key + QLatin1Char('\\') +
            registry.value(Hive::CurrentUser, l->key, QStringLiteral("CURVER"))->text();
        setMissing(version, QStringLiteral("FullVersion"), l->fullVersion);
        const QString profiles = version + QStringLiteral("\\Profiles");
        // An empty name writes the Profiles key's default value, used by the autoCad layout; the
        // other layouts use CurProfile.
        setMissing(profiles, l->autoCad ? QString() : QStringLiteral("CurProfile"), l->profile);
        const QString profile = profiles + QLatin1Char('\\') + l->profile;
        setMissing(profile + QLatin1Char('\\') + l->pathKey, l->pathValue, support);
        if (l->autoCad)
            setMissing(profile + QStringLiteral("\\Variables"), QStringLiteral("TRUSTEDPATHS"),
                       QString());
    }
}

QString ReadSupportPath(const reg::Registry& registry, const QString& progId, bool x86) {
    using reg::Hive;
    const auto text = [&](const QString& key, const QString& name) {
        const auto value = registry.value(Hive::CurrentUser, key, name);
        return value ? value->text() : QString();
    };
    // Of the releases sharing the ProgID, the latest installed one serves it.
    const QList<int> ids = ProfileCadTypeIds(progId);
    // Walks from the end of the catalogue-ordered list and returns at the first release whose top
    // key exists, even when that release's path value is missing and the result is empty. Earlier
    // releases are then not tried.
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        const auto l = LayoutFor(*it, x86);
        if (!l || !registry.keyExists(Hive::CurrentUser, l->key)) continue;
        const QString profiles = l->key + QLatin1Char('\\') +
                                 text(l->key, QStringLiteral("CURVER")) +
                                 QStringLiteral("\\Profiles");
        QString profile = text(profiles, l->autoCad ? QString() : QStringLiteral("CurProfile"));
        // When no profile name is stored, the profile "Default" is read, whatever the layout.
        if (profile.isEmpty()) profile = QStringLiteral("Default");
        return text(profiles + QLatin1Char('\\') + profile + QLatin1Char('\\') + l->pathKey,
                    l->pathValue);
    }
    return {};
}

QString Usage() {
    return QStringLiteral(
               "usage: cadhost [--progid ID] [--x86] [--headless] [--register|--unregister]\n"
               "               [--convert IN.dxf OUT.dxf] [FILE.dxf ...]\n"
               "  --progid ID     the ProgID to answer as (default %1)\n"
               "  --x86           stand in for the 32-bit installation (its profile keys)\n"
               "  --headless      serve without a window\n"
               "  --register      write the server's keys under HKEY_CLASSES_ROOT and the\n"
               "                  CAD program's profile under HKEY_CURRENT_USER, and exit\n"
               "  --unregister    remove them and exit\n"
               "  --convert IN OUT  open IN and save it as OUT through the engine, then exit")
        .arg(QLatin1String(kDefaultProgId));
}

bool ParseArguments(const QStringList& arguments, Options* options, QString* error) {
    Options o;
    // Each option is matched exactly; a later occurrence overwrites an earlier one, so with two
    // --progid values the last wins.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Consumes the following argument by advancing i, so the loop skips it. It fails with the
        // option named when the arguments run out.
        const auto next = [&](QString* into) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            *into = arguments[++i];
            return true;
        };
        if (a == QLatin1String("--progid")) {
            if (!next(&o.progId)) return false;
        } else if (a == QLatin1String("--headless")) {
            o.headless = true;
        } else if (a == QLatin1String("--register")) {
            o.registerServer = true;
        } else if (a == QLatin1String("--x86")) {
            o.x86 = true;
        } else if (a == QLatin1String("--unregister")) {
            o.unregisterServer = true;
        } else if (a == QLatin1String("--convert")) {
            // --convert takes two values, so "--convert a.dxf" alone fails on the second.
            if (!next(&o.convertIn) || !next(&o.convertOut)) return false;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            *error = QStringLiteral("unknown option %1").arg(a);
            return false;
        } else {
            o.files << a;
        }
    }
    // These checks run after the whole list is read, so the order of the flags does not matter.
    if (o.registerServer && o.unregisterServer) {
        *error = QStringLiteral("--register and --unregister exclude each other");
        return false;
    }
    // Only an explicit empty --progid value lands here; otherwise the default ProgID fills the
    // field.
    if (o.progId.isEmpty()) {
        *error = QStringLiteral("the ProgID is empty");
        return false;
    }
    // The ProgID names the host's socket and registry keys: a plain dotted
    // name only, never a path.
    QString why;
    if (!automation::IsValidProgId(o.progId, &why)) {
        *error = QStringLiteral("%1 is not a valid ProgID: %2").arg(o.progId, why);
        return false;
    }
    *options = o;
    return true;
}

QString ClsidForProgId(const QString& progId) {
    // A fixed namespace of this program, so every machine derives the same CLSID.
    static const QUuid ns(QStringLiteral("{6f1e3c52-8a0d-4f7b-9c1e-2d5a7b3e9f40}"));
    // A name-based version-5 UUID of the lowercased ProgID, so ProgIDs that differ only in case
    // share one CLSID. The result is braced and uppercased.
    return QUuid::createUuidV5(ns, progId.toLower()).toString(QUuid::WithBraces).toUpper();
}

void RegisterServer(reg::Registry& registry, const QString& progId, const QString& programPath) {
    using reg::Hive;
    using reg::Value;
    const QString clsid = ClsidForProgId(progId);
    // The ProgID key points to the CLSID, and the CLSID key points back to the ProgID and to the
    // absolute path of the executable to start as local server.
    registry.setValue(Hive::ClassesRoot, ProgIdKey(progId) + QStringLiteral("\\CLSID"),
                      Value::string({}, clsid));
    registry.setValue(Hive::ClassesRoot, ClsidKey(progId) + QStringLiteral("\\LocalServer32"),
                      Value::string({}, QFileInfo(programPath).absoluteFilePath()));
    registry.setValue(Hive::ClassesRoot, ClsidKey(progId) + QStringLiteral("\\ProgID"),
                      Value::string({}, progId));
}

void UnregisterServer(reg::Registry& registry, const QString& progId) {
    registry.deleteKey(reg::Hive::ClassesRoot, ProgIdKey(progId));
    registry.deleteKey(reg::Hive::ClassesRoot, ClsidKey(progId));
}

void ConvertDrawing(const QString& in, const QString& out) {
    // Any error from opening or saving propagates to the caller; Run reports it and exits with 1.
    auto drawing = dxf::Drawing::Open(in);
    drawing->SaveAs(out);
}

bool WantsWindow(const QStringList& arguments) {
    Options o;
    QString error;
    // Uses the same parser as Run. Arguments it cannot parse give false, so no window is made and
    // Run reports the error.
    if (!ParseArguments(arguments, &o, &error)) return false;
    return !o.headless && !o.help && !o.registerServer && !o.unregisterServer && o.convertIn.isEmpty();
}

int Run(const QStringList& arguments, const WindowFactory& window) {
    Options o;
    QString error;
    // Exit code 2 for unusable arguments, after the message and the usage text on stderr.
    if (!ParseArguments(arguments, &o, &error)) {
        Print(stderr, QStringLiteral("cadhost: %1\n%2").arg(error, Usage()));
        return 2;
    }
    if (o.help) {
        Print(stdout, Usage());
        return 0;
    }
    try {
        // One-shot jobs run before the family check, so registering works for any valid ProgID.
        // Registration writes the class keys first, then the profile for the chosen bitness.
        if (o.registerServer || o.unregisterServer) {
            reg::Registry registry;
            if (o.registerServer) {
                RegisterServer(registry, o.progId, QCoreApplication::applicationFilePath());
                RegisterProfile(registry, o.progId, o.x86, QCoreApplication::applicationFilePath());
            } else
                UnregisterServer(registry, o.progId);
            return 0;
        }
        if (!o.convertIn.isEmpty()) {
            ConvertDrawing(o.convertIn, o.convertOut);
            return 0;
        }
    } catch (const std::exception& e) {
        Print(stderr, QStringLiteral("cadhost: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }

    // Only serving needs a known family; an unknown one exits with 2, like bad arguments.
    const Family family = FamilyFor(o.progId);
    if (family == Family::Unknown) {
        Print(stderr,
              QStringLiteral("cadhost: %1 is not the ProgID of a known CAD program").arg(o.progId));
        return 2;
    }
    // The headless flag is passed as LocalApplication's testControl argument, so a headless host
    // also answers the Test* members and honours TestDieAfterCalls.
    auto application = QSharedPointer<automation::LocalApplication>::create(family, o.headless);
    try {
        // The support path is read from the profile once, at start; a failure is reported but not
        // fatal.
        application->SetSupportPath(ReadSupportPath(reg::Registry(), o.progId, o.x86));
    } catch (const std::exception& e) {
        // A broken hive leaves the search path empty; the host still serves.
        Print(stderr, QStringLiteral("cadhost: %1").arg(QString::fromUtf8(e.what())));
    }
    // Files open in argument order before the server is registered. The first failure ends the
    // program with 1, before anything is served.
    for (const QString& file : o.files) {
        try {
            application->OpenDocument(file);
        } catch (const std::exception& e) {
            Print(stderr, QStringLiteral("cadhost: %1").arg(QString::fromUtf8(e.what())));
            return 1;
        }
    }
    automation::AutomationServer server(application);
    // When the server abandons input, a pending pick is cancelled so the model reports quiescent
    // again. Each arriving request is reported to RequestArrived for the test crash counter.
    server.SetAbandonedInput([application] { application->CancelPick(); });
    server.SetRequestHook([application] { application->RequestArrived(); });
    // Registration publishes the ProgID; if it fails, nothing is served and the exit code is 1.
    if (!server.Register(o.progId, &error)) {
        Print(stderr, QStringLiteral("cadhost: cannot register %1: %2").arg(o.progId, error));
        return 1;
    }
    // Holds the window for as long as the event loop runs; it is destroyed when Run returns after
    // exec.
    std::unique_ptr<QObject> shown;
    if (!o.headless && window) shown = window(*application, server, o);
    // A starter waits for this line before attaching.
    Print(stdout, QStringLiteral("ready %1").arg(server.SocketPath()));
    // The event loop's exit code becomes the program's.
    return QCoreApplication::exec();
}

}  // namespace vantora::cadhost
