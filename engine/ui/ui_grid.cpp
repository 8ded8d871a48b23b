/*
 * Places a transform's children in rows and columns of fixed-size cells. Reposition drives the
 * work: it collects and sorts the children, assigns each a local position, then optionally
 * constrains the result to the panel and calls onReposition. The collecting step is a free
 * function working on the caller's vectors, so their storage is reused from one layout to the
 * next.
 */
#include "engine/ui/ui_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/ui_math.h"
#include "engine/ui/ui_panel.h"

namespace engine::ui {

namespace {

// std::sort does not keep equal elements in order, so each child is paired with its sibling index,
// which breaks ties.
void SortChildren(std::vector<Transform*>& list, const UIGrid::Comparison& compare,
                  std::vector<std::pair<Transform*, size_t>>& scratch) {
    scratch.clear();
    for (size_t i = 0; i < list.size(); ++i)
        scratch.emplace_back(list[i], i);
    std::sort(scratch.begin(), scratch.end(), [&](const auto& a, const auto& b) {
        const int c = compare(a.first, b.first);
        return c != 0 ? c < 0 : a.second < b.second;
    });
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = scratch[i].first;
}

// Names compare character by character, so Item10 comes before Item2.
int CompareNames(const Transform* a, const Transform* b) {
    return a->gameObject()->name().compare(b->gameObject()->name());
}

// Reads the positions from before this layout, so a child moved past its neighbour changes places
// with it at the next reposition.
int CompareX(const Transform* a, const Transform* b) {
    const float ax = a->localPosition().x, bx = b->localPosition().x;
    return ax < bx ? -1 : (ax > bx ? 1 : 0);
}

// Top first.
int CompareY(const Transform* a, const Transform* b) {
    const float ay = a->localPosition().y, by = b->localPosition().y;
    return ay > by ? -1 : (ay < by ? 1 : 0);
}

}  // namespace

void CollectChildren(const Transform* parent, bool hideInactive, UIGrid::Sorting sorting,
                     const UIGrid::Comparison& custom, std::vector<Transform*>& out,
                     std::vector<std::pair<Transform*, size_t>>& scratch) {
    out.clear();
    for (Transform* t : parent->children())
        if (!hideInactive || t->gameObject()->activeSelf())
            out.push_back(t);
    switch (sorting) {
        case UIGrid::Sorting::None:
            break;
        case UIGrid::Sorting::Alphabetic:
            SortChildren(out, CompareNames, scratch);
            break;
        case UIGrid::Sorting::Horizontal:
            SortChildren(out, CompareX, scratch);
            break;
        case UIGrid::Sorting::Vertical:
            SortChildren(out, CompareY, scratch);
            break;
        case UIGrid::Sorting::Custom:
            // Calling an empty std::function would throw; without a comparison the sibling order
            // stands.
            if (custom)
                SortChildren(out, custom, scratch);
            break;
    }
}

const std::vector<Transform*>& UIGrid::GetChildList() {
    CollectChildren(transform(), hideInactive, sorting, onCustomSort, children_, sortScratch_);
    return children_;
}

void UIGrid::Start() {
    Reposition();
}

void UIGrid::Update() {
    if (repositionNow)
        Reposition();
}

void UIGrid::Reposition() {
    // Cleared first, so a request made by onReposition survives and is served on a later Update.
    repositionNow = false;
    ResetPosition(GetChildList());
    if (keepWithinPanel) {
        if (UIPanel* panel = UIPanel::Find(transform())) {
            // Measured after the cells are assigned, because the bounds depend on where the
            // children now are.
            const Bounds b = UIMath::CalculateRelativeWidgetBounds(panel->transform(), transform());
            panel->ConstrainTargetToBounds(transform(), b, true);
        }
    }
    if (onReposition)
        onReposition();
}

void UIGrid::ResetPosition(const std::vector<Transform*>& list) {
    int32_t x = 0, y = 0, maxX = 0, maxY = 0;
    for (Transform* t : list) {
        glm::vec3 pos = t->localPosition();
        if (arrangement == Arrangement::CellSnap) {
            // Rounds to the nearest multiple: with a width of 200, x = 290 becomes 200 and 310
            // becomes 400. A size of zero or less leaves the axis alone and avoids dividing by
            // zero.
            if (cellWidth > 0)
                pos.x = std::nearbyint(pos.x / cellWidth) * cellWidth;
            if (cellHeight > 0)
                pos.y = std::nearbyint(pos.y / cellHeight) * cellHeight;
        } else if (arrangement == Arrangement::Horizontal) {
            pos.x = cellWidth * static_cast<float>(x);
            pos.y = -cellHeight * static_cast<float>(y);
        } else {
            // x counts along the line and y counts lines, so a vertical line runs downwards and
            // each new line is a column to the right.
            pos.x = cellWidth * static_cast<float>(y);
            pos.y = -cellHeight * static_cast<float>(x);
        }
        t->SetLocalPosition(pos);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        if (++x >= maxPerLine && maxPerLine > 0) {
            x = 0;
            ++y;
        }
    }
    if (pivot == UIWidget::Pivot::TopLeft || arrangement == Arrangement::CellSnap)
        return;
    // Move the block so that its pivot point sits at the grid's origin.
    const glm::vec2 po = PivotOffset(pivot);
    // These are the highest indices used, not counts. Five children with maxPerLine 3 in a
    // horizontal grid give columns 2 and rows 1; with 200-unit cells and a pivot offset of (0.5,
    // 0.5), fx is 200 and fy is -100, so x runs from -200 to 200 and y from 100 to -100.
    const float columns = static_cast<float>(arrangement == Arrangement::Horizontal ? maxX : maxY);
    const float rows = static_cast<float>(arrangement == Arrangement::Horizontal ? maxY : maxX);
    const float fx = columns * cellWidth * po.x;
    const float fy = -rows * cellHeight * (1.0f - po.y);
    for (Transform* t : list) {
        glm::vec3 pos = t->localPosition();
        pos.x -= fx;
        pos.y -= fy;
        t->SetLocalPosition(pos);
    }
}

}  // namespace engine::ui
