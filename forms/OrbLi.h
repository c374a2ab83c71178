#pragma once

// A read-only list that hands inserting and editing to a separate editor
// window (layers, hints, users, communes): the opener sets OnInsert and
// OnEdit, which open the editor.

#include "forms/OrbList.h"

namespace vantora {

class TFOrbLi : public TFOrbList {
    Q_OBJECT

public:
    using Handler = std::function<void(TFOrbLi& sender)>;

    explicit TFOrbLi(ui::Prompter& prompter, QWidget* parent = nullptr);

    // A double click selects instead of editing.
    bool SelectMode = false;
    Handler OnEdit;
    Handler OnInsert;

protected:
    void InsertCommand() override;
    void EditCommand() override;
    void SetUpView(widgets::GridView& view) override;
};

}  // namespace vantora
