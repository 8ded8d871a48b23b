#pragma once
// What the web and game-logic code changes in the player's profile, the
// inventory, the statistics, the league rating and the achievements. Those
// models live above this layer; each subscribes to its events when it is
// created. Raised on the main thread, in the order the changes are applied.

#include <cstdint>

#include "engine/core/event.h"
#include "engine/realtime/value.h"

class ProfileChanges {
public:
    // [SECTION] Profile figures, as gains to add to the current ones.
    static engine::Event<int16_t>& OnLevelAdded();
    static engine::Event<int32_t>& OnExpAdded();
    static engine::Event<int32_t>& OnMoneyAdded();  // soft currency
    static engine::Event<int32_t>& OnGemsAdded();   // hard currency
    // The web API's light profile is to be asked for again.
    static engine::Event<>& OnRefreshLiteRequested();

    // [SECTION] Inventory: a grenade (item id) used this many times.
    static engine::Event<int16_t, int16_t>& OnGrenadeUsed();

    // [SECTION] Statistics, league rating and achievements of a battle.
    static engine::Event<const engine::realtime::ObjectArray&>& OnWeaponStatsAdded();
    static engine::Event<const engine::realtime::Table&>& OnPlayerStatsAdded();
    static engine::Event<const engine::realtime::ObjectArray&>& OnGameModeStatsAdded();
    static engine::Event<const engine::realtime::ObjectArray&>& OnMapStatsAdded();
    static engine::Event<const engine::realtime::Table&>& OnRatingAdded();
    static engine::Event<const engine::realtime::Table&>& OnAchievementsUpdated();
};
