#pragma once
// Small progress widgets of the battle HUD and its popups: the radial bar at
// the screen centre that fills over a time and hides itself, the floating
// progress that moves a filled sprite at once or smoothly, and the bar of
// scene objects whose fill slides and scales along one axis.

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/battle_ui/base_hud_object.h"

namespace engine {
class Transform;
}
namespace engine::ui {
class UISprite;
}

class HUDCentralRadialProgressBarPanel final : public GameUI::HUD::BaseHUDObject {
public:
    HUDCentralRadialProgressBarPanel() = default;
    HUDCentralRadialProgressBarPanel(const HUDCentralRadialProgressBarPanel&) = default;

    engine::Ref<engine::ui::UISprite> _spriteSource;

    // Restarts the fill over `seconds`; the panel hides once it is full.
    void PlayFiil(float seconds);
    bool IsFilling() const { return _routine.IsRunning(); }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Task Fill(float seconds);
    engine::TaskHandle _routine;
};

class BaseProgressController {
public:
    virtual ~BaseProgressController() = default;
    virtual float Progress() const = 0;
    virtual void SetProgress(float value) = 0;
};

// A filled sprite's fill amount. (The toolkit has no slider.)
class SpriteProgressController final : public BaseProgressController {
public:
    explicit SpriteProgressController(engine::ui::UISprite* sprite) : m_sprite(sprite) {}
    float Progress() const override;
    void SetProgress(float value) override;

private:
    engine::Ref<engine::ui::UISprite> m_sprite;
};

class FloatingProgress final : public engine::Component {
public:
    FloatingProgress() = default;
    FloatingProgress(const FloatingProgress&) : engine::Component() {}

    engine::Event<> OnEndProgressFill;

    // Takes the filled sprite on the object; throws std::runtime_error
    // without one. The progress starts at 0.
    void Init();
    // −1, with a warning, without a controller.
    float ProgressValue() const;
    void SetProgressValue(float value);
    float FloatingProgressValue() const;
    // Moves to the value over one second; within 0.02 of it, ends at once.
    void SetFloatingProgressValue(float target);

protected:
    void Awake() override;

private:
    engine::Task Float(float target);
    engine::TaskHandle _floatRoutine;
    std::shared_ptr<BaseProgressController> controller;
};

class ProgressBar final : public engine::Component {
public:
    ProgressBar() = default;
    ProgressBar(const ProgressBar&) = default;

    engine::Ref<engine::GameObject> lifeMeterFill;
    engine::Ref<engine::Transform> leftTransform, rightTransform;
    // 0 x, 1 y, 2 z.
    int32_t axis = 0;
    bool isEnabled = true;

    // Clamped to 0..1; ignored while disabled.
    void SetValue(float value);
    void Enable();
    void Disable();

protected:
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    float leftPos = 0, rightPos = 0;
    engine::Ref<engine::Transform> fillTransform;
};
