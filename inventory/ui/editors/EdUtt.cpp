#include "EdUtt.h"

#include "framework/OrbStrings.h"
#include "inventory/MDane.h"
#include "widgets/Localizer.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>

namespace vantora {

using inventory::EditorControl;
using widgets::Localizer;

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
                shown->setMinimumHeight(QLineEdit().sizeHint().height());
                shown->setIndent(3);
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
                if (field && field->size() > 0) list->lineEdit()->setMaxLength(field->size());
                control = list;
                break;
            }
            default: {
                auto* text = new TOrbDBTextEdit(fields);
                text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
                text->SetDataBinding(table, c.field);
                if (field && field->type() == data::FieldType::String && field->size() > 0)
                    text->setMaxLength(field->size());
                control = text;
                break;
            }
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
}

void TFEdUtt::WriteBack(TFOrbEd& sender) {
    auto* editor = qobject_cast<TFEdUtt*>(&sender);
    data::DataSet* table = sender.DataSource();
    // Called after a refused save too: then the row was not stored and
    // the block keeps what it has.
    if (!editor || !table || !table->Active() || table->state() != data::DataSet::State::Browse) return;
    data::Field* handle = table->FindField(QStringLiteral("HANDLE"));
    if (!handle) return;
    editor->Dane().OrbCad20141().WriteObjectByHandle(handle->asString());
}

}  // namespace vantora
