// cadhost and its clients against what a peer or another account may do:
// damaged messages both ways, a running-object folder someone else made,
// connections from other users, a second host under a served ProgID, and a
// drawing changed on disk or refused text.

#include "AutoTestSupport.h"
#include "DxfFixture.h"
#include "HostProcess.h"

#include "cadapi/BlockWire.h"
#include "cadapi/SetBlockReader.h"
#include "platform/automation/Rot.h"
#include "platform/automation/Stream.h"
#include "platform/automation/Wire.h"
#include "platform/registry/Registry.h"
#include "support/TestSupport.h"

#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <thread>

using namespace vantora;
using namespace vantora::automation;
using vantora::test::ErrorOf;
using vantora::test::Obj;

namespace {

const QString kBricsCad = "BricscadApp.AcadApplication.25.0";
constexpr uid_t kNobody = 65534;

QByteArray Framed(const QByteArray& body) {
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    return out + body;
}

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// A connection to a host's socket that sends whatever bytes it is given.
class RawClient {
public:
    explicit RawClient(const QString& path) {
        socket_.connectToServer(path);
        connected_ = socket_.waitForConnected(10000);
    }
    bool connected() const { return connected_; }
    void send(const QByteArray& bytes) {
        socket_.write(bytes);
        while (socket_.bytesToWrite() > 0 && socket_.waitForBytesWritten(10000)) {
        }
    }
    // The next reply's body; nothing when the host closed the connection.
    std::optional<QByteArray> reply() {
        for (;;) {
            QByteArray body;
            if (wire::TakeFrame(buffer_, &body) == wire::FrameState::Complete) return body;
            if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(10000) &&
                socket_.bytesAvailable() == 0)
                return std::nullopt;
            buffer_ += socket_.readAll();
        }
    }
    // True when the host ends the connection (after any replies it sent).
    bool closedByHost() {
        while (socket_.state() == QLocalSocket::ConnectedState) {
            if (!socket_.waitForReadyRead(10000) && socket_.state() == QLocalSocket::ConnectedState)
                return false;
            socket_.readAll();
        }
        return true;
    }
    void close() { socket_.abort(); }
    // Writes straight to the socket, reading nothing meanwhile (Qt's waits
    // read too); false once the host has closed the connection.
    bool sendUnread(const QByteArray& bytes) {
        const int fd = int(socket_.socketDescriptor());
        for (qsizetype done = 0; done < bytes.size();) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 10000) <= 0) {
                stalled_ = true;  // the host stopped reading but keeps the connection
                return true;
            }
            const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            if (n > 0) done += n;
        }
        return true;
    }

private:
    QLocalSocket socket_;
    QByteArray buffer_;
    bool connected_ = false;

public:
    bool stalled_ = false;
};

// The message of an error reply; empty for any other reply.
QString ErrorReply(const QByteArray& body) {
    try {
        wire::ReadReply(body, [](wire::CborIn&, quint64, quint64) -> QVariant { return {}; });
    } catch (const AutomationError& e) {
        return e.message();
    }
    return {};
}

QByteArray Request(const QString& op, qint64 id, const QString& name) {
    return QCborValue(QCborMap{{QLatin1String("op"), op}, {QLatin1String("id"), id}, {QLatin1String("name"), name}}).toCbor();
}

class HostSafety : public ::testing::Test {
protected:
    bool StartHost() {
        drawing = test::WriteStandardDrawing(home.file("drawings"));
        QString error;
        const bool started = host.Start(kBricsCad, {drawing}, &error);
        EXPECT_TRUE(started) << error.toStdString();
        return started;
    }
    // The host answers a normal call, with its drawing as it was opened.
    void ExpectHostIntact() {
        const ObjectPtr app = host.Attach();
        const ObjectPtr doc = Obj(app, "ActiveDocument");
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->Get("Name").toString(), "poles.dxf");
        EXPECT_TRUE(doc->Get("Saved").toBool());
        const ObjectPtr pole = Obj(doc, "HandleToObject", {QString("1A0")});
        const QVariantList attributes = pole->Call("GetAttributes", {}).toList();
        ASSERT_EQ(attributes.size(), 2);
        EXPECT_EQ(RequireObject(attributes[0])->Get("textstring").toString(), "1");
    }

    test::SandboxHome home;
    test::HostProcess host;
    QString drawing;
};

// ---------------------------------------------------------------------------
// Damaged messages

TEST_F(HostSafety, DamagedRequestsGetErrorRepliesAndTheHostLivesOn) {
    ASSERT_TRUE(StartHost());
    RawClient client(host.socketPath());
    ASSERT_TRUE(client.connected());

    // {"op": "\x8e"}: a text that is not UTF-8, four times on one connection.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        client.send(Framed(Hex("a1626f70618e")));
        const std::optional<QByteArray> reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_TRUE(ErrorReply(*reply).contains("Malformed request")) << ErrorReply(*reply).toStdString();
    }
    // Whole frames whose message is cut short or is no request at all.
    const QByteArray damaged[] = {
        Hex("a3626f70"),          // map of three, cut after a key
        Hex("7a7fffffff"),        // text of 2 GiB in a 5-byte frame
        Hex("9b7fffffffffffffff"),  // array of 2^63 values
        QByteArray(300, char(0x81)) + Hex("00"),  // nested too deep
        Hex("9f00ff"),            // indefinite length
        Hex(""),                  // empty
        Hex("a1626f70"),          // key without its value
        Request("get", 0, "Name").left(10),
        QCborValue(QStringLiteral("get")).toCbor(),           // not a map
        Request("delete", 0, "Name"),                          // unknown op
        QCborValue(QCborMap{{QLatin1String("op"), QLatin1String("get")}}).toCbor(),  // no id or name
        Request("get", 0, "Name") + Hex("00"),                 // bytes after the message
    };
    for (const QByteArray& body : damaged) {
        SCOPED_TRACE(body.toHex().left(40).toStdString());
        client.send(Framed(body));
        const std::optional<QByteArray> reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_FALSE(ErrorReply(*reply).isEmpty());
    }
    // Random frames from a fixed seed: each gets its error reply.
    QRandomGenerator random(20240611);
    for (int i = 0; i < 1000; ++i) {
        QByteArray body(1 + random.bounded(64), Qt::Uninitialized);
        for (char& c : body) c = char(random.bounded(256));
        client.send(Framed(body));
        const std::optional<QByteArray> reply = client.reply();
        ASSERT_TRUE(reply) << "frame " << i << ": " << body.toHex().toStdString();
        EXPECT_FALSE(ErrorReply(*reply).isEmpty()) << body.toHex().toStdString();
    }
    // The same connection still serves a proper request.
    client.send(Framed(Request("get", 0, "Name")));
    const std::optional<QByteArray> name = client.reply();
    ASSERT_TRUE(name);
    EXPECT_EQ(ErrorReply(*name), "");
    EXPECT_EQ(wire::ReadReply(*name, {}).value(0).toString(), "BricsCAD");
    client.close();

    // A length of 4 GiB: refused before anything is kept, the connection closed.
    RawClient huge(host.socketPath());
    ASSERT_TRUE(huge.connected());
    huge.send(Hex("ffffffff") + QByteArray(1024, 'x'));
    const std::optional<QByteArray> refusal = huge.reply();
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(ErrorReply(*refusal).contains("allowed")) << ErrorReply(*refusal).toStdString();
    EXPECT_TRUE(huge.closedByHost());

    // A frame cut short by a client that goes away.
    RawClient cut(host.socketPath());
    ASSERT_TRUE(cut.connected());
    cut.send(Hex("00000064") + QByteArray(10, 'a'));
    cut.close();

    // A stream of random bytes with no frames in it.
    RawClient garbage(host.socketPath());
    ASSERT_TRUE(garbage.connected());
    QByteArray noise(8192, Qt::Uninitialized);
    for (char& c : noise) c = char(random.bounded(256));
    noise[0] = 0;  // a length below the limit, so the host reads on
    garbage.send(noise);
    garbage.close();

    ExpectHostIntact();
    ASSERT_FALSE(HasFailure());
}

// A host stand-in in a thread that answers each connection's first request
// with the given bytes.
class FakeHost {
public:
    explicit FakeHost(QList<QByteArray> replies) : replies_(std::move(replies)) {
        path_ = dir_.path() + "/fake";
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path_);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listen_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeHost() {
        thread_.join();
        ::close(listen_);
    }
    QString path() const { return path_; }

private:
    void serve() {
        for (const QByteArray& reply : std::as_const(replies_)) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20000) != 1) return;
            const int connection = ::accept(listen_, nullptr, nullptr);
            if (connection < 0) return;
            // The request's length, then the request itself.
            char head[4];
            if (::recv(connection, head, 4, MSG_WAITALL) == 4) {
                QByteArray body(qFromBigEndian<quint32>(head), Qt::Uninitialized);
                ::recv(connection, body.data(), size_t(body.size()), MSG_WAITALL);
                ::send(connection, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            }
            // Wait for the client to go before the next connection.
            char sink[256];
            pollfd c{connection, POLLIN, 0};
            while (::poll(&c, 1, 20000) == 1 && ::recv(connection, sink, sizeof sink, 0) > 0) {
            }
            ::close(connection);
        }
    }

    QTemporaryDir dir_;
    QString path_;
    int listen_ = -1;
    QList<QByteArray> replies_;
    std::thread thread_;
};

// Serves each case's reply over a connection of its own and checks the case
// on that connection's root object.
template <typename Case, size_t N, typename Check>
void ForEachReply(const Case (&cases)[N], Check check) {
    QList<QByteArray> replies;
    for (const Case& c : cases) replies << c.reply;
    FakeHost fake(replies);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        check(c, AttachSocket(fake.path(), "Fake.Host.1"));
    }
}

TEST(HostSafetyClient, DamagedRepliesAreErrorsNotCrashes) {
    struct Case {
        const char* what;
        QByteArray reply;
        const char* error;
    };
    const Case cases[] = {
        {"cut short", Framed(Hex("826172")), "Malformed reply"},
        {"an indefinite length", Framed(Hex("8261729f00ff")), "Malformed reply"},
        {"2^60 values", Framed(Hex("8261729b1000000000000000")), "Malformed reply"},
        {"nested too deep", Framed(Hex("826172") + QByteArray(500, char(0x81)) + Hex("00")), "Malformed reply"},
        {"an unknown shape", Framed(Hex("826172d9ee4982011a7fffffff")), "Malformed reply"},
        {"a shape far ahead", Framed(Hex("826172d9ee4b84011a7fffffff614181614b")), "Malformed reply"},
        {"a float cut short", Framed(Hex("826172fa00")), "Malformed reply"},
        {"an unknown kind", Framed(Hex("826178f6")), "Malformed reply"},
        {"4 GiB announced", Hex("ffffffff") + QByteArray(64, 'x'), "allowed"},
        {"an error reply", Framed(Hex("826165696e6f7420686572652e")), "not here."},
    };
    ForEachReply(cases, [&](const Case& c, const ObjectPtr& app) {
        const QString error = ErrorOf([&] { app->Get("Name"); });
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
    });
}

QByteArray ChunkFrame(const cadapi::BlockBatch& chunk) {
    QByteArray body;
    wire::CborOut w(body);
    w.array(2);
    w.text(QStringLiteral("c"));
    cadapi::WriteBlockChunk(w, chunk);
    return Framed(body);
}

TEST(HostSafetyClient, DamagedChunksAreErrorsAndAnOlderHostIsNoReader) {
    cadapi::BlockBatch good;
    good.count = 2;
    good.layers = {"UTT-A"};
    good.entries.push_back({1, 0, -1, 0, false, 0, 0, "1A", ""});
    cadapi::BlockBatch badLayer = good;
    badLayer.entries[0].layer = 3;
    cadapi::BlockBatch badText = good;
    badText.tagNames = {"NR"};
    badText.entries[0].hasAttributes = true;
    badText.entries[0].attrEnd = 1;
    badText.attrTags = {0};
    badText.attrTexts = {"K1"};
    QByteArray cut = ChunkFrame(badText);
    cut[cut.size() - 4] = char(3);  // the text length, one past the texts

    struct Case {
        const char* what;
        QByteArray reply;
        const char* error;  // nullptr: ReadBlocks gives false
        int chunks;
    };
    const auto reply = [](const QCborArray& a) { return Framed(QCborValue(a).toCbor()); };
    const Case cases[] = {
        {"an older host", reply({"e", "Unknown name: AcadSelectionSet.ReadBlocks"}), nullptr, 0},
        {"a layer past its dictionary", ChunkFrame(badLayer), "Malformed reply", 0},
        {"a text past its buffer", cut, "Malformed reply", 0},
        {"an error after a chunk", ChunkFrame(good) + reply({"e", "the drawing was closed"}),
         "the drawing was closed", 1},
        {"the same chunk twice", ChunkFrame(good) + ChunkFrame(good), "Malformed reply", 1},
        {"chunks that end early", ChunkFrame(good) + reply({"r", 5}), "end at entity 2", 1},
    };
    ForEachReply(cases, [&](const Case& c, const ObjectPtr& app) {
        int chunks = 0;
        bool read = false;
        const QString error = ErrorOf([&] {
            read = cadapi::SetBlockReader(app).ReadBlocks({"UTT-", {}, 100}, [&](const cadapi::BlockBatch&) {
                ++chunks;
                return true;
            });
        });
        if (c.error)
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        else
            EXPECT_TRUE(error.isEmpty() && !read) << error.toStdString();
        EXPECT_EQ(chunks, c.chunks);
    });
}

TEST(HostSafetyClient, StreamedRepliesReachTheSinkChunkByChunk) {
    const auto frame = [](const QCborArray& a) { return Framed(QCborValue(a).toCbor()); };
    enum class Sink { Take, StopAtFirst, RefuseFirst, CallMeanwhile };
    struct Case {
        const char* what;
        QByteArray reply;
        Sink sink;
        QList<QByteArray> chunks;  // as the sink got them, in hex
        const char* error;         // nullptr: no error
        bool streamed;
        qint64 result;
    };
    const Case cases[] = {
        {"two chunks and the reply", frame({"c", 1}) + frame({"c", "two"}) + frame({"r", 7}), Sink::Take,
         {"01", "6374776f"}, nullptr, true, 7},
        {"no chunk at all", frame({"r", 0}), Sink::Take, {}, nullptr, true, 0},
        {"a member the host does not know", frame({"e", "Unknown name: AcadApplication.Stream"}), Sink::Take, {},
         nullptr, false, 0},
        {"another error", frame({"e", "Unknown name: AcadApplication.Other"}), Sink::Take, {}, "Other", false, 0},
        {"the sink stops", frame({"c", 1}) + frame({"c", 2}) + frame({"r", 7}), Sink::StopAtFirst, {"01"}, nullptr,
         true, 7},
        {"the sink refuses a chunk", frame({"c", 1}) + frame({"r", 7}), Sink::RefuseFirst, {"01"},
         "connection is closed", false, 0},
        {"a call from the sink", frame({"c", 1}) + frame({"r", 7}), Sink::CallMeanwhile, {"01"},
         "still sending a streamed reply", false, 0},
        {"a chunk frame of three", frame({"c", 1, 2}) + frame({"r", 7}), Sink::Take, {}, "Malformed reply", false,
         0},
        {"an error after a chunk", frame({"c", 1}) + frame({"e", "the drawing was closed"}), Sink::Take, {"01"},
         "the drawing was closed", false, 0},
    };
    ForEachReply(cases, [&](const Case& c, const ObjectPtr& app) {
        auto* streaming = dynamic_cast<StreamingObject*>(app.data());
        ASSERT_TRUE(streaming);
        QList<QByteArray> chunks;
        bool streamed = false;
        QVariant result;
        const QString error = ErrorOf([&] {
            streamed = streaming->CallStreamed("Stream", {}, [&](QByteArrayView chunk) {
                chunks << chunk.toByteArray().toHex();
                switch (c.sink) {
                    case Sink::Take:
                        return true;
                    case Sink::StopAtFirst:
                        return false;
                    case Sink::RefuseFirst:
                        throw wire::MalformedMessage("a chunk the sink cannot read");
                    case Sink::CallMeanwhile:
                        app->Get("Name");
                        return true;
                }
                return true;
            }, &result);
        });
        if (c.error)
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        else
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(streamed, c.streamed);
        EXPECT_EQ(chunks, c.chunks);
        if (c.streamed) {
            EXPECT_EQ(result.toLongLong(), c.result);
        }
    });
}

// ---------------------------------------------------------------------------
// The running-object folder and other users

struct RotOverride {
    explicit RotOverride(const QString& dir)
        : saved(qgetenv("VANTORA_ROT_DIR")), had(qEnvironmentVariableIsSet("VANTORA_ROT_DIR")) {
        qputenv("VANTORA_ROT_DIR", QFile::encodeName(dir));
    }
    ~RotOverride() {
        if (had)
            qputenv("VANTORA_ROT_DIR", saved);
        else
            qunsetenv("VANTORA_ROT_DIR");
    }
    QByteArray saved;
    bool had;
};

mode_t ModeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// The folder is refused by the client, by a host's registration and by
// cadhost itself, each naming it, and is left as it was.
void ExpectRefused(const QString& dir, const char* reason) {
    SCOPED_TRACE(dir.toStdString());
    const RotOverride rot(dir);
    const mode_t before = ModeOf(dir);
    QString error;
    EXPECT_FALSE(CheckRotDirectory(true, &error));
    EXPECT_TRUE(error.contains(dir) && error.contains(reason)) << error.toStdString();
    const QString attach = ErrorOf([] { Attach(kBricsCad); });
    EXPECT_TRUE(attach.contains(dir) && attach.contains(reason)) << attach.toStdString();
    EXPECT_TRUE(RegisteredProgIds().isEmpty());
    QString output;
    EXPECT_NE(test::RunCadHost({"--headless", "--progid", kBricsCad}, &output), 0);
    EXPECT_TRUE(output.contains(dir) && output.contains(reason)) << output.toStdString();
    EXPECT_EQ(ModeOf(dir), before);
    EXPECT_FALSE(QFileInfo::exists(dir + "/" + kBricsCad));
}

TEST(HostSafetyFolder, OnlyTheUsersOwnPrivateFolderIsUsed) {
    QTemporaryDir base;
    // Open to everyone, sticky or not.
    const QString open = base.path() + "/open";
    QDir().mkdir(open);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    ExpectRefused(open, "0777");
    const QString sticky = base.path() + "/sticky";
    QDir().mkdir(sticky);
    ::chmod(QFile::encodeName(sticky).constData(), 01777);
    ExpectRefused(sticky, "1777");
    EXPECT_EQ(ModeOf(sticky), mode_t(01777));
    // A link, even to a proper folder.
    const QString target = base.path() + "/target";
    QDir().mkdir(target);
    ::chmod(QFile::encodeName(target).constData(), 0700);
    const QString link = base.path() + "/link";
    ASSERT_TRUE(QFile::link(target, link));
    ExpectRefused(link, "symbolic link");
    // Not a folder at all.
    const QString file = base.path() + "/file";
    test::writeFile(file, "x");
    ExpectRefused(file, "not a folder");

    // A missing folder is made, mode 0700, and used.
    const QString fresh = base.path() + "/new/rot";
    {
        const RotOverride rot(fresh);
        QString error;
        EXPECT_TRUE(CheckRotDirectory(true, &error)) << error.toStdString();
        EXPECT_EQ(ModeOf(fresh), mode_t(0700));
    }
    // Without an override or a runtime folder, the user's own under /tmp.
    {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const bool hadRot = qEnvironmentVariableIsSet("VANTORA_ROT_DIR");
        const QByteArray rot = qgetenv("VANTORA_ROT_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("VANTORA_ROT_DIR");
        EXPECT_EQ(RotDirectory(), QString("/tmp/vantora-rot-%1").arg(::getuid()));
        if (hadRuntime) qputenv("XDG_RUNTIME_DIR", runtime);
        if (hadRot) qputenv("VANTORA_ROT_DIR", rot);
    }
}

TEST(HostSafetyFolder, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    QTemporaryDir base;
    const QString theirs = base.path() + "/theirs";
    QDir().mkdir(theirs);
    ::chmod(QFile::encodeName(theirs).constData(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kNobody, kNobody), 0);
    ExpectRefused(theirs, "another user");
}

TEST_F(HostSafety, AConnectionFromAnotherUserIsDropped) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    ASSERT_TRUE(StartHost());
    // Let the other user reach the socket, as a mistaken set-up might: the
    // host's own check is what stops it.
    ::chmod(QFile::encodeName(host.rotDir()).constData(), 0711);
    ::chmod(QFile::encodeName(host.socketPath()).constData(), 0777);
    const QByteArray path = QFile::encodeName(host.socketPath());
    const QByteArray frame = Framed(Request("get", 0, "Name"));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As nobody: 0 when the host hangs up without a word, 1 when it
        // answers, 2 when the socket could not be reached.
        ::alarm(30);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
        ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
        char reply[64];
        const ssize_t got = ::recv(fd, reply, sizeof reply, 0);
        ::_exit(got > 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::chmod(QFile::encodeName(host.rotDir()).constData(), 0700);
    ExpectHostIntact();
}

TEST(HostSafetyClient, AHostOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a host as another user";
    // nobody's own folder under /tmp, which it can reach.
    QTemporaryDir theirs;
    ASSERT_EQ(::chown(QFile::encodeName(theirs.path()).constData(), kNobody, kNobody), 0);
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VANTORA_ROT_DIR", theirs.path());
    env.insert("HOME", theirs.path());
    env.remove("XDG_RUNTIME_DIR");
    other.setProcessEnvironment(env);
    other.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", CADHOST_PATH, "--headless",
                            "--progid", kBricsCad});
    ASSERT_TRUE(other.waitForStarted(30000));
    QByteArray out;
    while (!out.contains('\n') && other.waitForReadyRead(30000)) out += other.readAllStandardOutput();
    ASSERT_TRUE(out.startsWith("ready ")) << out.toStdString() << other.readAllStandardError().toStdString();

    const QString socket = theirs.path() + "/" + kBricsCad;
    const QString error = ErrorOf([&] { AttachSocket(socket, kBricsCad); });
    EXPECT_TRUE(error.contains("another user") && error.contains(socket)) << error.toStdString();
    {
        const RotOverride rot(theirs.path());
        const QString attach = ErrorOf([] { Attach(kBricsCad); });
        EXPECT_TRUE(attach.contains("another user")) << attach.toStdString();
    }
    other.kill();
    other.waitForFinished(30000);
    ::chown(QFile::encodeName(theirs.path()).constData(), 0, 0);
}

TEST(HostSafetyProgId, OnlyPlainDottedNames) {
    for (const char* good : {"BricscadApp.AcadApplication.25.0", "ZWCAD+.Application.2015", "Gcad.Application.20",
                             "AutoCAD.Application.24", "Word.Document.6"}) {
        QString why;
        EXPECT_TRUE(IsValidProgId(good, &why)) << good << ": " << why.toStdString();
    }
    for (const char* bad : {"", "../../x", "a/b", "a\\b", "a b", "a\nb", "a\tb", ".hidden", "x.", "a..b",
                            "1Program.Class", "Program_Class.1", "Program-Class.1",
                            "A23456789.123456789.123456789.1234567890"}) {
        QString why;
        EXPECT_FALSE(IsValidProgId(bad, &why)) << bad;
        EXPECT_FALSE(why.isEmpty());
    }
}

TEST(HostSafetyProgId, CadHostRefusesAPathAsProgId) {
    test::SandboxHome home;
    QTemporaryDir rotBase;
    const RotOverride rot(rotBase.path() + "/rot");
    for (const QStringList& args : {QStringList{"--register", "--progid", "../../x"},
                                    QStringList{"--unregister", "--progid", "a/b"},
                                    QStringList{"--headless", "--progid", "../../x"},
                                    QStringList{"--headless", "--progid", "Bricscad App.1"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QString output;
        EXPECT_EQ(test::RunCadHost(args, &output), 2);
        EXPECT_TRUE(output.contains(args[2]) && output.contains("not a valid ProgID")) << output.toStdString();
    }
    reg::Registry registry;
    EXPECT_FALSE(registry.keyExists(reg::Hive::ClassesRoot, "../../x"));
    EXPECT_FALSE(QFileInfo::exists(rotBase.path() + "/x"));
    EXPECT_FALSE(QFileInfo::exists(rotBase.path() + "/rot"));
    // The client does not look for one either.
    EXPECT_TRUE(ErrorOf([] { Attach("../../x"); }).contains("not a ProgID"));
}

// ---------------------------------------------------------------------------
// One host per ProgID

TEST_F(HostSafety, ASecondHostDoesNotTakeAServedProgId) {
    ASSERT_TRUE(StartHost());
    const QString other = test::WriteStandardDrawing(home.file("other"), "other.dxf");
    struct stat before {};
    ::lstat(QFile::encodeName(host.socketPath()).constData(), &before);

    QString output;
    const int code = test::RunCadHost({"--headless", "--progid", kBricsCad, other}, &output);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.contains(kBricsCad) && output.contains("already served")) << output.toStdString();
    struct stat after {};
    ::lstat(QFile::encodeName(host.socketPath()).constData(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    ExpectHostIntact();

    // A host that died leaves its socket; the next one takes its place.
    host.Kill();
    ASSERT_TRUE(QFileInfo::exists(host.socketPath()));
    QProcess next;
    next.start(CADHOST_PATH, {"--headless", "--progid", kBricsCad, other});
    ASSERT_TRUE(next.waitForStarted(30000));
    QByteArray out;
    while (!out.contains('\n') && next.waitForReadyRead(30000)) out += next.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith("ready ")) << out.toStdString() << next.readAllStandardError().toStdString();
    EXPECT_EQ(Obj(Attach(kBricsCad), "ActiveDocument")->Get("Name").toString(), "other.dxf");
    next.kill();
    next.waitForFinished(30000);
}

// ---------------------------------------------------------------------------
// What the drawing refuses

TEST_F(HostSafety, SaveOverAFileChangedOnDiskIsRefused) {
    ASSERT_TRUE(StartHost());
    const ObjectPtr doc = Obj(host.Attach(), "ActiveDocument");
    RequireObject(Obj(doc, "HandleToObject", {QString("1A0")})->Call("GetAttributes", {}).toList().value(0))
        ->Put("textstring", QString("7"));
    // Someone else's edit, with a new size so that it shows whatever the clock.
    QList<test::FixtureEntity> entities = test::StandardEntities();
    entities[1].attributes[0].second = "theirs";
    const QByteArray theirs = test::FixtureDxf(entities, test::StandardApps());
    test::writeFile(drawing, theirs);

    const QString error = ErrorOf([&] { doc->Call("Save", {}); });
    EXPECT_TRUE(error.contains("changed on disk")) << error.toStdString();
    EXPECT_EQ(test::readFile(drawing), theirs);
    EXPECT_FALSE(doc->Get("Saved").toBool());
}

TEST_F(HostSafety, RefusedTextIsAnErrorAndChangesNothing) {
    ASSERT_TRUE(StartHost());
    const ObjectPtr doc = Obj(host.Attach(), "ActiveDocument");
    const ObjectPtr pole = Obj(doc, "HandleToObject", {QString("1A0")});
    const ObjectPtr nr = RequireObject(pole->Call("GetAttributes", {}).toList().value(0));
    for (const QString& text : {QString("1\n0\nLINE"), QString("a\rb"), QString(70000, 'x')}) {
        const QString error = ErrorOf([&] { nr->Put("textstring", text); });
        EXPECT_FALSE(error.isEmpty());
    }
    const QString xdata = ErrorOf([&] {
        pole->Call("setxdata", {QVariantList{1001, 1000}, QVariantList{QString("VANTORA"), QString("a\nb")}});
    });
    EXPECT_FALSE(xdata.isEmpty());
    ExpectHostIntact();
    QVariantList out;
    const ObjectPtr again = Obj(Obj(host.Attach(), "ActiveDocument"), "HandleToObject", {QString("1A0")});
    again->Call("getxdata", {QString("VANTORA")}, &out);
    EXPECT_EQ(out.value(1).toList().value(1).toString(), "id-1");
}

}  // namespace

// ---------------------------------------------------------------------------
// Clients that stop reading

namespace {

// A drawing whose whole selection streams far more than the host may run
// ahead of a reader: the host has to wait for a reader that stops.
QList<test::FixtureEntity> BulkyEntities() {
    QList<test::FixtureEntity> entities;
    const QString text(1000, QChar('x'));
    for (int i = 0; i < 4000; ++i) {
        test::FixtureEntity e;
        e.handle = QString::number(0x1000 + i, 16).toUpper();
        e.layer = "UTT-POLE";
        e.block = "SLUP";
        e.x = i;
        e.attributes = {{"A", text}, {"B", text}, {"C", text}};
        entities << e;
    }
    return entities;
}

// The id of the object a raw reply holds as its result.
qint64 ObjectIdOf(const QByteArray& body, qint64* shapes) {
    qint64 id = -1;
    wire::ObjectReader read;
    read = [&](wire::CborIn& in, quint64 tag, quint64 items) -> QVariant {
        const wire::ObjectParts parts = wire::ReadObjectParts(
            in, tag, items, *shapes, [&](qint64, const QString&, const QStringList&) { ++*shapes; }, read);
        if (id < 0) id = parts.id;
        return {};
    };
    wire::ReadReply(body, read);
    return id;
}

QByteArray Call(qint64 id, const QString& name, const QVariantList& args) {
    QCborArray encoded;
    for (const QVariant& a : args) encoded << wire::Encode(a, [](const ObjectPtr&) { return QCborValue(); });
    return QCborValue(QCborMap{{QLatin1String("op"), QLatin1String("call")},
                               {QLatin1String("id"), id},
                               {QLatin1String("name"), name},
                               {QLatin1String("args"), encoded}})
        .toCbor();
}

}  // namespace

class HostStalledReaders : public HostSafety {
protected:
    bool StartBulky() {
        const QString path = home.file("bulky.dxf");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write(test::FixtureDxf(BulkyEntities()));
        f.close();
        QString error;
        const bool started = host.Start(kBricsCad, {path}, &error);
        EXPECT_TRUE(started) << error.toStdString();
        return started;
    }
    // A request for the whole drawing's blocks in chunks, sent by a raw
    // client that then reads nothing.
    bool StartStream(RawClient& client) {
        qint64 shapes = 0;
        const auto object = [&](const QByteArray& request) -> qint64 {
            client.send(Framed(request));
            const std::optional<QByteArray> reply = client.reply();
            return reply ? ObjectIdOf(*reply, &shapes) : -1;
        };
        const qint64 doc = object(Request("get", 0, "ActiveDocument"));
        const qint64 sets = doc > 0 ? object(Request("get", doc, "SelectionSets")) : -1;
        const qint64 set = sets > 0 ? object(Call(sets, "Add", {QString("BULK")})) : -1;
        if (set <= 0) return false;
        const QVariantList zero{0.0, 0.0, 0.0};
        client.send(Framed(Call(set, "Select", {5, zero, zero})));
        if (!client.reply()) return false;
        client.send(Framed(Call(set, cadapi::kReadBlocks, cadapi::BlockRequestArgs({"UTT-", {}, 64}))));
        return true;
    }
};

TEST_F(HostStalledReaders, OthersAreServedWhileAStreamWaitsForItsReader) {
    ASSERT_TRUE(StartBulky());
    const ObjectPtr app = host.Attach();
    const ObjectPtr doc = Obj(app, "ActiveDocument");
    const ObjectPtr set = Obj(Obj(doc, "SelectionSets"), "Add", {QString("ORB")});
    set->Call("Select", {5, QVariantList{0.0, 0.0, 0.0}, QVariantList{0.0, 0.0, 0.0}});
    cadapi::SetBlockReader reader(set);
    qsizetype entries = 0;
    int chunks = 0;
    std::optional<QString> othersName;
    const bool read = reader.ReadBlocks({"UTT-", {}, 64}, [&](const cadapi::BlockBatch& chunk) {
        entries += qsizetype(chunk.entries.size());
        // The reader stops at its first chunk while another client asks.
        if (chunks++ == 0) {
            RawClient other(host.socketPath());
            other.send(Framed(Request("get", 0, "Name")));
            if (const std::optional<QByteArray> reply = other.reply()) othersName = ErrorReply(*reply);
        }
        return true;
    });
    ASSERT_TRUE(othersName.has_value()) << "the other client was not served while the stream waited";
    EXPECT_TRUE(othersName->isEmpty()) << othersName->toStdString();
    // The stream goes on once its reader reads again.
    EXPECT_TRUE(read);
    EXPECT_EQ(entries, 4000);
    EXPECT_EQ(Obj(app, "ActiveDocument")->Get("Name").toString(), "bulky.dxf");
}

TEST_F(HostStalledReaders, AClientThatSendsWhileItsStreamWaitsIsDroppedAtTheBound) {
    ASSERT_TRUE(StartBulky());
    RawClient flooder(host.socketPath());
    ASSERT_TRUE(StartStream(flooder));
    // Lengths no request may have: nothing of it can be a request to stop.
    const QByteArray block(1 << 20, char(0xFF));
    qint64 sent = 0;
    bool connected = true;
    while (sent < qint64(256) << 20 && !flooder.stalled_ && (connected = flooder.sendUnread(block)))
        sent += block.size();
    EXPECT_FALSE(connected) << "still connected after " << sent << " bytes";
    EXPECT_GT(sent, qint64(wire::kMaxFrameSize));
    // The others are served as before.
    RawClient other(host.socketPath());
    other.send(Framed(Request("get", 0, "Name")));
    const std::optional<QByteArray> reply = other.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(ErrorReply(*reply), "");
}
