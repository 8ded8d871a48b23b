// What the HUD facade and its controller forward to the reward medals, the
// kill-streak banner, the radar and the objective modes' panels, and what
// the controller hears from the roster for them.

#include <exception>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_kill_reward.h"
#include "game/battle_ui/hud_layout.h"
#include "game/battle_ui/hud_manager.h"
#include "game/battle_ui/hud_nameplates.h"
#include "game/battle_ui/hud_radar.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/ui/ref_remap.h"

namespace GameUI {
namespace {

// Looked up at each call, and null when there is no root. The roster callbacks below go through
// it, so they need not hold a pointer to a HUD that may be gone by then.
HUDManager* Facade() {
    GameUIManager* root = GameUIManager::Instance();
    return root ? root->HUD() : nullptr;
}

}  // namespace

// [SECTION] The facade

HUDController* HUDManager::ActiveController() const {
    // Being set is not enough: the object and its parents must be active too, so callers get null
    // while the HUD is hidden.
    HUDController* ctrl = _hudCtrl.Get();
    return ctrl && ctrl->gameObject()->activeInHierarchy() ? ctrl : nullptr;
}

void HUDManager::AddKillReward(ZarvoRewardType type) {
    // A reward that comes while the HUD is hidden is dropped, not kept for later.
    if (HUDController* ctrl = ActiveController())
        ctrl->AddKillReward(type);
}

void HUDManager::AddRadarTarget(engine::Transform* target) {
    // The radar calls reach the controller even while it is inactive; the active check is made
    // there, in RadarOn, on the radar's own object.
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->AddRadarTarget(target);
}

void HUDManager::RemoveRadarTarget(engine::Transform* target) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->RemoveRadarTarget(target);
}

void HUDManager::ShowRadarTarget(engine::Transform* target) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->ShowRadarTarget(target);
}

void HUDManager::HideRadarTarget(engine::Transform* target) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->HideRadarTarget(target);
}

void HUDManager::SetTeamFlagState(ScoreTeam::FlagState state, int32_t team) {
    // Neither this nor the controller checks for an active HUD, so flag changes reach the panel
    // while it is hidden and it shows the current state when it comes back.
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->SetTeamFlagState(state, team);
}

void HUDManager::ChangePointState(const std::string& sign, bool state) {
    // Point changes also pass while the HUD is hidden, and an on or off request may even come
    // before the panel's Awake, which applies it then.
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->ChangePointState(sign, state);
}

void HUDManager::SetPointTeam(const std::string& sign, int32_t team) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->SetPointTeam(sign, team);
}

void HUDManager::SetPointProgress(int32_t team, const std::string& sign, float progress) {
    if (HUDController* ctrl = _hudCtrl.Get())
        ctrl->SetPointProgress(team, sign, progress);
}

// [SECTION] The controller

void HUDController::RestoreLayout() {
    GameHUDConstructor::HUDLayout layout(gameObject());
    try {
        layout.Restore();
    } catch (const std::exception& e) {
        engine::Log::Error("[HUDController] the stored HUD layout does not read: {0}", e.what());
        // A stored layout that throws is replaced by the default one. If that throws too, the
        // error is logged and InitPanels still goes on to set up the panels.
        try {
            layout.RestoreDefault();
        } catch (const std::exception& again) {
            engine::Log::Error("[HUDController] the default HUD layout does not read: {0}",
                               again.what());
        }
    }
    // The battle HUD is never draggable, whichever layout it shows.
    layout.DisableDragAbility();
}

void HUDController::InitPanels() {
    RestoreLayout();
    KXPlayerManager* roster = PlayerManager::Instance();
    const MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    // Without a roster or room settings the mode is NONE, so both objective panels are switched
    // off below.
    const MapMode::MODE mode = room ? room->GameMode() : MapMode::MODE::NONE;
    if (HUD::HUDFlagCapturePanel* flags = _flagPanel.Get())
        flags->gameObject()->SetActive(mode == MapMode::MODE::CAPTURE_THE_FLAG);
    if (HUD::HUDControllPointPanel* points = _controlPointPanel.Get())
        points->gameObject()->SetActive(mode == MapMode::MODE::CONTROL_POINTS);
    if (HUD::HUDRadarPanel* radar = _radar.Get()) {
        CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
        radar->Init(local ? local->transform() : nullptr);
    }
    // The rest needs the roster. The subscriptions are added to _panelEvents, which is not cleared
    // here, so a second run on the same controller would add a second set.
    if (!roster)
        return;
    *_panelEvents += roster->OnKillReward.Subscribe([](ZarvoRewardType type) {
        // The event goes through the facade and not straight to this controller, so that the check
        // in ActiveController applies to it.
        if (HUDManager* hud = Facade())
            hud->AddKillReward(type);
    });
    *_panelEvents += roster->OnKillStreak.Subscribe([](KillStreakType type, bool gold) {
        if (HUDManager* hud = Facade())
            hud->SetKillStreak(KillSteakLocalization::GetTerm(type), gold);
    });
    // Every other player's body carries a nameplate.
    for (const auto& [actor, ref] : roster->Players())
        if (CombatPlayer* player = ref.Get(); player && player != roster->LocalPlayer())
            EnemyInfo::AttachTo(*player);
    *_panelEvents += roster->OnAddPlayer.Subscribe([](CombatPlayer* player) {
        // The loop above covers players already in the roster, this one those who join later. The
        // manager is read again because the callback runs after this method has returned.
        KXPlayerManager* current = PlayerManager::Instance();
        if (player && current && player != current->LocalPlayer())
            EnemyInfo::AttachTo(*player);
    });
    *_panelEvents += roster->OnRemoteNoise.Subscribe([](CombatPlayer* player) {
        if (player)
            HUD::RadarConfiguration::Noize(player->transform());
    });
}

// False without a radar, and also when the radar or one of its parents is inactive. The target
// calls below use _radar with no check of their own, so the null test must stay here.
bool HUDController::RadarOn() const {
    const HUD::HUDRadarPanel* radar = _radar.Get();
    return radar && radar->gameObject()->activeInHierarchy();
}

void HUDController::AddKillReward(ZarvoRewardType type) {
    if (HUD::HUDKillReward* reward = _killReward.Get())
        reward->Add(type);
}

void HUDController::SetKillStreak(const std::string& term, bool gold) {
    if (HUD::HUDKillStreak* banner = _killStreak.Get())
        banner->Show(term, gold);
}

void HUDController::AddRadarTarget(engine::Transform* target) {
    // A target added while the radar is off is not remembered; it has to be added again once the
    // radar is on.
    if (RadarOn())
        _radar->AddRadarTarget(target);
}

void HUDController::RemoveRadarTarget(engine::Transform* target) {
    if (RadarOn())
        _radar->RemoveRadarTarget(target);
}

void HUDController::ShowRadarTarget(engine::Transform* target) {
    if (RadarOn())
        _radar->ShowTarget(target);
}

void HUDController::HideRadarTarget(engine::Transform* target) {
    if (RadarOn())
        _radar->HideTarget(target);
}

void HUDController::SetTeamFlagState(ScoreTeam::FlagState state, int32_t team) {
    if (HUD::HUDFlagCapturePanel* flags = _flagPanel.Get())
        flags->SetTeamFlagState(state, team);
}

void HUDController::ChangePointState(const std::string& sign, bool state) {
    if (HUD::HUDControllPointPanel* points = _controlPointPanel.Get())
        points->ChangePointState(sign, state);
}

void HUDController::SetPointTeam(const std::string& sign, int32_t team) {
    if (HUD::HUDControllPointPanel* points = _controlPointPanel.Get())
        points->SetPointTeam(sign, team);
}

void HUDController::SetPointProgress(int32_t team, const std::string& sign, float progress) {
    if (HUD::HUDControllPointPanel* points = _controlPointPanel.Get())
        points->SetPointProgress(team, sign, progress);
}

void HUDController::SetFlagPanelShown(bool shown) {
    // This replaces the choice InitPanels made from the game mode, without looking at the mode
    // again.
    if (HUD::HUDFlagCapturePanel* flags = _flagPanel.Get())
        flags->gameObject()->SetActive(shown);
}

void HUDController::SetPointPanelShown(bool shown) {
    if (HUD::HUDControllPointPanel* points = _controlPointPanel.Get())
        points->gameObject()->SetActive(shown);
}

// A panel reference needs its line here: one left out would still point into the object the copy
// was made from, and calls on the copy would change the wrong panel.
void HUDController::RemapPanels(const engine::CloneMap& map) {
    RemapRef(_killReward, map);
    RemapRef(_killStreak, map);
    RemapRef(_radar, map);
    RemapRef(_flagPanel, map);
    RemapRef(_controlPointPanel, map);
}

}  // namespace GameUI
