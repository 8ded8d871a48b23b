#pragma once
// What the items take of the battle's effect player, kept apart from the
// battle headers: pooled objects by template name, and the machine-gun
// turret's shot effect.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <glm/vec3.hpp>

#include "game/foundation/launch_modes.h"
#include "game/fx/effects_pool.h"

namespace engine {
class AudioSource;
class GameObject;
}  // namespace engine

namespace ItemEffects {

// A switched-on object of the template from the effect pool; null (logged)
// without an effect manager or a template of that name.
WeaponsEffectsPool::BasePoolObject* Take(std::string_view name);

// Pooled objects of that template waiting to be taken again.
size_t CountReturned(std::string_view name);

struct TurretShot {
    glm::vec3 origin{0};
    glm::vec3 direction{0};
    LaunchModes mode = LaunchModes::TURRET_SHOT;
    int64_t timeStamp = 0;
    engine::GameObject* owner = nullptr;
    engine::AudioSource* audio = nullptr;
    int32_t team = 0;
    bool local = false;
};
// The sound, the barrels' flashes and the tracers of a turret shot.
void TurretMachineGunShot(const TurretShot& shot, engine::GameObject* turret);

}  // namespace ItemEffects
