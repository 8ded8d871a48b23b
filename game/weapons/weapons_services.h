#pragma once
// What the weapons give the layers below them: every soldier model carries
// a weapon set, built from the player's weapon tables when he joins and
// restored at each of his spawns; the local soldier's is his firing
// controller, which the soldier's control, cameras and the effects read.
// The program's set-up calls Install once, after the soldier's.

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
    static constexpr float kBodyHeight = 5.6f;
    static constexpr float kBodyRadius = 1.0f;
    static constexpr float kHeadRadius = 0.7f;

    // The soldier's own parts, then the weapon set (the firing controller
    // on the local soldier); other players' soldiers get hit colliders.
    static void AssembleSoldier(engine::GameObject& root, bool local);
    // "Bip01" (body) and "Bip01 Head" under a rig on the hit-box layer.
    static void AssembleHitBoxes(engine::GameObject& root);
};
