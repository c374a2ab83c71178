#include "CadHost.h"

#include "cadhost/model/LocalModel.h"
#include "cadhost/server/Server.h"
#include "cadlink/OrbCadConst.h"
#include "dxf/Drawing.h"
#include "platform/automation/Rot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUuid>

#include <cstdio>

namespace vantora::cadhost {

namespace {

using cadapi::Family;

void Print(FILE* to, const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), to);
    std::fflush(to);
}

QString ProgIdKey(const QString& progId) {
    return progId;
}

QString ClsidKey(const QString& progId) {
    return QStringLiteral("CLSID\\") + ClsidForProgId(progId);
}

// The catalogue knows which family each of its ProgIDs belongs to; an ID
// from outside it is judged by its name alone.
Family FamilyFor(const QString& progId) {
    for (int id : CadTypeIDs()) {
        if (CadProgID(id).compare(progId, Qt::CaseInsensitive) != 0) continue;
        const Family family = CadFamily(CadComTypeOf(id));
        if (family != Family::Unknown) return family;
    }
    return cadapi::FamilyOfProgId(progId);
}

}  // namespace

QString Usage() {
    return QStringLiteral(
               "usage: cadhost [--progid ID] [--headless] [--register|--unregister]\n"
               "               [--convert IN.dxf OUT.dxf] [FILE.dxf ...]\n"
               "  --progid ID     the ProgID to answer as (default %1)\n"
               "  --headless      serve without a window\n"
               "  --register      write the server's keys under HKEY_CLASSES_ROOT and exit\n"
               "  --unregister    remove them and exit\n"
               "  --convert IN OUT  open IN and save it as OUT through the engine, then exit")
        .arg(QLatin1String(kDefaultProgId));
}

bool ParseArguments(const QStringList& arguments, Options* options, QString* error) {
    Options o;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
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
        } else if (a == QLatin1String("--unregister")) {
            o.unregisterServer = true;
        } else if (a == QLatin1String("--convert")) {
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
    if (o.registerServer && o.unregisterServer) {
        *error = QStringLiteral("--register and --unregister exclude each other");
        return false;
    }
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
    return QUuid::createUuidV5(ns, progId.toLower()).toString(QUuid::WithBraces).toUpper();
}

void RegisterServer(reg::Registry& registry, const QString& progId, const QString& programPath) {
    using reg::Hive;
    using reg::Value;
    const QString clsid = ClsidForProgId(progId);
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
    auto drawing = dxf::Drawing::Open(in);
    drawing->SaveAs(out);
}

bool WantsWindow(const QStringList& arguments) {
    Options o;
    QString error;
    if (!ParseArguments(arguments, &o, &error)) return false;
    return !o.headless && !o.help && !o.registerServer && !o.unregisterServer && o.convertIn.isEmpty();
}

int Run(const QStringList& arguments, const WindowFactory& window) {
    Options o;
    QString error;
    if (!ParseArguments(arguments, &o, &error)) {
        Print(stderr, QStringLiteral("cadhost: %1\n%2").arg(error, Usage()));
        return 2;
    }
    if (o.help) {
        Print(stdout, Usage());
        return 0;
    }
    try {
        if (o.registerServer || o.unregisterServer) {
            reg::Registry registry;
            if (o.registerServer)
                RegisterServer(registry, o.progId, QCoreApplication::applicationFilePath());
            else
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

    const Family family = FamilyFor(o.progId);
    if (family == Family::Unknown) {
        Print(stderr,
              QStringLiteral("cadhost: %1 is not the ProgID of a known CAD program").arg(o.progId));
        return 2;
    }
    auto application = QSharedPointer<automation::LocalApplication>::create(family, o.headless);
    for (const QString& file : o.files) {
        try {
            application->OpenDocument(file);
        } catch (const std::exception& e) {
            Print(stderr, QStringLiteral("cadhost: %1").arg(QString::fromUtf8(e.what())));
            return 1;
        }
    }
    automation::AutomationServer server(application);
    server.SetAbandonedInput([application] { application->CancelPick(); });
    server.SetRequestHook([application] { application->RequestArrived(); });
    if (!server.Register(o.progId, &error)) {
        Print(stderr, QStringLiteral("cadhost: cannot register %1: %2").arg(o.progId, error));
        return 1;
    }
    std::unique_ptr<QObject> shown;
    if (!o.headless && window) shown = window(*application, server, o);
    // A starter waits for this line before attaching.
    Print(stdout, QStringLiteral("ready %1").arg(server.SocketPath()));
    return QCoreApplication::exec();
}

}  // namespace vantora::cadhost
