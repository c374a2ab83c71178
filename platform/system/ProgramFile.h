#pragma once

#include <QString>

namespace vantora::sys {

// Full path of the running program file.
QString programFilePath();
// The installation prefix: the folder above the one holding the program
// (/usr/local for /usr/local/bin/vantora, the build folder for build/bin/...).
QString installPrefix();

// User and computer name of the process; empty when the system gives none.
QString userName();
QString computerName();
// True when this process is a 32-bit program on a 64-bit kernel.
bool runsUnderEmulation();

}  // namespace vantora::sys
