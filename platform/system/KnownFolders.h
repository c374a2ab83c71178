#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace vantora::sys {

// The user's and the machine's standard folders under the names the settings
// store keeps them (IDDocuments, IDLocalAppData, ...), mapped to the XDG
// places. Every non-empty path ends with "/"; a folder the system does not
// know (OneDrive) is the empty text.
QList<QPair<QString, QString>> knownFolders();

}  // namespace vantora::sys
