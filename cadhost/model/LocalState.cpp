/*
 * Shared helpers of the local model: argument conversion that throws AutomationError naming the
 * member and a one-based argument position, point and filter parsing, entity-change notification,
 * and a selection that joins the results of a filter run with 67 = 0 and with 67 = 1.
 */
#include "LocalState.h"

#include <algorithm>

namespace vantora::automation::local {

// The revision is raised even when the host is gone; the observer is told only while the host
// still exists.
void NotifyEntityChanged(DocState& doc, int entity) {
    ++doc.revision;
    if (const auto host = doc.host.toStrongRef(); host && host->observer)
        host->observer->EntityChanged(doc.drawing.get(), entity);
}

void Fail(const QString& message) {
    throw AutomationError(message);
}

// A list passes unchanged, a string list becomes a list of strings, an invalid or omitted value
// becomes empty, and any other value becomes a one-item list.
QVariantList ListOf(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QVariantList) return value.toList();
    if (value.metaType().id() == QMetaType::QStringList) {
        QVariantList list;
        for (const QString& s : value.toStringList()) list << s;
        return list;
    }
    if (!value.isValid() || IsOmitted(value)) return {};
    return {value};
}

int IntArg(const QVariantList& args, int i, const char* member) {
    bool ok = false;
    // A missing argument leaves ok false, so it fails like a non-number; the message counts from
    // 1, so args[0] is argument 1.
    const int n = i < args.size() ? args[i].toInt(&ok) : 0;
    if (!ok)
        Fail(QStringLiteral("Invalid argument %1 in %2").arg(i + 1).arg(QLatin1String(member)));
    return n;
}

QString TextArg(const QVariantList& args, int i, const char* member) {
    if (i >= args.size() || IsOmitted(args[i]))
        Fail(QStringLiteral("Argument %1 of %2 is missing").arg(i + 1).arg(QLatin1String(member)));
    // An empty string passes here; callers reject it where they need to.
    return args[i].toString();
}

QVariant PointValue(const dxf::Point& p) {
    return QVariantList{p.x, p.y, p.z};
}

QVariantList PointArg(const QVariant& value, const char* member) {
    // Two to four values are accepted but only the first three are kept, and a missing third
    // becomes 0: [1, 2] becomes [1, 2, 0].
    const QVariantList list = ListOf(value);
    if (list.size() < 2 || list.size() > 4)
        Fail(QStringLiteral("Invalid point in %1").arg(QLatin1String(member)));
    QVariantList point;
    for (int i = 0; i < 3; ++i) {
        bool ok = true;
        point << (i < list.size() ? list[i].toDouble(&ok) : 0.0);
        if (!ok) Fail(QStringLiteral("Invalid point in %1").arg(QLatin1String(member)));
    }
    return point;
}

Filter FilterArgs(const QVariantList& args, int first, const char* member) {
    Filter f;
    // Codes sit at first and values at first + 1; both absent gives an empty filter, one without
    // the other fails, and the lengths must match. Two empty lists pass and leave present false.
    const bool haveCodes = first < args.size() && !IsOmitted(args[first]) && args[first].isValid();
    const bool haveValues =
        first + 1 < args.size() && !IsOmitted(args[first + 1]) && args[first + 1].isValid();
    if (!haveCodes && !haveValues) return f;
    if (haveCodes != haveValues)
        Fail(QStringLiteral("Invalid filter in %1").arg(QLatin1String(member)));
    const QVariantList codes = ListOf(args[first]);
    f.values = ListOf(args[first + 1]);
    if (codes.size() != f.values.size())
        Fail(QStringLiteral("Invalid filter in %1").arg(QLatin1String(member)));
    for (const QVariant& c : codes) {
        bool ok = false;
        f.codes << c.toInt(&ok);
        if (!ok) Fail(QStringLiteral("Invalid filter in %1").arg(QLatin1String(member)));
    }
    f.present = !f.codes.isEmpty();
    return f;
}

QList<int> SelectInAllLayouts(const dxf::Drawing& d, const QList<int>& codes, const QVariantList& values) {
    // A filter that already names code 67 runs once as given; otherwise it runs with 67 = 0 and
    // with 67 = 1, and when the second run finds anything the joined list is sorted by entity
    // index.
    if (codes.contains(67)) return Engine([&] { return d.Select(codes, values); });
    QList<int> model = Engine([&] { return d.Select(codes + QList<int>{67}, values + QVariantList{0}); });
    const QList<int> paper = d.Select(codes + QList<int>{67}, values + QVariantList{1});
    if (paper.isEmpty()) return model;
    model += paper;
    std::sort(model.begin(), model.end());
    return model;
}

}  // namespace vantora::automation::local
