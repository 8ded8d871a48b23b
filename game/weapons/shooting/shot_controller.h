#pragma once
// The battle's firing controller on the local soldier: each shot's spread
// ray, the per-type effects and camera kick of own shots, the shotgun's
// push in the air, the delayed hit of a melee swing, and what the firing
// road tells the battle server (shots, changes, reloads, the special shot).
// One per battle scene, reached through Instance.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "engine/core/task.h"
#include "game/fx/fx_hooks.h"
#include "game/soldier/cameras/fps_camera.h"
#include "game/weapons/shooting/base_shot_controller.h"

class BattleNetworkManager;

class CharacterMotor;
class CombatPlayer;

class ShotController : public BaseShotController {
public:
    // How hard a hit of that type pushes the local player.
    static float PushPower(const CombatPlayer& local, WeaponType type, bool inAir);
    static constexpr std::string_view kShakeAsset = "Weapons/DataAssets/WeaponsDataAsset";

    ShotController();
    ShotController(const ShotController& other);
    ~ShotController() override;

    // The controller of the battle scene; null outside one.
    static ShotController* Instance();

    MuzzleEffectRange muzzleEffects;
    engine::Event<> OnPickAmmo;

    // [SECTION] What the HUD and the roster read.
    std::string GetAmmoCountString() const;
    int32_t Ammo() const;
    int32_t MaxAmmo() const;
    int32_t AmmoReserve() const;
    std::string GetWeaponString() const;
    // A container pick-up: a share in percent of every weapon's reserve.
    void AddAmmoToReserve(int32_t weaponType, int32_t percent, bool allWeapons);
    // An enhancer: cartridges for the weapons of a type.
    void AddAmmoToReserve(int32_t weaponType, int32_t amount);

    // [SECTION] Per-type steps of a shot.
    void FillShotSpreadDictionary();
    std::optional<CameraShakeParameters>* ShakeOf(WeaponType key);
    // Throws std::runtime_error without a camera or parameters.
    void OnShotShake(FPSCamera* camera, std::optional<CameraShakeParameters>* parameters);
    // The push of a shotgun shot fired in the air; false when none.
    bool ShotPush(const Shot& shot, const CombatWeapon& weapon);
    engine::Task DelayedShot(std::shared_ptr<CombatWeapon> weapon);

    // The aim of one shot: the spread ray for the burst so far (which it
    // raises by one) and the muzzle.
    std::optional<WeaponShotData> OnWeaponShotInitialization() override;

    void ModeSpecialShot() override;
    void PickupWeapon(std::shared_ptr<CombatWeapon> weapon) override;
    // The local zombie's claws, with the reach, angle, pace and speed of his
    // kind in the room's zombie settings; none without those settings.
    std::shared_ptr<CombatWeapon> GetZombieWeapon() const;
    // False hides every weapon view.
    void InitZombieWeapon(bool show) override;

    void Start() override;
    void OnDestroy() override;

protected:
    void OnAwake() override;
    bool SwitchWeaponRestriction(int32_t slotNumber) override;
    void OnChangeWeaponHandle(int32_t slotNumber, CombatWeapon& weapon) override;
    void OnWeaponShot(CombatWeapon& weapon, FPSCamera* camera, std::optional<Shot>& shot) override;
    void OnWeaponLoad(WeaponType type) override;
    void OnWeaponStop(WeaponType type) override;
    void OnWeaponReload(WeaponType type) override;
    engine::Task OnTaunt(int32_t tauntIndex, int32_t tauntID) override;
    engine::Task OnEndTaunt(int32_t tauntID, float seconds) override;
    void SendGrenadeShot(const Shot& shot) override { Send(shot); }

private:
    // The local soldier's motor; none on a pooled copy of his soldier.
    CharacterMotor* LocalMotor();
    void PushOnHit(const glm::vec3& from, WeaponType type, bool inAir);

    void Send(const Shot& shot);
    void SendGatling(LaunchModes mode);
    void ReloadEmptyInHand(CombatWeapon& weapon);
    engine::Transform* Muzzle(const CombatWeapon& weapon);

    std::map<WeaponType, std::optional<CameraShakeParameters>> _shotSpreadDatas;
    bool _shakeFilled = false;
    engine::Subscription _echoSub;
    engine::Subscription _shotForceSub;
    engine::Subscription _explosionSub;
};
