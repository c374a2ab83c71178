/*
 * Windows for the layer catalogue, both working on the Q_DBWAR query from the data module. The
 * list shows each layer with its six code names in both languages and hides one language on its
 * first show. For new and edited rows it opens the editor, then rereads and moves to the saved
 * key. The editor binds to the same data set: six code lookups that rebuild the read-only layer
 * name, plus colour, line type, block and remarks. Its first show switches the lookups to the
 * language's name column and opens their data sets; its destructor closes them.
 */
#include "DbWar.h"

#include "DictionaryForms.h"

#include "forms/OrbDBColorComboBox.h"
#include "forms/OrbDBControls.h"
#include "forms/orbDBLookupButton.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbAplMainUser.h"
#include "inventory/MDane.h"
#include "widgets/GridView.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vantora {

using Column = widgets::GridColumn;

namespace {

// Every window and lookup gets its data set by name from the query store, so the list and editor
// both bind to Q_DBWAR.
data::DataSet& Query(TDane& dane, const char* name) {
    return dane.Queries()->Get(QString::fromLatin1(name));
}

// The six codes of a layer and the dictionaries they come from.
struct CodeLookup {
    const char* field;
    const char* dataSet;
};
// Row i gives codes_[i] and row i of the code box, so the order here is the order of the layer
// name. There must stay six rows to fit the std::array of six in the header.
constexpr CodeLookup kCodes[] = {
    {"WARGRUPAID", "Q_DSWARGRUPA"},
    {"WARTYPID", "Q_DSWARTYP"},
    {"WARELEMENTSIECIID", "Q_DSWARELEMENTSIECI"},
    {"WARPOLOZENIEID", "Q_DSWARPOLOZENIE"},
    {"WARSTANID", "Q_DSWARSTAN"},
    {"WARELEMENTRYSUNKUID", "Q_DSWARELEMENTRYSUNKU"},
};

// Only administrators change a layer's codes, and with them its name.
constexpr int kAdministratorLevel = 100;

}  // namespace

// ---- the list

const QStringList& TFLi_DbWar::PolishNameColumns() {
    static const QStringList columns = {
        QStringLiteral("WARGRUPA"),        QStringLiteral("WARTYP"),
        QStringLiteral("WARELEMENTSIECI"), QStringLiteral("WARPOLOZENIE"),
        QStringLiteral("WARSTAN"),         QStringLiteral("WARELEMENTRYSUNKU")};
    return columns;
}

const QStringList& TFLi_DbWar::EnglishNameColumns() {
    static const QStringList columns = [] {
        QStringList english;
        // Each English column is the Polish one plus "EN", e.g. WARGRUPA gives WARGRUPAEN,
        // matching the columns set in the constructor.
        for (const QString& c : PolishNameColumns()) english << c + QStringLiteral("EN");
        return english;
    }();
    return columns;
}

TFLi_DbWar::TFLi_DbWar(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFOrbLi(prompter, parent), dane_(dane) {
    setObjectName(QStringLiteral("FLi_DbWar"));
    setWindowTitle(QStringLiteral("Warstwy"));
    // The layer name is the key that the editor returns and ShowSaved locates.
    KeyFieldName = QStringLiteral("WARSTWA");
    widgets::GridColumn colour = Column::Of("KOLORWIN", 120);
    colour.colour = true;
    // Both languages' name columns are added; showEvent hides one set. WARGRUPA is the grouping
    // column and is never made visible again.
    SetDataSet(
        &Query(dane, "Q_DBWAR"),
        {Column::Of("WARSTWA", 135), Column::Of("WARGRUPA", 100, false),
         Column::Of("WARGRUPAEN", 105), Column::Of("WARELEMENTSIECI", 110),
         Column::Of("WARELEMENTSIECIEN", 110), Column::Of("WARTYP", 95), Column::Of("WARTYPEN", 95),
         Column::Of("WARPOLOZENIE", 95), Column::Of("WARPOLOZENIEEN", 95),
         Column::Of("WARSTAN", 105), Column::Of("WARSTANEN", 105),
         Column::Of("WARELEMENTRYSUNKU", 95), Column::Of("WARELEMENTRYSUNKUEN", 95),
         Column::Of("DODATEK", 70), Column::Of("LINETYPEA", 110), Column::Of("BLOKNAZWA", 140),
         Column::Of("KOLORACAD", 65), colour});
    OnInsert = [this](TFOrbLi& list) {
        // A new layer starts with the codes of the layer the list stands on.
        dane_.RememberLayerCodes();
        // The editor's result, an invalid key on Cancel, goes straight to ShowSaved.
        ShowSaved(OpenLayerEditor(dane_, this->prompter(), TFOrbEd::ModeNew, QVariant(),
                                  list.KeyFieldName));
    };
    OnEdit = [this](TFOrbLi& list) {
        ShowSaved(OpenLayerEditor(dane_, this->prompter(), TFOrbEd::ModeEdit, QVariant(),
                                  list.KeyFieldName));
    };
    resize(1240, 640);
}

void TFLi_DbWar::ShowSaved(const QVariant& key) {
    // Cancel yields an invalid QVariant from OpenLayerEditor, so nothing is reread.
    if (!key.isValid() || key.isNull()) return;
    // A new name sorts elsewhere: the rows are read again and the list
    // stands on the saved layer.
    Refresh();
    // Locate runs only when the data set exists and is open after Refresh.
    if (data::DataSet* ds = DataSource(); ds && ds->Active()) ds->Locate(KeyFieldName, key);
}

void TFLi_DbWar::SetUpView(widgets::GridView& view) {
    TFOrbLi::SetUpView(view);
    view.SetGroupByBoxVisible(true);
    // Many narrow columns: their captions wrap rather than being cut.
    view.SetHeaderAutoHeight(true);
}

void TFLi_DbWar::DesignView(widgets::GridView& view) {
    view.SetGroupByBoxVisible(true);
    // Grouping and sort are always by the Polish group and the layer name, in any language.
    view.SetGrouping({view.ColumnOfField(QStringLiteral("WARGRUPA"))});
    view.SetSort({{view.ColumnOfField(QStringLiteral("WARSTWA")), Qt::AscendingOrder}});
}

void TFLi_DbWar::showEvent(QShowEvent* event) {
    const bool first = !shownOnce_;
    shownOnce_ = true;
    TFOrbLi::showEvent(event);
    // The language is read on the first show only, so a later language change does not swap the
    // columns.
    if (!first) return;
    const bool english = English();
    setWindowTitle(english ? QStringLiteral("Layers") : QStringLiteral("Warstwy"));
    // The names in the user's language; the grouping stays on the Polish group.
    if (widgets::GridView* view = GridDBTableViewMain()) {
        const QStringList& shown = english ? EnglishNameColumns() : PolishNameColumns();
        const QStringList& hidden = english ? PolishNameColumns() : EnglishNameColumns();
        // Hide first, then show. The shown set skips WARGRUPA, which stays hidden as the grouping
        // column.
        for (const QString& field : hidden)
            view->SetColumnVisible(view->ColumnOfField(field), false);
        for (const QString& field : shown)
            if (field != QLatin1String("WARGRUPA"))
                view->SetColumnVisible(view->ColumnOfField(field), true);
    }
}

// ---- the editor

TFEd_DbWar::TFEd_DbWar(TDane& dane, ui::Prompter& prompter, QWidget* parent)
    : TFOrbEd(prompter, parent), dane_(dane) {
    setObjectName(QStringLiteral("FEd_DbWar"));
    setWindowTitle(QStringLiteral("Warstwa"));
    // showEvent asks OrbMain whether the language is English.
    OrbMain = &dane.OrbAplMain();
    data::DataSet& layers = Query(dane, "Q_DBWAR");
    SetDataSource(&layers);

    auto* root = new QVBoxLayout(Content());
    root->setContentsMargins(10, 10, 10, 4);
    root->setSpacing(8);
    // Each label is named after the field of its control: Lb + field.
    const auto labelFor = [](QWidget* control, QWidget* parent, const QString& field) {
        auto* label = new QLabel(parent);
        label->setObjectName(QStringLiteral("Lb") + field);
        label->setBuddy(control);
        label->setMinimumWidth(150);
        return label;
    };

    auto* top = new QGridLayout;
    top->setContentsMargins(11, 0, 11, 0);
    layerName_ = new TOrbDBTextEdit(Content());
    layerName_->setObjectName(QStringLiteral("EdWARSTWA"));
    // The name is not typed: UpdateName computes it from the codes.
    layerName_->setReadOnly(true);
    layerName_->SetDataBinding(&layers, QStringLiteral("WARSTWA"));
    top->addWidget(labelFor(layerName_, Content(), QStringLiteral("WARSTWA")), 0, 0);
    top->addWidget(layerName_, 0, 1);
    top->setColumnStretch(1, 1);
    root->addLayout(top);

    codeBox_ = new QGroupBox(Content());
    codeBox_->setObjectName(QStringLiteral("GbKody"));
    auto* codes = new QGridLayout(codeBox_);
    for (size_t i = 0; i < std::size(kCodes); ++i) {
        auto* lookup = new TOrbDBLookupComboBox(codeBox_);
        const QString field = QString::fromLatin1(kCodes[i].field);
        lookup->setObjectName(QStringLiteral("Lc") + field);
        // IDCH is stored in the layer, and NAZWA is listed until showEvent switches English users
        // to NAZWAEN.
        lookup->SetListSource(&Query(dane, kCodes[i].dataSet), QStringLiteral("IDCH"),
                              QStringLiteral("NAZWA"));
        lookup->SetDataBinding(&layers, field);
        // The name follows the codes at once, as saving will make it.
        connect(lookup, &widgets::LookupComboBox::keyChosen, this, [this] { UpdateName(); });
        auto* label = labelFor(lookup, codeBox_, field);
        codes->addWidget(label, int(i), 0);
        codes->addWidget(lookup, int(i), 1);
        codes_[i] = lookup;
    }
    codes->setColumnStretch(1, 1);
    root->addWidget(codeBox_);

    auto* other = new QGroupBox(Content());
    other->setObjectName(QStringLiteral("GbInne"));
    auto* grid = new QGridLayout(other);
    colour_ = new TOrbDBColorComboBox(other);
    colour_->setObjectName(QStringLiteral("CbKOLORWIN"));
    colour_->SetDataBinding(&layers, QStringLiteral("KOLORWIN"));
    lineType_ = new TOrbDBLookupComboBox(other);
    lineType_->setObjectName(QStringLiteral("LcMAPLINETYPEID"));
    lineType_->SetListSource(&Query(dane, "Q_DSWARMAPLINETYPE"), QStringLiteral("ID"),
                             QStringLiteral("NAZWA"));
    lineType_->SetDataBinding(&layers, QStringLiteral("MAPLINETYPEID"));
    block_ = new TOrbDBLookupComboBox(other);
    block_->setObjectName(QStringLiteral("LcBLOKOPISID"));
    block_->SetListSource(&Query(dane, "Q_DBBLOKIOPISY"), QStringLiteral("ID"),
                          QStringLiteral("NAZWA;OPIS"));
    block_->SetDataBinding(&layers, QStringLiteral("BLOKOPISID"));
    remarks_ = new TOrbDBMemo(other);
    remarks_->setObjectName(QStringLiteral("MeUWAGI"));
    remarks_->SetDataBinding(&layers, QStringLiteral("UWAGI"));
    remarks_->setMinimumHeight(70);
    int row = 0;
    // Label names come from the control name without its two-letter prefix: CbKOLORWIN gives
    // LbKOLORWIN. The remarks label sits at the top because the memo is taller than one row.
    for (QWidget* control : std::initializer_list<QWidget*>{colour_, lineType_, block_, remarks_}) {
        auto* label = labelFor(control, other, control->objectName().mid(2));
        grid->addWidget(label, row, 0, control == remarks_ ? Qt::AlignTop : Qt::Alignment());
        grid->addWidget(control, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    // Stretch 1 gives the lower box the window's extra height.
    root->addWidget(other, 1);
    resize(520, 520);
}

TFEd_DbWar::~TFEd_DbWar() {
    // The looked-up data sets go before the template puts the layers back.
    for (data::DataSet* ds : LookedUp()) {
        // The destructor must not let an exception out, since one escaping a destructor ends the
        // program. A failed close is dropped and the loop goes on to the next set.
        try {
            ds->Close();
        } catch (const std::exception&) {
            // Nothing to tell a window that is going away.
        }
    }
}

QList<data::DataSet*> TFEd_DbWar::LookedUp() const {
    QList<data::DataSet*> sets;
    // The eight sets: the six code dictionaries in kCodes order, then line types and blocks.
    for (const CodeLookup& code : kCodes) sets << &Query(dane_, code.dataSet);
    sets << &Query(dane_, "Q_DSWARMAPLINETYPE") << &Query(dane_, "Q_DBBLOKIOPISY");
    return sets;
}

bool TFEd_DbWar::CodesEditable() const {
    // Nobody logged in, nobody's rights.
    const TOrbAplMainUser& user = dane_.User();
    // No main object means no logged-in user, which gives false. Otherwise the effective level
    // decides.
    return user.OrbMain && user.EffectiveLevel() >= kAdministratorLevel;
}

void TFEd_DbWar::showEvent(QShowEvent* event) {
    TFOrbEd::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    // The block lookup keeps NAZWA;OPIS; only the six codes and the line type change column.
    const bool english = OrbMain && OrbMain->IsEnglish();
    const QString listed = english ? QStringLiteral("NAZWAEN") : QStringLiteral("NAZWA");
    for (size_t i = 0; i < std::size(kCodes); ++i)
        codes_[i]->SetListSource(&Query(dane_, kCodes[i].dataSet), QStringLiteral("IDCH"), listed);
    lineType_->SetListSource(&Query(dane_, "Q_DSWARMAPLINETYPE"), QStringLiteral("ID"), listed);
    try {
        // The first set that fails to open stops the loop, so the sets after it stay closed, and
        // its message is shown.
        for (data::DataSet* ds : LookedUp())
            if (!ds->Active()) ds->Open();
    } catch (const std::exception& e) {
        prompter().show(ui::MsgType::Error, QString::fromStdString(e.what()));
    }
    // The box, not the lookups: they enable themselves again with their record.
    codeBox_->setEnabled(CodesEditable());
    // A new layer shows the name its codes make.
    data::DataSet* ds = DataSource();
    if (ds && ds->state() == data::DataSet::State::Insert) UpdateName();
}

void TFEd_DbWar::UpdateName() {
    data::DataSet* ds = DataSource();
    // Only while the record is being edited or inserted; a browsed record is left untouched.
    if (!ds ||
        (ds->state() != data::DataSet::State::Edit && ds->state() != data::DataSet::State::Insert))
        return;
    try {
        // The data module writes the name into the record from its codes; a failure leaves the
        // shown name as it was.
        dane_.Layers().UpdateLayerName(*ds);
        // A new record tells nobody of its values: the name is read again here.
        layerName_->Link()->Read();
    } catch (const std::exception&) {
        // Saving computes the name again and reports what is wrong.
    }
}

}  // namespace vantora
