/*
 * Sets up a complete effects scene in the constructor, so a derived test starts with a working
 * manager and a clock that moves only when told to. Sound lists go into a temporary folder,
 * templates are registered as factories that build their object on demand, and the manager is
 * created last because it relies on both. The templates are minimal: they carry the components the
 * effects code looks for and little else. Two helpers find the copies of a template in the scene
 * by their name.
 */
#pragma once
// A battle scene's effects: the application pool with effect templates
// registered under "WeaponEffects/" and "MapItems/", clips under "Sounds/",
// and the scene's effect manager made as the program makes it.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/particles/particle_system.h"
#include "engine/render/trail_renderer.h"
#include "engine/resources/resources.h"
#include "game/foundation/pool_wrapper.h"
#include "game/fx/decals_and_tracers.h"
#include "game/fx/effect_manager.h"
#include "game/fx/fx_services.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/temp_folder.h"

namespace test {

class FxFixture : public ::testing::Test {
protected:
    FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    // The runtime keeps a pointer to the clock, so the clock must be declared above it: members
    // are built in this order and destroyed in reverse.
    engine::Runtime runtime{&clock};
    EffectManager* manager = nullptr;
    TempFolder data;

    FxFixture() {
        // An output stream does not create missing folders, so the folder has to exist before the
        // list is written.
        std::filesystem::create_directories(data.path() / "Sounds");
        // The stream is a temporary and closes at the end of the statement, so the list is
        // complete on disk before the data folder is set.
        std::ofstream(data.path() / "Sounds" / "_assets.json")
            << R"({"audio": {"machinegun shot": {"length": 0.3}, "RPG26_Explosion": {"length": 1},
                             "start": {"length": 0.1}, "ammo": {"length": 0.1},
                             "end": {"length": 0.1}, "shot1": {"length": 0.1},
                             "shot2": {"length": 0.1}, "shot3": {"length": 0.1}}})";
        std::filesystem::create_directories(data.path() / "Sounds" / "BattleEventSounds");
        std::ofstream(data.path() / "Sounds" / "BattleEventSounds" / "_assets.json")
            << R"({"audio": {"gethit_A": {"length": 0.4}, "impact_fire": {"length": 0.4}}})";
        engine::Resources::SetDataFolder(data.path());
        PoolWrapper::Instance()->Init();
        Effect("MachineGun", [](engine::GameObject* o) {
            o->AddComponent<Tracer>();
            o->AddComponent<engine::TrailRenderer>();
        });
        // These share one simple build: a timed return and an audio source. They end by time, not
        // by particles.
        for (const char* spark : {"MachineGunSpark", "BatSparkConcrete", "MachineGunShaftSpark",
                                  "RocketLauncherShaftSpark", "grenadeLaucherShaftSpark",
                                  "HealthHit", "Explo", "ExploSnowPrefab", "Flash"})
            Effect(spark, [](engine::GameObject* o) {
                o->AddComponent<WeaponsEffectsPool::ReturnToPoolAfterSeconds>();
                o->AddComponent<engine::AudioSource>();
            });
        for (const char* visual :
             {"rocket", "GrenadePrefab", "SnowballPrefab", "BombPrefab", "GrenadeRegularPrefab"})
            Effect(visual, [](engine::GameObject* o) {
                o->AddComponent<WeaponsEffectsPool::PooledRocketEffect>();
                engine::GameObject* body = engine::GameObject::Create("Body", o->transform());
                body->AddComponent<engine::MeshRenderer>()->SetMaterial(
                    std::make_shared<engine::Material>());
            });
        engine::Resources::RegisterPrefab("MapItems/shotDecal", [] {
            engine::GameObject* o = engine::GameObject::Create("shotDecal");
            auto* sprite = o->AddComponent<engine::MeshRenderer>();
            // The decal's renderer is wired by hand, since the component has a field for it.
            o->AddComponent<ShotDecal>()->render = sprite;
            return o;
        });
        engine::Resources::RegisterPrefab("MapItems/Blood",
                                          [] { return engine::GameObject::Create("Blood"); });
        engine::GameObject* object = FxServices::CreateEffectManager();
        manager = object->GetComponent<EffectManager>();
        // Runs the first frame here, so a test body begins after the manager has started.
        runtime.Step();
    }

    // A template "WeaponEffects/<name>" built by `fill`.
    static void Effect(const std::string& name, std::function<void(engine::GameObject*)> fill) {
        // The name and the builder are captured by value because the factory runs later, when the
        // arguments of this call no longer exist.
        engine::Resources::RegisterPrefab("WeaponEffects/" + name, [name, fill] {
            engine::GameObject* o = engine::GameObject::Create(name);
            fill(o);
            return o;
        });
    }

    // Active copies of a template in the scene (the returned ones are off).
    static int ActiveCopies(const std::string& name) {
        // The search leaves out inactive objects by default. The name must match with exactly one
        // mark, so a template named "Odd(Clone)" is counted only when asked for by that full name.
        int n = 0;
        for (auto* c : engine::FindObjectsOfType<WeaponsEffectsPool::BasePoolObject>())
            if (c->gameObject()->name() == name + "(Clone)")
                ++n;
        return n;
    }
    // Returned copies are included unless the caller passes false. The pointers are plain ones and
    // hold only as long as the objects are not destroyed.
    static std::vector<engine::GameObject*> Copies(const std::string& name,
                                                   bool includeInactive = true) {
        std::vector<engine::GameObject*> out;
        for (auto* c :
             engine::FindObjectsOfType<WeaponsEffectsPool::BasePoolObject>(includeInactive))
            if (c->gameObject()->name() == name + "(Clone)")
                out.push_back(c->gameObject());
        return out;
    }
};

}  // namespace test
