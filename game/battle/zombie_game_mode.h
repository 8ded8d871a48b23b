#pragma once
// The zombie mode: the round's phases go to the local battle-state machine;
// players become the kind the server names, their score rows follow, and
// each infection is a line of the frag feed.

#include <cstdint>

#include "game/battle/combat_player.h"
#include "game/battle/game_mode.h"

class ZombieGameMode final : public BaseGameMode {
public:
    struct ZombieData {
        int16_t team = 0;
        int32_t health = 0;
        int32_t energy = 0;
        ::ZombieType zombieType = ::ZombieType::Human;
    };

    explicit ZombieGameMode(KXPlayerManager& roster);

    void UpdateModeData(const engine::realtime::Table& data) override;
    void UpdateActor(int32_t actor, const engine::realtime::Table& data) override;
    void InitializationData(const engine::realtime::Table& data) override;
    void DestroyMode() override {}

    void UpdateZombie(int32_t actor, int16_t team, int32_t health, int32_t energy,
                      ::ZombieType type);
    static ZombieData ParseData(const engine::realtime::Table& data);
    // The last phase code: pause 1, waiting for players 2, boss infection 3,
    // the hunt 4, before the spawn 5, the end 6.
    uint8_t zombieMode() const { return _zombieMode; }

protected:
    void OnUpdatePlayersCount(CombatPlayer& player, UpdatePlayersType type) override;

private:
    void SetPhase(uint8_t code);
    uint8_t _zombieMode = 0;
};
