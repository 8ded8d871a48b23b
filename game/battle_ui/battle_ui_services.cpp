/*
 * Connects the battle UI to the layers below it by filling their hooks and slots with functions
 * that look up the live UI at the moment of the call. Install registers the templates and then
 * sets handlers for the scene loader, the roster, the cameras, shooting, soldier control, options,
 * effects and restarts. Two adapter objects serve the firing code and the soldier code and forward
 * to HUDManager, GameHUD or GameUIManager. The handlers store no pointer to the UI, so a battle's
 * UI may come and go without anything being installed again.
 */
#include "game/battle_ui/battle_ui_services.h"

#include <any>
#include <optional>
#include <string>

#include "engine/core/game_object.h"
#include "game/battle/combat_player.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/battle_ui_templates.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_manager.h"
#include "game/battle_ui/sprite_info.h"
#include "game/foundation/battle_scene_loader.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/restart_steps.h"
#include "game/foundation/service_hooks.h"
#include "game/fx/fx_hooks.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/profile/local_user.h"
#include "game/soldier/cameras/fps_camera.h"
#include "game/soldier/cameras/specator_camera_controller.h"
#include "game/soldier/control/soldier_hooks.h"
#include "game/weapons/shooting/base_shot_controller.h"

namespace {

using GameUI::GameUIManager;
using GameUI::HUDManager;

// Null in two cases: there is no UI root, or the root has no HUD. Callers test the result on each
// call and must not keep it.
HUDManager* Hud() {
    GameUIManager* root = GameUIManager::Instance();
    return root ? root->HUD() : nullptr;
}

// The battle UI as the soldier's control loop and look read it.
// The firing controller's crosshair and the delayed shot's progress bar.
class BattleFiringHud final : public FiringHud {
public:
    void SetCrosshairColor(const glm::vec4& colour, bool tween) override {
        if (HUDManager* hud = Hud())
            hud->SetCrosshairColor(colour, tween);
    }
    void SetCrosshairRectSize(float size) override {
        if (HUDManager* hud = Hud())
            hud->SetCrosshairRectSize(size);
    }
    void PlayCenterRadialProgressBar(float seconds) override {
        if (HUDManager* hud = Hud())
            hud->PlayCenterRadialProgressBar(seconds);
    }
    void SetCrosshairType(WeaponType type) override {
        if (HUDManager* hud = Hud())
            hud->SetCrosshairType(type);
    }
    // Goes to GameHUD, the battle's state machine, while the other methods of this class go to
    // HUDManager.
    void ShowWeapon() override {
        if (GameHUD* hud = GameHUD::Instance())
            hud->ShowWeapon();
    }
    void SetGrenadeCount(int32_t count) override {
        if (HUDManager* hud = Hud())
            hud->SetGrenadeCount(count);
    }
    void SetGreanadeButtonState(bool state) override {
        if (HUDManager* hud = Hud())
            hud->SetGreanadeButtonState(state);
    }
    void SetGrenadeCooldownProgress(float factor) override {
        if (HUDManager* hud = Hud())
            hud->SetGrenadeCooldownProgress(factor);
    }
};

class BattleSoldierHud final : public SoldierHud {
public:
    // Asks the UI root, not the HUD; without a root the controls count as free.
    bool IsControllsBlocked() const override {
        GameUIManager* root = GameUIManager::Instance();
        return root && root->IsControllsBlocked();
    }
    bool IsShowMenu() const override { return GameHUD::IsShowMenu(); }
    bool HasHUD() const override { return Hud() != nullptr; }
    // Without a HUD the position is (0, 0) and the radius below is 0. A caller that must tell this
    // from a real position has to ask HasHUD first.
    glm::vec2 GetLeftJoystickScreenPos() const override {
        HUDManager* hud = Hud();
        return hud ? hud->GetLeftJoystickScreenPos() : glm::vec2(0.0f);
    }
    float GetLeftJoystickScreenRadius() const override {
        HUDManager* hud = Hud();
        return hud ? hud->GetLeftJoystickScreenRadius() : 0.0f;
    }
    bool IsCrouchBtnPressed() const override {
        HUDManager* hud = Hud();
        return hud && hud->IsCrouchBtnPressed();
    }
    bool IsJumpBtnPressed() const override {
        HUDManager* hud = Hud();
        return hud && hud->IsJumpBtnPressed();
    }
    void SetLeftJoystickInsideMarkerPos(float x, float y) override {
        if (HUDManager* hud = Hud())
            hud->SetLeftJoystickInsideMarkerPos({x, y});
    }
};

// The modes whose first spawn needs no team choice: the player is ready at
// once (a guest who only watches never is).
void ReadyWithoutTeamChoice(GameHUD& hud) {
    // Gives up when there is no roster or no room settings, because the mode is then unknown.
    KXPlayerManager* roster = PlayerManager::Instance();
    const MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    if (!room)
        return;
    const MapMode::MODE mode = room->GameMode();
    CombatPlayer* local = roster->LocalPlayer();
    // Both must hold: the local player is a guest and the user's permission is the guest one. With
    // no local player yet the result is false, and the mode alone decides.
    const bool guestOnly = local && local->IsGuest() && LocalUser::GetPermission().Guest();
    // NONE, DEATHMATCH and TOWER_DEFENSE get past this test; another mode returns and leaves the
    // state as it was.
    if (guestOnly || (mode != MapMode::MODE::NONE && mode != MapMode::MODE::DEATHMATCH &&
                      mode != MapMode::MODE::TOWER_DEFENSE))
        return;
    hud.UpdateHealth();
    // Just the step from Load to DeadReady is taken. If the player is already further on, a
    // repeated call refreshes the health and does not throw the state back.
    if (hud.PlayerState() == GameHUD::GameState::Load)
        hud.SetPlayerState(GameHUD::GameState::DeadReady);
}

// Calls that arrive while no GameHUD exists are dropped, not queued, and that includes the two
// that merely set the static team choice flag.
void OnHudCall(HudCall call) {
    GameHUD* hud = GameHUD::Instance();
    if (!hud)
        return;
    switch (call) {
        case HudCall::Play:
            hud->Play();
            break;
        case HudCall::TimeOver:
            hud->TimeOver();
            break;
        case HudCall::ShowSelectTeam:
            GameHUD::SetShowSelectTeam(true);
            break;
        case HudCall::HideSelectTeam:
            GameHUD::SetShowSelectTeam(false);
            ReadyWithoutTeamChoice(*hud);
            break;
        case HudCall::TimeOverReady:
            hud->SetTimeOverReadyState();
            break;
    }
}

}  // namespace

void BattleUiServices::Install() {
    // Registered before the hooks, so the UI root's template is known by the time a battle scene
    // asks for it.
    GameUI::RegisterBattleUiTemplates();

    // The root's template is built inactive, so switching it on is what wakes its components. Init
    // comes after that and can count on them being awake.
    BattleSceneLoader::initBattleUi = [](engine::GameObject* uiRoot) {
        uiRoot->SetActive(true);
        if (auto* root = uiRoot->GetComponent<GameUIManager>())
            root->Init();
    };
    KXPlayerManager::HudSlot() = OnHudCall;
    InstallModeHud();
    GameScore::BattleEndKillRewardsSlot() = [](const std::vector<uint8_t>& data) {
        if (GameUIManager* root = GameUIManager::Instance())
            root->SetBattleEndKillRewardsData(data);
    };
    // A missing HUD is reported as an empty optional here, but as -1 in the camera's slot below,
    // since that one returns a plain integer.
    ServiceHooks::battleHudState = []() -> std::optional<int32_t> {
        GameHUD* hud = GameHUD::Instance();
        if (!hud)
            return std::nullopt;
        return static_cast<int32_t>(hud->PlayerState());
    };
    SpecatorCameraController::HudStateSlot() = []() -> int32_t {
        GameHUD* hud = GameHUD::Instance();
        return hud ? static_cast<int32_t>(hud->PlayerState()) : -1;
    };
    // The adapters are static, so the pointers handed out stay valid for the rest of the program.
    // The slot answers null without a UI root; the root can still lack a HUD, which is why the
    // adapter's methods test again.
    static BattleFiringHud firingHud;
    BaseShotController::HudSlot() = []() -> FiringHud* {
        return GameUIManager::Instance() ? &firingHud : nullptr;
    };
    static BattleSoldierHud soldierHud;
    SoldierHooks::HudSlot() = []() -> SoldierHud* {
        return GameUIManager::Instance() ? &soldierHud : nullptr;
    };
    // This handler is added to a list while the slots around it are overwritten, so a second
    // Install would run it twice for each change.
    OptionsManager::OnOptionChanged += [](OptionsManager::OptionFieldType type, const std::any&) {
        if (HUDManager* hud = Hud())
            if (GameUI::HUDController* ctrl = hud->Controller())
                ctrl->OnOptionChanged(static_cast<int32_t>(type));
    };
    FxHooks::showImpact = [](int32_t impact, float seconds) {
        if (HUDManager* hud = Hud())
            hud->ShowImpact(impact, seconds);
    };
    FxHooks::invertBillboard = [](engine::GameObject* root) {
        if (auto* billboard =
                root ? root->GetComponentInChildren<GameUI::SpriteInfo>(true) : nullptr)
            billboard->Invert = true;
    };
    FPSCamera::ZoomOverlaySlot() = [](bool state, WeaponType type) {
        if (HUDManager* hud = Hud())
            hud->SetZoomOverlayState(state, type);
    };

    // A restart inside a battle first ends the local player's battle state,
    // then the battle's own step leaves the room, then the UI root stops
    // listening to the window stack.
    RestartSteps::Action battleStep = RestartSteps::Get(RestartStep::Battle);
    RestartSteps::Set(RestartStep::Battle, [battleStep] {
        if (GameHUD* hud = GameHUD::Instance())
            hud->SetPlayerState(GameHUD::GameState::Load);
        // The copy is empty when no battle step had been set.
        if (battleStep)
            battleStep();
        if (GameUIManager* root = GameUIManager::Instance())
            root->Unsign();
    });
    RestartSteps::SetDescriber(RestartObject::GameHUD, [] {
        return std::string(GameHUD::Instance() ? "GameHUD" : "null");
    });
    RestartSteps::SetDescriber(RestartObject::GameUIManager, [] {
        return std::string(GameUIManager::Instance() ? "GameUIManager" : "null");
    });
}
