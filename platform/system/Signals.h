#pragma once

// Ctrl+C (SIGINT) and SIGTERM end a program with the usual statuses 130 and
// 143, whatever library installed its own handlers meanwhile: temporary
// files registered here are removed first. Connections end with the process.

#include <QString>

namespace vantora::sys {

// Installs the handlers; call again after loading a library that takes the
// signals for itself (the Firebird client does).
void InstallTerminationHandlers();
// Installs the handlers the program chose again (those of
// InstallTerminationHandlers or of QuitOnTermination); none when it chose none.
void ReinstallTerminationHandlers();

// For a program with an event loop: Ctrl+C and SIGTERM leave the loop with
// 130 and 143, so that everything the loop's owner holds is closed as on a
// normal exit. Call after the application object exists.
void QuitOnTermination();

// The signal (SIGINT or SIGTERM) that asked a QuitOnTermination program to
// end, 0 while none did. Waits that do not run the event loop look at it.
int TerminationRequested();

// Files removed when a termination signal ends the program (at most 16 at a time).
void RegisterTemporaryFile(const QString& path);
void UnregisterTemporaryFile(const QString& path);

}  // namespace vantora::sys
