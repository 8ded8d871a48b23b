#pragma once
// One weapon of one soldier in a battle: identity and type, ammunition, the
// timings the battle server gives it, its spread, and the state machine
// that decides when it may fire and when a change or reload is over.
// Durations are 32-bit ticks of 100 ns; instants are 64-bit ticks of the
// local wall clock, which callers pass in as `timeNow` once per frame.
// Ammunition counters never go below 0. A slot index above 2 (3 for the
// grenade) is refused: the constructors throw std::out_of_range.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/realtime/value.h"
#include "game/foundation/weapon_type.h"

class WeaponSpread;

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

enum class WeaponMode : uint8_t {
    Changing = 0,
    Ready = 1,
    Shooting = 2,
    Reloading = 3,
    ReloadingReady = 4,
    Launching = 5,
    Empty = 6,  // declared, never entered
};

enum class EnhancerMode : uint8_t { Damage = 1, Rapidity = 2, Speed = 4 };

// One-byte keys of the server's weapon table.
namespace weapon_keys {
inline constexpr uint8_t kSystemName = 99, kTypeID = 98, kVelocity = 97, kRapidity = 94,
                         kReloadTime = 93, kMaxAmmo = 92, kMaxAmmoReserve = 91, kLife = 90,
                         kWeaponID = 80, kAdditionalValues = 79, kSpeed = 78, kOptics = 77,
                         kShake = 76, kLaunch = 75, kShortRange = 74, kMediumRange = 73,
                         kLongRange = 72, kSpreadMinStandOptics = 67;
}  // namespace weapon_keys

class CombatWeapon {
public:
    static constexpr int32_t kTicksPerMs = 10'000;
    static constexpr int32_t kMaxSlotIndex = 2;

    engine::Event<> OnAmmoShot;
    engine::Event<> OnReload;
    engine::Event<> OnWeaponReady;
    engine::Event<> OnChange;
    engine::Event<> OnUpdateAmmo;

    // From the server's weapon table; throws engine::realtime::ValueError for
    // a missing or mistyped key it needs.
    CombatWeapon(int32_t index, const engine::realtime::Table& table);
    // Named: no spread (the kamikaze attack).
    CombatWeapon(int32_t index, int32_t weaponID, WeaponType type, std::string systemName);
    // Short: the zombie's claws.
    CombatWeapon(int32_t index, WeaponType type, int32_t shotMs, int32_t reloadMs, int32_t magazine,
                 int32_t velocity, int32_t life);
    // Full: the tutorial's fixed weapons.
    CombatWeapon(int32_t index, int32_t weaponID, WeaponType type, int32_t shotMs, int32_t reloadMs,
                 int32_t magazine, int32_t full, int32_t loaded, int32_t velocity, int32_t life,
                 int32_t deviation, bool isResetZoomOnShot);
    CombatWeapon(const CombatWeapon&) = delete;
    CombatWeapon& operator=(const CombatWeapon&) = delete;

    // [SECTION] The state machine.
    ::WeaponMode CalcMode(int64_t timeNow);
    bool CanFire(int64_t timeNow) const;
    bool Fire(int64_t timeNow);
    bool Launch(int64_t timeNow);
    bool Stop();
    void Change();
    void Change(int64_t timeNow);
    bool CanReload() const;
    // The cartridges this reload will load; checks nothing (callers test
    // CanReload).
    int32_t Reload();
    int32_t Reload(int64_t timeNow);
    void UpdateReload();
    bool IsWeaponBlocked() const { return IsWeaponBlocked(1'000'000, true); }
    bool IsWeaponBlocked(int32_t zoomDelay, bool shotgunReady) const;
    bool IsWeaponBlocked(int32_t zoomDelay, bool shotgunReady, int64_t timeNow) const;
    bool IsWeaponBlockedChange() const { return weaponMode == ::WeaponMode::Changing; }

    // [SECTION] Ammunition.
    void ShootAmmo();
    void UpdateAmmoCount(int32_t loaded, int32_t reserve);
    int32_t AmmoReserve() const { return _ammoReserve; }
    void SetAmmoReserve(int32_t value);
    void AddAmmoToReserve(int32_t amount);
    void AddAmmoToReserve(int32_t amount, bool allWeapons);
    void RestoreAmmo();
    int32_t TotalBulletsCount() const { return _ammoReserve + loadedAmmo; }

    // [SECTION] Model and enhancers.
    void SetWeaponView(engine::GameObject* view);
    engine::GameObject* WeaponView() const;
    void SetWeaponViewActive(bool on);
    void SetEnhancerMode(EnhancerMode mode) { enhancerModes |= static_cast<int32_t>(mode); }
    void UnsetEnhancerMode(EnhancerMode mode) { enhancerModes &= ~static_cast<int32_t>(mode); }

    // [SECTION] Properties. The property has its enumeration's name, so the
    // type is written ::WeaponMode inside the class.
    ::WeaponMode WeaponMode() const { return weaponMode; }
    WeaponType Type() const { return type; }
    int32_t GetType() const { return static_cast<int32_t>(type); }
    int32_t WeaponID() const { return weaponID; }
    engine::Transform* Target() const;
    void SetTarget(engine::Transform* t);
    bool IsShaking() const { return isShaking; }
    bool IsResetZoomOnShot() const { return isResetZoomOnShot; }
    int32_t EnhacerModes() const { return enhancerModes; }
    int32_t LaunchTime() const { return launchTime; }
    void SetLaunchTime(int32_t ticks) { launchTime = ticks; }
    int32_t ShotTime() const { return shotTime; }
    void SetShotTime(int32_t t) { shotTime = t; }
    int32_t ChangeTime() const { return changeTime; }
    int32_t ReloadSingleTime() const { return reloadSingleTime; }
    void SetReloadSingleTime(int32_t t) { reloadSingleTime = t; }
    int32_t ReloadTime() const { return reloadTime; }
    void SetReloadTime(int32_t t) { reloadTime = t; }
    int32_t MaxAmmoReserve() const { return maxAmmoReserve; }
    void SetMaxAmmoReserve(int32_t v) { maxAmmoReserve = v; }
    bool IsDrop() const { return isDrop; }
    void SetIsDrop(bool v) { isDrop = v; }
    int32_t MaxLoadedAmmo() const { return maxLoadedAmmo; }
    int32_t LoadedAmmo() const { return loadedAmmo; }
    int32_t Velocity() const { return velocity; }
    int32_t ShortRange() const { return shortRange; }
    void SetShortRange(int32_t v) { shortRange = v; }
    int32_t MediumRange() const { return mediumRange; }
    void SetMediumRange(int32_t v) { mediumRange = v; }
    int32_t LongRange() const { return longRange; }
    void SetLongRange(int32_t v) { longRange = v; }
    const std::string& SystemName() const { return systemName; }
    void SetSystemName(std::string name) { systemName = std::move(name); }
    bool ComplexReload() const { return complexReload; }
    float SpeedValue() const { return speedValue; }
    void SetSpeedValue(float v) { speedValue = v; }
    const std::shared_ptr<WeaponSpread>& GetWeaponSpread() const { return weaponSpread; }
    int32_t Life = 0;

    float Radius() const { return static_cast<float>(longRange); }
    void SetRadius(float r) { longRange = static_cast<int32_t>(r); }
    int32_t Distance() const { return mediumRange; }
    // The widest maximum spread, in degrees; 0 without a spread. Writing it
    // on a weapon that holds a shared default first takes a private copy.
    float Angle() const;
    void SetAngle(float degrees);
    bool CanHaveAmmo() const;
    bool IsHandWeapon() const { return !CanHaveAmmo(); }
    bool IsManualShootWeapon() const;
    int32_t GetIndex() const { return index + 1; }
    int32_t Index() const { return index; }
    float GetZoomFactor() const;
    float GetOpticsValue() const { return opticsValue; }
    void SetOpticsValue(float fieldOfView) { opticsValue = fieldOfView; }
    bool IsSniperZoomShotOnly() const;
    std::string_view GetTypeString() const { return WeaponTypeName(type); }
    std::string_view GetName() const { return getName(type); }
    static std::string_view getName(WeaponType type);
    int32_t getReload() const { return weaponMode == ::WeaponMode::Reloading ? 0 : 9; }

private:
    CombatWeapon(int32_t index, WeaponType type);
    void CheckIndex(std::string_view what) const;
    void ReadTimings(const engine::realtime::Table& table);

    ::WeaponMode weaponMode = ::WeaponMode::Ready;
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::GameObject> weaponView;
    int32_t weaponID = -1;
    WeaponType type = WeaponType::NONE;
    bool isShaking = false;
    float opticsValue = 60;
    bool isResetZoomOnShot = false;
    int32_t enhancerModes = 0;
    int32_t launchTime = 0;
    int32_t shotTime = 1'000'000;
    int32_t changeTime = 3'000'000;
    int32_t reloadSingleTime = 1'500'000;
    int32_t reloadTime = 1'500'000;
    int64_t lastChangeTime = 0;
    int64_t lastReloadTime = 0;
    int64_t lastShotTime = 0;
    int64_t lastLaunchTime = 0;
    bool isDrop = false;
    int32_t _ammoReserve = 0;
    int32_t maxAmmoReserve = 0;
    int32_t maxLoadedAmmo = 0;
    int32_t loadedAmmo = 0;
    int32_t index = 0;
    int32_t velocity = 0;
    int32_t shortRange = 0, mediumRange = 0, longRange = 0;
    std::string systemName;
    bool complexReload = false;
    float speedValue = 1;
    std::shared_ptr<WeaponSpread> weaponSpread;
};
