#pragma once

#include <QLocale>
#include <QString>

namespace vantora {

// The locale's long time format as a desktop writes a clock time: Qt's long
// format also names the time zone, which no printout or file name wants.
inline QString LongTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

}  // namespace vantora
