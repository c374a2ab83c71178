#pragma once

// Ctrl+C (SIGINT), SIGTERM and SIGHUP end a program with the usual statuses
// 130, 143 and 129, whatever library installed its own handlers meanwhile:
// temporary files and folders registered here are removed first. Connections
// end with the process.

#include <QString>

namespace vantora::sys {

// Installs the handlers; call again after loading a library that takes the
// signals for itself (the Firebird client does).
void InstallTerminationHandlers();
// Installs the handlers the program chose again (those of
// InstallTerminationHandlers or of QuitOnTermination); none when it chose none.
void ReinstallTerminationHandlers();

// For a program with an event loop: Ctrl+C, SIGTERM and SIGHUP leave the
// loop with 130, 143 and 129, so that everything the loop's owner holds is closed as on a
// normal exit. Call after the application object exists.
void QuitOnTermination();

// The first termination signal (SIGINT, SIGTERM or SIGHUP) received, 0 while
// none was: waits that do not run the event loop look at it, and a program
// whose loop had not started yet (or had ended) ends with 128 + it all the same.
int TerminationRequested();

// Files removed when a termination signal ends the program (at most 16 at a time).
void RegisterTemporaryFile(const QString& path);
void UnregisterTemporaryFile(const QString& path);
// Folders of plain files (no subfolders) emptied and removed the same way
// (at most 4 at a time).
void RegisterTemporaryFolder(const QString& path);
void UnregisterTemporaryFolder(const QString& path);

}  // namespace vantora::sys
