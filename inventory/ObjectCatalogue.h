#pragma once

// The table of the fourteen kinds of telecom objects: the one place that
// knows what a kind is (code, captions, record layout, key, store rule, and
// what the windows show of it).

#include "framework/OrbStrings.h"
#include "platform/data/Field.h"
#include "platform/data/GridColumn.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vantora::data {
class DataSet;
class RowAccess;
}  // namespace vantora::data

namespace vantora::inventory {

// A kind's own derivation on a record about to be stored, with its columns
// already found; numbers in its texts are read with the given decimal
// separator.
using RowRule = std::function<void(data::RowAccess& row, QChar decimalSeparator)>;
// Finds the columns a kind's derivation needs in a table of the kind's
// layout, once per table, and gives the derivation over them.
using StoreRule = RowRule (*)(const data::DataSet& table);

// What the main window's grid shows of a kind.
struct KindGrid {
    QList<data::GridColumn> columns;  // in the order shown, the hidden ones last
    bool filterImmediate = false;     // the filter row filters as typed; off: on Enter
    bool footerVisible = false;
    bool headerAutoHeight = false;    // captions wrap and the header grows to fit them
};

// One control of a kind's editor, in the order of the form's rows; the
// controls of one row stand left to right.
struct EditorControl {
    QString field;
    int row = 0;
    // Shown: the value read only; PickList: a drop-down text box.
    enum class Kind { Text, Memo, Number, PickList, Shown } kind = Kind::Text;
    // What a PickList offers: nothing of its own, the areas or the well numbers.
    enum class Pick { None, Areas, Wells } pick = Pick::None;
};

struct EditorLayout {
    QString caption;  // the Polish design caption; the string table gives the English
    int width = 0, height = 0;  // client size in pixels
    QList<EditorControl> controls;  // top to bottom, HANDLE and WARSTWA first, GMINATERYT last
    int RowCount() const { return controls.isEmpty() ? 0 : controls.last().row + 1; }
};

struct ObjectKind {
    int index = 0;   // the position of its tab
    QString code;    // utt_kmx_kbop
    BiText caption;  // "Vantora_<code>" in the string table; trailing blanks kept
    QList<data::FieldDef> fields;  // the record layout, in order
    QString keyField;              // the in-memory table's key (HANDLE)
    StoreRule storeRule = nullptr;  // null: only the common steps
    // What the windows show of the kind.
    KindGrid gridView;
    EditorLayout editor;

    QString TableName() const { return QStringLiteral("VT_") + code; }
    QString TableKey() const { return TableName().toLower(); }
    QString DataSourceName() const;
    QString ViewName() const { return QStringLiteral("TV_") + code; }
    QString LevelName() const { return QStringLiteral("GL_") + code; }
    QString EditorClass() const;
    QString CaptionKey() const { return QStringLiteral("Vantora_") + code; }
    QString Caption(bool english) const { return caption.Text(english); }
};

// In the order of the grid's tabs.
const QList<ObjectKind>& ObjectKinds();
// The kind of that code or table name (VT_...), compared exactly; null if none.
const ObjectKind* FindKind(const QString& codeOrTable);
// The kind whose lower-cased table name is the key ("vt_utt_kmx_kbop"); null if none.
const ObjectKind* FindKindByTableKey(const QString& key);
// The kinds in the order the tables are opened and closed.
const QList<const ObjectKind*>& OpenOrder();
// The table keys a description block may name; only the fourteen exist.
QStringList ObjectTableKeys();
// The keys the description-block form offers (the fourteen and one without a table).
QStringList OfferedTableKeys();

// The optical joints' length pairs on the current record of their table.
void RecalcJointLengths(data::DataSet& joint, QChar decimalSeparator);

// The main window's grid view of a kind: shown columns, then hidden ones.
KindGrid KindGridView(const QString& code);

// The fields of a kind's table in record order; empty for an unknown code.
QList<data::FieldDef> ObjectFields(const QString& code);

// The auxiliary tables.
QList<data::FieldDef> XdataTerytFields();
QList<data::FieldDef> TerytRegisterFields();
QList<data::FieldDef> LayerDictionaryFields();

}  // namespace vantora::inventory
