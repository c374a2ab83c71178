/*
 * Builds the group tree over shown row positions, with one tree level per grouped column. Each
 * node's position range is split recursively into runs of equal rank key. Leaves are collected in
 * position order, which lets LeafOf binary-search them. Flat resets the tree to a single root
 * leaf, and Build does the same before it splits.
 */
#include "widgets/GridGroups.h"

#include <algorithm>

namespace vantora::widgets {

GridGroups::GridGroups() { Flat(0); }

GridGroups::~GridGroups() = default;

void GridGroups::Flat(int count) {
    root_ = std::make_unique<Node>();
    root_->last = count;
    // Without grouping, the root is the only leaf.
    leaves_ = {root_.get()};
}

void GridGroups::Build(const std::vector<int>& rows, const QList<int>& grouping,
                       const std::vector<std::vector<double>>& ranks, const GroupText& text) {
    Flat(int(rows.size()));
    if (grouping.isEmpty()) return;
    leaves_.clear();
    std::function<void(Node*, int)> split = [&](Node* node, int level) {
        node->leaf = level >= grouping.size();
        if (node->leaf) {
            leaves_.push_back(node);
            return;
        }
        const std::vector<double>& key = ranks[size_t(level)];
        int begin = node->first;
        while (begin < node->last) {
            int end = begin + 1;
            while (end < node->last && key[size_t(rows[size_t(end)])] == key[size_t(rows[size_t(begin)])]) ++end;
            auto child = std::make_unique<Node>();
            child->parent = node;
            child->level = level;
            child->indexInParent = int(node->children.size());
            child->first = begin;
            child->last = end;
            child->value = text(rows[size_t(begin)], grouping[level]);
            // Joining the values with a separator character gives each group a path that names it
            // by its values alone, not by its position.
            child->path = node->path + QChar(0x1F) + child->value;
            split(child.get(), level + 1);
            node->children.push_back(std::move(child));
            begin = end;
        }
    };
    // Grouping no rows leaves a root that is no leaf and has no groups.
    split(root_.get(), 0);
}

const GridGroups::Node* GridGroups::LeafOf(int position) const {
    auto it = std::upper_bound(leaves_.begin(), leaves_.end(), position,
                               [](int p, const Node* n) { return p < n->first; });
    if (it == leaves_.begin()) return nullptr;
    return *(it - 1);
}

}  // namespace vantora::widgets
