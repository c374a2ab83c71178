#pragma once

// What Qt's PDF writer leaves out, added afterwards as an incremental update
// (a new Info dictionary, a new catalog with the outline and the viewer
// preferences, the outline items, and a cross-reference section that points
// back at Qt's own): the file stays Qt's bytes followed by ours.

#include "report/Prepared.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace vantora::report::pdf {

struct DocumentInfo {
    QString title, subject, author, creator, producer;
    QDateTime created;
};

struct Update {
    DocumentInfo info;
    std::vector<OutlineEntry> outline;  // empty: no bookmarks
    // Entries of the /ViewerPreferences dictionary ("/HideToolbar true ..."); empty: none.
    QByteArray viewerPreferences;
};

// Appends the update to a complete PDF with a classic cross-reference table
// (as QPdfWriter writes it). False with *error (English) when the PDF is not
// one this can read; pdf is then unchanged.
bool AppendUpdate(QByteArray& pdf, const Update& update, QString* error);

// A PDF text string: UTF-16BE with its byte order mark, as a hex string.
QByteArray TextString(const QString& text);
// A PDF date: D:YYYYMMDDHHmmSS+HH'mm'.
QByteArray Date(const QDateTime& when);

}  // namespace vantora::report::pdf
