#pragma once

// Ctrl+C (SIGINT) and SIGTERM end a program with the usual statuses 130 and
// 143, whatever library installed its own handlers meanwhile: temporary
// files registered here are removed first. Connections end with the process.

#include <QString>

namespace vantora::sys {

// Installs the handlers; call again after loading a library that takes the
// signals for itself (the Firebird client does).
void InstallTerminationHandlers();
// Installs them again only when a program asked for them once.
void ReinstallTerminationHandlers();

// Files removed when a termination signal ends the program (at most 16 at a time).
void RegisterTemporaryFile(const QString& path);
void UnregisterTemporaryFile(const QString& path);

}  // namespace vantora::sys
