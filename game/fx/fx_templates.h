#pragma once
// The battle effects' templates, built in code: the weapon-effects group's
// sparks, muzzle flashes, tracers, explosions, hit particles and damage
// numbers, and the map-items group's bullet holes, blood marks and the
// taunt's health glow. Each carries the pool component that ends it, so an
// effect placed by the effect manager plays and comes back on its own. The
// projectile visuals of that group are the weapons' own templates.
//
// Looks are plain (this client draws nothing): bursts of a few particles,
// quads, a light, a trail, a 3D text.

#include <array>
#include <string_view>

#include "engine/core/component.h"
#include "game/foundation/pool_wrapper.h"

namespace FxTemplates {

// Names in the weapon-effects group ("WeaponEffects/<name>").
inline constexpr std::array<std::string_view, 10> kEffectNames{"MachineGun",
                                                               "MachineGunSpark",
                                                               "BatSparkConcrete",
                                                               "MachineGunShaftSpark",
                                                               "RocketLauncherShaftSpark",
                                                               "grenadeLaucherShaftSpark",
                                                               "HealthHit",
                                                               "Explo",
                                                               "ExploSnowPrefab",
                                                               "DamageInfo"};
// Names in the map-items group ("MapItems/<name>").
inline constexpr std::array<std::string_view, 3> kMapItemNames{"shotDecal", "Blood", "FX_Health"};

// How long a blood mark stays before it goes back to the map-items pool.
inline constexpr float kBloodSeconds = 10;

// Registers a builder for every name above whose path has none yet (a
// template registered first, a map's or a test's own, is kept).
void Register();

}  // namespace FxTemplates

// A map-items effect in the application pool: off (its particles cleared)
// while it waits there, on and replayed when taken; with `seconds` above 0
// it goes back on its own that long after it was taken or made.
class MapItemLifetime final : public engine::Component, public IPoolObject {
public:
    MapItemLifetime() = default;
    MapItemLifetime(const MapItemLifetime& other) = default;

    float seconds = 0;
    bool inPool() const { return inPool_; }

    void Update() override;
    void OnPop() override;
    void OnSendToPool() override;

private:
    float age_ = 0;
    bool inPool_ = false;
};
