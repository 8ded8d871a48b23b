/*
 * Switches hover panels on and off and drives them from UI camera events. Between OnEnable and
 * OnDisable a controller holds two subscriptions: clicks go to OnSomeObjectClicked, which picks
 * ShowHover or HideHover, and drag starts go straight to HideHover. Both ways end in the hover's
 * Enable or Disable.
 */
#include "game/ui/ui_hover.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_label.h"
#include "game/ui/ref_remap.h"

namespace GameUI {

// [SECTION] UIHover

void UIHover::Enable() {
    if (gameObject()->activeInHierarchy())
        return;
    gameObject()->SetActive(true);
    // The hook runs after the switch, so an override finds the hover's own object already
    // activated.
    OnHoverEnabled();
}

void UIHover::Disable() {
    if (!gameObject()->activeInHierarchy())
        return;
    gameObject()->SetActive(false);
    OnHoverDisabled();
}

void UIHoverWithOneLabel::SetText(const std::string& text) {
    if (engine::ui::UILabel* label = _label.Get())
        label->SetText(text);
}

void UIHoverWithOneLabel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_label, map);
}

// [SECTION] UIHoverController

void UIHoverController::OnEnable() {
    _clickSub = engine::ui::UICamera::onClick().Subscribe(
        engine::Bind(this, &UIHoverController::OnSomeObjectClicked));
    _dragSub = engine::ui::UICamera::onDragStart().Subscribe(
        engine::Bind(this, &UIHoverController::HideHover));
}

void UIHoverController::OnDisable() {
    _clickSub.Reset();
    _dragSub.Reset();
}

void UIHoverController::OnCloned(const engine::CloneMap& map) {
    RemapRef(_hover, map);
}

void UIHoverController::OnSomeObjectClicked(engine::GameObject* clicked) {
    // The objects are compared by identity, so a click reported for a child of this object closes
    // the hover.
    if (clicked == gameObject())
        ShowHover(clicked);
    else
        HideHover(clicked);
}

void UIHoverController::ShowHover(engine::GameObject* /*clicked*/) {
    if (UIHover* hover = _hover.Get())
        hover->Enable();
}

void UIHoverController::HideHover(engine::GameObject* /*clicked*/) {
    if (UIHover* hover = _hover.Get())
        hover->Disable();
}

}  // namespace GameUI
