#pragma once

// An OLE2 compound document (the container of .xls, .doc and .msg files):
// version 3 with 512-byte sectors, a flat root storage holding named streams.
// Streams under 4096 bytes live in the mini stream (64-byte sectors); larger
// ones get sectors of their own. Files beyond 109 FAT sectors (about 7 MB)
// list the rest of their FAT sectors in DIFAT sectors, up to the format's
// 2 GB limit.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <vector>

namespace vantora::report {

class CompoundFile {
public:
    static constexpr int kMaxNameLength = 31;  // UTF-16 units, without the terminator

    // A stream in the root storage. The name must be unique (the format compares
    // names without regard to case) and at most kMaxNameLength long.
    void AddStream(const QString& name, QByteArray data);
    // A stream of size bytes that the writer is asked for when it comes to
    // them: the bytes need not be held in one piece.
    void AddStream(const QString& name, qint64 size);

    // Writes exactly the stream's size in bytes to device; false on failure.
    using Fill = std::function<bool(int stream, QIODevice& device)>;
    // The whole file, from the device's position on; fill is called for each
    // stream added by its size, in the order added. False when the device
    // refused or a stream's bytes did not match its size.
    bool Write(QIODevice& device, const Fill& fill = {}) const;
    // The same in memory; empty on failure.
    QByteArray Build(const Fill& fill = {}) const;

private:
    struct Stream {
        QString name;
        QByteArray data;
        qint64 size = 0;
        bool byFill = false;
    };
    std::vector<Stream> streams_;
};

}  // namespace vantora::report
