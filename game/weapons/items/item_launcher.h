#pragma once
// Where networked items come from: the record of a launch (a projectile of
// the shooter's weapon, a placed mine or turret) makes the item on every
// client that learns of it: the owner's at once, the others' when the
// server relays the shot, a joining player's from the battle's snapshot.
// The item is taken from the effect pool, launched, and filed with its
// owner under its stamp. The roster hands every shot of an item kind here;
// the later shots of an item (its blow or withdrawal, a turret's fire) end
// or turn the other players' copies.

#include <cstddef>
#include <cstdint>

#include <glm/vec3.hpp>

#include "game/foundation/weapon_type.h"

namespace engine {
class GameObject;
}

class BaseCombatPlayer;
class CombatPlayer;
class ItemTracer;
class Shot;
enum class ShotEffectType : int32_t;

namespace ItemLauncher {

// Live items one owner may hold; a record past it is not shown.
inline constexpr size_t kMaxItemsPerOwner = 24;
// Times past this (ms, some ten thousand years on) and lives longer than
// this are refused.
inline constexpr int64_t kLatestTime = int64_t{1} << 48;
inline constexpr int64_t kLongestLife = 600000;
// Longer trajectories than this are refused.
inline constexpr size_t kMaxTrajectoryPoints = 256;
// How long a placed item lives, ms: a time mine's fuse, and every other.
inline constexpr int64_t kTimeMineLife = 3000;
inline constexpr int64_t kPlacedItemLife = 60000;

// The default item templates of the effect pool, unless the assets bring
// their own.
void RegisterTemplates();
// Whether a launch record can make an item: every number finite, times in
// range, a bounded life and trajectory.
bool Sane(const Shot& shot);
// Makes, launches and files the item of a launch record; null when none was
// made (a kind without an item, a refused or broken record, a full
// registry, a stamp already filed, no effect pool).
ItemTracer* Launch(const Shot& shot, BaseCombatPlayer& owner, bool control, bool gameState);
// A shot of an item kind as the roster applies it.
void OnItemShot(const Shot& shot, CombatPlayer& shooter, ShotEffectType kind);
// Ends an item object the way its kind ends.
void EndItem(engine::GameObject& object);
// The local player places a mine or turret at a point, facing `facing`: the
// record goes to the battle server and the owner's item is made at once.
ItemTracer* Place(CombatPlayer& local, WeaponType type, const glm::vec3& at,
                  const glm::vec3& facing);

}  // namespace ItemLauncher
