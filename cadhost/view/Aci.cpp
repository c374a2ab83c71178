#include "Aci.h"

#include <array>
#include <cmath>

namespace vantora::cadview {

namespace {

// Indexes 10..249 run through 24 hues in steps of 15 degrees; within a hue
// the last digit picks brightness (pairs of full, 80 %, 60 %, 50 %, 30 %) and
// saturation (even: full colour, odd: half way to white). 250..255 are greys.
std::array<QColor, 256> buildPalette() {
    std::array<QColor, 256> palette;
    palette[0] = Qt::white;
    const QColor fixed[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta,
                            Qt::white, QColor(128, 128, 128), QColor(192, 192, 192)};
    for (int i = 1; i <= 9; ++i) palette[size_t(i)] = fixed[i - 1];
    const double value[] = {1.0, 1.0, 0.8, 0.8, 0.6, 0.6, 0.5, 0.5, 0.3, 0.3};
    for (int i = 10; i <= 249; ++i) {
        const int hue = ((i - 10) / 10) * 15;
        const int step = i % 10;
        const double saturation = step % 2 == 0 ? 1.0 : 0.5;
        palette[size_t(i)] = QColor::fromHsvF(hue / 360.0, saturation, value[step]);
    }
    const int greys[] = {51, 91, 132, 173, 214, 255};
    for (int i = 250; i <= 255; ++i) palette[size_t(i)] = QColor(greys[i - 250], greys[i - 250], greys[i - 250]);
    return palette;
}

}  // namespace

QColor AciColor(int index) {
    static const std::array<QColor, 256> palette = buildPalette();
    if (index < 1 || index > 255) return Qt::white;
    return palette[size_t(index)];
}

}  // namespace vantora::cadview
