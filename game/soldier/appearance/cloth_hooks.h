#pragma once
// What the battle and the effects ask of the cloth system: dressing a
// combat player from its worn items, and the frost material on a soldier's
// cloth and back. SoldierServices::Install fills the slots.

#include "engine/render/material.h"

class CombatPlayer;
struct Outfit;

namespace engine {
class GameObject;
}

class ClothHooks {
public:
    static void Install();
    static void Dress(CombatPlayer& player, const Outfit& outfit);
    static void SetClothingMaterial(engine::GameObject* soldier, engine::MaterialPtr material);
    static void RevertClothing(engine::GameObject* soldier);
};
