#pragma once

// A folder of output files that is replaced whole: the files are written into
// a new private folder beside it, which then takes the folder's place in one
// rename (the old content goes with the folder that is swapped out). So the
// folder always holds one complete output, never a mix of two, and a
// termination half-way leaves the previous output as it was (the new folder
// is removed on SIGINT/SIGTERM through Signals.h).
//
// Others must not be able to plant links or files where the output goes, nor
// move folders around it: the folder, when it exists, must be a real folder
// (a symbolic link is followed only when it is the user's own) of this user,
// not writable by other users unless it has the sticky bit, holding only the
// output's own files (regular files of this user whose names `owned`
// accepts); every folder above it must belong to this user or to root and
// be writable by others only with the sticky bit (such as /tmp). Files are
// created without following links, with mode 0666 less the umask. A new
// folder gets 0777 less the umask and less write for others, and 0700 in a
// folder others may write to (a sticky one such as /tmp); a folder replaced
// keeps its mode.

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

#include <sys/types.h>

namespace vantora::sys {

class FolderRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ReplacedFolder {
public:
    using OwnedName = std::function<bool(const QString& name)>;

    // Nothing is created yet; FolderRefused when the folder cannot be used.
    ReplacedFolder(const QString& path, OwnedName owned);
    // Removes the new folder unless it was committed.
    ~ReplacedFolder();
    ReplacedFolder(const ReplacedFolder&) = delete;
    ReplacedFolder& operator=(const ReplacedFolder&) = delete;

    // Checks the folder as the constructor does without creating anything:
    // FolderRefused naming the folder and the cause.
    static void Check(const QString& path, const OwnedName& owned);

    // Creates the missing folders above it and the new folder; checks again.
    void Begin();
    // A file of the new folder (a plain name); std::runtime_error on failure.
    void WriteFile(const QString& name, const QByteArray& bytes);
    // Puts the new folder in the folder's place and removes the old content.
    void Commit();

    QString path() const { return path_; }

private:
    QString path_;     // as asked, for messages
    QString parent_;   // the real folder above it
    QString name_;     // its name there
    QString newName_;  // the new folder's name there
    OwnedName owned_;
    int parentFd_ = -1;
    int newFd_ = -1;
    bool existed_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    mode_t mode_ = 0;
    bool committed_ = false;

    void Inspect(bool prepare);
    void RemoveNew();
};

}  // namespace vantora::sys
