#pragma once

// The window program's prompter: message boxes, task dialogs, file dialogs
// and modal forms shown for real.

#include "platform/ui/Prompter.h"

#include <QPointer>
#include <QWidget>

namespace vantora::widgets {

class GuiPrompter : public ui::Prompter {
public:
    // parent: the window the dialogs are centred on (may be null).
    explicit GuiPrompter(QWidget* parent = nullptr);

    // A message with a title or expanded text is shown as a task dialog,
    // unless the classic boxes are in force; every other one as a message box.
    ui::Result message(const ui::Message& message) override;
    // Qt's own file dialog (not the desktop's), so it follows the colour
    // scheme; asks before a save replaces an existing file.
    std::optional<QString> fileName(const ui::FileRequest& request) override;
    int execForm(QDialog& form) override;
    bool modernDialogs() const override { return !classic_; }

    // Classic boxes instead of task dialogs (the fallback).
    bool classic() const { return classic_; }
    void setClassic(bool classic) { classic_ = classic; }
    // The default: classic without a real display (QT_QPA_PLATFORM=offscreen
    // or minimal) or when VANTORA_CLASSIC_DIALOGS is 1.
    static bool ClassicByDefault();

    void setParent(QWidget* parent) { parent_ = parent; }

private:
    ui::Result MessageBox(const ui::Message& message);
    QWidget* Parent() const;

    QPointer<QWidget> parent_;
    bool classic_;
};

}  // namespace vantora::widgets
