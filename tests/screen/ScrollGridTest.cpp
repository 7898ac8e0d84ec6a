/*
 * Checks that a three-column scrolling grid builds cells for the rows in view and reuses them as
 * it moves. The helper struct wires a grid to two callbacks, one counting the cells built and one
 * recording the indices drawn, so a test can scroll or change the count and then compare those
 * records with the set of shown indices. The drawn list keeps growing until a test clears it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "host/screen.h"

namespace {

struct Grid {
    host::Element root{"Root"};
    host::ScrollGrid* grid;
    int made = 0;
    std::vector<int> drawn;

    explicit Grid(float height) {
        grid = &root.Add<host::ScrollGrid>("avatars");
        grid->anchorMin = {0, 0};
        grid->anchorMax = {1, 0};
        grid->pivot = {0.5f, 0};
        grid->size = {0, height};
        grid->columns = 3;
        grid->cellSize = {300, 300};
        grid->spacing = {20, 20};
        // Both callbacks capture this, so a Grid has to stay where it was constructed; a copy or
        // move would leave them writing to the old object.
        grid->makeCell = [this] {
            ++made;
            return std::make_unique<host::Image>("cell");
        };
        grid->drawCell = [this](int index, host::Element&) { drawn.push_back(index); };
    }
    std::set<int> Shown() const {
        std::set<int> out;
        for (auto& c : grid->Children())
            if (c->Active()) out.insert(grid->CellIndexOf(*c));
        return out;
    }
};

std::set<int> Range(int from, int to) {
    std::set<int> s;
    for (int i = from; i < to; ++i) s.insert(i);
    return s;
}

TEST(ScrollGrid, BuildsOnlyTheCellsInViewAndRecyclesThemWhenScrolled) {
    Grid g(1000);  // rows of 320: rows 0..3 are in view
    g.grid->SetCellCount(40);
    EXPECT_EQ(g.made, 12);
    EXPECT_EQ(g.Shown(), Range(0, 12));
    EXPECT_EQ(g.drawn, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    g.drawn.clear();
    g.grid->ScrollBy(330);  // row 0 leaves, row 4 comes in
    EXPECT_EQ(g.grid->FirstVisible(), 3);
    EXPECT_EQ(g.made, 12) << "recycled, not built";
    EXPECT_EQ(g.Shown(), Range(3, 15));
    // The order in which recycled cells are drawn is not part of the check, hence the sort.
    std::sort(g.drawn.begin(), g.drawn.end());
    EXPECT_EQ(g.drawn, (std::vector<int>{12, 13, 14})) << "only the new cells are drawn";

    // Cells sit where their index says, moved by the scroll.
    for (auto& c : g.grid->Children()) {
        int idx = g.grid->CellIndexOf(*c);
        // A child with a negative index stands for no item, so it has no expected place.
        if (idx < 0) continue;
        EXPECT_FLOAT_EQ(c->position.y, (idx / 3) * 320.0f - 330) << idx;
        EXPECT_FLOAT_EQ(c->position.x, 70 + (idx % 3) * 320.0f)
            << idx;  // centred: (1080 - 940) / 2
    }

    g.grid->ScrollBy(100000);
    EXPECT_FLOAT_EQ(g.grid->ScrollOffset(), g.grid->MaxScroll());
    // 40 cells in threes make 14 rows: 4200 of cells plus 260 of gaps, less the 1000 in view,
    // gives 3460.
    EXPECT_FLOAT_EQ(g.grid->MaxScroll(), 14 * 300 + 13 * 20 - 1000.0f);
    EXPECT_EQ(*g.Shown().rbegin(), 39);
    g.grid->ScrollBy(-100000);
    EXPECT_FLOAT_EQ(g.grid->ScrollOffset(), 0);
}

TEST(ScrollGrid, ACellCountResetScrollsToTheTopAndRedrawsEveryCell) {
    Grid g(1000);
    g.grid->SetCellCount(40);
    g.grid->ScrollBy(700);
    g.drawn.clear();
    g.grid->SetCellCount(5);
    EXPECT_FLOAT_EQ(g.grid->ScrollOffset(), 0);
    EXPECT_EQ(g.Shown(), Range(0, 5));
    EXPECT_EQ(g.drawn, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_LE(g.made, 15);
    size_t pooled = g.grid->PooledCells();
    g.grid->SetCellCount(0);
    EXPECT_TRUE(g.Shown().empty());
    EXPECT_EQ(g.grid->PooledCells(), pooled) << "idle cells are kept for later";

    g.drawn.clear();
    g.grid->SetCellCount(7);
    g.grid->Refresh();
    // Seven draws come from the new count and seven more from the refresh.
    EXPECT_EQ(g.drawn.size(), 14u) << "a refresh draws every cell in view again";
    g.grid->ClearChildren();
    g.grid->Refresh();
    EXPECT_EQ(g.Shown(), Range(0, 7)) << "cells removed behind its back are rebuilt";
}

}  // namespace
