/*
 * Describes the fourteen kinds of inventory object: each kind's table layout, editor layout, grid
 * view and optional store rule, gathered in one static list that is built once. Every layout is
 * five leading fields (HANDLE, WARSTWA and the three layer-value fields), then the kind's own
 * fields, then GMINATERYT and GMINATERYTID. A store rule is made from a table: it looks up its
 * column indexes once and returns a closure that reads a row's text cells and writes the numbers
 * derived from them. Editor layouts are parsed from a short text per kind. Lookup functions find
 * kinds by code, table name or table key, and list them sorted by code.
 */
#include "ObjectCatalogue.h"

#include "inventory/DerivedValues.h"
#include "inventory/FieldNames.h"
#include "platform/data/DataSet.h"
#include "platform/data/RowAccess.h"

#include <algorithm>
#include <array>

namespace vantora::inventory {

using data::FieldDef;
using data::FieldType;

namespace {

// Only the name, type and size are set; every other FieldDef member keeps its default.
FieldDef Text(const char* name, int size) {
    FieldDef def;
    def.name = QString::fromLatin1(name);
    def.type = FieldType::String;
    def.size = size;
    return def;
}

// Sets no size; the display format is empty unless one is given.
FieldDef Number(const char* name, FieldType type, const char* format = "") {
    FieldDef def;
    def.name = QString::fromLatin1(name);
    def.type = type;
    def.displayFormat = QString::fromLatin1(format);
    return def;
}

// Two decimal places unless another format is passed.
FieldDef Decimal(const char* name, const char* format = "0.00") {
    return Number(name, FieldType::Decimal, format);
}

FieldDef Real(const char* name, const char* format = "") {
    return Number(name, FieldType::Float, format);
}

// Every name gets the same size, 250 by default.
QList<FieldDef> Texts(std::initializer_list<const char*> names, int size = 250) {
    QList<FieldDef> defs;
    for (const char* n : names) defs << Text(n, size);
    return defs;
}

// The kind's own fields, between the five leading and the two trailing ones.
QList<FieldDef> OwnFields(const QString& code) {
    // The codes are checked one after another and the first match returns. The order of the fields
    // in each list is the order of the table's columns.
    if (code == QLatin1String("utt_knx_stop"))
        return Texts({"TYP", "NRSTUD", "INFDOD", "OBSZAR", "GEOLO", "GEOLA"}) << Text("ADRES", 100);
    if (code == QLatin1String("utt_knx_kbop"))
        return Texts({"DL", "ILOTW", "INFDOD", "OBSZAR", "STUDOD", "STUDDO", "TYPKN", "OZNACZENIE"})
               << Decimal("DLN") << Real("KMOTW", "0.0000");
    if (code == QLatin1String("utt_knx_rkop"))
        return Texts({"DL", "ILOTW", "INFDOD", "OBSZAR", "STUDNIAOD", "STUDNIADO", "TYPKN", "DOD1"})
               << Decimal("DLN");
    if (code == QLatin1String("utt_kxx_obiektop"))
        return Texts({"OBNR", "OBTYP", "OBDL", "DOTRAS", "GEOLO", "GEOLA"}) << Decimal("OBDLN");
    if (code == QLatin1String("utt_kmx_szsymop"))
        return Texts({"OBSZAR", "POJEMNOSC", "GMINA", "MIEJSCOWOSC", "ULICA", "NRDOMU", "TYPSZ", "INFDOD",
                      "GEOLO", "GEOLA"});
    if (code == QLatin1String("utt_kmx_kbop"))
        return Texts({"OBSZAR", "TYPKB", "NRKAB", "DL", "INFDOD", "DLE"})
               << Decimal("DLK") << Decimal("DLZ") << Decimal("DLM") << Decimal("DLP") << Decimal("DLS")
               << Decimal("DLW") << Number("POJ", FieldType::Integer) << Decimal("SRZYL", "0.0")
               << Text("REZERWA", 50);
    if (code == QLatin1String("utt_kmx_zlop"))
        return Texts({"NRZLAC", "OBSZAR", "INFDOD", "TYPZL", "GEOLO", "GEOLA"}) << Text("ADRES", 200);
    if (code == QLatin1String("utt_kmx_zkop"))
        return Texts({"OBSZAR", "NRKAB", "INFDOD", "TYPZK", "GEOLO", "GEOLA", "ILPAR"}) << Text("ADRES", 200);
    if (code == QLatin1String("utt_kox_kbop"))
        return Texts({"TYPKO", "DL", "DLOPT", "NRKAB", "TLUMIENIE"}) << Decimal("DLN") << Decimal("DLOPTN");
    if (code == QLatin1String("utt_kox_zlop"))
        return Texts({"NRZL", "DLTRAS"}) << Real("DLLTRAS") << Real("DLNTRAS") << Text("DLINSTAL", 200)
               << Real("DLNINSTAL") << Real("DLLINSTAL") << Text("DLOPT", 250) << Real("DLLOPT")
               << Real("DLNOPT") << Texts({"GEOLO", "GEOLA", "TLUMIENIE", "NRRYS"}) << Text("ADRES", 200);
    if (code == QLatin1String("utt_kox_zkop")) return Texts({"ID", "INFDOD", "OPIS", "DOD1"});
    if (code == QLatin1String("utt_koa_zkop")) return Texts({"ID", "INFDOD", "OPIS"});
    if (code == QLatin1String("utt_kow_kbop")) return Texts({"ID", "INFDOD", "RELACJA"});
    // The arg pads to two digits, so i = 1 gives "LINIA01" and i = 10 gives "LINIA10".
    if (code == QLatin1String("utt_kxx_opis")) {
        QList<FieldDef> defs{Text("ID", 250)};
        for (int i = 1; i <= 10; ++i) {
            FieldDef line = Text("", 250);
            line.name = QStringLiteral("LINIA%1").arg(i, 2, 10, QLatin1Char('0'));
            defs << line;
        }
        return defs;
    }
    // An unknown code has no fields of its own, so its layout holds only the leading and trailing
    // fields.
    return {};
}

// For utt_kow_kbop this gives 5 + 3 + 2 = 10 fields. For utt_kox_zlop it gives 5 + 15 own fields +
// 2 + 5 joint fields = 27.
QList<FieldDef> LayoutOf(const QString& code) {
    QList<FieldDef> defs{Text("HANDLE", 100), Text("WARSTWA", 100), Text("WARPOLOZENIE", 100),
                         Text("WARSTAN", 100), Text("WARTYP", 100)};
    defs << OwnFields(code) << Text("GMINATERYT", 100) << Text("GMINATERYTID", 20);
    // The optical joints carry five more fields after the commune.
    if (code == QLatin1String("utt_kox_zlop")) defs << Texts({"ZAP", "ZAP1", "ZAP2", "ZAP3", "ZAP4"}, 30);
    return defs;
}

// The kinds' own derivations, each finding its columns once per table.
int ColumnOf(const data::DataSet& table, QLatin1String name) {
    // Columns are found once, when a rule is made, and not again for each row.
    return table.FieldByName(name)->index();
}

// The DL text is split into six lengths, written to DLK, DLZ, DLM, DLP, DLS and DLW. TYPKB is
// parsed into POJ and SRZYL. The closure holds only column indexes, not the table, so it does not
// depend on the table reference that was used to make it.
RowRule CopperCableRule(const data::DataSet& t) {
    const int dl = ColumnOf(t, F::DL), type = ColumnOf(t, F::TYPKB), poj = ColumnOf(t, F::POJ),
              srzyl = ColumnOf(t, F::SRZYL);
    const std::array<int, 6> sums{ColumnOf(t, F::DLK), ColumnOf(t, F::DLZ), ColumnOf(t, F::DLM),
                                  ColumnOf(t, F::DLP), ColumnOf(t, F::DLS), ColumnOf(t, F::DLW)};
    return [=](data::RowAccess& row, QChar sep) {
        const CableLengths l = SplitCableLength(row.Text(dl), sep);
        const std::array<double, 6> values{l.K, l.Z, l.M, l.P, l.S, l.W};
        // The columns and the values are paired by position, so the two arrays must list K, Z, M,
        // P, S and W in the same order.
        for (size_t i = 0; i < sums.size(); ++i) row.SetNumber(sums[i], values[i]);
        const CableType c = ParseCableType(row.Text(type), sep);
        row.SetValue(poj, c.POJ);
        row.SetNumber(srzyl, c.SRZYL);
    };
}

// A length typed as text into the number beside it.
struct TextToLengthStep {
    // Column indexes of the text cell and of the number written from it.
    int source, target;
    void operator()(data::RowAccess& row, QChar sep) const {
        row.SetNumber(target, inventory::TextToLength(row.Text(source), sep));
    }
};

TextToLengthStep LengthStep(const data::DataSet& t, QLatin1String source, QLatin1String target) {
    return {ColumnOf(t, source), ColumnOf(t, target)};
}

// The length step must run first: KMOTW is computed from the DLN number that step has just
// written, read back from the row, together with the ILOTW text.
RowRule DuctRule(const data::DataSet& t) {
    const TextToLengthStep length = LengthStep(t, F::DL, F::DLN);
    const int ducts = ColumnOf(t, F::ILOTW), kmotw = ColumnOf(t, F::KMOTW);
    return [=](data::RowAccess& row, QChar sep) {
        length(row, sep);
        row.SetNumber(kmotw, Kmotw(row.Number(length.target), row.Text(ducts)));
    };
}

// The step object itself serves as the rule, because it is callable with a row and a separator.
RowRule PipelineRule(const data::DataSet& t) {
    return LengthStep(t, F::DL, F::DLN);
}

// Two independent conversions: DL into DLN and DLOPT into DLOPTN.
RowRule OpticalCableRule(const data::DataSet& t) {
    const TextToLengthStep cable = LengthStep(t, F::DL, F::DLN), fibre = LengthStep(t, F::DLOPT, F::DLOPTN);
    return [=](data::RowAccess& row, QChar sep) {
        cable(row, sep);
        fibre(row, sep);
    };
}

RowRule ObjectPipeRule(const data::DataSet& t) {
    return LengthStep(t, F::OBDL, F::OBDLN);
}

// Each of the three rows names one text column and the two number columns its split pair goes to;
// for example, DLTRAS fills DLLTRAS with the first part and DLNTRAS with the second. Columns are
// found by name, so the layout's order (DLNINSTAL before DLLINSTAL) does not matter here.
RowRule JointLengthsRule(const data::DataSet& t) {
    const std::array<std::array<QLatin1String, 3>, 3> names{{{F::DLTRAS, F::DLLTRAS, F::DLNTRAS},
                                                             {F::DLINSTAL, F::DLLINSTAL, F::DLNINSTAL},
                                                             {F::DLOPT, F::DLLOPT, F::DLNOPT}}};
    std::array<std::array<int, 3>, 3> columns{};
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < 3; ++j) columns[i][j] = ColumnOf(t, names[i][j]);
    return [=](data::RowAccess& row, QChar sep) {
        for (const auto& [source, first, second] : columns) {
            const LengthPair p = SplitLengthPair(row.Text(source), sep);
            row.SetNumber(first, p.first);
            row.SetNumber(second, p.second);
        }
    };
}

// The editors' rows between WARSTWA and GMINATERYT: rows split by ";",
// fields of one row by "+"; a field is a text box unless marked ":areas",
// ":wells" (drop-downs of the shared pick lists), ":list" (a drop-down of
// its own) or ":shown" (read only).
struct EditorRow {
    const char* code;
    const char* caption;
    int width, height;
    const char* rows;
};

// There is one row for each of the fourteen kinds. The derived number columns (DLN, DLK and the
// like) appear in no editor, except the joint lengths, which utt_kox_zlop shows read-only.
constexpr EditorRow kEditors[] = {
    {"utt_knx_stop", "Studnia kablowa", 399, 459,
     "OBSZAR:areas; NRSTUD; TYP; INFDOD; ADRES; GEOLO + GEOLA"},
    {"utt_knx_kbop", "Przelot kanalizacji", 399, 499,
     "OBSZAR:areas; TYPKN; DL + ILOTW; OZNACZENIE; STUDOD:wells; STUDDO:wells; INFDOD"},
    {"utt_knx_rkop", "Przelot rurociągu kablowego", 399, 460,
     "OBSZAR:areas; TYPKN; DL + ILOTW; STUDNIAOD:list; STUDNIADO:list; INFDOD"},
    {"utt_kxx_obiektop", "Obiekt", 399, 421, "OBNR; OBTYP; OBDL; DOTRAS; GEOLO + GEOLA"},
    {"utt_kmx_szsymop", "Symbol szafki", 399, 591,
     "OBSZAR:areas; POJEMNOSC; TYPSZ; GMINA; MIEJSCOWOSC; ULICA; NRDOMU; INFDOD; GEOLO + GEOLA"},
    {"utt_kmx_kbop", "Kabel", 399, 456, "OBSZAR:areas; TYPKB; NRKAB; DL; DLE; INFDOD"},
    {"utt_kmx_zlop", "Złącze na kablu", 399, 459, "OBSZAR:areas; NRZLAC; TYPZL; INFDOD; ADRES; GEOLO + GEOLA"},
    {"utt_kmx_zkop", "Zakończenie kabla", 399, 420, "OBSZAR:areas; NRKAB; TYPZK; INFDOD; GEOLO + GEOLA"},
    {"utt_kox_kbop", "Edycja danych", 399, 415, "TYPKO; NRKAB; DL; DLOPT; TLUMIENIE"},
    {"utt_kox_zlop", "Złącze optyczne", 602, 533,
     "NRZL + NRRYS; DLTRAS + DLLTRAS:shown + DLNTRAS:shown; DLINSTAL + DLLINSTAL:shown + DLNINSTAL:shown; "
     "DLOPT + DLLOPT:shown + DLNOPT:shown; ADRES; TLUMIENIE; GEOLO + GEOLA; ZAP + ZAP1 + ZAP2 + ZAP3 + ZAP4"},
    {"utt_kox_zkop", "Zakończenie", 399, 333, "ID; OPIS; INFDOD"},
    {"utt_koa_zkop", "Zakończenie", 399, 336, "ID; OPIS; INFDOD"},
    {"utt_kow_kbop", "Włókno", 399, 330, "ID; RELACJA; INFDOD"},
    {"utt_kxx_opis", "Opis uniwersalny", 520, 651,
     "ID; LINIA01; LINIA02; LINIA03; LINIA04; LINIA05; LINIA06; LINIA07; LINIA08; LINIA09; LINIA10"},
};

// The rows are HANDLE and WARSTWA, then the kind's rows, then GMINATERYT, and the row index counts
// across all of them. For utt_knx_stop, OBSZAR is row 2, and "GEOLO + GEOLA" gives two controls on
// row 7. A code that matches no row gives a default layout with no controls.
EditorLayout EditorOf(const QString& code) {
    EditorLayout layout;
    for (const EditorRow& e : kEditors) {
        if (code != QLatin1String(e.code)) continue;
        layout.caption = QString::fromUtf8(e.caption);
        layout.width = e.width;
        layout.height = e.height;
        QStringList rows{QStringLiteral("HANDLE:shown"), QStringLiteral("WARSTWA:shown")};
        rows << QString::fromLatin1(e.rows).split(QLatin1Char(';'));
        rows << QStringLiteral("GMINATERYT:shown");
        for (int r = 0; r < rows.size(); ++r) {
            for (const QString& cell : rows[r].split(QLatin1Char('+'))) {
                // Splitting on ";" leaves leading spaces; trimming each cell removes them before
                // the mark is split off.
                const QStringList parts = cell.trimmed().split(QLatin1Char(':'));
                EditorControl c;
                c.field = parts[0];
                c.row = r;
                // With no ":" the mark is empty, so the control keeps EditorControl's default kind
                // and pick. ":list" sets the pick-list kind but leaves the pick at its default.
                const QString mark = parts.value(1);
                using K = EditorControl::Kind;
                using P = EditorControl::Pick;
                if (mark == QLatin1String("shown")) c.kind = K::Shown;
                if (mark == QLatin1String("areas") || mark == QLatin1String("wells") || mark == QLatin1String("list"))
                    c.kind = K::PickList;
                if (mark == QLatin1String("areas")) c.pick = P::Areas;
                if (mark == QLatin1String("wells")) c.pick = P::Wells;
                layout.controls << c;
            }
        }
    }
    return layout;
}

}  // namespace

// Builds the rule on every call, finding the columns in the given table, and applies it only to
// the table's current record.
void RecalcJointLengths(data::DataSet& joint, QChar sep) {
    data::CurrentRecord record(joint);
    JointLengthsRule(joint)(record, sep);
}

namespace {

// A kind's index is its place in this table, which differs from OpenOrder's order by code. A null
// rule means the kind derives no values when its rows are stored. Every kind is keyed by HANDLE.
QList<ObjectKind> MakeKinds() {
    struct Row {
        const char* code;
        const char* polish;
        const char* english;
        StoreRule rule;
    };
    const Row rows[] = {
        {"utt_knx_stop", "Studnie kanalizacji", "Cable chambers", nullptr},
        {"utt_knx_kbop", "Kanalizacja kablowa", "Cable Ducts", DuctRule},
        {"utt_knx_rkop", "Rurociąg kablowy", "Pipeline cable", PipelineRule},
        {"utt_kxx_obiektop", "Rury obiektowe", "Pipes objects", ObjectPipeRule},
        {"utt_kmx_szsymop", "Szafki kablowe", "Cabinets", nullptr},
        {"utt_kmx_kbop", "Kable miedziane", "Copper cables", CopperCableRule},
        {"utt_kmx_zlop", "Złącza kabli miedzianych", "Connectors copper cables", nullptr},
        {"utt_kmx_zkop", "Zakończenia kabli miedzianych", "Termination of copper cables", nullptr},
        {"utt_kox_kbop", "Kable opto", "Fiber optic cables ", OpticalCableRule},
        {"utt_kox_zlop", "Złącza kabli opto", "Connectors of fiber optic cable ", JointLengthsRule},
        {"utt_kox_zkop", "Zakończenia kabli opto", "Termination of fiber optic cable ", nullptr},
        {"utt_koa_zkop", "Zakończenia kabli opto abonenckich", "Termination of fiber optic cable subscriber",
         nullptr},
        {"utt_kow_kbop", "Włókna opto", "Fibers", nullptr},
        {"utt_kxx_opis", "Opis uniwersalny", "Universal descriptions", nullptr},
    };
    QList<ObjectKind> kinds;
    for (const Row& row : rows) {
        ObjectKind kind;
        kind.index = int(kinds.size());
        kind.editor = EditorOf(QString::fromLatin1(row.code));
        kind.code = QString::fromLatin1(row.code);
        const QByteArray name = "Vantora_" + QByteArray(row.code);
        kind.caption = BiText(name.constData(), row.polish, row.english);
        kind.fields = LayoutOf(kind.code);
        kind.keyField = F::HANDLE;
        kind.storeRule = row.rule;
        kind.gridView = KindGridView(kind.code);
        kinds << kind;
    }
    return kinds;
}

}  // namespace

QString ObjectKind::DataSourceName() const {
    // The universal descriptions were named with a capital "s".
    return code == QLatin1String("utt_kxx_opis") ? QStringLiteral("Ds_utt_kxx_opis") : QStringLiteral("DS_") + code;
}

// utt_kxx_opis is the exception here too, with a capital "U": "TFEd_Utt_kxx_opis". Every other
// code gets "TFEd_" plus the code.
QString ObjectKind::EditorClass() const {
    return code == QLatin1String("utt_kxx_opis") ? QStringLiteral("TFEd_Utt_kxx_opis") : QStringLiteral("TFEd_") + code;
}

const QList<ObjectKind>& ObjectKinds() {
    static const QList<ObjectKind> kinds = MakeKinds();
    return kinds;
}

// Matches either the kind's code or its table name, and returns the first kind that matches; null
// when none does.
const ObjectKind* FindKind(const QString& codeOrTable) {
    for (const ObjectKind& k : ObjectKinds())
        if (k.code == codeOrTable || k.TableName() == codeOrTable) return &k;
    return nullptr;
}

const ObjectKind* FindKindByTableKey(const QString& key) {
    for (const ObjectKind& k : ObjectKinds())
        if (k.TableKey() == key) return &k;
    return nullptr;
}

// Pointers into the static kind list, which is never changed, so they stay valid. Lowercase ASCII
// codes compare letter by letter: utt_kmx sorts before utt_knx, utt_koa before utt_kow before
// utt_kox, and utt_kxx comes last.
const QList<const ObjectKind*>& OpenOrder() {
    static const QList<const ObjectKind*> order = [] {
        QList<const ObjectKind*> kinds;
        for (const ObjectKind& k : ObjectKinds()) kinds << &k;
        // By code, as the data module's tables were created.
        std::sort(kinds.begin(), kinds.end(), [](const ObjectKind* a, const ObjectKind* b) { return a->code < b->code; });
        return kinds;
    }();
    return order;
}

// The keys follow the same open order, sorted by code.
QStringList ObjectTableKeys() {
    QStringList keys;
    for (const ObjectKind* kind : OpenOrder()) keys << kind->TableKey();
    return keys;
}

// Adds "vt_utt_kow_zlop", a key no kind in this list has, right after the kow_kbop key. If that
// key were missing, indexOf would return -1 and the new key would go first.
QStringList OfferedTableKeys() {
    QStringList keys = ObjectTableKeys();
    // In alphabetical order, as the others are.
    keys.insert(keys.indexOf(QStringLiteral("vt_utt_kow_kbop")) + 1, QStringLiteral("vt_utt_kow_zlop"));
    return keys;
}

// A copy of the kind's fields, or an empty list for a code or table name that no kind matches.
QList<FieldDef> ObjectFields(const QString& code) {
    const ObjectKind* kind = FindKind(code);
    return kind ? kind->fields : QList<FieldDef>();
}

// Fixed layouts for three tables that are not object kinds: the commune data kept per handle, the
// commune register and the layer dictionaries.
QList<FieldDef> XdataTerytFields() {
    return {Text("HANDLE", 100), Text("GMINAID", 20), Text("GMINANAME", 200)};
}

QList<FieldDef> TerytRegisterFields() {
    return {Text("ID", 10),     Text("GMINA", 50),  Text("WOJEWODZTWO", 50),
            Text("POWIAT", 50), Text("RODZAJ", 50), Text("NAZWAPELNA", 100)};
}

QList<FieldDef> LayerDictionaryFields() {
    return {Text("IDCH", 20), Text("NAZWA", 200), Text("NAZWAEN", 200)};
}

}  // namespace vantora::inventory
