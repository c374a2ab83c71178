/*
 * Answers questions about the running process from the system. It finds the program file through
 * /proc/self/exe and derives the install prefix from it. It also reads the user and host names and
 * whether the process runs as 32-bit on another architecture.
 */
#include "ProgramFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace vantora::sys {

QString programFilePath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString installPrefix() {
    const QString program = programFilePath();
    // When /proc/self/exe does not resolve, the compile-time VANTORA_INSTALL_PREFIX is used.
    if (program.isEmpty()) return QStringLiteral(VANTORA_INSTALL_PREFIX);
    QDir dir = QFileInfo(program).absoluteDir();
    dir.cdUp();
    return dir.absolutePath();
}

QString userName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // Falls back to the USER environment variable when the password database has no entry.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name).trimmed();
    return qEnvironmentVariable("USER").trimmed();
}

QString computerName() {
    char name[256] = {};
    // Passing one byte less than the zeroed buffer keeps the name terminated even when it is
    // truncated.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return QString::fromLocal8Bit(name).trimmed();
}

bool runsUnderEmulation() {
    return QSysInfo::WordSize == 32 &&
           QSysInfo::currentCpuArchitecture() != QSysInfo::buildCpuArchitecture();
}

}  // namespace vantora::sys
