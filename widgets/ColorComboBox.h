#pragma once

// A drop-down of screen colours held as Windows colour values (0x00BBGGRR,
// as the layer catalogue stores them): a swatch and a name per colour, from
// a fixed palette; the user cannot mix colours of his own. A value outside
// the palette is shown as it is, by its RGB text, while it is the value.

#include <QColor>
#include <QComboBox>
#include <QVariant>

namespace vantora::widgets {

// Windows colour value <-> colour.
QColor ColorOfWinValue(qint64 value);
qint64 WinValueOfColor(const QColor& color);

struct NamedColor {
    qint64 value;  // Windows colour value
    const char* polish;
    const char* english;
};
// The palette offered: the sixteen basic colours and a few more.
const QList<NamedColor>& ColorPalette();
// The name a value shows in the grid's language; "#RRGGBB" outside the palette.
QString ColorName(qint64 value);
// A small square of the colour, outlined.
QIcon ColorSwatch(const QColor& color, int size = 14);

class ColorComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit ColorComboBox(QWidget* parent = nullptr);

    // The value shown, or null when none is.
    QVariant colorValue() const;
    // Shows the value without telling colorChosen.
    void setColorValue(const QVariant& value);

signals:
    // The user picked a colour.
    void colorChosen(qint64 value);

private:
    void Fill();
    int extraIndex_ = -1;  // the item of a value outside the palette
    bool filling_ = false;
};

}  // namespace vantora::widgets
