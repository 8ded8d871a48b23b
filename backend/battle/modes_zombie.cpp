// Zombie infection: the round's phases, the boss, infections by zombie
// attacks, and the zombies' win when no human is left.

#include <algorithm>

#include <glm/geometric.hpp>

#include "backend/battle/battle_protocol.h"
#include "backend/battle/battle_room.h"

namespace backend::battle {
namespace {

namespace rt = engine::realtime;
using rt::Table;
using rt::Value;

}  // namespace

// Runs a zombie round as a small state machine and turns zombie strikes into damage and infection.
// ZombieTick moves the round from waiting to boss infection to the main phase, judging by the
// actors' current kinds and teams. ZombieAttack checks a strike, deals its damage and converts
// those brought to nothing through MakeZombie, then calls ZombieTick so that the last infection is
// scored at once. Phase changes and conversions go out as the same event: actor 0 marks the room,
// any other number the player converted.
Table BattleRoom::ZombieTable(const Actor& a) const {
    return Table{{key::kTeam, a.team},
                 {game::kHealth, a.health},
                 {game::kEnergy, a.energy},
                 {game::kZombieType, a.zombieKind}};
}

// Stamps the phase's start as well, so falling back to waiting and returning to boss infection
// starts the full wait again.
void BattleRoom::ZombiePhase(uint8_t phase) {
    zombiePhase_ = phase;
    zombiePhaseAtMs_ = Now();
    SendAll(Event(ev::kUpdateZombie, 0, Value(Table{{modekey::kZombiePhase, phase}})), true);
}

void BattleRoom::MakeZombie(Actor& a, uint8_t kind, int32_t infector) {
    a.zombieKind = kind;
    a.team = zombie::kZombies;
    a.health = zombie_.Of(kind).health;
    a.energy = 0;
    a.projectiles.clear();
    a.damageBy.clear();
    Table t = ZombieTable(a);
    // A boss picked by the room has infector 0 and is announced without that key.
    if (infector > 0)
        t.Set(modekey::kInfector, infector);
    SendAll(Event(ev::kUpdateZombie, a.number, Value(std::move(t))), true);
}

void BattleRoom::ZombieTick() {
    if (paused_)
        return;
    std::vector<Actor*> humans;
    int32_t zombies = 0;
    for (auto& [n, a] : actors_) {
        if (a.zombieKind != zombie::kHuman)
            ++zombies;
        else if (a.alive && a.team == zombie::kHumans)
            humans.push_back(&a);
    }
    // Only living humans count here, so dead players cannot start the infection or keep its wait
    // going.
    const auto enough = static_cast<int32_t>(humans.size()) >= zombie_.minPlayers;
    switch (zombiePhase_) {
        case zombie::kWaitForPlayers:
            if (enough)
                ZombiePhase(zombie::kBossInfection);
            return;
        case zombie::kBossInfection:
            if (!enough) {
                ZombiePhase(zombie::kWaitForPlayers);
                return;
            }
            if (Now() < zombiePhaseAtMs_ + zombie_.waitInfectionMs)
                return;
            MakeZombie(
                *humans[std::uniform_int_distribution<size_t>(0, humans.size() - 1)(random_)],
                zombie::kBoss, 0);
            ZombiePhase(zombie::kMain);
            SendScore();
            return;
        case zombie::kMain: {
            bool humanLeft = false;
            // Dead humans count too: the zombies have not won while one is still waiting to come
            // back.
            for (const auto& [n, a] : actors_)
                humanLeft |= a.zombieKind == zombie::kHuman && a.team == zombie::kHumans;
            // The zero check scores the win once, though this runs both on ticks and after
            // infections.
            if (!humanLeft && zombies > 0 && teamPoints_[zombie::kZombies] == 0) {
                teamPoints_[zombie::kZombies] = 1;
                nextStartMs_ = -1;  // the round ends at the next tick
            }
            return;
        }
        default:
            return;
    }
}

bool BattleRoom::ZombieAttack(Actor& a, const ShotIn& shot) {
    const ZombieKind& kind = zombie_.Of(a.zombieKind);
    const int64_t now = Now();
    if (BeforeItsPace(a.nextShotDueMs[0], now, kind.rapidityMs)) {
        Refuse(a, ev::kShot, "faster than the zombie strikes");
        return false;
    }
    std::vector<Actor*> victims(shot.targets.size(), nullptr);
    for (size_t i = 0; i < shot.targets.size(); ++i) {
        if (shot.targets[i].Type() != kTargetPlayer)
            continue;
        Actor* v = Find(shot.targets[i].targetId);
        if (!v || !v->alive || v->zombieKind != zombie::kHuman)
            continue;
        if (glm::distance(a.position, v->position) > static_cast<float>(kind.range) + kRangeSlack) {
            Refuse(a, ev::kShot, "target out of reach");
            return false;
        }
        if (!ClearSight(a.position + glm::vec3(0, kEyeHeight, 0),
                        v->position + glm::vec3(0, kChestHeight, 0))) {
            Refuse(a, ev::kShot, "no line of sight to the target");
            return false;
        }
        victims[i] = v;
    }
    // The pace is charged only after every target has passed, so a refused strike neither hurts
    // anyone nor uses up the interval.
    a.nextShotDueMs[0] = NextDue(a.nextShotDueMs[0], now, kind.rapidityMs);
    std::vector<TargetDamage> damage(shot.targets.size());
    std::vector<Actor*> infected;
    for (size_t i = 0; i < victims.size(); ++i) {
        Actor* v = victims[i];
        // A target may be listed twice; once he is down, further entries are skipped, or he would
        // be infected and counted twice.
        if (!v || std::find(infected.begin(), infected.end(), v) != infected.end())
            continue;
        // Energy takes up to half, health the rest. Of 35 damage, a victim with 10 energy loses 10
        // energy and 25 health; with 50 energy, 17 and 18.
        const int32_t toEnergy = std::min(v->energy, kind.damage / 2);
        const int32_t toHealth = std::min(v->health, kind.damage - toEnergy);
        v->energy -= toEnergy;
        v->health -= toHealth;
        damage[i] = {static_cast<int16_t>(toHealth), static_cast<int16_t>(toEnergy)};
        if (v->health <= 0)
            infected.push_back(v);
    }
    // Goes out before the conversions, as MakeZombie overwrites the victim's health with that of
    // his new kind.
    SendAll(Event(ev::kShot, a.number, Value(ShotEcho(shot, damage, false))), true);
    if (infected.empty())
        return true;
    for (Actor* v : infected) {
        ++a.kills;
        a.points += RewardCost(reward::kKill);
        ++v->deaths;
        MakeZombie(*v, zombie::kRegular, a.number);
    }
    SendScore();
    ZombieTick();
    return true;
}

}  // namespace backend::battle
