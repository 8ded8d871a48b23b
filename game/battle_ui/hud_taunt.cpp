/*
 * Drives the taunt button from the firing controller's progress events. HUDTaunt only changes its
 * widgets, while HUDController does the wiring: InitTaunt sets the first visibility and
 * subscribes, and each progress value then sets the fill and the enabled state. The firing
 * controller can be replaced, so the progress subscription moves to the current one whenever one
 * reports that it is initialised. BuildTauntButton creates the widgets and sets the controller's
 * _taunt, which the taunt handlers check before use.
 */
#include "game/battle_ui/hud_taunt.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/ui/ref_remap.h"
#include "game/ui/template_widgets.h"
#include "game/weapons/shooting/shot_controller.h"

namespace GameUI {

namespace HUD {

void HUDTaunt::Init() {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    // BuildTauntButton puts this component on the button's own object, so this hides the whole
    // button, also when there is no local player.
    gameObject()->SetActive(local && local->GetTaunt(0) != nullptr);
}

void HUDTaunt::PlayTaunt() {
    if (ShotController* shots = ShotController::Instance())
        shots->LaunchTaunt();
    // Empties the fill at once, without waiting for the next progress event.
    UpdateTauntProgress(0.0f);
}

void HUDTaunt::UpdateTauntProgress(float progress) {
    if (engine::ui::UISprite* sprite = _tauntBtnSprite.Get())
        sprite->SetFillAmount(progress);
    // At 0.995 the inactive look is already gone, but the button is not enabled yet, since that
    // takes a progress of at least 1.
    if (engine::GameObject* inactive = _inactiveStateObj.Get())
        inactive->SetActive(progress < 0.99f);
}

void HUDTaunt::UpdateTauntBtnState(bool state) {
    engine::ui::UIButton* button = _tauntBtn.Get();
    if (button && button->isEnabled() != state)
        button->SetIsEnabled(state);
}

void HUDTaunt::OnCloned(const engine::CloneMap& map) {
    RemapRef(_tauntBtn, map);
    RemapRef(_tauntBtnSprite, map);
    RemapRef(_inactiveStateObj, map);
}

}  // namespace HUD

// [SECTION] the controller's part

void HUDController::InitTaunt() {
    if (HUD::HUDTaunt* taunt = _taunt.Get())
        taunt->Init();
    // The controller of this battle, and any made later (a new spawn).
    FollowShotController(ShotController::Instance());
    *_shotEvents += BaseShotController::InitedAction().Subscribe(
        [this] { FollowShotController(ShotController::Instance()); });
}

void HUDController::FollowShotController(ShotController* shots) {
    // Clearing comes before the null check, so the button stops following the old controller even
    // when there is no new one. Without it, two controllers could both drive the button after a
    // change.
    _shotControllerEvents->Clear();
    if (!shots)
        return;
    *_shotControllerEvents += shots->OnTauntProgessEvent.Subscribe([this](float progress) {
        // _taunt is looked up at each event, so progress is ignored while there is no button. The
        // handler captures this, so the subscription must not outlive the HUD controller.
        if (HUD::HUDTaunt* taunt = _taunt.Get()) {
            taunt->UpdateTauntBtnState(progress >= 1.0f);
            taunt->UpdateTauntProgress(progress);
        }
    });
}

void HUDController::OnTauntBtnClick() {
    if (HUD::HUDTaunt* taunt = _taunt.Get())
        taunt->PlayTaunt();
}

void HUDController::OnGrenadeBtnClick() {
    ShotController* shots = ShotController::Instance();
    if (shots && shots->IsCanThrowGrenade())
        shots->LaunchGrenade();
}

void BuildTauntButton(engine::GameObject* hudRoot, HUDController* controller) {
    using namespace TemplateWidgets;
    engine::ui::UIButton* button = Button(hudRoot, "TauntBtn", {880.0f, 80.0f, 0.0f}, 120, 120,
                                          "TauntBtn", controller, &HUDController::OnTauntBtnClick);
    engine::GameObject* go = button->gameObject();
    auto* taunt = go->AddComponent<HUD::HUDTaunt>();
    taunt->_tauntBtn = button;
    engine::ui::UISprite* fill = Sprite(go, "Fill", {0.0f, 0.0f, 0.0f}, 120, 120, "CooldownFill");
    fill->SetType(engine::ui::UISprite::Type::Filled);
    // The button starts with the ready look, a full fill and the inactive sprite hidden, until the
    // first progress event sets it.
    fill->SetFillAmount(1.0f);
    taunt->_tauntBtnSprite = fill;
    taunt->_inactiveStateObj =
        Sprite(go, "Inactive", {0.0f, 0.0f, 0.0f}, 120, 120, "TauntInactive")->gameObject();
    taunt->_inactiveStateObj->SetActive(false);
    controller->_taunt = taunt;
}

}  // namespace GameUI
