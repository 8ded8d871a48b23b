#pragma once
// What a battle room keeps besides its players: the mode's state (flags,
// capture points, the zombie round, the escort machine), weapons lying on
// the ground, live projectiles and the running kick vote, with the figures
// the server's rules use.
//
// Rules the protocol leaves to the server:
// - Flag capture: touching the other team's flag (at home or lying) takes
//   it; bringing it to one's own base while one's own flag is home delivers
//   it (one team point); touching one's own lying flag returns it; a lying
//   flag goes home by itself after kFlagResetMs; a carrier who dies or
//   leaves drops it where he stood. kFlagCapturesToWin deliveries end the
//   round. Kills give no team points outside team deathmatch. A lying flag
//   is sent 5.2 above the carrier's feet, as the clients lower it by that.
// - Control points: a point's capture moves while players of one team only
//   stand on it (faster for more, up to three); a point held by a team
//   gives it a team point every kPointScoreMs; the frag limit of team
//   points ends the round.
// - Zombie infection: zombies are team 1, humans team 2 (as the clients
//   number them). Once enough humans
//   have spawned, one of them becomes the boss after the infection wait; a
//   human brought to nothing by a zombie becomes a regular zombie where he
//   stands; zombies that die come back as zombies; players who first spawn
//   after the infection are zombies. The zombies win when no human is left,
//   the humans when the time runs out with one of them alive.
// - Escort: team 1 pushes the machine along the map's path while one of
//   them is near it and nobody of team 2 is; reaching the path's last point
//   wins the round for team 1, the time running out for team 2.
// - Dropped weapons: a soldier who dies drops the weapon in hand (never a
//   melee weapon), which lies for kDropLifeMs; the map's weapons lie until
//   taken and come back kWeaponRespawnMs after. Taking one replaces the
//   weapon of its slot, which is dropped in its place. Drop ids start at
//   kFirstDropId so that none equals an actor number, and every drop is
//   announced by the server (actor 0), so its dropper sees it too.
// - Projectiles: a launch lives for the weapon's life (plus slack); its
//   blow must come within that time, no farther from the launch than the
//   projectile can fly, and the server itself finds who the blast reaches
//   (in its radius, in sight of the blast).
// - Vote kick: a vote needs two voters besides its target and runs at most
//   kVoteMs; its starter votes yes; it passes with yes from more than half
//   of the players other than the target, and ends as soon as the outcome
//   is sure. A kicked player cannot come back into the room.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <glm/vec3.hpp>

#include "backend/battle/weapon_rules.h"
#include "engine/realtime/value.h"

namespace backend::battle {

inline constexpr int64_t kFlagResetMs = 30000;
inline constexpr int32_t kFlagCapturesToWin = 3;
inline constexpr int32_t kFlagDeliveryPoints = 200;
inline constexpr int32_t kFlagReturnPoints = 50;
inline constexpr float kPointPercentPerSecond = 10.0f;
inline constexpr int64_t kPointScoreMs = 5000;
inline constexpr int32_t kPointCapturePoints = 100;
inline constexpr float kEscortReach = 8.0f;
inline constexpr float kEscortSpeed = 1.5f;  // units per second
inline constexpr int64_t kEscortSendMs = 500;
inline constexpr int64_t kDropLifeMs = 30000;
inline constexpr int64_t kWeaponRespawnMs = 20000;
inline constexpr float kDropReach = 2.5f;
inline constexpr int32_t kFirstDropId = 100000;
inline constexpr int64_t kProjectileSlackMs = 1000;
inline constexpr float kProjectileSlack = 5.0f;
inline constexpr int64_t kVoteMs = 30000;
inline constexpr int64_t kVoteEveryMs = 240000;
inline constexpr int64_t kChatEveryMs = 1000;
inline constexpr size_t kMaxChatBytes = 200;
inline constexpr int64_t kTauntCooldownMs = 10000;
inline constexpr int16_t kHighPingMs = 500;
inline constexpr int64_t kNoticeEveryMs = 60000;
inline constexpr int64_t kIdleMs = 120000;

// The flag's state and the event that changed it, as the wire numbers them.
namespace flag {
inline constexpr int32_t kHome = 0;
inline constexpr int32_t kCarried = 1;
inline constexpr int32_t kLying = 2;
inline constexpr int16_t kCaptured = 0;
inline constexpr int16_t kDelivered = 1;
inline constexpr int16_t kDropped = 2;
inline constexpr int16_t kReturned = 3;
inline constexpr int16_t kReset = 4;
}  // namespace flag

namespace zombie {
inline constexpr uint8_t kWaitForPlayers = 2;
inline constexpr uint8_t kBossInfection = 3;
inline constexpr uint8_t kMain = 4;
inline constexpr uint8_t kEnd = 6;
inline constexpr uint8_t kHuman = 0;
inline constexpr uint8_t kRegular = 1;
inline constexpr uint8_t kBoss = 2;
inline constexpr int16_t kZombies = 1;
inline constexpr int16_t kHumans = 2;
}  // namespace zombie

// One zombie kind's figures, as the room's game parameters send them.
struct ZombieKind {
    int32_t health = 0, damage = 0, range = 0, angle = 0, rapidityMs = 0;
    float speed = 1, jump = 1;
    int32_t stunning = 0;
    float force = 1;
};

struct ZombieConfig {
    ZombieKind regular{300, 35, 3, 90, 800, 1.2f, 1.5f, 0, 1.0f};
    ZombieKind boss{1500, 60, 4, 120, 1000, 1.1f, 2.0f, 500, 1.5f};
    int32_t minPlayers = 2;
    int32_t waitPlayersMs = 10000;
    int32_t waitInfectionMs = 15000;
    float rageS = 5;
    float rageSpeed = 1.5f;
    int32_t rageTimeoutMs = 30000;
    int32_t jumpTimeoutMs = 3000;
    const ZombieKind& Of(uint8_t kind) const { return kind == zombie::kBoss ? boss : regular; }
};

// The zombie configuration as the room's game parameters carry it (key 69).
engine::realtime::Table ZombieConfigTable(const ZombieConfig& config);

struct RoomFlag {
    int16_t team = 1;
    glm::vec3 base{0};
    float yaw = 0;
    float radius = 6;
    int32_t state = flag::kHome;
    int32_t bearer = -1;
    glm::vec3 position{0};
    int64_t lyingSinceMs = 0;
};

struct RoomPoint {
    int16_t index = 1;
    glm::vec3 position{0};
    float radius = 12;
    int32_t state = 0;  // 0 neutral, 1 being captured, 2 held
    int16_t owner = -1;
    int16_t capturer = -1;
    float progress = 0;  // percent
    uint8_t sentProgress = 0;
};

struct RoomEscort {
    std::vector<glm::vec3> nodes;
    std::vector<float> at;  // path length up to each node
    float end = 0;          // path length up to the last node
    float length = 0;       // the closed path's length
    float travelled = 0;
    uint8_t state = 0;  // 0 standing, 1 moving, 2 finished
    int64_t sentMs = 0;
    float Progress() const { return length > 0 ? travelled / length : 0; }
    glm::vec3 Position() const;
};

struct DroppedWeapon {
    int32_t id = 0;
    WeaponStats weapon;
    glm::vec3 position{0};
    int64_t goneAtMs = 0;  // 0: lies until taken
    int32_t spot = -1;     // the map's weapon spot it belongs to
};

struct RoomWeaponSpot {
    uint8_t type = 0;
    glm::vec3 position{0};
    int32_t dropId = 0;  // 0: taken
    int64_t backAtMs = 0;
};

struct Projectile {
    uint8_t type = 0;
    int64_t atMs = 0;
    glm::vec3 origin{0};
    WeaponStats weapon;  // its flight
    int64_t lifeMs = 0;
    bool recorded = false;  // a thrown one's launch record came
};

// A player's live projectile or placed item, by its launch stamp: what a
// joining player is shown, and what the owner's blow, withdrawal or turret
// shot must name.
struct LiveItem {
    uint8_t type = 0;
    int64_t endsAtMs = 0;
    int64_t lastShotMs = INT64_MIN / 2;
    // When it arms on the server's clock: its stamp, but never before the
    // server heard of it (a turret two seconds later).
    int64_t armsAtMs = 0;
    glm::vec3 at{0};
    engine::realtime::Table shot;  // the launch as echoed
};
// Live items one player may hold at once, and of them placed mines and
// turrets.
inline constexpr size_t kMaxLiveItems = 24;
inline constexpr size_t kMaxPlacedItems = 4;
// The longest life of a placed item, and how long past its end the server
// still takes its owner's last word about it.
inline constexpr int64_t kMaxPlacedLifeMs = 120000;
inline constexpr int64_t kItemSlackMs = 2000;

struct KickVote {
    bool running = false;
    uint32_t targetUser = 0;
    int32_t targetActor = 0;
    uint8_t reason = 0;
    int64_t startedMs = 0;
    int64_t lastStartMs = INT64_MIN / 2;
    std::map<int32_t, bool> votes;  // by actor
    // The actors present at the start, the target left out: only they vote,
    // and the majority is of them, however many leave meanwhile.
    std::set<int32_t> electorate;
};

}  // namespace backend::battle
