/*
 * Builds an editor for one row of the Q_DsHints configuration query. It stacks labelled controls
 * bound to five columns in one vertical layout: a read-only COMPONENT line, two editable lines and
 * two memos. As the user types, Typed records each text that is longer than its column. The
 * before-save hook CheckLengths then refuses the save with a message that names one such field,
 * and focuses that field's control.
 */
#include "EdDsHint.h"

#include "db/ConfigQueries.h"
#include "framework/OrbStrings.h"
#include "inventory/MDane.h"
#include "platform/data/DataError.h"
#include "widgets/Localizer.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantora {

namespace {

// %1 is the field's display label, %2 the typed length and %3 the column's size.
const BiText kTooLong("", "Tekst w polu „%1” ma %2 znaków, a pole mieści najwyżej %3.",
                      "The text in the field \"%1\" has %2 characters; the field holds at most %3.");

}  // namespace

TFEd_DsHint::TFEd_DsHint(TDane& dane, ui::Prompter& prompter, QWidget* parent) : TFOrbEd(prompter, parent) {
    setObjectName(QStringLiteral("FEd_DsHint"));
    setWindowTitle(QStringLiteral("Podpowiedzi programu"));
    db::ConfigQueries* queries = dane.Queries();
    // Without the queries object the editor has no data source, and the controls are bound to
    // null.
    data::DataSet* hints = queries ? &queries->Get(QStringLiteral("Q_DsHints")) : nullptr;
    SetDataSource(hints);

    auto* column = new QVBoxLayout(Content());
    column->setContentsMargins(10, 10, 10, 6);
    column->setSpacing(2);
    // The label shows the raw field name. Memos get stretch 1, so they share the extra height,
    // while lines get 0. Each control is registered so that CheckLengths can focus it.
    const auto add = [&](const char* name, QWidget* control, int stretch) {
        const QString field = QString::fromLatin1(name);
        control->setObjectName(QStringLiteral("Ed") + field);
        auto* label = new QLabel(field, Content());
        label->setObjectName(QStringLiteral("Lab") + field);
        label->setBuddy(control);
        column->addWidget(label);
        column->addWidget(control, stretch);
        column->addSpacing(4);
        controls_.insert(field, control);
    };
    const auto line = [&](const char* name, bool readOnly) {
        auto* edit = new TOrbDBTextEdit(Content());
        edit->SetDataBinding(hints, QString::fromLatin1(name));
        edit->setReadOnly(readOnly);
        if (readOnly) {
            // Shown, not typed into: on the window's colour.
            QPalette look = edit->palette();
            // The read-only line takes the window's background as its base colour.
            look.setColor(QPalette::Base, look.color(QPalette::Window));
            edit->setPalette(look);
            edit->setFocusPolicy(Qt::ClickFocus);
        }
        // Only editable lines report their lengths; COMPONENT cannot be typed into.
        if (!readOnly)
            connect(edit, &QLineEdit::textEdited, this,
                    [this, field = QString::fromLatin1(name)](const QString& text) { Typed(field, text.size()); });
        add(name, edit, 0);
    };
    const auto memo = [&](const char* name) {
        auto* edit = new TOrbDBMemo(Content());
        edit->SetDataBinding(hints, QString::fromLatin1(name));
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setMinimumHeight(110);
        // textChanged also fires when the binding loads a value, and the Reading check keeps those
        // loads out of the recorded lengths.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, field = QString::fromLatin1(name)] {
            if (!edit->Link()->Reading()) Typed(field, edit->toPlainText().size());
        });
        add(name, edit, 1);
    };
    line("COMPONENT", true);
    line("COMMAND", false);
    line("HINT", false);
    memo("TIP");
    memo("COMMANDHELP");
    // Lengths are checked only at save time, not while typing.
    OnBeforeSave = &TFEd_DsHint::CheckLengths;
    resize(800, 520);
}

void TFEd_DsHint::Typed(const QString& field, qsizetype length) {
    data::Field* f = DataSource() ? DataSource()->FindField(field) : nullptr;
    // A size of 0 means no limit is checked. For example, with size 40, a text of 45 is recorded
    // as 45, and shortening it back to 40 removes the entry.
    if (f && f->size() > 0 && length > f->size())
        typedLength_.insert(field, length);
    else
        typedLength_.remove(field);
}

void TFEd_DsHint::CheckLengths(TFOrbEd& sender) {
    // Any other TFOrbEd subclass as sender fails this cast, and nothing is checked.
    auto* editor = qobject_cast<TFEd_DsHint*>(&sender);
    data::DataSet* hints = sender.DataSource();
    if (!editor || !hints || !hints->Active()) return;
    // The first entry reached throws; QHash order is unspecified, so with several overlong texts
    // the one named is not fixed.
    for (auto it = editor->typedLength_.cbegin(); it != editor->typedLength_.cend(); ++it) {
        data::Field* field = hints->FindField(it.key());
        // An entry whose column the data set no longer has is skipped.
        if (!field) continue;
        if (QWidget* control = editor->Control(it.key())) control->setFocus(Qt::OtherFocusReason);
        const bool english = widgets::Localizer::instance().Locale() == LocaleEnglish;
        throw data::DataError(kTooLong.arg(field->displayLabel(), QString::number(it.value()),
                                           QString::number(field->size()))
                                  .Text(english));
    }
}

}  // namespace vantora
