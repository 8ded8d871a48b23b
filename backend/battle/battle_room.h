#pragma once
// One battle room, authoritative over what happens in it: who is in which
// team, where and when a player spawns, health and armour from the shot
// records it checks (the weapon in hand, its rate of fire and reach, a
// line of sight on the map), kills with their rewards and series, score and
// team points, the round's end with its results, and the next round.
//
// The room sends through its host (the battle server) and reads time from
// it; random draws (spawn spots, damage within a band, critical hits) come
// from the room's own seeded generator, so one seed replays one battle.
//
// Rules the protocol leaves to the server:
// - A hit's damage reaches every player in the server's echo of the shot
//   (event 97, damage per target under 92 and 93); the impact event stays
//   for status effects.
// - Armour takes half of each hit while it lasts, health the rest.
// - A shot that fails a check (weapon not in hand, too fast, out of reach,
//   no line of sight, no such projectile) is dropped whole: nobody hears
//   it, nothing changes, the refusal is logged.
// - The next round starts at the time the time-over event names (95), and
//   the new-game event carries that same time.
// Not thread-safe: the battle server calls it under its lock.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <glm/vec3.hpp>

#include "backend/battle/battle_map.h"
#include "backend/battle/battle_protocol.h"
#include "backend/battle/battle_tables.h"
#include "backend/battle/room_modes.h"
#include "backend/battle/room_tables.h"
#include "backend/battle/weapon_rules.h"
#include "engine/realtime/host.h"
#include "engine/realtime/value.h"

namespace backend::battle {

// A connection: the listed server, the transport and the host's peer id.
using PeerKey = std::tuple<size_t, engine::realtime::TransportKind, engine::realtime::PeerId>;

// What the room needs of its server.
struct RoomHost {
    std::function<void(std::span<const PeerKey> to, const engine::realtime::EventData& event,
                       bool reliable)>
        send;
    std::function<int64_t()> nowMs;
    // A player's round results as a save table (the game-logic server credits
    // the store and pushes it to the player); the round tells one round's
    // save from a repeat of it.
    std::function<void(uint32_t userId, int32_t round, engine::realtime::Table save)> results;
    std::function<void(uint32_t userId, uint8_t code, const std::string& why)> refuse;
    // After a refusal of what no client of the protocol sends.
    std::function<void()> garbage;
    // The catalogue's weapon of a type, for the weapons a map lays out.
    std::function<std::optional<WeaponStats>(uint8_t type)> weaponOfType;
};

// Who a player is, read from the store when the player joins.
// How a player's soldier moves; every client reads it from the actor's info
// (its control loop has nothing to run on without it). Speeds in units per
// second, the walk as fast as the bots go on foot.
struct ActorMovement {
    float speed = 5.0f;
    float runSpeed = 8.0f;
    float crouchSpeed = 2.5f;
    float jump = 2.0f;
    float strafeCoefficient = 1.0f;
    int32_t stunningMs = 500;
    float acceleration = 360.0f;
    float decceleration = 100.0f;
    float airAccelerationCoefficient = 0.1f;
};

struct ActorProfile {
    uint32_t userId = 0;
    std::string name;
    int32_t level = 1;
    bool premium = false;
    bool guest = false;
    std::vector<WeaponStats> weapons;  // slot 1, 2, 3
    std::optional<WeaponStats> grenade;
    int32_t grenades = 0;
    std::vector<int32_t> taunts;  // taunt ids the player may use
    ActorMovement movement;
};

// Points of each reward kind; sent to the clients with the room's game
// parameters and used for score, experience (one per point) and soft
// currency (one per ten points).
const std::vector<std::pair<uint8_t, int32_t>>& RewardCosts();
int32_t RewardCost(uint8_t kind);

inline constexpr int32_t kSpawnHealth = 100;
inline constexpr int32_t kSpawnEnergy = 100;
inline constexpr int64_t kKillSeriesWindowMs = 10000;
inline constexpr int32_t kDominationKills = 3;
// Eye and chest heights above a soldier's feet for the sight test.
inline constexpr float kEyeHeight = 1.6f;
inline constexpr float kChestHeight = 1.0f;
// A shot is judged against where its target and its shooter stood up to
// this long ago as well as now: the shooter aimed at what his screen showed,
// which plays the others 400 ms behind the server's time...
inline constexpr int64_t kShotRewindMs = 500;
// ...and which reached the server his round trip later, his own frames
// included: a slow machine stretches both. The rewind adds the ping his
// moves report, up to this much.
inline constexpr int64_t kMaxShotRewindPingMs = 1000;
// A soldier's hit colliders as the clients build them: a body capsule this
// tall from the feet, a head sphere on top. A claimed head hit must lie by
// the head of a place within the rewind, with slack for the pose; else it
// counts as a body hit.
inline constexpr float kBodyHeight = 5.6f;
inline constexpr float kHeadRadius = 0.7f;
inline constexpr float kZoneSlack = 1.0f;
inline constexpr size_t kTrailLength = 16;
// Moves, when the room checks them: a soldier earns way at his top speed on
// foot (the actor info's, with his weapon's bonus) times the tolerance, and
// holds at most kMoveBurstMs of it plus a hit's push and some slack, so that
// moves a trip delayed and then bunched still pass; each move spends its
// length (rises count, falls are free) and must end over the map's ground
// within its bounds. A move past that is not relayed and its sender is told
// his last sound place (at most every kCorrectEveryMs, never in the first
// kSpawnGraceMs of a life, when a move may be older than the spawn).
inline constexpr float kMoveTolerance = 1.5f;
inline constexpr int64_t kMoveBurstMs = 1000;
inline constexpr float kPushReach = 6.0f;
inline constexpr float kMoveSlack = 2.0f;
inline constexpr int64_t kCorrectEveryMs = 250;
inline constexpr int64_t kSpawnGraceMs = 1000;
// Map kits: taken within this reach of a soldier's feet, back after the delay.
inline constexpr float kPickReach = 1.5f;
inline constexpr int64_t kKitRespawnMs = 20000;
inline constexpr int32_t kKitHealth = 50;
inline constexpr int32_t kKitArmour = 50;

class BattleRoom {
public:
    BattleRoom(RoomSettings settings, GameParameters game, std::shared_ptr<const BattleMap> map,
               uint32_t seed, RoomHost host);

    const RoomSettings& Settings() const { return settings_; }
    int16_t Online() const { return static_cast<int16_t>(actors_.size()); }
    bool Empty() const { return actors_.empty(); }
    bool HasUser(uint32_t userId) const;

    // [SECTION] Membership
    // The new actor's number. The properties are the player's own, without
    // the session key.
    int32_t Add(const PeerKey& peer, ActorProfile profile, engine::realtime::Table properties);
    // The join answer's parameters: 254 actor, 248 settings, 249 actors.
    engine::realtime::Table JoinAnswer(int32_t actor) const;
    void Remove(int32_t actor);

    // [SECTION] Play
    void OnEvent(int32_t actor, uint8_t code, const engine::realtime::Value* data, bool reliable);
    void Tick();

    // [SECTION] Read-outs
    bool Paused() const { return paused_; }
    int64_t StartTimeMs() const { return startMs_; }
    int32_t Round() const { return round_; }
    std::vector<uint32_t> Users() const;
    struct ActorView {
        int32_t number = 0;
        uint32_t userId = 0;
        int16_t team = -1;
        bool alive = false;
        int32_t health = 0, energy = 0;
        int32_t kills = 0, deaths = 0, points = 0;
        glm::vec3 position{0};
    };
    std::vector<ActorView> Actors() const;
    std::pair<int32_t, int32_t> TeamPoints() const { return {teamPoints_[1], teamPoints_[2]}; }
    // Where the escort machine stands, when the room has one.
    std::optional<glm::vec3> EscortMachine() const {
        return escort_ ? std::optional<glm::vec3>(escort_->Position()) : std::nullopt;
    }
    // Bit i: the map's gate i stands (partly) open.
    uint64_t OpenGates() const { return openGates_; }
    // Players a vote has kicked, for the server to take out of the room;
    // each is handed out once.
    std::vector<int32_t> TakeKicked();
    bool IsKicked(uint32_t userId) const;

private:
    struct Actor {
        int32_t number = 0;
        PeerKey peer;
        ActorProfile profile;
        engine::realtime::Table properties;
        bool ready = false;
        int16_t team = -1;
        bool alive = false;
        int32_t health = 0;
        int32_t energy = 0;
        glm::vec3 position{0};
        // The places it stood lately, oldest overwritten first.
        struct Placed {
            int64_t ms = INT64_MIN / 2;
            glm::vec3 position{0};
        };
        std::array<Placed, kTrailLength> trail{};
        size_t trailNext = 0;
        float moveCredit = 0;  // the way he may still go, and when it was reckoned
        int64_t creditAtMs = 0;
        int64_t spawnedAtMs = 0;
        int64_t correctedAtMs = INT64_MIN / 2;
        float pitch = 0, yaw = 0;
        // The ground under a flag bearer in the air, as his last move told it.
        std::optional<float> groundBelow;
        size_t slot = 0;
        std::vector<int64_t> nextShotDueMs;  // per slot (the grenade last)
        std::vector<int32_t> loaded, reserve;
        std::vector<WeaponStats> loadout;     // the weapons a spawn hands back
        std::vector<Projectile> projectiles;  // launched, not yet blown
        std::map<int64_t, LiveItem> items;    // by the low 32 bits of the launch stamp
        int64_t readyAfterMs = 0;             // reload or change in progress
        int64_t diedAtMs = 0;
        bool spawnedOnce = false;
        int32_t kills = 0, deaths = 0, points = 0, dominations = 0;
        int64_t lastKillMs = INT64_MIN / 2;
        int32_t series = 0;
        uint8_t lastKillZone = 0;
        std::map<int32_t, int32_t> damageBy;    // this life
        std::map<int32_t, int32_t> killsInRow;  // over each victim
        std::optional<engine::realtime::Table> animation;
        uint8_t zombieKind = 0;
        int64_t lastActiveMs = 0;
        bool idleNoticed = false;
        int64_t pingNoticeMs = INT64_MIN / 2;
        int64_t pingMs = 0;  // the last his moves reported
        int64_t lastChatMs = INT64_MIN / 2;
        std::map<int32_t, int64_t> tauntAtMs;
        // The round's figures the save carries.
        struct WeaponRound {
            uint8_t type = 0;
            std::string systemName;
            int32_t kills = 0, headShots = 0, nutsShots = 0, shots = 0, hits = 0;
        };
        std::map<int32_t, WeaponRound> weaponRound;  // by weapon id
        int32_t headShots = 0, nutsShots = 0, deathHeadShots = 0, deathNutsShots = 0;
        int32_t assists = 0, revenges = 0, maxDomination = 0, grenadesUsed = 0;
        int64_t joinedAtMs = 0;
    };

    Actor* Find(int32_t actor);
    const WeaponStats* Held(const Actor& a) const;
    const WeaponStats* Owned(const Actor& a, uint8_t type, size_t* slot) const;
    bool TeamMode() const;
    int64_t Now() const { return host_.nowMs(); }
    float Roll() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random_); }

    void Refuse(const Actor& a, uint8_t code, const std::string& why);
    // A refusal of what no client of the protocol sends.
    void Garbage(const Actor& a, uint8_t code, const std::string& why);
    void SendAll(const engine::realtime::EventData& event, bool reliable, int32_t except = 0);
    void SendTo(const Actor& a, const engine::realtime::EventData& event, bool reliable);
    engine::realtime::EventData Event(uint8_t code, int32_t actor,
                                      std::optional<engine::realtime::Value> data) const;
    void RebuildAudience();

    engine::realtime::Table ActorTable(const Actor& a, bool own) const;
    engine::realtime::Table ScoreRow(const Actor& a) const;
    engine::realtime::Table ScoreTable() const;
    engine::realtime::Table Snapshot(const Actor& a) const;

    void OnGameState(Actor& a);
    void OnSpawn(Actor& a, const engine::realtime::Table& data);
    void OnMove(Actor& a, const engine::realtime::Table& data, bool reliable);
    // Whether a move to `to` is one the soldier can make; why not.
    // Spends the way on success.
    bool SoundMove(Actor& a, const glm::vec3& to, const char** why);
    float TopSpeed(const Actor& a) const;
    void OnShot(Actor& a, const engine::realtime::Table& data);
    void OnChangeWeapon(Actor& a, const engine::realtime::Table& data);
    static engine::realtime::Table ShotAssistTable();
    void OnReload(Actor& a, const engine::realtime::Table& data);
    void OnAnimation(Actor& a, const engine::realtime::Table& data);
    void OnGrenade(Actor& a);

    void Kill(Actor& killer, Actor& victim, uint8_t weaponType, uint8_t zone,
              const glm::vec3& direction);
    bool KillsScoreTeams() const { return settings_.mode == mode::kTeamDeathmatch; }
    void CheckTeamLimit(int32_t limit);
    void Active(Actor& a) {
        a.lastActiveMs = Now();
        a.idleNoticed = false;
    }

    // [SECTION] Modes (modes_*.cpp)
    void InitModes();
    void ResetModes();
    void ModesTick();
    void ModesOnMove(Actor& a);
    void ModesOnDeath(Actor& victim);  // before the victim leaves or after it dies
    void ModesSnapshot(engine::realtime::Table& snapshot) const;
    int16_t ModesWinner() const;  // a team the mode names at the time over, or 0
    void FlagTouch(Actor& a);
    void FlagEvent(const RoomFlag& f, int16_t type);
    engine::realtime::Table FlagTable(const RoomFlag& f, bool snapshot) const;
    void FlagsTick();
    void PointsTick();
    engine::realtime::Table CapturePointTable(const RoomPoint& p, bool snapshot) const;
    void EscortTick();
    engine::realtime::Table MachineTable() const;
    void EscortEvent(uint8_t type);
    bool ZombieMode() const { return settings_.mode == mode::kZombie; }
    void ZombieTick();
    void ZombiePhase(uint8_t phase);
    void MakeZombie(Actor& a, uint8_t kind, int32_t infector);
    engine::realtime::Table ZombieTable(const Actor& a) const;
    bool ZombieAttack(Actor& a, const ShotIn& shot);

    // [SECTION] Gates (room_gates.cpp)
    void GatesTick();
    bool ClearSight(const glm::vec3& from, const glm::vec3& to) const;
    // Moves the actor and keeps the place in its trail.
    void Place(Actor& a, const glm::vec3& at);
    // Where the actor stands and the places of its trail within the rewind;
    // the count filled.
    size_t RecentPlaces(const Actor& a, int64_t rewindMs,
                        std::array<glm::vec3, kTrailLength + 1>& out) const;
    // Whether a shot by `shooter` (or a blow at `blowAt` when null) with
    // `reach` can have struck the victim, from and at places within the
    // rewind: struck (the distance set), only out of sight, or out of reach.
    enum class Strike { Struck, Hidden, OutOfReach };
    Strike Reachable(const Actor* shooter, const glm::vec3& blowAt, const Actor& victim,
                     float reach, float* distance) const;
    // How far back a shot by `shooter` (a blow when null) is judged.
    int64_t ShotRewindMs(const Actor* shooter) const;
    // Whether a hit at `point` by `shooter` can be on the victim's head.
    bool ByTheHead(const Actor& shooter, const Actor& victim, const glm::vec3& point) const;

    // [SECTION] Drops and projectiles (room_drops.cpp)
    void InitDrops();
    void DropsTick();
    int32_t Drop(const WeaponStats& w, const glm::vec3& at, int64_t goneAtMs, int32_t spot);
    engine::realtime::Table DropTable(const DroppedWeapon& d) const;
    void OnPickWeapon(Actor& a, const engine::realtime::Table& data);
    void Launch(Actor& a, const WeaponStats& w);
    // Marks a thrown projectile of the weapon as named by its launch record;
    // false when every one already is.
    bool ClaimThrow(Actor& a, const WeaponStats& w);
    bool TakeProjectile(Actor& a, const WeaponStats& w, const glm::vec3& blowAt);
    std::vector<Actor*> BlastVictims(const Actor& shooter, const WeaponStats& w,
                                     const glm::vec3& at);

    // [SECTION] Live items (room_items.cpp)
    void OnPlacedItemShot(Actor& a, ShotIn& in);
    bool KeepItem(Actor& a, const ShotIn& in, int64_t endsAtMs);
    LiveItem* FindItem(Actor& a, int64_t stamp);
    void ItemsTick();
    engine::realtime::Table ItemsSnapshot(const Actor& a) const;

    // [SECTION] Talk (room_social.cpp)
    void OnKick(Actor& a, const engine::realtime::Table& data);
    void VoteTick();
    void EndVote(bool passed);
    void SendVote(bool start, std::optional<bool> result);
    void OnChat(Actor& a, const engine::realtime::Table& data);
    bool TauntAllowed(Actor& a, int32_t tauntId);
    void InfoLine(int32_t code, uint32_t first, uint32_t second);
    void Notice(Actor& a, uint8_t type);
    void NoticesTick();
    void SendScore();
    void TimeOver();
    // The save of a player's round: gains, statistics, rating, grenades used.
    engine::realtime::Table RoundSave(const Actor& a, bool won, bool lost) const;
    void NewGame();

    RoomSettings settings_;
    GameParameters game_;
    std::shared_ptr<const BattleMap> map_;
    RoomHost host_;
    std::mt19937 random_;
    std::map<int32_t, Actor> actors_;
    int32_t nextActor_ = 1;
    std::vector<PeerKey> audience_;  // every ready actor, in actor order
    std::vector<PeerKey> audienceBut_;
    struct Item {
        int32_t id = 0;
        uint8_t type = 0;
        glm::vec3 position{0};
        bool present = true;
        int64_t backAtMs = 0;
    };
    std::vector<Item> items_;
    engine::realtime::Table ItemTable(const Item& item) const;
    void TryPick(Actor& a);
    bool paused_ = false;
    int64_t startMs_ = 0;
    int64_t nextStartMs_ = 0;
    int32_t round_ = 1;
    bool firstBlood_ = false;
    int32_t teamPoints_[3] = {0, 0, 0};
    int16_t teamWins_[3] = {0, 0, 0};
    int32_t intermissionMs_ = 10000;
    ZombieConfig zombie_;
    uint8_t zombiePhase_ = zombie::kWaitForPlayers;
    int64_t zombiePhaseAtMs_ = 0;
    std::vector<RoomFlag> flags_;
    std::vector<RoomPoint> points_;
    int64_t pointsTickMs_ = 0;
    int64_t pointsScoreMs_ = 0;
    std::optional<RoomEscort> escort_;
    int64_t escortTickMs_ = 0;
    std::map<int32_t, DroppedWeapon> drops_;
    std::vector<RoomWeaponSpot> weaponSpots_;
    int32_t nextDrop_ = kFirstDropId;
    KickVote vote_;
    std::vector<int64_t> gateOpenMs_;  // how far each gate's leaf has opened
    uint64_t openGates_ = 0;
    int64_t gatesTickMs_ = 0;
    std::vector<int32_t> kickedActors_;
    std::vector<uint32_t> kickedUsers_;

    friend class BattleServers;
};

}  // namespace backend::battle
