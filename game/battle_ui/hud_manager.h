#pragma once
// HUDManager: the one object through which the rest of the client talks to
// the battle HUD, reached as GameUIManager::Instance()->HUD(). It makes the
// HUD, the kill table, the message table and the centre message panel from
// their templates under the screen's safe area and forwards to the HUD
// controller and the centre message panel. Operations that can come before
// the HUD exists check for its controller and otherwise do nothing.
//
// IHUDManager is the HUD interface the UI roots use.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "game/battle/game_score.h"
#include "game/battle/zarvo_reward_type.h"
#include "game/battle_ui/message_panel.h"
#include "game/foundation/weapon_type.h"
#include "game/ui/popup_info.h"
#include "game/ui/window_type.h"

class DropedWeapon;

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace engine::ui {
class UIWidget;
}

namespace GameUI {

class HUDController;
namespace HUD {
class HUDCrossHairs;
}

class IHUDManager {
public:
    virtual ~IHUDManager() = default;
    virtual void Init() = 0;
    virtual void ReinitForNewSpawnIfNeed() = 0;
    virtual void ResetHUD() = 0;
    virtual void IndicateDamage() = 0;
    virtual void Fill() = 0;
    virtual void SetCrossHairState(bool state) = 0;
    virtual void SetLeftJoystickInsideMarkerPos(glm::vec2 pos) = 0;
    virtual void SetZoomOverlayState(bool state, WeaponType type) = 0;
    virtual void ShowHUD() = 0;
    virtual void HideHUD() = 0;
    virtual void Load() = 0;
};

class HUDManager final : public IHUDManager {
public:
    HUDManager(engine::GameObject* hudPrefab, engine::GameObject* killTablePrefab,
               engine::GameObject* messageTablePrefab, engine::GameObject* centerMessagePanelPrefab,
               engine::Transform* uirootTr);

    // [SECTION] Building and visibility.
    void Load() override;
    void LoadHUD();
    void LoadKillTable();
    void LoadMessageTable();
    void LoadCenterMessagePanel();
    // The safe area's transform when the root has one, else the root's.
    engine::Transform* ParentForGameUIObjects() const;
    // Once; after the roster is ready when it is not yet.
    void Init() override;
    bool IsInited() const { return _isInited; }
    void ShowHUD() override;
    void HideHUD() override;
    void ShowKillTable();
    void HideKillTable();
    void ShowMessageTable();
    void HideMessageTable();
    void Fill() override;
    void ReinitForNewSpawnIfNeed() override;
    void ResetHUD() override;
    // The score bar's tint and mark of the local player's side.
    void UpdateTeamHighlightColor();
    void HideAllExceptMenuBtn();
    void RestoreAllStatesExceptMenuBtn();
    bool IsAllObjectsExceptMenuBtnHidden() const { return _isAllObjectsExceptMenuBtnHidden; }

    engine::GameObject* HudObject() const { return _hudObj.Get(); }
    engine::GameObject* KillTableObject() const { return _killTableObj.Get(); }
    engine::GameObject* MessageTableObject() const { return _messageTableObj.Get(); }
    HUDController* Controller() const;
    MessagePanel* CenterMessagePanel() const { return _centerMessagePanel.Get(); }

    // [SECTION] Forwarded to the HUD controller. Operations of the panels
    // (crosshairs, weapon panel, joystick, impacts, radar, scores) join this
    // list with their panels.
    bool IsJumpBtnPressed() const;
    void ResetJumpState();
    bool IsCrouchBtnPressed() const;
    // The weapon panel is being dragged or switching; no weapon panel yet.
    bool IsWeaponPanelProcessingDragging() const;
    void IndicateDamage() override;
    void SetCrossHairState(bool state) override;
    // What the firing code sets for the current weapon: its view, its
    // spread and the colour of its firing state.
    void SetCrosshairType(WeaponType type);
    void SetCrosshairRectSize(float size);
    void SetCrosshairColor(const glm::vec4& color, bool tween);
    const glm::vec4& CrosshairColor() const { return CurrentCrosshairColor; }
    void SetZoomOverlayState(bool state, WeaponType type) override;
    void SetOverlayType(WeaponType type);
    // Only while the room enables the blood overlay.
    void SetBloodOverlay(float amount);
    void SetZombieOverlay(bool state);
    // The screen impact of a kind (1 fire to 8 respawn shield); a time of 0
    // or less, or none, shows it for two seconds.
    void ShowImpact(int32_t impact, float seconds = 0);
    void SetLeftJoystickInsideMarkerPos(glm::vec2 pos) override;
    glm::vec2 GetLeftJoystickScreenPos() const;
    // 0 without a controller.
    float GetLeftJoystickScreenRadius() const;
    void SetKillStreak(const std::string& term, bool gold);
    void DisableRadialBar();
    void PlayCenterRadialProgressBar(float seconds);
    void SetGrenadeCount(int32_t count);
    void SetGreanadeButtonState(bool state);
    void SetGrenadeCooldownProgress(float factor);
    void SetZombieSpitButtonState(bool state);
    void SetZombieSpecialButtonState(bool state);
    void SetZombieSpecialProgres(float factor);
    void SetZombieJumpButtonState(bool state);
    void SetZombieFireButtonState(bool state);
    void HideWeaponPanel();
    void ShowWeaponPanel();
    void HideReloadButton();
    void ShowReloadButton();
    // The local player's kind on the HUD: a zombie fights with the spit, the
    // zombie jump and (without auto-shoot) the zombie fire button, with no
    // weapon panel, reload or grenade; a human gets them back.
    void ApplyLocalZombieState(bool zombie);
    void ShowRadar();
    void HideRadar();
    // Rewards, radar targets and the objective modes' panels: only while the
    // HUD controller's object is active.
    void AddKillReward(ZarvoRewardType type);
    void AddRadarTarget(engine::Transform* target);
    void RemoveRadarTarget(engine::Transform* target);
    void ShowRadarTarget(engine::Transform* target);
    void HideRadarTarget(engine::Transform* target);
    void SetTeamFlagState(ScoreTeam::FlagState state, int32_t team);
    void ChangePointState(const std::string& sign, bool state);
    void SetPointTeam(const std::string& sign, int32_t team);
    void SetPointProgress(int32_t team, const std::string& sign, float progress);
    void ActivatePickupButton(DropedWeapon* item);
    void DeactivatePickupButton();

    // [SECTION] Centre message.
    void ShowCenterMessage(CenterMessageType type, std::function<bool()> condition,
                           std::function<void()> onHide);
    void ShowCenterMessage(CenterMessageType type, float time, std::function<void()> onHide);
    void ShowCenterMessage(CenterMessageType type, std::function<void()> onHide);
    void SetCenterMessageParameters(const std::vector<std::string>& prms);
    void ChangeCenterMessageType(CenterMessageType type);
    void ShowCenterMessageMenuButton(bool state);
    void HideCenterMessage();
    bool IsMessagePanelActive() const;

private:
    // The controller while its object is active in the scene.
    HUDController* ActiveController() const;
    HUD::HUDCrossHairs* CrossHairs() const;
    engine::GameObject* Instantiate(engine::GameObject* prefab) const;
    void SetPanelAnchors(engine::GameObject* go) const;
    void Snapshot();

    engine::Ref<engine::GameObject> _hudPrefab, _killTablePrefab, _messageTablePrefab,
        _centerMessagePanelPrefab;
    engine::Ref<engine::GameObject> _hudObj, _killTableObj, _messageTableObj;
    engine::Ref<MessagePanel> _centerMessagePanel;
    engine::Ref<HUDController> _hudCtrl;
    engine::Ref<engine::Transform> _uirootTr;
    engine::Ref<engine::ui::UIWidget> _safeAreaWidget;
    bool _isInited = false;
    glm::vec4 CurrentCrosshairColor{1.0f};
    bool _isAllObjectsExceptMenuBtnHidden = false;
    std::vector<std::pair<engine::Ref<engine::GameObject>, bool>> _trs;
    bool _snapshotTaken = false;
    engine::Subscription _readySub;
    engine::Subscription _zombieSub;
};

}  // namespace GameUI
