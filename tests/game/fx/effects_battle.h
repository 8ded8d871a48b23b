/*
 * Builds a repeatable battle load and advances it one frame at a time. The constructor prepares
 * the pool, hooks and templates, then creates the effect manager, a wall and the soldiers; after
 * that the caller just calls Frame. Each frame sends every soldier's shot through the manager,
 * adds one damage number and steps the runtime by a sixtieth of a second. No random numbers are
 * used here, so two runs feed the manager the same shots.
 */
#pragma once
// A battle's worth of effects for the idle-frame test and the benchmark:
// 16 soldiers each firing a hitscan shot at a wall every frame (spark,
// bullet hole, muzzle flash, tracer), and the local player's hits showing
// damage numbers, on templates of its own or on the program's.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/render/trail_renderer.h"
#include "engine/resources/resources.h"
#include "game/foundation/pool_wrapper.h"
#include "game/fx/damage_info.h"
#include "game/fx/decals_and_tracers.h"
#include "game/fx/effect_manager.h"
#include "game/fx/fx_hooks.h"
#include "game/fx/fx_services.h"
#include "game/fx/fx_templates.h"

namespace test {

class EffectsBattle {
public:
    static constexpr int kSoldiers = 16;

    // Own: plain timed objects; Program: the templates the program
    // registers (particle sparks, muzzle quads with a light).
    enum class Templates { Own, Program };

    explicit EffectsBattle(engine::Runtime& runtime, Templates templates = Templates::Own)
        : runtime_(runtime) {
        PoolWrapper::Instance()->Init();
        // The hook returns the address of a member, so the battle must not be moved or copied
        // while it is installed and must outlive any effect that asks for the range.
        FxHooks::muzzleEffectRange = [this] { return &muzzleRange_; };
        if (templates == Templates::Program)
            FxTemplates::Register();
        else
            RegisterOwn();
        FxHooks::invertBillboard = [](engine::GameObject*) {};
        manager = FxServices::CreateEffectManager()->GetComponent<EffectManager>();
        wall = engine::GameObject::Create("Wall");
        for (int i = 0; i < kSoldiers; ++i) {
            engine::GameObject* body = engine::GameObject::Create("Soldier");
            body->transform()->SetPosition({static_cast<float>(i) * 3, 0, 0});
            engine::GameObject* muzzle = engine::GameObject::Create("Muzzle", body->transform());
            muzzle->transform()->SetLocalPosition({0, 1.5f, 0.5f});
            Soldier s;
            s.player.Object = body;
            s.weapon.SystemName = "AK";
            s.weapon.HasView = true;
            s.weapon.TargetTransform = muzzle->transform();
            // The name must belong to a template of the chosen set; RegisterOwn makes Flash but no
            // MachineGunShaftSpark.
            s.weapon.ShotShaft = templates == Templates::Program ? "MachineGunShaftSpark" : "Flash";
            soldiers_.push_back(std::move(s));
        }
    }

    // One frame: every soldier fires and hurts someone, then the frame runs.
    void Frame() {
        ++frame_;
        for (int i = 0; i < kSoldiers; ++i) {
            Soldier& s = soldiers_[static_cast<size_t>(i)];
            EffectShot shot;
            shot.Type = WeaponType::MACHINE_GUN;
            // Moves each hit point through seven places without random numbers. In frame 1 soldier
            // 3 gets (1 + 3) % 7 = 4, so his shot lands at x = 9 + 4 = 13.
            const float sway = static_cast<float>((frame_ + i) % 7);
            shot.Origin = {static_cast<float>(i) * 3 + sway, 1.5f, 100};
            shot.Direction = {0, 0, -1};
            shot.HasTargets = true;
            shot.TargetNode = wall->transform();
            shot.TargetType = 1;
            manager->MachineGunEffect(shot, &s.player, &s.weapon);
            // Numbers show the local player's damage only: soldier 0's.
            if (i == 0)
                DamageInfo::ShotDamage(10 + static_cast<int32_t>(frame_ % 90),
                                       soldiers_[1].player.Object->transform(), frame_ % 5 == 0, 0);
        }
        runtime_.Step(1.0 / 60.0);
    }

    EffectManager* manager = nullptr;
    engine::GameObject* wall = nullptr;

private:
    struct Soldier {
        EffectPlayer player;
        EffectWeapon weapon;
    };
    // The delays decide how many objects are alive at once. At 60 frames a second, 0.1 s keeps a
    // spark for about 6 frames and 0.5 s a damage number for about 30, after which they return to
    // the pool for reuse.
    static void RegisterOwn() {
        Template("MachineGun", [](engine::GameObject* o) {
            o->AddComponent<Tracer>();
            o->AddComponent<engine::TrailRenderer>()->SetTime(0.15f);
        });
        for (const char* name : {"MachineGunSpark", "Flash"})
            Template(name, [](engine::GameObject* o) {
                o->AddComponent<WeaponsEffectsPool::ReturnToPoolAfterSeconds>()->returnToPoolDelay =
                    0.1f;
            });
        Template("DamageInfo", [](engine::GameObject* o) {
            o->AddComponent<WeaponsEffectsPool::ReturnToPoolAfterSeconds>()->returnToPoolDelay =
                0.5f;
            o->AddComponent<DamageInfo>();
            engine::GameObject* text = engine::GameObject::Create("Text", o->transform());
            text->AddComponent<engine::TextMesh>();
            text->AddComponent<engine::MeshRenderer>()->SetMaterial(
                std::make_shared<engine::Material>());
        });
        // Registered directly because marks live under MapItems, while Template puts its prefabs
        // under WeaponEffects.
        engine::Resources::RegisterPrefab("MapItems/shotDecal", [] {
            engine::GameObject* o = engine::GameObject::Create("shotDecal");
            auto* sprite = o->AddComponent<engine::MeshRenderer>();
            // The mark needs the renderer it has to hide while pooled and show again on reuse.
            o->AddComponent<ShotDecal>()->render = sprite;
            return o;
        });
    }
    template <class F>
    static void Template(const std::string& name, F fill) {
        // The name and the fill function are captured by value, because the factory runs later,
        // whenever a new copy is needed, long after the arguments are gone.
        engine::Resources::RegisterPrefab("WeaponEffects/" + name, [name, fill] {
            engine::GameObject* o = engine::GameObject::Create(name);
            fill(o);
            return o;
        });
    }

    engine::Runtime& runtime_;
    MuzzleEffectRange muzzleRange_;
    // Filled only in the constructor, so the player and weapon addresses handed to the manager
    // each frame stay valid for the life of the battle.
    std::vector<Soldier> soldiers_;
    int64_t frame_ = 0;
};

}  // namespace test
