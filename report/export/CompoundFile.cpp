/*
 * Writes a set of streams as a single-storage compound file: a header sector, then the FAT, DIFAT,
 * directory, mini FAT, mini stream and large streams, in that order. AddStream records either
 * bytes in hand or only a size, whose bytes a Fill callback produces at write time. Write first
 * sizes every region from the stream sizes, builds everything before the large streams in one
 * memory buffer, then writes the large streams to the device in order. Build runs Write into
 * memory.
 */
#include "report/export/CompoundFile.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>

namespace vantora::report {

namespace {

// These are special ids in the FAT and the directory: a free sector, the end of a chain, a FAT
// sector and a DIFAT sector. kNoStream marks an absent tree link.
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;

constexpr int kSector = 512;
constexpr int kMiniSector = 64;
constexpr int kMiniCutoff = 4096;
constexpr int kIdsPerSector = kSector / 4;       // FAT and mini FAT entries per sector
constexpr int kHeaderDifat = 109;                // FAT sector ids the header holds
constexpr int kIdsPerDifat = kIdsPerSector - 1;  // the last id chains to the next DIFAT sector
constexpr int kDirEntry = 128;

void Put16(char* p, quint16 v) { qToLittleEndian(v, p); }
void Put32(char* p, quint32 v) { qToLittleEndian(v, p); }

// Rounds up, so Ceil(4097, 512) is 9.
int Ceil(qint64 n, int unit) { return int((n + unit - 1) / unit); }

// The order of siblings in a storage: shorter names first, then by the
// upper-case name.
bool NameLess(const QString& a, const QString& b) {
    // By this order "Z" comes before "AB", because length is compared first.
    if (a.size() != b.size()) return a.size() < b.size();
    return a.toUpper() < b.toUpper();
}

// One directory record before encoding. The defaults describe an unused entry, with no links and
// no data.
struct DirEntry {
    QString name;
    quint8 type = 0;  // 2 stream, 5 root
    quint8 colour = 1;  // 0 red, 1 black
    quint32 left = kNoStream;
    quint32 right = kNoStream;
    quint32 child = kNoStream;
    quint32 start = kEndOfChain;
    quint64 size = 0;
};

void WriteEntry(char* p, const DirEntry& e) {
    // The record starts zeroed. The three links are written even for an unused entry, whose
    // defaults are kNoStream.
    std::memset(p, 0, kDirEntry);
    Put32(p + 68, e.left);
    Put32(p + 72, e.right);
    Put32(p + 76, e.child);
    if (e.type == 0) return;  // an unused entry
    // The length field counts bytes including a terminating zero, so "Root Entry", at 10 units,
    // stores 22.
    const int len = int(std::min<qsizetype>(e.name.size(), CompoundFile::kMaxNameLength));
    for (int i = 0; i < len; ++i) Put16(p + 2 * i, e.name[i].unicode());
    Put16(p + 64, quint16((len + 1) * 2));
    p[66] = char(e.type);
    p[67] = char(e.colour);
    Put32(p + 116, e.start);
    // The 64-bit size is stored as two little-endian 32-bit halves.
    Put32(p + 120, quint32(e.size));
    Put32(p + 124, quint32(e.size >> 32));
}

}  // namespace

void CompoundFile::AddStream(const QString& name, QByteArray data) {
    const qint64 size = data.size();
    streams_.push_back({name, std::move(data), size, false});
}

void CompoundFile::AddStream(const QString& name, qint64 size) {
    // Only the size is known here. Write passes this stream's index to fill and fails unless
    // exactly size bytes arrive.
    streams_.push_back({name, QByteArray(), size, true});
}

bool CompoundFile::Write(QIODevice& device, const Fill& fill) const {
    const int n = int(streams_.size());

    // Small streams go end to end into the mini stream, each from a mini
    // sector of its own.
    std::vector<int> miniStart(static_cast<size_t>(n), -1);
    int miniSectors = 0;
    std::vector<int> bigSectors(size_t(n), 0);
    int bigTotal = 0;
    for (int i = 0; i < n; ++i) {
        const qint64 size = streams_[size_t(i)].size;
        // Empty streams get no sectors, and their start stays end of chain.
        if (size == 0) continue;
        // A 4095-byte stream takes 64 mini sectors, while one of 4096 bytes takes 8 full sectors.
        if (size < kMiniCutoff) {
            miniStart[size_t(i)] = miniSectors;
            miniSectors += Ceil(size, kMiniSector);
        } else {
            bigSectors[size_t(i)] = Ceil(size, kSector);
            bigTotal += bigSectors[size_t(i)];
        }
    }
    // Sizes in sectors: mini FAT entries at 128 per sector, mini sectors at 8 per sector, and
    // directory entries at 4 per sector counting the root. For example, 7 streams need 8 entries,
    // so 2 directory sectors.
    const int miniFatSectors = Ceil(miniSectors, kIdsPerSector);
    const int miniStreamSectors = Ceil(qint64(miniSectors) * kMiniSector, kSector);
    const int dirSectors = Ceil(qint64(n + 1) * kDirEntry, kSector);
    const int content = dirSectors + miniFatSectors + miniStreamSectors + bigTotal;

    // The FAT covers itself and the DIFAT sectors too: grow both until they fit.
    int fatSectors = 0, difatSectors = 0;
    // Each pass sizes the FAT for the content plus the previous pass's FAT and DIFAT sectors, and
    // neither count can shrink. For content of 200 sectors: Ceil(200,128) is 2, then Ceil(202,128)
    // is 2 again, with no DIFAT.
    for (;;) {
        const int fat = Ceil(qint64(content) + fatSectors + difatSectors, kIdsPerSector);
        const int difat = fat > kHeaderDifat ? Ceil(fat - kHeaderDifat, kIdsPerDifat) : 0;
        if (fat == fatSectors && difat == difatSectors) break;
        fatSectors = fat;
        difatSectors = difat;
    }

    // Layout: FAT, DIFAT, directory, mini FAT, mini stream, big streams.
    const int firstDifat = fatSectors;
    const int firstDir = firstDifat + difatSectors;
    const int firstMiniFat = firstDir + dirSectors;
    const int firstMiniStream = firstMiniFat + miniFatSectors;
    int next = firstMiniStream + miniStreamSectors;
    // The big streams lie back to back in stream order.
    std::vector<int> bigStart(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        if (bigSectors[size_t(i)] == 0) continue;
        bigStart[size_t(i)] = next;
        next += bigSectors[size_t(i)];
    }

    // Everything before the big streams is made here; the big streams follow
    // it in order, straight from their sources.
    const int firstBig = firstMiniStream + miniStreamSectors;
    // head holds the header plus sectors 0 to firstBig-1. sector(id) skips the header, so id 0 is
    // the first FAT sector.
    QByteArray head(qsizetype(firstBig + 1) * kSector, '\0');
    char* const base = head.data();
    auto sector = [base](int id) { return base + qsizetype(id + 1) * kSector; };

    // FAT: every sector chained to the next of its run.
    {
        std::vector<quint32> fat(size_t(fatSectors) * kIdsPerSector, kFreeSect);
        auto chain = [&fat](int first, int count) {
            for (int s = first; s < first + count; ++s)
                fat[size_t(s)] = s + 1 < first + count ? quint32(s + 1) : kEndOfChain;
        };
        // FAT sectors are marked rather than chained, and every other region is one chain. A
        // stream with no big sectors passes start -1 and count 0, so chain writes nothing.
        for (int s = 0; s < fatSectors; ++s) fat[size_t(s)] = kFatSect;
        for (int s = firstDifat; s < firstDir; ++s) fat[size_t(s)] = kDifSect;
        chain(firstDir, dirSectors);
        chain(firstMiniFat, miniFatSectors);
        chain(firstMiniStream, miniStreamSectors);
        for (int i = 0; i < n; ++i) chain(bigStart[size_t(i)], bigSectors[size_t(i)]);
        for (size_t k = 0; k < fat.size(); ++k) Put32(sector(0) + qsizetype(k) * 4, fat[k]);
    }

    // DIFAT: the first 109 FAT sectors in the header, the rest in DIFAT sectors.
    for (int k = 0; k < kHeaderDifat; ++k) Put32(base + 76 + 4 * k, k < fatSectors ? quint32(k) : kFreeSect);
    // Each DIFAT sector lists 127 more FAT ids and ends with the next DIFAT sector's id. For
    // example, 300 FAT sectors put 109 ids in the header and 191 in two DIFAT sectors.
    for (int d = 0; d < difatSectors; ++d) {
        char* p = sector(firstDifat + d);
        for (int k = 0; k < kIdsPerDifat; ++k) {
            const int fatId = kHeaderDifat + d * kIdsPerDifat + k;
            Put32(p + 4 * k, fatId < fatSectors ? quint32(fatId) : kFreeSect);
        }
        Put32(p + 4 * kIdsPerDifat, d + 1 < difatSectors ? quint32(firstDifat + d + 1) : kEndOfChain);
    }

    // Mini FAT and mini stream.
    {
        std::vector<quint32> miniFat(size_t(miniFatSectors) * kIdsPerSector, kFreeSect);
        for (int i = 0; i < n; ++i) {
            const int first = miniStart[size_t(i)];
            if (first < 0) continue;
            const Stream& s = streams_[size_t(i)];
            const int count = Ceil(s.size, kMiniSector);
            for (int m = first; m < first + count; ++m)
                miniFat[size_t(m)] = m + 1 < first + count ? quint32(m + 1) : kEndOfChain;
            QByteArray bytes = s.data;
            // A small filled stream is produced into memory, because its bytes are copied into the
            // mini stream. Without a fill, bytes stays empty and the size check fails.
            if (s.byFill) {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                if (fill && !fill(i, buffer)) return false;
            }
            // A wrong size returns false before anything reaches the device.
            if (bytes.size() != s.size) return false;
            // Only size bytes are copied, so the rest of the last mini sector stays zero.
            std::memcpy(sector(firstMiniStream) + qsizetype(first) * kMiniSector, bytes.constData(), size_t(s.size));
        }
        for (size_t k = 0; k < miniFat.size(); ++k) Put32(sector(firstMiniFat) + qsizetype(k) * 4, miniFat[k]);
    }

    // Directory: the root, then the streams as a balanced tree of siblings.
    std::vector<DirEntry> dir(size_t(dirSectors) * (kSector / kDirEntry));
    DirEntry& root = dir[0];
    root.name = QStringLiteral("Root Entry");
    root.type = 5;
    // The root describes the mini stream. Its size counts whole mini sectors, so any padding in
    // the last one is included.
    root.start = miniSectors > 0 ? quint32(firstMiniStream) : kEndOfChain;
    root.size = quint64(miniSectors) * kMiniSector;
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        DirEntry& e = dir[size_t(i + 1)];
        const Stream& s = streams_[size_t(i)];
        e.name = s.name;
        e.type = 2;
        e.size = quint64(s.size);
        // The start is a mini sector index for a small stream, a sector id for a big one, and end
        // of chain for an empty one.
        e.start = miniStart[size_t(i)] >= 0 ? quint32(miniStart[size_t(i)])
                  : bigStart[size_t(i)] >= 0 ? quint32(bigStart[size_t(i)])
                                             : kEndOfChain;
        // These are directory indexes, starting at 1 because entry 0 is the root.
        order[size_t(i)] = i + 1;
    }
    std::sort(order.begin(), order.end(), [&dir](int a, int b) { return NameLess(dir[size_t(a)].name, dir[size_t(b)].name); });
    // Built by halving the sorted names: the leaves are at most one level
    // apart, and making the deepest level red keeps it a red-black tree.
    int deepest = 0;
    // build makes the middle name of [lo,hi) the subtree root and recurses into each half,
    // returning kNoStream for an empty range. With 3 names, the middle one sits at depth 0 and the
    // two leaves at depth 1.
    std::function<quint32(int, int, int)> build = [&](int lo, int hi, int depth) -> quint32 {
        if (lo >= hi) return kNoStream;
        const int mid = (lo + hi) / 2;
        DirEntry& e = dir[size_t(order[size_t(mid)])];
        deepest = std::max(deepest, depth);
        e.left = build(lo, mid, depth + 1);
        e.right = build(mid + 1, hi, depth + 1);
        return quint32(order[size_t(mid)]);
    };
    root.child = build(0, n, 0);
    // Every entry starts black, and with two or more levels the deepest nodes turn red. A single
    // stream stays black.
    if (deepest > 0) {
        std::function<void(quint32, int)> paint = [&](quint32 id, int depth) {
            if (id == kNoStream) return;
            if (depth == deepest) dir[id].colour = 0;
            paint(dir[id].left, depth + 1);
            paint(dir[id].right, depth + 1);
        };
        paint(root.child, 0);
    }
    for (size_t k = 0; k < dir.size(); ++k) WriteEntry(sector(firstDir) + qsizetype(k) * kDirEntry, dir[k]);

    // Header.
    static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The header is filled last, pointing at the regions laid out above.
    std::memcpy(base, kSignature, 8);
    Put16(base + 24, 0x003E);  // minor version
    Put16(base + 26, 0x0003);  // major version: 512-byte sectors
    Put16(base + 28, 0xFFFE);  // little-endian
    Put16(base + 30, 9);       // sector size 2^9
    Put16(base + 32, 6);       // mini sector size 2^6
    Put32(base + 40, 0);       // directory sector count: not used in version 3
    Put32(base + 44, quint32(fatSectors));
    Put32(base + 48, quint32(firstDir));
    // This cutoff must match the one used above to choose between the mini stream and full
    // sectors.
    Put32(base + 56, kMiniCutoff);
    Put32(base + 60, miniFatSectors > 0 ? quint32(firstMiniFat) : kEndOfChain);
    Put32(base + 64, quint32(miniFatSectors));
    Put32(base + 68, difatSectors > 0 ? quint32(firstDifat) : kEndOfChain);
    Put32(base + 72, quint32(difatSectors));

    // From here on the device receives data, so a later failure leaves a partial file on it.
    if (device.write(head) != head.size()) return false;
    static const char kZeros[kSector] = {};
    for (int i = 0; i < n; ++i) {
        if (bigStart[size_t(i)] < 0) continue;
        const Stream& s = streams_[size_t(i)];
        // The position is read before and after, so a fill that writes more or fewer than size
        // bytes is caught.
        const qint64 before = device.pos();
        if (s.byFill) {
            if (!fill || !fill(i, device)) return false;
        } else if (device.write(s.data) != s.data.size()) {
            return false;
        }
        if (device.pos() - before != s.size) return false;
        // Zero padding ends each big stream on a sector boundary. For example, 5000 bytes take 10
        // sectors plus 120 bytes of padding.
        const qint64 padding = qint64(bigSectors[size_t(i)]) * kSector - s.size;
        if (padding > 0 && device.write(kZeros, padding) != padding) return false;
    }
    return true;
}

QByteArray CompoundFile::Build(const Fill& fill) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // On failure Build returns an empty array. A successful result is never empty, because the
    // header sector is always written.
    return Write(buffer, fill) ? bytes : QByteArray();
}

}  // namespace vantora::report
