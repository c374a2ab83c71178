/*
 * Gives tests a CI check, a sandboxed home whose environment changes are undone in reverse order
 * of setting, the project version in two forms, and helpers to run a program and to read or write
 * files.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>

namespace vantora::test {

bool inCi() {
    // Only "true" in any case counts; "1" or "yes" does not.
    return qgetenv("CI").compare("true", Qt::CaseInsensitive) == 0;
}

SandboxHome::SandboxHome() {
    QDir(dir_.path()).mkpath("registry");
    // The registry refuses a folder that others may write to, as a umask of
    // 002 would make it.
    QFile::setPermissions(registryDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup |
                                             QFile::ReadOther | QFile::ExeOther);
    setEnv("VANTORA_REGISTRY_DIR", registryDir().toLocal8Bit());
    setEnv("HOME", dir_.path().toLocal8Bit());
    setEnv("XDG_CONFIG_HOME", (dir_.path() + "/.config").toLocal8Bit());
    setEnv("XDG_DATA_HOME", (dir_.path() + "/.local/share").toLocal8Bit());
    setEnv("XDG_CACHE_HOME", (dir_.path() + "/.cache").toLocal8Bit());
}

SandboxHome::~SandboxHome() {
    for (const auto& [name, value] : saved_) {
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

void SandboxHome::setEnv(const char* name, const QByteArray& value) {
    // An unset variable is recorded as a null QByteArray, so the destructor unsets it instead of
    // setting it empty.
    saved_.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
    qputenv(name, value);
}

namespace {
// The macro supplies the four version parts.
constexpr int kVersion[4] = {VANTORA_VERSION_NUMBERS};
}

QString projectVersionText() {
    return QString::asprintf("%02d.%02d.%02d.%02d", kVersion[0], kVersion[1], kVersion[2],
                             kVersion[3]);
}

qint64 projectVersionNumber() {
    // Two decimal digits per part, as long as each part is below 100: {1,2,3,4} gives 1020304.
    return kVersion[0] * 1000000LL + kVersion[1] * 10000LL + kVersion[2] * 100LL + kVersion[3];
}

ProgramRun runProgram(const QString& program, const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    // Waits up to two minutes. A crashed program reports code -1, whatever its exit code.
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing file and an empty file both give an empty result.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace vantora::test
