// One object's exchange by its handle: the row written into its block after
// an edit, and the block read back when the CAD program did not take it.

#include "OrbCad2014.h"

namespace vantora {

using automation::ObjectPtr;
using automation::ToObject;

namespace {

const BiText kOpWriteObject("orbCadOpWriteObject", "zapisz atrybuty bloku", "write the block's attributes");

}  // namespace

bool TOrbCad2014::WriteObjectByHandle(const QString& handle) {
    try {
        if (!CheckActiveDocument()) return false;
    } catch (const std::exception&) {
        ReportCadFailure(kOpWriteObject);
        return false;
    }
    if (!OnOrbCadAtrybutGetFromDB) return true;
    // Tells the user itself when the handle is not found.
    const ObjectPtr entity = FindEntityByHandle(handle, true);
    if (!entity) return false;
    try {
        PutAttributes(entity, handle);
        return true;
    } catch (const std::exception&) {
        ReportCadFailure(kOpWriteObject);
        return false;
    }
}

bool TOrbCad2014::ReadObjectByHandle(const QString& handle) {
    if (!document_) return false;
    try {
        const ObjectPtr entity = ToObject(document_->Call(QStringLiteral("HandleToObject"), {handle}));
        return entity && ReadAttributes(entity);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vantora
