#pragma once

// The layer catalogue's windows: the read-only list of layers, grouped by
// their group, and the editor of one layer. The editor works on the list's
// data set, so a saved layer shows in the list at once.

#include "forms/OrbEd.h"
#include "forms/OrbLi.h"

#include <array>

class QGroupBox;

namespace vantora {

class TDane;
class TOrbDBColorComboBox;
class TOrbDBLookupComboBox;
class TOrbDBMemo;
class TOrbDBTextEdit;

class TFLi_DbWar : public TFOrbLi {
    Q_OBJECT

public:
    TFLi_DbWar(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);

    // The layer name columns in Polish, and their English twins, in one order.
    static const QStringList& PolishNameColumns();
    static const QStringList& EnglishNameColumns();

protected:
    void SetUpView(widgets::GridView& view) override;
    void DesignView(widgets::GridView& view) override;
    void showEvent(QShowEvent* event) override;

private:
    // After the editor: the saved layer in its sorted place.
    void ShowSaved(const QVariant& key);

    TDane& dane_;
    bool shownOnce_ = false;
};

class TFEd_DbWar : public TFOrbEd {
    Q_OBJECT

public:
    TFEd_DbWar(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);
    ~TFEd_DbWar() override;

    // The six code lookups, in the order of the layer name.
    const std::array<TOrbDBLookupComboBox*, 6>& CodeLookups() const { return codes_; }
    QGroupBox* CodeBox() const { return codeBox_; }
    TOrbDBTextEdit* LayerName() const { return layerName_; }
    TOrbDBColorComboBox* Colour() const { return colour_; }
    TOrbDBLookupComboBox* LineType() const { return lineType_; }
    TOrbDBLookupComboBox* Block() const { return block_; }
    TOrbDBMemo* Remarks() const { return remarks_; }
    // The data sets the lookups list: the six dictionaries, line types, blocks.
    QList<data::DataSet*> LookedUp() const;
    // Whether the six codes may be changed by the logged-in user.
    bool CodesEditable() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateName();

    TDane& dane_;
    TOrbDBTextEdit* layerName_;
    QGroupBox* codeBox_;
    std::array<TOrbDBLookupComboBox*, 6> codes_{};
    TOrbDBColorComboBox* colour_;
    TOrbDBLookupComboBox* lineType_;
    TOrbDBLookupComboBox* block_;
    TOrbDBMemo* remarks_;
    bool shownOnce_ = false;
};

}  // namespace vantora
