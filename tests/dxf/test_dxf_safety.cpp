// What may not harm a drawing: texts that would end their value, files that
// are not plain files or change while open, saves that fail half way.

#include "DxfTestUtil.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

using namespace vantora::dxf;
using namespace vantora::dxf::test;
using vantora::test::readFile;
using vantora::test::writeFile;

namespace {

class DxfSafety : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString copyOf(const QString& name, const QString& as = {})
    {
        const QString target = tmp.filePath(as.isEmpty() ? name : as);
        QFile::remove(target);
        writeFile(target, readFile(dataFile(name)));
        return target;
    }
};

QString message(const std::exception& e) { return QString::fromUtf8(e.what()); }

int firstWithAttributes(const Drawing& d)
{
    for (int i = 0; i < d.EntityCount(); ++i)
        if (!d.Entity(i).attributes.isEmpty())
            return i;
    return -1;
}

}  // namespace

// Each text is refused with a message naming the value and the reason, and
// the drawing stays exactly as it was; texts at the limit are taken.
TEST_F(DxfSafety, TextsThatWouldBreakTheDrawingAreRefused)
{
    enum Target { Attribute, XDataString, AppName };
    const QString injection = QStringLiteral("x\n  0\nLINE\n  8\nEVIL");
    struct Case {
        const char* name;
        const char* file;
        Target target;
        QString text;
        const char* refusal;  // empty: taken
    } cases[] = {
        {"injected entity", "multi_insert_with_attribs.dxf", Attribute, injection, "text holds a line break"},
        {"LF", "r12_cp1250_nohandles.dxf", Attribute, QStringLiteral("a\nb"), "text holds a line break"},
        {"CR", "text.dxf", Attribute, QStringLiteral("a\rb"), "text holds a line break"},
        {"CR LF", "acadsharp-sample_AC1009_binary.dxf", Attribute, QStringLiteral("a\r\nb"),
         "text holds a line break"},
        {"NUL", "acadsharp-sample_AC1009_binary.dxf", Attribute, QStringLiteral("a") + QChar(0) + "b",
         "text holds a NUL character"},
        {"tab", "multi_insert_with_attribs.dxf", Attribute, QStringLiteral("a\tb"), "text holds a tab"},
        {"escape", "multi_insert_with_attribs.dxf", Attribute, QStringLiteral("a\x1b[2J"),
         "text holds the control character U+001B"},
        {"delete", "multi_insert_with_attribs.dxf", Attribute, QStringLiteral("a\x7f"), "text holds the control character U+007F"},
        // 0-9: 2049 bytes since AutoCAD 2000, 255 in R12.
        {"attribute at the limit", "multi_insert_with_attribs.dxf", Attribute, QString(2049, u'x'), ""},
        {"attribute too long", "multi_insert_with_attribs.dxf", Attribute, QString(2050, u'x'),
         "text is 2050 bytes long; group 1 holds at most 2049"},
        {"R12 attribute at the limit", "r12_cp1250_nohandles.dxf", Attribute, QString(255, u'x'), ""},
        {"R12 attribute too long", "r12_cp1250_nohandles.dxf", Attribute, QString(256, u'x'),
         "text is 256 bytes long; group 1 holds at most 255"},
        // Bytes as stored: a letter outside Windows-1250 becomes a 7-byte escape.
        {"escapes too long", "r12_cp1250_nohandles.dxf", Attribute, QString(37, QChar(0x03A9)),
         "text is 259 bytes long"},
        // 1000: 255 bytes; UTF-8 from R2007.
        {"xdata LF", "text.dxf", XDataString, QStringLiteral("gmina\n  0\nEOF"), "text holds a line break"},
        {"xdata NUL", "bin_dxf_r2000.dxf", XDataString, QString(QChar(0)), "text holds a NUL character"},
        {"xdata at the limit", "text.dxf", XDataString, QString(255, u'x'), ""},
        {"xdata too long", "text.dxf", XDataString, QString(128, QChar(0x017B)), "text is 256 bytes long"},
        {"app name LF", "multi_insert_with_attribs.dxf", AppName, QStringLiteral("APP\nX"),
         "application name: text holds a line break"},
        {"R12 app name too long", "r12_cp1250_nohandles.dxf", AppName, QString(32, u'A'),
         "group 1001 holds at most 31"},
        {"app name too long", "multi_insert_with_attribs.dxf", AppName, QString(256, u'A'),
         "group 1001 holds at most 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = copyOf(c.file);
        const QByteArray original = readFile(path);
        auto d = Drawing::Open(path);
        const int entity = c.target == Attribute ? firstWithAttributes(*d) : 0;
        ASSERT_GE(entity, 0);
        const QString tag = d->Entity(entity).attributes.value(0).tag;
        const QStringList apps = d->RegisteredApplications();
        QString what;
        try {
            switch (c.target) {
                case Attribute:
                    what = "attribute " + tag + ": ";
                    d->SetAttributeText(entity, 0, c.text);
                    break;
                case XDataString:
                    what = "extended data VANTORA, item 2 (group 1000): ";
                    d->SetXData(entity, "VANTORA", {{1070, 1}, {1000, c.text}});
                    break;
                case AppName:
                    d->AddRegisteredApplication(c.text);
                    break;
            }
            EXPECT_STREQ(c.refusal, "") << "taken";
            EXPECT_TRUE(d->Modified());
            continue;
        } catch (const DxfError& e) {
            EXPECT_STRNE(c.refusal, "") << e.what();
            EXPECT_TRUE(message(e).contains(what + QLatin1String(c.refusal))) << e.what();
        }
        EXPECT_FALSE(d->Modified());
        EXPECT_EQ(d->RegisteredApplications(), apps);
        EXPECT_EQ(d->ToBytes(), original);
        d->Save();
        EXPECT_EQ(readFile(path), original);
        const auto again = Drawing::Open(path);
        EXPECT_TRUE(again->Select({8}, {QStringLiteral("EVIL")}).isEmpty());
    }
}

// The same check for callers that validate a batch before writing any of it.
TEST(DxfSafetyCheck, TextCheckForBatches)
{
    struct Case {
        QString text;
        int code;
        const char* refusal;  // empty: taken
    } cases[] = {
        {QStringLiteral("Łąka 7"), 1, ""},
        {QStringLiteral("a\nb"), 1, "kabel: text holds a line break"},
        {QStringLiteral("a\rb"), 1000, "kabel: text holds a line break"},
        {QStringLiteral("a\tb"), 2, "kabel: text holds a tab"},
        {QString(2049, u'x'), 1, ""},
        {QString(1025, QChar(0x0142)), 1, "kabel: text is 2050 bytes long; group 1 holds at most 2049"},
        {QString(255, u'x'), 1000, ""},
        {QString(256, u'x'), 1000, "group 1000 holds at most 255"},
        {QString(256, u'x'), 100, "group 100 holds at most 255"},
        {QStringLiteral("1.5"), 40, "kabel: group 40 holds no text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        try {
            Drawing::CheckText(QStringLiteral("kabel"), c.text, c.code);
            EXPECT_STREQ(c.refusal, "") << "taken";
        } catch (const DxfError& e) {
            EXPECT_TRUE(message(e).contains(QLatin1String(c.refusal)) && *c.refusal) << e.what();
        }
    }
}

// Only regular files are opened, and the message says why another is not.
TEST_F(DxfSafety, OnlyRegularFilesAreOpened)
{
    const QString fifo = tmp.filePath("fifo.dxf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QDir().mkpath(tmp.filePath("folder.dxf"));
    const QString unreadable = copyOf("attrib.dxf", "unreadable.dxf");
    QFile::setPermissions(unreadable, QFile::WriteOwner);
    QFile::link(tmp.filePath("folder.dxf"), tmp.filePath("link-to-folder.dxf"));
    struct Case {
        QString path;
        const char* refusal;
    } cases[] = {
        {fifo, "not a regular file"},
        {"/dev/null", "not a regular file"},
        {tmp.filePath("folder.dxf"), "is a folder"},
        {tmp.filePath("link-to-folder.dxf"), "is a folder"},
        {tmp.filePath("missing.dxf"), "no such file"},
        {unreadable, "permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        if (c.path == unreadable && ::geteuid() == 0) {
            std::printf("unreadable file not tried: root reads every file\n");
            continue;
        }
        try {
            Drawing::Open(c.path);
            ADD_FAILURE() << "opened";
        } catch (const DxfError& e) {
            EXPECT_EQ(message(e), QFileInfo(c.path).absoluteFilePath() + ": " + c.refusal);
        }
    }
}

// The drawing reads from its own copy of the file: whatever happens to the
// file after opening, reading goes on and the save writes the drawing as
// edited, but only when told to replace a file someone else changed.
TEST_F(DxfSafety, FileChangedOnDiskNeitherCrashesNorIsOverwritten)
{
    // Over 2 MiB, to go through the large-file path too.
    QByteArray big = "  0\nSECTION\n  2\nENTITIES\n";
    for (int i = 0; i < 60000; ++i)
        big += "  0\nLINE\n  8\nL\n 10\n1.5\n 20\n2.5\n 11\n3.5\n 21\n4.5\n";
    big += "  0\nENDSEC\n  0\nEOF\n";
    writeFile(tmp.filePath("big.source"), big);
    const QByteArray other = readFile(dataFile("text.dxf"));
    enum Change { TruncateAll, TruncateHalf, CopyOver, Touch, Replace, Remove };
    struct Case {
        const char* name;
        Change change;
        const char* why;
    } cases[] = {
        {"truncated", TruncateAll, "changed on disk"},  {"cut in half", TruncateHalf, "changed on disk"},
        {"copied over", CopyOver, "changed on disk"},   {"touched", Touch, "changed on disk"},
        {"replaced", Replace, "changed on disk"},       {"removed", Remove, "was removed"},
    };
    for (const char* source : {"attrib.dxf", "big.source"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(source) + ": " + c.name);
            const QString path = tmp.filePath("plan.dxf");
            QFile::remove(path);
            QFile::remove(path + ".bak");
            writeFile(path, QString(source) == "attrib.dxf" ? readFile(dataFile(source))
                                                             : readFile(tmp.filePath(source)));
            const QByteArray native = QFile::encodeName(path);
            auto d = Drawing::Open(path);
            EXPECT_FALSE(d->ChangedOnDisk());
            d->SetXData(0, "VANTORA", {{1000, QStringLiteral("edited")}});
            const QByteArray edited = d->ToBytes();

            switch (c.change) {
                case TruncateAll:
                    ASSERT_EQ(::truncate(native.constData(), 0), 0);
                    break;
                case TruncateHalf:
                    ASSERT_EQ(::truncate(native.constData(), QFileInfo(path).size() / 2), 0);
                    break;
                case CopyOver: {  // in place, as cp does: the same file, other bytes
                    QFile f(path);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    f.write(other);
                    break;
                }
                case Touch: {
                    const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
                    ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
                    break;
                }
                case Replace:
                    writeFile(tmp.filePath("new.dxf"), other);
                    ASSERT_EQ(::rename(QFile::encodeName(tmp.filePath("new.dxf")).constData(), native.constData()),
                              0);
                    break;
                case Remove:
                    ASSERT_TRUE(QFile::remove(path));
                    break;
            }
            const QByteArray onDisk = QFile::exists(path) ? readFile(path) : QByteArray();

            // Everything still reads, from the bytes as opened.
            for (int i = 0; i < d->EntityCount(); ++i) {
                d->Entity(i);
                for (TagReader t = d->EntityTags(i); t.Next();)
                    t.Value();
            }
            EXPECT_EQ(d->ToBytes(), edited);
            EXPECT_TRUE(d->ChangedOnDisk());
            try {
                d->Save();
                ADD_FAILURE() << "saved over a changed file";
            } catch (const DxfError& e) {
                EXPECT_EQ(message(e), QFileInfo(path).absoluteFilePath() + " " + c.why + " since it was opened");
            }
            EXPECT_EQ(QFile::exists(path), c.change != Remove);
            EXPECT_EQ(QFile::exists(path) ? readFile(path) : QByteArray(), onDisk);
            EXPECT_TRUE(d->Modified());

            d->Save(SaveMode::Overwrite);
            EXPECT_EQ(readFile(path), edited);
            if (c.change != Remove)  // the other's version is the backup
                EXPECT_EQ(readFile(path + ".bak"), onDisk);
            EXPECT_FALSE(d->ChangedOnDisk());
            d->SetXData(0, "VANTORA", {{1000, QStringLiteral("again")}});
            d->Save();
            EXPECT_EQ(readFile(path), d->ToBytes());
        }
    }
}
