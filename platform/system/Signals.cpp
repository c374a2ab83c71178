#include "Signals.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vantora::sys {

namespace {

constexpr int kSlots = 16;
constexpr int kPathMax = 4096;
// Written only outside the handler, read by it: each slot is complete before
// its flag says so.
char g_paths[kSlots][kPathMax];
std::atomic<bool> g_used[kSlots];
// The handler the program chose, put back after a library took the signals.
using Handler = void (*)(int);
std::atomic<Handler> g_handler{nullptr};

void Install(Handler handler) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    g_handler = handler;
}

extern "C" void OnTermination(int signal) {
    for (int i = 0; i < kSlots; ++i)
        if (g_used[i].load()) ::unlink(g_paths[i]);
    ::_exit(128 + signal);
}

int g_quitPipe[2] = {-1, -1};
std::atomic<int> g_requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnTerminationQuit(int signal) {
    g_requested.store(signal);
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Nothing else is safe here; the loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(g_quitPipe[1], &byte, 1);
}

}  // namespace

void QuitOnTermination() {
    if (g_quitPipe[0] < 0 && ::pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        unsigned char byte = 0;
        if (::read(g_quitPipe[0], &byte, 1) == 1) QCoreApplication::exit(128 + byte);
    });
    Install(OnTerminationQuit);
}

int TerminationRequested() {
    return g_requested.load();
}

void InstallTerminationHandlers() {
    Install(OnTermination);
}

void ReinstallTerminationHandlers() {
    if (const Handler handler = g_handler.load()) Install(handler);
}

void RegisterTemporaryFile(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= kPathMax) return;
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i].load()) continue;
        std::memcpy(g_paths[i], bytes.constData(), size_t(bytes.size()) + 1);
        g_used[i] = true;
        return;
    }
}

void UnregisterTemporaryFile(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    for (int i = 0; i < kSlots; ++i)
        if (g_used[i].load() && bytes == g_paths[i]) g_used[i] = false;
}

}  // namespace vantora::sys
