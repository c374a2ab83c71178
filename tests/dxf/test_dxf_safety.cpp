// What may not harm a drawing: texts that would end their value, files that
// are not plain files or change while open, saves that fail half way.

#include "DxfTestUtil.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace vantora::dxf;
using namespace vantora::dxf::test;
using vantora::test::readFile;
using vantora::test::writeFile;

namespace {

// Fixture for the tests below: each test gets its own QTemporaryDir, which is deleted with its
// contents when the fixture is destroyed. copyOf copies a test data file into that folder, under
// the name as when one is given, and returns the new path.
class DxfSafety : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString copyOf(const QString& name, const QString& as = {})
    {
        const QString target = tmp.filePath(as.isEmpty() ? name : as);
        // Removing first means the copy never writes into whatever an earlier step left under this
        // name, such as a saved file with changed permissions.
        QFile::remove(target);
        writeFile(target, readFile(dataFile(name)));
        return target;
    }
};

// Gives the exception text as a QString, so it can be compared with messages built from QFileInfo
// paths.
QString message(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Returns the index of the first entity with at least one attribute, or -1 when none has any;
// callers assert the result is not negative before using it.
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
    // Picks the setter a case goes through: an attribute text, a string inside extended data, or a
    // registered application name.
    enum Target { Attribute, XDataString, AppName };
    // Each line break ends the value early and starts a LINE entity on layer EVIL. The check after
    // the save looks for exactly that layer.
    const QString injection = QStringLiteral("x\n  0\nLINE\n  8\nEVIL");
    struct Case {
        const char* name;
        const char* file;
        Target target;
        QString text;
        // Only a part of the expected message: for attributes and xdata it must follow the prefix
        // built in what, so the check stays unaffected by the path or other wording.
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
    // Each case starts from a fresh copy of its file, so a case cannot see what an earlier one
    // changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = copyOf(c.file);
        const QByteArray original = readFile(path);
        auto d = Drawing::Open(path);
        // XData and application names go to entity 0. For an attribute, the test needs an entity
        // that has one, and the assert stops the case if the file has none.
        const int entity = c.target == Attribute ? firstWithAttributes(*d) : 0;
        ASSERT_GE(entity, 0);
        // value(0) gives an empty attribute when the entity has none, so reading the tag is
        // harmless for the xdata and application cases, which never use it.
        const QString tag = d->Entity(entity).attributes.value(0).tag;
        const QStringList apps = d->RegisteredApplications();
        // The message prefix expected before the refusal. It stays empty for application names,
        // whose refusal text carries its own prefix.
        QString what;
        try {
            switch (c.target) {
                case Attribute:
                    what = "attribute " + tag + ": ";
                    d->SetAttributeText(entity, 0, c.text);
                    break;
                case XDataString:
                    what = "extended data VANTORA, item 2 (group 1000): ";
                    // The 1070 item comes first, which makes the string item 2 of the VANTORA
                    // data, as the expected prefix says.
                    d->SetXData(entity, "VANTORA", {{1070, 1}, {1000, c.text}});
                    break;
                case AppName:
                    d->AddRegisteredApplication(c.text);
                    break;
            }
            // Reached only when the setter did not throw; a case with a refusal text then fails
            // here.
            EXPECT_STREQ(c.refusal, "") << "taken";
            EXPECT_TRUE(d->Modified());
            // A text that was taken has changed the drawing, so the unchanged-drawing checks below
            // apply to refused texts only.
            continue;
        } catch (const DxfError& e) {
            // A case meant to be taken that throws anyway fails here, and the message is printed.
            EXPECT_STRNE(c.refusal, "") << e.what();
            EXPECT_TRUE(message(e).contains(what + QLatin1String(c.refusal))) << e.what();
        }
        // Refused means nothing changed: no modified flag, no new application name, the same bytes
        // in memory.
        EXPECT_FALSE(d->Modified());
        EXPECT_EQ(d->RegisteredApplications(), apps);
        EXPECT_EQ(d->ToBytes(), original);
        // The drawing is saved even though it was not modified, so the file on disk must come back
        // byte for byte as it was.
        d->Save();
        EXPECT_EQ(readFile(path), original);
        const auto again = Drawing::Open(path);
        // Reopening and finding nothing on layer EVIL shows that the injected LINE never reached
        // the file.
        EXPECT_TRUE(again->Select({8}, {QStringLiteral("EVIL")}).isEmpty());
    }
}

// The same check for callers that validate a batch before writing any of it.
TEST(DxfSafetyCheck, TextCheckForBatches)
{
    // Same shape as the cases above, but with a group code in place of a target. CheckText goes by
    // the code: 1 and 1000 have different limits, and 40 holds no text at all.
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
            // CheckText is called with no drawing. It only checks the text against the code and
            // throws DxfError on refusal, so a batch can be checked before anything is written.
            Drawing::CheckText(QStringLiteral("kabel"), c.text, c.code);
            EXPECT_STREQ(c.refusal, "") << "taken";
        } catch (const DxfError& e) {
            // A refusal text is required here as well: a case expected to be taken that throws
            // fails because *c.refusal is the terminating zero.
            EXPECT_TRUE(message(e).contains(QLatin1String(c.refusal)) && *c.refusal) << e.what();
        }
    }
}

// Only regular files are opened, and the message says why another is not.
TEST_F(DxfSafety, OnlyRegularFilesAreOpened)
{
    const QString fifo = tmp.filePath("fifo.dxf");
    // A FIFO with no writer would make a plain read wait, so it must be refused before any read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QDir().mkpath(tmp.filePath("folder.dxf"));
    const QString unreadable = copyOf("attrib.dxf", "unreadable.dxf");
    // Only the owner's write bit is left, so reading fails with permission denied unless the
    // process runs as root.
    QFile::setPermissions(unreadable, QFile::WriteOwner);
    // The link itself is a regular directory entry. It must be followed to see that the target is
    // a folder.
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
        // Root ignores the missing read bit, so this case would open successfully and is skipped
        // rather than failed.
        if (c.path == unreadable && ::geteuid() == 0) {
            std::printf("unreadable file not tried: root reads every file\n");
            continue;
        }
        try {
            Drawing::Open(c.path);
            ADD_FAILURE() << "opened";
        } catch (const DxfError& e) {
            // The expected message names the absolute path as given, without resolving the link,
            // followed by the reason.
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
    // Each LINE record is 47 bytes, so 60000 of them make 2,820,000 bytes, above the 2,097,152
    // bytes of 2 MiB.
    for (int i = 0; i < 60000; ++i)
        big += "  0\nLINE\n  8\nL\n 10\n1.5\n 20\n2.5\n 11\n3.5\n 21\n4.5\n";
    big += "  0\nENDSEC\n  0\nEOF\n";
    writeFile(tmp.filePath("big.source"), big);
    const QByteArray other = readFile(dataFile("text.dxf"));
    // Every change except Remove leaves a file under the same name. Only TruncateAll,
    // TruncateHalf, CopyOver and Touch keep the same inode; Replace puts a new one there.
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
    // The big source lives in the temporary folder, not among the test data, hence the two paths
    // in writeFile below.
    for (const char* source : {"attrib.dxf", "big.source"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(source) + ": " + c.name);
            const QString path = tmp.filePath("plan.dxf");
            // Removing plan.dxf and its backup gives every case a fresh inode and no backup left
            // by the previous case, so the .bak check below sees only this case's file.
            QFile::remove(path);
            QFile::remove(path + ".bak");
            writeFile(path, QString(source) == "attrib.dxf" ? readFile(dataFile(source))
                                                             : readFile(tmp.filePath(source)));
            const QByteArray native = QFile::encodeName(path);
            auto d = Drawing::Open(path);
            EXPECT_FALSE(d->ChangedOnDisk());
            d->SetXData(0, "VANTORA", {{1000, QStringLiteral("edited")}});
            // Captured before the file changes: whatever happens on disk, the drawing must still
            // produce exactly these bytes.
            const QByteArray edited = d->ToBytes();

            switch (c.change) {
                case TruncateAll:
                    ASSERT_EQ(::truncate(native.constData(), 0), 0);
                    break;
                case TruncateHalf:
                    ASSERT_EQ(::truncate(native.constData(), QFileInfo(path).size() / 2), 0);
                    break;
                // Truncate and rewrite keep the inode, so only size, contents and times can show
                // the change.
                case CopyOver: {  // in place, as cp does: the same file, other bytes
                    QFile f(path);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    f.write(other);
                    break;
                }
                case Touch: {
                    // The access time is left alone (UTIME_OMIT) and only the modification time is
                    // set, 1000000000 seconds after the epoch. Size and contents stay as they
                    // were.
                    const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
                    ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
                    break;
                }
                case Replace:
                    writeFile(tmp.filePath("new.dxf"), other);
                    // rename puts a different inode under the same name, leaving the opened file's
                    // contents untouched.
                    ASSERT_EQ(::rename(QFile::encodeName(tmp.filePath("new.dxf")).constData(), native.constData()),
                              0);
                    break;
                case Remove:
                    ASSERT_TRUE(QFile::remove(path));
                    break;
            }
            // What the other program left is kept so that the refused save can be shown not to
            // touch it, and so that it can later be compared with the backup.
            const QByteArray onDisk = QFile::exists(path) ? readFile(path) : QByteArray();

            // Everything still reads, from the bytes as opened.
            for (int i = 0; i < d->EntityCount(); ++i) {
                // Every entity and every tag is read after the change; reading from the file
                // rather than from the copy would show the new bytes or fail here.
                d->Entity(i);
                for (TagReader t = d->EntityTags(i); t.Next();)
                    t.Value();
            }
            EXPECT_EQ(d->ToBytes(), edited);
            // Each of the six changes must be seen, including Touch, which changes nothing but the
            // modification time.
            EXPECT_TRUE(d->ChangedOnDisk());
            try {
                d->Save();
                ADD_FAILURE() << "saved over a changed file";
            } catch (const DxfError& e) {
                // The expected message is the absolute path, the case's why text, then " since it
                // was opened".
                EXPECT_EQ(message(e), QFileInfo(path).absoluteFilePath() + " " + c.why + " since it was opened");
            }
            EXPECT_EQ(QFile::exists(path), c.change != Remove);
            EXPECT_EQ(QFile::exists(path) ? readFile(path) : QByteArray(), onDisk);
            EXPECT_TRUE(d->Modified());

            // Overwrite is the explicit request to replace a changed file. It writes the edited
            // bytes even where the file was removed.
            d->Save(SaveMode::Overwrite);
            EXPECT_EQ(readFile(path), edited);
            // For Remove there was nothing to keep, so no backup is checked.
            if (c.change != Remove) {  // the other's version is the backup
                EXPECT_EQ(readFile(path + ".bak"), onDisk);
            }
            // After Overwrite, the file on disk counts as the drawing's own again, so a plain Save
            // of a further edit succeeds.
            EXPECT_FALSE(d->ChangedOnDisk());
            d->SetXData(0, "VANTORA", {{1000, QStringLiteral("again")}});
            d->Save();
            EXPECT_EQ(readFile(path), d->ToBytes());
        }
    }
}

namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT can only return from functions returning
// void. On failure the zeroed struct is returned.
struct stat statOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// Temporary files of saves left in a folder.
QStringList temporaryFiles(const QString& dir)
{
    // The leftover names start with a dot, hence Hidden. System also lists broken symbolic links,
    // so a dangling leftover link is counted too.
    return QDir(dir).entryList({"*.vantora-tmp-*"}, QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

// A save keeps the file's mode, owner and group, writes through symbolic
// links, and gives a new file what the umask allows, never world-writable.
TEST_F(DxfSafety, SaveKeepsTheFilesIdentity)
{
    // Without root, chown to another user fails, so the owner part is only tried as root; the mode
    // and group checks still run.
    const bool root = ::geteuid() == 0;
    if (!root)
        std::printf("owner not tried: only root gives a file to another owner\n");
    // Modes with and without group and other bits, including 0604, where others may read but the
    // group may not.
    for (mode_t mode : {0600, 0640, 0664, 0604, 0660}) {
        SCOPED_TRACE(mode);
        const QString path = copyOf("attrib.dxf", "kept.dxf");
        const QByteArray native = QFile::encodeName(path);
        ASSERT_EQ(::chmod(native.constData(), mode), 0);
        if (root) {
            // Hands the file to uid and gid 65534, so a save keeping the saver's own ids would
            // fail the checks below.
            ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);  // nobody
        }
        const struct stat before = statOf(path);
        auto d = Drawing::Open(path);
        d->SetAttributeText(0, 0, "kept");
        d->Save();
        const struct stat after = statOf(path);
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        // A changed inode shows the save wrote a new file and renamed it into place, yet mode and
        // owner were carried over.
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
        EXPECT_EQ(readFile(path), d->ToBytes());
    }

    // umask(0) returns the mask in force, so it can be restored after the loop.
    const mode_t umaskBefore = ::umask(0);
    struct {
        mode_t umask, expected;
    } news[] = {{022, 0644}, {077, 0600}, {0, 0664}, {002, 0664}, {027, 0640}};
    for (const auto& n : news) {
        SCOPED_TRACE(n.umask);
        ::umask(n.umask);
        const QString path = tmp.filePath("new.dxf");
        QFile::remove(path);
        Drawing::CreateNew()->SaveAs(path);
        EXPECT_EQ(statOf(path).st_mode & 07777, n.expected);
    }
    ::umask(umaskBefore);

    // Links: relative, absolute, a link to a link, and one to a file not yet there.
    QDir().mkpath(tmp.filePath("real"));
    const QString real = copyOf("attrib.dxf", "real/plan.dxf");
    // The order matters: chained.dxf points at relative.dxf, which must already exist. The files
    // at real/plan.dxf build on each earlier save.
    struct {
        const char* link;
        QString to;
        QString file;  // what the save writes
    } links[] = {
        {"relative.dxf", "real/plan.dxf", real},
        {"absolute.dxf", real, real},
        {"chained.dxf", "relative.dxf", real},
        {"dangling.dxf", "real/created.dxf", tmp.filePath("real/created.dxf")},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.link);
        const QString link = tmp.filePath(l.link);
        ASSERT_EQ(::symlink(QFile::encodeName(l.to).constData(), QFile::encodeName(link).constData()), 0);
        // dangling.dxf points at a file that does not exist yet, so a new drawing is saved through
        // it, creating real/created.dxf.
        auto d = QFile::exists(l.file) ? Drawing::Open(link) : Drawing::CreateNew();
        const QByteArray before = QFile::exists(l.file) ? readFile(l.file) : QByteArray();
        // Adds an application named after the link, VIA_RELATIVE for relative.dxf, so every save
        // changes the bytes.
        d->AddRegisteredApplication(QString("VIA_") + QString(l.link).section('.', 0, 0).toUpper());
        d->SaveAs(link);
        // The link must still point where it did; a save that renamed over the link itself would
        // leave a plain file here.
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(l.to.startsWith('/') ? l.to : tmp.filePath(l.to))
                                                         .absoluteFilePath());
        EXPECT_EQ(readFile(l.file), d->ToBytes());
        // The backup sits next to the file the link leads to, never next to the link. For the
        // dangling link, nothing stood there before, so no backup is checked.
        EXPECT_FALSE(QFileInfo::exists(link + ".bak"));
        if (!before.isEmpty()) {
            EXPECT_EQ(readFile(l.file + ".bak"), before);
        }
        EXPECT_FALSE(d->ChangedOnDisk());
    }
    // Each save, successful or not, must leave no temporary file in either folder.
    EXPECT_TRUE(temporaryFiles(tmp.path()).isEmpty());
    EXPECT_TRUE(temporaryFiles(tmp.filePath("real")).isEmpty());
}

// A file nobody may write is left alone, also when root saves: root could
// write it, so the mode bits decide.
TEST_F(DxfSafety, ReadOnlyFileIsNotReplaced)
{
    // Modes that leave no write bit for anyone. Root could still write such files, so only the
    // mode bits keep the save away.
    for (mode_t mode : {0444, 0400, 0440}) {
        SCOPED_TRACE(mode);
        const QString path = copyOf("attrib.dxf", "plan.dxf");
        const QByteArray original = readFile(path);
        auto d = Drawing::Open(path);
        d->SetAttributeText(0, 0, "changed");
        // The mode changes after Open, so the drawing was opened from a writable file and only the
        // save meets the read-only file.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        const struct stat before = statOf(path);
        // Overwrite does not get past this refusal either: it only permits replacing a file that
        // changed on disk.
        for (SaveMode m : {SaveMode::RefuseIfChanged, SaveMode::Overwrite}) {
            try {
                d->Save(m);
                ADD_FAILURE() << "saved";
            } catch (const DxfError& e) {
                // The mode change shows as a change on disk only through ctime, which is not asked.
                EXPECT_EQ(message(e), QFileInfo(path).absoluteFilePath() + " is read-only");
            }
        }
        EXPECT_EQ(readFile(path), original);
        // The same inode and contents show that no new file was renamed over it.
        EXPECT_EQ(statOf(path).st_ino, before.st_ino);
        EXPECT_FALSE(QFile::exists(path + ".bak"));
        EXPECT_TRUE(temporaryFiles(tmp.path()).isEmpty());
        EXPECT_TRUE(d->Modified());
        // Write permission is given back before the file is removed, so the next round starts from
        // a plain writable file.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path);
    }
}

// A save cut short by the file size limit (`ulimit -f`) fails with the cause
// instead of killing the process, and leaves the drawing, its backup and no
// temporary file behind. Run in a child, to lower the limit there only.
TEST_F(DxfSafety, SaveBeyondFileSizeLimitFailsCleanly)
{
    // This scope saves once and then drops the drawing, so plan.dxf and plan.dxf.bak both exist
    // before any limited save; the following checks compare against both.
    const QString path = copyOf("multi_insert_with_attribs.dxf", "plan.dxf");
    {
        auto first = Drawing::Open(path);
        first->SetAttributeText(0, 0, "first");
        first->Save();  // gives a backup to keep
    }
    const QByteArray drawing = readFile(path);
    const QByteArray backup = readFile(path + ".bak");
    // Limits of 0 bytes, half the drawing and one byte short. Each stops the write before the new
    // file, which holds the longer "second", is complete.
    for (rlim_t limit : {rlim_t(0), rlim_t(drawing.size() / 2), rlim_t(drawing.size() - 1)}) {
        SCOPED_TRACE(limit);
        auto d = Drawing::Open(path);
        d->SetAttributeText(0, 0, "second");
        // The child reports its result through the pipe because files it writes are limited; a
        // pipe is not subject to RLIMIT_FSIZE.
        int report[2];  // a pipe: no file size limit applies to it
        ASSERT_EQ(::pipe(report), 0);
        // Buffered output is flushed before fork so the child does not print it a second time.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // Only the child lowers its limit, so the parent's later reads and the following tests are
        // unaffected.
        if (child == 0) {
            ::close(report[0]);
            // Both soft and hard limits are set, so the child cannot raise them again.
            const rlimit small{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &small);
            QByteArray what = "saved";
            try {
                d->Save();
            } catch (const DxfError& e) {
                what = e.what();
            }
            // _exit skips exit handlers and gtest's teardown in the child. Exit code 3 marks a
            // short write to the pipe.
            const bool told = ::write(report[1], what.constData(), size_t(what.size())) == what.size();
            ::_exit(told ? 0 : 3);
        }
        ::close(report[1]);
        QByteArray told;
        char buf[512];
        // read returns 0 only when every write end is closed, which is why the parent closed its
        // own end before this loop.
        for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;)
            told.append(buf, n);
        ::close(report[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends a process by default. The save must
        // turn this into a thrown error instead.
        ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The child sends "saved" if no error was thrown, which fails this comparison as well.
        EXPECT_EQ(QString::fromUtf8(told),
                  QFileInfo(path).absoluteFilePath() + ": cannot write: " + QString::fromLocal8Bit(std::strerror(EFBIG)));
        // The failed save leaves the drawing and its backup as the first save made them, and no
        // temporary file.
        EXPECT_EQ(readFile(path), drawing);
        EXPECT_EQ(readFile(path + ".bak"), backup);
        EXPECT_TRUE(temporaryFiles(tmp.path()).isEmpty()) << temporaryFiles(tmp.path()).join(' ').toStdString();
    }
}

// The previous file is always kept as <name>.bak, whatever stood there, and
// temporary files left by saves that were killed are cleared away.
TEST_F(DxfSafety, BackupIsReplacedInOneStep)
{
    const QString outside = tmp.filePath("outside.txt");
    writeFile(outside, "not a backup");
    enum Before { None, OldBackup, SameFile, LinkElsewhere };
    // The four things that may stand at the backup name: nothing, an older backup, a hard link to
    // the drawing, or a symbolic link to a file elsewhere.
    for (Before before : {None, OldBackup, SameFile, LinkElsewhere}) {
        SCOPED_TRACE(int(before));
        const QString path = copyOf("attrib.dxf", "plan.dxf");
        const QString bak = path + ".bak";
        QFile::remove(bak);
        const QByteArray previous = readFile(path);
        switch (before) {
            case None:
                break;
            case OldBackup:
                writeFile(bak, "older drawing");
                break;
            case SameFile:  // left by a save killed between its two renames
                // A hard link makes the backup and the drawing one inode. Renaming the drawing's
                // inode onto its own name would do nothing, so the save must still leave two
                // separate files.
                ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(bak).constData()), 0);
                break;
            case LinkElsewhere:
                // The backup is a symbolic link to outside.txt; replacing it must not write
                // through to that file.
                ASSERT_TRUE(QFile::link(outside, bak));
                break;
        }
        auto d = Drawing::Open(path);
        d->SetAttributeText(0, 0, "new");
        d->Save();
        EXPECT_EQ(readFile(path), d->ToBytes());
        // The backup must be a plain file holding the previous drawing, with an inode of its own.
        EXPECT_FALSE(QFileInfo(bak).isSymLink());
        EXPECT_EQ(readFile(bak), previous);
        EXPECT_NE(statOf(bak).st_ino, statOf(path).st_ino);
        EXPECT_EQ(readFile(outside), "not a backup");
        EXPECT_TRUE(temporaryFiles(tmp.path()).isEmpty()) << temporaryFiles(tmp.path()).join(' ').toStdString();
    }

    // A backup that cannot be replaced stops the save before the drawing changes.
    const QString path = copyOf("attrib.dxf", "plan.dxf");
    QFile::remove(path + ".bak");
    // A non-empty folder under the backup name cannot be replaced by a rename, so keeping the
    // previous file fails.
    QDir().mkpath(path + ".bak/inside");
    auto d = Drawing::Open(path);
    d->SetAttributeText(0, 0, "not saved");
    try {
        d->Save();
        ADD_FAILURE() << "saved";
    } catch (const DxfError& e) {
        // The message names both the drawing and the backup path; only the prefix is checked,
        // since the rest comes from the system error.
        EXPECT_TRUE(message(e).startsWith(QFileInfo(path).absoluteFilePath() + ": cannot keep the previous file as " +
                                          QFileInfo(path).absoluteFilePath() + ".bak: "))
            << e.what();
    }
    // The drawing file still holds the original data, so the failure came before the drawing was
    // replaced.
    EXPECT_EQ(readFile(path), readFile(dataFile("attrib.dxf")));
    EXPECT_TRUE(QFileInfo(path + ".bak/inside").isDir());
    EXPECT_TRUE(temporaryFiles(tmp.path()).isEmpty());
}

TEST_F(DxfSafety, LeftoversOfKilledSavesAreRemoved)
{
    // The child exits at once and is reaped, so its pid belongs to no running process when the
    // leftovers are named after it.
    const pid_t gone = ::fork();  // a process id that is no longer alive
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    // The pid is the number in the temporary name. The test's own pid stands for a save still in
    // progress.
    const QString dead = QString::number(gone), alive = QString::number(::getpid());
    const QString path = copyOf("attrib.dxf", "plan.dxf");
    writeFile(tmp.filePath("outside.txt"), "kept");
    struct {
        QString name;
        bool removed;
    } files[] = {
        {".plan.dxf.vantora-tmp-" + dead + "-1a2b", true},
        {".plan.dxf.vantora-tmp-" + dead + "-ff", true},  // a link: removed, not followed
        {".plan.dxf.vantora-tmp-" + alive + "-3c", false},
        {".other.dxf.vantora-tmp-" + dead + "-4d", false},
        {".plan.dxf.vantora-tmp-x-5e", false},
    };
    // The -ff entry is made a symbolic link to outside.txt; all the others are plain files.
    for (const auto& f : files) {
        if (f.name.endsWith("-ff"))
            ASSERT_TRUE(QFile::link(tmp.filePath("outside.txt"), tmp.filePath(f.name)));
        else
            writeFile(tmp.filePath(f.name), "leftover");
    }
    auto d = Drawing::Open(path);
    d->SetAttributeText(0, 0, "saved");
    d->Save();
    for (const auto& f : files) {
        SCOPED_TRACE(f.name.toStdString());
        // exists() follows links, and isSymLink() also catches a link whose target is gone.
        // Together they count any entry under the name, and the entry must be present exactly when
        // it was not to be removed.
        EXPECT_NE(QFileInfo(tmp.filePath(f.name)).exists() || QFileInfo(tmp.filePath(f.name)).isSymLink(), f.removed);
    }
    EXPECT_EQ(readFile(tmp.filePath("outside.txt")), "kept");
    EXPECT_EQ(readFile(path), d->ToBytes());
}

// Old Mac files end their lines with a lone CR: read like the others and
// saved with the line ends they had, as LF and CR LF files are.
TEST_F(DxfSafety, LineEndsAreReadAndKept)
{
    // CR LF is first made LF so the second replace does not double its CR. A lone CR in the input
    // is left as it is.
    const auto withLineEnds = [](QByteArray bytes, const QByteArray& end) {
        bytes.replace("\r\n", "\n");
        return bytes.replace("\n", end);
    };
    for (const char* file : {"attrib.dxf", "r12_cp1250_nohandles.dxf", "multi_insert_with_attribs.dxf"}) {
        const QByteArray source = readFile(dataFile(file));
        const auto reference = Drawing::FromBytes(source);
        // Every file is tried with each of the three line end styles and compared with the drawing
        // read from the unchanged source.
        for (const QByteArray& end : {QByteArray("\r"), QByteArray("\r\n"), QByteArray("\n")}) {
            SCOPED_TRACE(std::string(file) + (end == "\r" ? " CR" : end == "\n" ? " LF" : " CR LF"));
            const QByteArray bytes = withLineEnds(source, end);
            const QString path = tmp.filePath("plan.dxf");
            QFile::remove(path);
            writeFile(path, bytes);
            auto d = Drawing::Open(path);
            ASSERT_EQ(d->EntityCount(), reference->EntityCount());
            for (int i = 0; i < d->EntityCount(); ++i) {
                const EntityInfo a = d->Entity(i), b = reference->Entity(i);
                EXPECT_EQ(a.type, b.type);
                EXPECT_EQ(a.layer, b.layer);
                EXPECT_EQ(a.handle, b.handle);
                ASSERT_EQ(a.attributes.size(), b.attributes.size());
                for (qsizetype k = 0; k < a.attributes.size(); ++k)
                    EXPECT_EQ(a.attributes[k].text, b.attributes[k].text);
            }
            EXPECT_EQ(d->Layers(), reference->Layers());
            // An unchanged drawing gives back exactly the bytes it was read from, line ends
            // included.
            EXPECT_EQ(d->ToBytes(), bytes);

            // Three edits add new lines in different places: an attribute text, extended data and
            // an application name. Each must be written with the file's own line end.
            const int insert = firstWithAttributes(*d);
            ASSERT_GE(insert, 0);
            d->SetAttributeText(insert, 0, QStringLiteral("Łąka"));
            d->SetXData(0, "VANTORA", {{1000, QStringLiteral("x")}, {1070, 3}});
            d->AddRegisteredApplication("VANTORA_LINES");
            d->Save();
            const QByteArray saved = readFile(path);
            // Rewriting with the same style changes any LF not part of that style. In LF mode it
            // also changes every CR LF, so equal bytes mean one style throughout.
            EXPECT_EQ(withLineEnds(saved, end), saved) << "one line end style throughout";
            auto again = Drawing::Open(path);
            EXPECT_EQ(again->Entity(insert).attributes[0].text, QStringLiteral("Łąka"));
            EXPECT_EQ(again->GetXData(0, "VANTORA").size(), 2);
            EXPECT_TRUE(again->RegisteredApplications().contains("VANTORA_LINES"));
        }
    }
    // Errors in a CR file name the line like in any other.
    try {
        Drawing::FromBytes("  0\rSECTION\r  2\rENTITIES\r  0\rLINE\r  x\r0\r  0\rENDSEC\r  0\rEOF\r", "mac.dxf");
        ADD_FAILURE() << "read";
    } catch (const DxfError& e) {
        EXPECT_EQ(message(e), "mac.dxf: line 7: bad group code");
    }
}

// A drawing opened only for reading maps its file: it reads as the copy
// does, saves as the copy does while the file is as it was, and refuses to
// go on once the file was written under it; a file renamed over its name
// leaves the mapped one intact.
TEST_F(DxfSafety, MappedDrawingReadsAsTheCopyAndStopsWhenTheFileIsWritten)
{
    for (const char* name : {"attrib.dxf", "multi_insert_with_attribs.dxf", "bin_dxf_r2000.dxf",
                             "r12_cp1250_nohandles.dxf"}) {
        SCOPED_TRACE(name);
        const QString path = copyOf(name, "plan.dxf");
        QFile::remove(path + ".bak");
        auto copy = Drawing::Open(path);
        // The same file opened twice: once as its own copy, once read-only, which maps the file.
        auto mapped = Drawing::Open(path, Drawing::OpenMode::ReadOnly);
        ASSERT_EQ(mapped->EntityCount(), copy->EntityCount());
        for (int i = 0; i < copy->EntityCount(); ++i) {
            const EntityInfo a = copy->Entity(i), b = mapped->Entity(i);
            EXPECT_EQ(b.handle, a.handle);
            EXPECT_EQ(b.layer, a.layer);
            EXPECT_EQ(b.blockName, a.blockName);
            ASSERT_EQ(b.attributes.size(), a.attributes.size());
            for (qsizetype k = 0; k < a.attributes.size(); ++k) {
                EXPECT_EQ(b.attributes[k].tag, a.attributes[k].tag);
                EXPECT_EQ(b.attributes[k].text, a.attributes[k].text);
            }
        }
        // ReleaseBytes is called before the rest of the comparison, which must still match the
        // copy: Select over every entity, the serialized bytes, and CheckBytes.
        mapped->ReleaseBytes();
        EXPECT_EQ(mapped->Select({0}, {"*"}), copy->Select({0}, {"*"}));
        EXPECT_EQ(mapped->ToBytes(), copy->ToBytes());
        EXPECT_NO_THROW(mapped->CheckBytes());

        // Renamed over: the mapped file itself is unchanged.
        writeFile(tmp.filePath("other.dxf"), readFile(dataFile("text.dxf")));
        // rename gives the name a new inode; the mapped drawing still refers to the old one.
        ASSERT_EQ(::rename(QFile::encodeName(tmp.filePath("other.dxf")).constData(),
                           QFile::encodeName(path).constData()), 0);
        EXPECT_NO_THROW(mapped->CheckBytes());

        // Written in place: nothing more is read or saved from it.
        auto again = Drawing::Open(path, Drawing::OpenMode::ReadOnly);
        // The file again mapped now holds text.dxf after the rename. These are the bytes that must
        // survive the refused Overwrite.
        const QByteArray before = readFile(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The contents stay equal, so the refusal expected next cannot come from comparing bytes.
        file.write(before.left(1));  // same bytes, but written
        file.close();
        // Once the file was written, both the check and the save throw, and even Overwrite writes
        // nothing.
        EXPECT_THROW(again->CheckBytes(), DxfError);
        EXPECT_THROW(again->Save(SaveMode::Overwrite), DxfError);
        EXPECT_EQ(readFile(path), before);
    }
}

namespace {

// Waits until a change made now gets a change time other than the file's:
// the kernel stamps changes from a clock that moves in ticks.
void letTheClockPass(const QString& path)
{
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Waits on the coarse clock until it passes the file's ctime. A write made after that gets a
    // later ctime, which SameSizeOldTime needs, since size and modification time are put back.
    for (timespec now{};;) {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return;
        ::sched_yield();
    }
}

// The in-place writes used below. Each keeps the file's inode, unlike a rename.
enum class Attack { Truncate, CutInHalf, CopyOver, SameSizeOldTime };

// Another program writing the file in place (same inode).
void attack(const QString& path, Attack how, const QByteArray& other)
{
    const QByteArray native = QFile::encodeName(path);
    // The size is taken before any change, so CutInHalf and SameSizeOldTime use the original
    // length.
    const qint64 size = QFileInfo(path).size();
    switch (how) {
        case Attack::Truncate:
            ASSERT_EQ(::truncate(native.constData(), 0), 0);
            break;
        case Attack::CutInHalf:
            ASSERT_EQ(::truncate(native.constData(), size / 2), 0);
            break;
        case Attack::CopyOver: {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(other);
            break;
        }
        case Attack::SameSizeOldTime: {
            struct stat before {};
            ASSERT_EQ(::stat(native.constData(), &before), 0);
            const int fd = ::open(native.constData(), O_WRONLY);
            ASSERT_GE(fd, 0);
            // One byte in the middle is overwritten, then the old access and modification times
            // are restored. Only the contents and the ctime differ afterwards.
            ASSERT_EQ(::pwrite(fd, "X", 1, size / 2), 1);
            ::close(fd);
            // utimensat takes the access time first and the modification time second.
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
            ASSERT_EQ(QFileInfo(path).size(), size);
            break;
        }
    }
}

// Builds a LINE-only drawing of 47 bytes per line plus the section and EOF records; with 60000
// lines it is 2,820,000 bytes.
QByteArray manyLines(int n)
{
    QByteArray big = "  0\nSECTION\n  2\nENTITIES\n";
    for (int i = 0; i < n; ++i)
        big += "  0\nLINE\n  8\nL\n 10\n1.5\n 20\n2.5\n 11\n3.5\n 21\n4.5\n";
    return big + "  0\nENDSEC\n  0\nEOF\n";
}

// Clears the read-step hook when the test ends, including when an ASSERT leaves it early, so later
// tests read normally.
struct ReadStepReset {
    ~ReadStepReset() { SetReadStepForTest(0, {}); }
};

}  // namespace

// A file written in place while Open reads it (at the start, in the middle,
// at the last bytes) is refused with the file's name and the cause, in both
// modes and through the small and the large buffer; never a signal or a
// drawing made of two versions.
TEST_F(DxfSafety, FileWrittenWhileOpenReadsItIsRefused)
{
    // 60000 lines make 2,820,000 bytes, over the 2 MiB that selects the large buffer.
    writeFile(tmp.filePath("big.source"), manyLines(60000));  // over 2 MiB: the large buffer
    const QByteArray other = readFile(dataFile("text.dxf"));
    const struct {
        const char* name;
        Attack how;
    } attacks[] = {{"truncated", Attack::Truncate},
                   {"cut in half", Attack::CutInHalf},
                   {"copied over", Attack::CopyOver},
                   {"same size, old time", Attack::SameSizeOldTime}};
    const ReadStepReset reset;
    for (const QString source : {dataFile("attrib.dxf"), tmp.filePath("big.source")}) {
        const QByteArray bytes = readFile(source);
        // With a size of 100, chunk is 26, so the steps end at 26, 52, 78 and 100: four steps. The
        // +1 keeps a remainder from needing a fifth.
        const qint64 chunk = bytes.size() / 4 + 1;  // four calls
        for (const auto& a : attacks) {
            // Changes come after the first step, after the second, and once the whole file has
            // been read.
            for (const qint64 after : {chunk, 2 * chunk, qint64(bytes.size())}) {
                for (const auto mode : {Drawing::OpenMode::OwnCopy, Drawing::OpenMode::ReadOnly}) {
                    SCOPED_TRACE(QStringLiteral("%1: %2 after %3 bytes, mode %4")
                                     .arg(QFileInfo(source).fileName(), a.name)
                                     .arg(after)
                                     .arg(int(mode))
                                     .toStdString());
                    const QString path = tmp.filePath("plan.dxf");
                    QFile::remove(path);
                    writeFile(path, bytes);
                    // Without this wait, a change within the same clock tick could leave ctime
                    // equal, and SameSizeOldTime would go unseen.
                    letTheClockPass(path);
                    bool struck = false;
                    // The hook receives the byte count read so far. struck makes the file change
                    // only once, at the first step where that count reaches after.
                    SetReadStepForTest(chunk, [&](qint64 got) {
                        if (got >= after && !struck) {
                            struck = true;
                            attack(path, a.how, other);
                        }
                    });
                    try {
                        Drawing::Open(path, mode);
                        ADD_FAILURE() << "opened";
                    } catch (const FileChangedError& e) {
                        EXPECT_EQ(message(e), QFileInfo(path).absoluteFilePath() +
                                                  " was written while being read; open it again");
                    }
                    // Proves the change happened during the read rather than never.
                    EXPECT_TRUE(struck);
                    // Reset each round so the next round sets its own chunk and callback. The
                    // destructor of reset covers early exits.
                    SetReadStepForTest(0, {});
                }
            }
        }
    }
}

// After Open, a drawing opened for reading reads its own bytes whatever is
// done to the file, and stops with the cause at the next check or save;
// run in a child so that a signal shows as one.
TEST_F(DxfSafety, FileWrittenUnderAReadOnlyDrawingStopsItWithoutASignal)
{
    writeFile(tmp.filePath("big.source"), manyLines(60000));
    const QByteArray other = readFile(dataFile("text.dxf"));
    for (const QString source : {dataFile("multi_insert_with_attribs.dxf"), tmp.filePath("big.source")}) {
        for (const Attack how : {Attack::Truncate, Attack::CutInHalf, Attack::CopyOver, Attack::SameSizeOldTime}) {
            SCOPED_TRACE(QStringLiteral("%1: attack %2").arg(QFileInfo(source).fileName()).arg(int(how)).toStdString());
            const QString path = tmp.filePath("plan.dxf");
            QFile::remove(path);
            writeFile(path, readFile(source));
            letTheClockPass(path);
            // Run in a child so a signal ends only the child and shows up in its status.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int code = 0;
                try {
                    auto d = Drawing::Open(path, Drawing::OpenMode::ReadOnly);
                    // The file changes after Open has finished, while the drawing still maps it.
                    attack(path, how, other);
                    // Every tag is read after the change. A mapped file that was truncated would
                    // raise a signal when read past its new end, so this must run from the
                    // drawing's own bytes.
                    for (int i = 0; i < d->EntityCount(); ++i)
                        for (TagReader t = d->EntityTags(i); t.Next();)
                            t.Value();
                    d->Select({0}, {"*"});
                    const QString cause = QFileInfo(path).absoluteFilePath() +
                                          " was written while being read; open it again";
                    // Both the explicit check and serializing must refuse with the same cause.
                    for (const auto& check : {std::function<void()>([&] { d->CheckBytes(); }),
                                              std::function<void()>([&] { d->ToBytes(); })}) {
                        try {
                            check();
                            // Exit code 3 is set when a check does not throw. A later check does
                            // not clear it.
                            code = 3;
                        } catch (const FileChangedError& e) {
                            // Exit code 4 is set when the refusal does not name the file and its
                            // cause as expected.
                            if (message(e) != cause) code = 4;
                        }
                    }
                } catch (const std::exception& e) {
                    // Any other exception, thrown by Open or by the reads, is printed and gives
                    // exit code 5.
                    std::fprintf(stderr, "%s\n", e.what());
                    code = 5;
                }
                // Output is flushed because _exit does not flush stdio buffers.
                std::fflush(nullptr);
                ::_exit(code);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // A signal in the child fails here with its number, before the exit code is looked at.
            ASSERT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0) << "3: not noticed, 4: other message, 5: failed";
        }
    }
}
