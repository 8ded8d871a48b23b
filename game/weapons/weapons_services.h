#pragma once
// What the weapons give the layers below them: every soldier model carries
// a weapon set, built from the player's weapon tables when he joins and
// restored at each of his spawns. The program's set-up calls Install once,
// after the soldier's.

#include "engine/realtime/value.h"
#include "game/net/realtime/zarvo_codes.h"

namespace engine {
class GameObject;
}

class CombatPlayer;
class WeaponController;

class WeaponsServices {
public:
    static void Install();
    // The soldier's own parts, then the weapon set.
    static void AssembleSoldier(engine::GameObject& root, bool local);
};
