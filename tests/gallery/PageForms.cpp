// The generic windows over the sample table: a list that edits in the grid,
// a list with an editor and a record editor with data-bound controls. They
// are modal windows; here they show without a modal loop, for looking.
#include "GalleryPage.h"

#include "forms/OrbDBControls.h"
#include "forms/OrbEd.h"
#include "forms/OrbLe.h"
#include "forms/OrbLi.h"
#include "forms/orbDBLookupButton.h"
#include "framework/LocaleService.h"
#include "platform/data/MemTable.h"
#include "widgets/DialogTexts.h"
#include "widgets/GridView.h"
#include "widgets/GuiPrompter.h"
#include "widgets/Localizer.h"

#include <QFormLayout>
#include <QLabel>

namespace vantora::gallery {

namespace {

// Sets the same language on the locale service, the localizer and the Qt translations. Each page
// calls it before building its window so that everything created afterwards uses that language.
void UseLanguage(const GalleryContext& context) {
    const int locale = context.english ? LocaleEnglish : LocalePolish;
    LocaleService::instance().SetLocale(locale);
    widgets::Localizer::instance().SetLocale(locale);
    widgets::UseQtTranslations(context.english);
}

QList<widgets::GridColumn> SampleColumns(GalleryContext& context) {
    QList<widgets::GridColumn> columns;
    // Returns a pointer to the column it has just appended. This pointer can go stale on the next
    // append, because a QList may reallocate.
    const auto add = [&](const char* field, int width) {
        widgets::GridColumn c;
        c.field = QString::fromLatin1(field);
        c.width = width;
        columns << c;
        return &columns.back();
    };
    add("ID", 60);
    add("NAZWA", 120);
    add("ULICA", 130);
    // The lookup fields of GRUPA are all set before the next add call, while the returned pointer
    // still refers to the column in the list.
    widgets::GridColumn* group = add("GRUPA", 150);
    group->lookup = &context.LookupTable();
    group->lookupKey = QStringLiteral("KOD");
    // The shown text comes from NAZWAEN or NAZWA of the lookup table, found by matching GRUPA
    // against KOD.
    group->lookupResult = context.english ? QStringLiteral("NAZWAEN") : QStringLiteral("NAZWA");
    add("DLUGOSC", 90);
    add("ILOSC", 60);
    add("AKTYWNY", 60);
    add("STAN", 90);
    add("UWAGI", 180);
    return columns;
}

// List must be constructible from a GuiPrompter and provide setWindowTitle, SetDataSet, OnSelect
// and resize, as TFOrbLe and TFOrbLi do here.
template <typename List>
QWidget* ListPage(GalleryContext& context, const char* caption) {
    UseLanguage(context);
    // The prompter lives as long as the window that uses it.
    auto* prompter = new widgets::GuiPrompter;
    auto* list = new List(*prompter);
    // Deleting the prompter when the list is destroyed ties its lifetime to the window, as the
    // comment above requires.
    QObject::connect(list, &QObject::destroyed, [prompter] { delete prompter; });
    list->setWindowTitle(QString::fromUtf8(caption));
    list->SetDataSet(&context.SampleTable(), SampleColumns(context));
    // Every selection is answered with accept set to false.
    list->OnSelect = [](TFOrbList&, const QVariant&, bool& accept) { accept = false; };
    list->resize(1000, 620);
    return list;
}

QWidget* EditorPage(GalleryContext& context) {
    UseLanguage(context);
    data::MemTable& sample = context.SampleTable();
    auto* prompter = new widgets::GuiPrompter;
    auto* editor = new TFOrbEd(*prompter);
    QObject::connect(editor, &QObject::destroyed, [prompter] { delete prompter; });
    editor->SetDataSource(&sample);
    // The form lays out the editor's content area, so the data-bound controls sit inside the
    // editor and not beside it.
    auto* form = new QFormLayout(editor->Content());
    form->setContentsMargins(14, 14, 14, 8);
    form->setVerticalSpacing(8);
    // Each control gets a QLabel in the content area with the control as its buddy, in one form
    // row.
    const auto row = [&](QWidget* control) {
        auto* label = new QLabel(editor->Content());
        label->setBuddy(control);
        form->addRow(label, control);
    };
    auto* id = new TOrbDBLabel;
    id->SetDataBinding(&sample, QStringLiteral("ID"));
    row(id);
    auto* name = new TOrbDBTextEdit;
    name->SetDataBinding(&sample, QStringLiteral("NAZWA"));
    row(name);
    auto* street = new TOrbDBTextEdit;
    street->SetDataBinding(&sample, QStringLiteral("ULICA"));
    row(street);
    auto* group = new TOrbDBLookupComboBox;
    group->SetListSource(&context.LookupTable(), QStringLiteral("KOD"),
                         context.english ? QStringLiteral("NAZWAEN;KOD") : QStringLiteral("NAZWA;KOD"));
    group->SetDataBinding(&sample, QStringLiteral("GRUPA"));
    row(group);
    auto* count = new TOrbDBSpinEdit;
    count->SetDataBinding(&sample, QStringLiteral("ILOSC"));
    row(count);
    auto* active = new TOrbDBCheckBox;
    active->SetDataBinding(&sample, QStringLiteral("AKTYWNY"));
    // The check box gets an empty label cell instead of a buddy label.
    form->addRow(QString(), active);
    auto* notes = new TOrbDBMemo;
    notes->SetDataBinding(&sample, QStringLiteral("UWAGI"));
    notes->setMinimumHeight(80);
    row(notes);
    editor->OpenEditor(TFOrbEd::ModeEdit, {}, QStringLiteral("ID"));
    // The height comes from sizeHint, so this has to run after every row has been added; the width
    // is fixed at 520.
    editor->resize(520, editor->sizeHint().height());
    return editor;
}

}  // namespace

// The caption is passed as a UTF-8 literal, and ListPage decodes it with fromUtf8 so the Polish
// letters survive.
VANTORA_GALLERY_PAGE("forms-le", [](GalleryContext& c) { return ListPage<TFOrbLe>(c, "Słownik obiektów"); });
VANTORA_GALLERY_PAGE("forms-li", [](GalleryContext& c) { return ListPage<TFOrbLi>(c, "Lista obiektów"); });
VANTORA_GALLERY_PAGE("forms-ed", EditorPage);

}  // namespace vantora::gallery
