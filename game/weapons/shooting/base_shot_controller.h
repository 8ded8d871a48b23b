#pragma once
// The local soldier's firing controller: his weapon set, and each frame the
// current weapon's state machine on the local clock, the look along the
// screen centre for an enemy (crosshair colour and automatic fire), and
// firing, launching or stopping the weapon while the trigger is held. Each
// shot is computed by its weapon family into a shot record that the
// concrete controller sends. Ammunition is spent only when the battle
// server's echo of a shot comes back (OnShot).

#include <cstdint>
#include <functional>
#include <optional>
#include <random>

#include <glm/vec4.hpp>

#include "engine/core/event.h"
#include "engine/physics/physics.h"
#include "game/battle/shot.h"
#include "game/soldier/control/soldier_hooks.h"
#include "game/weapons/shooting/weapon_handling.h"
#include "game/weapons/shooting/weapon_spread.h"

namespace engine {
class Camera;
}

class BaseCombatPlayer;
class CombatPlayer;
class FPSCamera;
class SoldierController;
struct ShotEffectsPlayer;

enum class CrossHairMode : uint8_t { Ready = 0, Blocked = 1, ReadyToFire = 2 };

// The battle HUD's crosshair and centre progress bar as the firing
// controller drives them.
class FiringHud {
public:
    virtual ~FiringHud() = default;
    virtual void SetCrosshairColor(const glm::vec4& colour, bool tween) = 0;
    virtual void SetCrosshairRectSize(float size) = 0;
    virtual void PlayCenterRadialProgressBar(float seconds) = 0;
    virtual void SetCrosshairType(WeaponType type) = 0;
    // The weapon panel shows for a while.
    virtual void ShowWeapon() = 0;
    virtual void SetGrenadeCount(int32_t count) = 0;
    virtual void SetGreanadeButtonState(bool state) = 0;
    virtual void SetGrenadeCooldownProgress(float factor) = 0;
};

class BaseShotController : public WeaponHandling, public SoldierFiring {
public:
    static constexpr int64_t TauntProgressInterval = 10'000'000;
    static constexpr int64_t CheckWeaponStateInterval = 0;
    static constexpr int32_t kShotgunPellets = 8;
    // The shortest shot interval an enhancer may leave: 50 ms.
    static constexpr int32_t kMinShotTime = 500'000;

    // A controller woke and made its weapon array.
    static engine::Event<>& InitedAction();
    // The battle HUD's crosshair; null when there is none. Filled by the
    // battle UI.
    static std::function<FiringHud*()>& HudSlot();

    BaseShotController();
    BaseShotController(const BaseShotController& other);

    engine::Event<const Shot*> OnShotEvent;  // after every shot; null without a record
    // The current taunt's cooldown, 0 to 1, about once a second.
    engine::Event<float> OnTauntProgessEvent;

    // [SECTION] The trigger and zoom.
    // False also ends the burst.
    void SetIsShooting(bool value);
    bool ZoomAllowed() const;
    bool Zoom() const override;
    bool ZoomVisual() const;
    bool SetZoom(bool value) override;
    float GetZoomFactor() const;
    bool RawZoom() const { return zoom; }
    int32_t TargetID() const { return targetID; }
    CrossHairMode CurrentCrossHairMode() const { return _currentCrossHairMode; }
    bool DelayedShotArmed() const { return sniperDelayerShotOn; }
    bool IsTauntPlaying() const { return isTauntPlaying; }

    // [SECTION] Grenade throw and taunts.
    // The HUD's grenade button, while IsCanThrowGrenade.
    void LaunchGrenade() override;
    bool IsCanThrowGrenade() const { return isCanThrowGrenade; }
    engine::Task CooldownGrenade(float seconds);
    // Taunt slot 0 with the health effect over the head when it starts.
    void LaunchTaunt();
    void LaunchTaunt(int32_t tauntIndex) override { TryLaunchTaunt(tauntIndex); }
    // False, with a log, when the taunt cannot start now.
    bool TryLaunchTaunt(int32_t tauntIndex);
    engine::Task StartTaunt(int32_t tauntIndex, int32_t tauntID);
    engine::Task FinishTaunt(int32_t tauntID);
    // The taunt slot whose cooldown is still shown; none once it is over.
    std::optional<int32_t> CurrentTaunt() const { return currentTaunt; }
    // Raises the taunt progress at most once a TauntProgressInterval.
    bool UpdateTaunt(int64_t now);

    // [SECTION] Slot set-up.
    WeaponType InitWeapon(int32_t index, std::shared_ptr<CombatWeapon> newWeapon,
                          bool forceLoad) override;
    WeaponType InitGrenade(std::shared_ptr<CombatWeapon> newGrenade, bool isFirstPerson) override;
    void InitWeaponVisualization() override;
    void SetCrossHair();

    // [SECTION] What the soldier reads.
    bool HasCurrentWeapon() const override { return CurrentWeapon() != nullptr; }
    WeaponType CurrentWeaponType() const override;
    float GetSpeedMultiplier() const override;

    BaseCombatPlayer* LocalPlayer() const;

    // [SECTION] The per-frame road and its steps.
    virtual void OnUpdate();
    virtual void OnLateUpdate() { RotateCursor(); }
    bool CheckHUD() const;
    void CheckWeaponState();
    bool CheckWeaponCanShot();
    float CalculateMaxDistance() const;
    void SetCrossHairMode(CrossHairMode mode);
    void SetCrossHairMode(bool hit) {
        SetCrossHairMode(hit ? CrossHairMode::ReadyToFire : CrossHairMode::Ready);
    }
    void SetCrossHairSize();
    void AnimateCrossHair();
    void AnimateCrossHair(bool rotate);
    void RotateCursor();
    void SetAutoShooting(bool enabled);
    void SetSniperAutoShooting(bool enabled, int64_t now);
    void StartDelayedShot(int64_t now);
    bool CheckDelayedShot(int64_t now);
    float GetDelayedShotProgress(int64_t now) const;
    void StopDelayedShot() { sniperDelayerShotOn = false; }
    void ProcessShot(int64_t now);
    void ProcessShotStop();
    void ProcessGatlingStop();

    // [SECTION] Shots.
    void DoShot();
    void DoLaunch();
    void DoStop();
    void DoSpin();
    virtual void OnGatlingSpin();
    std::optional<Shot> ManualWeaponCalculateShot(const WeaponShotData& data);
    std::optional<Shot> GunWeaponCalculateShot(const WeaponShotData& data);
    std::optional<Shot> SniperWeaponCalculateShot(const WeaponShotData& data);
    std::optional<Shot> ShotgunWeaponCalculateShot(const WeaponShotData& data, int32_t count);
    std::optional<Shot> RocketlauncherWeaponCalculateShot(const WeaponShotData& data);
    std::optional<Shot> FlamerWeaponCalculateShot(const WeaponShotData& data);
    std::optional<Shot> GrenadelauncherWeaponCalculateShot(const WeaponShotData& data);
    std::optional<Shot> BomblauncherWeaponCalculateShot(const WeaponShotData& data);
    // Throws std::runtime_error without a grenade or a camera; without its
    // model the grenade leaves from the eyes.
    Shot GrenadeWeaponCalculateShot();
    // The bomb launcher keeps at most three own bombs lying: the oldest of
    // more than two blows before the next leaves.
    void CheckBlow();
    // The server's echo of one of our shots.
    void OnShot(WeaponType type);
    // An enhancer adds ticks to the shot interval of the weapon of a type.
    void AddRapidity(int32_t weaponType, int32_t amount);
    // An enhancer's rapidity changes the shot time first, then the modes.
    void Enhance(WeaponType type, std::optional<int32_t> damage,
                 std::optional<int32_t> rapidity) override;

    // [SECTION] The local player's camera.
    // The battle roster's local player's; the tutorial's controller its own.
    virtual engine::Camera* LocalCamera() const;
    // The local camera as the spread needs it; none without one.
    std::optional<ShotCamera> LocalShotCamera() const;
    std::optional<engine::Ray> LocalViewportRay(float x, float y) const;
    SoldierController* LocalSoldierController() const;
    FPSCamera* LocalFPSCamera() const;

    // The local player as the effects see him.
    ShotEffectsPlayer LocalEffectPlayer() const;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

protected:
    // [SECTION] What the concrete controller fills.
    virtual bool SwitchWeaponRestriction(int32_t slotNumber) override = 0;
    virtual void OnChangeWeaponHandle(int32_t slotNumber, CombatWeapon& weapon) override = 0;
    virtual std::optional<WeaponShotData> OnWeaponShotInitialization() = 0;
    virtual void OnWeaponShot(CombatWeapon& weapon, FPSCamera* camera,
                              std::optional<Shot>& shot) = 0;
    virtual void OnWeaponLoad(WeaponType type) = 0;
    virtual void OnWeaponStop(WeaponType type) = 0;
    virtual void OnWeaponReload(WeaponType type) override = 0;
    // The battle's part of a taunt: cameras, clip, sound and the request;
    // and its end after `seconds`.
    virtual engine::Task OnTaunt(int32_t tauntIndex, int32_t tauntID) = 0;
    virtual engine::Task OnEndTaunt(int32_t tauntID, float seconds) = 0;
    // The thrown grenade's shot record goes to the battle.
    virtual void SendGrenadeShot(const Shot& shot) = 0;

    void OnWeaponChosen() override;
    void OnWeaponRaised(CombatWeapon& weapon) override;
    void OnReloadShown(CombatWeapon& weapon, int32_t count) override;
    engine::Task Change(std::shared_ptr<CombatWeapon> previous, std::shared_ptr<CombatWeapon> next,
                        bool setCurrentWeapon) override;
    engine::Task GetGrenade() override;
    engine::Task ThrowGrenade(std::function<void()> onThrow) override;
    engine::Task ReturnWeapon(engine::Ref<CombatPlayer> initiator, int32_t slotIndex) override;
    void SetRunAllowed(const CombatWeapon& weapon);

    std::optional<int32_t> currentTaunt;

    int32_t targetID = -1;
    int64_t lastTauntProgress = 0;
    int64_t lastCheckWeaponState = 0;
    int64_t lastSniperOn = 0;
    bool sniperDelayerShotOn = false;
    std::mt19937 random;
    bool rotateCursor = false;
    bool isTauntPlaying = false;
    bool isCanThrowGrenade = true;
    CrossHairMode _currentCrossHairMode = CrossHairMode::Ready;
    engine::Ref<engine::Transform> CrossHair;
    mutable engine::Ref<BaseCombatPlayer> localPlayer;
};
