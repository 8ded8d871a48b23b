/*
 * Gathers what ShotAssistant needs to compute an addition to the aim axes: the local player's
 * camera and current weapon, the roster and a configuration. The configuration comes from the
 * battle's game state event, which a subscription made in OnEnable or Start listens for. Start
 * falls back to default values when none has arrived by then. Correction returns zero while the
 * player, weapon, camera object or configuration is missing.
 */
#include "game/weapons/aim_assist/aim_assist.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/net/realtime/zarvo_codes.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/weapons/aim_assist/assist_target.h"
#include "game/weapons/aim_assist/shot_assistant.h"
#include "game/weapons/model/weapon_controller.h"

namespace rt = engine::realtime;

bool AimAssist::BattleFilter(const CombatPlayer& player) {
    return !player.PlayerIsLocal() && !player.IsDead() && player.IsEnemy();
}

AimAssist::Configuration AimAssist::DefaultConfiguration() {
    return Configuration(10, 45, 0.5f, 1, 14, 25, 30, &AimAssist::BattleFilter);
}

void AimAssist::SetupShotAssist(const rt::Table& gameParameters) {
    try {
        // Parsed in full before the configuration is touched, so settings refused here leave the
        // earlier values in force.
        const ShotAssistSetting s = ShotAssistSetting::FromHashtable(gameParameters);
        _configuration.emplace(s.MinAngle, s.MaxAngle, s.LowAngle, s.MinPower, s.MaxPower,
                               s.ZoomPower, s.MinDistance, &AimAssist::BattleFilter);
    } catch (const std::exception& e) {
        engine::Log::Error("[AimAssist] shot assist settings refused: {0}", e.what());
    }
}

void AimAssist::OnEnable() {
    Listen();
}

void AimAssist::OnDisable() {
    _gameStateSub.Reset();
}

void AimAssist::Start() {
    // A second try, for when the network manager did not exist yet at OnEnable.
    Listen();
    // Settings that arrived earlier are kept, and the defaults can still be replaced by a later
    // event.
    if (!_configuration) {
        _configuration.emplace(DefaultConfiguration());
        engine::Log::Error("OLD AIM CONFIGURATION!!!");
    }
}

void AimAssist::Listen() {
    // Keeps to one subscription although OnEnable and Start both call this; OnDisable clears it,
    // so the next enable subscribes again.
    if (_gameStateSub)
        return;
    BattleNetworkManager* hub = BattleNetworkManager::Instance();
    if (!hub)
        return;
    _gameStateSub =
        hub->OnIncomingEvent.Subscribe([this](ZarvoEventCode code, int32_t, const rt::Table& data) {
            if (code != ZarvoEventCode::GameStateRequest)
                return;
            if (const rt::Table* settings = data.GetIf<rt::Table>(
                    static_cast<uint8_t>(ZarvoParameterKeys::ShotAssistConfig)))
                SetupShotAssist(*settings);
        });
}

glm::vec2 AimAssist::Correction(const SoldierCamera&, bool sniperZoom) {
    glm::vec2 axisAdd(0);
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    if (!local || !_configuration)
        return axisAdd;
    WeaponController* set = local->GetComponent<WeaponController>();
    CombatWeapon* weapon = set ? set->CurrentWeapon() : nullptr;
    engine::GameObject* cameraObject = local->Camera();
    if (!weapon || !cameraObject)
        return axisAdd;
    // Set on each call, because the same configuration serves both zoomed and normal aiming.
    _configuration->SetZoom(sniperZoom);
    const engine::Camera* lens = cameraObject->GetComponent<engine::Camera>();
    const int32_t h = engine::Screen::height();
    // A 1920 by 1080 screen gives about 1.78; a height of 0 takes 16:9 and avoids a division by
    // zero.
    const float aspect =
        h > 0 ? static_cast<float>(engine::Screen::width()) / static_cast<float>(h) : 16.0f / 9.0f;
    const AssistCamera camera =
        AssistCamera::Of(*cameraObject->transform(), lens ? lens->fieldOfView : 60, aspect);
    std::vector<const CombatPlayer*> players;
    players.reserve(roster->Players().size());
    // No choice by side or life is made here, as the configuration carries BattleFilter for that;
    // references whose player is gone are left out.
    for (const auto& [actor, player] : roster->Players())
        if (CombatPlayer* p = player.Get())
            players.push_back(p);
    ShotAssistant::FindAutoCorrectionPartViewportProject(axisAdd, &*_configuration, players, camera,
                                                         weapon->Type(), engine::Time::deltaTime());
    return axisAdd;
}
