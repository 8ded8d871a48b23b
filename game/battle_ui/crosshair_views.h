#pragma once
// The crosshair's views, one per family of weapons. A static view is its
// sprites; a dynamic view adds a frame of hit indicators that widens with
// each hit of the local player's and shrinks back, fading out once at rest.
// Colour changes fade in through a colour tweener when asked to.

#include <optional>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/battle_ui/group_widget_tweeners.h"

namespace engine::ui {
class UISprite;
class UIWidget;
}  // namespace engine::ui

namespace GameUI::HUD {

using SpriteGroup = std::vector<engine::Ref<engine::ui::UISprite>>;

class CrosshairViewBase : public BaseHUDObject {
public:
    CrosshairViewBase() = default;
    CrosshairViewBase(const CrosshairViewBase&) = default;

    // [SECTION] Set in the HUD template.
    SpriteGroup _crosshairSprites;
    float _colorTweenDelay = 0.1f;
    float _colorTweenSpeed = 1.0f;

    virtual void SetState(bool state);
    virtual void ForceHideHitIndicators() = 0;
    virtual void SetHitColor(const glm::vec4& color, bool tween) = 0;
    virtual void ShowHitIndicators() = 0;
    void SetColor(const glm::vec4& color, bool tween);
    // With a tween the tweener restarts towards the colour (nothing without
    // a tweener); without, the sprites take it at once.
    void SetSpritesColor(const SpriteGroup& sprites, const glm::vec4& color, bool tween,
                         Additional::GroupWidgetColorTweener* tweener);
    // Colours the crosshair sprites at once, for a reset.
    void SetCrosshairSpritesColor(const glm::vec4& color);
    bool ProcessTween() const { return _processTween; }
    Additional::GroupWidgetColorTweener* ColorTweener() {
        return _colorTweener ? &*_colorTweener : nullptr;
    }

protected:
    void Awake() override;
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;
    virtual void ProcessColorTweening(bool process);
    static Additional::WidgetGroup Widgets(const SpriteGroup& sprites);

    bool _processTween = false;
    std::optional<Additional::GroupWidgetColorTweener> _colorTweener;
};

class StaticCrosshairView final : public CrosshairViewBase {
public:
    StaticCrosshairView() = default;
    StaticCrosshairView(const StaticCrosshairView&) = default;

    void ForceHideHitIndicators() override {}
    void SetHitColor(const glm::vec4&, bool) override {}
    void ShowHitIndicators() override {}
};

class DynamicCrosshairView final : public CrosshairViewBase {
public:
    DynamicCrosshairView() = default;
    DynamicCrosshairView(const DynamicCrosshairView&) = default;

    // [SECTION] Set in the HUD template.
    SpriteGroup _hitSprites;
    engine::Ref<engine::ui::UIWidget> _hitRect;
    engine::Ref<engine::ui::UIWidget> _crosshairRect;
    float _hitIndicatorStepPercent = 0.15f;
    float _hitLerpSpeed = 3.0f;
    int32_t _minHitIndicatorsSpan = 2;
    int32_t _maxHitIndicatorsSpan = 10;

    void ForceHideHitIndicators() override;
    void SetHitColor(const glm::vec4& color, bool tween) override;
    // Widens the hit frame by a step of its width, up to the crosshair
    // frame's width and the allowance.
    void ShowHitIndicators() override;
    float LerpProgress() const { return _lerpProgress; }
    Additional::GroupWidgetAlphaTweener* AlphaTweener() {
        return _alphaTweener ? &*_alphaTweener : nullptr;
    }

protected:
    void Awake() override;
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;
    void ProcessColorTweening(bool process) override;

private:
    void SetHitWidth(float width);

    engine::Ref<engine::GameObject> _hitSpritesParentObj;
    float _startWidth = 0;
    float _lerpProgress = 1;
    std::optional<Additional::GroupWidgetColorTweener> _hitColorTweener;
    std::optional<Additional::GroupWidgetAlphaTweener> _alphaTweener;
};

}  // namespace GameUI::HUD
