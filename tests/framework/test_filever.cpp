/*
 * Tests TOrbToolsFileVer, which looks for a version section in an ELF program and reports it as
 * separated text and a control number, and the command that prints both. Built fixture programs
 * check the real reader. Damaged, truncated or non-ELF files check that failure leaves empty text
 * and zero. Hand-made 32- and 64-bit images from buildElf spoil one header or section field per
 * ElfPlan. FormatVersion and ControlNumber are checked as static functions, and runFileVersion
 * drives the command through string streams.
 */
#include "cli/Cli.h"
#include "framework/OrbToolsFileVer.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <elf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using namespace vantora;

namespace {

// One ReadVersion call: whether it succeeded, plus the text and control number the object reports
// afterwards.
struct ReadResult {
    bool found;
    QString info;
    qint64 control;
};

// A fresh object on each call, so nothing from an earlier read can show up in the result.
ReadResult readVersion(const QString& path) {
    TOrbToolsFileVer version;
    const bool found = version.ReadVersion(path);
    return {found, version.FileVerInfo(), version.FileVerKontrolna()};
}

// --- the built programs ---------------------------------------------------------------

TEST(FileVersion, ReadsTheVersionSectionOfAProgram) {
    // The fixture carries 20.11.09.01. The control number places the parts two decimal digits
    // apart, giving 20110901.
    TOrbToolsFileVer version;
    ASSERT_TRUE(version.ReadVersion(QStringLiteral(FIXTURE_WITH_VERSION)));
    EXPECT_EQ(version.FileVerInfo(), QStringLiteral("20.11.09.01"));
    EXPECT_EQ(version.FileVerKontrolna(), 20110901);
    EXPECT_EQ(version.Major(), 20);
    EXPECT_EQ(version.Minor(), 11);
    EXPECT_EQ(version.Release(), 9);
    EXPECT_EQ(version.Build(), 1);

    // Changing the separator after the read changes the text without reading the file again.
    version.setZnak('-');
    EXPECT_EQ(version.FileVerInfo(), QStringLiteral("20-11-09-01"));
}

TEST(FileVersion, OwnProgramCarriesTheProjectVersion) {
    TOrbToolsFileVer version;
    // With no path, ReadVersion reads the running test program, which must carry the project's
    // version.
    ASSERT_TRUE(version.ReadVersion());
    EXPECT_EQ(version.FileVerInfo(), vantora::test::projectVersionText());
    EXPECT_EQ(version.FileVerKontrolna(), vantora::test::projectVersionNumber());
}

// Each path must fail the same way: no version section, not ELF, empty, only the identification
// bytes, half a program, one byte short, missing, or a directory.
TEST(FileVersion, FilesWithoutAReadableVersionGiveEmptyTextAndZero) {
    QTemporaryDir dir;
    const QByteArray program = test::readFile(QStringLiteral(FIXTURE_WITH_VERSION));
    ASSERT_GT(program.size(), 1024);
    const auto make = [&](const QString& name, const QByteArray& bytes) {
        test::writeFile(dir.filePath(name), bytes);
        return dir.filePath(name);
    };
    const QString paths[] = {
        QStringLiteral(FIXTURE_WITHOUT_VERSION),
        make("text.txt", "just some text\n"),
        make("empty.bin", {}),
        make("ident_only.bin", program.left(EI_NIDENT)),
        make("half.bin", program.left(program.size() / 2)),
        make("all_but_last_byte.bin", program.left(program.size() - 1)),
        dir.filePath("missing.bin"),
        dir.path(),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const ReadResult result = readVersion(path);
        EXPECT_FALSE(result.found);
        EXPECT_EQ(result.info, QString());
        EXPECT_EQ(result.control, 0);
    }
}

// A failed read discards the version from the earlier successful one, all four parts included.
TEST(FileVersion, ReadingAnotherFileForgetsThePreviousVersion) {
    TOrbToolsFileVer version;
    ASSERT_TRUE(version.ReadVersion(QStringLiteral(FIXTURE_WITH_VERSION)));
    EXPECT_FALSE(version.ReadVersion(QStringLiteral(FIXTURE_WITHOUT_VERSION)));
    EXPECT_EQ(version.FileVerInfo(), QString());
    EXPECT_EQ(version.FileVerKontrolna(), 0);
    EXPECT_EQ(version.Major() + version.Minor() + version.Release() + version.Build(), 0);
}

TEST(FileVersion, WrongMagicIsNotAVersion) {
    QByteArray program = test::readFile(QStringLiteral(FIXTURE_WITH_VERSION));
    // The magic is found in the built program, and its eighth byte is changed from '1' to '2'.
    const qsizetype at = program.indexOf("VANTVER1");
    ASSERT_GE(at, 0);
    program[at + 7] = '2';
    QTemporaryDir dir;
    test::writeFile(dir.filePath("p"), program);
    EXPECT_FALSE(readVersion(dir.filePath("p")).found);
}

// --- hand-made ELF files ------------------------------------------------------------------

// A minimal ELF file: header, section names, version payload, then the
// section table (null, names, version section). Each field can be spoilt.
struct ElfPlan {
    const char* name;
    bool found;
    QByteArray sectionName = "vantora_version";
    QByteArray magic = "VANTVER1";
    quint32 sectionType = SHT_PROGBITS;
    // Unset optionals yield a correct file: the real payload size and offset, name offset 11,
    // names index 1, and an entry size of sizeof(Shdr).
    std::optional<quint64> sectionSize;
    std::optional<quint64> sectionOffset;
    std::optional<quint32> nameOffset;
    std::optional<quint16> namesIndex;
    std::optional<quint16> entrySize;
    unsigned char byteOrder = ELFDATA2LSB;
    // Extended numbering puts 0 in e_shnum and SHN_XINDEX in e_shstrndx, and moves the real count
    // and names index into the first entry's sh_size and sh_link.
    bool extendedNumbering = false;
    // Bytes chopped off the finished image, which cuts into the section table at its end.
    int cutFromEnd = 0;
};

// Copies the raw bytes in host order, so callers convert each field to little-endian before
// storing it.
template <typename T>
void put(QByteArray& bytes, qsizetype at, const T& value) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

template <typename Ehdr, typename Shdr>
QByteArray buildElf(const ElfPlan& plan, unsigned char elfClass) {
    // The names table has an empty name at 0, .shstrtab at 1 and the version name at 11. With the
    // default name it is 11 + 15 + 1 = 27 bytes, so offset 27 lies just past its end.
    const QByteArray names = QByteArray("\0.shstrtab\0", 11) + plan.sectionName + '\0';
    QByteArray payload = plan.magic;
    // The payload is the 8-byte magic and then four 16-bit little-endian numbers, 16 bytes in all,
    // so a section size of 15 is too small and 24 is larger than needed.
    for (const quint16 number : {3, 14, 15, 92}) {
        payload.append(char(number & 0xFF));
        payload.append(char(number >> 8));
    }
    // Layout: the header, then the names, the payload, and three section headers at the very end.
    const quint64 namesAt = sizeof(Ehdr);
    const quint64 payloadAt = namesAt + names.size();
    const quint64 tableAt = payloadAt + payload.size();
    const quint64 fileSize = tableAt + 3 * sizeof(Shdr);

    QByteArray bytes(qsizetype(fileSize), '\0');
    Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = elfClass;
    // Only the byte-order byte follows the plan. Every multi-byte field is written little-endian
    // regardless, so a file marked big-endian reads as nonsense and must be rejected.
    header.e_ident[EI_DATA] = plan.byteOrder;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = qToLittleEndian<quint16>(ET_EXEC);
    header.e_shoff = qToLittleEndian<decltype(header.e_shoff)>(tableAt);
    header.e_ehsize = qToLittleEndian<quint16>(sizeof(Ehdr));
    header.e_shentsize = qToLittleEndian<quint16>(plan.entrySize.value_or(sizeof(Shdr)));
    header.e_shnum = qToLittleEndian<quint16>(plan.extendedNumbering ? 0 : 3);
    header.e_shstrndx =
        qToLittleEndian<quint16>(plan.extendedNumbering ? SHN_XINDEX : plan.namesIndex.value_or(1));
    put(bytes, 0, header);
    bytes.replace(qsizetype(namesAt), names.size(), names);
    bytes.replace(qsizetype(payloadAt), payload.size(), payload);

    using Word = decltype(Shdr{}.sh_size);
    Shdr first{};
    // Under extended numbering, the otherwise empty first entry carries the count 3 and the names
    // index.
    if (plan.extendedNumbering) {
        first.sh_size = qToLittleEndian<Word>(3);
        first.sh_link = qToLittleEndian<quint32>(plan.namesIndex.value_or(1));
    }
    Shdr namesSection{};
    namesSection.sh_name = qToLittleEndian<quint32>(1);
    namesSection.sh_type = qToLittleEndian<quint32>(SHT_STRTAB);
    namesSection.sh_offset = qToLittleEndian<decltype(Shdr{}.sh_offset)>(namesAt);
    namesSection.sh_size = qToLittleEndian<Word>(names.size());
    Shdr versionSection{};
    versionSection.sh_name = qToLittleEndian<quint32>(plan.nameOffset.value_or(11));
    versionSection.sh_type = qToLittleEndian<quint32>(plan.sectionType);
    versionSection.sh_offset =
        qToLittleEndian<decltype(Shdr{}.sh_offset)>(plan.sectionOffset.value_or(payloadAt));
    versionSection.sh_size = qToLittleEndian<Word>(plan.sectionSize.value_or(payload.size()));
    put(bytes, qsizetype(tableAt), first);
    put(bytes, qsizetype(tableAt + sizeof(Shdr)), namesSection);
    put(bytes, qsizetype(tableAt + 2 * sizeof(Shdr)), versionSection);
    bytes.chop(plan.cutFromEnd);
    return bytes;
}

// Each plan changes one thing from the valid file, and found says whether the reader must still
// accept it. An offset of 0xFFFFFFF8 plus the 16-byte size passes 2^32, and an entry size of 8 is
// smaller than any section header.
const ElfPlan ElfPlans[] = {
    {.name = "valid", .found = true},
    {.name = "extended_numbering", .found = true, .extendedNumbering = true},
    {.name = "larger_section", .found = true, .sectionSize = 24},
    {.name = "other_magic", .found = false, .magic = "VANTVER2"},
    {.name = "longer_name", .found = false, .sectionName = "vantora_versions"},
    {.name = "section_without_data", .found = false, .sectionType = SHT_NOBITS},
    {.name = "section_too_small", .found = false, .sectionSize = 15},
    {.name = "section_beyond_file", .found = false, .sectionOffset = 1u << 30},
    {.name = "section_past_end", .found = false, .sectionOffset = 0xFFFFFFF8u},
    {.name = "name_beyond_table", .found = false, .nameOffset = 4000},
    {.name = "name_at_table_end", .found = false, .nameOffset = 27},
    {.name = "names_index_out_of_range", .found = false, .namesIndex = 3},
    {.name = "entry_size_too_small", .found = false, .entrySize = 8},
    {.name = "entry_size_huge", .found = false, .entrySize = 0xFFFF},
    {.name = "big_endian", .found = false, .byteOrder = ELFDATA2MSB},
    {.name = "table_cut_short", .found = false, .cutFromEnd = 10},
};

class HandMadeElfTest : public ::testing::TestWithParam<ElfPlan> {};

TEST_P(HandMadeElfTest, FindsOnlyAnIntactVersionSection) {
    const ElfPlan& plan = GetParam();
    QTemporaryDir dir;
    const QString elf32 = dir.filePath("elf32");
    const QString elf64 = dir.filePath("elf64");
    test::writeFile(elf32, buildElf<Elf32_Ehdr, Elf32_Shdr>(plan, ELFCLASS32));
    test::writeFile(elf64, buildElf<Elf64_Ehdr, Elf64_Shdr>(plan, ELFCLASS64));
    for (const QString& path : {elf32, elf64}) {
        SCOPED_TRACE(path.toStdString());
        const ReadResult result = readVersion(path);
        EXPECT_EQ(result.found, plan.found);
        EXPECT_EQ(result.info, plan.found ? QStringLiteral("03.14.15.92") : QString());
        EXPECT_EQ(result.control, plan.found ? 3141592 : 0);
    }
}

// The plan's name becomes the suffix of each generated test name.
INSTANTIATE_TEST_SUITE_P(FileVersion, HandMadeElfTest, ::testing::ValuesIn(ElfPlans),
                         [](const auto& param) { return std::string(param.param.name); });

// --- text and control number -----------------------------------------------------------------

TEST(FileVersion, FormatsAndNumbersVersions) {
    const struct {
        int major, minor, release, build;
        QChar znak;
        const char* text;
        qint64 control;
    } cases[] = {
        {20, 11, 9, 1, '.', "20.11.09.01", 20110901},
        {1, 2, 3, 4, '-', "01-02-03-04", 1020304},
        {0, 0, 0, 0, '.', "00.00.00.00", 0},
        {10, 10, 10, 10, '.', "10.10.10.10", 10101010},
        // numbers above 99 spill into the next place of the control number
        {1, 0, 0, 100, '.', "01.00.00.100", 1000100},
        {1, 0, 1, 0, '.', "01.00.01.00", 1000100},
        // the number stays within signed 32 bits, wrapping like it always did
        {2147, 48, 36, 47, '.', "2147.48.36.47", 2147483647},
        {2147, 48, 36, 48, '.', "2147.48.36.48", -2147483648LL},
        {3000, 0, 0, 0, '.', "3000.00.00.00", -1294967296LL},
        {65535, 65535, 65535, 65535, '.', "65535.65535.65535.65535", 1772459595},
    };
    // The control number is major*1000000 + minor*10000 + release*100 + build, held in signed 32
    // bits. For 2147, 48, 36, 48 the sum 2147483648 wraps to -2147483648, and 3000 gives
    // 3000000000 - 4294967296 = -1294967296. The text pads each part to two digits but never
    // shortens a longer one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TOrbToolsFileVer::FormatVersion(c.major, c.minor, c.release, c.build, c.znak),
                  QLatin1String(c.text));
        EXPECT_EQ(TOrbToolsFileVer::ControlNumber(c.major, c.minor, c.release, c.build), c.control);
    }
}

// --- command line ------------------------------------------------------------------------------

struct CliRun {
    // The code starts at -1, so a run that never set it cannot pass for success.
    int code = -1;
    QString out;
};

// Runs the command with an empty input stream and discards its error stream. out is flushed so
// that the string holds everything written.
CliRun runFileVersion(const QStringList& args) {
    CliRun result;
    QString input, errors;
    QTextStream in(&input), out(&result.out), err(&errors);
    cli::CliIo io{in, out, err};
    result.code = cli::runFileVersion(args, io);
    out.flush();
    return result;
}

// The exit code is 0 whether or not a version was found, and empty text with 0 is printed when
// none was. Zero or two arguments give exit code 2.
TEST(CliFileVersion, PrintsTextAndControlNumber) {
    const CliRun versioned = runFileVersion({QStringLiteral(FIXTURE_WITH_VERSION)});
    EXPECT_EQ(versioned.code, 0);
    EXPECT_EQ(versioned.out,
              QStringLiteral("FileVerInfo=20.11.09.01\nFileVerKontrolna=20110901\n"));

    const CliRun plain = runFileVersion({QStringLiteral(FIXTURE_WITHOUT_VERSION)});
    EXPECT_EQ(plain.code, 0);
    EXPECT_EQ(plain.out, QStringLiteral("FileVerInfo=\nFileVerKontrolna=0\n"));

    EXPECT_EQ(runFileVersion({}).code, 2);
    EXPECT_EQ(runFileVersion({QStringLiteral("a"), QStringLiteral("b")}).code, 2);
}

}  // namespace
