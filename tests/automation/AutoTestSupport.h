#pragma once

// Shorthands for driving automation objects from tests.

#include "platform/automation/AutoObject.h"

#include <QDebug>
#include <QStringList>

#include <ostream>

#include <gtest/gtest.h>

namespace vantora::test {

inline automation::ObjectPtr Obj(const automation::ObjectPtr& on, const QString& member,
                                 const QVariantList& args = {}) {
    return automation::ToObject(on->Invoke(member, args));
}

// Handles of a selection set's entities, in its order.
inline QStringList Handles(const automation::ObjectPtr& set) {
    QStringList handles;
    const int count = set->Get("count").toInt();
    for (int i = 0; i < count; ++i)
        handles << automation::RequireObject(set->Call("Item", {i}))->Get("handle").toString();
    return handles;
}

// The message of the AutomationError a call raises; empty when it succeeds.
template <typename F>
QString ErrorOf(F f) {
    try {
        f();
    } catch (const automation::AutomationError& e) {
        return e.message();
    }
    return {};
}

inline QVariantList Codes(std::initializer_list<int> codes) {
    QVariantList list;
    for (int c : codes) list << c;
    return list;
}

}  // namespace vantora::test

// Readable variants in failure messages.
inline void PrintTo(const QVariant& value, std::ostream* os) {
    QString text;
    QDebug(&text) << value;
    *os << text.toStdString();
}
