/*
 * Places active children in centred rows that run downward from the object's origin. A first pass
 * treats all rows as full, then a second moves the children of a partial last row to their own
 * centring.
 */
#include "game/ui/centered_ui_grid.h"

#include <algorithm>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

void CenteredUIGrid::Reposition() {
    // Keeps the division and remainder below from dividing by zero.
    const int32_t columns = std::max(columnsCount, 1);
    std::vector<engine::Transform*> children;
    for (engine::Transform* child : transform()->children())
        if (child->gameObject()->activeSelf())
            children.push_back(child);

    const int32_t count = static_cast<int32_t>(children.size());
    // With a cell width of 100 and a row length of 3, columns 0 to 2 land at x -100, 0 and 100.
    const auto place = [&](int32_t i, int32_t column, int32_t row, int32_t rowLength) {
        children[static_cast<size_t>(i)]->SetLocalPosition(glm::vec3(
            cellSize.x * (static_cast<float>(column) - static_cast<float>(rowLength - 1) * 0.5f),
            -cellSize.y * static_cast<float>(row), 0.0f));
    };
    for (int32_t i = 0; i < count; ++i)
        place(i, i % columns, i / columns, columns);

    // The partial last row, centred on its own.
    const int32_t partial = count % columns;
    // Five children in 3 columns leave a partial row of 2: children 3 and 4 move to row 1 at x -50
    // and 50. With no remainder the loop does nothing.
    for (int32_t j = 0; j < partial; ++j)
        place(count - partial + j, j, count / columns, partial);
}
