/*
 * Turns launch records into live items and routes the later shots of those items. Launch checks
 * the record, the owner's item count and the stamp, then takes a pooled object, launches it and
 * files it with its owner. Place builds such a record for the local player and sends it once
 * Launch has returned an item. OnItemShot feeds other players' launches to Launch, steers their
 * machine-gun turret, and unregisters an item when its blow arrives. RegisterTemplates supplies
 * the prefabs these items are made from where none exists yet.
 */
#include "game/weapons/items/item_launcher.h"

#include <cmath>
#include <string>

#include "engine/animation/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/fx/muzzle_and_flame.h"
#include "game/weapons/items/item_effects.h"
#include "game/weapons/items/mine_tracer.h"
#include "game/weapons/items/projectile_tracers.h"
#include "game/weapons/items/turret_tracer.h"
#include "game/weapons/model/combat_weapon.h"
#include "game/weapons/model/weapon_controller.h"

namespace ItemLauncher {

namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The mines are taken as the byte range 101 to 107, with the machine-gun turret cut out by name. A
// new kind numbered inside that range becomes a mine here without further change.
bool IsMine(WeaponType t) {
    const auto v = static_cast<uint8_t>(t);
    return v >= 101 && v <= 107 && t != WeaponType::TURRET_MACHINE_GUN;
}

// Mines that wait for their owner or their fuse, not for contact.
bool IsRemoteMine(WeaponType t) {
    // Launch gives these kinds a MineRemoteTracer, whose step makes no contact scan and blows the
    // mine when its life ends.
    return t == WeaponType::MINE_ELECTRIC_REMOTE || t == WeaponType::MINE_REMOTE ||
           t == WeaponType::MINE_TIME;
}

bool IsTurret(WeaponType t) {
    return t == WeaponType::TURRET_MACHINE_GUN || t == WeaponType::TURRET_TESLA;
}

// Empty when the owner has no weapon set or the set has no weapon of this type; the name searches
// in Launch then miss and the plain template is used.
std::string ModelName(const BaseCombatPlayer& owner, WeaponType type) {
    const WeaponController* set = owner.GetComponent<WeaponController>();
    const std::shared_ptr<CombatWeapon> weapon = set ? set->GetWeaponByType(type) : nullptr;
    return weapon ? weapon->SystemName() : std::string();
}

// The pooled object with the item component the kind needs; a shared
// template that came back as another kind loses that one.
template <class T>
T* Take(std::string_view name) {
    WeaponsEffectsPool::BasePoolObject* pooled = ItemEffects::Take(name);
    engine::GameObject* object = pooled ? pooled->gameObject() : nullptr;
    if (!object)
        return nullptr;
    if (T* item = object->GetComponent<T>()) {
        // The pool may have handed back another component of the same object; the T found here is
        // then restored by hand, so that no state of its last use remains.
        if (item != pooled)
            item->Restore();
        return item;
    }
    // GrenadePrefab, for one, is registered with a GrenadeTracer but is also taken for a
    // BombTracer. The loop destroys `pooled` along with the others, so that pointer must not be
    // used after it.
    for (WeaponsEffectsPool::BasePoolObject* other :
         object->GetComponents<WeaponsEffectsPool::BasePoolObject>())
        engine::DestroyImmediate(other);
    T* item = object->AddComponent<T>();
    item->Restore();
    return item;
}

engine::GameObject* Model(std::string_view name, std::string_view child, engine::GameObject* root) {
    engine::GameObject* model = engine::GameObject::Create(std::string(child), root->transform());
    model->AddComponent<engine::MeshRenderer>()->SetMesh(std::string(name));
    return model;
}

// Registers a factory for a root that holds the mesh child, an optional Trail particle child and
// the tracer T. A prefab already at the path is kept, so assets must be in place before this runs
// to win.
template <class T>
void Template(std::string_view name, std::string_view child, bool particles) {
    const std::string path =
        std::string(GroupKeyName(GroupKey::WeaponEffects)) + "/" + std::string(name);
    if (engine::Resources::HasPrefab(path))
        return;
    // The factory may run after this call has returned, when the viewed names could be gone, so it
    // captures string copies of its own.
    engine::Resources::RegisterPrefab(
        path, [name = std::string(name), child = std::string(child), particles] {
            engine::GameObject* root = engine::GameObject::Create(name);
            Model(name, child, root);
            if (particles)
                engine::GameObject::Create("Trail", root->transform())
                    ->AddComponent<engine::ParticleSystem>();
            root->AddComponent<T>();
            return root;
        });
}

void TurretTemplate() {
    const std::string path =
        std::string(GroupKeyName(GroupKey::WeaponEffects)) + "/TurretMachineGunPrefab";
    if (engine::Resources::HasPrefab(path))
        return;
    engine::Resources::RegisterPrefab(path, [] {
        engine::GameObject* root = engine::GameObject::Create("TurretMachineGunPrefab");
        // Made lying on its back, as the launch stands it up (a quarter turn
        // about its pitch axis): the head then turns in an upright frame.
        engine::GameObject* body = engine::GameObject::Create("Body", root->transform());
        body->transform()->SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
        Model("TurretBase", "BaseModel", body);
        engine::GameObject* head = engine::GameObject::Create("Head", body->transform());
        engine::GameObject* model = Model("TurretHead", "HeadModel", head);
        // The barrels spin while it fires.
        static const engine::AnimationClipPtr spin =
            std::make_shared<engine::AnimationClip>("Spin", 0.2f, engine::WrapMode::Loop);
        for (const char* barrel : {"BarrellLeft", "BarrellRight"}) {
            engine::GameObject* b = engine::GameObject::Create(barrel, model->transform());
            engine::GameObject::Create("Target", b->transform());
            b->AddComponent<engine::Animation>()->AddClip(spin);
        }
        // This name has to match the clip added to both barrels above, or the gun would ask for an
        // animation they do not have.
        model->AddComponent<MachineGun>()->AnimationName = "Spin";
        auto* turret = root->AddComponent<TurretMachineGunTracer>();
        turret->head = head->transform();
        return root;
    });
}

// Gives the first machine-gun turret in registry order whose object still exists; an entry whose
// object is gone is passed over. An owner with two turrets has just that one turned and fired by
// his shots.
TurretMachineGunTracer* MachineGunTurretOf(const CombatPlayer& owner) {
    for (const auto& [stamp, entry] : owner.RegisteredItems())
        if (entry.type == WeaponType::TURRET_MACHINE_GUN)
            if (engine::GameObject* object = entry.object.Get())
                if (auto* turret = object->GetComponent<TurretMachineGunTracer>())
                    return turret;
    return nullptr;
}

}  // namespace

void RegisterTemplates() {
    Template<RocketTracer>("rocket", "Rocket", true);
    Template<GrenadeTracer>("GrenadePrefab", "Grenade", false);
    Template<GrenadeTracer>("SnowballPrefab", "Grenade", false);
    Template<GrenadeTracer>("GrenadeRegularPrefab", "Grenade", false);
    Template<BombTracer>("BombPrefab", "Grenade", true);
    Template<MineTracer>("MinePrefab", "MineModel", true);
    Template<MineRemoteTracer>("MineRemotePrefab", "MineModel", true);
    Template<TurretTeslaTracer>("TurretTeslaPrefab", "TeslaModel", true);
    TurretTemplate();
}

bool Sane(const Shot& shot) {
    // Network times of this era, and a flight or life of bounded length.
    const int64_t stamp = shot.TimeStamp(), landing = shot.LandingTimeStamp();
    // A landing of -1 passes and skips the life check. Otherwise stamp 1000 with landing 601000
    // passes and 601001 fails. The range tests come first, so the subtraction cannot overflow. A
    // landing at or before the stamp is let through; MineTracer::Launch ends such a mine itself.
    if (stamp < 0 || stamp > kLatestTime || landing < -1 || landing > kLatestTime ||
        (landing != -1 && landing - stamp > kLongestLife))
        return false;
    // A NaN position makes every later distance comparison false, so a mine lying at one could
    // never be touched off.
    if (!Finite(shot.Origin()) || !Finite(shot.Direction()) || !Finite(shot.StartOrigin()))
        return false;
    if (const auto& points = shot.Trajectory()) {
        // The size is tested before the walk, so an oversized trajectory is refused without
        // visiting its points.
        if (points->size() > kMaxTrajectoryPoints)
            return false;
        for (const glm::vec3& p : *points)
            if (!Finite(p))
                return false;
    }
    return true;
}

// The record, count and stamp are checked before the pool is touched, so a record refused by them
// leaves no object behind. `control` goes to every kind and marks the copy that decides and sends
// its own end; `gameState` matters to the bomb alone.
ItemTracer* Launch(const Shot& shot, BaseCombatPlayer& owner, bool control, bool gameState) {
    const WeaponType type = shot.GetWeaponType();
    if (!Sane(shot)) {
        engine::Log::Error("[ItemLauncher] a broken launch record of {} is not shown",
                           WeaponTypeName(type));
        return nullptr;
    }
    if (owner.RegisteredItems().size() >= kMaxItemsPerOwner) {
        engine::Log::Error("[ItemLauncher] {} holds too many items", owner.playerID);
        return nullptr;
    }
    if (owner.RegisteredItems().count(ItemTracer::RegistryKey(shot.TimeStamp())))
        return nullptr;  // the first item of a stamp keeps its place
    // Stays null when the pool had nothing to give: the cases set it only after a successful Take,
    // and the checks after the switch rely on that.
    NetworkedItem* made = nullptr;
    switch (type) {
        case WeaponType::ROCKET_LAUNCHER:
            if (auto* rocket = Take<RocketTracer>("rocket")) {
                made = rocket;
                rocket->transform()->SetPosition(owner.transform()->position());
                rocket->Launch(shot, &owner, control);
            }
            break;
        case WeaponType::GRENADE_LAUNCHER:
        case WeaponType::GRENADE: {
            // Only the launcher has a snow look, read from the system name of the owner's weapon;
            // a GRENADE does not consult the weapon at all.
            const bool snow = type == WeaponType::GRENADE_LAUNCHER &&
                              ModelName(owner, type).find("Snow") != std::string::npos;
            const char* name = type == WeaponType::GRENADE ? "GrenadeRegularPrefab"
                               : snow                      ? "SnowballPrefab"
                                                           : "GrenadePrefab";
            if (auto* grenade = Take<GrenadeTracer>(name)) {
                made = grenade;
                // One tracer class serves both grenade kinds, so it has to be told which one it
                // is.
                grenade->SetWeaponType(type);
                grenade->transform()->SetPosition(owner.transform()->position());
                grenade->Launch(shot, &owner, control);
            }
            break;
        }
        case WeaponType::BOMB_LAUNCHER: {
            // A bomb whose weapon name lacks "Sticky" borrows the grenade template, and Take sees
            // to it that the object carries a BombTracer.
            const bool sticky = ModelName(owner, type).find("Sticky") != std::string::npos;
            if (auto* bomb = Take<BombTracer>(sticky ? "BombPrefab" : "GrenadePrefab")) {
                made = bomb;
                const WeaponController* set = owner.GetComponent<WeaponController>();
                // The weapon may be missing, in which case the bomb's launch receives null.
                const std::shared_ptr<CombatWeapon> weapon =
                    set ? set->GetWeaponByType(type) : nullptr;
                bomb->transform()->SetPosition(owner.transform()->position());
                bomb->Launch(shot, weapon.get(), &owner, control, gameState);
            }
            break;
        }
        case WeaponType::TURRET_MACHINE_GUN:
        case WeaponType::TURRET_TESLA: {
            TurretTracer* turret = nullptr;
            if (type == WeaponType::TURRET_TESLA)
                turret = Take<TurretTeslaTracer>("TurretTeslaPrefab");
            else
                turret = Take<TurretMachineGunTracer>("TurretMachineGunPrefab");
            if (turret) {
                made = turret;
                turret->SetWeaponType(type);
                turret->Launch(shot, &owner, control);
            }
            break;
        }
        default:
            // Mines are known by a range, not by case labels, so they arrive here; every other
            // kind leaves with null.
            if (!IsMine(type))
                return nullptr;
            MineTracer* mine = IsRemoteMine(type) ? Take<MineRemoteTracer>("MineRemotePrefab")
                                                  : Take<MineTracer>("MinePrefab");
            if (mine) {
                made = mine;
                mine->SetWeaponType(type);
                // The mine's launch sets its position from the record's origin, so it is not moved
                // to the owner first as the thrown kinds are. MineRemoteTracer declares no Launch
                // of its own, so this call serves both classes.
                mine->Launch(shot, &owner, control);
            }
            break;
    }
    // An item can end inside its own launch, as a mine without any life does, and must then not be
    // filed.
    if (!made || made->Ended())
        return nullptr;
    // Without a registry entry no later shot could find the item to end it, so it is ended now.
    if (!made->RegisterWith(owner)) {
        made->End();
        return nullptr;
    }
    return made;
}

void OnItemShot(const Shot& shot, CombatPlayer& shooter, ShotEffectType kind) {
    // The owner's own items were made when he launched them and end by
    // their own steps.
    if (kind == ShotEffectType::ME_BEFORE_SERVER || kind == ShotEffectType::ME_AFTER_SERVER)
        return;
    switch (shot.LaunchMode()) {
        // Control is false here: a mine made this way is shown and ended, but gathers no targets
        // and sends nothing.
        case LaunchModes::LAUNCH:
            Launch(shot, shooter, false, kind == ShotEffectType::ENEMY_SET_GAME_STATE);
            return;
        case LaunchModes::TURRET_SHOT:
        case LaunchModes::TURRET_CONTROL:
            if (shot.GetWeaponType() != WeaponType::TURRET_MACHINE_GUN)
                return;
            // The turret is not looked up by stamp; without a live one the shot shows nothing.
            // Both modes turn the head, and TURRET_SHOT alone adds the sound and tracers.
            if (TurretMachineGunTracer* turret = MachineGunTurretOf(shooter)) {
                turret->SetLookTarget(shot.Origin(), true);
                if (shot.LaunchMode() == LaunchModes::TURRET_SHOT)
                    ItemEffects::TurretMachineGunShot(
                        {shot.Origin(), shot.Direction(), shot.LaunchMode(), shot.TimeStamp(),
                         shooter.gameObject(), shooter.Audio(), shooter.Team(), false},
                        turret->gameObject());
            }
            return;
        // BlowShot copies the launch's stamp into the blow, so the stamp is enough to find the
        // item.
        case LaunchModes::SHOT:
        case LaunchModes::BLOW:
            // The item blew or was withdrawn on its owner's client.
            shooter.UnregisterItem(ItemTracer::RegistryKey(shot.TimeStamp()));
            return;
        default:
            return;
    }
}

void EndItem(engine::GameObject& object) {
    if (auto* item = object.GetComponent<ItemTracer>())
        item->End();
    else
        engine::Destroy(&object);
}

ItemTracer* Place(CombatPlayer& local, WeaponType type, const glm::vec3& at,
                  const glm::vec3& facing) {
    if (!IsMine(type) && !IsTurret(type))
        return nullptr;
    // The stamp names the item on the wire: two placed within one
    // millisecond take the next free one, or the second would be lost.
    int64_t now = NetworkedItem::NetworkNow();
    // The 200 here must equal the one written into the record. With now at 5000 the key of 5200 is
    // tried; if it is filed already, now becomes 5001 and the stamp 5201.
    while (local.RegisteredItems().count(ItemTracer::RegistryKey(now + 200)))
        ++now;
    Shot record(at, facing, static_cast<uint8_t>(type));
    // From now = 5000 the stamp is 5200, and the landing 8200 for a time mine or 65200 for the
    // rest. A mine stays hidden until its stamp is reached.
    const int64_t life = type == WeaponType::MINE_TIME ? kTimeMineLife : kPlacedItemLife;
    record.Launch(local.transform()->position(), facing, now + 200, now + 200 + life);
    BattleNetworkManager* hub = BattleNetworkManager::Instance();
    // Tested before the launch, so that no item is made that the server cannot be told of.
    if (!hub) {
        engine::Log::Error("[ItemLauncher] no battle to place {} in", WeaponTypeName(type));
        return nullptr;
    }
    ItemTracer* item = Launch(record, local, true, false);
    // Sent only after the item was made: a placement refused here, by a full registry for
    // instance, is not announced.
    if (item)
        hub->SendShot(&record);
    return item;
}

}  // namespace ItemLauncher
