// A page of the standard controls, to judge the colour schemes by.
#include "GalleryPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vantora::gallery {

VANTORA_GALLERY_PAGE("schemes", [](GalleryContext& context) -> QWidget* {
    // The page has no parent; the caller owns it, either as a tab or as a window deleted on close.
    auto* page = new QWidget;
    auto* box = new QGroupBox(context.english ? QStringLiteral("Controls") : QStringLiteral("Kontrolki"), page);
    // Widgets made without a parent are reparented to the box as addRow places them.
    auto* form = new QFormLayout(box);
    form->addRow(context.english ? QStringLiteral("Name") : QStringLiteral("Nazwa"),
                 new QLineEdit(QStringLiteral("Studnia SK-1 żółta")));
    auto* combo = new QComboBox;
    // Sample entries stay in Polish in both languages.
    combo->addItems({QStringLiteral("Kanalizacja pierwotna"), QStringLiteral("Kanalizacja wtórna")});
    form->addRow(context.english ? QStringLiteral("Group") : QStringLiteral("Grupa"), combo);
    form->addRow(context.english ? QStringLiteral("Count") : QStringLiteral("Ilość"), new QSpinBox);
    // An empty label puts the checkbox in the field column, aligned with the inputs above it.
    form->addRow(QString(), new QCheckBox(context.english ? QStringLiteral("Active") : QStringLiteral("Aktywny")));
    // A disabled edit shows the scheme's disabled colours next to the enabled ones.
    auto* disabled = new QLineEdit(context.english ? QStringLiteral("disabled") : QStringLiteral("wyłączone"));
    disabled->setEnabled(false);
    form->addRow(QString(), disabled);
    form->addRow(QString(), new QPushButton(context.english ? QStringLiteral("Save") : QStringLiteral("Zapisz")));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    // The stretch keeps the group box at the top as the page grows.
    layout->addStretch();
    return page;
});

}  // namespace vantora::gallery
