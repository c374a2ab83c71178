// vantora-cli reg: query and change the registry hives from the shell.

#include "cli/Cli.h"
#include "platform/registry/Registry.h"

#include <QFile>

namespace vantora::cli {

namespace {

using reg::Hive;
using reg::Registry;
using reg::Value;

const char kUsage[] =
    "usage: vantora-cli reg query KEYPATH [NAME]\n"
    "       vantora-cli reg set KEYPATH NAME (--sz TEXT | --expand-sz TEXT | --dword N |\n"
    "                                         --stdin [--type REG_SZ|REG_EXPAND_SZ])\n"
    "       vantora-cli reg delete KEYPATH [NAME]\n"
    "       vantora-cli reg import FILE.reg\n"
    "       vantora-cli reg export KEYPATH FILE.reg\n"
    "KEYPATH starts with the hive (HKLM, HKCU, HKCR or the full name), e.g.\n"
    "HKCU\\Software\\orbvantora. NAME (Default) is the key's default value.\n"
    "Give secrets with --stdin, never on the command line.\n";

// Thrown by the command functions for bad arguments; runReg turns it into the message, the usage
// text and status 2.
struct UsageError {
    QString message;
};

struct KeyPath {
    Hive hive;
    QString key;
};

// Splits at the first backslash: the part before it names the hive, the rest is the key below it.
// Example: "HKCU\Software\orbvantora" gives the HKCU hive and the key "Software\orbvantora"; a
// bare "HKLM" gives that hive with an empty key.
KeyPath keyPath(const QString& text) {
    const qsizetype cut = text.indexOf(QLatin1Char('\\'));
    const auto hive = reg::hiveFromName(cut < 0 ? text : text.left(cut));
    if (!hive) throw UsageError{"not a key path starting with HKLM, HKCU or HKCR: " + text};
    return {*hive, cut < 0 ? QString() : text.mid(cut + 1)};
}

QString valueName(const QString& arg) {
    // "(Default)" in any letter case becomes the empty name that stands for a key's default value.
    return arg.compare(QLatin1String("(Default)"), Qt::CaseInsensitive) == 0 ? QString() : arg;
}

// Such values may hold secrets, which do not belong on a terminal or in logs.
bool isHidden(const QString& name) {
    // A substring match in any case, so both "DbPassword" and "KeyboardLayout" are masked.
    return name.contains(QLatin1String("password"), Qt::CaseInsensitive) ||
           name.contains(QLatin1String("key"), Qt::CaseInsensitive);
}

QString typeName(quint32 type) {
    switch (type) {
        case reg::RegNone:
            return QStringLiteral("REG_NONE");
        case reg::RegSz:
            return QStringLiteral("REG_SZ");
        case reg::RegExpandSz:
            return QStringLiteral("REG_EXPAND_SZ");
        case reg::RegBinary:
            return QStringLiteral("REG_BINARY");
        case reg::RegDword:
            return QStringLiteral("REG_DWORD");
        case reg::RegMultiSz:
            return QStringLiteral("REG_MULTI_SZ");
        case reg::RegQword:
            return QStringLiteral("REG_QWORD");
    }
    // Unknown type numbers print as REG_ followed by the decimal number, e.g. type 42 gives
    // REG_42.
    return QStringLiteral("REG_%1").arg(type);
}

QString shownData(const Value& v) {
    // Masking is checked before the type, so a hidden name never shows its data. A DWORD prints in
    // decimal only when it has exactly four bytes; anything else prints its raw bytes as
    // upper-case hex, e.g. bytes 0x0a 0xff give 0AFF.
    if (isHidden(v.name)) return QStringLiteral("***");
    if (v.isString()) return v.text();
    if (v.type == reg::RegDword && v.data.size() == 4) return QString::number(v.number());
    return QString::fromLatin1(v.data.toHex().toUpper());
}

void printValue(const Value& v, CliIo& io) {
    io.out << (v.name.isEmpty() ? QStringLiteral("(Default)") : v.name) << '\t' << typeName(v.type)
           << '\t' << shownData(v) << '\n';
}

int queryCommand(const QStringList& args, CliIo& io) {
    if (args.size() < 1 || args.size() > 2)
        throw UsageError{QStringLiteral("query takes KEYPATH [NAME]")};
    const KeyPath path = keyPath(args[0]);
    // The whole hive is read into a tree and walked down by the parts of the key path; a missing
    // part reports the full path given and returns 1.
    const reg::Key root = Registry().read(path.hive);
    const reg::Key* key = &root;
    for (const QString& name : reg::splitKeyPath(path.key)) {
        if (!(key = key->child(name))) {
            io.err << "no such key: " << args[0] << '\n';
            return 1;
        }
    }
    if (args.size() == 2) {
        const Value* v = key->value(valueName(args[1]));
        if (!v) {
            io.err << "no value " << args[1] << " in " << args[0] << '\n';
            return 1;
        }
        printValue(*v, io);
        return 0;
    }
    // Without a NAME, the values print first, then the direct subkeys as [name] lines, one level
    // deep.
    for (const Value& v : key->values) printValue(v, io);
    for (const reg::Key& child : key->children) io.out << '[' << child.name << "]\n";
    return 0;
}

int setCommand(const QStringList& args, CliIo& io) {
    if (args.size() < 2) throw UsageError{QStringLiteral("set takes KEYPATH NAME and the data")};
    const KeyPath path = keyPath(args[0]);
    const QString name = valueName(args[1]);

    QString kind, data, type;
    // Options may come in any order: --type may stand before or after the data option, each only
    // once. --sz, --expand-sz and --dword take the next argument as their value, while --stdin
    // takes none.
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--type")) {
            if (!type.isNull() || i + 1 == args.size())
                throw UsageError{QStringLiteral("--type needs one type")};
            type = args[++i];
            continue;
        }
        if (!kind.isNull()) throw UsageError{QStringLiteral("give the data only once")};
        if (option == QLatin1String("--stdin")) {
            kind = option;
        } else if (option == QLatin1String("--sz") || option == QLatin1String("--expand-sz") ||
                   option == QLatin1String("--dword")) {
            if (i + 1 == args.size()) throw UsageError{option + QStringLiteral(" needs a value")};
            kind = option;
            data = args[++i];
        } else {
            throw UsageError{"unknown option " + option};
        }
    }
    if (kind.isNull()) throw UsageError{QStringLiteral("no data given")};
    if (!type.isNull() && kind != QLatin1String("--stdin"))
        throw UsageError{QStringLiteral("--type goes with --stdin")};

    Value value;
    if (kind == QLatin1String("--dword")) {
        bool ok = false;
        // A 0x prefix in either case selects hexadecimal, otherwise decimal; "0x1F" gives 31,
        // while "4294967296" or stray characters set ok to false and are refused.
        const quint32 n = data.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                              ? data.mid(2).toUInt(&ok, 16)
                              : data.toUInt(&ok, 10);
        if (!ok) throw UsageError{"not a 32-bit number: " + data};
        value = Value::dword(name, n);
    } else if (kind == QLatin1String("--expand-sz")) {
        value = Value::expandString(name, data);
    } else if (kind == QLatin1String("--sz")) {
        value = Value::string(name, data);
    } else {
        // Without --type, --stdin writes REG_SZ. The secret is read only after every argument was
        // checked, so a usage error consumes no input.
        if (!type.isNull() && type != QLatin1String("REG_SZ") &&
            type != QLatin1String("REG_EXPAND_SZ"))
            throw UsageError{"--type is REG_SZ or REG_EXPAND_SZ, not " + type};
        const QString secret = readSecret(io);
        value = type == QLatin1String("REG_EXPAND_SZ") ? Value::expandString(name, secret)
                                                       : Value::string(name, secret);
    }
    Registry().setValue(path.hive, path.key, value);
    return 0;
}

int deleteCommand(const QStringList& args, CliIo& io) {
    if (args.size() < 1 || args.size() > 2)
        throw UsageError{QStringLiteral("delete takes KEYPATH [NAME]")};
    const KeyPath path = keyPath(args[0]);
    Registry registry;
    // One argument deletes the key; two delete a value. A false result is reported as a missing
    // key or value with status 1.
    if (args.size() == 1) {
        if (registry.deleteKey(path.hive, path.key)) return 0;
        io.err << "no such key: " << args[0] << '\n';
        return 1;
    }
    if (registry.deleteValue(path.hive, path.key, valueName(args[1]))) return 0;
    io.err << "no value " << args[1] << " in " << args[0] << '\n';
    return 1;
}

int importCommand(const QStringList& args, CliIo&) {
    if (args.size() != 1) throw UsageError{QStringLiteral("import takes FILE.reg")};
    Registry().importFile(args[0]);
    return 0;
}

int exportCommand(const QStringList& args, CliIo& io) {
    if (args.size() != 2) throw UsageError{QStringLiteral("export takes KEYPATH FILE.reg")};
    const KeyPath path = keyPath(args[0]);
    const QByteArray text = Registry().exportKey(path.hive, path.key);
    // An empty export text is taken to mean the key does not exist.
    if (text.isEmpty()) {
        io.err << "no such key: " << args[0] << '\n';
        return 1;
    }
    // The export may carry enciphered secrets: a new file is for its owner only.
    QFile file(args[1]);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text) != text.size() || !file.flush()) {
        io.err << "cannot write " << args[1] << ": " << file.errorString() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int runReg(const QStringList& args, CliIo& io) {
    // help and --help print the usage to the output stream with status 0, whereas a usage error
    // prints it to the error stream with status 2.
    if (!args.isEmpty() &&
        (args[0] == QLatin1String("--help") || args[0] == QLatin1String("help"))) {
        io.out << kUsage;
        return 0;
    }
    try {
        const QString command = args.value(0);
        const QStringList rest = args.mid(1);
        if (command == QLatin1String("query")) return queryCommand(rest, io);
        if (command == QLatin1String("set")) return setCommand(rest, io);
        if (command == QLatin1String("delete")) return deleteCommand(rest, io);
        if (command == QLatin1String("import")) return importCommand(rest, io);
        if (command == QLatin1String("export")) return exportCommand(rest, io);
        throw UsageError{command.isEmpty() ? QStringLiteral("no reg command given")
                                           : "unknown reg command " + command};
    } catch (const UsageError& e) {
        io.err << e.message << '\n' << kUsage;
        return 2;
    } catch (const reg::RegistryError& e) {
        io.err << QString::fromStdString(e.what()) << '\n';
        return 1;
    }
}

}  // namespace vantora::cli
