#pragma once

#include "cadapi/Family.h"

#include <QList>
#include <QString>

namespace vantora {

class TOrbAplMain;

// CAD automation families.
enum CadComType {
    CadComNone = 0,
    CadComBricsCad = 1,
    CadComZwCadClassic = 3,
    CadComGstarCad = 4,
    CadComAutoCad = 5,
    CadComZwCad2015 = 6,
    CadComZwCad2017 = 7,
};

// The automation family of a CadComType, whose traits the link follows;
// Unknown for CadComNone and any other number.
cadapi::Family CadFamily(int cadComType);

// The catalogue of supported CAD programs and releases, by CadTypeID. An id
// outside the catalogue gives empty texts, family 0 and the default GUID.
QString CadVersionCode(int cadTypeId);
QString CadProgID(int cadTypeId);
int CadComTypeOf(int cadTypeId);
QString CadDisplayName(int cadTypeId);  // "Brak programu CAD" for 0
QString CadProducer(int cadTypeId);
QString CadAplGUID(int cadTypeId);
QString CadRegistryKey32(int cadTypeId);
QString CadRegistryKey64(int cadTypeId);

// Every CadTypeID of the catalogue, ascending.
QList<int> CadTypeIDs();

// The CadTypeID found from the "CadApl_<id>.lsp" files beside the running
// program, or in the given folder; 0 when there is none.
int CadTypeIDFromLispFiles();
int CadTypeIDFromLispFiles(const QString& folder);

// The programs' first start-up step: the CAD program found from the LISP
// files (beside the program, or in folder when one is given) lends the
// settings store its AplGUID, AplProducer and AplVer. Returns its CadTypeID,
// or 0 with the identity left as it was.
int TakeCadIdentityFromLispFiles(TOrbAplMain& apl, const QString& folder = {});

}  // namespace vantora
