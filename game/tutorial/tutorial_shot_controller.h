#pragma once
// The tutorial's firing controller on the battle's firing base: the same
// weapon slots, state machine, hit computation and grenade sequence, with
// what would talk to the battle server done locally: two gates the lessons
// open and close, a square spread around the screen centre, recoil shakes
// on the tutorial camera, instant reloads that keep the reserve, local
// weapon changes, and its own grenade whose explosion the grenade lesson
// hears.

#include <cstdint>
#include <optional>
#include <random>

#include <glm/vec3.hpp>

#include "engine/core/event.h"
#include "engine/core/task.h"
#include "game/tutorial/tutorial_soldier.h"
#include "game/weapons/shooting/base_shot_controller.h"

class TutorialShotController : public BaseShotController {
public:
    static constexpr float kExplosionRadius = 45;
    static constexpr float kWindUpSeconds = 0.7f;
    static constexpr float kFlightSeconds = 1.2f;
    static constexpr float kReturnSeconds = 1.0f;
    static constexpr float kThrowLift = 0.05235988f;  // 3 degrees toward world up

    static TutorialShotController* Instance();

    bool ShotControllState = true;
    bool ChangeWeaponState = true;
    TutorialCameraShakeParameters mgRifleShakeParams;
    TutorialCameraShakeParameters sniperRifleShakeParams;
    engine::Event<> OnPickAmmo;
    engine::Event<const glm::vec3&, float> OnGrenadeExplode;
    int32_t MuzzleEffectsCount = 0;
    int32_t MuzzleEffectFirst = 0;
    int32_t MuzzleEffectLast = 0;

    // The spread for the weapon in hand; 0 for a zoomed sniper rifle.
    float Spread() const;
    // The viewport point of a shot with spread s and draws r1, r2 in [0, 1).
    static glm::vec2 SpreadPoint(float spread, float r1, float r2);

    // Builds the "M67" grenade (2 loaded, no reserve) as the grenade slot.
    void InitGrenade();
    void LaunchGrenade() override;
    bool Reload(CombatWeapon& weapon) override;
    void OnUpdate() override;
    void OnShotShake(TutorialFPSCamera* camera, const TutorialCameraShakeParameters& parameters);
    void AddAmmoToReserve(int32_t weaponType, int32_t amount, bool allWeapons);
    void OnDestroy() override;

    engine::Camera* LocalCamera() const override;

protected:
    void OnAwake() override;
    bool SwitchWeaponRestriction(int32_t) override { return ChangeWeaponState; }
    void OnChangeWeaponHandle(int32_t slotNumber, CombatWeapon& weapon) override;
    std::optional<WeaponShotData> OnWeaponShotInitialization() override;
    void OnWeaponShot(CombatWeapon& weapon, FPSCamera* camera, std::optional<Shot>& shot) override;
    void OnWeaponLoad(WeaponType type) override;
    void OnWeaponStop(WeaponType type) override;
    void OnWeaponReload(WeaponType type) override;
    engine::Task OnTaunt(int32_t tauntIndex, int32_t tauntID) override;
    engine::Task OnEndTaunt(int32_t tauntID, float seconds) override;
    void SendGrenadeShot(const Shot&) override {}
    engine::Task ThrowGrenade(std::function<void()> onThrow) override;
    engine::Task ReturnWeapon(engine::Ref<CombatPlayer> initiator, int32_t slotIndex) override;

private:
    TutorialFPSCamera* Camera() const;
};
