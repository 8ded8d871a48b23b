#pragma once
// What the effects take from the battle layers above them: the battle's
// network clock, the HUD's status overlay, the soldier's clothing materials,
// the damage number's billboard and the local shot controller's shared
// muzzle-mesh range. Each is filled by its owner's install function; an
// empty one is reported by name when reached.

#include <cstdint>
#include <functional>

#include "engine/render/material.h"

namespace engine {
class GameObject;
}

// The range of muzzle-mesh children drawn from, shared by every muzzle mesh
// of the local shot controller once the first one has set it.
struct MuzzleEffectRange {
    int32_t MuzzleEffectsCount = 0;
    int32_t MuzzleEffectFirst = 0;
    int32_t MuzzleEffectLast = 0;
};

struct FxHooks {
    // Network time in milliseconds (battle).
    static std::function<int64_t()> networkTimeMs;
    // Shows the status overlay of an impact kind for some seconds (battle_ui).
    static std::function<void(int32_t impact, float seconds)> showImpact;
    // Gives a soldier's clothing a material, or reverts it (the soldier's cloth system).
    static std::function<void(engine::GameObject* soldier, engine::MaterialPtr material)>
        setClothingMaterial;
    static std::function<void(engine::GameObject* soldier)> revertClothing;
    // Sets the Invert flag of the billboard below an object, if any (battle_ui).
    static std::function<void(engine::GameObject* root)> invertBillboard;
    // The local shot controller's range, or null without a controller (weapons).
    static std::function<MuzzleEffectRange*()> muzzleEffectRange;

    // The hooks' values, or their empty answers after an error naming them.
    static int64_t NetworkTimeMs();
};
