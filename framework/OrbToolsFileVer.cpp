/*
 * Finds a program's version in an ELF file that is little-endian, 32- or 64-bit, and has a section
 * named vantora_version starting with an eight-byte magic and four little-endian 16-bit numbers.
 * readVersionNumbers checks the identification bytes and picks the header layouts.
 * findVersionSection then walks the section header table through FileReader, which refuses any
 * read past the file's end, and parsePayload turns the payload into VersionNumbers.
 * TOrbToolsFileVer::ReadVersion keeps the result in its fields, and FileVerInfo and
 * FileVerKontrolna turn those fields into text or a control number.
 */
#include "framework/OrbToolsFileVer.h"

#include <QFile>
#include <QtEndian>

#include <elf.h>

#include <array>
#include <cstring>
#include <optional>

namespace vantora {

namespace {

constexpr char SectionName[] = "vantora_version";
constexpr char Magic[8] = {'V', 'A', 'N', 'T', 'V', 'E', 'R', '1'};
// The magic plus major, minor, release and build as 16-bit values: 8 + 4 * 2 = 16 bytes. This is
// the least a matching section must hold and exactly what is read from it.
constexpr quint64 SectionPayloadSize = sizeof(Magic) + 4 * sizeof(quint16);

struct VersionNumbers {
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
};

// Bounds-checked reads from a file that may be anything at all.
class FileReader {
public:
    // The size is taken once here, and every read is checked against that figure rather than the
    // file's current length.
    explicit FileReader(QFile& file) : file_(file), size_(quint64(file.size())) {}

    quint64 size() const { return size_; }

    std::optional<QByteArray> read(quint64 offset, quint64 length) {
        // Written as length > size_ - offset so that offset + length cannot overflow. For example,
        // size 100, offset 90 and length 20 give 20 > 10 and fail.
        if (offset > size_ || length > size_ - offset) return std::nullopt;
        if (!file_.seek(qint64(offset))) return std::nullopt;
        QByteArray bytes = file_.read(qint64(length));
        // A short read also counts as failure, so a caller gets either exactly length bytes or
        // nothing.
        if (quint64(bytes.size()) != length) return std::nullopt;
        return bytes;
    }

    template <typename T>
    std::optional<T> readStruct(quint64 offset) {
        const auto bytes = read(offset, sizeof(T));
        if (!bytes) return std::nullopt;
        T value;
        // The bytes are copied rather than cast, so the buffer's alignment does not matter. Fields
        // stay in file byte order and go through le().
        std::memcpy(&value, bytes->constData(), sizeof(T));
        return value;
    }

private:
    QFile& file_;
    quint64 size_;
};

template <typename T>
quint64 le(T value) {
    // Fields are little-endian because readVersionNumbers accepts only ELFDATA2LSB files; the
    // value is returned widened to quint64 for the offset and size arithmetic.
    return quint64(qFromLittleEndian(value));
}

std::optional<VersionNumbers> parsePayload(const QByteArray& payload) {
    // The caller always passes exactly SectionPayloadSize bytes, so the magic and the four numbers
    // after it are in range. A different magic gives nothing, and the caller tries the next
    // section.
    if (std::memcmp(payload.constData(), Magic, sizeof(Magic)) != 0) return std::nullopt;
    const auto* numbers = reinterpret_cast<const uchar*>(payload.constData()) + sizeof(Magic);
    VersionNumbers version;
    version.major = qFromLittleEndian<quint16>(numbers);
    version.minor = qFromLittleEndian<quint16>(numbers + 2);
    version.release = qFromLittleEndian<quint16>(numbers + 4);
    version.build = qFromLittleEndian<quint16>(numbers + 6);
    return version;
}

template <typename Ehdr, typename Shdr>
std::optional<VersionNumbers> findVersionSection(FileReader& reader) {
    const auto header = reader.readStruct<Ehdr>(0);
    if (!header) return std::nullopt;

    const quint64 tableOffset = le(header->e_shoff);
    const quint64 entrySize = le(header->e_shentsize);
    quint64 count = le(header->e_shnum);
    quint64 namesIndex = le(header->e_shstrndx);
    // A zero offset means there is no section table. Requiring entrySize of at least sizeof(Shdr)
    // keeps each entry copy inside its slot and rules out a zero divisor below.
    if (tableOffset == 0 || entrySize < sizeof(Shdr) || tableOffset > reader.size())
        return std::nullopt;

    // Files with very many sections keep the real count and string table
    // index in the first section header.
    if (count == 0 || namesIndex == SHN_XINDEX) {
        const auto first = reader.readStruct<Shdr>(tableOffset);
        if (!first) return std::nullopt;
        if (count == 0) count = le(first->sh_size);
        if (namesIndex == SHN_XINDEX) namesIndex = le(first->sh_link);
    }
    // namesIndex must be one of the entries, so section(namesIndex) stays inside the table that is
    // read.
    if (count == 0 || namesIndex >= count) return std::nullopt;
    // Dividing instead of multiplying count * entrySize avoids overflow: the whole table must fit
    // between tableOffset and the file's end.
    if (count > (reader.size() - tableOffset) / entrySize) return std::nullopt;

    const auto table = reader.read(tableOffset, count * entrySize);
    if (!table) return std::nullopt;
    auto section = [&](quint64 index) {
        Shdr entry;
        std::memcpy(&entry, table->constData() + index * entrySize, sizeof(Shdr));
        return entry;
    };

    const Shdr namesHeader = section(namesIndex);
    // A NOBITS string table has no bytes in the file, so its sh_offset would point at unrelated
    // data.
    if (le(namesHeader.sh_type) == SHT_NOBITS) return std::nullopt;
    const auto names = reader.read(le(namesHeader.sh_offset), le(namesHeader.sh_size));
    if (!names) return std::nullopt;

    const QByteArray wanted(SectionName);
    for (quint64 index = 0; index < count; ++index) {
        const Shdr entry = section(index);
        const quint64 nameOffset = le(entry.sh_name);
        // Names are NUL-terminated strings inside the string table. An offset past its end, or a
        // name with no terminator, skips that section.
        if (nameOffset >= quint64(names->size())) continue;
        const qsizetype end = names->indexOf('\0', qsizetype(nameOffset));
        if (end < 0) continue;
        if (names->mid(qsizetype(nameOffset), end - qsizetype(nameOffset)) != wanted) continue;
        // Only a section with file bytes and room for the full payload is read.
        if (le(entry.sh_type) == SHT_NOBITS || le(entry.sh_size) < SectionPayloadSize) continue;

        const auto payload = reader.read(le(entry.sh_offset), SectionPayloadSize);
        if (!payload) continue;
        // The first section with the right name and a valid magic wins; a matching name with bad
        // content does not stop the search.
        if (auto version = parsePayload(*payload)) return version;
    }
    return std::nullopt;
}

std::optional<VersionNumbers> readVersionNumbers(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    FileReader reader(file);

    const auto ident = reader.read(0, EI_NIDENT);
    if (!ident) return std::nullopt;
    const auto* id = reinterpret_cast<const uchar*>(ident->constData());
    if (std::memcmp(id, ELFMAG, SELFMAG) != 0) return std::nullopt;
    // The version section is written little-endian; other byte orders are not ours.
    if (id[EI_DATA] != ELFDATA2LSB) return std::nullopt;

    // The class byte chooses the header and section header layouts; anything but 32 or 64 bit is
    // refused.
    switch (id[EI_CLASS]) {
        case ELFCLASS32:
            return findVersionSection<Elf32_Ehdr, Elf32_Shdr>(reader);
        case ELFCLASS64:
            return findVersionSection<Elf64_Ehdr, Elf64_Shdr>(reader);
        default:
            return std::nullopt;
    }
}

QString twoDigits(int number) {
    // Numbers 0 to 9 get a leading zero: 9 gives "09" and 10 gives "10". Negative numbers come out
    // unpadded, so -3 gives "-3".
    return number >= 0 && number < 10 ? QStringLiteral("0%1").arg(number) : QString::number(number);
}

}  // namespace

bool TOrbToolsFileVer::ReadVersion(const QString& fileName) {
    // /proc/self/exe is the Linux link to the running executable.
    const QString path = fileName.isEmpty() ? QStringLiteral("/proc/self/exe") : fileName;
    const std::optional<VersionNumbers> version = readVersionNumbers(path);
    // On failure the fields are zeroed, so the accessors and FileVerKontrolna report 0 instead of
    // a previously read version.
    const VersionNumbers numbers = version.value_or(VersionNumbers{});
    found_ = version.has_value();
    major_ = numbers.major;
    minor_ = numbers.minor;
    release_ = numbers.release;
    build_ = numbers.build;
    return found_;
}

QString TOrbToolsFileVer::FileVerInfo() const {
    if (!found_) return {};
    return FormatVersion(major_, minor_, release_, build_, znak_);
}

qint64 TOrbToolsFileVer::FileVerKontrolna() const {
    // This is not gated by found_: with no version all fields are 0, and so is the result.
    return ControlNumber(major_, minor_, release_, build_);
}

QString TOrbToolsFileVer::FormatVersion(int major, int minor, int release, int build, QChar znak) {
    return twoDigits(major) + znak + twoDigits(minor) + znak + twoDigits(release) + znak +
           twoDigits(build);
}

qint64 TOrbToolsFileVer::ControlNumber(int major, int minor, int release, int build) {
    // Unsigned arithmetic wraps like the 32-bit integers the number was first
    // kept in; the cast back gives the same signed value.
    const quint32 sum = quint32(build) + quint32(release) * 100u + quint32(minor) * 10000u +
                        quint32(major) * 1000000u;
    // For example, 20, 11, 9, 1 gives 1 + 900 + 110000 + 20000000 = 20110901. A major of 3000
    // alone gives 3000000000, which wraps to -1294967296.
    return qint64(static_cast<qint32>(sum));
}

}  // namespace vantora
