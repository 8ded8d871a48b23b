#pragma once
// What the HUD shows of the local player's own fights besides the
// crosshair: a marker at the crosshair that pulses at each of his kills,
// the machine-gun scope overlay that swells under sustained fire, and an
// arrow towards each enemy who has just hit him.

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/battle_ui/fresh.h"

namespace engine {
class Transform;
}
namespace engine::ui {
class TweenAlpha;
class TweenScale;
}  // namespace engine::ui

namespace GameUI::HUD {

class HUDCrosshairKillIndicator final : public BaseHUDObject {
public:
    HUDCrosshairKillIndicator() = default;
    HUDCrosshairKillIndicator(const HUDCrosshairKillIndicator&) = default;

    // [SECTION] Set in the HUD template.
    engine::Ref<engine::ui::TweenScale> _tweenScale;
    engine::Ref<engine::ui::TweenAlpha> _tweenAlpha;
    float _scaleForwardDuration = 0.2f;
    float _alphaForwardDuration = 0.2f;
    float _scaleStartValue = 0.1f;
    float _alphaStartValue = 0.0f;
    float _scaleEndValue = 1.1f;
    float _alphaEndValue = 1.0f;
    float _scaleForwardDelay = 0.0f;
    float _alphaForwardDelay = 0.0f;
    float _scaleBackwardDuration = 0.2f;
    float _alphaBackwardDuration = 0.2f;
    float _scaleBackwardDelay = 0.0f;
    float _alphaBackwardDelay = 0.0f;

    // Grows in and fades in, then shrinks back and fades out.
    void Play();
    int32_t Pulses() const { return _pulses; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void PrepareForward();
    void PrepareBackward();
    void OnScaleForwardFinished();

    int32_t _pulses = 0;
    Fresh<engine::Subscription> _fragSub;
};

// On the machine-gun scope overlay: while the scope is up and the trigger
// held, each shot adds to the swell, which falls back between shots and
// after.
class AimOverlayScaler final : public BaseHUDObject {
public:
    AimOverlayScaler() = default;
    AimOverlayScaler(const AimOverlayScaler&) = default;

    glm::vec3 maximumScaleOffset{0.15f, 0.15f, 0.0f};

    float Factor() const { return _factor; }
    // One frame of the swell; `firing`, `shotSeconds` as the firing
    // controller has them.
    void Step(bool scoped, bool firing, float shotSeconds, float deltaTime);

protected:
    void Awake() override;
    void Update() override;

private:
    glm::vec3 _originScale{1.0f};
    float _factor = 0;
    float _time = 0;
    float _recoilPower = 0;
};

class HUDHitsPointers final : public BaseHUDObject {
public:
    HUDHitsPointers() = default;
    HUDHitsPointers(const HUDHitsPointers&) = default;

    // An inactive arrow carrying a TargetPointer.
    engine::Ref<engine::GameObject> _enemyHitPointerTemplate;

    // One arrow per enemy: a second hit by the same one replaces his.
    // Nothing while the local player is dead.
    void Show(engine::Transform* me, engine::Transform* enemy, int32_t enemyID);
    void HideAll();
    int32_t Count() const;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI::HUD

namespace GameUI {

class HUDController;

// The kill marker at the crosshair, the machine-gun scope's swell and the
// hit arrows' panel, given to the HUD's controller (after the crosshairs).
void BuildHitFeedback(engine::GameObject* hud, HUDController* ctrl);

}  // namespace GameUI
