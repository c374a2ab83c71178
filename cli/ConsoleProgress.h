#pragma once

#include <QByteArray>

#include <cstdio>
#include <functional>

namespace vantora::cli {

// A progress bar on a terminal line ("\r[####      ]  40% 400/1000"),
// redrawn only when the shown percentage changes; silent when the stream is
// not a terminal, so redirected output stays clean.
class ConsoleProgress {
public:
    explicit ConsoleProgress(std::FILE* stream = stderr);
    // For tests: every drawing goes to sink instead of a stream.
    explicit ConsoleProgress(std::function<void(const QByteArray&)> sink);
    ~ConsoleProgress();

    // last = the highest index, current = the index being handled.
    void Show(int last, int current);
    // Ends the line if a bar was drawn.
    void Finish();

private:
    std::function<void(const QByteArray&)> sink_;
    int shownPercent_ = -1;
    bool drawn_ = false;
};

}  // namespace vantora::cli
