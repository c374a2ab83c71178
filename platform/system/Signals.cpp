#include "Signals.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vantora::sys {

namespace {

constexpr int kSlots = 16;
constexpr int kPathMax = 4096;
// Written only outside the handler, read by it: each slot is complete before
// its flag says so.
char g_paths[kSlots][kPathMax];
std::atomic<bool> g_used[kSlots];
// Folders of files (no subfolders), emptied and removed the same way.
constexpr int kFolderSlots = 4;
char g_folders[kFolderSlots][kPathMax];
std::atomic<bool> g_folderUsed[kFolderSlots];
// The handler the program chose, put back after a library took the signals.
using Handler = void (*)(int);
std::atomic<Handler> g_handler{nullptr};
// The first termination signal received, for code that runs on after it
// (waits in any thread, a start-up that ends before the loop runs).
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void Remember(int signal) {
    int none = 0;
    g_received.compare_exchange_strong(none, signal);
}

void Install(Handler handler) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A closed terminal ends the program as SIGTERM does.
    ::sigaction(SIGHUP, &action, nullptr);
    g_handler = handler;
}

// Only system calls: getdents64 instead of readdir, which may allocate.
void RemoveFolderOfFiles(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    alignas(8) static char buffer[8192];
    // Passes over the folder until one removes nothing: removing entries
    // while reading may make the reading skip some.
    for (bool removed = true; removed;) {
        removed = false;
        ::lseek(fd, 0, SEEK_SET);
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                // struct linux_dirent64: d_ino (8), d_off (8), d_reclen (2), d_type (1), d_name
                unsigned short length = 0;
                std::memcpy(&length, buffer + at + 16, sizeof length);
                const char* name = buffer + at + 19;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && ::unlinkat(fd, name, 0) == 0)
                    removed = true;
                at += length;
            }
        }
    }
    ::close(fd);
    ::rmdir(path);
}

extern "C" void OnTermination(int signal) {
    Remember(signal);
    for (int i = 0; i < kSlots; ++i)
        if (g_used[i].load()) ::unlink(g_paths[i]);
    for (int i = 0; i < kFolderSlots; ++i)
        if (g_folderUsed[i].load()) RemoveFolderOfFiles(g_folders[i]);
    ::_exit(128 + signal);
}

int g_quitPipe[2] = {-1, -1};

extern "C" void OnTerminationQuit(int signal) {
    Remember(signal);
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
    return g_received.load();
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

void RegisterTemporaryFolder(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= kPathMax) return;
    for (int i = 0; i < kFolderSlots; ++i) {
        if (g_folderUsed[i].load()) continue;
        std::memcpy(g_folders[i], bytes.constData(), size_t(bytes.size()) + 1);
        g_folderUsed[i] = true;
        return;
    }
}

void UnregisterTemporaryFolder(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    for (int i = 0; i < kFolderSlots; ++i)
        if (g_folderUsed[i].load() && bytes == g_folders[i]) g_folderUsed[i] = false;
}

}  // namespace vantora::sys
