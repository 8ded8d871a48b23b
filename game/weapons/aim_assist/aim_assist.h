#pragma once
// The local soldier's aim assist in a battle: its configuration, built from
// the game state's settings when they come and from the defaults
// otherwise, and the per-frame correction the look control mixes into the
// player's own look.

#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/realtime/value.h"
#include "game/weapons/aim_assist/auto_aim_configuration.h"

class CombatPlayer;
class SoldierCamera;

class AimAssist : public engine::Component {
public:
    using Configuration = AutoAimConfiguration<CombatPlayer>;

    // Another player, alive, of another team or in a deathmatch room.
    static bool BattleFilter(const CombatPlayer& player);
    static Configuration DefaultConfiguration();

    AimAssist() = default;
    AimAssist(const AimAssist& other) : engine::Component(other) {}

    // From the game state's settings table; a table that cannot be read
    // keeps the configuration there was, and is logged.
    void SetupShotAssist(const engine::realtime::Table& gameParameters);
    Configuration* autoAimConfiguration() { return _configuration ? &*_configuration : nullptr; }

    // The frame's correction (yaw, pitch) in degrees; zero without a
    // winner.
    glm::vec2 Correction(const SoldierCamera& look, bool sniperZoom);

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    void Listen();

    std::optional<Configuration> _configuration;
    engine::Subscription _gameStateSub;
};
