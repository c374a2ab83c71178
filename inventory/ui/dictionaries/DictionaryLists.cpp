/*
 * Builds the in-place dictionary windows from static designs, each naming the form, the data set,
 * both captions and the columns. Each subclass passes its design() to TFLe_Dictionary and then
 * calls Build. Build turns each column into a grid column, lets the subclass change it through
 * AdjustColumn, and binds the grid to the data module's query of that name. On the first show the
 * caption and the language-only columns follow the language in force. The description-block window
 * also fills an in-memory table of sorted table names, which its TABELADANYCH column looks up.
 */
#include "DictionaryLists.h"

#include "inventory/MDane.h"
#include "inventory/ObjectCatalogue.h"
#include "platform/data/MemTable.h"
#include "widgets/GridView.h"

#include <QCollator>

namespace vantora {

namespace {

using C = DictionaryColumn;

// The six layer dictionaries share their columns; only the width of the
// name differs from window to window.
QList<DictionaryColumn> CodeAndNames(int nameWidth) {
    // IDCH and NAZWAEN keep the grid's default width (0), and all three columns show in both
    // languages.
    return {C{"IDCH", 0}, C{"NAZWA", nameWidth}, C{"NAZWAEN", 0}};
}

}  // namespace

// Only a reference to the design is kept, so the design must outlive the window; the
// function-local statics below do. The title starts in Polish until the first show.
TFLe_Dictionary::TFLe_Dictionary(TDane& dane, const DictionaryDesign& design,
                                 ui::Prompter& prompter, QWidget* parent)
    : TFOrbLe(prompter, parent), dane_(dane), design_(design) {
    setObjectName(QString::fromLatin1(design.formName));
    setWindowTitle(QString::fromUtf8(design.polishCaption));
}

// AdjustColumn runs for each column before the grid exists, so whatever a subclass override reads
// must be ready before Build is called.
void TFLe_Dictionary::Build() {
    QList<widgets::GridColumn> columns;
    for (const DictionaryColumn& d : design_.columns) {
        widgets::GridColumn c;
        c.field = QString::fromLatin1(d.field);
        if (d.width > 0) c.width = d.width;
        c.colour = d.colour;
        AdjustColumn(c);
        columns << c;
    }
    // The design's data set name picks the query, e.g. "Q_DSWARGRUPA" for the groups window.
    SetDataSet(&dane_.Queries()->Get(QString::fromLatin1(design_.dataSet)), columns);
    // A subclass may resize again after Build, as the description-block window does.
    resize(860, 520);
}

void TFLe_Dictionary::SetUpView(widgets::GridView& view) {
    TFOrbLe::SetUpView(view);
    // Narrow columns beside wide ones: their captions wrap rather than being cut.
    view.SetHeaderAutoHeight(true);
}

// The caption and column visibility are set only on the first show, after the base handler; later
// shows leave them as they are.
void TFLe_Dictionary::showEvent(QShowEvent* event) {
    const bool first = !shownOnce_;
    shownOnce_ = true;
    TFOrbLe::showEvent(event);
    if (!first) return;
    const bool english = English();
    setWindowTitle(QString::fromUtf8(english ? design_.englishCaption : design_.polishCaption));
    widgets::GridView* view = GridDBTableViewMain();
    // Without a grid the caption still changes, but no column is hidden.
    if (!view) return;
    for (const DictionaryColumn& d : design_.columns) {
        if (d.language == DictionaryColumn::Both) continue;
        // A column is visible when the English setting matches EnglishOnly. For example, under
        // English OPIS (PolishOnly) is hidden and OPISEN is shown; under Polish it is the reverse.
        view->SetColumnVisible(view->ColumnOfField(QString::fromLatin1(d.field)),
                               english == (d.language == DictionaryColumn::EnglishOnly));
    }
}

// ---- the windows

const DictionaryDesign& TFLe_DsWarGrupa::design() {
    // Built on the first call and kept for the program's life, so the reference held by the window
    // stays valid.
    static const DictionaryDesign d{"FLe_DsWarGrupa", "Q_DSWARGRUPA", "Słownik warstw - grupy",
                                    "Layer dictionary - groups", CodeAndNames(780)};
    return d;
}

const DictionaryDesign& TFLe_DsWarTyp::design() {
    static const DictionaryDesign d{"FLe_DsWarTyp", "Q_DSWARTYP", "Słownik warstw - typy",
                                    "Layer dictionary - types", CodeAndNames(756)};
    return d;
}

const DictionaryDesign& TFLe_DsWarElementySieci::design() {
    static const DictionaryDesign d{"FLe_DsWarElementySieci", "Q_DSWARELEMENTSIECI",
                                    "Słownik warstw - elementy sieci",
                                    "Layer dictionary - network elements", CodeAndNames(775)};
    return d;
}

const DictionaryDesign& TFLe_DsWarPolozenie::design() {
    static const DictionaryDesign d{"FLe_DsWarPolozenie", "Q_DSWARPOLOZENIE",
                                    "Słownik warstw - położenie", "Layer dictionary - positions",
                                    CodeAndNames(761)};
    return d;
}

const DictionaryDesign& TFLe_DsWarStan::design() {
    static const DictionaryDesign d{"FLe_DsWarStan", "Q_DSWARSTAN", "Słownik warstw - stany",
                                    "Layer dictionary - states", CodeAndNames(768)};
    return d;
}

const DictionaryDesign& TFLe_DsWarElementyRysunku::design() {
    // Unlike the other layer dictionaries, each column here has its own width.
    static const DictionaryDesign d{"FLe_DsWarElementyRysunku",
                                    "Q_DSWARELEMENTRYSUNKU",
                                    "Słownik warstw - elementy rysunku",
                                    "Layer dictionary - drawing elements",
                                    {C{"IDCH", 99}, C{"NAZWA", 232}, C{"NAZWAEN", 479}}};
    return d;
}

// The colour flag on KOLORWIN is copied into the grid column by Build.
const DictionaryDesign& TFLe_DsWarMapKolor::design() {
    static const DictionaryDesign d{"FLe_DsWarMapKolor",
                                    "Q_DSWARMAPKOLOR",
                                    "Mapowanie kolorów CAD",
                                    "CAD colour mapping",
                                    {C{"KOLORWIN", 365, C::Both, true}, C{"KOLORACAD", 464}}};
    return d;
}

const DictionaryDesign& TFLe_DsWarMapLineType::design() {
    static const DictionaryDesign d{
        "FLe_DsWarMapLineType",
        "Q_DSWARMAPLINETYPE",
        "Mapowanie typów linii",
        "Line type mapping",
        {C{"ID", 0}, C{"NAZWA", 454}, C{"NAZWA_A", 375}, C{"NAZWAEN", 0}}};
    return d;
}

// OPIS shows only in Polish and OPISEN only in English; showEvent switches between them.
const DictionaryDesign& TFLe_DbBlokOpisowy::design() {
    // No widths of its own: these give the block names and descriptions room.
    static const DictionaryDesign d{
        "FLe_DbBlokOpisowy",
        "Q_DBBLOKIOPISY",
        "Bloki opisowe",
        "Description blocks",
        {C{"NAZWA", 170}, C{"OPIS", 210, C::PolishOnly}, C{"ATRYBUTDLUGOSCI", 110},
         C{"ATRYBUTKEY", 110}, C{"TABELADANYCH", 140}, C{"ID", 110},
         C{"OPISEN", 210, C::EnglishOnly}}};
    return d;
}

// Build is called in the constructor body, where virtual calls reach the class's own AdjustColumn.
#define VANTORA_DICTIONARY_CONSTRUCTOR(Name)                         \
    Name::Name(TDane& dane, ui::Prompter& prompter, QWidget* parent) \
        : TFLe_Dictionary(dane, design(), prompter, parent) {        \
        Build();                                                     \
    }

// These eight classes have no members of their own, so they get the generated constructor.
VANTORA_DICTIONARY_CONSTRUCTOR(TFLe_DsWarGrupa)
VANTORA_DICTIONARY_CONSTRUCTOR(TFLe_DsWarTyp)
VANTORA_DICTIONARY_CONSTRUCTOR(TFLe_DsWarElementySieci)
VANTORA_DICTIONARY_CONSTRUCTOR(TFLe_DsWarPolozenie)
VANTORA_DICTIONARY_CONSTRUCTOR(TFLe_DsWarStan)
VANTORA_DICTIONARY_CONSTRUCTOR(TFLe_DsWarElementyRysunku)
VANTORA_DICTIONARY_CONSTRUCTOR(TFLe_DsWarMapKolor)
VANTORA_DICTIONARY_CONSTRUCTOR(TFLe_DsWarMapLineType)

#undef VANTORA_DICTIONARY_CONSTRUCTOR

TFLe_DbBlokOpisowy::TFLe_DbBlokOpisowy(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFLe_Dictionary(dane, design(), prompter, parent),
      // A child of the window, so it outlives the grid that reads it.
      tableNames_(new data::MemTable(QStringLiteral("TableNames"), this)) {
    const QString name = QStringLiteral("NAME");
    tableNames_->AddField({.name = name, .type = data::FieldType::String, .size = 255});
    tableNames_->SetKeyField(name);
    tableNames_->Open();
    // QCollator orders the names for the user's locale rather than by character code.
    QStringList keys = inventory::OfferedTableKeys();
    QCollator collator;
    std::sort(keys.begin(), keys.end(), collator);
    // An empty list leaves the drop-down without choices.
    for (const QString& key : keys) {
        tableNames_->Append();
        tableNames_->FieldByName(name)->setValue(key);
        tableNames_->Post();
    }
    // Build comes after the table is filled because AdjustColumn points the column at tableNames_.
    Build();
    // This replaces the 860 by 520 size that Build set.
    resize(1040, 520);
}

void TFLe_DbBlokOpisowy::AdjustColumn(widgets::GridColumn& column) {
    if (column.field != QLatin1String("TABELADANYCH")) return;
    // Key and result are both NAME, so the cell stores the chosen table name itself.
    column.lookup = tableNames_;
    column.lookupKey = QStringLiteral("NAME");
    column.lookupResult = QStringLiteral("NAME");
}

}  // namespace vantora
