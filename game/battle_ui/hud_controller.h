#pragma once
// HUDController: the component on the root of the battle HUD. It holds the
// HUD's own buttons and panels, sets the HUD up once the local player is
// ready, follows what changes what the HUD shows, carries what the HUD
// facade forwards and handles the taps on the HUD's buttons.

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/battle/zarvo_reward_type.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/battle_ui/fresh.h"
#include "game/battle_ui/hud_action_buttons.h"
#include "game/battle_ui/hud_cross_hairs.h"
#include "game/battle_ui/hud_impact.h"
#include "game/battle_ui/hud_left_joystick.h"
#include "game/battle_ui/hud_mode_panels.h"
#include "game/battle_ui/hud_scores.h"

namespace engine::ui {
class UILabel;
class UISprite;
}  // namespace engine::ui

namespace engine {
class Transform;
}

class ShotController;

namespace GameUI {
namespace HUD {
class HUDKillReward;
class HUDKillStreak;
class HUDRadarPanel;
class HUDWeaponPanel;
class HUDHitsPointers;
class HUDTaunt;
}  // namespace HUD

class HUDController final : public HUD::BaseHUDObject {
public:
    HUDController() = default;
    HUDController(const HUDController&) = default;

    // [SECTION] Set in the HUD template.
    engine::Ref<HUD::HUDOverlay> _overlay;
    engine::Ref<HUD::HUDImpact> _impact;
    engine::Ref<HUD::HUDLeftJoystick> _leftjoystick;
    engine::Ref<HUD::HUDCrossHairs> _crossHairs;
    engine::Ref<HUD::HUDHealthBars> _healthBars;
    engine::Ref<HUD::HUDScores> _scores;
    engine::Ref<HUDPickUpPanel> _pickupPanel;
    engine::Ref<engine::GameObject> _zombiePanel;
    engine::Ref<engine::GameObject> _fireBtnObj, _crouchBtnObj, _jumpBtnObj, _grenadeBtnObj;
    engine::Ref<engine::GameObject> _grenadeInactiveState;
    engine::Ref<engine::GameObject> _zombieGrenadeBtnObj, _zombieJumpBtnObj, _zombieFireBtnObj;
    engine::Ref<engine::ui::UISprite> _crouchBtnSprite;
    engine::Ref<engine::GameObject> _radarPanel;
    engine::Ref<engine::GameObject> _centerRadialProgressBar;
    engine::Ref<engine::ui::UILabel> granadeCountLabel;
    engine::Ref<engine::ui::UISprite> granadeCooldownSprite;
    engine::Ref<engine::ui::UISprite> zombieSpecialCooldownSprite;
    engine::Ref<HUD::HUDKillReward> _killReward;
    engine::Ref<HUD::HUDKillStreak> _killStreak;
    engine::Ref<HUD::HUDRadarPanel> _radar;
    engine::Ref<HUD::HUDFlagCapturePanel> _flagPanel;
    engine::Ref<HUD::HUDControllPointPanel> _controlPointPanel;
    engine::Ref<HUD::HUDWeaponPanel> _weaponPanel;
    engine::Ref<HUD::HUDHitsPointers> _hitsPointers;
    engine::Ref<HUD::HUDTaunt> _taunt;

    // [SECTION] Setting up and redrawing.
    // Once the local player is ready.
    void Init();
    bool IsInited() const { return _inited; }
    void Fill();
    void ReinitForNewSpawnIfNeed();
    void ResetView();

    // [SECTION] Buttons' states.
    bool IsJumpBtnPressed = false;
    bool IsCrouchBtnPressed() const { return _isCrouchBtnPressed; }
    // Colours the crouch sprite grey while on, white while off.
    void SetIsCrouchBtnPressed(bool pressed);
    void SetGrenadeCount(int32_t count);
    void SetGreanadeButtonState(bool state);
    void SetGrenadeCooldownProgress(float factor);
    void SetZombieSpecialProgres(float factor);
    void SetZombieSpecialButtonState(bool state);
    void SetZombieSpitButtonState(bool state) { SetZombieSpecialButtonState(state); }
    void SetZombieJumpButtonState(bool state);
    void SetZombieFireButton(bool state);
    void DisableRadialProgressBar();
    // Shows the centre's radial bar filling over the time.
    void PlayCenterRadialProgressBar(float seconds);
    // A time of 0 or less shows it for two seconds.
    void ShowImpact(HUD::HUDImpact::GUIImpact impact, float seconds);
    void SetBloodOverlay(float amount);
    void SetZombieOverlayState(bool state);
    void ShowRadar();
    void HideRadar();
    void ActivatePickupButton(DropedWeapon* item);
    void DeactivatePickupButton();

    // [SECTION] Rewards, radar and the objective modes' panels.
    void AddKillReward(ZarvoRewardType type);
    void SetKillStreak(const std::string& term, bool gold);
    // The radar's operations do nothing while the radar is off.
    void AddRadarTarget(engine::Transform* target);
    void RemoveRadarTarget(engine::Transform* target);
    void ShowRadarTarget(engine::Transform* target);
    void HideRadarTarget(engine::Transform* target);
    void SetTeamFlagState(ScoreTeam::FlagState state, int32_t team);
    void ChangePointState(const std::string& sign, bool state);
    void SetPointTeam(const std::string& sign, int32_t team);
    void SetPointProgress(int32_t team, const std::string& sign, float progress);
    void SetFlagPanelShown(bool shown);
    void SetPointPanelShown(bool shown);

    // [SECTION] Weapons.
    // The weapon panel shows the weapons as the spawn restored them.
    void RefillWeapons();
    // With a firing controller that holds a weapon.
    void ReinitWeaponPanel();
    void OnWeaponSchemeChanged();
    // A gesture on the weapon panel is under way.
    bool IsWeaponPanelProcessing() const;
    // Not during a taunt or a grenade throw.
    void OnZoomBtnClick();
    // An arrow from the local soldier towards the enemy who hit him.
    void ShowHitPointer(engine::Transform* me, engine::Transform* enemy, int32_t enemyID);
    void HideAllHitPointers();

    // [SECTION] Options.
    // Auto-shooting shows or hides the fire button.
    void OnOptionChanged(int32_t option);
    // Only with a firing controller that holds a weapon: the fire button
    // shows while auto-shooting is off.
    void UpdateFireButtonState();

    // [SECTION] Button handlers, bound in the template.
    void OnCrouchBtnClick();
    // The local soldier turns around.
    void OnReverseBtnClick();
    void OnJumpBtnPressed(bool pressed) { IsJumpBtnPressed = pressed; }
    // Holds the firing controller's trigger while pressed.
    void OnFireBtnPressed(bool pressed);
    void OnMenuBtnClick();
    void OnScoreBtnClick();
    void OnTauntBtnClick();
    // Only while the firing controller allows a throw.
    void OnGrenadeBtnClick();

protected:
    void OnCloned(const engine::CloneMap& map) override;
    void Update() override;
    void OnDestroy() override;

private:
    // The panels' part of Init and OnCloned.
    void InitPanels();
    // The player's stored placement of the controls, or the default one.
    void RestoreLayout();
    void RemapPanels(const engine::CloneMap& map);
    // The weapon panel and the fire, jump and aim buttons.
    void InitWeaponControls();
    void RemapWeaponControls(const engine::CloneMap& map);
    bool RadarOn() const;
    // The dropped weapons in reach offer themselves on the pick-up button.
    void FollowDropedItems(DropedItemManager& drops);
    // The taunt button and the firing controller's taunt progress.
    void InitTaunt();
    void FollowShotController(ShotController* shots);

    bool _isCrouchBtnPressed = false;
    bool _inited = false;
    Fresh<engine::Subscriptions> _localPlayerEvents;
    Fresh<engine::Subscriptions> _panelEvents;
    Fresh<engine::Subscriptions> _dropEvents;
    Fresh<engine::Subscriptions> _weaponEvents;
    Fresh<engine::Subscriptions> _shotEvents;
    Fresh<engine::Subscriptions> _shotControllerEvents;
};

}  // namespace GameUI
