#pragma once
// One bot: it knows its room only from the events the room sends it (who
// joined, spawned, moved, shot and died, the round's end and start) and acts
// only by raising the events a player's client raises (game state, spawn,
// transform, shot record, reload, weapon change, grenade throw, weapon pick),
// so the room checks it as it checks a player. It walks over the map's
// navigation mesh (in team deathmatch and control points never through the
// other team's gate while it is shut) and aims with its skill's reaction
// time and aim error plus the weapon's own spread.
// Launched weapons and grenades fly as the room's rules have them: the
// launch first, the blow where and when the projectile lands.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "backend/battle/battle_map.h"
#include "backend/battle/weapon_rules.h"
#include "backend/bots/bot_goals.h"
#include "backend/bots/bot_settings.h"
#include "backend/bots/nav_mesh.h"
#include "engine/realtime/message.h"
#include "engine/realtime/value.h"

namespace backend::bots {

// What a room's bots share: the map's rules and mesh, the room's mode and
// the room's seeded random draws.
struct BotRoom {
    const battle::BattleMap* map = nullptr;
    NavQuery* nav = nullptr;
    std::mt19937* random = nullptr;
    uint8_t mode = 1;
    const Objectives* objectives = nullptr;
    // The catalogue's weapons by system name, for weapons lying about.
    const std::map<std::string, battle::WeaponStats>* arsenal = nullptr;
    // Bit i: the map's gate i stands open, as the room reckons it.
    uint64_t openGates = ~uint64_t{0};
};

// Raises one event into the room, as a player's raise operation does.
using BotRaise = std::function<void(uint8_t code, engine::realtime::Value data, bool reliable)>;

inline constexpr float kBotSpeed = 5.0f;     // metres per second on foot
inline constexpr float kBodyRadius = 0.35f;  // the chest's half width for aim
inline constexpr float kHeadRadius = 0.12f;

class BotPlayer {
public:
    BotPlayer(int32_t actor, std::vector<battle::WeaponStats> weapons, BotSkill skill,
              std::optional<battle::WeaponStats> grenade = std::nullopt, int32_t grenades = 0);

    // The join answer's parameters (settings and actors already in the room).
    void Joined(const engine::realtime::Table& answer, int64_t nowMs);
    void Hear(const engine::realtime::EventData& event, int64_t nowMs);
    // Acts when something is due; cheap when nothing is.
    void Update(int64_t nowMs, BotRoom& room, const BotRaise& raise);

    // [SECTION] Read-outs (tests)
    int32_t Actor() const { return actor_; }
    bool Alive() const { return alive_; }
    int16_t Team() const { return team_; }
    int32_t Health() const { return health_; }
    const glm::vec3& Position() const { return position_; }
    Goal CurrentGoal() const { return goal_; }
    int32_t Target() const { return target_; }
    int32_t ShotsFired() const { return shots_; }
    int32_t ShotsHit() const { return hits_; }
    int32_t GrenadesLeft() const { return grenades_; }
    // The weapon of a slot (0 primary) as the bot holds it now.
    const battle::WeaponStats* WeaponOf(size_t slot) const {
        return slot < weapons_.size() ? &weapons_[slot] : nullptr;
    }
    const BotSkill& Skill() const { return skill_; }
    // What it heard of the mode (tests).
    ModeView HeardMode(const BotRoom& room) const { return View(room); }

private:
    struct Other {
        int16_t team = -1;
        bool alive = false;
        glm::vec3 position{0};
    };

    bool Enemy(const Other& o, const BotRoom& room) const;
    bool Sees(const BotRoom& room, const glm::vec3& from, const glm::vec3& to) const;
    // How far it fights with what it holds.
    float Reach(const BotRoom& room) const;
    // Every step: who is in sight and reach, and since when.
    void Look(int64_t now, BotRoom& room);
    void Think(int64_t now, BotRoom& room);
    void Walk(int64_t now, BotRoom& room, const BotRaise& raise);
    void Fire(int64_t now, BotRoom& room, const BotRaise& raise);
    void Claw(int64_t now, BotRoom& room, const BotRaise& raise);
    bool Throw(int64_t now, BotRoom& room, const BotRaise& raise);
    void Launch(int64_t now, BotRoom& room, const BotRaise& raise, const glm::vec3& enemy,
                float offDeg);
    void Blows(int64_t now, const BotRaise& raise);
    void Collect(int64_t now, const BotRaise& raise);
    struct Want {
        glm::vec3 position{0};
        int32_t id = 0;  // the kit's item id or the weapon's drop id
        float reach = 0;
    };
    std::optional<Want> Wanted(const BotRoom& room);
    bool TeamGates(const BotRoom& room) const;
    uint16_t Barred(const BotRoom& room) const;
    bool Blocked(const BotRoom& room, const glm::vec3& goal) const;
    void SeekReachable(int64_t now, BotRoom& room, const glm::vec3& otherwise);
    void PlanTo(BotRoom& room, const glm::vec3& goal);
    std::optional<glm::vec3> CoverFrom(BotRoom& room, const glm::vec3& threat);
    float Uniform(BotRoom& room) const;

    int32_t actor_;
    std::vector<battle::WeaponStats> weapons_;
    std::vector<battle::WeaponStats> loadout_;  // what a spawn hands back
    std::optional<battle::WeaponStats> grenade_;
    int32_t grenades_ = 0;
    BotSkill skill_;
    std::map<int32_t, Other> others_;
    struct Item {
        uint8_t type = 0;
        glm::vec3 position{0};
    };
    std::map<int32_t, Item> items_;  // kits lying on the map, by item id
    void SawItem(const engine::realtime::Table* item);
    struct Lying {
        std::string name;
        glm::vec3 position{0};
    };
    std::map<int32_t, Lying> drops_;  // weapons on the ground, by drop id
    void SawDrop(const engine::realtime::Table* drop);
    void Picked(const engine::realtime::Table* weapon);
    // A projectile on its way: where and when it blows.
    struct Blow {
        int64_t atMs = 0;
        uint8_t type = 0;
        glm::vec3 position{0};
    };
    std::vector<Blow> blows_;
    int64_t lastThrowMs_ = INT64_MIN / 2;
    int32_t fetchDrop_ = 0;  // the weapon it walks to take
    std::optional<battle::WeaponStats> fetchStats_;
    int64_t pickAskedMs_ = INT64_MIN / 2;
    glm::vec3 fetchAt_{0};
    std::set<int32_t> unreachable_;  // kits and weapons its paths end short of, this life
    // [SECTION] The mode's state as heard
    struct HeardFlag {
        int32_t state = 0;
        int32_t bearer = -1;
        glm::vec3 position{0};
    };
    std::map<int32_t, HeardFlag> flags_;  // by team
    struct HeardPoint {
        glm::vec3 position{0};
        bool placed = false;  // the snapshot gave its position
        int32_t state = 0;
        int16_t team = -1;
    };
    std::map<int32_t, HeardPoint> points_;  // by index
    float escortProgress_ = 0;
    bool escortHeard_ = false;
    void HeardFlagTable(const engine::realtime::Table* flag);
    void HeardPointTable(const engine::realtime::Table* point);
    void HeardMachine(const engine::realtime::Table* machine);
    ModeView View(const BotRoom& room) const;
    bool Zombie(const BotRoom& room) const;

    // The room's figures from the join answer.
    int32_t transformMs_ = 100;
    int32_t respawnMs_ = 5000;

    bool asked_ = false;  // game state requested
    bool ready_ = false;  // the snapshot came
    bool paused_ = false;
    bool alive_ = false;
    int64_t spawnAskedMs_ = INT64_MIN / 2;
    int64_t diedMs_ = INT64_MIN / 2;
    int16_t team_ = -1;
    int32_t health_ = 0, energy_ = 0;
    glm::vec3 position_{0};
    float yaw_ = 0, pitch_ = 0;

    size_t slot_ = 0;
    std::vector<int32_t> loaded_, reserve_;
    int64_t lastShotMs_ = INT64_MIN / 2;
    int64_t readyMs_ = 0;

    Goal goal_ = Goal::Roam;
    int32_t target_ = 0;
    int64_t targetSeenMs_ = 0;
    // The enemies in sight and reach now, each since it came in sight: the
    // reaction time runs from there, not from the next decision.
    std::map<int32_t, int64_t> inSightSinceMs_;
    int32_t attacker_ = 0;
    int64_t nextThinkMs_ = 0;
    int64_t nextMoveMs_ = 0;
    int64_t lastMoveMs_ = 0;
    std::vector<glm::vec3> path_;
    size_t corner_ = 0;
    uint16_t plannedBarred_ = 0;          // the gates closed to it when the path was found
    int64_t waitingSinceMs_ = INT64_MIN;  // at a closed gate since
    float strafe_ = 1.0f;
    glm::vec3 objectiveAt_{0};

    int32_t shots_ = 0, hits_ = 0;
};

}  // namespace backend::bots
