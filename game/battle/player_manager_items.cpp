// The roster's side of the server's word on weapons and on what lies on
// the map: weapon changes, reloads, grenades and enhancers; the health,
// armour and ammunition kits; the weapons dropped on the ground.
//
// [SECTION] hooks and templates
// [SECTION] weapon changes
// [SECTION] map items
// [SECTION] dropped weapons

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/droped_item_manager.h"
#include "game/battle/player_manager.h"
#include "game/battle/soldier_weapons.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/wiring.h"
#include "game/fx/battle_event_sounds.h"
#include "game/fx/effects_pool.h"
#include "game/fx/muzzle_and_flame.h"
#include "game/fx/sound_manager.h"
#include "game/shop/shop_manager.h"

namespace rt = engine::realtime;
using GK = ZarvoGameKeys;

namespace {

// Tables are looked up by byte keys, so the enum has to be narrowed to the same type the entries
// are stored under.
constexpr uint8_t K(GK key) {
    return static_cast<uint8_t>(key);
}

// Drop keys.
constexpr uint8_t kDropId = 55;
constexpr uint8_t kDropSystemName = 99;
constexpr uint8_t kDropWeaponType = 98;
constexpr uint8_t kDropPosition = 54;
constexpr uint8_t kDropSlot = 89;
// Snapshot keys.
constexpr uint8_t kSnapshotItems = 80;
constexpr uint8_t kSnapshotDrops = 23;

constexpr int64_t kTraceIntervalMs = 1000;
// The pick-up box grows by this much on every axis around the weapon.
constexpr float kPickUpGrowth = 25;

// These values arrive as bytes in the item messages, so they must stay equal to what the server
// sends. A byte is cast without a range check, and each switch over this type needs a default
// branch for values outside 93 to 102.
enum class ItemType : uint8_t {
    None = 93,
    Control = 94,
    TouchMine = 95,
    TimeMine = 96,
    MortarWhizbang = 97,
    Whizbang = 98,
    Ammo = 99,
    Armor = 100,
    Health = 101,
    Gates = 102,
};

// The slot is a function-local static, so it exists from its first use, whatever the order in
// which static objects are set up. The reset beside it empties the slot together with the other
// engine statics.
std::function<SoldierWeapons*(CombatPlayer&)>& WeaponsHook() {
    static std::function<SoldierWeapons*(CombatPlayer&)> slot;
    static const engine::StaticReset reset{"KXPlayerManager.SoldierWeaponsSlot",
                                           [] { slot = nullptr; }};
    return slot;
}

// Remembers that the empty slot was already reported. It is cleared by a static reset like the
// slot itself, so a fresh start can report once more.
bool& WeaponsReported() {
    static bool reported = false;
    static const engine::StaticReset reset{"KXPlayerManager.SoldierWeaponsSlot.reported",
                                           [] { reported = false; }};
    return reported;
}

// The constant exists for the side effect of its initialiser, which declares the slot during
// static initialisation. The lambda reads the slot when it is called, so a hook installed later is
// seen.
[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareSlot("KXPlayerManager::SoldierWeaponsSlot", "weapons",
                        [] { return static_cast<bool>(WeaponsHook()); });

void Report(const std::string& text) {
    ExceptionAnalytic::Instance()->AddException(text);
}

// The kit template of a type and sub type; none for other types.
std::optional<std::string_view> KitTemplate(uint8_t type, int16_t subType) {
    // Only sub type 1 is small. Type 101 with sub type 1 gives "HealthKitSmall", and with 0 or any
    // other sub type gives "HealthKit".
    const bool small = subType == 1;
    switch (static_cast<ItemType>(type)) {
        case ItemType::Health:
            return small ? "HealthKitSmall" : "HealthKit";
        case ItemType::Armor:
            return small ? "ArmorKitSmall" : "ArmorKit";
        case ItemType::Ammo:
            return small ? "AmmoKitSmall" : "AmmoKit";
        default:
            return std::nullopt;
    }
}

// Serves the log line in SpawnItem for types without a kit. Ammo, Armor and Health have no case
// because KitTemplate handles them first; here they would print as numbers.
std::string ItemTypeName(uint8_t type) {
    switch (static_cast<ItemType>(type)) {
        case ItemType::None:
            return "None";
        case ItemType::Control:
            return "Control";
        case ItemType::TouchMine:
            return "TouchMine";
        case ItemType::TimeMine:
            return "TimeMine";
        case ItemType::MortarWhizbang:
            return "MortarWhizbang";
        case ItemType::Whizbang:
            return "Whizbang";
        case ItemType::Gates:
            return "Gates";
        default:
            return std::to_string(type);
    }
}

// Melee weapons and grenades are never reloaded.
bool NoReload(WeaponType type) {
    return type == WeaponType::GRENADE || type == WeaponType::ONE_HANDED_COLD_ARMS ||
           type == WeaponType::TWO_HANDED_COLD_ARMS;
}

void PlayOld(CombatPlayer* player, OldBattleEventTypes type) {
    // A missing sound manager, player or audio source just means silence, so callers need not
    // check before playing.
    SoundManager* sounds = SoundManager::Instance();
    if (!sounds || !player || !player->Audio())
        return;
    sounds->Play(player->Audio(), OldBattleEventSounds::GetSoundByType(type), AudioPlayMode::Play);
}

// A plain object for a kit or a weapon on the ground: its mesh shows what
// it is where nothing finer was registered for the path.
engine::GameObject* PlainModel(std::string name, engine::PrimitiveType mesh) {
    engine::GameObject* object = engine::GameObject::Create(std::move(name));
    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    renderer->SetMesh(engine::PrimitiveTypeName(mesh));
    return object;
}

}  // namespace

// [SECTION] hooks and templates

std::function<SoldierWeapons*(CombatPlayer&)>& KXPlayerManager::SoldierWeaponsSlot() {
    return WeaponsHook();
}

// Null has two sources: an empty slot, which is reported, or a hook that has no weapons for this
// player, which is not. Callers have to handle null in both cases.
SoldierWeapons* KXPlayerManager::WeaponsOf(CombatPlayer& player) {
    if (!WeaponsHook()) {
        if (!WeaponsReported())
            Wiring::ReportEmpty("KXPlayerManager::SoldierWeaponsSlot", "a soldier's weapons");
        // Set after the first report, so later calls with an empty slot return null quietly
        // instead of repeating the report for each message.
        WeaponsReported() = true;
        return nullptr;
    }
    return WeaponsHook()(player);
}

void KXPlayerManager::RegisterMapItemTemplates() {
    const std::string group(GroupKeyName(GroupKey::MapItems));
    // The names must match those KitTemplate returns, because SpawnItem asks the pool for them in
    // this same group. Each factory keeps only the pointer, which works because the names are
    // string literals that outlive the loop.
    for (const char* name :
         {"HealthKit", "HealthKitSmall", "ArmorKit", "ArmorKitSmall", "AmmoKit", "AmmoKitSmall"})
        engine::Resources::RegisterPrefab(
            group + "/" + name, [name] { return PlainModel(name, engine::PrimitiveType::Cube); });
}

// The name goes into the path as it is, so DropWeapon checks it against the catalogue before
// calling this.
std::string KXPlayerManager::DropModelPath(std::string_view systemName) {
    return "Weapons/WeaponEnemy/" + std::string(systemName);
}

namespace {

// The catalogue's weapon of that system name; null for none.
const Weapon* CatalogueWeapon(std::string_view systemName) {
    // An empty name is turned away before the search, so it cannot match a catalogue entry with no
    // name. The pointer returned stays owned by the catalogue.
    if (!systemName.empty())
        for (const auto& weapon : ShopManager::Instance()->Weapons())
            if (weapon && weapon->SystemName() == systemName)
                return weapon.get();
    return nullptr;
}

// Grenades are held in a list of their own, which CatalogueWeapon does not search.
bool CatalogueGrenade(std::string_view systemName) {
    const auto& grenades = ShopManager::Instance()->Grenades();
    return !systemName.empty() && std::any_of(grenades.begin(), grenades.end(), [&](const auto& g) {
        return g && g->SystemName() == systemName;
    });
}

}  // namespace

// Returns whether the path has a prefab afterwards. One already registered is left alone, so a
// finer model takes precedence over the plain one built here. A name that is neither a weapon nor
// a grenade registers nothing and gives false.
bool KXPlayerManager::EnsureWeaponModel(std::string_view path, std::string_view systemName) {
    if (engine::Resources::HasPrefab(path))
        return true;
    const Weapon* weapon = CatalogueWeapon(systemName);
    if (!weapon && !CatalogueGrenade(systemName))
        return false;
    // A flamer, snow gun or acid thrower shoots from emitters.
    const WeaponType type = weapon ? weapon->WeaponType() : WeaponType::NONE;
    const bool flames = type == WeaponType::FLAMER || type == WeaponType::SNOW_GUN ||
                        type == WeaponType::ACID_THROWER;
    // The factory runs later, when the prefab is loaded, so it keeps its own copy of the name; the
    // view passed in may no longer be valid by then.
    engine::Resources::RegisterPrefab(path, [name = std::string(systemName), flames] {
        engine::GameObject* model = engine::GameObject::Create(name);
        engine::GameObject* body = PlainModel("Body", engine::PrimitiveType::Cube);
        body->transform()->SetParent(model->transform(), false);
        body->transform()->SetLocalScale({0.12f, 0.18f, 0.8f});
        // With a cube of edge 1, the body is 0.8 long and centred at 0.3, so it runs from -0.1 to
        // 0.7 along z. The "Target" muzzle at 0.72 then sits just beyond its front end.
        body->transform()->SetLocalPosition({0, 0, 0.3f});
        engine::GameObject* muzzle = engine::GameObject::Create("Target", model->transform());
        muzzle->transform()->SetLocalPosition({0, 0.03f, 0.72f});
        if (flames) {
            // Its stream, looping, its emission switched per shot.
            auto* stream = engine::GameObject::Create("Flame", muzzle->transform())
                               ->AddComponent<engine::ParticleSystem>();
            stream->SetLoop(true);
            stream->SetEmissionEnabled(false);
            stream->SetStartLifetime(0.5f);
            stream->SetRateOverTime(40);
            model->AddComponent<Flamer>();
        }
        return model;
    });
    return true;
}

// Covers weapons only. A grenade's name gives false here although EnsureWeaponModel accepts it, so
// DropWeapon does not lay grenades on the ground.
bool KXPlayerManager::IsCatalogueWeapon(std::string_view systemName) {
    return CatalogueWeapon(systemName) != nullptr;
}

// [SECTION] weapon changes

void KXPlayerManager::ChangeWeapon(int32_t actor, const rt::Table* data) {
    // Without a local player the message is ignored for every actor, not just for the local one,
    // and nothing is reported.
    CombatPlayer* local = _localPlayer.Get();
    if (!local)
        return;
    if (!data) {
        Report("KXM-1122 [KXPlayerManager.ChangeWeapon(...)] weaponChangeData is null");
        return;
    }
    const int32_t slot = data->At(K(GK::WeaponSlotID)).ToNumber<int32_t>();
    const auto type = static_cast<WeaponType>(data->At(K(GK::WeaponTypeID)).ToNumber<uint8_t>());
    const std::string prefix = "PlayerManager KXM_870 ChangeWeapon function    ";
    if (actor == local->playerID) {
        SoldierWeapons* weapons = WeaponsOf(*local);
        if (!weapons)
            return Report(prefix + "ShotController.Instance is null");
        // The change is made first and the type is looked up afterwards, so a weapon the soldier
        // lacks is reported but does not stop the call.
        weapons->ChangeWeapon(slot, type);
        if (!weapons->WeaponOfType(type))
            Report(prefix + "weapon is null");
        return;
    }
    CombatPlayer* player = Player(actor);
    if (!player)
        return Report(prefix + "player is null");
    SoldierWeapons* weapons = WeaponsOf(*player);
    if (!weapons)
        return Report(prefix + "player.WeaponController is null");
    // A soldier whose weapons are not laid out yet keeps what it has.
    if (!weapons->HasWeaponInSlot(1))
        return;
    // A missing weapon is only logged and the change still goes ahead. The log adds what the
    // player's own record holds for this type, which tells a weapon the roster never knew from one
    // that was not handed to the controller.
    if (!weapons->WeaponOfType(type)) {
        std::optional<CombatPlayer::WeaponInfo> stored = player->WeaponOfType(type);
        engine::Log::Info(
            "[PlayerManager] KXM-870 ChangeWeapon() enemy weapon == null type: {0} isZombie:{1} "
            "weaponInstance: {2} isDead: {3}",
            static_cast<int>(type), player->IsZombie(),
            stored ? stored->systemName : std::string("null"), player->IsDead());
    }
    weapons->ChangeWeapon(slot, type);
}

void KXPlayerManager::ReloadWeapon(int32_t actor, const rt::Table* data) {
    CombatPlayer* local = _localPlayer.Get();
    if (!local)
        return;
    // Reported but not a reason to stop here: another player's reload needs no ammunition numbers
    // and is still played below. Only the local branch returns on null data.
    if (!data)
        Report("558 PlayerManager.ReloadWeapon ammoData == null");
    if (actor == local->playerID) {
        SoldierWeapons* weapons = WeaponsOf(*local);
        const std::optional<WeaponType> current =
            weapons ? weapons->WeaponTypeInHand() : std::nullopt;
        // The current type is read only when weapons exist, so passing this test also means that
        // weapons is not null.
        if (!data || !current || NoReload(*current))
            return;
        // The local soldier takes the server's counts for the slot, whereas for other players only
        // the reload itself is played.
        weapons->TakeReload(data->At(K(GK::WeaponSlotID)).ToNumber<int32_t>(),
                            data->At(K(GK::WeaponMaxAmmo)).ToNumber<int32_t>(),
                            data->At(K(GK::WeaponMaxAmmoReserve)).ToNumber<int32_t>());
        return;
    }
    CombatPlayer* player = Player(actor);
    if (!player)
        return Report("558 PlayerManager.ReloadWeapon player == null");
    SoldierWeapons* weapons = WeaponsOf(*player);
    const std::optional<WeaponType> current = weapons ? weapons->WeaponTypeInHand() : std::nullopt;
    // A set type again implies non-null weapons. Soldiers with nothing in hand, a melee weapon or
    // a grenade play no reload.
    if (current && !NoReload(*current))
        weapons->PlayReload();
}

void KXPlayerManager::LaunchGrenade(int32_t actor) {
    CombatPlayer* player = Player(actor);
    // The local player is left out, so this shows only the throws of others who are still alive.
    if (!player || player->IsDead() || player == _localPlayer.Get())
        return;
    if (SoldierWeapons* weapons = WeaponsOf(*player))
        weapons->LaunchGrenade();
}

void KXPlayerManager::UpdateEnhancer(int32_t actor, const rt::Table& data) {
    engine::Log::Info("[PlayerManager] UpdateEnhacer:");
    CombatPlayer* local = _localPlayer.Get();
    // Enhancers apply to the local player alone; a message for another actor is logged and dropped
    // before anything is read from it.
    if (!local || actor != local->playerID) {
        engine::Log::Info("[PlayerManager] Update Enhancer Leak!!!");
        return;
    }
    // The value is an amount to add, not a new total: energy 40 with a value of 25 becomes 65. It
    // is applied before the weapon type is looked up, so an enhancer that names no weapon still
    // gives its energy.
    if (const rt::Value* energy = data.Find(K(GK::Energy)))
        local->SetEnergy(local->Energy() + energy->ToNumber<int32_t>());
    const rt::Value* type = data.Find(K(GK::WeaponTypeID));
    // Weapons are fetched only if a type was sent, so the single null check below covers both a
    // missing type and a soldier without weapons, and type can be read after it.
    SoldierWeapons* weapons = type ? WeaponsOf(*local) : nullptr;
    if (!weapons)
        return;
    const int32_t weaponType = type->ToNumber<int32_t>();
    if (const rt::Value* ammo = data.Find(uint8_t{47}))
        weapons->AddAmmoToReserve(weaponType, ammo->ToNumber<int32_t>(), false);
    const rt::Value* damage = data.Find(K(GK::WeaponDamage));
    const rt::Value* rapidity = data.Find(K(GK::WeaponRapidity));
    if (damage)
        engine::Log::Info("WeaponDamage: {0} weaponType = {1}", damage->ToNumber<int32_t>(),
                          weaponType);
    // Either value may come alone. The absent one is passed as nullopt, which keeps "not sent"
    // apart from a value of 0.
    if (damage || rapidity)
        weapons->Enhance(static_cast<WeaponType>(weaponType),
                         damage ? std::optional(damage->ToNumber<int32_t>()) : std::nullopt,
                         rapidity ? std::optional(rapidity->ToNumber<int32_t>()) : std::nullopt);
}

// [SECTION] map items

void KXPlayerManager::SpawnItem(const rt::Table& item) {
    const uint8_t type = item.At(K(GK::ItemType)).ToNumber<uint8_t>();
    const rt::Value* sub = item.Find(K(GK::ItemSubType));
    // An item sent without a sub type counts as 0, which gives the full-size kit.
    const int16_t subType = sub ? sub->ToNumber<int16_t>() : int16_t{0};
    const std::optional<std::string_view> name = KitTemplate(type, subType);
    // Types without a kit end here, before the id and the transform are read, so their messages
    // may lack both.
    if (!name) {
        engine::Log::Info("{0} is null", ItemTypeName(type));
        return;
    }
    const int32_t id = item.At(K(GK::ItemID)).ToNumber<int32_t>();
    const std::optional<NetworkTransform> at =
        NetworkTransform::FromHashtable(item.At(K(GK::ItemTransform)).As<rt::Table>());
    // An unreadable transform is thrown to the caller, unlike an unknown type or a missing
    // template, which are logged and skipped. Nothing has been created or listed at this point.
    if (!at)
        throw rt::ValueError("the item transform cannot be read");
    PoolWrapper* pool = PoolWrapper::Instance();
    // A missing pool and a missing template both leave object null and share the error below.
    engine::GameObject* object =
        pool ? pool->GetObjectInstantiate(GroupKey::MapItems, *name) : nullptr;
    if (!object) {
        engine::Log::Error("[PlayerManager] SpawnItem: no template {0}", *name);
        return;
    }
    // The parent is set first because the rotation that follows is local to it; setting the angles
    // before would leave them to be read against another frame.
    object->transform()->SetParent(transform());
    object->transform()->SetPosition(at->position);
    object->transform()->SetLocalEulerAngles(at->rotation);
    // A second item under a held id: the first object goes, never left
    // lying unseen by the roster.
    auto held = _items.find(id);
    // The old handle may already be empty, so it is checked before destroying. The entry itself is
    // not erased, as the assignment below overwrites it.
    if (held != _items.end())
        if (engine::GameObject* old = held->second.Get())
            engine::DestroyImmediate(old);
    _items[id] = object;
}

void KXPlayerManager::PickItem(int32_t actor, const rt::Table& data) {
    CombatPlayer* local = _localPlayer.Get();
    // With no local player the item stays both on the map and in the list, whoever picked it.
    if (!local) {
        engine::Log::Info("[PlayerManager] PickItem() LocalPlayer is null");
        return;
    }
    const int32_t id = data.At(K(GK::ItemID)).ToNumber<int32_t>();
    const auto type = static_cast<ItemType>(data.At(K(GK::ItemType)).ToNumber<uint8_t>());
    // Only the local player's own pick-up changes ammunition, energy or health. For anyone else
    // the code goes straight to taking the item off the map.
    if (actor == local->playerID) {
        const rt::Value* sub = data.Find(K(GK::ItemSubType));
        const rt::Value* value = data.Find(K(GK::ItemValue));
        // A kit sent without a value adds 0, though its sound and its events still go off.
        const int32_t amount = value ? value->ToNumber<int32_t>() : 0;
        switch (type) {
            case ItemType::Ammo:
                // The sub type is passed on as the first argument of AddAmmoToReserve, where
                // UpdateEnhancer passes the weapon type; a missing one becomes 0.
                PlayOld(local, OldBattleEventTypes::PickUpAmmoContainer);
                if (SoldierWeapons* weapons = WeaponsOf(*local))
                    weapons->AddAmmoToReserve(sub ? sub->ToNumber<int32_t>() : 0, amount, true);
                break;
            case ItemType::Armor:
                PlayOld(local, OldBattleEventTypes::PickUpEnergyContainer);
                // The amount is added to the current energy with no limit applied here: 80 and a
                // kit of 50 pass 130 to SetEnergy. Health works the same way below.
                local->SetEnergy(local->Energy() + amount);
                // Armour raises the health event too, so its listeners also learn of energy
                // changes.
                OnLocalHealthChanged();
                break;
            case ItemType::Health:
                PlayOld(local, OldBattleEventTypes::PickUpEnergyContainer);
                local->SetHealth(local->Health() + amount);
                OnLocalHealthChanged();
                break;
            case ItemType::Whizbang:
            case ItemType::MortarWhizbang: {
                // The rocket's visual ends; the item stays listed.
                auto it = _items.find(id);
                if (it != _items.end())
                    if (engine::GameObject* object = it->second.Get())
                        if (auto* rocket =
                                object->GetComponent<WeaponsEffectsPool::PooledRocketEffect>())
                            rocket->OnHit();
                // Returns instead of breaking, so the removal below is skipped and the id stays in
                // the list. For another actor the same types do reach the removal.
                return;
            }
            default:
                break;
        }
    }
    // An id that is not listed is ignored, so a second pick-up message for the same item does
    // nothing here.
    auto it = _items.find(id);
    if (it == _items.end())
        return;
    if (engine::GameObject* object = it->second.Get())
        engine::DestroyImmediate(object);
    // The entry goes even when its object was already gone, which frees the id for a later item.
    _items.erase(it);
}

// [SECTION] dropped weapons

void KXPlayerManager::InitDrop(const rt::Table& drops) {
    // One registry per battle: those who listen to it keep listening.
    if (_dropedItemManager) {
        // Empties the registry before the new list is read; otherwise the ids left in it would
        // make DropWeapon refuse the same drops as doubles.
        _dropedItemManager->Clear();
    } else {
        _dropedItemManager = std::make_unique<DropedItemManager>(kTraceIntervalMs);
        // Raised only when the registry is created, not on later calls, and before any drop is
        // added, so listeners can catch the first ones as well.
        OnDropedItemsReady(*_dropedItemManager);
    }
    for (const rt::TableEntry& e : drops) {
        // Each entry has its own try block, so one bad drop is logged and the rest are still laid
        // out. An entry that is not a table arrives as null, which DropWeapon throws on.
        try {
            // Actor 0 stands for a drop with no known owner. It passes the own-drop test in
            // DropWeapon, and RemoveDropedWeapon lets such a weapon be removed.
            DropWeapon(0, e.value.If<rt::Table>());
        } catch (const std::exception& ex) {
            engine::Log::Error("[PlayerManager] InitDrop: {0}", ex.what());
        }
    }
}

void KXPlayerManager::DropWeapon(int32_t actor, const rt::Table* drop) {
    CombatPlayer* local = _localPlayer.Get();
    if (!_dropedItemManager) {
        engine::Log::Info("[PlayerManager] DropWeapon() DropedItemManager is not inited!");
        return;
    }
    // The local player's own live drops are not laid out. Since 0 is excluded, drops from InitDrop
    // are laid out whoever made them.
    if (local && actor != 0 && actor == local->playerID)
        return;
    if (!drop)
        throw std::runtime_error("KXM-871 You try to use null data for Drop weapon method");
    const int32_t dropId = drop->At(kDropId).ToNumber<int32_t>();
    // Checked before anything is created, so a drop that comes both in the starting list and in a
    // live message gives one object.
    if (_dropedItemManager->IsItemAlreadyDroped(dropId)) {
        engine::Log::Info(
            "KXM-1000 DOUBLE DROP. DOUBLE DROP. DOUBLE DROP. DOUBLE DROP. DOUBLE DROP. This "
            "exception is precautionary measures from double drop ID: {0}",
            dropId);
        return;
    }
    const std::string& systemName = drop->At(kDropSystemName).As<std::string>();
    const auto type = static_cast<WeaponType>(drop->At(kDropWeaponType).ToNumber<uint8_t>());
    // The name becomes a resource path: only the catalogue's own names.
    if (!IsCatalogueWeapon(systemName)) {
        Report("KXM-871 Dropped weapon is not in the catalogue: " + systemName);
        return;
    }
    glm::vec3 position{0};
    const rt::Table* at = drop->GetIf<rt::Table>(kDropPosition);
    // A missing position and one that cannot be read both leave this empty. The drop is then
    // reported and still laid out, starting from the origin.
    std::optional<glm::vec3> read = at ? NetworkTransform::HashtableToVector3(*at) : std::nullopt;
    if (read) {
        position = *read;
    } else {
        const char* text = "KXM-871 Drop contains no position!!!!! Dropping at Vector3.zero!";
        engine::Log::Error(text);
        Report(text);
    }
    const std::string path = DropModelPath(systemName);
    // The result can be ignored: the name was found in the catalogue above, so the path has a
    // prefab after this call.
    EnsureWeaponModel(path, systemName);
    engine::GameObject* object = engine::Resources::LoadPrefab(path);
    if (!object) {
        Report("KXM-871 Dropped weapon not found!");
        return;
    }
    object->SetActive(true);
    // On the ground below the drop; with no ground below, where the server
    // put it.
    engine::RaycastHit hit;
    // The mask sets every bit except 8, 9 and 10: those add up to 256 + 512 + 1024 = 1792, and its
    // complement is -1793. The ray passes through those three layers, so a weapon does not come to
    // rest on a soldier.
    constexpr int32_t kNotSoldiers = ~((1 << 8) | (1 << 9) | (1 << 10));
    if (engine::Physics::Raycast(position, {0, -1, 0}, &hit, engine::Physics::kInfinity,
                                 kNotSoldiers)) {
        object->transform()->SetPosition(hit.point);
        // A zero normal cannot be normalised, since that divides by its length, so it is replaced
        // by straight up. The rotation below needs unit vectors.
        const glm::vec3 normal =
            glm::length(hit.normal) > 0 ? glm::normalize(hit.normal) : glm::vec3(0, 1, 0);
        // Tilts the weapon by the shortest turn from straight up to the ground's normal. It is
        // multiplied on the left, so it acts in world space after the prefab's own rotation; on
        // level ground it changes nothing.
        object->transform()->SetRotation(glm::rotation(glm::vec3(0, 1, 0), normal) *
                                         object->transform()->rotation());
    } else {
        object->transform()->SetPosition(position);
    }
    // Built after the weapon is placed, because the box is centred on its final position and does
    // not follow the object later.
    engine::Bounds box(object->transform()->position(), glm::vec3(1));
    // The growth is added to the full size, so each face moves out by half of it, 12.5.
    box.SetSize(box.size() + glm::vec3(kPickUpGrowth));
    auto* weapon = object->AddComponent<DropedWeapon>();
    // The parameters are set before the weapon is registered, so the registry receives it with its
    // id, owner and box in place. The owner kept here is what RemoveDropedWeapon compares later.
    weapon->SetParameters(actor, dropId, systemName, type, box);
    _dropedItemManager->AddDropedItem(weapon);
}

void KXPlayerManager::PickupWeapon(int32_t actor, const rt::Table* data) {
    if (!_dropedItemManager) {
        engine::Log::Info("[PlayerManager] PickupWeapon() DropedItemManager is not inited!");
        return;
    }
    if (!data)
        throw std::runtime_error("KXM-871 you try to pass null data to pick weapon method");
    // An actor the roster does not know changes nothing, and the weapon stays on the ground.
    CombatPlayer* player = Player(actor);
    if (!player)
        return;
    const int32_t dropId = data->At(kDropId).ToNumber<int32_t>();
    engine::Log::Info("PLAYER PICK WEAPON DATA dropID:{0} TIME:{1}", dropId,
                      engine::Time::localNowTicks());
    // The whole message is passed along with the slot. A player without weapons skips this step,
    // but the drop is still taken off the ground below.
    if (SoldierWeapons* weapons = WeaponsOf(*player))
        weapons->PickupWeapon(data->At(kDropSlot).ToNumber<int32_t>(), *data);
    CombatPlayer* local = _localPlayer.Get();
    // Other players, and a local player who is dead, skip the registry's pick-up and have the drop
    // removed directly.
    if (player != local || player->IsDead()) {
        RemoveDropedWeapon(dropId);
        return;
    }
    // For the living local player the registry is asked for the weapon first, and on success its
    // object is destroyed here. A null result leads to the check below, which removes the drop if
    // the id is still listed.
    if (DropedWeapon* taken = _dropedItemManager->PickUpDropedItem(dropId))
        engine::DestroyImmediate(taken->gameObject());
    else if (_dropedItemManager->IsItemAlreadyDroped(dropId))
        // The server gave it to us while we stood elsewhere: it leaves the
        // ground all the same.
        _dropedItemManager->RemoveDropedItem(dropId);
}

void KXPlayerManager::RemoveDropedWeapon(int32_t dropId) {
    if (!_dropedItemManager) {
        engine::Log::Info("[PlayerManager] RemoveDropedWeapon() DropedItemManager is not inited!");
        return;
    }
    // Judged by who dropped it: the local player's own drops are never laid
    // out, so none of them can be removed here.
    CombatPlayer* local = _localPlayer.Get();
    DropedWeapon* weapon = _dropedItemManager->Find(dropId);
    // With local id 7, a weapon owned by 7 is left alone, while one owned by 0 or by another
    // player is removed. An id that Find does not know passes this test and goes on to the
    // registry.
    if (weapon && local && weapon->OwnerID() != 0 && weapon->OwnerID() == local->playerID)
        return;
    _dropedItemManager->RemoveDropedItem(dropId);
}
