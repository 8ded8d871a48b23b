#pragma once
// UILayout: the base of grids and tables. Both lay out the children of their
// object, in sibling order or sorted, skipping inactive children unless told
// otherwise, then optionally keep the result inside the nearest panel.
// Reposition runs at Start, and on the next frame after `repositionNow` is
// set.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui_widget.h"

namespace engine::ui {

class UILayout : public Component {
public:
    enum class Sorting : int32_t {
        None = 0,
        Alphabetic = 1,
        Horizontal = 2,  // by x
        Vertical = 3,    // by y, top first
        Custom = 4,
    };
    // Negative when a goes first, positive when b does, 0 to keep sibling order.
    using Comparison = std::function<int(const Transform* a, const Transform* b)>;

    Sorting sorting = Sorting::None;
    // Where the laid-out block sits around the object's origin.
    UIWidget::Pivot pivot = UIWidget::Pivot::TopLeft;
    bool hideInactive = true;
    // Keeps the laid-out content inside the nearest panel's region.
    bool keepWithinPanel = false;
    Comparison onCustomSort;
    std::function<void()> onReposition;
    // Asks for a reposition on the next frame.
    bool repositionNow = false;

    void Reposition();
    // The children laid out, in layout order. The list is reused by the next
    // call, so a layout pass allocates nothing once warm.
    const std::vector<Transform*>& GetChildList();

protected:
    void Start() override { Reposition(); }
    void Update() override;
    // Places the children, in layout order.
    virtual void Layout(const std::vector<Transform*>& children) = 0;
    // Moves every child so that the block's pivot sits at the origin, given
    // the block's size; the block starts at the origin and grows right and down.
    void ApplyPivot(const std::vector<Transform*>& children, float width, float height) const;

private:
    std::vector<Transform*> children_;
    std::vector<std::pair<Transform*, size_t>> sortScratch_;
};

}  // namespace engine::ui
