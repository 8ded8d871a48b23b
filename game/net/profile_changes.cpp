#include "game/net/profile_changes.h"

#include "engine/core/singleton.h"
#include "engine/core/statics.h"

namespace {

// One static event per accessor, emptied by a fresh start.
template <class Tag, class... A>
engine::Event<A...>& Hook() {
    static engine::Event<A...> event;
    static engine::StaticReset reset(engine::TypeKey<Tag>(), [] { event.Clear(); });
    return event;
}

struct LevelTag {};
struct ExpTag {};
struct MoneyTag {};
struct GemsTag {};
struct RefreshTag {};
struct GrenadeTag {};
struct WeaponStatsTag {};
struct PlayerStatsTag {};
struct GameModeStatsTag {};
struct MapStatsTag {};
struct RatingTag {};
struct AchievementsTag {};

using engine::realtime::ObjectArray;
using engine::realtime::Table;

}  // namespace

engine::Event<int16_t>& ProfileChanges::OnLevelAdded() {
    return Hook<LevelTag, int16_t>();
}
engine::Event<int32_t>& ProfileChanges::OnExpAdded() {
    return Hook<ExpTag, int32_t>();
}
engine::Event<int32_t>& ProfileChanges::OnMoneyAdded() {
    return Hook<MoneyTag, int32_t>();
}
engine::Event<int32_t>& ProfileChanges::OnGemsAdded() {
    return Hook<GemsTag, int32_t>();
}
engine::Event<>& ProfileChanges::OnRefreshLiteRequested() {
    return Hook<RefreshTag>();
}
engine::Event<int16_t, int16_t>& ProfileChanges::OnGrenadeUsed() {
    return Hook<GrenadeTag, int16_t, int16_t>();
}
engine::Event<const ObjectArray&>& ProfileChanges::OnWeaponStatsAdded() {
    return Hook<WeaponStatsTag, const ObjectArray&>();
}
engine::Event<const Table&>& ProfileChanges::OnPlayerStatsAdded() {
    return Hook<PlayerStatsTag, const Table&>();
}
engine::Event<const ObjectArray&>& ProfileChanges::OnGameModeStatsAdded() {
    return Hook<GameModeStatsTag, const ObjectArray&>();
}
engine::Event<const ObjectArray&>& ProfileChanges::OnMapStatsAdded() {
    return Hook<MapStatsTag, const ObjectArray&>();
}
engine::Event<const Table&>& ProfileChanges::OnRatingAdded() {
    return Hook<RatingTag, const Table&>();
}
engine::Event<const Table&>& ProfileChanges::OnAchievementsUpdated() {
    return Hook<AchievementsTag, const Table&>();
}
