// The players' live items: launched projectiles until they blow or their
// time is over, and placed mines and turrets. The room keeps each under its
// owner by the launch stamp with the launch as echoed, so that a joining
// player is shown them, and takes an item's later shots (its explosion,
// withdrawal, a turret's fire or aim) only while it lives.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "backend/battle/battle_room.h"
#include "engine/core/log.h"

namespace backend::battle {

using engine::realtime::Table;
using engine::realtime::Value;

namespace {

// What a placed kind does: the blast's radius and its most damage, or a
// turret's reach, damage per shot and shortest interval between shots.
struct PlacedKind {
    float radius = 0;
    int32_t damage = 0;
    int64_t intervalMs = 0;
};

PlacedKind KindOf(uint8_t type) {
    switch (type) {
        // A turret tries at most once per 100 ms of network time.
        case kTurretMachineGun:
            return {100, 6, 100};
        case kTurretTesla:
            return {15, 12, 100};
        case 101:  // spider
            return {6, 50, 0};
        case 103:  // electric, remote
        case 107:  // electric
            return {8, 40, 0};
        case 104:  // time
            return {10, 80, 0};
        case 106:  // remote
            return {10, 70, 0};
        default:  // touch
            return {8, 70, 0};
    }
}

constexpr int64_t kClockSlackMs = 500;
// A turret fires from two seconds after its stamp.
constexpr int64_t kTurretArmMs = 2000;
// A mine blows no sooner than this after the server heard of it (less than
// its own arming, for the trips' jitter).
constexpr int64_t kMineArmMs = 100;

int64_t Key(int64_t stamp) {
    return static_cast<uint32_t>(stamp);
}

}  // namespace

LiveItem* BattleRoom::FindItem(Actor& a, int64_t stamp) {
    auto it = a.items.find(Key(stamp));
    return it == a.items.end() || Now() > it->second.endsAtMs + kItemSlackMs ? nullptr
                                                                             : &it->second;
}

bool BattleRoom::KeepItem(Actor& a, const ShotIn& in, int64_t endsAtMs) {
    if (a.items.size() >= kMaxLiveItems || a.items.count(Key(in.timeStamp)))
        return false;
    LiveItem& item = a.items[Key(in.timeStamp)];
    item.type = in.weaponType;
    item.endsAtMs = endsAtMs;
    const bool turret = in.weaponType == kTurretMachineGun || in.weaponType == kTurretTesla;
    // The owner's clock runs up to a trip ahead of the server's: a stamp
    // counts within that, and an item never arms before the server heard of it.
    item.armsAtMs = turret ? std::max(in.timeStamp, Now()) + kTurretArmMs - kClockSlackMs
                           : std::max(in.timeStamp - kClockSlackMs, Now() + kMineArmMs);
    item.at = in.origin;
    item.shot = ShotEcho(in, {}, false);
    return true;
}

void BattleRoom::ItemsTick() {
    const int64_t now = Now();
    for (auto& [n, a] : actors_)
        std::erase_if(
            a.items, [&](const auto& entry) { return now > entry.second.endsAtMs + kItemSlackMs; });
}

Table BattleRoom::ItemsSnapshot(const Actor& a) const {
    Table all;
    for (const auto& [n, other] : actors_) {
        if (n == a.number || other.items.empty())
            continue;
        Table own;
        for (const auto& [key, item] : other.items)
            if (Now() <= item.endsAtMs)
                own.Set(static_cast<int32_t>(key), item.shot);
        if (own.Size() != 0)
            all.Set(n, std::move(own));
    }
    return all;
}

void BattleRoom::OnPlacedItemShot(Actor& a, ShotIn& in) {
    const int64_t now = Now();
    const PlacedKind kind = KindOf(in.weaponType);
    if (in.launchMode == kLaunchLaunch) {
        size_t placed = 0;
        for (const auto& [key, item] : a.items)
            placed += item.type >= kFirstPlacedType && item.type <= kLastPlacedType;
        const int64_t life = in.landingTimeStamp ? *in.landingTimeStamp - in.timeStamp : 0;
        if (!in.landingTimeStamp || life <= 0 || life > kMaxPlacedLifeMs) {
            Refuse(a, ev::kShot, "a placed item needs a life");
            return;
        }
        if (placed >= kMaxPlacedItems) {
            Refuse(a, ev::kShot, "too many placed items");
            return;
        }
        // A placement hurts nobody; it lies where its owner could reach.
        in.targets.clear();
        if (glm::distance(in.origin, a.position) > 30 + kRangeSlack ||
            !KeepItem(a, in, *in.landingTimeStamp)) {
            Refuse(a, ev::kShot, "the item cannot be placed there");
            return;
        }
        SendAll(Event(ev::kShot, a.number, Value(ShotEcho(in, {}, false))), true);
        return;
    }
    LiveItem* item = FindItem(a, in.timeStamp);
    if (!item || item->type != in.weaponType) {
        Refuse(a, ev::kShot, "no live item of that stamp");
        return;
    }
    const bool turret = in.weaponType == kTurretMachineGun || in.weaponType == kTurretTesla;
    if (in.launchMode == kLaunchTurretControl || in.launchMode == kLaunchBlow) {
        // Where a turret looks, or an item withdrawn: heard by all, hurts nobody.
        in.targets.clear();
        if (in.launchMode == kLaunchBlow)
            a.items.erase(Key(in.timeStamp));
        SendAll(Event(ev::kShot, a.number, Value(ShotEcho(in, {}, false))), true);
        return;
    }
    std::vector<Actor*> victims;
    if (in.launchMode == kLaunchTurretShot) {
        // The owner's clock runs a trip ahead of the server's: the pace holds
        // within that.
        const auto pace =
            static_cast<int64_t>(static_cast<float>(kind.intervalMs) * kRateTolerance);
        if (!turret || now - item->lastShotMs < pace || now < item->armsAtMs) {
            Refuse(a, ev::kShot, "the turret cannot fire yet");
            return;
        }
        item->lastShotMs = now;
        // Only the turret's own target, in its reach and sight.
        std::erase_if(in.targets, [&](const ShotTargetIn& t) {
            Actor* v = t.Type() == kTargetPlayer ? Find(t.targetId) : nullptr;
            if (!v || !v->alive || v->number == a.number)
                return true;
            if (glm::distance(item->at, v->position) > kind.radius + kRangeSlack)
                return true;
            if (!ClearSight(item->at + glm::vec3(0, kEyeHeight, 0),
                            v->position + glm::vec3(0, kChestHeight, 0))) {
                engine::Log::Info("[BattleRoom] a turret shot without sight is not counted");
                return true;
            }
            victims.push_back(v);
            return false;
        });
    } else {
        if (turret) {
            Refuse(a, ev::kShot, "a turret does not blow");
            return;
        }
        if (now < item->armsAtMs) {
            Refuse(a, ev::kShot, "the mine is not armed yet");
            return;
        }
        // The mine explodes: the server finds who the blast reaches.
        const glm::vec3 at = item->at;
        a.items.erase(Key(in.timeStamp));
        in.origin = at;
        in.targets.clear();
        if (in.weaponType != 101)
            for (auto& [n, v] : actors_) {
                if (!v.alive || n == a.number || in.targets.size() >= kMaxShotTargets)
                    continue;
                if (glm::distance(at, v.position) > kind.radius)
                    continue;
                if (!ClearSight(at + glm::vec3(0, 0.3f, 0),
                                v.position + glm::vec3(0, kChestHeight, 0)))
                    continue;
                in.targets.push_back({v.number, 0, kTargetPlayer});
                victims.push_back(&v);
            }
    }
    std::vector<TargetDamage> damage(in.targets.size());
    std::vector<Actor*> killed;
    for (size_t i = 0; i < victims.size(); ++i) {
        Actor* v = victims[i];
        if (TeamMode() && v->team == a.team && v != &a && !settings_.friendlyFire)
            continue;
        float amount = static_cast<float>(kind.damage);
        if (in.launchMode != kLaunchTurretShot) {
            const float d = glm::distance(in.origin, v->position);
            amount *= std::clamp(1.0f - 0.5f * d / std::max(1.0f, kind.radius), 0.5f, 1.0f);
        }
        const auto total = std::max(0, static_cast<int32_t>(std::lround(amount)));
        const int32_t toEnergy = std::min(v->energy, total / 2);
        const int32_t toHealth = std::min(v->health, total - toEnergy);
        v->energy -= toEnergy;
        v->health -= toHealth;
        if (v != &a)
            v->damageBy[a.number] += toEnergy + toHealth;
        damage[i] = {static_cast<int16_t>(toHealth), static_cast<int16_t>(toEnergy)};
        if (v->health <= 0)
            killed.push_back(v);
    }
    SendAll(Event(ev::kShot, a.number, Value(ShotEcho(in, damage, false))), true);
    if (killed.empty())
        return;
    for (Actor* v : killed)
        if (v->alive)
            Kill(a, *v, in.weaponType, 0, glm::vec3(0, 1, 0));
    SendScore();
}

}  // namespace backend::battle
