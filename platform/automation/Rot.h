#pragma once

// The running-object table: a folder of local sockets, one per ProgID a
// running host answers as. Attaching to a running object is connecting to
// the socket of its ProgID.

#include "AutoObject.h"

#include <QStringList>

namespace vantora::automation {

// VANTORA_ROT_DIR when set, else $XDG_RUNTIME_DIR/vantora-rot, else
// /tmp/vantora-rot-<uid>.
QString RotDirectory();
// The table's folder is used only when it is this user's, mode 0700, not a
// link; a host makes it (0700) when it is missing. False with a message
// naming the folder and the reason; a folder found there is never changed.
bool CheckRotDirectory(bool create, QString* error);
QString RotSocketPath(const QString& progId);
// ProgIDs with a socket in the table (a host that died may leave one behind);
// none when the folder is not safe to use.
QStringList RegisteredProgIds();

// A ProgID names a socket file, so it is what COM allows and no more:
// "Program.Component.Version", at most 39 characters of ASCII letters,
// digits and dots (and '+', which ZWCAD's uses), starting with a letter,
// with no empty part. False with the reason otherwise.
bool IsValidProgId(const QString& progId, QString* why = nullptr);

// The user id of the process at the other end of a connected local socket;
// -1 when it cannot be told.
qint64 PeerUserId(qintptr socketDescriptor);

// The application object of the host running under the ProgID; raises
// "no running object for ProgID ..." when there is none.
ObjectPtr Attach(const QString& progId);
// The same for a socket path given directly. A host run by another user is
// refused.
ObjectPtr AttachSocket(const QString& socketPath, const QString& label);

}  // namespace vantora::automation
