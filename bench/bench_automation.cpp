// Reads every block reference of a large drawing through the automation
// interface (layer, handle, name, attributes, extended data), in-process and
// from a headless cadhost, and prints the milliseconds of each step.

#include "cadhost/model/LocalModel.h"
#include "platform/automation/Rot.h"
#include "tests/automation/DxfFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace vantora;
using namespace vantora::automation;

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    // "remote" as the second argument leaves out the in-process run (for profiling the host).
    const bool inProcess = !(argc > 2 && std::strcmp(argv[2], "remote") == 0);
    QTemporaryDir dir;
    qputenv("VANTORA_ROT_DIR", dir.filePath("rot").toUtf8());

    QList<test::FixtureEntity> entities;
    entities.reserve(n);
    for (int i = 0; i < n; ++i)
        entities.append(
            {QString::number(0x1000 + i, 16).toUpper(),
             "INSERT",
             QStringLiteral("POLE%1").arg(i % 7),
             "SLUP",
             double(i),
             double(i % 100),
             {{"NR", QString::number(i)}, {"TYP", "A"}},
             "VANTORA",
             {{1000, QStringLiteral("id-%1").arg(i)}, {1070, QString::number(i % 30000)}}});
    const QString path = dir.filePath("bench.dxf");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(test::FixtureDxf(entities, {"ACAD", "VANTORA"}));
    f.close();
    std::printf("%d block references, 2 attributes and 2 extended-data items each\n", n);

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
        ok = ok && count == n && t.attributes == 2 * n;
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
    {
        const ObjectPtr remote = Attach("BricscadApp.AcadApplication.25.0");
        const ObjectPtr doc = Obj(remote, "ActiveDocument");
        timer.restart();
        const Totals t = ReadAll(doc, &count);
        Report("remote: select all + read every property", timer.elapsed());
        ok = ok && count == n && t.attributes == 2 * n && t.xdata == 3 * n;
    }
    host.kill();
    host.waitForFinished();
    if (!ok) std::fprintf(stderr, "wrong counts read\n");
    return ok ? 0 : 1;
}
