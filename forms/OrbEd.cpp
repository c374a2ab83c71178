/*
 * Builds the record editor dialog: a stretching content panel above a bottom bar with the save and
 * cancel buttons, whose captions come from the resource strings in English or Polish and follow
 * the Localizer. The owner sets the data source and handlers and fills Content, then calls
 * OpenEditor, which either reuses an open data set or opens it, and puts a record into insert or
 * edit. Zapisz posts and accepts, Porzuc cancels and rejects. The destructor puts back what
 * OpenEditor changed on the data set: the opening, the key restriction and the row refresh
 * setting.
 */
#include "OrbEd.h"

#include "DataFailure.h"

#include "forms/OrbDBControls.h"
#include "framework/OrbAplMain.h"
#include "framework/OrbStrings.h"
#include "framework/ui/InterfaceLanguage.h"
#include "platform/data/SqlDataSet.h"
#include "widgets/Localizer.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantora {

using data::DataSet;
using widgets::Localizer;

TFOrbEd::TFOrbEd(ui::Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
    setObjectName(QStringLiteral("FOrbEd"));
    setWindowTitle(QStringLiteral("Edycja danych"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("PanelContent"));
    root->addWidget(content_, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("PanelBottom"));
    auto* buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(10, 6, 10, 10);
    buttons->addStretch(1);
    btZapisz_ = new QPushButton(bottom);
    btZapisz_->setObjectName(QStringLiteral("BtZapisz"));
    btZapisz_->setDefault(true);
    btPorzuc_ = new QPushButton(bottom);
    btPorzuc_->setObjectName(QStringLiteral("BtPorzuc"));
    btPorzuc_->setAutoDefault(false);
    for (QPushButton* b : {btZapisz_, btPorzuc_}) {
        b->setMinimumWidth(96);
        buttons->addWidget(b);
    }
    root->addWidget(bottom);
    connect(btZapisz_, &QPushButton::clicked, this, &TFOrbEd::Zapisz);
    connect(btPorzuc_, &QPushButton::clicked, this, &TFOrbEd::Porzuc);

    FollowInterfaceLanguage();
    Retranslate();
    // The destructor unregisters this callback, so it goes away together with the window.
    Localizer::instance().Register(this, [this] { Retranslate(); });
}

TFOrbEd::~TFOrbEd() {
    Localizer::instance().Unregister(this);
    // A data source destroyed before the window leaves dataSet_ null through the QPointer, and
    // nothing is put back.
    if (!dataSet_) return;
    try {
        auto* sql = qobject_cast<data::SqlDataSet*>(dataSet_.data());
        // A set opened by OpenEditor is closed and its query restored; a set that was already open
        // only loses an unsaved edit or insert.
        if (openedHere_) {
            dataSet_->Close();  // cancels what was not saved
            if (sql && savedParts_) {
                sql->ClearRestriction();
                sql->SetSelectParts(*savedParts_);
            }
        } else if (dataSet_->state() == DataSet::State::Edit || dataSet_->state() == DataSet::State::Insert) {
            dataSet_->Cancel();
        }
        // savedRefreshRow_ is set only when OpenEditor opened the set itself.
        if (sql && savedRefreshRow_) sql->SetRefreshRowEnabled(*savedRefreshRow_);
    } catch (const std::exception&) {
        // Nothing to tell a window that is going away.
    }
}

void TFOrbEd::Retranslate() {
    // Any locale other than English falls back to Polish.
    const int locale = Localizer::instance().Locale() == LocaleEnglish ? LocaleEnglish : LocalePolish;
    btZapisz_->setText(ResourceStrings::instance().Text(QStringLiteral("orbSEDSave"), locale));
    btPorzuc_->setText(ResourceStrings::instance().Text(QStringLiteral("orbSEDCancel"), locale));
}

void TFOrbEd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Captions are set again on the first show only.
    if (shown_) return;
    shown_ = true;
    Retranslate();
}

void TFOrbEd::keyPressEvent(QKeyEvent* event) {
    // Esc answers "Porzuć", with its handler; the close box only closes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        btPorzuc_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFOrbEd::OpenEditor(int mode, const QVariant& keyValue, const QString& keyColumnName) {
    // For example, "t.id" gives keyColumn_ "id" for field lookups, while SetRestriction below gets
    // the whole name.
    const qsizetype dot = keyColumnName.indexOf(QLatin1Char('.'));
    keyColumn_ = dot < 0 ? keyColumnName : keyColumnName.mid(dot + 1);
    DataSet* ds = dataSet_;
    if (ds) {
        // A set that is already open is used as it stands: New appends, Edit edits the current
        // row, and any other mode leaves it untouched.
        if (ds->Active()) {
            openedHere_ = false;
            if (mode == ModeNew)
                ds->Append();
            else if (mode == ModeEdit)
                ds->Edit();
        } else {
            openedHere_ = true;
            auto* sql = qobject_cast<data::SqlDataSet*>(ds);
            if (sql) {
                // The editor keeps what the user sees; no re-read after saving.
                savedRefreshRow_ = sql->RefreshRowEnabled();
                sql->SetRefreshRowEnabled(false);
            }
            // A null, invalid or empty key counts as none, so mode 2 with an empty key adds a
            // record.
            const bool noKey = !keyValue.isValid() || keyValue.isNull() || keyValue.toString().isEmpty();
            if (mode != ModeEdit || noKey) {
                ds->Open();
                ds->Append();
            } else if (sql) {
                // Only the edited row, found by its key as a bound parameter.
                savedParts_ = sql->Parts();
                sql->SetRestriction(keyColumnName, keyValue, true);
                ds->Open();
                data::Field* key = ds->FindField(keyColumn_);
                // When the restricted set gives no key value, a new record is added instead of
                // editing.
                if (key && key->isNull())
                    ds->Append();
                else
                    ds->Edit();
            } else {
                // An in-memory table holds all its rows: stand on the key's.
                ds->Open();
                // Locate is tried only when the key field exists; a key that is not found appends
                // a new record.
                if (ds->FindField(keyColumn_) && ds->Locate(keyColumn_, keyValue))
                    ds->Edit();
                else
                    ds->Append();
            }
        }
    }
    // A new record's defaults are set without a change signal: the controls
    // read the record once it stands.
    for (TOrbFieldLink* link : findChildren<TOrbFieldLink*>()) link->Read();
    // Labels are captioned after the data set is open, when its fields can be found.
    ApplyFieldLabels();
}

QVariant TFOrbEd::EditedKey() const {
    if (!dataSet_ || !dataSet_->Active()) return {};
    data::Field* key = dataSet_->FindField(keyColumn_);
    return key ? key->value() : QVariant();
}

void TFOrbEd::ApplyFieldLabels() {
    // An error from any control stops the captioning of the rest and leads to a single warning.
    const auto displayLabel = [](const TOrbDBControl& control) {
        DataSet* ds = control.DataSet();
        if (!ds) throw data::DataError(QStringLiteral("control without a data set"));
        return ds->FieldByName(control.DataField())->displayLabel();
    };
    try {
        for (QLabel* label : findChildren<QLabel*>()) {
            QWidget* control = label->buddy();
            if (!control) continue;
            // A label follows its control's hidden state and is cleared first, so a label whose
            // buddy is not data-bound shows nothing.
            label->setVisible(!control->isHidden());
            label->clear();
            if (auto* bound = dynamic_cast<TOrbDBControl*>(control)) label->setText(displayLabel(*bound));
        }
        // Check boxes carry the caption themselves, not in a buddy label.
        for (TOrbDBCheckBox* box : findChildren<TOrbDBCheckBox*>()) box->setText(displayLabel(*box));
    } catch (const std::exception&) {
        prompter_.show(ui::MsgType::Warning, QStringLiteral("Błąd w etykiecie pola"), ui::BtnOk);
    }
}

void TFOrbEd::Zapisz() {
    try {
        // An exception from the before-save handler stops the save and shows its message; nothing
        // is posted.
        if (OnBeforeSave) OnBeforeSave(*this);
    } catch (const std::exception& e) {
        prompter_.show(ui::MsgType::Custom, QString::fromStdString(e.what()), ui::BtnOk);
        return;
    }
    bool saved = true;
    if (dataSet_) {
        btZapisz_->setEnabled(false);
        QString failure;
        try {
            if (dataSet_->Active()) dataSet_->Post();
        } catch (const std::exception& e) {
            failure = DataFailureText(e, MessagesEnglish(OrbMain));
            // Keeps a failure with an empty message from counting as saved.
            if (failure.isEmpty()) failure = QStringLiteral("?");
        }
        btZapisz_->setEnabled(true);
        saved = failure.isEmpty();
        if (!saved) prompter_.show(ui::MsgType::Custom, failure, ui::BtnOk);
    }
    // Reset before the after-save handler, so only a KeepOpen call made during this save keeps the
    // window open.
    keepOpen_ = false;
    // Runs from a button's click: nothing it raises may reach the event loop.
    try {
        // The after-save handler runs even when Post failed.
        if (OnAfterSave) OnAfterSave(*this);
    } catch (const std::exception& e) {
        prompter_.show(ui::MsgType::Custom, QString::fromStdString(e.what()), ui::BtnOk);
        keepOpen_ = true;
    }
    // Closes only when Post succeeded, or there was no data set, and nothing asked for the window
    // to stay open.
    if (saved && !keepOpen_) accept();
}

void TFOrbEd::Porzuc() {
    // Runs before the record is cancelled, so the handler still sees the entered values.
    if (OnCancel) OnCancel(*this);
    // Only a record in edit or insert is cancelled; a browsing set is left as it is.
    if (dataSet_ && (dataSet_->state() == DataSet::State::Edit || dataSet_->state() == DataSet::State::Insert))
        dataSet_->Cancel();
    reject();
}

}  // namespace vantora
