// The object model served by a real `cadhost --headless`, reached through
// the running-object table the way client programs reach a CAD program.

#include <QCoreApplication>
#include "AutoTestSupport.h"
#include "DxfFixture.h"
#include "HostProcess.h"

#include "dxf/Drawing.h"
#include "platform/automation/CallWait.h"
#include "platform/automation/Rot.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <thread>

using namespace vantora;
using namespace vantora::automation;
using vantora::test::Codes;
using vantora::test::ErrorOf;
using vantora::test::Handles;
using vantora::test::Obj;

namespace {

// ProgIDs the host is started under; Attach later finds the host by the same ProgID in the
// running-object table.
const QString kBricsCad = "BricscadApp.AcadApplication.25.0";
const QString kZwClassic = "ZWCAD.Application.16";
const QString kGstar = "Gcad.Application.20";
// Placeholder corner points for Select modes that do not use the corners.
const QVariantList kZero4{0.0, 0.0, 0.0, 0.0};

// Each test gets a sandboxed home directory and its own host process; drawing holds the path of
// the standard drawing written for that test.
class AutomationRemote : public ::testing::Test {
protected:
    // Starts a host answering as progId with the standard drawing open.
    ObjectPtr StartHost(const QString& progId, const QStringList& extraFiles = {}) {
        // The drawing is written into the sandbox's drawings folder. Extra files are opened after
        // it, so the last of them becomes the active document, as the test with many.dxf expects.
        drawing = test::WriteStandardDrawing(home.file("drawings"));
        QString error;
        if (!host.Start(progId, QStringList{drawing} + extraFiles, &error)) {
            // A failed start is recorded without ending the test, and the null object returned
            // makes each caller's ASSERT_TRUE(app) stop it.
            ADD_FAILURE() << "cadhost did not start: " << error.toStdString();
            return {};
        }
        return host.Attach();
    }

    test::SandboxHome home;
    test::HostProcess host;
    QString drawing;
};

// Repeats the document checks of the in-process tests against the host, so names, paths, Add,
// Activate and Open must behave the same over the connection.
TEST_F(AutomationRemote, DocumentsAndNames) {
    const ObjectPtr app = StartHost(kBricsCad);
    ASSERT_TRUE(app);
    const ObjectPtr docs = Obj(app, "Documents");
    EXPECT_EQ(docs->Get("Count").toInt(), 1);
    const ObjectPtr doc = Obj(app, "ActiveDocument");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Get("name").toString(), "poles.dxf");
    EXPECT_EQ(doc->Get("Path").toString(), QFileInfo(drawing).absolutePath());
    EXPECT_EQ(doc->Get("FullName").toString(), QFileInfo(drawing).absoluteFilePath());

    const ObjectPtr added = Obj(docs, "Add", {QString()});
    EXPECT_EQ(docs->Get("Count").toInt(), 2);
    EXPECT_EQ(Obj(app, "ActiveDocument")->Get("name"), added->Get("name"));
    Obj(docs, "Item", {0})->Call("Activate", {});
    EXPECT_EQ(Obj(app, "ActiveDocument")->Get("name").toString(), "poles.dxf");
    // Regen and ZoomCenter must be accepted remotely, and the test-only TestZoom reports the zoom
    // center back.
    doc->Call("Regen", {0});
    app->Call("ZoomCenter", {QVariantList{10.0, 20.0, 0.0}, 50});
    EXPECT_EQ(app->Get("TestZoom").toList().value(0).toList(), (QVariantList{10.0, 20.0, 0.0}));

    // Opening the already open file yields a document with the same FullName.
    const ObjectPtr opened = Obj(docs, "Open", {drawing, false, QString()});
    EXPECT_EQ(opened->Get("FullName"), doc->Get("FullName"));
    // An unknown member name raises an error from the host rather than returning an empty value.
    EXPECT_EQ(ErrorOf([&] { app->Get("NoSuchMember"); }).isEmpty(), false);
}

TEST_F(AutomationRemote, NoActiveDrawing) {
    QString error;
    // Started with no files, so the host has no active document.
    ASSERT_TRUE(host.Start(kBricsCad, {}, &error)) << error.toStdString();
    const ObjectPtr app = host.Attach();
    EXPECT_TRUE(app->Get("ActiveDocument").isNull());
    EXPECT_EQ(ErrorOf([&] {
                  app->Call("ZoomCenter", {QVariantList{0.0, 0.0, 0.0}, 50});
              }),
              "No active document");
}

TEST_F(AutomationRemote, EntitiesAttributesAndErrors) {
    const ObjectPtr app = StartHost(kBricsCad);
    ASSERT_TRUE(app);
    const ObjectPtr doc = Obj(app, "ActiveDocument");
    const ObjectPtr pole = Obj(doc, "HandleToObject", {QString("1A0")});
    // Mixed-case member names must also work across the connection.
    EXPECT_EQ(pole->Get("layer").toString(), "POLE");
    EXPECT_EQ(pole->Get("Handle").toString(), "1A0");
    EXPECT_EQ(pole->Get("Name").toString(), "SLUP");
    EXPECT_EQ(pole->Get("InsertionPoint").toList(), (QVariantList{10.0, 20.0, 0.0}));
    EXPECT_TRUE(pole->Get("HasAttributes").toBool());
    // Highlight and Update only need to be accepted without error; their effect is not observed.
    pole->Call("Highlight", {true});
    pole->Call("Update", {});
    QStringList pairs;
    // Attributes come back in the block's order, NR then TYP, each as its own remote object.
    for (const QVariant& a : pole->Call("GetAttributes", {}).toList())
        pairs << RequireObject(a)->Get("tagstring").toString() + "=" +
                     RequireObject(a)->Get("textstring").toString();
    EXPECT_EQ(pairs, (QStringList{"NR=1", "TYP=A"}));
    // The WELLS insert 1A2 carries no attributes.
    EXPECT_FALSE(Obj(doc, "HandleToObject", {QString("1A2")})->Get("HasAttributes").toBool());

    EXPECT_EQ(ErrorOf([&] { doc->Call("HandleToObject", {QString("FFFF1")}); }), "Invalid handle");
    const ObjectPtr sets = Obj(doc, "SelectionSets");
    EXPECT_EQ(ErrorOf([&] { sets->Call("Item", {QString("MISSING")}); }), "Key not found");
    Obj(sets, "Add", {QString("ORB")});
    EXPECT_EQ(sets->Get("Count").toInt(), 1);
    EXPECT_EQ(ErrorOf([&] { sets->Call("Add", {QString("ORB")}); }), "Duplicate key");
    // Deleting a set reached through Item also removes it from the collection.
    Obj(sets, "Item", {QString("ORB")})->Call("Delete", {});
    EXPECT_EQ(sets->Get("Count").toInt(), 0);

    Obj(doc, "utility")->Call("Prompt", {QString("Wskaż słup")});
    // The prompt sent through Utility reaches the host's log, which the test-only member reads
    // back.
    EXPECT_EQ(app->Get("TestPromptLog").toStringList(), QStringList{"Wskaż słup"});
}

TEST_F(AutomationRemote, AttributeWriteThenSaveAndReopen) {
    const ObjectPtr app = StartHost(kBricsCad);
    ASSERT_TRUE(app);
    const ObjectPtr doc = Obj(app, "ActiveDocument");
    const ObjectPtr attr = RequireObject(
        Obj(doc, "HandleToObject", {QString("1A1")})->Call("GetAttributes", {}).toList().value(0));
    // Index 0 is the NR attribute, which holds "2" on 1A1 in the standard drawing.
    EXPECT_EQ(attr->Get("textstring").toString(), "2");
    attr->Put("TextString", QString("2/Ł"));
    attr->Call("Update", {});
    EXPECT_EQ(attr->Get("textstring").toString(), "2/Ł");
    // A fresh object reads it from the host, not from the proxy's snapshot.
    const ObjectPtr again = RequireObject(
        Obj(doc, "HandleToObject", {QString("1A1")})->Call("GetAttributes", {}).toList().value(0));
    EXPECT_EQ(again->Get("textstring").toString(), "2/Ł");
    // Save writes to the file the host opened, which is drawing.
    doc->Call("Save", {});

    // Opening the saved file again gives a document whose attribute is read from the file, and the
    // file-level reader below checks the disk independently.
    const ObjectPtr reopened = Obj(Obj(app, "Documents"), "Open", {drawing, false, QString()});
    const ObjectPtr attr2 = RequireObject(Obj(reopened, "HandleToObject", {QString("1A1")})
                                              ->Call("GetAttributes", {})
                                              .toList()
                                              .value(0));
    EXPECT_EQ(attr2->Get("textstring").toString(), "2/Ł");
    const auto onDisk = dxf::Drawing::Open(drawing);
    EXPECT_EQ(onDisk->Entity(*onDisk->FindHandle("1A1")).attributes.value(0).text, "2/Ł");
}

TEST_F(AutomationRemote, XDataRoundTrip) {
    const ObjectPtr app = StartHost(kBricsCad);
    ASSERT_TRUE(app);
    const ObjectPtr doc = Obj(app, "ActiveDocument");
    const ObjectPtr apps = Obj(doc, "RegisteredApplications");
    const int before = apps->Get("Count").toInt();
    // Add returns the new application object, with the name it was given.
    EXPECT_EQ(Obj(apps, "Add", {QString("ORBX")})->Get("Name").toString(), "ORBX");
    EXPECT_EQ(apps->Get("Count").toInt(), before + 1);
    // ACAD is the first registered application, ahead of those from the fixture or the test.
    EXPECT_EQ(Obj(apps, "item", {0})->Get("Name").toString(), "ACAD");

    const ObjectPtr pole = Obj(doc, "HandleToObject", {QString("1A0")});
    QVariantList out;
    pole->Call("getxdata", {QString("VANTORA"), QVariant(), QVariant()}, &out);
    // The VANTORA record written by the fixture comes back as name, string and integer.
    EXPECT_EQ(out.value(1).toList(), (QVariantList{QString("VANTORA"), QString("id-1"), 5}));
    pole->Call("getxdata", {QString("ORBX"), QVariant(), QVariant()}, &out);
    // There is no ORBX record yet, so the codes slot stays null.
    EXPECT_TRUE(out.value(0).isNull());

    const QVariantList codes = Codes({1001, 1000, 1070, 1010});
    const QVariantList values{QString("ORBX"), QString("słup 7"), 12, QVariantList{1.5, 2.0, 0.0}};
    pole->Call("setxdata", {codes, values});
    // Both the proxy that wrote the record and a freshly fetched proxy for the same handle must
    // read it back, so the record lives in the host.
    for (const ObjectPtr& reader : {pole, Obj(doc, "HandleToObject", {QString("1A0")})}) {
        reader->Call("getxdata", {QString("ORBX"), QVariant(), QVariant()}, &out);
        EXPECT_EQ(out.value(0).toList(), codes);
        EXPECT_EQ(out.value(1).toList(), values);
    }
}

TEST_F(AutomationRemote, SelectAllWithFilterAndBatchedItems) {
    // Enough entities that Item crosses the host's read-ahead batches.
    QList<test::FixtureEntity> many;
    // 2500 inserts with handles 0x1000 + i in upper-case hex, from 1000 to 19C3, on layer ODD for
    // odd i and EVEN otherwise, each with NR set to i.
    for (int i = 0; i < 2500; ++i)
        many.append({QString::number(0x1000 + i, 16).toUpper(),
                     "INSERT",
                     i % 2 ? "ODD" : "EVEN",
                     "SLUP",
                     double(i),
                     0,
                     {{"NR", QString::number(i)}},
                     {},
                     {}});
    test::writeFile(home.file("drawings/many.dxf"), test::FixtureDxf(many));
    // many.dxf is written before the host starts, so it can be passed as an extra file at startup.
    const ObjectPtr app = StartHost(kBricsCad, {home.file("drawings/many.dxf")});
    ASSERT_TRUE(app);
    const ObjectPtr doc = Obj(app, "ActiveDocument");
    EXPECT_EQ(doc->Get("name").toString(), "many.dxf");
    const ObjectPtr set = Obj(Obj(doc, "SelectionSets"), "Add", {QString("ALL")});
    set->Call("Select",
              {5, kZero4, kZero4, Codes({0, 8}), QVariantList{QString("INSERT"), QString("ODD")}});
    // Odd i from 1 to 2499 gives 1250 entities on ODD.
    ASSERT_EQ(set->Get("count").toInt(), 1250);
    for (int i = 0; i < 1250; ++i) {
        // A client lets its events through between entities, as the CAD link
        // does; a reply the socket took in meanwhile must still be found.
        QCoreApplication::processEvents();
        // Item is asked for in order across all 1250 entries, so the reads run through the
        // read-ahead batches one after another.
        const ObjectPtr e = Obj(set, "Item", {i});
        // Item i is the i-th odd entity: i = 0 gives 0x1001, "1001", and i = 500 gives 0x1000 +
        // 1001 = 0x13E9, "13E9".
        ASSERT_EQ(e->Get("handle").toString(), QString::number(0x1000 + 2 * i + 1, 16).toUpper());
        const ObjectPtr nr = RequireObject(e->Call("GetAttributes", {}).toList().value(0));
        // NR holds the entity's own number, so entry i reads 2i + 1, for example 1001 at i = 500.
        ASSERT_EQ(nr->Get("textstring").toInt(), 2 * i + 1);
        if (i == 500) {
            // Other requests while the next batch is on its way.
            nr->Put("textstring", QString("x"));
            const ObjectPtr again = Obj(doc, "HandleToObject", {e->Get("handle")});
            EXPECT_EQ(RequireObject(again->Call("GetAttributes", {}).toList().value(0))
                          ->Get("textstring")
                          .toString(),
                      "x");
        }
    }
    // With 1250 entries the last valid index is 1249.
    EXPECT_EQ(ErrorOf([&] { set->Call("Item", {1250}); }), "Invalid index");
    // After Clear nothing read ahead may be served.
    set->Call("Clear", {});
    EXPECT_EQ(set->Get("count").toInt(), 0);
    // Index 1 was valid before Clear; it must fail now even if read-ahead data for it is still
    // held.
    EXPECT_EQ(ErrorOf([&] { set->Call("Item", {1}); }), "Invalid index");
}

TEST_F(AutomationRemote, QueuedPicksWithFilter) {
    const ObjectPtr app = StartHost(kBricsCad);
    ASSERT_TRUE(app);
    const ObjectPtr set =
        Obj(Obj(Obj(app, "ActiveDocument"), "SelectionSets"), "Add", {QString("PICK")});
    // Through the host, 1A2 on WELLS and 1A3, which is not an INSERT, are dropped, so only 1A0 and
    // 1A1 pass, in pick order.
    app->Call("TestQueuePick", {QStringList{"1A0", "1A2", "1A3", "1A1"}});
    set->Call("SelectOnScreen", {Codes({0, 8}), QVariantList{QString("INSERT"), QString("POLE")}});
    EXPECT_EQ(Handles(set), (QStringList{"1A0", "1A1"}));
    set->Call("Clear", {});
    // An empty queue stands for Esc, and the filtered pick ends with an empty set.
    app->Call("TestQueuePick", {QStringList{}});  // Esc
    set->Call("SelectOnScreen", {Codes({0}), QVariantList{QString("INSERT")}});
    EXPECT_EQ(set->Get("count").toInt(), 0);
}

TEST_F(AutomationRemote, PendingSelectOnScreenKeepsTheHostBusy) {
    const ObjectPtr app = StartHost(kBricsCad);
    ASSERT_TRUE(app);
    const auto quiescent = [&] { return Obj(app, "GetAcadState")->Get("IsQuiescent").toBool(); };
    EXPECT_TRUE(quiescent());

    // The client that asks for the pick waits in its own thread and connection.
    QStringList picked;
    QString pickError;
    // The waiting call runs on its own thread and connection, so the main connection stays free to
    // poll the state and queue the pick. Errors are caught into pickError because an exception
    // escaping a std::thread ends the process.
    std::thread user([&] {
        try {
            const ObjectPtr own = host.Attach();
            const ObjectPtr set =
                Obj(Obj(Obj(own, "ActiveDocument"), "SelectionSets"), "Add", {QString("WAIT")});
            set->Call("SelectOnScreen", {Codes({8}), QVariantList{QString("POLE")}});
            picked = Handles(set);
        } catch (const AutomationError& e) {
            pickError = e.message();
        }
    });
    bool busy = false;
    // Polls up to 1000 times at 10 ms, about ten seconds, until the host reports busy, since the
    // other thread's call starts at an unknown moment.
    for (int i = 0; i < 1000 && !busy; ++i) {
        busy = !quiescent();
        if (!busy) QThread::msleep(10);
    }
    EXPECT_TRUE(busy);
    EXPECT_FALSE(quiescent());
    // Queued from the main connection, this pick completes the other thread's call: the layer
    // filter keeps 1A1 and drops 1A2 on WELLS.
    app->Call("TestQueuePick", {QStringList{"1A1", "1A2"}});
    // Joining before the checks ensures picked and pickError have been written.
    user.join();
    EXPECT_TRUE(pickError.isEmpty()) << pickError.toStdString();
    EXPECT_EQ(picked, QStringList{"1A1"});
    EXPECT_TRUE(quiescent());
}

// A call that waits for the user runs the caller's idle work meanwhile; a
// request on the waiting connection from there is refused without harm, one
// on another connection is answered.
TEST_F(AutomationRemote, IdleWorkRunsWhileACallWaits) {
    const ObjectPtr app = StartHost(kBricsCad);
    ASSERT_TRUE(app);
    // A second connection, used below for the request that must still be answered while the first
    // connection waits.
    const ObjectPtr other = host.Attach();
    const ObjectPtr set = Obj(Obj(Obj(app, "ActiveDocument"), "SelectionSets"), "Add", {QString("WAIT")});
    int idles = 0;
    QString refused, otherError;
    {
        // While the call inside this scope waits, the callback runs every 10 ms; it acts once, on
        // its third run.
        ScopedCallWait wait(
            [&] {
                // Returning on every other run keeps the callback from sending its requests more
                // than once.
                if (++idles != 3) return;
                EXPECT_EQ(ScopedCallWait::Interval(), -1);  // no idle work inside idle work
                try {
                    // This request goes out on the connection whose call is still waiting, so it
                    // is refused with a "still answering" error that must leave that connection
                    // usable.
                    app->Call("TestQueuePick", {QStringList{"1A2"}});
                } catch (const AutomationError& e) {
                    refused = e.message();
                }
                try {
                    // Queued on the other connection, this pick is answered and completes the
                    // waiting SelectOnScreen: 1A1 on POLE passes and 1A2 does not.
                    other->Call("TestQueuePick", {QStringList{"1A1", "1A2"}});
                } catch (const AutomationError& e) {
                    otherError = e.message();
                }
            },
            10);
        // Inside the scope the interval is the one given; outside it, and inside the callback, it
        // reads -1.
        EXPECT_EQ(ScopedCallWait::Interval(), 10);
        set->Call("SelectOnScreen", {Codes({8}), QVariantList{QString("POLE")}});
    }
    // There must have been at least three idle runs, since the pick that ends the wait is only
    // queued on the third.
    EXPECT_GE(idles, 3);
    EXPECT_TRUE(refused.contains("still answering")) << refused.toStdString();
    EXPECT_TRUE(otherError.isEmpty()) << otherError.toStdString();
    EXPECT_EQ(Handles(set), QStringList{"1A1"});
    // Outside the scope the waits are plain again and the connection is whole.
    EXPECT_EQ(ScopedCallWait::Interval(), -1);
    // The refused request left the first connection whole, so it answers a normal call after the
    // wait.
    EXPECT_TRUE(Obj(app, "GetAcadState")->Get("IsQuiescent").toBool());
}

TEST_F(AutomationRemote, HostGoneBetweenTwoCalls) {
    const ObjectPtr app = StartHost(kBricsCad);
    ASSERT_TRUE(app);
    const ObjectPtr doc = Obj(app, "ActiveDocument");
    EXPECT_EQ(doc->Get("name").toString(), "poles.dxf");
    // Ends the host process between two calls while the test still holds proxies to it.
    host.Kill();
    // Calls through a dead host's proxies fail with an error saying it is no longer running,
    // whether they go through a document or through the application.
    const QString error = ErrorOf([&] { Obj(doc, "HandleToObject", {QString("1A0")}); });
    EXPECT_TRUE(error.contains("no longer running")) << error.toStdString();
    EXPECT_TRUE(ErrorOf([&] { app->Get("Documents"); }).contains("no longer running"));
    // Its socket may be left behind; nobody answers on it.
    EXPECT_EQ(ErrorOf([&] { host.Attach(); }), "no running object for ProgID " + kBricsCad);
}

TEST_F(AutomationRemote, NothingRunningUnderTheProgId) {
    const ObjectPtr app = StartHost(kBricsCad);
    ASSERT_TRUE(app);
    // Attach fails for a ProgID nobody registered, even while a host runs under another one, and
    // the error names the ProgID asked for.
    EXPECT_EQ(ErrorOf([] { Attach("Gcad.Application.21"); }),
              "no running object for ProgID Gcad.Application.21");
    // The running-object table lists just the one ProgID the host registered.
    EXPECT_EQ(RegisteredProgIds(), QStringList{kBricsCad});
}

TEST_F(AutomationRemote, ZwCadClassicFamily) {
    const ObjectPtr app = StartHost(kZwClassic);
    ASSERT_TRUE(app);
    // Only the ZwCadClassic family has Library; the point it makes also serves as the corners
    // below.
    const QVariant point = Obj(app, "Library")->Call("CreatePoint", {0, 0, 0});
    EXPECT_EQ(point.toList(), (QVariantList{0.0, 0.0, 0.0}));
    EXPECT_FALSE(ErrorOf([&] { app->Call("GetAcadState", {}); }).isEmpty());
    const ObjectPtr doc = Obj(app, "ActiveDocument");
    const ObjectPtr set = Obj(Obj(doc, "SelectionSets"), "Add", {QString("S")});
    // This family refuses mode 5.
    EXPECT_FALSE(ErrorOf([&] { set->Call("Select", {5, point, point}); }).isEmpty());
    // Mode 11 with the block name SLUP (group 2) takes both pole blocks, 1A0 and 1A1.
    set->Call("Select", {11, point, point, Codes({2}), QVariantList{QString("SLUP")}});
    EXPECT_EQ(Handles(set), (QStringList{"1A0", "1A1"}));
    const ObjectPtr attr =
        RequireObject(Obj(set, "Item", {0})->Call("GetAttributes", {}).toList().value(1));
    // The Put is followed by Regen without Update, and a fresh object fetched by handle must still
    // read "Z".
    attr->Put("textstring", QString("Z"));
    doc->Call("Regen", {0});
    EXPECT_EQ(app->Get("TestRegenCount").toInt(), 1);
    EXPECT_EQ(RequireObject(Obj(doc, "HandleToObject", {QString("1A0")})
                                ->Call("GetAttributes", {})
                                .toList()
                                .value(1))
                  ->Get("textstring")
                  .toString(),
              "Z");
}

TEST_F(AutomationRemote, GstarCadFamily) {
    const ObjectPtr app = StartHost(kGstar);
    ASSERT_TRUE(app);
    // The GstarCad family has no Library member.
    EXPECT_FALSE(ErrorOf([&] { app->Get("Library"); }).isEmpty());
    const ObjectPtr set =
        Obj(Obj(Obj(app, "ActiveDocument"), "SelectionSets"), "Add", {QString("S")});
    const QVariantList zero3{0.0, 0.0, 0.0};
    // This family takes three-component corners, and mode 5 with no filter selects all four
    // entities.
    set->Call("Select", {5, zero3, zero3});
    EXPECT_EQ(set->Get("Count").toInt(), 4);
    set->Call("Clear", {});
    app->Call("TestQueuePick", {QStringList{"1A3", "1A2"}});
    // An omitted filter keeps both picks in pick order, 1A3 before 1A2.
    set->Call("SelectOnScreen", {OmittedArgument()});
    EXPECT_EQ(Handles(set), (QStringList{"1A3", "1A2"}));
}

}  // namespace
