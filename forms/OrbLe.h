#pragma once

// A list whose grid edits the records in place (dictionaries, description
// blocks, labels, templates).

#include "forms/OrbList.h"

namespace vantora {

class TFOrbLe : public TFOrbList {
    Q_OBJECT

public:
    explicit TFOrbLe(ui::Prompter& prompter, QWidget* parent = nullptr);

protected:
    void InsertCommand() override;
    void EditCommand() override;
    void SetUpView(widgets::GridView& view) override;
};

}  // namespace vantora
