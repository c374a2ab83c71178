#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace vantora::widgets {

// The group rows of a grid: a tree over the positions of the rows shown,
// each group a run of rows with one value of a grouped column. Without
// grouping the tree is a single leaf, the root, over every row.
class GridGroups {
public:
    struct Node {
        Node* parent = nullptr;
        int level = -1;          // index into the grouping; -1 for the root
        int indexInParent = 0;
        int first = 0;           // positions [first, last) of the shown rows
        int last = 0;
        bool leaf = true;        // holds rows, not groups
        QString value;           // the shown value the group's rows share
        QString path;            // the values from the root down, stable across rebuilds
        std::vector<std::unique_ptr<Node>> children;
    };
    // Names the group that starts at a data set row of a grouped column.
    using GroupText = std::function<QString(int row, int column)>;

    GridGroups();
    ~GridGroups();

    // Groups rows, in the order shown, by the grouped columns, outermost
    // first; ranks[i] holds a key per data set row that equals for rows of
    // one group of grouping[i]. Without grouping: one leaf over the rows.
    void Build(const std::vector<int>& rows, const QList<int>& grouping,
               const std::vector<std::vector<double>>& ranks, const GroupText& text);
    // A single leaf over count rows.
    void Flat(int count);
    // The flat tree's root now spans count rows; the root node stays.
    void Resize(int count) { root_->last = count; }

    const Node* Root() const { return root_.get(); }
    bool Grouped() const { return !root_->leaf; }
    // The leaf holding a position; null when none does.
    const Node* LeafOf(int position) const;

private:
    std::unique_ptr<Node> root_;
    std::vector<const Node*> leaves_;  // leaves in position order
};

}  // namespace vantora::widgets
