#include "CliCommon.h"

#include "framework/OrbAplPasswd.h"

namespace vantora::cli {

namespace {
bool isSecretName(const QString& name) {
    return name.contains("password", Qt::CaseInsensitive) ||
           name.contains("key", Qt::CaseInsensitive);
}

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
        io.out << name << '\t' << typeName(value) << '\t'
               << (isSecretName(name) ? QString("***") : apl->GetStr(name)) << '\n';
    }
    io.out << "AplReg\ttext\t" << apl->AplReg() << '\n'
           << "AplSubPath\ttext\t" << apl->AplSubPath() << '\n'
           << "AplSubPathVer\ttext\t" << apl->AplSubPathVer() << '\n';
    return 0;
}

int runDeployInit(const QStringList& arguments, CliIo& io) {
    QStringList args = arguments;
    auto apl = initializedSettings(args);
    if (rejectExtra(args, io)) return 2;
    const QStringList made = EnsureCredentialKeys(apl->Registry(), apl->AplReg());
    const QString where = "HKEY_LOCAL_MACHINE" + apl->AplReg();
    if (made.isEmpty()) io.out << "credential keys present in " << where << '\n';
    for (const QString& name : made) io.out << "generated " << name << " in " << where << '\n';
    return 0;
}

}  // namespace vantora::cli
