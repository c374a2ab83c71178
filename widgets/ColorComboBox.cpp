/*
 * Converts between colour values packed as 0x00BBGGRR and QColor, names and draws swatches for a
 * fixed palette, and fills a non-editable combo with one item per palette entry, keeping the
 * packed value as item data. setColorValue selects a value without signalling, appending one extra
 * item for a value the palette lacks and removing it on the next call. A user's choice emits
 * colorChosen with the item's stored value.
 */
#include "widgets/ColorComboBox.h"

#include "widgets/GridTexts.h"

#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

namespace vantora::widgets {

QColor ColorOfWinValue(qint64 value) {
    // The cast to quint32 drops bits above 32 and the top byte is never read. For example,
    // 0x123456 gives red 0x56, green 0x34 and blue 0x12.
    const auto v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// This is the inverse of ColorOfWinValue; alpha is not stored, so the top byte is always zero.
qint64 WinValueOfColor(const QColor& color) {
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

const QList<NamedColor>& ColorPalette() {
    // A function-local static is built once, on first call, and shared by every caller; its order
    // is the combo's item order.
    static const QList<NamedColor> palette = {
        {0x000000, "Czarny", "Black"},        {0x000080, "Bordowy", "Maroon"},
        {0x008000, "Zielony", "Green"},       {0x008080, "Oliwkowy", "Olive"},
        {0x800000, "Granatowy", "Navy"},      {0x800080, "Fioletowy", "Purple"},
        {0x808000, "Morski", "Teal"},         {0x808080, "Szary", "Grey"},
        {0xC0C0C0, "Srebrny", "Silver"},      {0x0000FF, "Czerwony", "Red"},
        {0x00FF00, "Limonkowy", "Lime"},      {0x00FFFF, "Żółty", "Yellow"},
        {0xFF0000, "Niebieski", "Blue"},      {0xFF00FF, "Purpurowy", "Fuchsia"},
        {0xFFFF00, "Błękitny", "Aqua"},       {0xFFFFFF, "Biały", "White"},
        {0x0080FF, "Pomarańczowy", "Orange"}, {0x004080, "Brązowy", "Brown"},
        {0xC0DCC0, "Miętowy", "Money green"}, {0xF0CAA6, "Jasnoniebieski", "Sky blue"},
        {0xF0FBFF, "Kremowy", "Cream"},       {0xA4A0A0, "Średnioszary", "Medium grey"},
    };
    return palette;
}

// A linear search for an exact value, where the first match wins. Any other value falls back to
// upper-case hex text, so 0x123456 shows as "#563412".
QString ColorName(qint64 value) {
    for (const NamedColor& c : ColorPalette())
        if (c.value == value) return GridText(c.polish, c.english);
    return ColorOfWinValue(value).name(QColor::HexRgb).toUpper();
}

QIcon ColorSwatch(const QColor& color, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The fill is inset by one pixel and the outline then covers the outer ring, so a size below 3
    // leaves no fill.
    p.fillRect(1, 1, size - 2, size - 2, color);
    p.setPen(QColor(96, 96, 96));
    p.drawRect(0, 0, size - 1, size - 1);
    return QIcon(pixmap);
}

ColorComboBox::ColorComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // This leaves room for every palette item plus the single extra item setColorValue may append.
    setMaxVisibleItems(ColorPalette().size() + 1);
    Fill();
    // activated fires only on a user's choice, not on setCurrentIndex, and filling_ also guards it
    // while items are rebuilt.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (filling_ || index < 0) return;
        emit colorChosen(itemData(index).toLongLong());
    });
}

void ColorComboBox::Fill() {
    filling_ = true;
    const QSignalBlocker quiet(this);
    clear();
    for (const NamedColor& c : ColorPalette())
        addItem(ColorSwatch(ColorOfWinValue(c.value)), GridText(c.polish, c.english),
                QVariant(c.value));
    extraIndex_ = -1;
    // The combo starts with no selection, so colorValue is null until a value is set.
    setCurrentIndex(-1);
    filling_ = false;
}

QVariant ColorComboBox::colorValue() const {
    const int index = currentIndex();
    return index < 0 ? QVariant() : itemData(index);
}

void ColorComboBox::setColorValue(const QVariant& value) {
    const QSignalBlocker quiet(this);
    filling_ = true;
    // At most one extra item exists and it is always the last one, so removing it first keeps the
    // palette indexes unchanged.
    if (extraIndex_ >= 0) {
        removeItem(extraIndex_);
        extraIndex_ = -1;
    }
    if (!value.isValid() || value.isNull()) {
        setCurrentIndex(-1);
        filling_ = false;
        return;
    }
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    // A value that does not convert to a number leaves index at -1, which clears the selection.
    int index = ok ? findData(QVariant(v)) : -1;
    if (ok && index < 0) {
        // A stored colour the palette lacks stays what it is until changed.
        addItem(ColorSwatch(ColorOfWinValue(v)), ColorName(v), QVariant(v));
        // The appended item is the last one, so its index is count() - 1.
        extraIndex_ = index = count() - 1;
    }
    setCurrentIndex(index);
    filling_ = false;
}

}  // namespace vantora::widgets
