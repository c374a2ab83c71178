/*
 * Makes GUID keys from fresh random UUIDs as upper-case text, and checks whether a text has the
 * braced upper-case key form.
 */
#include "OrbGUID.h"

#include <QRegularExpression>
#include <QUuid>

namespace vantora {

QString NewGuid() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString NewGuidNoBraces() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool IsGuidKey(const QString& text) {
    // Compiled once; lower-case digits or missing braces fail.
    static const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    return form.match(text).hasMatch();
}

}  // namespace vantora
