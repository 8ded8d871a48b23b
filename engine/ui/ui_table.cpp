#include "engine/ui/ui_table.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/ui_math.h"

namespace engine::ui {

void UITable::Layout(const std::vector<Transform*>& children) {
    const size_t n = children.size();
    const size_t cols = columns > 0 ? static_cast<size_t>(columns) : std::max<size_t>(n, 1);
    const size_t rows = (n + cols - 1) / cols;
    bounds_.assign(n, Bounds{});
    columnWidths_.assign(cols, 0.0f);
    rowHeights_.assign(rows, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        Bounds b = UIMath::CalculateRelativeWidgetBounds(children[i], children[i], !hideInactive);
        const glm::vec3 s = children[i]->localScale();
        b.SetMinMax(b.min() * s, b.max() * s);
        bounds_[i] = b;
        columnWidths_[i % cols] = std::max(columnWidths_[i % cols], b.size().x);
        rowHeights_[i / cols] = std::max(rowHeights_[i / cols], b.size().y);
    }

    const glm::vec2 align = PivotOffset(cellAlignment);
    float xOffset = 0.0f, yOffset = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const size_t c = i % cols, r = i / cols;
        const Bounds& b = bounds_[i];
        const glm::vec3 size = b.size();
        glm::vec3 pos = children[i]->localPosition();
        // The child's left edge at the cell's, then aligned within the column.
        pos.x =
            xOffset + padding.x + b.extents.x - b.center.x + (columnWidths_[c] - size.x) * align.x;
        const float slack = rowHeights_[r] - size.y;
        if (direction == Direction::Down)
            pos.y = -yOffset - padding.y - b.extents.y - b.center.y - slack * (1.0f - align.y);
        else
            pos.y = yOffset + padding.y + b.extents.y - b.center.y + slack * align.y;
        children[i]->SetLocalPosition(pos);
        xOffset += columnWidths_[c] + padding.x * 2.0f;
        if (c + 1 == cols) {
            xOffset = 0.0f;
            yOffset += rowHeights_[r] + padding.y * 2.0f;
        }
    }

    const Bounds all =
        UIMath::CalculateRelativeWidgetBounds(transform(), transform(), !hideInactive);
    ApplyPivot(children, all.size().x, all.size().y);
}

}  // namespace engine::ui
