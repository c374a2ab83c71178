#pragma once

#include "widgets/GridModel.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantora::widgets {

// What a grid view's layout keeps of its columns and data: columns in
// their shown order, sorting, grouping, filter row texts, the footer and whether
// the columns share the grid's width.
// Columns are named by their fields.
struct GridLayout {
    struct Column {
        QString field;
        int width = 100;
        bool visible = true;
        SummaryKind summary = SummaryKind::None;
        QString summaryFormat;
        bool operator==(const Column&) const = default;
    };
    struct Sort {
        QString field;
        Qt::SortOrder order = Qt::AscendingOrder;
        bool operator==(const Sort&) const = default;
    };
    QList<Column> columns;
    QList<Sort> sort;
    QStringList grouping;
    QMap<QString, QString> filter;  // field -> filter row text
    bool footer = false;
    bool groupByBox = false;
    // Off after a best fit: the columns keep their own widths and the grid scrolls.
    bool autoWidth = true;
    bool operator==(const GridLayout&) const = default;
};

// Layouts in an INI file, one section per name ("window_view"). A file
// that cannot be read as such is ignored by LoadGridLayout and replaced
// whole by SaveGridLayout; other sections of a sound file are kept.
std::optional<GridLayout> LoadGridLayout(const QString& path, const QString& name);
// Written atomically; false when the file cannot be written.
bool SaveGridLayout(const QString& path, const QString& name, const GridLayout& layout);

}  // namespace vantora::widgets
