#pragma once
// The weapon set of one soldier model: three slots, a grenade, the current
// weapon, the player's own weapons as the server gave them (restored at each
// spawn) and the weapon models, which hang under the model's container
// objects named by weapon type. Remote soldiers use it as it is; the local
// firing controller derives from it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/realtime/value.h"
#include "game/battle/soldier_weapons.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/weapon_type.h"
#include "game/weapons/model/combat_weapon.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

class CombatPlayer;

class WeaponController : public engine::Component, public IPoolObject, public SoldierWeapons {
public:
    static constexpr int32_t WeaponNum = 3;
    static constexpr std::string_view kZombieClaws = "OHCA_Zombie";
    static constexpr std::string_view kEnemyModels = "Weapons/WeaponEnemy/";
    static constexpr std::string_view kOwnGrenadeModels = "Weapons/WeaponMeOld/";

    WeaponController();
    // Pooled soldier models are copies of a template, which holds no
    // weapons: a copy starts as an empty set.
    WeaponController(const WeaponController& other);
    ~WeaponController() override;

    engine::Event<CombatWeapon*, CombatWeapon*> OnCurrentWeaponChanged;  // previous, new

    // [SECTION] Operations the firing controller overrides.
    virtual std::string ToString() const;
    void OnPop() override {}
    void OnSendToPool() override;
    virtual void ResetWeapon();
    virtual CombatWeapon* GetWeapon(int32_t weaponNum) const;
    virtual WeaponType OnChangeWeapon(int32_t weaponNum);
    virtual void InitZombieWeapon(bool show);
    virtual WeaponType InitGrenade(std::shared_ptr<CombatWeapon> newGrenade, bool isFirstPerson);
    virtual WeaponType InitWeapon(int32_t index, std::shared_ptr<CombatWeapon> newWeapon,
                                  bool forceLoad);
    virtual bool Reload(CombatWeapon& weapon);
    virtual void InitWeaponVisualization();
    virtual void ChangeWeaponVisualization(int32_t weaponNum);
    virtual void PickupWeapon(std::shared_ptr<CombatWeapon> weapon);
    virtual void ModeSpecialShot() {}

    // [SECTION] What the roster asks of a soldier's weapons.
    std::optional<WeaponType> WeaponTypeInHand() const override;
    // `slot` counts from 1.
    bool HasWeaponInSlot(int32_t slot) const override;
    std::optional<std::string> WeaponOfType(WeaponType type) const override;
    // A remote soldier's change waits for a weapon in slot 1 (the set is
    // armed at the join); the local set overrides OnChangeWeapon.
    void ChangeWeapon(int32_t slot, WeaponType type) override;
    // The soldier's body takes the hold pose of his weapon of that type
    // (none for a zombie).
    void ShowHoldPose(WeaponType type);
    // Counts come with the local player's reloads only: nothing here.
    void TakeReload(int32_t, int32_t, int32_t) override {}
    void PlayReload() override;
    std::optional<EffectWeapon> EffectWeaponOf(WeaponType type) const override;
    void PlaySwing(std::string_view swing) override;
    std::string SpinClip(LaunchModes mode) const override;
    // Another player's throw: the grenade-use sequence with him as initiator.
    void LaunchGrenade() override;
    void LaunchTaunt(int32_t tauntID) override;
    // `slot` counts from 1; `weapon` is the server's weapon table.
    void PickupWeapon(int32_t slot, const engine::realtime::Table& weapon) override;
    void AddAmmoToReserve(int32_t weaponType, int32_t amount, bool allWeapons) override;
    // The enhancer modes of the weapon of that type; the firing controller
    // also changes the shot time.
    void Enhance(WeaponType type, std::optional<int32_t> damage,
                 std::optional<int32_t> rapidity) override;
    // The current weapon when of that type, else the first slot's of it.
    CombatWeapon* EnhancedWeapon(WeaponType type) const;

    // [SECTION] The slots.
    CombatWeapon* CurrentWeapon() const { return _currentWeapon.get(); }
    // Nothing for the weapon already current; otherwise it starts its change
    // and, unless it is the zombie's claws, OnCurrentWeaponChanged is raised.
    void SetCurrentWeapon(std::shared_ptr<CombatWeapon> weapon);
    // Hides the current model, makes the weapon current and shows its model.
    void SetCurrentWeaponShown(std::shared_ptr<CombatWeapon> weapon);
    const std::array<std::shared_ptr<CombatWeapon>, WeaponNum>& Weapons() const { return weapons; }
    const std::vector<std::shared_ptr<CombatWeapon>>& SourceInstances() const {
        return weaponSourceInstances;
    }
    CombatWeapon* Grenade() const { return grenade.get(); }
    bool IsThrowingGrenade() const { return isThrowingGrenade; }
    void SetDefaultWeapon(int32_t slotNumber) { spawnWeaponIndex = slotNumber - 1; }
    CombatWeapon* GetDefaultWeapon() const;

    // A weapon from each slot's table (keys 0..2 of `data`) and the grenade
    // from grenadeData[0]. A table that cannot be read leaves its slot empty
    // and is logged.
    void InitInstanceWeapon(const engine::realtime::Table& data,
                            const engine::realtime::Table& grenadeData, int32_t count);
    // A joining player's own weapons; at each of his spawns they are
    // restored with full ammunition and the spawn weapon is taken.
    void Arm(CombatPlayer& player, const engine::realtime::Table& data,
             const engine::realtime::Table& grenadeData);
    void RestoreWeaponFromInstances(bool isFirstPerson);
    void RestoreWeapon(int32_t index, const std::shared_ptr<CombatWeapon>& source);
    void CleanWeapon(CombatWeapon* oldWeapon, const CombatWeapon* source);
    void RefreshGrenadeCount();

    // [SECTION] Grenade throw and taunts.
    // Shows the grenade in place of the weapon in hand, throws it and gives
    // the weapon back; IsThrowingGrenade holds from the first step to the
    // last. The initiator may be none.
    engine::Task UseGrenade(engine::Ref<CombatPlayer> initiator, std::function<void()> onThrow);
    // A player's taunt on this soldier: clip, prop, weapon hidden, the
    // health effect; FinishTaunt ends it after the taunt's length.
    void LaunchTaunt(CombatPlayer& player, int32_t tauntID);
    bool IsTaunting() const { return taunt; }
    // Seconds a taunt lasts, by its id.
    static float TauntLength(int32_t tauntID);
    // The pooled effect over a soldier's head while he taunts; back to its
    // pool after `seconds`. Null when the pool has none.
    static constexpr std::string_view kHealthEffect = "FX_Health";
    engine::GameObject* ShowHealthEffect(float seconds);

    // [SECTION] Finding weapons.
    // KAMIKADZE: a new attack weapon on each call, not kept.
    std::shared_ptr<CombatWeapon> GetWeaponByType(WeaponType type) const;
    CombatWeapon* GetWeaponByID(int32_t id) const;
    CombatWeapon* GetWeaponInstanceByType(WeaponType type) const;
    // The first own weapon whose system name begins `name`.
    CombatWeapon* GetWeaponInstanceByName(std::string_view name) const;

    // [SECTION] Models.
    void Init();
    engine::Transform* Container(WeaponType type);
    // The model resource at path + name (+ "_old"); null when there is none
    // or the name is not [A-Za-z0-9_].
    engine::GameObject* LoadWeapon(std::string_view systemName, std::string_view path, bool useOld);
    // The object named by the second "_"-separated field of the weapon's
    // system name, at any depth under its type's container; null without one.
    engine::Transform* GetWeaponTransform(const CombatWeapon* weapon);
    engine::Transform* GetWeaponTransformByIndex(int32_t weaponNum) {
        return GetWeaponTransform(GetWeapon(weaponNum));
    }
    engine::Transform* GetWeaponTransformByID(int32_t id) {
        return GetWeaponTransform(GetWeaponByID(id));
    }
    engine::Transform* GetWeaponTransformByType(WeaponType type) {
        return GetWeaponTransform(GetWeaponByType(type).get());
    }
    void HideWeapons(engine::Transform& container);
    void HideCurrentWeapons();
    void HideAllWeapons();
    void HideCurrentWeapon();
    void ShowCurrentWeapon();

    void Awake() override;

protected:
    virtual void OnAwake() {}
    engine::Task ChangeZombieWeapon(std::shared_ptr<CombatWeapon> claws);
    // The steps of a grenade throw, and the show/hide change they use.
    virtual engine::Task Change(std::shared_ptr<CombatWeapon> previous,
                                std::shared_ptr<CombatWeapon> next, bool setCurrentWeapon);
    virtual engine::Task GetGrenade();
    virtual engine::Task ThrowGrenade(std::function<void()> onThrow);
    virtual engine::Task ReturnWeapon(engine::Ref<CombatPlayer> initiator, int32_t slotIndex);
    engine::Task FinishTaunt(engine::Ref<CombatPlayer> player, int32_t tauntID);
    // The index in hand when the throw began.
    int32_t throwSlotIndex = 0;
    void PlaceModel(CombatWeapon& weapon, engine::Transform& container, std::string_view path,
                    bool useOld);

    bool taunt = false;
    std::vector<std::pair<std::string, engine::Ref<engine::Transform>>> weaponContainers;
    bool containersBuilt = false;
    std::shared_ptr<CombatWeapon> _currentWeapon;
    std::array<std::shared_ptr<CombatWeapon>, WeaponNum> weapons;
    int32_t spawnWeaponIndex = 0;
    std::vector<std::shared_ptr<CombatWeapon>> weaponSourceInstances;
    std::shared_ptr<CombatWeapon> grenadeSourceInstance;
    std::shared_ptr<CombatWeapon> grenade;
    bool isThrowingGrenade = false;
    engine::Subscription _spawnSub;
    engine::Subscription _zombieSub;
};
