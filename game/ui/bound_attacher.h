#pragma once
// BoundAttacher: keeps its object against one side of another object's
// widget bounds (a panel that grows under a list, a button beside a label of
// changing width), every frame or only when asked.

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/bounds.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_widget.h"

namespace GameUI::Helper {

enum class AttachSideType : int32_t {
    HorizontalUpChange = 0,
    HorizontalDownChange = 1,
    VerticaLeftChange = 2,
    VerticalRightChange = 3,
};

enum class CalculateType : int32_t { Start = 0, Update = 1 };

class BoundAttacher : public engine::Component {
public:
    BoundAttacher() = default;
    BoundAttacher(const BoundAttacher&) = default;

    engine::Ref<engine::Transform> _forSnapTransform;
    AttachSideType _type = AttachSideType::HorizontalUpChange;
    CalculateType _updateType = CalculateType::Start;
    glm::vec3 _initialOffset{0.0f};
    engine::ui::UIWidget::Pivot gridPivot = engine::ui::UIWidget::Pivot::Center;

    // Places the object against the target's side now.
    void UpdateSnap();
    // The point of the target's side this object keeps to.
    glm::vec3 GetSideByType(const engine::Bounds& bounds) const;
    // The half size of this object's content (pivot Center) or the top
    // middle of it (pivot Top), from the widgets under it.
    void CalculateInitialOffset();
    glm::vec3 GetTransformOffset() const;

protected:
    void Awake() override;
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI::Helper
