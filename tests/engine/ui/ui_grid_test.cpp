// Grid and table layout.

#include "engine/ui/ui_grid.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_table.h"
#include "engine/ui/ui_test_driver.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::UIGrid;
using engine::ui::UITable;
using engine::ui::UITools;
using engine::ui::UIWidget;

// Lays out equal cells in a grid and differently sized widgets in a table, then compares the
// children's local positions with figures worked out by hand. MakeGrid stores the grid's object in
// the fixture and Pos reads its children from there, so Pos always refers to the grid built last.
// Most tests call Reposition directly; one leaves the layout to the frame loop and steps the
// runtime instead.
class UIGridTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};

    // A grid of `count` 40 x 40 cells named "0", "1", ...
    UIGrid* MakeGrid(int count) {
        gridObject = UITools::AddChild(ui.panelObject, "Grid");
        auto* grid = gridObject->AddComponent<UIGrid>();
        grid->cellWidth = 100;
        grid->cellHeight = 50;
        // The children start at (7, 7), a position that no expected layout contains, so a child
        // the grid has not touched can be told from one it has placed.
        for (int i = 0; i < count; ++i)
            ui.MakeWidget(gridObject, std::to_string(i), {7, 7}, {40, 40});
        return grid;
    }
    // The index is the sibling index, not the place in the layout: after a sort, Pos(3) is still
    // the child named "3".
    glm::vec2 Pos(int i) const {
        const glm::vec3 p =
            gridObject->transform()->GetChild(static_cast<size_t>(i))->localPosition();
        return {p.x, p.y};
    }
    GameObject* gridObject = nullptr;
};

struct GridCase {
    const char* name;
    UIGrid::Arrangement arrangement;
    int maxPerLine;
    UIWidget::Pivot pivot;
    std::vector<glm::vec2> expected;  // of the five children
};

TEST_F(UIGridTest, RepositionPlacesChildrenInCellsInSiblingOrder) {
    using A = UIGrid::Arrangement;
    using P = UIWidget::Pivot;
    // The pivot shifts the whole block. Five cells in a row have origins 0 to 400, so centring
    // subtracts 200 from each x. Five cells at two per line reach x 100 and y -100, so the
    // bottom-right pivot moves them by (-100, +100) and the first lands on (-100, 100).
    const GridCase cases[] = {
        {"one row", A::Horizontal, 0, P::TopLeft, {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}}},
        {"two per line",
         A::Horizontal,
         2,
         P::TopLeft,
         {{0, 0}, {100, 0}, {0, -50}, {100, -50}, {0, -100}}},
        {"one column",
         A::Vertical,
         0,
         P::TopLeft,
         {{0, 0}, {0, -50}, {0, -100}, {0, -150}, {0, -200}}},
        {"vertical, two per line",
         A::Vertical,
         2,
         P::TopLeft,
         {{0, 0}, {0, -50}, {100, 0}, {100, -50}, {200, 0}}},
        {"centred row",
         A::Horizontal,
         0,
         P::Center,
         {{-200, 0}, {-100, 0}, {0, 0}, {100, 0}, {200, 0}}},
        {"bottom-right block",
         A::Horizontal,
         2,
         P::BottomRight,
         {{-100, 100}, {0, 100}, {-100, 50}, {0, 50}, {-100, 0}}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        UIGrid* grid = MakeGrid(5);
        grid->arrangement = c.arrangement;
        grid->maxPerLine = c.maxPerLine;
        grid->pivot = c.pivot;
        grid->Reposition();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Pos(i), c.expected[static_cast<size_t>(i)]) << i;
        // The grid goes away before the next case builds its own, so no two cases share a panel.
        engine::DestroyImmediate(gridObject);
    }
}

TEST_F(UIGridTest, InactiveChildrenAreSkippedUnlessAsked) {
    UIGrid* grid = MakeGrid(4);
    gridObject->transform()->GetChild(1)->gameObject()->SetActive(false);
    grid->Reposition();
    EXPECT_EQ(Pos(0), glm::vec2(0, 0));
    EXPECT_EQ(Pos(1), glm::vec2(7, 7));  // left where it was
    EXPECT_EQ(Pos(2), glm::vec2(100, 0));
    EXPECT_EQ(Pos(3), glm::vec2(200, 0));
    EXPECT_EQ(grid->GetChildList().size(), 3u);

    // Child 1 is still inactive but now takes a cell, which pushes child 3 from x 200 to x 300.
    grid->hideInactive = false;
    grid->Reposition();
    EXPECT_EQ(Pos(1), glm::vec2(100, 0));
    EXPECT_EQ(Pos(3), glm::vec2(300, 0));
}

TEST_F(UIGridTest, SortingOrdersTheLayoutAndKeepsSiblingOrderAmongEquals) {
    UIGrid* grid = MakeGrid(4);
    // Weights by name: "0" 2, "1" 1, "2" 2, "3" 0.
    const int weights[] = {2, 1, 2, 0};
    grid->sorting = UIGrid::Sorting::Custom;
    // Negative, zero and positive results mean before, equal and after. The names index the
    // weights, so they have to be numbers.
    grid->onCustomSort = [&](const engine::Transform* a, const engine::Transform* b) {
        return weights[std::stoi(a->gameObject()->name())] -
               weights[std::stoi(b->gameObject()->name())];
    };
    grid->Reposition();
    std::vector<std::string> order;
    for (const engine::Transform* t : grid->GetChildList())
        order.push_back(t->gameObject()->name());
    // Weight 0 comes first, then 1; "0" and "2" tie at 2 and stay in sibling order.
    EXPECT_EQ(order, (std::vector<std::string>{"3", "1", "0", "2"}));
    // Sorting moves the cells only: child 3 sits in the first cell while keeping its sibling
    // index, and child 2 takes the fourth at 3 * 100.
    EXPECT_EQ(Pos(3), glm::vec2(0, 0));
    EXPECT_EQ(Pos(2), glm::vec2(300, 0));
}

TEST_F(UIGridTest, RepositionRunsAtStartAndAfterRepositionNow) {
    UIGrid* grid = MakeGrid(2);
    int repositions = 0;
    grid->onReposition = [&] { ++repositions; };
    EXPECT_EQ(Pos(1), glm::vec2(7, 7));
    runtime.Step();
    EXPECT_EQ(Pos(1), glm::vec2(100, 0));
    ui.MakeWidget(gridObject, "late", {7, 7}, {40, 40});
    grid->repositionNow = true;
    // The second step has no request pending and must not lay out again: one run at the start and
    // one on request make two.
    runtime.Step();
    runtime.Step();
    EXPECT_EQ(Pos(2), glm::vec2(200, 0));
    EXPECT_EQ(repositions, 2);
}

TEST_F(UIGridTest, TableLaysOutChildrenByTheirOwnSizes) {
    GameObject* tableObject = UITools::AddChild(ui.panelObject, "Table");
    auto* table = tableObject->AddComponent<UITable>();
    table->columns = 2;
    table->padding = {5, 10};
    // Centre-pivoted rows of different sizes: 100x40, 60x80, 80x20.
    ui.MakeWidget(tableObject, "a", {0, 0}, {100, 40});
    ui.MakeWidget(tableObject, "b", {0, 0}, {60, 80});
    ui.MakeWidget(tableObject, "c", {0, 0}, {80, 20});
    table->Reposition();
    auto pos = [&](int i) {
        const glm::vec3 p =
            tableObject->transform()->GetChild(static_cast<size_t>(i))->localPosition();
        return glm::vec2(p.x, p.y);
    };
    // Column 0 is 100 wide, row 0 is 80 tall; each cell is padded by 5 x 10.
    EXPECT_EQ(pos(0), glm::vec2(5 + 50, -10 - 20));
    // Column 0 takes 100 + 2 * 5 = 110, then come 5 of padding and half of the 60 width, giving x
    // 145. The cell's content hangs from the top of the row, so y is -10 - 40 = -50.
    EXPECT_EQ(pos(1), glm::vec2(100 + 10 + 5 + 30, -10 - 40));
    EXPECT_EQ(pos(2), glm::vec2(5 + 40, -(80 + 20) - 10 - 10));
}

}  // namespace
