#pragma once
// UIButtonColor: colours a target widget by touch state (normal, hover,
// pressed, disabled), tweening to the state's colour. Without a target the
// colours are left alone, so clearing the target switches the effect off.
//
// UIButton adds the click list and the enabled look: a button is enabled
// while it and its collider are; disabling it switches the collider off
// (touches then pass to what lies below) and shows the disabled colour and
// sprite. A disabled button raises no click.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/event_delegate.h"
#include "engine/ui/ui_event_handler.h"

namespace engine::ui {

class UISprite;

class UIButtonColor : public Component, public UIEventHandler {
public:
    enum class State : int32_t { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    UIButtonColor() = default;
    UIButtonColor(const UIButtonColor&) = default;

    // [SECTION] Target and colours.
    GameObject* tweenTarget() const { return tweenTarget_.Get(); }
    void SetTweenTarget(GameObject* target);
    glm::vec4 hover{225.0f / 255.0f, 200.0f / 255.0f, 150.0f / 255.0f, 1.0f};
    glm::vec4 pressed{183.0f / 255.0f, 163.0f / 255.0f, 123.0f / 255.0f, 1.0f};
    glm::vec4 disabledColor{0.5f, 0.5f, 0.5f, 1.0f};
    float duration = 0.2f;
    // The target's colour in the normal state (read from it when first needed).
    glm::vec4 defaultColor();
    void SetDefaultColor(const glm::vec4& color);

    // [SECTION] State.
    State state() const { return state_; }
    virtual void SetState(State state, bool instant);
    // Enabled, with an enabled collider on the object.
    virtual bool isEnabled() const;

    void OnPress(bool isPressed) override;
    void OnHover(bool isOver) override;
    void OnDragOver(GameObject* dragged) override;
    void OnDragOut(GameObject* dragged) override;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const CloneMap& map) override;
    // Reads the target's default look; called once before the first state change.
    virtual void OnInit();
    void EnsureInit();

    Ref<GameObject> tweenTarget_;
    bool targetChosen_ = false;  // the target was set explicitly (possibly to none)
    glm::vec4 defaultColor_{1.0f};
    bool initDone_ = false;
    bool started_ = false;
    State state_ = State::Normal;
};

class UIButton : public UIButtonColor {
public:
    UIButton() = default;
    UIButton(const UIButton&) = default;

    // The button whose click list is running.
    static UIButton* current();

    std::vector<EventDelegate> onClick;

    bool isEnabled() const override;
    void SetIsEnabled(bool enabled);

    // [SECTION] Sprites per state, swapped on the target's sprite. The normal
    // sprite is read from the target when first needed.
    const std::string& normalSprite();
    void SetNormalSprite(std::string name);
    std::string hoverSprite;
    std::string pressedSprite;
    std::string disabledSprite;

    void SetState(State state, bool instant) override;
    void OnClick() override;

protected:
    void OnInit() override;
    void OnCloned(const CloneMap& map) override;

private:
    UISprite* TargetSprite() const;
    std::string normalSprite_;
};

}  // namespace engine::ui
