#pragma once
// UIGrid: lays its children out in cells of a fixed size, in sibling order
// or sorted, skipping inactive children unless told otherwise. A positive
// `maxPerLine` wraps to a new line after that many cells; the pivot places
// the whole block around the grid's origin. Reposition runs at Start, and
// on the next frame after `repositionNow` is set.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui_widget.h"

namespace engine::ui {

class UIGrid : public Component {
public:
    enum class Arrangement : int32_t { Horizontal = 0, Vertical = 1, CellSnap = 2 };
    enum class Sorting : int32_t {
        None = 0,
        Alphabetic = 1,
        Horizontal = 2,
        Vertical = 3,
        Custom = 4
    };
    // Negative when a goes first, positive when b does, 0 to keep sibling order.
    using Comparison = std::function<int(const Transform* a, const Transform* b)>;

    Arrangement arrangement = Arrangement::Horizontal;
    Sorting sorting = Sorting::None;
    UIWidget::Pivot pivot = UIWidget::Pivot::TopLeft;
    int32_t maxPerLine = 0;
    float cellWidth = 200.0f;
    float cellHeight = 200.0f;
    bool hideInactive = true;
    // Keeps the laid-out content inside the nearest panel's region.
    bool keepWithinPanel = false;
    Comparison onCustomSort;
    std::function<void()> onReposition;
    // Asks for a reposition on the next frame.
    bool repositionNow = false;

    void Reposition();
    // The children the grid lays out, in layout order. The list is reused by
    // the next call.
    const std::vector<Transform*>& GetChildList();

protected:
    void Start() override;
    void Update() override;

private:
    void ResetPosition(const std::vector<Transform*>& list);
    std::vector<Transform*> children_;
    std::vector<std::pair<Transform*, size_t>> sortScratch_;
};

// The children of `parent` to lay out (active ones only with `hideInactive`),
// ordered by `sorting`; equal children keep their sibling order. Shared by
// grids and tables; both vectors are reused between calls.
void CollectChildren(const Transform* parent, bool hideInactive, UIGrid::Sorting sorting,
                     const UIGrid::Comparison& custom, std::vector<Transform*>& out,
                     std::vector<std::pair<Transform*, size_t>>& scratch);

}  // namespace engine::ui
