/*
 * Snaps an object to one side of a target's widget bounds. UpdateSnap measures the object's own
 * content into _initialOffset, takes the target's side point in world space, converts it to the
 * parent's space and adds an offset chosen by _type. Update repeats this each frame only for
 * CalculateType::Update; otherwise UpdateSnap has to be called by the code that changes the
 * layout.
 */
#include "game/ui/bound_attacher.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_math.h"
#include "game/ui/ref_remap.h"

namespace GameUI::Helper {

using engine::ui::UIWidget;

void BoundAttacher::Awake() {
    // A grid on the same object overrides gridPivot; without one the field keeps its set value,
    // Center by default.
    if (const auto* grid = GetComponent<engine::ui::UIGrid>())
        gridPivot = grid->pivot;
}

void BoundAttacher::Update() {
    if (_updateType == CalculateType::Update)
        UpdateSnap();
}

void BoundAttacher::OnCloned(const engine::CloneMap& map) {
    RemapRef(_forSnapTransform, map);
}

void BoundAttacher::CalculateInitialOffset() {
    const engine::Bounds bounds = engine::ui::UIMath::CalculateRelativeWidgetBounds(transform());
    // A pivot other than Center or Top leaves _initialOffset as it was.
    if (gridPivot == UIWidget::Pivot::Center)
        _initialOffset = bounds.extents;
    else if (gridPivot == UIWidget::Pivot::Top)
        _initialOffset = glm::vec3(bounds.center.x, bounds.max().y, 0.0f);
}

// For bounds from (0, 0) to (200, 100), HorizontalUpChange gives (100, 100) and
// HorizontalDownChange gives (100, 0).
glm::vec3 BoundAttacher::GetSideByType(const engine::Bounds& bounds) const {
    switch (_type) {
        case AttachSideType::HorizontalUpChange:
            return {bounds.center.x, bounds.max().y, 0.0f};
        case AttachSideType::HorizontalDownChange:
            return {bounds.center.x, bounds.min().y, 0.0f};
        case AttachSideType::VerticaLeftChange:
            return {bounds.max().x, bounds.center.y, 0.0f};
        case AttachSideType::VerticalRightChange:
            return {bounds.min().x, bounds.center.y, 0.0f};
    }
    return bounds.center;
}

// Reads _initialOffset, so CalculateInitialOffset has to run first. The sign follows the side: an
// offset y of 20 becomes +20 for HorizontalUpChange and -20 for HorizontalDownChange.
glm::vec3 BoundAttacher::GetTransformOffset() const {
    const glm::vec3 own = transform()->position();
    switch (_type) {
        case AttachSideType::HorizontalUpChange:
            return {own.x, _initialOffset.y, own.z};
        case AttachSideType::HorizontalDownChange:
            return {own.x, -_initialOffset.y, own.z};
        case AttachSideType::VerticaLeftChange:
            return {-_initialOffset.x, own.y, own.z};
        case AttachSideType::VerticalRightChange:
            return {_initialOffset.x, own.y, own.z};
    }
    return glm::vec3(0.0f);
}

void BoundAttacher::UpdateSnap() {
    // Runs before the target check, so _initialOffset is refreshed even when there is nothing to
    // snap to.
    CalculateInitialOffset();
    engine::Transform* target = _forSnapTransform.Get();
    if (!target)
        return;
    const glm::vec3 side = GetSideByType(engine::ui::UIMath::CalculateAbsoluteWidgetBounds(target));
    const engine::Transform* parent = transform()->parent();
    // An object without a parent has local and world space in common, so the side is used as it
    // is.
    const glm::vec3 local = parent ? parent->InverseTransformPoint(side) : side;
    transform()->SetLocalPosition(local + GetTransformOffset());
}

}  // namespace GameUI::Helper
