#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantora::test {

// True when running in CI (CI=true): a missing component then fails the test.
bool inCi();

// Skips the current test when a component it needs is missing, except in CI
// where the missing component is a failure. Use as
//   if (!haveThing) { VANTORA_REQUIRE_COMPONENT("thing"); }
#define VANTORA_REQUIRE_COMPONENT(what)                               \
    do {                                                              \
        if (::vantora::test::inCi()) {                                \
            FAIL() << "required component missing in CI: " << (what); \
        } else {                                                      \
            GTEST_SKIP() << "component missing: " << (what);          \
        }                                                             \
    } while (0)

// A temporary folder that holds the three registry hives and stands in for
// the user's home; sets VANTORA_REGISTRY_DIR, HOME and the XDG folders to it
// for the test's lifetime.
class SandboxHome {
public:
    SandboxHome();
    ~SandboxHome();
    SandboxHome(const SandboxHome&) = delete;
    SandboxHome& operator=(const SandboxHome&) = delete;

    QString path() const { return dir_.path(); }
    QString registryDir() const { return dir_.path() + "/registry"; }
    QString file(const QString& relative) const { return dir_.path() + "/" + relative; }

private:
    QTemporaryDir dir_;
    QList<QPair<QByteArray, QByteArray>> saved_;
    void setEnv(const char* name, const QByteArray& value);
};

// The project version every program carries, as "MM.mm.rr.bb" and as its
// control number.
QString projectVersionText();
qint64 projectVersionNumber();

// What a program run by a test printed and returned.
struct ProgramRun {
    int code = -1;
    QString out, err;
};
// Runs a program with the test's environment, feeding it `input` on stdin.
ProgramRun runProgram(const QString& program, const QStringList& args, const QByteArray& input = {});

// Writes a file (creating folders) with the given bytes.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

}  // namespace vantora::test
