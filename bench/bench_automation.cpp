// Reads every block reference of a large drawing through the automation
// interface (layer, handle, name, attributes, extended data), in-process and
// from a headless cadhost, and prints the milliseconds of each step; then
// the whole selection from cadhost in chunks (ReadBlocks), with the bytes
// that crossed the socket and the peak memory of both processes.

#include "cadhost/model/LocalModel.h"
#include "cadapi/BlockBatch.h"
#include "cadapi/SetBlockReader.h"
#include "platform/automation/Rot.h"
#include "tests/automation/DxfFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include <unistd.h>

using namespace vantora;
using namespace vantora::automation;
using namespace vantora::cadapi;

namespace {

struct Totals {
    qint64 attributes = 0, xdata = 0, chars = 0;
};

ObjectPtr Obj(const ObjectPtr& on, const QString& member, const QVariantList& args = {}) {
    return ToObject(on->Invoke(member, args));
}

// What a client does with a selection of blocks: every readable property.
Totals ReadAll(const ObjectPtr& doc, int* count) {
    const ObjectPtr set = Obj(Obj(doc, "SelectionSets"), "Add", {QStringLiteral("BENCH")});
    set->Call("Select", {5, QVariantList{0.0, 0.0, 0.0, 0.0}, QVariantList{0.0, 0.0, 0.0, 0.0},
                         QVariantList{0}, QVariantList{QStringLiteral("INSERT")}});
    Totals t;
    *count = set->Get("count").toInt();
    for (int i = 0; i < *count; ++i) {
        const ObjectPtr e = Obj(set, "Item", {i});
        t.chars += e->Get("layer").toString().size() + e->Get("handle").toString().size() +
                   e->Get("Name").toString().size();
        for (const QVariant& a : e->Call("GetAttributes", {}).toList()) {
            const ObjectPtr attr = ToObject(a);
            t.chars += attr->Get("tagstring").toString().size() +
                       attr->Get("textstring").toString().size();
            ++t.attributes;
        }
        QVariantList out;
        e->Call("getxdata", {QStringLiteral("VANTORA"), QVariant(), QVariant()}, &out);
        t.xdata += out.value(0).toList().size();
    }
    set->Call("Delete", {});
    return t;
}

void Report(const char* what, qint64 ms) {
    std::printf("%-44s %8lld ms\n", what, static_cast<long long>(ms));
}

// A number from /proc/PID/FILE after "key:" (kB in status, bytes in io).
qint64 ProcValue(qint64 pid, const char* file, const char* key) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// User and system CPU time of the process so far, in milliseconds.
qint64 CpuMs(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // Fields after the command name, which may hold spaces: utime and stime are 14 and 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

// Starts a new peak resident size for the process (Linux: clear_refs 5).
void ResetPeak(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

struct Sides {
    qint64 client = 0, host = 0;
};

// The whole selection through ReadBlocks, as the drawing import takes it.
void ReadInChunks(const ObjectPtr& doc, qint64 hostPid, const QString& prefix, const QString& application) {
    const ObjectPtr set = Obj(Obj(doc, "SelectionSets"), "Add", {QStringLiteral("CHUNKS")});
    set->Call("Select", {5, QVariantList{0.0, 0.0, 0.0, 0.0}, QVariantList{0.0, 0.0, 0.0, 0.0}});
    SetBlockReader reader(set);
    const qint64 self = QCoreApplication::applicationPid();
    const Sides bytesBefore{ProcValue(self, "io", "rchar"), ProcValue(hostPid, "io", "wchar")};
    ResetPeak(self);
    ResetPeak(hostPid);
    const Sides rssBefore{ProcValue(self, "status", "VmRSS"), ProcValue(hostPid, "status", "VmRSS")};
    const Sides cpuBefore{CpuMs(self), CpuMs(hostPid)};
    qint64 entries = 0, attributes = 0, chunks = 0, counted = 0, described = 0, chars = 0;
    QElapsedTimer timer;
    timer.start();
    const bool ok = reader.ReadBlocks({prefix, application, 4096}, [&](const BlockBatch& c) {
        ++chunks;
        counted += c.count;
        entries += qint64(c.entries.size());
        attributes += qint64(c.attrTags.size());
        for (const BlockBatch::Entry& e : c.entries) {
            described += e.description.isEmpty() ? 0 : 1;
            chars += e.handle.size();
        }
        for (const QString& t : c.attrTexts) chars += t.size();
        return true;
    });
    const qint64 ms = timer.elapsed();
    if (!ok) {
        std::fprintf(stderr, "ReadBlocks: the host cannot read the set this way\n");
        return;
    }
    Report("remote: ReadBlocks, whole selection", ms);
    const Sides cpuAfter{CpuMs(self), CpuMs(hostPid)};
    std::printf("  CPU: client %lld ms, host %lld ms\n", static_cast<long long>(cpuAfter.client - cpuBefore.client),
                static_cast<long long>(cpuAfter.host - cpuBefore.host));
    const Sides bytesAfter{ProcValue(self, "io", "rchar"), ProcValue(hostPid, "io", "wchar")};
    const Sides peak{ProcValue(self, "status", "VmHWM"), ProcValue(hostPid, "status", "VmHWM")};
    std::printf("  %lld entities in %lld chunks, %lld listed, %lld attributes, %lld descriptions\n",
                static_cast<long long>(counted), static_cast<long long>(chunks), static_cast<long long>(entries),
                static_cast<long long>(attributes), static_cast<long long>(described));
    std::printf("  bytes: host wrote %.1f MB, client read %.1f MB\n", (bytesAfter.host - bytesBefore.host) / 1e6,
                (bytesAfter.client - bytesBefore.client) / 1e6);
    std::printf("  resident: client %lld -> peak %lld MiB, host %lld -> peak %lld MiB\n",
                static_cast<long long>(rssBefore.client / 1024), static_cast<long long>(peak.client / 1024),
                static_cast<long long>(rssBefore.host / 1024), static_cast<long long>(peak.host / 1024));
    set->Call("Delete", {});
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    // "remote" as the second argument leaves out the in-process run (for profiling the host);
    // a third argument is a drawing of telecom blocks to read instead of the generated one
    // ("UTT-" layers, OrbCADTeryt descriptions, as bench_dxf generate writes it).
    // "chunks" leaves out both per-object runs (for profiling ReadBlocks).
    const bool chunksOnly = argc > 2 && std::strcmp(argv[2], "chunks") == 0;
    const bool inProcess = !(argc > 2 && std::strcmp(argv[2], "remote") == 0) && !chunksOnly;
    const QString given = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QTemporaryDir dir;
    qputenv("VANTORA_ROT_DIR", dir.filePath("rot").toUtf8());

    QString path = given;
    if (given.isEmpty()) {
        QList<test::FixtureEntity> entities;
        entities.reserve(n);
        for (int i = 0; i < n; ++i)
            entities.append({QString::number(0x1000 + i, 16).toUpper(),
                             "INSERT",
                             QStringLiteral("POLE%1").arg(i % 7),
                             "SLUP",
                             double(i),
                             double(i % 100),
                             {{"NR", QString::number(i)}, {"TYP", "A"}},
                             "VANTORA",
                             {{1000, QStringLiteral("id-%1").arg(i)}, {1070, QString::number(i % 30000)}}});
        path = dir.filePath("bench.dxf");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(test::FixtureDxf(entities, {"ACAD", "VANTORA"}));
        f.close();
        std::printf("%d block references, 2 attributes and 2 extended-data items each\n", n);
    } else {
        std::printf("%s\n", qPrintable(given));
    }
    std::printf("drawing: %.1f MB\n", QFileInfo(path).size() / 1e6);

    QElapsedTimer timer;
    int count = 0;
    bool ok = true;
    if (inProcess) {
        timer.start();
        auto local = QSharedPointer<LocalApplication>::create(Family::BricsCad, false);
        const ObjectPtr doc = local->OpenDocument(path);
        Report("in-process: open", timer.restart());
        const Totals t = ReadAll(doc, &count);
        Report("in-process: select all + read every property", timer.elapsed());
        ok = ok && (!given.isEmpty() || (count == n && t.attributes == 2 * n));
    }

    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(CADHOST_PATH),
               {"--headless", "--progid", "BricscadApp.AcadApplication.25.0", path});
    timer.restart();
    if (!host.waitForStarted() || !host.waitForReadyRead(600000)) {
        std::fprintf(stderr, "cadhost did not start\n");
        return 1;
    }
    Report("cadhost: start and open", timer.restart());
    std::printf("  host resident with the drawing open: %lld MiB\n",
                static_cast<long long>(ProcValue(host.processId(), "status", "VmRSS") / 1024));
    {
        const ObjectPtr remote = Attach("BricscadApp.AcadApplication.25.0");
        const ObjectPtr doc = Obj(remote, "ActiveDocument");
        // In chunks first: the peaks it reports are its own.
        if (given.isEmpty())
            ReadInChunks(doc, host.processId(), QStringLiteral("POLE"), QStringLiteral("VANTORA"));
        else
            ReadInChunks(doc, host.processId(), QStringLiteral("UTT-"), QStringLiteral("OrbCADTeryt"));
        if (!chunksOnly) {
            timer.restart();
            const Totals t = ReadAll(doc, &count);
            Report("remote: select all + read every property", timer.elapsed());
            ok = ok && (!given.isEmpty() || (count == n && t.attributes == 2 * n && t.xdata == 3 * n));
        }
    }
    host.kill();
    host.waitForFinished();
    if (!ok) std::fprintf(stderr, "wrong counts read\n");
    return ok ? 0 : 1;
}
