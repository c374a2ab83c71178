#include "EdUtt.h"

#include "cadlink/OrbCad2014.h"
#include "framework/OrbStrings.h"
#include "inventory/MDane.h"
#include "widgets/Localizer.h"

#include <algorithm>
#include <stdexcept>

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>

namespace vantora {

using inventory::EditorControl;
using widgets::Localizer;

namespace {

// %1: the field's caption.
const BiText kControlCharacters(
    "Vantora_TextControlCharacters",
    "Pole „%1” zawiera znak końca wiersza lub inny znak sterujący, którego rysunek nie przyjmie. "
    "Wpisz tekst w jednym wierszu.",
    "The field \"%1\" holds a line break or another control character that the drawing cannot hold. "
    "Enter the text on one line.");
// %1: the field's caption, %2: the text's length, %3: the most the field holds.
const BiText kTooLong("Vantora_TextTooLong", "Tekst w polu „%1” ma %2 znaków, a pole mieści najwyżej %3.",
                      "The text in the field \"%1\" has %2 characters; the field holds at most %3.");

}  // namespace

TOrbDBComboEdit::TOrbDBComboEdit(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // Typing offers a text; it never adds one to the list.
    setInsertPolicy(QComboBox::NoInsert);
    link_ = new TOrbFieldLink(this, [this](const QVariant& value) {
        const QString text = value.isValid() ? data::TextOf(value) : QString();
        if (text != currentText()) setEditText(text);
    });
    connect(this, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!link_->Reading()) link_->Write(text);
    });
}

void TOrbDBComboEdit::SetItems(const QStringList& items) {
    {
        // Filling the list would put its first text into the box and the field.
        const QSignalBlocker quiet(this);
        clear();
        addItems(items);
        setCurrentIndex(-1);
    }
    link_->Read();
}

TFEdUtt::TFEdUtt(TDane& dane, const inventory::ObjectKind& kind, ui::Prompter& prompter, QWidget* parent)
    : TFOrbEd(prompter, parent), dane_(dane), kind_(kind), prompter_(prompter) {
    setObjectName(kind.EditorClass().mid(1));
    setWindowTitle(kind.editor.caption);
    SetDataSource(&dane.Objects().Table(kind));
    Build();
    resize(kind.editor.width, kind.editor.height);
    // Replaces the generic editor's own registration: the title follows too.
    Localizer::instance().Register(this, [this] { ApplyLanguage(); });
}

TFEdUtt::~TFEdUtt() {
    Localizer::instance().Unregister(this);
}

void TFEdUtt::Build() {
    auto* outer = new QVBoxLayout(Content());
    outer->setContentsMargins(0, 0, 0, 0);
    // With larger fonts than designed the fields scroll instead of
    // stretching the window past its size.
    auto* scroll = new QScrollArea(Content());
    scroll->setObjectName(QStringLiteral("ScrollFields"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* fields = new QWidget;
    fields->setObjectName(QStringLiteral("PanelFields"));
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(10, 8, 10, 4);
    column->setSpacing(5);
    scroll->setWidget(fields);

    data::DataSet* table = DataSource();
    QHBoxLayout* row = nullptr;
    int rowIndex = -1;
    for (const EditorControl& c : kind_.editor.controls) {
        if (c.row != rowIndex) {
            row = new QHBoxLayout;
            row->setSpacing(8);
            column->addLayout(row);
            rowIndex = c.row;
        }
        data::Field* field = table->FindField(c.field);
        QWidget* control = nullptr;
        switch (c.kind) {
            case EditorControl::Kind::Shown: {
                auto* shown = new TOrbDBLabel(fields);
                shown->setFrameShape(QFrame::StyledPanel);
                shown->setFrameShadow(QFrame::Sunken);
                shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
                // Copied with the mouse, never reached by Tab.
                shown->setFocusPolicy(Qt::NoFocus);
                shown->setMinimumHeight(QLineEdit().sizeHint().height());
                shown->setIndent(3);
                // The window's ground, not a text box's: nothing to type here.
                QPalette look = shown->palette();
                look.setColor(QPalette::Window, look.color(QPalette::Disabled, QPalette::Window));
                look.setColor(QPalette::WindowText, look.color(QPalette::Disabled, QPalette::WindowText));
                shown->setPalette(look);
                shown->setAutoFillBackground(false);
                // A long commune name must not widen the window.
                shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
                shown->SetDataBinding(table, c.field);
                control = shown;
                break;
            }
            case EditorControl::Kind::PickList: {
                auto* list = new TOrbDBComboEdit(fields);
                list->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
                if (c.pick == EditorControl::Pick::Areas) list->SetItems(dane_.cxEditRepositoryObszar().Items());
                if (c.pick == EditorControl::Pick::Wells) list->SetItems(dane_.cxEditRepositorySTUDNIA().Items());
                list->SetDataBinding(table, c.field);
                // No length limit here: a longer text is refused on saving, never cut (CheckTexts).
                control = list;
                break;
            }
            default: {
                auto* text = new TOrbDBTextEdit(fields);
                text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
                text->SetDataBinding(table, c.field);
                control = text;
                break;
            }
        }
        // The field keeps only what fits: the length typed is remembered
        // so that the save can refuse it instead of cutting it.
        if (field && field->type() == data::FieldType::String && field->size() > 0) {
            const auto typed = [this, name = c.field, size = field->size()](const QString& text) {
                if (text.size() > size)
                    typedLength_.insert(name, int(text.size()));
                else
                    typedLength_.remove(name);
            };
            if (auto* line = qobject_cast<QLineEdit*>(control)) connect(line, &QLineEdit::textEdited, this, typed);
            if (auto* list = qobject_cast<QComboBox*>(control))
                connect(list->lineEdit(), &QLineEdit::textEdited, this, typed);
        }
        control->setObjectName(QStringLiteral("Ed") + c.field);
        auto* label = new QLabel(field ? field->displayLabel() : c.field, fields);
        label->setObjectName(QStringLiteral("Lab") + c.field);
        label->setBuddy(control);
        auto* cell = new QVBoxLayout;
        cell->setSpacing(1);
        cell->addWidget(label);
        cell->addWidget(control);
        row->addLayout(cell, 1);
        controls_.insert(c.field, control);
        labels_.insert(c.field, label);
    }
    column->addStretch(1);
}

QList<QStringList> TFEdUtt::Rows() const {
    QList<QStringList> rows;
    for (const EditorControl& c : kind_.editor.controls) {
        if (rows.size() <= c.row) rows.resize(c.row + 1);
        rows[c.row] << c.field;
    }
    return rows;
}

void TFEdUtt::AddButton(QWidget* button) {
    auto* panel = findChild<QWidget*>(QStringLiteral("PanelBottom"));
    auto* buttons = panel ? qobject_cast<QBoxLayout*>(panel->layout()) : nullptr;
    if (!buttons) return;
    button->setParent(panel);
    // Left of the stretch that pushes "Zapisz" and "Porzuć" to the right.
    buttons->insertWidget(0, button);
}

void TFEdUtt::ApplyLanguage() {
    const bool english = Localizer::instance().Locale() == LocaleEnglish;
    setWindowTitle(kind_.Caption(english));
    Retranslate();
    LanguageApplied(english);
}

void TFEdUtt::showEvent(QShowEvent* event) {
    // The generic editor puts the settings' language in force first.
    TFOrbEd::showEvent(event);
    ApplyLanguage();
    if (!focused_) {
        focused_ = true;
        if (QWidget* first = FirstEditable()) first->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* TFEdUtt::FirstEditable() const {
    for (const EditorControl& c : kind_.editor.controls) {
        QWidget* control = controls_.value(c.field);
        if (control && c.kind != EditorControl::Kind::Shown && control->isEnabled() && !control->isHidden())
            return control;
    }
    return nullptr;
}

QVariantList TFEdUtt::RowValues() const {
    QVariantList values;
    data::DataSet* table = DataSource();
    if (!table || !table->Active()) return values;
    for (int i = 0; i < table->FieldCount(); ++i) values << table->Fields(i)->value();
    return values;
}

void TFEdUtt::PutValues(const QVariantList& values) {
    data::DataSet* table = DataSource();
    for (int i = 0; i < table->FieldCount() && i < values.size(); ++i) {
        data::Field* field = table->Fields(i);
        if (field->readOnly() || field->value() == values[i]) continue;
        field->setValue(values[i]);
    }
}

void TFEdUtt::RememberRow() {
    drawn_ = RowValues();
}

void TFEdUtt::CheckTexts(TFOrbEd& sender) {
    auto* editor = qobject_cast<TFEdUtt*>(&sender);
    data::DataSet* table = sender.DataSource();
    if (!editor || !table || !table->Active()) return;
    const bool english = Localizer::instance().Locale() == LocaleEnglish;
    for (const EditorControl& c : editor->kind_.editor.controls) {
        data::Field* field = table->FindField(c.field);
        if (c.kind == EditorControl::Kind::Shown || !field || field->type() != data::FieldType::String) continue;
        QWidget* widget = editor->Control(c.field);
        const QString text = field->asString();
        const int length = std::max(int(text.size()), editor->typedLength_.value(c.field));
        const QString caption = field->displayLabel();
        BiText refusal;
        const bool control = std::any_of(text.cbegin(), text.cend(), [](QChar ch) {
            return ch.unicode() < 0x20 || ch.unicode() == 0x7F;
        });
        if (control)
            refusal = kControlCharacters.arg(caption);
        else if (inventory::ObjectTables::TextTooLong(*field, length))
            refusal = kTooLong.arg(caption, QString::number(length), QString::number(field->size()));
        else
            continue;
        if (widget) widget->setFocus(Qt::OtherFocusReason);
        throw std::runtime_error(refusal.Text(english).toStdString());
    }
}

void TFEdUtt::WriteBack(TFOrbEd& sender) {
    auto* editor = qobject_cast<TFEdUtt*>(&sender);
    data::DataSet* table = sender.DataSource();
    // Called after a refused save too: then the row was not stored and
    // the block keeps what it has.
    if (!editor || !table || !table->Active() || table->state() != data::DataSet::State::Browse) return;
    data::Field* handle = table->FindField(QStringLiteral("HANDLE"));
    if (!handle) return;
    const QString key = handle->asString();
    TOrbCad2014& cad = editor->Dane().OrbCad20141();
    if (cad.WriteObjectByHandle(key)) return;
    // The link told the user. The row goes back to what the block holds, so
    // that the grid never shows what the drawing does not; the editor stays
    // open with what was typed, for another try or "Porzuć".
    const QVariantList typed = editor->RowValues();
    try {
        if (!editor->drawn_.isEmpty()) {
            table->Edit();
            editor->PutValues(editor->drawn_);
            table->Post();
        }
        // Part of the block may have been written before the refusal.
        cad.ReadObjectByHandle(key);
        if (table->CurrentRow() < 0 || table->FieldByName(QStringLiteral("HANDLE"))->asString() != key)
            table->Locate(QStringLiteral("HANDLE"), key);
        table->Edit();
        editor->PutValues(typed);
    } catch (const std::exception&) {
        if (table->state() != data::DataSet::State::Browse) table->Cancel();
    }
    sender.KeepOpen();
}

}  // namespace vantora
