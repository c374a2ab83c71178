// A lookup combo box over the gallery's lookup table, bound to the GRUPA
// column of the sample table, with buttons that move the record.
#include "GalleryPage.h"

#include "platform/data/MemTable.h"
#include "widgets/DialogTexts.h"
#include "widgets/LookupComboBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantora::gallery {

namespace {

// Builds a form with the current record's ID and name, a lookup combo on GRUPA and the stored key.
// It adds buttons that move, post or cancel the sample table's record.
QWidget* LookupPage(GalleryContext& context) {
    const bool en = context.english;
    // The default QLocale follows the gallery language here, instead of the localizer the other
    // pages use.
    QLocale::setDefault(en ? QLocale(QLocale::English, QLocale::UnitedStates)
                           : QLocale(QLocale::Polish, QLocale::Poland));
    widgets::UseQtTranslations(en);
    data::MemTable& lookup = context.LookupTable();
    data::MemTable& sample = context.SampleTable();
    auto* page = new QWidget;
    auto* form = new QFormLayout;
    auto* record = new QLabel(page);
    auto* group = new widgets::LookupComboBox(page);
    group->setObjectName(QStringLiteral("GRUPA"));
    // Rows are keyed by KOD. The display list "NAZWAEN;KOD" or "NAZWA;KOD" names two lookup
    // fields, the name first.
    group->setListSource(&lookup, QStringLiteral("KOD"),
                         en ? QStringLiteral("NAZWAEN;KOD") : QStringLiteral("NAZWA;KOD"));
    group->setDataBinding(&sample, QStringLiteral("GRUPA"));
    group->setMinimumWidth(260);
    form->addRow(en ? QStringLiteral("Record") : QStringLiteral("Rekord"), record);
    form->addRow(en ? QStringLiteral("Group") : QStringLiteral("Grupa"), group);
    auto* key = new QLabel(page);
    form->addRow(en ? QStringLiteral("Stored key") : QStringLiteral("Zapisany klucz"), key);
    // Skips the refresh when the table is closed or RecNo is 0, so no field is read without a
    // current record.
    const auto show = [&sample, record, key] {
        if (!sample.Active() || sample.RecNo() == 0) return;
        record->setText(QStringLiteral("%1: %2").arg(sample.FieldByName(QStringLiteral("ID"))->asString(),
                                                     sample.FieldByName(QStringLiteral("NAZWA"))->asString()));
        key->setText(sample.FieldByName(QStringLiteral("GRUPA"))->asString());
    };
    // Refreshes on record moves, value changes and a key chosen in the combo. Using page as the
    // context object disconnects these when the page goes away.
    QObject::connect(&sample, &data::DataSet::currentRowChanged, page, show);
    QObject::connect(&sample, &data::DataSet::rowValuesChanged, page, show);
    QObject::connect(group, &widgets::LookupComboBox::keyChosen, page, show);
    // Fills the labels once at start, since none of the signals has fired yet.
    show();

    auto* buttons = new QHBoxLayout;
    const auto add = [&](const QString& caption, std::function<void()> action) {
        auto* button = new QPushButton(caption, page);
        QObject::connect(button, &QPushButton::clicked, page, action);
        buttons->addWidget(button);
    };
    // The buttons act on the table directly; the combo and the labels follow through the signals
    // connected above.
    add(en ? QStringLiteral("Prior") : QStringLiteral("Poprzedni"), [&sample] { sample.Prior(); });
    add(en ? QStringLiteral("Next") : QStringLiteral("Następny"), [&sample] { sample.Next(); });
    add(en ? QStringLiteral("Post") : QStringLiteral("Zapisz"), [&sample] { sample.Post(); });
    add(en ? QStringLiteral("Cancel") : QStringLiteral("Porzuć"), [&sample] { sample.Cancel(); });
    buttons->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addStretch();
    page->resize(520, 360);
    return page;
}

}  // namespace

VANTORA_GALLERY_PAGE("lookup", LookupPage);

}  // namespace vantora::gallery
