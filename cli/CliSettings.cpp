/*
 * Lists the program's settings and prepares the credential keys for a deployment. Both commands
 * build the settings from the arguments with initializedSettings and end with exit code 2 if
 * anything is left over. runSettings prints one tab-separated line per setting; runDeployInit
 * leaves the key work to EnsureCredentialKeys and reports what it created, moved or left behind.
 */
#include "CliCommon.h"

#include "framework/OrbAplPasswd.h"

namespace vantora::cli {

namespace {
// A case-insensitive substring test, so any name containing "key", whatever else it holds, is
// masked too.
bool isSecretName(const QString& name) {
    return name.contains("password", Qt::CaseInsensitive) ||
           name.contains("key", Qt::CaseInsensitive);
}

// All four integer widths print as "integer", and every type not listed, floating point included,
// prints as "text".
QString typeName(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return "boolean";
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return "integer";
        default:
            return "text";
    }
}

bool rejectExtra(const QStringList& args, CliIo& io) {
    if (args.isEmpty()) return false;
    io.err << "unexpected arguments: " << args.join(' ') << '\n';
    return true;
}
}  // namespace

int runSettings(const QStringList& arguments, CliIo& io) {
    QStringList args = arguments;
    auto apl = initializedSettings(args);
    if (rejectExtra(args, io)) return 2;
    for (const QString& name : apl->Names()) {
        const QVariant value = apl->GetValue(name);
        // A masked value prints "***" while its type column still shows the real type.
        io.out << name << '\t' << typeName(value) << '\t'
               << (isSecretName(name) ? QString("***") : apl->GetStr(name)) << '\n';
    }
    // These three are printed after the named settings and always labelled text.
    io.out << "AplReg\ttext\t" << apl->AplReg() << '\n'
           << "AplSubPath\ttext\t" << apl->AplSubPath() << '\n'
           << "AplSubPathVer\ttext\t" << apl->AplSubPathVer() << '\n';
    return 0;
}

int runDeployInit(const QStringList& arguments, CliIo& io) {
    QStringList args = arguments;
    auto apl = initializedSettings(args);
    if (rejectExtra(args, io)) return 2;
    reg::Registry& registry = apl->Registry();
    const CredentialKeySetup setup = EnsureCredentialKeys(registry, apl->AplReg());
    const QString secrets = registry.files().machineSecrets;
    const QString hive = registry.fileOf(reg::Hive::LocalMachine);
    const QString where = "HKEY_LOCAL_MACHINE" + apl->AplReg() + " of " + secrets;
    // Nothing created or moved means the keys were already in place.
    if (setup.created.isEmpty() && setup.moved.isEmpty())
        io.out << "credential keys present in " << where << '\n';
    for (const QString& name : setup.created)
        io.out << "generated " << name << " in " << where << '\n';
    for (const QString& name : setup.moved)
        io.out << "moved " << name << " from " << hive << ", which every local user can read, to "
               << secrets << '\n';
    // Keys left in the hive are only warnings on stderr, with the command that deletes them; the
    // exit code stays 0.
    for (const QString& name : setup.leftInHive)
        io.err << "warning: " << hive << " still holds a " << name << " other than the one in "
               << secrets << "; every local user can read it. Once no password enciphered with "
               << "it is needed: vantora-cli reg delete 'HKLM" << apl->AplReg() << "' " << name
               << '\n';
    return 0;
}

}  // namespace vantora::cli
