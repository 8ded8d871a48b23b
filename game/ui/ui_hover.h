#pragma once
// Hover panels (tooltips). A UIHover is on while its object is active in the
// hierarchy; switching it to the state it has calls no hook. A
// UIHoverController opens its hover when its own object is tapped and
// closes it on a tap anywhere else or at the start of any drag.

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

namespace engine::ui {
class UILabel;
}

namespace GameUI {

class UIHover : public engine::Component {
public:
    UIHover() = default;
    UIHover(const UIHover&) = default;

    // An inactive parent makes the hover count as off: Enable then
    // activates its own object and calls the hook though it is not seen.
    void Enable();
    void Disable();

protected:
    virtual void OnHoverEnabled() {}
    virtual void OnHoverDisabled() {}
};

class UIHoverWithOneLabel : public UIHover {
public:
    UIHoverWithOneLabel() = default;
    UIHoverWithOneLabel(const UIHoverWithOneLabel&) = default;

    engine::Ref<engine::ui::UILabel> _label;

    void SetText(const std::string& text);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class UIHoverController : public engine::Component {
public:
    UIHoverController() = default;
    // A copy starts unsubscribed; it subscribes when enabled.
    UIHoverController(const UIHoverController& other) : Component(other), _hover(other._hover) {}

    engine::Ref<UIHover> _hover;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

    virtual void OnSomeObjectClicked(engine::GameObject* clicked);
    virtual void ShowHover(engine::GameObject* clicked);
    virtual void HideHover(engine::GameObject* clicked);

private:
    engine::Subscription _clickSub;
    engine::Subscription _dragSub;
};

}  // namespace GameUI
