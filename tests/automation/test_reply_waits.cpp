// A client waiting for a host that does not answer (stopped with SIGSTOP):
// the wait ends at its limit, as the user chooses, or at once on a
// termination request, never only when the host comes back.

#include "AutoTestSupport.h"
#include "DxfFixture.h"
#include "HostProcess.h"

#include "platform/automation/CallWait.h"
#include "platform/system/Signals.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace vantora;
using namespace vantora::automation;
using vantora::test::Obj;

namespace {

const QString kProgId = "BricscadApp.AcadApplication.25.0";

// The host answers again when this goes, whatever the test did to it.
struct Stopped {
    explicit Stopped(qint64 pid) : pid(pid_t(pid)) { ::kill(this->pid, SIGSTOP); }
    ~Stopped() { resume(); }
    void resume() const { ::kill(pid, SIGCONT); }
    pid_t pid;
};

}  // namespace

TEST(ReplyWaits, ASilentHostIsGivenUpAtTheLimitAsTheUserChooses) {
    enum class Answer { NoQuestion, GiveUp, WaitThenResume };
    struct Case {
        const char* what;
        Answer answer;
        int questions;  // asked before the call ended
        bool answered;  // the call got its reply
    };
    const Case cases[] = {
        {"no one to ask (console)", Answer::NoQuestion, 0, false},
        {"the user gives up", Answer::GiveUp, 1, false},
        {"the user waits and the host comes back", Answer::WaitThenResume, 1, true},
    };
    test::SandboxHome home;
    const QString drawing = test::WriteStandardDrawing(home.file("drawings"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::HostProcess host;
        QString error;
        ASSERT_TRUE(host.Start(kProgId, {drawing}, &error)) << error.toStdString();
        const ObjectPtr app = host.Attach();
        ASSERT_TRUE(Obj(app, "ActiveDocument"));

        Stopped stopped(host.pid());
        int questions = 0, waited = 0;
        ReplyPatience patience;
        patience.seconds = 1;
        if (c.answer != Answer::NoQuestion) {
            patience.overdue = [&](int seconds) {
                ++questions;
                waited = seconds;
                if (c.answer == Answer::GiveUp) return false;
                stopped.resume();
                return true;
            };
        }
        SetReplyPatience(patience);
        QString name;
        const QString failure = test::ErrorOf([&] { name = Obj(app, "ActiveDocument")->Get("Name").toString(); });
        SetReplyPatience({});

        EXPECT_EQ(questions, c.questions);
        if (c.questions > 0) {
            EXPECT_GE(waited, 1);
        }
        if (c.answered) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(name, "poles.dxf");
            continue;
        }
        EXPECT_TRUE(failure.contains("given up")) << failure.toStdString();
        // The connection is closed: the next call says so, and a new attach works.
        stopped.resume();
        const QString next = test::ErrorOf([&] { app->Get("ActiveDocument"); });
        EXPECT_TRUE(next.contains("connection lost")) << next.toStdString();
        EXPECT_EQ(Obj(host.Attach(), "ActiveDocument")->Get("Name").toString(), "poles.dxf");
    }
}

// Runs in a child of its own: the termination request ends the program.
[[noreturn]] void WaitForAStoppedHostUntilTerminated(int signal) {
    sys::QuitOnTermination();
    test::SandboxHome home;
    const QString drawing = test::WriteStandardDrawing(home.file("drawings"));
    test::HostProcess host;
    QString error;
    if (!host.Start(kProgId, {drawing}, &error)) {
        std::fprintf(stderr, "no host: %s\n", qPrintable(error));
        std::_Exit(2);
    }
    const ObjectPtr app = host.Attach();
    // No limit: only the request may end the wait.
    SetReplyPatience({0, {}});
    int status = 3;
    {
        Stopped stopped(host.pid());
        std::thread([signal] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::kill(::getpid(), signal);
        }).detach();
        try {
            app->Get("ActiveDocument");
            std::fprintf(stderr, "the call returned\n");
        } catch (const CallAbandoned& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            status = QCoreApplication::exec();
        } catch (const AutomationError& e) {
            std::fprintf(stderr, "another error: %s\n", qPrintable(e.message()));
        }
    }
    host.Kill();
    std::fflush(stderr);
    std::_Exit(status);
}

TEST(ReplyWaits, ATerminationRequestEndsTheWaitForAStoppedHost) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
        EXPECT_EXIT(WaitForAStoppedHostUntilTerminated(signal), ::testing::ExitedWithCode(status),
                    "asked to end");
    }
}
