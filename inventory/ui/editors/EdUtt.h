#pragma once

// What the fourteen object editors share: the record editor over the kind's
// object table with its labels and controls built from the kind's editor
// layout, the title that follows the language, and the write-back of the
// saved row into its block. Each kind's editor class (TFEd_utt_knx_stop and
// the others, one unit each) is this editor for its kind plus what only
// that kind adds.

#include "forms/OrbDBControls.h"
#include "forms/OrbEd.h"
#include "inventory/ObjectCatalogue.h"

#include <QComboBox>
#include <QHash>

#include <memory>

class QLabel;

namespace vantora {

class TDane;

// A drop-down text box bound to a field: the user types any text or picks
// one of the offered ones.
class TOrbDBComboEdit : public QComboBox, public TOrbDBControl {
    Q_OBJECT

public:
    explicit TOrbDBComboEdit(QWidget* parent = nullptr);
    void SetDataBinding(data::DataSet* dataSet, const QString& field) { link_->Bind(dataSet, field); }
    data::DataSet* DataSet() const override { return link_->dataSet(); }
    QString DataField() const override { return link_->field(); }
    // The texts offered, in order; the text in the box stays as it is.
    void SetItems(const QStringList& items);

private:
    TOrbFieldLink* link_;
};

class TFEdUtt : public TFOrbEd {
    Q_OBJECT

public:
    TFEdUtt(TDane& dane, const inventory::ObjectKind& kind, ui::Prompter& prompter, QWidget* parent = nullptr);
    ~TFEdUtt() override;

    TDane& Dane() const { return dane_; }
    const inventory::ObjectKind& Kind() const { return kind_; }

    // The control of a field and its caption label; null when the editor
    // does not show the field.
    QWidget* Control(const QString& field) const { return controls_.value(field); }
    QLabel* Label(const QString& field) const { return labels_.value(field); }
    // The fields as laid out: one list per row, left to right.
    QList<QStringList> Rows() const;

    // The title and the captions in the localizer's language; run whenever
    // that language is applied (every show, every change).
    void ApplyLanguage();

    // The after-save hook: a row that was stored goes into its block. When
    // the CAD program does not take it, the row goes back to what the block
    // holds and the editor stays open with what was typed.
    static void WriteBack(TFOrbEd& sender);
    // The before-save hook: texts a block cannot hold (control characters,
    // longer than the field) are refused with a message naming the field.
    static void CheckTexts(TFOrbEd& sender);
    // The row as the drawing has it, taken when the editor opens.
    void RememberRow();
    // The first control the user can type in; it has the focus on opening.
    QWidget* FirstEditable() const;

protected:
    ui::Prompter& Prompter() const { return prompter_; }
    // What a kind adds when the language is applied.
    virtual void LanguageApplied(bool english) { Q_UNUSED(english); }
    void showEvent(QShowEvent* event) override;
    // The bottom panel's button row, for a kind's own buttons.
    void AddButton(QWidget* button);

private:
    void Build();
    QVariantList RowValues() const;
    void PutValues(const QVariantList& values);

    TDane& dane_;
    const inventory::ObjectKind& kind_;
    ui::Prompter& prompter_;
    QHash<QString, QWidget*> controls_;
    QHash<QString, QLabel*> labels_;
    QVariantList drawn_;
    QHash<QString, int> typedLength_;  // fields typed longer than they hold
    bool focused_ = false;
};

// The editor of a kind, of the kind's own class; null for an unknown kind.
std::unique_ptr<TFEdUtt> CreateObjectEditor(TDane& dane, const inventory::ObjectKind& kind,
                                           ui::Prompter& prompter, QWidget* parent);

}  // namespace vantora
