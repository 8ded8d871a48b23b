/*
 * Holds the static events that announce changes to the profile, inventory and statistics, and
 * declares them to Wiring. Each accessor returns the one event that Hook keeps for its tag, so the
 * code that raises a change and the models that subscribe meet at the same object. The
 * declarations run during static initialisation and give Wiring a test of whether an event has
 * subscribers.
 */
#include "game/net/profile_changes.h"

#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "game/foundation/wiring.h"

namespace {

// One static event per accessor, emptied by a fresh start.
template <class Tag, class... A>
engine::Event<A...>& Hook() {
    // Each instantiation has its own static event, so the tag is what keeps OnExpAdded,
    // OnMoneyAdded and OnGemsAdded apart although all three carry one int32_t.
    static engine::Event<A...> event;
    // Built on the first call only, so later calls do not register again. Clear empties the event
    // in place, and references already handed out stay valid.
    static engine::StaticReset reset(engine::TypeKey<Tag>(), [] { event.Clear(); });
    return event;
}

// Empty types used only as template arguments. Two accessors with the same tag and argument types
// would share one event.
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

namespace {

// The name serves as both text and call: OnMoneyAdded is declared as
// "ProfileChanges::OnMoneyAdded" and tested through ProfileChanges::OnMoneyAdded(). The test looks
// at the event when it is run, so subscribers added after the declaration count.
#define PROFILE_EVENT(name, owner)                               \
    Wiring::DeclareEvent("ProfileChanges::" #name, "net", owner, \
                         [] { return !ProfileChanges::name().Empty(); })
// The array exists for the calls in its initialisers; its values are not read. A new accessor
// needs its own entry here to be declared.
[[maybe_unused]] const bool kDeclared[] = {
    PROFILE_EVENT(OnLevelAdded, "profile"),
    PROFILE_EVENT(OnExpAdded, "profile"),
    PROFILE_EVENT(OnMoneyAdded, "profile"),
    PROFILE_EVENT(OnGemsAdded, "profile"),
    PROFILE_EVENT(OnRefreshLiteRequested, "profile"),
    PROFILE_EVENT(OnGrenadeUsed, "profile"),
    PROFILE_EVENT(OnWeaponStatsAdded, "progression"),
    PROFILE_EVENT(OnPlayerStatsAdded, "progression"),
    PROFILE_EVENT(OnGameModeStatsAdded, "progression"),
    PROFILE_EVENT(OnMapStatsAdded, "progression"),
    PROFILE_EVENT(OnRatingAdded, "progression"),
    PROFILE_EVENT(OnAchievementsUpdated, "progression"),
};
#undef PROFILE_EVENT

}  // namespace
