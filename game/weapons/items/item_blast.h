#pragma once
// The area hits of the items: a blast around the point where an item blows
// (radial), the single nearest target of a turret, the chain of an electric
// mine, and the straight shot of a turret's barrel. Each appends targets to
// the record it is given, whose origin is the centre; sizes come from the
// weapon of the shot's type in the shooter's weapon set (a mine or turret,
// which the set does not hold, has its kind's reach), and a shooter without
// one adds nothing. Direct hits are never taken: every item blows where it
// is.

#include <optional>

#include <glm/vec3.hpp>

#include "engine/physics/physics.h"
#include "game/battle/shot.h"

class BaseCombatPlayer;
class Shot;

namespace ItemBlast {

// Every soldier (and his bombs and turrets) within reach of the origin,
// through walls; the shooter is not spared.
void RadialShot(BaseCombatPlayer& shooter, Shot& shot);
// The nearest soldier or turret in reach with a clear line.
void NearestRadialShot(BaseCombatPlayer& shooter, Shot& shot);
// Soldier after soldier, each the nearest in reach of the last with a clear
// line, until none is left.
void ChainRadialShot(BaseCombatPlayer& shooter, Shot& shot);
// A clear line along the ray for `distance`: an obstacle within the last 5
// units before the target point does not block.
bool CheckShotRay(const engine::Ray& ray, float distance, bool isBot);
// Along the ray: the first thing hit; a soldier other than the shooter
// becomes its target. None when nothing is hit.
std::optional<Shot> StraightShot(BaseCombatPlayer& shooter, const engine::Ray& ray,
                                 uint8_t weaponType);

}  // namespace ItemBlast
