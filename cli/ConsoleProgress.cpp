/*
 * Draws the terminal progress bar. The stream constructor installs a writer only for a terminal,
 * and Show and Finish do nothing without one. Show redraws on a change of percentage, and Finish,
 * also run by the destructor, ends the line.
 */
#include "ConsoleProgress.h"

#include <algorithm>

#include <unistd.h>

namespace vantora::cli {

ConsoleProgress::ConsoleProgress(std::FILE* stream) {
    if (stream && isatty(fileno(stream)))
        sink_ = [stream](const QByteArray& bytes) {
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
            std::fflush(stream);
        };
}

ConsoleProgress::ConsoleProgress(std::function<void(const QByteArray&)> sink) : sink_(std::move(sink)) {}

ConsoleProgress::~ConsoleProgress() {
    Finish();
}

void ConsoleProgress::Show(int last, int current) {
    if (!sink_ || last < 0) return;
    const int total = last + 1;
    // For last 999 and current 399, total is 1000 and done is 400, which gives 40 percent and 12
    // of 30 cells filled; a current past last is clamped to total.
    const int done = std::clamp(current + 1, 0, total);
    const int percent = int(qint64(done) * 100 / total);
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    constexpr int kWidth = 30;
    const int filled = percent * kWidth / 100;
    QByteArray line = "\r[" + QByteArray(filled, '#') + QByteArray(kWidth - filled, ' ') + "] " +
                      QByteArray::number(percent).rightJustified(3, ' ') + "% " + QByteArray::number(done) +
                      '/' + QByteArray::number(total);
    sink_(line);
    drawn_ = true;
}

void ConsoleProgress::Finish() {
    if (drawn_ && sink_) sink_("\n");
    drawn_ = false;
    // Resetting the shown percentage makes the next Show draw even at the same value.
    shownPercent_ = -1;
}

}  // namespace vantora::cli
