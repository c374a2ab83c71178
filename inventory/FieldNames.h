/*
 * Each name is an inline constexpr QLatin1String, so every file that includes this header shares
 * one definition, and the constants go straight into the data sets' calls by name, such as
 * FieldByName(F::ID) and SetParam(F::LOCALE, …). A name used by several tables is declared once,
 * under the first group that needs it; the language rejects a second declaration in the same
 * namespace. A rule that reads another table's field of the same name uses the same constant.
 */
#pragma once

// Field names of the object tables, their auxiliary tables and the
// configuration data sets the inventory rules touch, named once.

#include <QLatin1String>

namespace vantora::inventory::F {

// Every object table.
inline constexpr QLatin1String HANDLE{"HANDLE"};
// WARSTWA, WARPOLOZENIE, WARSTAN and WARTYP appear as visible columns in every kind's grid in
// KindGridViews.cpp.
inline constexpr QLatin1String WARSTWA{"WARSTWA"};
inline constexpr QLatin1String WARPOLOZENIE{"WARPOLOZENIE"};
inline constexpr QLatin1String WARSTAN{"WARSTAN"};
inline constexpr QLatin1String WARTYP{"WARTYP"};
inline constexpr QLatin1String GMINATERYT{"GMINATERYT"};
// KindGridViews.cpp lists GMINATERYTID among the hidden columns of every kind except utt_kxx_opis,
// which shows it beside GMINATERYT.
inline constexpr QLatin1String GMINATERYTID{"GMINATERYTID"};
// Kinds' own fields the rules read or derive.
inline constexpr QLatin1String OBSZAR{"OBSZAR"};
inline constexpr QLatin1String STUDNIAOD{"STUDNIAOD"};
inline constexpr QLatin1String NRSTUD{"NRSTUD"};
inline constexpr QLatin1String STUDNIADO{"STUDNIADO"};
inline constexpr QLatin1String DL{"DL"};
// The utt_knx_kbop grid sums DLN in its footer as "0.00", and KMOTW as "0.0000".
inline constexpr QLatin1String DLN{"DLN"};
inline constexpr QLatin1String ILOTW{"ILOTW"};
inline constexpr QLatin1String KMOTW{"KMOTW"};
inline constexpr QLatin1String DLOPT{"DLOPT"};
inline constexpr QLatin1String DLOPTN{"DLOPTN"};
inline constexpr QLatin1String OBDL{"OBDL"};
inline constexpr QLatin1String OBDLN{"OBDLN"};
inline constexpr QLatin1String TYPKB{"TYPKB"};
// DLK through DLW carry the same letters as the CableLengths members K, Z, M, P, S and W that
// SplitCableLength fills. The utt_kmx_kbop grid sums each of them as "0.00".
inline constexpr QLatin1String DLK{"DLK"};
inline constexpr QLatin1String DLZ{"DLZ"};
inline constexpr QLatin1String DLM{"DLM"};
inline constexpr QLatin1String DLP{"DLP"};
inline constexpr QLatin1String DLS{"DLS"};
inline constexpr QLatin1String DLW{"DLW"};
// POJ and SRZYL share their names with the two members of CableType that ParseCableType returns.
inline constexpr QLatin1String POJ{"POJ"};
inline constexpr QLatin1String SRZYL{"SRZYL"};
// In the utt_kox_zlop grid, DLTRAS, DLINSTAL and DLOPT are shown. The DLL and DLN variants of each
// are hidden columns.
inline constexpr QLatin1String DLTRAS{"DLTRAS"};
inline constexpr QLatin1String DLLTRAS{"DLLTRAS"};
inline constexpr QLatin1String DLNTRAS{"DLNTRAS"};
inline constexpr QLatin1String DLINSTAL{"DLINSTAL"};
inline constexpr QLatin1String DLLINSTAL{"DLLINSTAL"};
inline constexpr QLatin1String DLNINSTAL{"DLNINSTAL"};
inline constexpr QLatin1String DLLOPT{"DLLOPT"};
inline constexpr QLatin1String DLNOPT{"DLNOPT"};

// VT_XdataTeryt.
inline constexpr QLatin1String GMINAID{"GMINAID"};
// GMINAID and GMINANAME are two of the auxiliary table's fields.
inline constexpr QLatin1String GMINANAME{"GMINANAME"};
// VT_DBTERYTT.
inline constexpr QLatin1String ID{"ID"};
// ID is also the key that HintsNewRecord gives each new hint row, as a fresh GUID.
inline constexpr QLatin1String GMINA{"GMINA"};
inline constexpr QLatin1String WOJEWODZTWO{"WOJEWODZTWO"};
inline constexpr QLatin1String POWIAT{"POWIAT"};
inline constexpr QLatin1String RODZAJ{"RODZAJ"};
inline constexpr QLatin1String NAZWAPELNA{"NAZWAPELNA"};
// Layer dictionaries (VT_WarTyp, VT_WarPolozenie, VT_WarStan).
inline constexpr QLatin1String IDCH{"IDCH"};
// NAZWAEN sits beside NAZWA, just as LABELEN sits beside LABEL.
inline constexpr QLatin1String NAZWA{"NAZWA"};
inline constexpr QLatin1String NAZWAEN{"NAZWAEN"};

// The layer catalogue (Q_DBWAR) and the description blocks (Q_DBBLOKIOPISY).
inline constexpr QLatin1String WARGRUPAID{"WARGRUPAID"};
inline constexpr QLatin1String WARTYPID{"WARTYPID"};
inline constexpr QLatin1String WARELEMENTSIECIID{"WARELEMENTSIECIID"};
inline constexpr QLatin1String WARPOLOZENIEID{"WARPOLOZENIEID"};
inline constexpr QLatin1String WARSTANID{"WARSTANID"};
inline constexpr QLatin1String WARELEMENTRYSUNKUID{"WARELEMENTRYSUNKUID"};
inline constexpr QLatin1String DODATEK{"DODATEK"};
inline constexpr QLatin1String MAPLINETYPEID{"MAPLINETYPEID"};
inline constexpr QLatin1String KOLORWIN{"KOLORWIN"};
inline constexpr QLatin1String ATRYBUTKEY{"ATRYBUTKEY"};
inline constexpr QLatin1String TABELADANYCH{"TABELADANYCH"};
// Hints (Q_DsHints) and field labels (Q_DsFieldsLabels).
inline constexpr QLatin1String FORM{"FORM"};
inline constexpr QLatin1String COMPONENT{"COMPONENT"};
inline constexpr QLatin1String TIP{"TIP"};
inline constexpr QLatin1String HINT{"HINT"};
inline constexpr QLatin1String COMMAND{"COMMAND"};
// LOCALE is both a parameter of Q_DsHints, set before each open, and a field that every new hint
// row is given.
inline constexpr QLatin1String LOCALE{"LOCALE"};
inline constexpr QLatin1String FIELD{"FIELD"};
inline constexpr QLatin1String LABEL{"LABEL"};
// ApplyDataLabels uses LABELEN instead of LABEL when the english callback returns true.
inline constexpr QLatin1String LABELEN{"LABELEN"};
// LabelsBeforePost sets ISTRANSLATE to true on each post of a label row.
inline constexpr QLatin1String ISTRANSLATE{"ISTRANSLATE"};

}  // namespace vantora::inventory::F
