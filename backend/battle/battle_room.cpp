// [SECTION] rewards     the points of each reward kind
// [SECTION] membership  actors joining and leaving
// [SECTION] tables      actor tables, score, snapshot
// [SECTION] events      dispatch of what players raise
// [SECTION] shots       checks and damage
// [SECTION] kills       rewards, series, dominations
// [SECTION] rounds      time over, results, new game

#include "backend/battle/battle_room.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "backend/battle/battle_protocol.h"
#include "backend/battle/map_rules.h"
#include "engine/core/log.h"

namespace backend::battle {
namespace {

namespace rt = engine::realtime;
using rt::EventData;
using rt::Table;
using rt::Value;

// Turns a count of quick kills into an offset from the first series reward, which Kill adds to its
// base kind: 2 gives 0, 5 gives 3, 10 gives 4, and 26 or more gives 8. A count between the steps,
// such as 1 or 6, gives 255, which callers must test for before adding it.
uint8_t SeriesReward(int32_t n) {
    // 2, 3, 4, 5, 10, 15, 20, 25, more than 25.
    static constexpr int32_t kSteps[] = {2, 3, 4, 5, 10, 15, 20, 25};
    for (size_t i = 0; i < std::size(kSteps); ++i)
        if (n == kSteps[i])
            return static_cast<uint8_t>(i);
    return n > 25 ? 8 : 255;
}

}  // namespace

// [SECTION] rewards

const std::vector<std::pair<uint8_t, int32_t>>& RewardCosts() {
    // Built once, on the first call, and shared from then on, so the returned reference stays
    // valid. RewardCost takes the first entry of a kind, so a second entry for the same kind would
    // have no effect there.
    static const std::vector<std::pair<uint8_t, int32_t>> costs = [] {
        std::vector<std::pair<uint8_t, int32_t>> c = {
            {reward::kKill, 100},         {reward::kKillAssist, 50},  {reward::kKillCabine, 50},
            {reward::kKillEngine, 30},    {reward::kKillRevenge, 50}, {reward::kKillDomination, 50},
            {reward::kKillGrenade, 30},   {reward::kEndRound, 100},   {reward::kEndTeamWin, 200},
            {reward::kKillFirstBlood, 50}};
        const int32_t series[] = {20, 40, 60, 80, 150, 200, 250, 300, 400};
        // The kinds of one series must be consecutive numbers, since they are reached by adding i
        // to the first. The order matches SeriesReward: i = 4 is the tenth kill, worth 150, or 170
        // for the cabin series and 160 for the engine one.
        for (uint8_t i = 0; i < 9; ++i) {
            c.emplace_back(static_cast<uint8_t>(reward::kKillX2 + i), series[i]);
            c.emplace_back(static_cast<uint8_t>(reward::kKillX2Cabine + i), series[i] + 20);
            c.emplace_back(static_cast<uint8_t>(reward::kKillX2Engine + i), series[i] + 10);
        }
        const int32_t teamWin[] = {150, 120, 100, 80, 60};
        const int32_t teamLose[] = {80, 60, 50, 40, 30};
        // The same scheme for places inside a team: i = 0 is the best player of his team, i = 4
        // the fifth. TimeOver hands out no place reward past these five, and none past the eight
        // of the free-for-all list below.
        for (uint8_t i = 0; i < 5; ++i) {
            c.emplace_back(static_cast<uint8_t>(reward::kEnd1stTeamWin + i), teamWin[i]);
            c.emplace_back(static_cast<uint8_t>(reward::kEnd1stTeamLose + i), teamLose[i]);
        }
        const int32_t places[] = {300, 250, 200, 150, 120, 100, 80, 60};
        for (uint8_t i = 0; i < 8; ++i)
            c.emplace_back(static_cast<uint8_t>(reward::kEnd1stDM + i), places[i]);
        return c;
    }();
    return costs;
}

// A kind missing from the list is worth 0 points, so a reward can be announced without scoring.
int32_t RewardCost(uint8_t kind) {
    for (const auto& [k, points] : RewardCosts())
        if (k == kind)
            return points;
    return 0;
}

BattleRoom::BattleRoom(RoomSettings settings, GameParameters game,
                       std::shared_ptr<const BattleMap> map, uint32_t seed, RoomHost host)
    : settings_(std::move(settings)),
      game_(std::move(game)),
      map_(std::move(map)),
      host_(std::move(host)),
      random_(seed) {
    // The round's clock starts here, before the drops and modes are set up. Tick measures the time
    // limit from startMs_.
    startMs_ = Now();
    if (map_)
        for (const KitSpot& kit : map_->kits)
            if (kit.modes & settings_.mode)
                items_.push_back(
                    {static_cast<int32_t>(items_.size()) + 1, kit.itemType, kit.position});
    InitDrops();
    InitModes();
}

Table BattleRoom::ItemTable(const Item& item) const {
    return Table{{game::kItemId, item.id},
                 {game::kItemType, item.type},
                 {game::kItemTransform, TransformTable(item.position, 0, 0)},
                 {game::kItemSubType, int16_t{0}}};
}

// Gives the actor what lies within reach, one kit after another. OnMove calls it after Place, so
// the distance is taken from the new position. A kit he has no use for stays on the ground: value
// remains 0 and the loop goes on. One call can take several kits.
void BattleRoom::TryPick(Actor& a) {
    const int64_t now = Now();
    for (Item& item : items_) {
        if (!item.present)
            continue;
        const glm::vec3 gap = item.position - a.position;
        // Reach is a flat circle with a separate limit on height, so a kit on the floor above or
        // below is not picked through the ceiling: one straight overhead by 3 units is out, one by
        // 1 unit is in.
        if (std::hypot(gap.x, gap.z) > kPickReach || std::abs(gap.y) > 2.0f)
            continue;
        int32_t value = 0;
        int16_t subType = 0;
        if (item.type == 101 && a.health < kSpawnHealth) {
            // Fills up to the spawn value and no further: if he is 10 short of it, a larger kit
            // still gives 10, and the event reports those 10.
            value = std::min(kKitHealth, kSpawnHealth - a.health);
            a.health += value;
        } else if (item.type == 100 && a.energy < kSpawnEnergy) {
            value = std::min(kKitArmour, kSpawnEnergy - a.energy);
            a.energy += value;
        } else if (item.type == 99 && a.slot < a.profile.weapons.size()) {
            // A magazine's worth into the reserve of the weapon in hand.
            const WeaponStats& w = a.profile.weapons[a.slot];
            // Loaded and reserve rounds together must not pass totalAmmo. With a magazine of 30, a
            // total of 120, 25 loaded and 80 in reserve, 15 rounds are missing, so 15 are added.
            // With nothing missing the value is 0 or less and the kit is left alone.
            value = std::min(w.magazine, w.totalAmmo - a.loaded[a.slot] - a.reserve[a.slot]);
            a.reserve[a.slot] += std::max(0, value);
            subType = w.type;
        }
        if (value <= 0)
            continue;
        item.present = false;
        // Tick puts the item back once this time has come, and NewGame may bring it forward.
        item.backAtMs = now + kKitRespawnMs;
        SendAll(Event(ev::kPickItem, a.number,
                      Value(Table{{game::kItemId, item.id},
                                  {game::kItemType, item.type},
                                  {game::kItemSubType, subType},
                                  {game::kItemValue, value}})),
                true);
    }
}

// The mode is compared as a whole here, not bit by bit as in the spot lists. In the three modes
// named, teams have no points, no winner and no balancing.
bool BattleRoom::TeamMode() const {
    return settings_.mode != mode::kDeathmatch && settings_.mode != mode::kTowerDefense &&
           settings_.mode != mode::kNone;
}

// [SECTION] membership

bool BattleRoom::HasUser(uint32_t userId) const {
    for (const auto& [n, a] : actors_)
        if (a.profile.userId == userId)
            return true;
    return false;
}

// Builds the actor completely before he enters actors_, then announces him. He is not ready yet:
// until OnGameState has sent him a snapshot he is outside audience_ and gets nothing sent through
// SendAll.
int32_t BattleRoom::Add(const PeerKey& peer, ActorProfile profile, Table properties) {
    Actor a;
    a.number = nextActor_++;
    a.peer = peer;
    a.profile = std::move(profile);
    a.properties = std::move(properties);
    // These properties go to the other players in the join event and in JoinAnswer, so the key
    // must be gone before they are stored. The name is then taken from the profile, whatever the
    // properties claimed.
    a.properties.Remove(key::kAuthKey);
    a.properties.Set(key::kAuthName, a.profile.name);
    // Kept apart from profile.weapons, because OnSpawn restores the weapons from this copy for the
    // new life.
    a.loadout = a.profile.weapons;
    a.lastActiveMs = Now();
    a.joinedAtMs = a.lastActiveMs;
    // One entry more than there are weapons: the last belongs to the grenade, to which Owned gives
    // the slot weapons.size().
    a.nextShotDueMs.assign(a.profile.weapons.size() + 1, kNoShotYet);
    for (const WeaponStats& w : a.profile.weapons) {
        // The total is split, not added to: a magazine of 30 with a total of 100 gives 30 and 70,
        // and with a total of 20 gives 20 and 0. loaded and reserve run parallel to the weapons
        // and get their length here, which OnSpawn relies on when it writes them by index.
        a.loaded.push_back(std::min(w.magazine, w.totalAmmo));
        a.reserve.push_back(w.totalAmmo - a.loaded.back());
    }
    const int32_t number = a.number;
    actors_.emplace(number, std::move(a));
    // Everyone in the room (the newcomer too) hears the join.
    const Actor& added = actors_.at(number);
    const EventData joined{
        ev::kJoined, Table{{opkey::kActorNr, number}, {opkey::kActorProperties, added.properties}}};
    // Sent actor by actor and not through SendAll, because the newcomer and others still loading
    // are not in audience_.
    for (const auto& [n, other] : actors_)
        SendTo(other, joined, true);
    return number;
}

Table BattleRoom::JoinAnswer(int32_t actor) const {
    Table actors;
    for (const auto& [n, a] : actors_)
        actors.Set(n, a.properties);
    Table settings = SettingsTable(settings_, game_);
    if (ZombieMode()) {
        // The inner table is copied, extended and set back in place of the old one. The pointer is
        // used without a test, so SettingsTable has to put a table under this key.
        Table game = *settings.GetIf<Table>(uint8_t{50});
        game.Set(uint8_t{69}, ZombieConfigTable(zombie_));
        settings.Set(uint8_t{50}, std::move(game));
    }
    return Table{{opkey::kActorNr, actor},
                 {opkey::kGameProperties, std::move(settings)},
                 {opkey::kActorProperties, std::move(actors)}};
}

void BattleRoom::Remove(int32_t actor) {
    auto it = actors_.find(actor);
    if (it == actors_.end())
        return;
    // Leaving counts as a death for the mode's own state. This has to run while the actor still
    // exists, since it is handed a reference to him.
    ModesOnDeath(it->second);
    actors_.erase(it);
    // The others forget his number, so he can no longer turn up as an assistant or as someone they
    // dominate.
    for (auto& [n, a] : actors_) {
        a.damageBy.erase(actor);
        a.killsInRow.erase(actor);
    }
    // The audience holds a copy of his peer key, so it must be rebuilt before anything more goes
    // out through SendAll.
    RebuildAudience();
    const EventData leave{ev::kLeave, Table{{opkey::kActorNr, actor}}};
    for (const auto& [n, other] : actors_)
        SendTo(other, leave, true);
    // His own vote goes first, whoever the vote is about. If he was its target there is nothing
    // left to decide and it ends as not passed.
    vote_.votes.erase(actor);
    if (vote_.running && vote_.targetActor == actor)
        EndVote(false);
}

std::vector<uint32_t> BattleRoom::Users() const {
    std::vector<uint32_t> users;
    for (const auto& [n, a] : actors_)
        users.push_back(a.profile.userId);
    return users;
}

std::vector<BattleRoom::ActorView> BattleRoom::Actors() const {
    std::vector<ActorView> out;
    for (const auto& [n, a] : actors_)
        out.push_back({n, a.profile.userId, a.team, a.alive, a.health, a.energy, a.kills, a.deaths,
                       a.points, a.position});
    return out;
}

// Null when the actor has left. Numbers coming from clients, such as shot targets, go through here
// and the result must be tested.
BattleRoom::Actor* BattleRoom::Find(int32_t actor) {
    auto it = actors_.find(actor);
    return it == actors_.end() ? nullptr : &it->second;
}

// audience_ caches the peers of the ready actors, so SendAll need not walk the actors for each
// event. It does not update itself: it has to be rebuilt after a change of ready and after an
// actor leaves.
void BattleRoom::RebuildAudience() {
    audience_.clear();
    for (const auto& [n, a] : actors_)
        if (a.ready)
            audience_.push_back(a.peer);
}

EventData BattleRoom::Event(uint8_t code, int32_t actor, std::optional<Value> data) const {
    EventData e{code, Table{{opkey::kActorNr, actor}}};
    if (data)
        e.parameters.Set(opkey::kData, std::move(*data));
    return e;
}

void BattleRoom::SendTo(const Actor& a, const EventData& event, bool reliable) {
    host_.send(std::span<const PeerKey>(&a.peer, 1), event, reliable);
}

// Reaches ready actors only. An except of 0 leaves nobody out. Someone who is not ready is not in
// the audience anyway, so in that case the shared list is sent as it is and no second one is
// built.
void BattleRoom::SendAll(const EventData& event, bool reliable, int32_t except) {
    if (except == 0) {
        host_.send(audience_, event, reliable);
        return;
    }
    const Actor* skip = Find(except);
    if (!skip || !skip->ready) {
        host_.send(audience_, event, reliable);
        return;
    }
    // One send to everyone but the one left out, so the event is encoded once.
    audienceBut_.clear();
    for (const PeerKey& k : audience_)
        if (k != skip->peer)
            audienceBut_.push_back(k);
    if (!audienceBut_.empty())
        host_.send(audienceBut_, event, reliable);
}

// A refusal that is also reported as garbage. It is used for input that cannot be read, or for an
// unknown event code, while a well-formed event that comes at the wrong moment goes to Refuse
// alone.
void BattleRoom::Garbage(const Actor& a, uint8_t code, const std::string& why) {
    Refuse(a, code, why);
    if (host_.garbage)
        host_.garbage();
}

void BattleRoom::Refuse(const Actor& a, uint8_t code, const std::string& why) {
    // The server counts and logs them, at a pace a flood of garbage cannot set.
    if (host_.refuse)
        host_.refuse(a.profile.userId, code, why);
    else
        engine::Log::Info("[BattleRoom] '{}' refused event {} of user {}: {}", settings_.name, code,
                          a.profile.userId, why);
}

// [SECTION] tables

namespace {

// The player's taunt slots as the client reads them (id, heal, kind
// healing, cooldown in ms: the room's own); the default taunt fills the
// first slot when he equipped none.
Table TauntSlots(const std::vector<int32_t>& own) {
    // The list is cut to three slots, numbered from 0 in the order equipped; a fourth taunt is
    // left out without a word.
    std::vector<int32_t> ids(own.begin(), own.end());
    if (ids.empty())
        ids.push_back(1);
    Table slots;
    for (size_t i = 0; i < ids.size() && i < 3; ++i)
        slots.Set(static_cast<int32_t>(i),
                  Table{{uint8_t{99}, static_cast<int16_t>(ids[i])},
                        {uint8_t{97}, int16_t{20}},
                        {uint8_t{98}, uint8_t{1}},
                        {uint8_t{96}, static_cast<int32_t>(kTauntCooldownMs)}});
    return slots;
}

}  // namespace

// Describes one actor to a client. With own set it is the table for the player himself and also
// carries the game logic flag and his taunts, which the others do not get.
Table BattleRoom::ActorTable(const Actor& a, bool own) const {
    Table weapons;
    // The table's keys count from 0 while the slot number given to WeaponTable counts from 1, the
    // same numbering OnChangeWeapon reads. The grenade is given slot 4.
    for (size_t i = 0; i < a.profile.weapons.size(); ++i)
        weapons.Set(static_cast<int32_t>(i),
                    WeaponTable(a.profile.weapons[i], static_cast<int32_t>(i + 1)));
    Table grenades;
    if (a.profile.grenade && a.profile.grenades > 0) {
        Table g = WeaponTable(*a.profile.grenade, 4);
        g.Set(uint8_t{92}, a.profile.grenades);
        g.Set(uint8_t{91}, a.profile.grenades);
        grenades.Set(int32_t{0}, std::move(g));
    }
    // Every player moves alike on foot, walking at a bot's pace; without
    // these a client's soldier cannot move at all.
    Table info{{game::kWeapons, std::move(weapons)},
               {game::kGrenades, std::move(grenades)},
               {game::kLevel, a.profile.level},
               {game::kPremium, a.profile.premium}};
    const ActorMovement& m = a.profile.movement;
    info.Set(game::kSpeed, m.speed);
    info.Set(game::kRunSpeed, m.runSpeed);
    info.Set(game::kCrouchSpeed, m.crouchSpeed);
    info.Set(game::kJump, m.jump);
    info.Set(game::kStrafeCoefficient, m.strafeCoefficient);
    info.Set(game::kStunning, m.stunningMs);
    info.Set(game::kAcceleration, m.acceleration);
    info.Set(game::kDecceration, m.decceleration);
    info.Set(game::kAirAccelerationCoefficient, m.airAccelerationCoefficient);
    info.Set(game::kShotForce, ShotForceTable());
    if (a.profile.guest)
        info.Set(game::kIsGuest, true);
    if (ZombieMode())
        info.Set(game::kZombieType, a.zombieKind);
    if (own) {
        info.Set(game::kGameLogicInit, true);
        info.Set(game::kTaunts, TauntSlots(a.profile.taunts));
    }
    return Table{{key::kAuthName, a.profile.name},
                 {key::kAuthId, static_cast<int32_t>(a.profile.userId)},
                 {key::kTeam, a.team},
                 {key::kActorInfo, std::move(info)}};
}

Table BattleRoom::ScoreRow(const Actor& a) const {
    Table row{{game::kTeam, a.team},
              {game::kScoreKill, a.kills},
              {game::kScoreDeath, a.deaths},
              {game::kScorePoint, a.points},
              {game::kScoreDominations, a.dominations},
              {game::kScoreExp, a.points},
              {game::kTrophies, int32_t{0}}};
    // Place, health and energy are sent for the living only, so a row without them means a dead or
    // not yet spawned player.
    if (a.alive) {
        row.Set(game::kIsAlive, true);
        row.Set(game::kTransform, TransformTable(a.position, a.pitch, a.yaw));
        row.Set(game::kHealth, a.health);
        row.Set(game::kEnergy, a.energy);
    }
    return row;
}

Table BattleRoom::ScoreTable() const {
    Table rows;
    // A negative team marks someone who has not joined a side, and he gets no row. A free-for-all
    // player has team 0 after his spawn and is listed.
    for (const auto& [n, a] : actors_)
        if (a.team >= 0)
            rows.Set(n, ScoreRow(a));
    Table teams;
    if (TeamMode())
        for (uint8_t team = 1; team <= 2; ++team)
            teams.Set(team, Table{{game::kScorePoint, teamPoints_[team]}});
    return Table{{key::kPlayerScores, std::move(rows)}, {key::kTeamScores, std::move(teams)}};
}

Table BattleRoom::ShotAssistTable() {
    // Max and min cone, min and max speed, full-speed distance, low angle,
    // sniper zoom speed.
    return Table{{uint8_t{1}, 45.0f}, {uint8_t{2}, 10.0f}, {uint8_t{3}, 1.0f}, {uint8_t{4}, 14.0f},
                 {uint8_t{5}, 30.0f}, {uint8_t{6}, 0.5f},  {uint8_t{7}, 25.0f}};
}

// Everything a client needs to enter a running round, in one table. It is built for one actor,
// since his own data and items differ from what others see. The mode adds its own keys at the end.
Table BattleRoom::Snapshot(const Actor& a) const {
    Table others;
    Table animations;
    for (const auto& [n, other] : actors_) {
        // Others who are still loading are left out; when they become ready, OnGameState announces
        // them to the audience, this actor included once he is in it.
        if (n == a.number || !other.ready)
            continue;
        others.Set(n, ActorTable(other, false));
        if (other.animation)
            animations.Set(n, *other.animation);
    }
    Table snapshot{{key::kActorId, a.number},
                   {key::kActorData, ActorTable(a, true)},
                   {key::kJoinRoomActors, std::move(others)},
                   {key::kItems,
                    [&] {
                        Table items;
                        for (const Item& item : items_)
                            if (item.present)
                                items.Set(item.id, ItemTable(item));
                        return items;
                    }()},
                   {key::kPlayerScores, ScoreTable()},
                   {key::kPlayerAnimationData, std::move(animations)},
                   {key::kPlayerItemData, ItemsSnapshot(a)},
                   {key::kPlayerPickData, Table{}},
                   {key::kPause, paused_},
                   {key::kStartTime, paused_ ? nextStartMs_ : startMs_},
                   {key::kDropData,
                    [&] {
                        Table drops;
                        for (const auto& [id, d] : drops_)
                            drops.Set(id, DropTable(d));
                        return drops;
                    }()},
                   {key::kShotAssistConfig, ShotAssistTable()}};
    ModesSnapshot(snapshot);
    return snapshot;
}

// [SECTION] events

void BattleRoom::OnEvent(int32_t actor, uint8_t code, const Value* data, bool reliable) {
    Actor* a = Find(actor);
    if (!a)
        return;
    const Table* table = data ? data->If<Table>() : nullptr;
    if (data && !data->IsNull() && !table) {
        Garbage(*a, code, "the event's data is not a table");
        return;
    }
    static const Table kEmpty;
    const Table& t = table ? *table : kEmpty;
    // Moves and state requests do not prove that the player is active. OnMove calls Active itself,
    // once the position has really changed, so a soldier standing still does not count as active
    // just for sending his place.
    if (code != ev::kMove && code != ev::kGameStateRequest)
        Active(*a);
    switch (code) {
        case ev::kGameStateRequest:
            OnGameState(*a);
            return;
        case ev::kSpawnRequest:
            OnSpawn(*a, t);
            return;
        case ev::kMove:
            OnMove(*a, t, reliable);
            return;
        case ev::kShot:
            OnShot(*a, t);
            return;
        case ev::kChangeWeapon:
            OnChangeWeapon(*a, t);
            return;
        case ev::kReloadWeapon:
            OnReload(*a, t);
            return;
        case ev::kAnimationEvent:
            OnAnimation(*a, t);
            return;
        case ev::kLaunchGrenade:
            OnGrenade(*a);
            return;
        case ev::kPlayerPickWeapon:
            OnPickWeapon(*a, t);
            return;
        case ev::kKick:
            OnKick(*a, t);
            return;
        case ev::kChat:
            OnChat(*a, t);
            return;
        case ev::kSpecialShot:
            // What the client sent along is not passed on: the others get an empty table. From a
            // dead player the event is dropped without a refusal.
            if (a->alive)
                SendAll(Event(ev::kSpecialShot, actor, Value(Table{})), true);
            return;
        default:
            Garbage(*a, code, "not served in a room");
    }
}

void BattleRoom::OnGameState(Actor& a) {
    // The order matters. The snapshot goes out first, then the others hear that he is ready, and
    // only then does he join the audience. So he does not get his own ready event, and no room
    // event reaches him before the snapshot. A repeated request gets a fresh snapshot and nothing
    // else.
    SendTo(a, Event(ev::kGameStateRequest, 0, Value(Snapshot(a))), true);
    if (a.ready)
        return;
    const EventData ready = Event(ev::kPlayerDataReady, a.number, Value(ActorTable(a, false)));
    SendAll(ready, true);
    a.ready = true;
    RebuildAudience();
}

void BattleRoom::OnSpawn(Actor& a, const Table& data) {
    // The team must be present even in the modes that ignore it; its absence refuses the spawn.
    const int16_t* asked = data.GetIf<int16_t>(key::kTeam);
    if (!asked) {
        Refuse(a, ev::kSpawnRequest, "no team");
        return;
    }
    if (!a.ready || a.alive || paused_) {
        Refuse(a, ev::kSpawnRequest, a.alive ? "alive" : paused_ ? "round over" : "not ready");
        return;
    }
    // The setting is in seconds and the clock in milliseconds: 5 becomes 5000. The factor is 64
    // bits wide so the product is too.
    const int64_t delayMs =
        (a.profile.premium ? game_.respawnPremiumS : game_.respawnDelayS) * int64_t{1000};
    // The wait counts from the last death and applies from the second spawn of a round on. NewGame
    // clears spawnedOnce, so a death at the end of one round does not delay the next.
    if (a.spawnedOnce && Now() < a.diedAtMs + delayMs) {
        Refuse(a, ev::kSpawnRequest, "respawn delay");
        return;
    }
    int16_t team = 0;
    if (ZombieMode()) {
        // The server, not the player, says who is a zombie.
        const bool late =
            zombiePhase_ == zombie::kMain && a.zombieKind == zombie::kHuman && !a.spawnedOnce;
        if (late)
            a.zombieKind = zombie::kRegular;
        team = a.zombieKind == zombie::kHuman ? zombie::kHumans : zombie::kZombies;
    } else if (TeamMode()) {
        // A team once chosen holds for the round; a new player joins the
        // asked team unless that would unbalance them by more than one.
        if (a.team == 1 || a.team == 2) {
            team = a.team;
        } else {
            int32_t count[3] = {0, 0, 0};
            // Counts the dead as well as the living, since a team is kept through death. With 3
            // against 2, a newcomer asking for the larger side is put in the other; with 2 against
            // 2 he gets the one he asked for. An asked team other than 1 or 2 is read as 1.
            for (const auto& [n, other] : actors_)
                if (other.team == 1 || other.team == 2)
                    ++count[other.team];
            const int16_t want = (*asked == 1 || *asked == 2) ? *asked : int16_t{1};
            const int16_t otherTeam = want == 1 ? 2 : 1;
            team = count[want] > count[otherTeam] ? otherTeam : want;
        }
    }
    // Spots are sought from the narrowest choice to the widest: the zombies' own, then those
    // fitting the mode and team, then any spawn of the map. A later list is tried only while
    // nothing has been found.
    std::vector<const SpawnSpot*> spots;
    if (map_ && ZombieMode() && team == zombie::kZombies)
        for (const SpawnSpot& s : map_->zombieSpawns)
            spots.push_back(&s);
    if (map_ && spots.empty()) {
        for (const SpawnSpot& s : map_->spawns)
            if ((s.modes & settings_.mode) && (!TeamMode() || s.team == team))
                spots.push_back(&s);
        if (spots.empty())
            for (const SpawnSpot& s : map_->spawns)
                spots.push_back(&s);
    }
    // Must stop an empty list before the draw below, where size() - 1 would wrap around to a huge
    // number. Team, life and health have not been touched yet.
    if (spots.empty()) {
        Refuse(a, ev::kSpawnRequest, "the map has no spawn points");
        return;
    }
    const SpawnSpot& spot =
        *spots[std::uniform_int_distribution<size_t>(0, spots.size() - 1)(random_)];
    a.team = team;
    a.alive = true;
    a.spawnedOnce = true;
    a.health = kSpawnHealth;
    a.energy = kSpawnEnergy;
    if (ZombieMode() && a.zombieKind != zombie::kHuman) {
        a.health = zombie_.Of(a.zombieKind).health;
        a.energy = 0;
    }
    // The places of the last life are wiped before Place records the new one. Otherwise
    // RecentPlaces could rewind him to where he died, and a shot could strike him there.
    a.trail = {};
    Place(a, spot.position);
    a.spawnedAtMs = Now();
    a.creditAtMs = a.spawnedAtMs;
    // Starts with a full allowance, the same ceiling SoundMove computes, so the first moves after
    // a spawn are not refused for lack of time to earn one.
    a.moveCredit = TopSpeed(a) * kMoveTolerance * static_cast<float>(kMoveBurstMs) / 1000.0f +
                   kPushReach + kMoveSlack;
    a.pitch = 0;
    a.yaw = spot.yaw;
    a.slot = 0;
    // Damage from the last life must not earn an assist in this one, and a projectile launched
    // before his death can no longer be claimed.
    a.damageBy.clear();
    a.projectiles.clear();
    // Weapons changed during the last life give way to the loadout he joined with. Pace and
    // ammunition are reset after this, because they follow the weapon list by index.
    a.profile.weapons = a.loadout;
    a.nextShotDueMs.assign(a.profile.weapons.size() + 1, kNoShotYet);
    for (size_t i = 0; i < a.profile.weapons.size(); ++i) {
        const WeaponStats& w = a.profile.weapons[i];
        a.loaded[i] = std::min(w.magazine, w.totalAmmo);
        a.reserve[i] = w.totalAmmo - a.loaded[i];
    }
    Table spawn{{game::kTransform, TransformTable(spot.position, 0, spot.yaw)},
                {game::kTeam, team},
                {game::kHealth, a.health},
                {game::kEnergy, a.energy}};
    SendAll(Event(ev::kSpawnRequest, a.number, Value(std::move(spawn))), true);
    // The kind is stated at every spawn, so a zombie of the last round comes back human.
    if (ZombieMode())
        SendAll(Event(ev::kUpdateZombie, a.number, Value(ZombieTable(a))), true);
    // Runs after the spawn and the kind have been sent, so whatever the tick announces about him
    // comes later than his appearance.
    if (ZombieMode())
        ZombieTick();
}

// An upper bound for the move check, not his present speed: the fastest gait, plus the held
// weapon's bonus, so that 10 percent multiplies by 1.1. A negative bonus is ignored. For zombies
// the rage factor counts at all times, and no factor lowers the bound.
float BattleRoom::TopSpeed(const Actor& a) const {
    const ActorMovement& m = a.profile.movement;
    float top = std::max({m.speed, m.runSpeed, m.crouchSpeed});
    if (const WeaponStats* held = Held(a))
        top *= 1.0f + static_cast<float>(std::max(held->speedBonusPercent, 0)) / 100.0f;
    if (ZombieMode() && a.zombieKind != zombie::kHuman)
        top *= std::max(zombie_.Of(a.zombieKind).speed, 1.0f) * std::max(zombie_.rageSpeed, 1.0f);
    return top;
}

// Distance is paid from an allowance that grows with time and is capped, so moves that arrive
// bunched after a delay still pass. At a rate of 10 units a second, 200 ms earn 2 units. On
// failure the position and the allowance earned so far are left as they are, and why is set.
bool BattleRoom::SoundMove(Actor& a, const glm::vec3& to, const char** why) {
    const float rate = TopSpeed(a) * kMoveTolerance;
    const float most = rate * static_cast<float>(kMoveBurstMs) / 1000.0f + kPushReach + kMoveSlack;
    const int64_t now = Now();
    a.moveCredit =
        std::min(most, a.moveCredit + rate * static_cast<float>(now - a.creditAtMs) / 1000.0f);
    a.creditAtMs = now;
    const glm::vec3 d = to - a.position;
    // Going down is free, since falling is faster than running. A step of 3 units sideways and 4
    // up costs 5; the same step with 4 down costs 3.
    const float rise = std::max(0.0f, d.y);
    const float way = std::sqrt(d.x * d.x + d.z * d.z + rise * rise);
    if (way > a.moveCredit) {
        *why = "a move faster than the soldier runs";
        return false;
    }
    // The assignment inside the condition is meant: a null from PlaceFault means the place is
    // fine, and any text is both the reason and the failure. Without a map only the speed is
    // checked.
    if (*why = map_ ? PlaceFault(*map_, to) : nullptr; *why)
        return false;
    a.moveCredit -= way;
    return true;
}

// Reads a client's position, checks it, stores it and passes it on. The later steps need the
// stored place: kits are picked and the mode is told after Place has run.
void BattleRoom::OnMove(Actor& a, const Table& data, bool reliable) {
    std::string why;
    auto in = ReadTransform(data, &why);
    if (!in) {
        Garbage(a, ev::kMove, why);
        return;
    }
    // Taken before the test for life, so a dead player's ping stays current too. ShotRewindMs uses
    // it later.
    if (in->ping)
        a.pingMs = *in->ping;
    if (in->ping && *in->ping > kHighPingMs && Now() - a.pingNoticeMs >= kNoticeEveryMs) {
        a.pingNoticeMs = Now();
        Notice(a, notice::kPingOverhead);
    }
    if (!a.alive)
        return;
    if (const char* unsound = nullptr; game_.checkMoves && !SoundMove(a, in->position, &unsound)) {
        Refuse(a, ev::kMove, unsound);
        // Held at his last sound place, which his own client is told.
        const int64_t now = Now();
        // Each bad move is refused, but the correction is sent at a limited pace and not just
        // after a spawn, when moves sent before he learned of his new place may still be arriving.
        if (now - a.spawnedAtMs >= kSpawnGraceMs && now - a.correctedAtMs >= kCorrectEveryMs) {
            a.correctedAtMs = now;
            SendTo(a, Event(ev::kMove, a.number, Value(TransformTable(a.position, a.pitch, a.yaw))),
                   true);
        }
        return;
    }
    // Has to come before Place, which overwrites the old position it compares with. Smaller shifts
    // than 0.01 do not count as activity.
    if (glm::distance(a.position, in->position) > 0.01f)
        Active(a);
    Place(a, in->position);
    // The field named speed carries the rotation in its x and y, and in z the height of the ground
    // below him when hasSpeedZ is set.
    a.pitch = in->speed.x;
    a.yaw = in->speed.y;
    // A ground above him is no ground: the dropped flag then stays where he is.
    a.groundBelow.reset();
    if (in->hasSpeedZ && std::isfinite(in->speed.z) && in->speed.z <= in->position.y)
        a.groundBelow = in->speed.z;
    // Only the transform's own keys go on, as the server read them.
    Table relay{{tf::kX, in->position.x},
                {tf::kY, in->position.y},
                {tf::kZ, in->position.z},
                {tf::kRotationX, in->speed.x},
                {tf::kRotationY, in->speed.y}};
    if (in->hasSpeedZ)
        relay.Set(tf::kRotationZ, in->speed.z);
    if (in->timeStamp)
        relay.Set(tf::kTimeStamp, *in->timeStamp);
    if (in->lag)
        relay.Set(key::kLag, *in->lag);
    if (in->ping)
        relay.Set(key::kPing, *in->ping);
    // The sender is left out, as he already knows where he is, and the event goes on with the
    // reliability it came with.
    SendAll(Event(ev::kMove, a.number, Value(std::move(relay))), reliable, a.number);
    if (!items_.empty())
        TryPick(a);
    ModesOnMove(a);
}

void BattleRoom::OnChangeWeapon(Actor& a, const Table& data) {
    const int32_t* slot = data.GetIf<int32_t>(game::kWeaponSlotId);
    const uint8_t* type = data.GetIf<uint8_t>(game::kWeaponTypeId);
    // The tests run in this order because the later ones depend on the earlier: the pointers
    // first, then the range, then the lookup. Slots count from 1 in events and from 0 in a.slot.
    if (!slot || !type || *slot < 1 || static_cast<size_t>(*slot) > a.profile.weapons.size() ||
        a.profile.weapons[static_cast<size_t>(*slot - 1)].type != *type) {
        Refuse(a, ev::kChangeWeapon, "no such weapon in that slot");
        return;
    }
    a.slot = static_cast<size_t>(*slot - 1);
    // Blocks shots for 300 ms after a change; OnShot compares against it, and a reload sets the
    // same field.
    a.readyAfterMs = Now() + 300;
    SendAll(Event(ev::kChangeWeapon, a.number,
                  Value(Table{{game::kWeaponSlotId, *slot}, {game::kWeaponTypeId, *type}})),
            true);
}

void BattleRoom::OnReload(Actor& a, const Table& data) {
    const uint8_t* type = data.GetIf<uint8_t>(game::kWeaponTypeId);
    const WeaponStats* held = Held(a);
    if (!type || !held || held->type != *type || held->Melee()) {
        Refuse(a, ev::kReloadWeapon, "not the weapon in hand");
        return;
    }
    const size_t i = a.slot;
    // Takes what fits, or what is left if that is less: a magazine of 30 with 12 loaded and 10 in
    // reserve takes 10, leaving 22 and 0. The max with 0 below keeps rounds from flowing back if
    // more are loaded than the magazine holds.
    const int32_t take = std::min(held->magazine - a.loaded[i], a.reserve[i]);
    a.loaded[i] += std::max(0, take);
    a.reserve[i] -= std::max(0, take);
    a.readyAfterMs = Now() + static_cast<int64_t>(held->reloadMs * kRateTolerance);
    SendAll(Event(ev::kReloadWeapon, a.number,
                  Value(Table{{game::kReloadLoaded, a.loaded[i]},
                              {game::kReloadReserve, a.reserve[i]},
                              // The slot's index, from 0, as the client files it.
                              {game::kWeaponSlotId, static_cast<int32_t>(i)},
                              {game::kWeaponTypeId, *type}})),
            true);
}

void BattleRoom::OnAnimation(Actor& a, const Table& data) {
    // Only the animation keys go on, each with its own type.
    Table relay;
    bool bad = false;
    // The pointer argument only names the type T and is never read. A missing key is skipped,
    // while one of the wrong type spoils the whole event. Keys not listed below are dropped
    // without complaint.
    auto copy = [&]<class T>(uint8_t k, T*) {
        const Value* v = data.Find(k);
        if (!v)
            return;
        if (const T* typed = v->If<T>())
            relay.Set(k, *typed);
        else
            bad = true;
    };
    copy(key::kIndex, static_cast<int32_t*>(nullptr));
    copy(key::kTauntId, static_cast<int32_t*>(nullptr));
    copy(key::kTimeStamp, static_cast<int64_t*>(nullptr));
    copy(key::kAnimationKey, static_cast<uint8_t*>(nullptr));
    copy(key::kAnimationState, static_cast<uint8_t*>(nullptr));
    if (bad || relay.Empty()) {
        Garbage(a, ev::kAnimationEvent, "malformed animation");
        return;
    }
    if (const int32_t* taunt = relay.GetIf<int32_t>(key::kTauntId);
        taunt && !TauntAllowed(a, *taunt)) {
        Refuse(a, ev::kAnimationEvent, "taunt not owned, or cooling down");
        return;
    }
    // The last state is remembered for Snapshot, so a player who joins later sees it. A taunt
    // passes and is not kept. The weapon index, from 1, is added to the stored copy but not to
    // what goes to the others now.
    if (!relay.Contains(key::kTauntId)) {
        Table state = relay;
        state.Set(key::kWeaponIndex, static_cast<int32_t>(a.slot + 1));
        a.animation = std::move(state);
    }
    SendAll(Event(ev::kAnimationEvent, a.number, Value(std::move(relay))), true, a.number);
}

void BattleRoom::OnGrenade(Actor& a) {
    if (!a.alive || !a.profile.grenade || a.profile.grenades <= 0) {
        Refuse(a, ev::kLaunchGrenade, "no grenade");
        return;
    }
    // The grenade is paid for here, at the throw. The shot record that follows in OnShot must
    // claim this throw and takes no further grenade.
    --a.profile.grenades;
    ++a.grenadesUsed;
    Launch(a, *a.profile.grenade);
    SendAll(Event(ev::kLaunchGrenade, a.number, Value(Table{})), true, a.number);
}

// [SECTION] shots

void BattleRoom::Place(Actor& a, const glm::vec3& at) {
    a.position = at;
    // The trail is a ring: the oldest entry is overwritten, and trailNext then points one past the
    // newest. RecentPlaces counts back from it, so positions should change through here and not by
    // assignment.
    a.trail[a.trailNext] = {Now(), at};
    a.trailNext = (a.trailNext + 1) % a.trail.size();
}

// Collects where the actor was during the last rewindMs, the present place first, and returns how
// many entries of out are filled. The result is at least 1.
size_t BattleRoom::RecentPlaces(const Actor& a, int64_t rewindMs,
                                std::array<glm::vec3, kTrailLength + 1>& out) const {
    out[0] = a.position;
    size_t count = 1;
    // Each place holds from its time until the next one's; newest first,
    // back to the place that held at the rewind's start.
    const int64_t since = Now() - rewindMs;
    const size_t n = a.trail.size();
    // Walks pairs of neighbours from the newest back. With the window starting at 1000 and places
    // set at 900, 1050 and 1200, those of 1050 and 900 are added: the one from 900 still held
    // until 1050. An unused entry ends the walk. Adding n keeps the unsigned index from dropping
    // below zero.
    for (size_t k = 1; k < n; ++k) {
        const Actor::Placed& newer = a.trail[(a.trailNext + n - k) % n];
        const Actor::Placed& p = a.trail[(a.trailNext + n - k - 1) % n];
        if (newer.ms <= since || p.ms == Actor::Placed{}.ms)
            break;
        out[count++] = p.position;
    }
    return count;
}

// Tries the recent places of both sides against each other, newest first, and accepts the first
// pair that is near enough and in sight. Struck needs one such pair; Hidden means some pair was in
// reach but none had clear sight. distance is written for Struck only.
BattleRoom::Strike BattleRoom::Reachable(const Actor* shooter, const glm::vec3& blowAt,
                                         const Actor& victim, float reach, float* distance) const {
    std::array<glm::vec3, kTrailLength + 1> from{}, to{};
    // Without a shooter the blow comes from one fixed point, and only the victim is rewound. With
    // one, his own recent places replace blowAt.
    size_t froms = 1;
    from[0] = blowAt;
    const int64_t rewind = ShotRewindMs(shooter);
    if (shooter)
        froms = RecentPlaces(*shooter, rewind, from);
    const size_t tos = RecentPlaces(victim, rewind, to);
    const glm::vec3 eyeUp(0, shooter ? kEyeHeight : 0.3f, 0);
    Strike strike = Strike::OutOfReach;
    for (size_t i = 0; i < froms; ++i)
        for (size_t j = 0; j < tos; ++j) {
            const float d = glm::distance(from[i], to[j]);
            if (d > reach)
                continue;
            if (!ClearSight(from[i] + eyeUp, to[j] + glm::vec3(0, kChestHeight, 0))) {
                strike = Strike::Hidden;
                continue;
            }
            *distance = d;
            return Strike::Struck;
        }
    return strike;
}

int64_t BattleRoom::ShotRewindMs(const Actor* shooter) const {
    // The ping is the client's own report, so it is clamped: a negative one adds nothing and a
    // huge one adds no more than the limit.
    return kShotRewindMs +
           (shooter ? std::clamp<int64_t>(shooter->pingMs, 0, kMaxShotRewindPingMs) : 0);
}

// Compares the point with a head-high band above each recent place of the victim: from the top of
// the body to one head's height above it, and close to his axis, widened by a slack. One fitting
// place is enough.
bool BattleRoom::ByTheHead(const Actor& shooter, const Actor& victim,
                           const glm::vec3& point) const {
    std::array<glm::vec3, kTrailLength + 1> places{};
    const size_t n = RecentPlaces(victim, ShotRewindMs(&shooter), places);
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3 gap = point - places[i];
        if (gap.y >= kBodyHeight - kZoneSlack &&
            gap.y <= kBodyHeight + 2 * kHeadRadius + kZoneSlack &&
            std::hypot(gap.x, gap.z) <= kHeadRadius + 2 * kZoneSlack)
            return true;
    }
    return false;
}

const WeaponStats* BattleRoom::Held(const Actor& a) const {
    return a.slot < a.profile.weapons.size() ? &a.profile.weapons[a.slot] : nullptr;
}

// Finds a weapon by type wherever the actor carries it, while Held looks at the one in hand. A
// slot is written only on success. The pointer leads into his profile and is lost when the weapon
// list is replaced, as OnSpawn does.
const WeaponStats* BattleRoom::Owned(const Actor& a, uint8_t type, size_t* slot) const {
    for (size_t i = 0; i < a.profile.weapons.size(); ++i)
        if (a.profile.weapons[i].type == type) {
            if (slot)
                *slot = i;
            return &a.profile.weapons[i];
        }
    if (type == weapon::kGrenade && a.profile.grenade) {
        if (slot)
            *slot = a.profile.weapons.size();
        return &*a.profile.grenade;
    }
    return nullptr;
}

// Handles a shot in stages: read it, decide whether it is a launch, a direct shot or a blow, check
// the weapon, check the targets, and only then charge ammunition and deal damage. A refusal in the
// checks returns before anyone is hurt.
void BattleRoom::OnShot(Actor& a, const Table& data) {
    std::string why;
    auto in = ReadShot(data, &why);
    if (!in) {
        Garbage(a, ev::kShot, why);
        return;
    }
    if (!a.alive || paused_) {
        Refuse(a, ev::kShot, "the shooter is not in play");
        return;
    }
    // One soldier is struck once per pellet, however often the record names him.
    const bool clawing = ZombieMode() && a.zombieKind != zombie::kHuman;
    // Surplus mentions are cut and reported, but the shot itself goes on with what remains. A
    // zombie's blow counts as a single pellet.
    if (const size_t dropped = KeepOncePerPellet(*in, clawing ? 1 : PelletsOf(in->weaponType)))
        Refuse(a, ev::kShot,
               "a target named more often than the shot has pellets (" + std::to_string(dropped) +
                   " dropped)");
    if (clawing) {
        ZombieAttack(a, *in);
        return;
    }
    if (in->weaponType >= kFirstPlacedType && in->weaponType <= kLastPlacedType) {
        OnPlacedItemShot(a, *in);
        return;
    }
    const int64_t now = Now();
    // A projectile blows where it is, in a shot of its launch stamp.
    const bool explosive =
        in->weaponType == weapon::kRocketLauncher || in->weaponType == weapon::kGrenadeLauncher ||
        in->weaponType == weapon::kBombLauncher || in->weaponType == weapon::kGrenade;
    // A blow is either declared as one or recognised: an explosive's plain shot whose stamp
    // matches an item kept from its launch. An explosive shot with an unknown stamp is handled as
    // fired from the hand.
    const bool blow = in->launchMode == kLaunchBlow ||
                      (explosive && in->launchMode == kLaunchShot && FindItem(a, in->timeStamp));
    size_t slot = 0;
    const WeaponStats* weapon = nullptr;
    if (blow) {
        // A projectile's blow: the player must have launched one of that kind.
        weapon = Owned(a, in->weaponType, &slot);
        // The weapon is tested first, because TakeProjectile needs it and must not be asked for a
        // kind the player does not own or that does not explode.
        if (!weapon || !weapon->Explosive() || !TakeProjectile(a, *weapon, in->origin)) {
            Refuse(a, ev::kShot, "no live projectile of that kind could blow there");
            return;
        }
        // It has blown, so it must not be shown to players who join from now on.
        a.items.erase(static_cast<uint32_t>(in->timeStamp));
        // The server, not the shooter, finds who the blast reaches.
        std::erase_if(in->targets, [](const ShotTargetIn& t) { return t.Type() == kTargetPlayer; });
        for (Actor* victim : BlastVictims(a, *weapon, in->origin))
            in->targets.push_back({victim->number, 0, kTargetPlayer});
    } else {
        weapon = in->weaponType == weapon::kGrenade ? Owned(a, weapon::kGrenade, &slot) : Held(a);
        slot = in->weaponType == weapon::kGrenade ? a.profile.weapons.size() : a.slot;
        if (!weapon || weapon->type != in->weaponType) {
            Refuse(a, ev::kShot, "weapon not in hand");
            return;
        }
        if (in->weaponType == weapon::kGrenade) {
            // A grenade's record follows its throw (event 60), which counted
            // it; it names the flight and hurts nobody until it blows.
            if (in->launchMode != kLaunchLaunch || !in->landingTimeStamp ||
                !ClaimThrow(a, *weapon)) {
                Refuse(a, ev::kShot, "a grenade shot without a throw");
                return;
            }
        } else {
            // Pace, then readiness after a reload or weapon change, then rounds. Nothing is
            // charged yet, as the target check below can still refuse the shot.
            if (BeforeItsPace(a.nextShotDueMs[slot], now, weapon->intervalMs) ||
                now < a.readyAfterMs) {
                Refuse(a, ev::kShot, "faster than the weapon fires");
                return;
            }
            if (!weapon->Melee() && a.loaded[slot] <= 0) {
                Refuse(a, ev::kShot, "empty magazine");
                return;
            }
        }
    }
    // Every player target in reach must be in sight; one beyond it is not struck.
    std::vector<Actor*> victims(in->targets.size(), nullptr);
    std::vector<float> distances(in->targets.size(), 0);
    for (size_t i = 0; i < in->targets.size(); ++i) {
        const ShotTargetIn& target = in->targets[i];
        if (target.Type() != kTargetPlayer)
            continue;
        Actor* victim = Find(target.targetId);
        if (!victim || !victim->alive || victim->number == a.number)
            continue;
        const float reach = blow ? static_cast<float>(weapon->radius) + kRangeSlack
                                 : static_cast<float>(weapon->LongRange()) + kRangeSlack;
        float distance = 0;
        const Strike strike = Reachable(blow ? nullptr : &a, in->origin, *victim, reach, &distance);
        // A shot may well be fired at someone too far off: it flies, and hurts nobody.
        if (strike == Strike::OutOfReach)
            continue;
        // One hidden target refuses the whole shot, while one out of reach is only passed over.
        if (strike == Strike::Hidden) {
            Refuse(a, ev::kShot, "no line of sight to the target");
            return;
        }
        victims[i] = victim;
        distances[i] = distance;
    }
    // Reached when no check refused the shot, so a refused one costs neither a round nor a place
    // in the weapon's pace.
    if (!blow) {
        if (in->weaponType != weapon::kGrenade) {
            a.nextShotDueMs[slot] = NextDue(a.nextShotDueMs[slot], now, weapon->intervalMs);
            if (!weapon->Melee())
                --a.loaded[slot];
            if (in->launchMode == kLaunchLaunch && weapon->Explosive())
                Launch(a, *weapon);
        }
        // A joining player is shown it until it blows or its time is over.
        if (in->launchMode == kLaunchLaunch && weapon->Explosive() && in->landingTimeStamp) {
            // A bomb goes on lying after it lands, other projectiles do not. Landing at now + 800
            // with a life of 5000 keeps a bomb until now + 5800. The client's landing time is
            // capped first, so a far future stamp cannot keep an item for good.
            const int64_t lies =
                in->weaponType == weapon::kBombLauncher ? std::max<int64_t>(weapon->lifeMs, 0) : 0;
            KeepItem(a, *in, std::min(*in->landingTimeStamp, now + kMaxPlacedLifeMs) + lies);
        }
    }
    // Drawn once for the shot, so its targets are all struck critically or none is.
    const bool critical = Roll() * 100.0f < static_cast<float>(weapon->critPercent);
    std::vector<TargetDamage> damage(in->targets.size());
    struct Hit {
        Actor* victim;
        uint8_t zone;
    };
    std::vector<Hit> killed;
    for (size_t i = 0; i < victims.size(); ++i) {
        Actor* victim = victims[i];
        if (!victim)
            continue;
        // The zone is the client's word; the head's is checked against the body.
        ShotTargetIn& target = in->targets[i];
        if (target.Zone() == zone::kCabin && !blow && !ByTheHead(a, *victim, in->origin)) {
            Refuse(a, ev::kShot, "a head hit away from the head counts as a body hit");
            target.descriptor = static_cast<uint8_t>(target.descriptor & ~zone::kCabin);
        }
        // A teammate's entry in damage stays zero when friendly fire is off; the echo still names
        // him.
        if (TeamMode() && victim->team == a.team && !settings_.friendlyFire)
            continue;
        // Launched and thrown projectiles hurt only when they blow.
        if (weapon->Explosive() && !blow)
            continue;
        float amount;
        if (blow) {
            // Falls from full damage at the centre to half at the edge, and stays at half in the
            // slack beyond it. With a maximum of 80, a radius of 4 and a distance of 2 the factor
            // is 0.75 and the damage 60. The lower limit of 1 keeps a zero radius out of the
            // division.
            const float r = std::max(1.0f, static_cast<float>(weapon->radius));
            amount = static_cast<float>(weapon->bands[0].max) *
                     std::clamp(1.0f - 0.5f * distances[i] / r, 0.5f, 1.0f);
        } else {
            amount = static_cast<float>(DamageAt(*weapon, distances[i], Roll())) *
                     ZoneFactor(target.Zone());
        }
        if (critical)
            amount *= weapon->critMultiplier;
        int32_t total = std::max(0, static_cast<int32_t>(std::lround(amount)));
        // Energy absorbs at most half, and health takes the rest: 60 against 20 energy and 100
        // health takes 20 and 40. With no energy left, health takes the full 60. Both are capped
        // by what he has, so neither falls below zero.
        const int32_t toEnergy = std::min(victim->energy, total / 2);
        const int32_t toHealth = std::min(victim->health, total - toEnergy);
        victim->energy -= toEnergy;
        victim->health -= toHealth;
        // Counts what was really taken, without the surplus of a killing hit. Kill picks the
        // assistant from these sums.
        victim->damageBy[a.number] += toEnergy + toHealth;
        damage[i] = {static_cast<int16_t>(toHealth), static_cast<int16_t>(toEnergy)};
        if (victim->health <= 0)
            killed.push_back({victim, target.Zone()});
    }
    Actor::WeaponRound& record = a.weaponRound[weapon->id];
    record.type = weapon->type;
    record.systemName = weapon->systemName;
    // A projectile was counted as a shot when launched, so its blow adds none but can add a hit. A
    // shot scores one hit however many targets it struck.
    record.shots += blow ? 0 : 1;
    if (std::any_of(damage.begin(), damage.end(),
                    [](const TargetDamage& d) { return d.health > 0 || d.energy > 0; }))
        ++record.hits;
    // Goes out before the kills, so clients learn of the damage ahead of the death it caused.
    SendAll(Event(ev::kShot, a.number, Value(ShotEcho(*in, damage, critical))), true);
    if (killed.empty())
        return;
    // The direction comes as numbers centred on 127: 254 becomes 1, 127 becomes 0 and 0 becomes -1
    // after the division below.
    const glm::vec3 direction =
        glm::vec3(in->direction[0], in->direction[1], in->direction[2]) - glm::vec3(127.0f);
    // Several pellets can each find the same victim at zero health and list him more than once.
    // Kill clears alive, so this test lets the first entry through and skips the others.
    for (const Hit& hit : killed)
        if (hit.victim->alive)
            Kill(a, *hit.victim, in->weaponType, hit.zone, direction / 127.0f);
    SendScore();
}

// [SECTION] kills

void BattleRoom::Kill(Actor& killer, Actor& victim, uint8_t weaponType, uint8_t zone,
                      const glm::vec3& direction) {
    // Settles one death: statistics, rewards, team points, the event, the drop and the round
    // limit. The victim must still be marked alive when it is called, or the death would count
    // twice. The caller sends the score afterwards.
    const int64_t now = Now();
    victim.alive = false;
    victim.health = 0;
    victim.diedAtMs = now;
    // A dead player's bombs go without a blast.
    std::erase_if(victim.items,
                  [](const auto& entry) { return entry.second.type == weapon::kBombLauncher; });
    ++victim.deaths;
    ++killer.kills;
    size_t usedSlot = 0;
    Actor::WeaponRound* used = nullptr;
    // Looked up by type over everything he owns, because a projectile may kill after he has
    // switched weapons. If he no longer has that type, used stays null and only the weapon's own
    // statistics are skipped.
    if (const WeaponStats* w = Owned(killer, weaponType, &usedSlot)) {
        used = &killer.weaponRound[w->id];
        used->type = w->type;
        used->systemName = w->systemName;
        ++used->kills;
    }
    if (zone == zone::kCabin) {
        ++killer.headShots, ++victim.deathHeadShots;
        if (used)
            ++used->headShots;
    } else if (zone == zone::kEngine) {
        ++killer.nutsShots, ++victim.deathNutsShots;
        if (used)
            ++used->nutsShots;
    }
    std::vector<uint8_t> rewards{reward::kKill};
    if (zone == zone::kCabin)
        rewards.push_back(reward::kKillCabine);
    else if (zone == zone::kEngine)
        rewards.push_back(reward::kKillEngine);
    if (weaponType == weapon::kGrenade)
        rewards.push_back(reward::kKillGrenade);
    if (!firstBlood_) {
        firstBlood_ = true;
        rewards.push_back(reward::kKillFirstBlood);
    }
    // Revenge: the victim had been dominating the killer.
    if (victim.killsInRow[killer.number] >= kDominationKills) {
        rewards.push_back(reward::kKillRevenge);
        ++killer.revenges;
        InfoLine(notice::kRevenge, killer.profile.userId, victim.profile.userId);
    }
    victim.killsInRow.erase(killer.number);
    const int32_t inRow = ++killer.killsInRow[victim.number];
    if (inRow >= kDominationKills)
        killer.maxDomination = std::max(killer.maxDomination, inRow);
    // Equality, not at least: the reward and the notice come once, when the run reaches the limit.
    // Further kills only raise maxDomination above.
    if (inRow == kDominationKills) {
        rewards.push_back(reward::kKillDomination);
        ++killer.dominations;
        InfoLine(notice::kDomination, killer.profile.userId, victim.profile.userId);
    }
    // Series within the window, by hit zone when it repeats.
    killer.series = now - killer.lastKillMs < kKillSeriesWindowMs ? killer.series + 1 : 1;
    if (const uint8_t step = SeriesReward(killer.series); step != 255) {
        uint8_t base = reward::kKillX2;
        if (zone != zone::kBase && zone == killer.lastKillZone)
            base = zone == zone::kCabin ? reward::kKillX2Cabine : reward::kKillX2Engine;
        rewards.push_back(static_cast<uint8_t>(base + step));
    }
    killer.lastKillMs = now;
    killer.lastKillZone = zone;
    // The assistant: whoever else hurt the victim most in this life.
    int32_t assistant = -1, most = 0;
    // The comparison is strict, so on equal damage the first one found stays. Find leaves out
    // those who are gone, and makes the lookups below sound.
    for (const auto& [who, amount] : victim.damageBy)
        if (who != killer.number && amount > most && Find(who))
            assistant = who, most = amount;
    if (assistant != -1) {
        // Listed among the killer's rewards so the event shows it, but the points go to the
        // assistant. The loop below therefore skips this kind when it pays the killer.
        rewards.push_back(reward::kKillAssist);
        Find(assistant)->points += RewardCost(reward::kKillAssist);
        ++Find(assistant)->assists;
    }
    for (uint8_t r : rewards)
        if (r != reward::kKillAssist)
            killer.points += RewardCost(r);
    victim.damageBy.clear();
    // Killing a teammate brings the team no point, though it does count among the killer's own
    // kills.
    if (KillsScoreTeams() && killer.team != victim.team && (killer.team == 1 || killer.team == 2))
        ++teamPoints_[killer.team];
    Table kill{
        {key::kTargetId, victim.number},
        {key::kWeaponType, weaponType},
        {key::kTargetTypeDescriptor, zone},
        {key::kHealthDamage, killer.health},
        {key::kEnergyDamage, killer.energy},
        {key::kPlayerLevel, static_cast<int16_t>(std::clamp(killer.profile.level, 1, 32767))},
        {key::kKillAssist, assistant},
        {key::kPoint, PointTable(direction)},
        {key::kKillType, rt::ByteArray(rewards)}};
    SendAll(Event(ev::kKillPlayer, killer.number, Value(std::move(kill))), true);
    // The weapon in hand falls where the victim stood.
    if (const WeaponStats* held = Held(victim); held && !held->Melee() && !ZombieMode())
        Drop(*held, victim.position, now + kDropLifeMs, -1);
    ModesOnDeath(victim);
    // The frag limit ends the round: a player's kills, or a team's points.
    if (KillsScoreTeams())
        CheckTeamLimit(settings_.fragLimit);
    else if (!TeamMode() && killer.kills >= settings_.fragLimit)
        nextStartMs_ = -1;  // ends at the next tick, after the score goes out
}

// Asks for the end of the round by setting nextStartMs_ to -1, which Tick reads. It must not do so
// during the pause, when the same field holds the start of the next round and -1 would begin it at
// once.
void BattleRoom::CheckTeamLimit(int32_t limit) {
    if (!paused_ && (teamPoints_[1] >= limit || teamPoints_[2] >= limit))
        nextStartMs_ = -1;
}

void BattleRoom::SendScore() {
    SendAll(Event(ev::kUpdateScore, 0, Value(ScoreTable())), true);
}

// [SECTION] rounds

void BattleRoom::Tick() {
    // Drives everything that depends on time. Gates, drops, votes, notices and returning kits go
    // on during the pause between rounds, while the mode's own tick runs only in play. A round
    // ends here and not inside a shot, so the shot's events are complete by then.
    const int64_t now = Now();
    GatesTick();
    DropsTick();
    VoteTick();
    NoticesTick();
    if (!paused_)
        ModesTick();
    for (Item& item : items_) {
        if (item.present || now < item.backAtMs)
            continue;
        item.present = true;
        SendAll(Event(ev::kSpawnItem, 0, Value(ItemTable(item))), true);
    }
    if (!paused_) {
        // The limit is in minutes: 10 gives 600000 ms after startMs_. The other way to end is the
        // -1 left by a kill or team limit.
        if (nextStartMs_ == -1 || now >= startMs_ + settings_.timeLimit * int64_t{60000})
            TimeOver();
        return;
    }
    if (now >= nextStartMs_)
        NewGame();
}

void BattleRoom::TimeOver() {
    const int64_t now = Now();
    // From here on spawns and shots are refused. The new start time also replaces a -1, which Tick
    // would otherwise take for the time of the next round.
    paused_ = true;
    nextStartMs_ = now + intermissionMs_;
    // Places: by points, then kills, then who joined first. Only who played
    // the round: one who never spawned in it (still on the last round's
    // results, say) earns nothing of its end.
    std::vector<Actor*> order;
    for (auto& [n, a] : actors_)
        if (a.team >= 0 && a.spawnedOnce)
            order.push_back(&a);
    // Sorts downwards, and being stable it keeps the order of actors_ between players equal in
    // both points and kills.
    std::stable_sort(order.begin(), order.end(), [](const Actor* x, const Actor* y) {
        return std::tie(x->points, x->kills) > std::tie(y->points, y->kills);
    });
    int16_t winner = 0;
    // Added before the teams are compared, so the mode's winner can tip a draw: 3 to 3 becomes 4
    // to 3.
    if (const int16_t team = ModesWinner(); team == 1 || team == 2)
        ++teamPoints_[team];
    if (TeamMode()) {
        winner = teamPoints_[1] > teamPoints_[2] ? 1 : teamPoints_[2] > teamPoints_[1] ? 2 : 0;
        if (winner)
            ++teamWins_[winner];
    }
    std::map<int32_t, std::vector<uint8_t>> rewards;
    int32_t place[3] = {0, 0, 0};
    // place[0] counts the free-for-all, place[1] and place[2] each team by itself. The second best
    // of the winning team gets 100 for the round, 200 for the win and 120 for his place, 420 in
    // all. In a draw the teams get just the 100.
    for (Actor* a : order) {
        auto& r = rewards[a->number];
        r.push_back(reward::kEndRound);
        if (!TeamMode()) {
            if (place[0] < 8)
                r.push_back(static_cast<uint8_t>(reward::kEnd1stDM + place[0]));
            ++place[0];
        } else if (a->team == 1 || a->team == 2) {
            const int32_t p = place[a->team]++;
            if (winner == a->team) {
                r.push_back(reward::kEndTeamWin);
                if (p < 5)
                    r.push_back(static_cast<uint8_t>(reward::kEnd1stTeamWin + p));
            } else if (winner != 0 && p < 5) {
                r.push_back(static_cast<uint8_t>(reward::kEnd1stTeamLose + p));
            }
        }
        // Paid after the order is fixed, so these points cannot change the places. They do count
        // in the experience and money below: 420 points bring 42 money.
        for (uint8_t kind : r)
            a->points += RewardCost(kind);
    }
    Table rewardData;
    for (Actor* a : order) {
        const int32_t exp = a->points;
        const int32_t money = a->points / 10;
        // Keyed by user id, unlike the score rows, which are keyed by actor number.
        rewardData.Set(static_cast<int32_t>(a->profile.userId),
                       Table{{key::kAuthId, static_cast<int32_t>(a->profile.userId)},
                             {key::kExperienceActors, static_cast<float>(exp)},
                             {key::kPoint, static_cast<float>(a->points)},
                             {key::kRewardBank, money},
                             {key::kRewardChests, false},
                             {key::kRewardActors, rt::ByteArray(rewards[a->number])}});
    }
    Table over{{key::kStartTime, nextStartMs_}};
    if (TeamMode())
        over.Set(key::kTotalTeamWin, rt::Int16Array{teamWins_[1], teamWins_[2]});
    over.Set(key::kRewardData, std::move(rewardData));
    // Sent after the end rewards, so the final table includes them, and before the players are
    // marked dead, so the living still show their place and health.
    SendScore();
    SendAll(Event(ev::kTimeOver, 0, Value(std::move(over))), true);
    if (ZombieMode())
        ZombiePhase(zombie::kEnd);
    for (auto& [n, a] : actors_)
        a.alive = false;
    if (!host_.results)
        return;
    // Guests earn nothing that is kept.
    for (size_t k = 0; k < order.size(); ++k) {
        Actor* a = order[k];
        if (a->profile.guest)
            continue;
        // A team round is won or lost by the team (a draw is neither); a
        // free-for-all by the first place.
        const bool won = TeamMode() ? winner != 0 && winner == a->team : k == 0;
        const bool lost = TeamMode() ? winner != 0 && winner != a->team : k != 0;
        host_.results(a->profile.userId, round_, RoundSave(*a, won, lost));
    }
}

void BattleRoom::NewGame() {
    paused_ = false;
    // Takes the time already announced by TimeOver and not the present one, which may be a little
    // later, so the clients' clock and the server's agree. nextStartMs_ then goes to 0, which
    // requests nothing.
    startMs_ = nextStartMs_;
    nextStartMs_ = 0;
    ++round_;
    firstBlood_ = false;
    teamPoints_[1] = teamPoints_[2] = 0;
    ResetModes();
    InitDrops();
    vote_.running = false;
    vote_.votes.clear();
    for (auto& [n, a] : actors_) {
        // Zombie mode deals the sides anew, so the kind and team are taken back until the next
        // spawn. In other modes the team is kept, and OnSpawn puts a player of team 1 or 2 back in
        // it.
        if (ZombieMode()) {
            a.zombieKind = zombie::kHuman;
            a.team = -1;
        }
        a.kills = a.deaths = a.points = a.dominations = 0;
        a.weaponRound.clear();
        a.headShots = a.nutsShots = a.deathHeadShots = a.deathNutsShots = 0;
        a.assists = a.revenges = a.maxDomination = a.grenadesUsed = 0;
        a.killsInRow.clear();
        a.damageBy.clear();
        a.alive = false;
        // Lifts the respawn delay for the first spawn, and leaves him out of the next results
        // unless he spawns again.
        a.spawnedOnce = false;
    }
    for (Item& item : items_)
        item.backAtMs = std::min(item.backAtMs, startMs_);
    SendAll(Event(ev::kNewGame, 0, Value(Table{{key::kStartTime, startMs_}})), true);
}

}  // namespace backend::battle
