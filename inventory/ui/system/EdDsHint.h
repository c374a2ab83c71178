#pragma once

// The editor of one hint: the command's name shown, its command text and
// hint on one line each, the tip and the command help on several lines.
// The window and the language of the row are not shown: a new row takes
// them from the data set's rules.

#include "forms/OrbDBControls.h"
#include "forms/OrbEd.h"

#include <QHash>

namespace vantora {

class TDane;

class TFEd_DsHint : public TFOrbEd {
    Q_OBJECT

public:
    TFEd_DsHint(TDane& dane, ui::Prompter& prompter, QWidget* parent = nullptr);

    QWidget* Control(const QString& field) const { return controls_.value(field); }

    // The before-save hook: a text longer than its column is refused with a
    // message naming the field (the field itself keeps only what fits).
    static void CheckLengths(TFOrbEd& sender);

private:
    void Typed(const QString& field, qsizetype length);

    QHash<QString, QWidget*> controls_;
    QHash<QString, qsizetype> typedLength_;  // texts typed beyond their column
};

}  // namespace vantora
