// cadhost as a program: its command line, server registration and
// conversion, and its ProgID families against the product catalogue.

#include "HostProcess.h"

#include "DxfFixture.h"
#include "cadhost/CadHost.h"
#include "cadlink/OrbCadConst.h"
#include "dxf/Drawing.h"
#include "cadapi/Family.h"
#include "platform/registry/Registry.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

using namespace vantora;

namespace {

TEST(CadHost, CommandLine) {
    struct Case {
        QStringList args;
        bool ok;
        QString progId;
        bool headless;
        QStringList files;
    };
    // The first three cases accept: no arguments give the default ProgID without headless mode,
    // and arguments that are not options become files; the last four must be rejected.
    const Case cases[] = {
        {{}, true, cadhost::kDefaultProgId, false, {}},
        {{"--headless", "a.dxf", "b.dxf"}, true, cadhost::kDefaultProgId, true, {"a.dxf", "b.dxf"}},
        {{"--progid", "ZWCAD.Application.16", "--headless"},
         true,
         "ZWCAD.Application.16",
         true,
         {}},
        {{"--progid"}, false, {}, false, {}},
        {{"--register", "--unregister"}, false, {}, false, {}},
        {{"--convert", "in.dxf"}, false, {}, false, {}},
        {{"--window-size", "3"}, false, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        cadhost::Options o;
        QString error;
        EXPECT_EQ(cadhost::ParseArguments(c.args, &o, &error), c.ok) << error.toStdString();
        // Rejected cases check only the return value, as the options may be partly filled.
        if (!c.ok) continue;
        EXPECT_EQ(o.progId, c.progId);
        EXPECT_EQ(o.headless, c.headless);
        EXPECT_EQ(o.files, c.files);
    }
}

TEST(CadHost, ClsidIsStableAndDistinctPerProgId) {
    const QRegularExpression guid(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    QSet<QString> seen;
    QSet<QString> progIds;
    // Collected into a set because several type IDs can share one ProgID.
    for (int id : CadTypeIDs()) progIds.insert(CadProgID(id));
    for (const QString& progId : progIds) {
        const QString clsid = cadhost::ClsidForProgId(progId);
        EXPECT_TRUE(guid.match(clsid).hasMatch()) << clsid.toStdString();
        EXPECT_EQ(clsid, cadhost::ClsidForProgId(progId));
        // Upper-casing the ProgID must not change its CLSID.
        EXPECT_EQ(clsid, cadhost::ClsidForProgId(progId.toUpper()));
        seen.insert(clsid);
    }
    // Equal sizes mean no two ProgIDs map to the same CLSID.
    EXPECT_EQ(seen.size(), progIds.size());
}

TEST(CadHost, EveryCatalogueProgIdHasItsFamily) {
    using cadapi::Family;
    for (int id : CadTypeIDs()) {
        // Stays Unknown for any COM type the switch does not list.
        Family expected = Family::Unknown;
        switch (CadComTypeOf(id)) {
            case CadComBricsCad:
                expected = Family::BricsCad;
                break;
            case CadComAutoCad:
                expected = Family::AutoCad;
                break;
            case CadComZwCad2015:
                expected = Family::ZwCad2015;
                break;
            case CadComZwCad2017:
                expected = Family::ZwCad2017;
                break;
            case CadComZwCadClassic:
                expected = Family::ZwCadClassic;
                break;
            case CadComGstarCad:
                expected = Family::GstarCad;
                break;
        }
        EXPECT_EQ(cadapi::FamilyOfProgId(CadProgID(id)), expected)
            << CadProgID(id).toStdString();
    }
}

TEST(CadHost, RegisterAndUnregisterWriteClassKeys) {
    test::SandboxHome home;
    const QString progId = "Gcad.Application.20";
    const QString clsid = cadhost::ClsidForProgId(progId);
    QString output;
    ASSERT_EQ(test::RunCadHost({"--progid", progId, "--register"}, &output), 0)
        << output.toStdString();

    reg::Registry registry;
    using reg::Hive;
    EXPECT_EQ(registry.value(Hive::ClassesRoot, progId + "\\CLSID", {})->text(), clsid);
    EXPECT_EQ(registry.value(Hive::ClassesRoot, "CLSID\\" + clsid + "\\LocalServer32", {})->text(),
              QFileInfo(CADHOST_PATH).absoluteFilePath());
    EXPECT_EQ(registry.value(Hive::ClassesRoot, "CLSID\\" + clsid + "\\ProgID", {})->text(),
              progId);

    // Another ProgID's keys stay when one is removed.
    ASSERT_EQ(test::RunCadHost({"--register"}), 0);
    ASSERT_EQ(test::RunCadHost({"--progid", progId, "--unregister"}, &output), 0)
        << output.toStdString();
    EXPECT_FALSE(registry.keyExists(Hive::ClassesRoot, progId));
    EXPECT_FALSE(registry.keyExists(Hive::ClassesRoot, "CLSID\\" + clsid));
    EXPECT_TRUE(
        registry.keyExists(Hive::ClassesRoot, QString(cadhost::kDefaultProgId) + "\\CLSID"));
}

TEST(CadHost, ConvertOpensAndSavesWithoutServing) {
    test::SandboxHome home;
    const QString in = test::WriteStandardDrawing(home.file("in"));
    const QString out = home.file("out/poles.dxf");
    QDir().mkpath(home.file("out"));
    QString output;
    ASSERT_EQ(test::RunCadHost({"--convert", in, out}, &output), 0) << output.toStdString();
    const auto drawing = dxf::Drawing::Open(out);
    EXPECT_EQ(drawing->EntityCount(), 4);
    // Attribute index 1 is TYP, which is "B" on the second pole (handle 1A1).
    EXPECT_EQ(drawing->Entity(*drawing->FindHandle("1A1")).attributes.value(1).text, "B");

    // A missing input file must give a nonzero code.
    EXPECT_NE(test::RunCadHost({"--convert", home.file("missing.dxf"), out}), 0);
}

TEST(CadHost, RefusesAnUnknownProgId) {
    test::SandboxHome home;
    QString output;
    EXPECT_NE(test::RunCadHost({"--headless", "--progid", "Excel.Application"}, &output), 0);
    // Channels are merged, so the ProgID may be named on either stream.
    EXPECT_TRUE(output.contains("Excel.Application")) << output.toStdString();
}

}  // namespace
