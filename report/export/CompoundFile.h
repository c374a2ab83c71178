#pragma once

// An OLE2 compound document (the container of .xls, .doc and .msg files):
// version 3 with 512-byte sectors, a flat root storage holding named streams.
// Streams under 4096 bytes live in the mini stream (64-byte sectors); larger
// ones get sectors of their own. Files beyond 109 FAT sectors (about 7 MB)
// list the rest of their FAT sectors in DIFAT sectors, up to the format's
// 2 GB limit.

#include <QByteArray>
#include <QString>

#include <vector>

namespace vantora::report {

class CompoundFile {
public:
    static constexpr int kMaxNameLength = 31;  // UTF-16 units, without the terminator

    // A stream in the root storage. The name must be unique (the format compares
    // names without regard to case) and at most kMaxNameLength long.
    void AddStream(const QString& name, QByteArray data);

    // The whole file.
    QByteArray Build() const;

private:
    struct Stream {
        QString name;
        QByteArray data;
    };
    std::vector<Stream> streams_;
};

}  // namespace vantora::report
