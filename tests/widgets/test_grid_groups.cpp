// The group tree of a grid over the positions of its shown rows, without a
// model, widgets or a data set.

#include "widgets/GridGroups.h"

#include <QStringList>

#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using vantora::widgets::GridGroups;

namespace {

// The tree as text: "value[first,last)" per group, its subgroups in braces.
QString Render(const GridGroups::Node& node) {
    QStringList parts;
    for (const auto& child : node.children) {
        QString part = QStringLiteral("%1[%2,%3)").arg(child->value).arg(child->first).arg(child->last);
        if (!child->leaf) part += u'{' + Render(*child) + u'}';
        parts << part;
    }
    return parts.join(u' ');
}

// Group names from a table of texts, by data set row and column.
QString TextOf(int row, int column) { return QStringLiteral("c%1r%2").arg(column).arg(row); }

TEST(GridGroupsTest, TreesOverTheShownRows) {
    // Four data set rows shown in the order 3, 1, 0, 2; two grouped columns
    // (7 outer, 8 inner) with a rank per data set row.
    const std::vector<int> rows = {3, 1, 0, 2};
    const std::vector<double> outer = {2, 1, 2, 1};  // rows 3, 1 | 0, 2
    const std::vector<double> inner = {5, 6, 6, 5};  // row 3 | row 1 ; row 0 | row 2
    const struct {
        QList<int> grouping;
        std::vector<std::vector<double>> ranks;
        std::vector<int> rows;
        const char* tree;
    } cases[] = {
        {{7}, {outer}, rows, "c7r3[0,2) c7r0[2,4)"},
        {{7, 8}, {outer, inner}, rows, "c7r3[0,2){c8r3[0,1) c8r1[1,2)} c7r0[2,4){c8r0[2,3) c8r2[3,4)}"},
        {{8}, {inner}, rows, "c8r3[0,1) c8r1[1,2) c8r0[2,3) c8r2[3,4)"},
        // Equal ranks make one group however many rows it holds.
        {{7}, {{1, 1, 1, 1}}, rows, "c7r3[0,4)"},
        // Grouping no rows: a root without groups.
        {{7}, {outer}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tree);
        GridGroups groups;
        groups.Build(c.rows, c.grouping, c.ranks, TextOf);
        EXPECT_TRUE(groups.Grouped());
        EXPECT_EQ(Render(*groups.Root()), QString::fromLatin1(c.tree));
    }
}

TEST(GridGroupsTest, NodesKnowTheirPlace) {
    GridGroups groups;
    // The inner column names every group alike.
    groups.Build({0, 1, 2}, {4, 5}, {{1, 1, 2}, {1, 2, 1}},
                 [](int row, int column) { return column == 4 ? QString::number(row) : QStringLiteral("x"); });
    const GridGroups::Node* second = groups.Root()->children[1].get();
    EXPECT_EQ(second->parent, groups.Root());
    EXPECT_EQ(second->level, 0);
    EXPECT_EQ(second->indexInParent, 1);
    const GridGroups::Node* inner = groups.Root()->children[0]->children[1].get();
    EXPECT_EQ(inner->level, 1);
    EXPECT_EQ(inner->indexInParent, 1);
    EXPECT_TRUE(inner->leaf);
    // Paths join the values from the root down, so equal values in other
    // groups keep apart.
    EXPECT_EQ(inner->path, QString(QChar(0x1F)) + "0" + QChar(0x1F) + "x");
    EXPECT_NE(second->children[0]->path, groups.Root()->children[0]->children[0]->path);
}

TEST(GridGroupsTest, LeavesByPosition) {
    GridGroups groups;
    groups.Build({0, 1, 2, 3, 4}, {0}, {{1, 1, 2, 3, 3}}, TextOf);
    const struct {
        int position;
        int leaf;  // index of the group holding it; -1: none
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {-1, -1}};
    for (const auto& c : cases) {
        const GridGroups::Node* leaf = groups.LeafOf(c.position);
        if (c.leaf < 0) {
            EXPECT_EQ(leaf, nullptr) << c.position;
        } else {
            EXPECT_EQ(leaf, groups.Root()->children[size_t(c.leaf)].get()) << c.position;
        }
    }
    GridGroups none;
    none.Build({}, {0}, {{}}, TextOf);
    EXPECT_EQ(none.LeafOf(0), nullptr);
}

TEST(GridGroupsTest, WithoutGroupingOneLeafHoldsEveryRow) {
    GridGroups groups;
    EXPECT_FALSE(groups.Grouped());
    EXPECT_EQ(groups.Root()->last, 0);
    groups.Build({4, 2, 9}, {}, {}, TextOf);
    EXPECT_FALSE(groups.Grouped());
    EXPECT_TRUE(groups.Root()->children.empty());
    EXPECT_EQ(groups.Root()->last, 3);
    EXPECT_EQ(groups.LeafOf(2), groups.Root());
    // Rows come and go under the same root.
    const GridGroups::Node* root = groups.Root();
    groups.Resize(5);
    EXPECT_EQ(groups.Root(), root);
    EXPECT_EQ(groups.Root()->last, 5);
    groups.Flat(1);
    EXPECT_FALSE(groups.Grouped());
    EXPECT_EQ(groups.Root()->last, 1);
}

}  // namespace
