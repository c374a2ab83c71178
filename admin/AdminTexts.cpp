/*
 * Helpers shared by the administration windows: whether captions are English, a group box that
 * carries a form layout, bare row labels, one common label width across forms, and level captions.
 * FormGroup and RowLabel only create and name widgets. The callers run AlignFormLabels after
 * captions change, because the widths come from the label text.
 */
#include "AdminTexts.h"

#include "framework/OrbAplMain.h"
#include "framework/OrbAplMainUser.h"
#include "widgets/Localizer.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

namespace vantora::admin {

bool CaptionsEnglish() {
    // True only when the localizer's locale is exactly LocaleEnglish; every other locale counts as
    // not English.
    return widgets::Localizer::instance().Locale() == LocaleEnglish;
}

QGroupBox* FormGroup(QWidget* parent, const char* name, QFormLayout** form) {
    auto* group = new QGroupBox(parent);
    group->setObjectName(QString::fromLatin1(name));
    *form = new QFormLayout(group);
    (*form)->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    (*form)->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return group;
}

QLabel* RowLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

void AlignFormLabels(QWidget* root) {
    QList<QWidget*> labels;
    int widest = 0;
    for (QFormLayout* form : root->findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
            QWidget* label = item ? item->widget() : nullptr;
            // Rows added without a label, such as a check box spanning the row, have no label item
            // and are skipped.
            if (!label) continue;
            label->setMinimumWidth(0);
            widest = std::max(widest, label->sizeHint().width());
            labels << label;
        }
    }
    // Example: labels hinting 60, 110 and 85 pixels all get a minimum width of 110.
    for (QWidget* label : labels) label->setMinimumWidth(widest);
}

QString LevelCaption(int level, bool english) {
    if (english) {
        switch (level) {
            case 0: return QStringLiteral("No access");
            case 1: return QStringLiteral("Basic access");
            case 11: return QStringLiteral("External user");
            case 20: return QStringLiteral("Normal user");
            case 90: return QStringLiteral("Manager");
            case 100: return QStringLiteral("Program administrator");
            default: break;
        }
    } else {
        for (const UserLevelCaption& c : UserLevelCaptions())
            if (c.level == level) return c.caption;
    }
    // A level with no caption falls back to its number; LevelCaption(50, true) gives "50".
    return QString::number(level);
}

}  // namespace vantora::admin
