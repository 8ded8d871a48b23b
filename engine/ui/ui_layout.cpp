/*
 * Gathers an object's children, sorts them and hands them to the derived class's Layout, then
 * optionally constrains the result to the nearest panel and calls onReposition. Update repeats
 * this when repositionNow is set. The child list and sort scratch are members, reused between
 * passes.
 */
#include "engine/ui/ui_layout.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/ui_math.h"
#include "engine/ui/ui_panel.h"

namespace engine::ui {
namespace {

// std::sort may reorder equal elements, so each child carries its original index to break ties and
// keep sibling order.
void SortChildren(std::vector<Transform*>& list, const UILayout::Comparison& compare,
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

int CompareNames(const Transform* a, const Transform* b) {
    return a->gameObject()->name().compare(b->gameObject()->name());
}

int CompareX(const Transform* a, const Transform* b) {
    const float ax = a->localPosition().x, bx = b->localPosition().x;
    return ax < bx ? -1 : (ax > bx ? 1 : 0);
}

// The signs are the reverse of CompareX: y 10 comes before y 0.
int CompareY(const Transform* a, const Transform* b) {
    const float ay = a->localPosition().y, by = b->localPosition().y;
    return ay > by ? -1 : (ay < by ? 1 : 0);
}

}  // namespace

const std::vector<Transform*>& UILayout::GetChildList() {
    children_.clear();
    for (Transform* t : transform()->children())
        if (!hideInactive || t->gameObject()->activeSelf())
            children_.push_back(t);
    switch (sorting) {
        case Sorting::None:
            break;
        case Sorting::Alphabetic:
            SortChildren(children_, CompareNames, sortScratch_);
            break;
        case Sorting::Horizontal:
            SortChildren(children_, CompareX, sortScratch_);
            break;
        case Sorting::Vertical:
            SortChildren(children_, CompareY, sortScratch_);
            break;
        case Sorting::Custom:
            // Without a callback the children stay in sibling order.
            if (onCustomSort)
                SortChildren(children_, onCustomSort, sortScratch_);
            break;
    }
    return children_;
}

void UILayout::Update() {
    if (repositionNow)
        Reposition();
}

void UILayout::Reposition() {
    // Cleared first, so a request made during Layout or onReposition survives until the next
    // Update.
    repositionNow = false;
    Layout(GetChildList());
    if (keepWithinPanel) {
        if (UIPanel* panel = UIPanel::Find(transform())) {
            // Measured after Layout, since the bounds depend on the new child positions.
            const Bounds b = UIMath::CalculateRelativeWidgetBounds(panel->transform(), transform());
            panel->ConstrainTargetToBounds(transform(), b, true);
        }
    }
    if (onReposition)
        onReposition();
}

void UILayout::ApplyPivot(const std::vector<Transform*>& children, float width,
                          float height) const {
    if (pivot == UIWidget::Pivot::TopLeft)
        return;
    // For an offset of (0.5, 0.5) and a 200 by 100 block, fx is 100 and fy is -50, so each child
    // moves 100 left and 50 up.
    const glm::vec2 po = PivotOffset(pivot);
    const float fx = width * po.x;
    const float fy = -height * (1.0f - po.y);
    for (Transform* t : children) {
        glm::vec3 pos = t->localPosition();
        pos.x -= fx;
        pos.y -= fy;
        t->SetLocalPosition(pos);
    }
}

}  // namespace engine::ui
