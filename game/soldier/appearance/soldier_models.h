#pragma once
// The cloth of the soldier model templates: every wear item's meshes as
// hidden objects named "<kind>_<system name>[_<secondary>]", the defaults,
// the zombie outfits and the taunt props, with the cloth system on the root;
// the local player's model also carries the first-person hands.

namespace engine {
class GameObject;
}

class SoldierModels {
public:
    static void AddCloth(engine::GameObject& root, bool local);
};
