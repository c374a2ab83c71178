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
QString RotSocketPath(const QString& progId);
// ProgIDs with a socket in the table (a host that died may leave one behind).
QStringList RegisteredProgIds();

// The application object of the host running under the ProgID; raises
// "no running object for ProgID ..." when there is none.
ObjectPtr Attach(const QString& progId);
// The same for a socket path given directly.
ObjectPtr AttachSocket(const QString& socketPath, const QString& label);

}  // namespace vantora::automation
