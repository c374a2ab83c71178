/*
 * Wraps object references and omitted arguments in variants and tests for them, raises the
 * automation errors, and gives the base object its default read-only Put and its Get-or-Call
 * dispatch. Conversion compares the variant's meta type exactly, so only a variant that holds an
 * ObjectPtr counts as an object, and IsObject also needs that pointer to be non-null.
 */
#include "AutoObject.h"

namespace vantora::automation {

AutomationError::AutomationError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

InputPending::InputPending()
    : AutomationError(QStringLiteral("The host is waiting for the user's input")) {}

void AutoObject::Put(const QString& name, const QVariant&) {
    throw AutomationError(QStringLiteral("Property %1 of %2 is read-only").arg(name, ClassName()));
}

QVariant AutoObject::Invoke(const QString& name, const QVariantList& args) {
    // An empty argument list means a property read: Invoke("Name") goes to Get, and Invoke("Item",
    // {0}) goes to Call.
    if (args.isEmpty()) return Get(name);
    return Call(name, args);
}

QVariant FromObject(const ObjectPtr& object) {
    if (!object) return QVariant();
    return QVariant::fromValue(object);
}

ObjectPtr ToObject(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<ObjectPtr>()) return value.value<ObjectPtr>();
    return {};
}

bool IsObject(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<ObjectPtr>() && value.value<ObjectPtr>();
}

QVariant OmittedArgument() {
    return QVariant::fromValue(Omitted{});
}

bool IsOmitted(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<Omitted>();
}

ObjectPtr RequireObject(const QVariant& value) {
    ObjectPtr object = ToObject(value);
    if (!object) throw AutomationError(QStringLiteral("Object required"));
    return object;
}

void UnknownMember(const QString& className, const QString& name) {
    throw AutomationError(QStringLiteral("Unknown name: %1.%2").arg(className, name));
}

}  // namespace vantora::automation
