/*
 * Places children in cells sized by their contents. Reposition collects the children, then
 * measures them all before placing any, because a column's width depends on every row. A second
 * pass sets the positions, and the block is then shifted to its pivot. Keeping it within the panel
 * and the callback come last, as both need the final layout.
 */
#include "engine/ui/ui_table.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/ui_math.h"
#include "engine/ui/ui_panel.h"

namespace engine::ui {

const std::vector<Transform*>& UITable::GetChildList() {
    CollectChildren(transform(), hideInactive, sorting, onCustomSort, children_, sortScratch_);
    return children_;
}

void UITable::Start() {
    Reposition();
}

void UITable::Update() {
    if (repositionNow)
        Reposition();
}

void UITable::Reposition() {
    // Cleared first, so a request made from onReposition survives until the next Update.
    repositionNow = false;
    RepositionVariableSize(GetChildList());
    if (keepWithinPanel) {
        if (UIPanel* panel = UIPanel::Find(transform())) {
            const Bounds b = UIMath::CalculateRelativeWidgetBounds(panel->transform(), transform());
            panel->ConstrainTargetToBounds(transform(), b, true);
        }
    }
    if (onReposition)
        onReposition();
}

void UITable::RepositionVariableSize(const std::vector<Transform*>& children) {
    const size_t n = children.size();
    // At least one column is kept because the count is used as a divisor. Rows are rounded up: 7
    // children in 3 columns take (7 + 2) / 3 = 3 rows.
    const size_t cols = columns > 0 ? static_cast<size_t>(columns) : std::max<size_t>(n, 1);
    const size_t rows = (n + cols - 1) / cols;
    bounds_.assign(n, Bounds{});
    columnWidths_.assign(cols, 0.0f);
    rowHeights_.assign(rows, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        Bounds b = UIMath::CalculateRelativeWidgetBounds(children[i], children[i], !hideInactive);
        // The bounds are in the child's own space; its scale brings them to the table's units, so
        // 100 wide at scale 0.5 counts as 50.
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
        // Growing down pins the child's top edge to the cell, growing up its bottom edge; the
        // slack then moves it towards the alignment.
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

    if (pivot == UIWidget::Pivot::TopLeft)
        return;
    // Move the block so that its pivot point sits at the table's origin.
    const glm::vec2 po = PivotOffset(pivot);
    // Measured again after placement. A 300x100 block with a pivot offset of (0.5, 0.5) gives fx =
    // 150 and fy = -50, so the children move 150 left and 50 up.
    const Bounds all =
        UIMath::CalculateRelativeWidgetBounds(transform(), transform(), !hideInactive);
    const float fx = all.size().x * po.x;
    const float fy = -all.size().y * (1.0f - po.y);
    for (Transform* t : children) {
        glm::vec3 pos = t->localPosition();
        pos.x -= fx;
        pos.y -= fy;
        t->SetLocalPosition(pos);
    }
}

}  // namespace engine::ui
