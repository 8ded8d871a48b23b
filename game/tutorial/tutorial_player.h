#pragma once
// The tutorial's one player and its roster: the soldier assembled from two
// templates by merging their components, its plain health and energy, the
// tutorial's fixed weapons, and the spawn. No actor numbers, server events,
// score or damage.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/battle/combat_player.h"
#include "game/soldier/control/soldier_control_settings.h"

namespace engine {
class AudioSource;
class Camera;
}  // namespace engine

class CharacterMotor;
class CombatWeapon;
class TutorialCombatPlayer;
class TutorialSoldierCamera;
class TutorialSoldierController;

class TutorialPlayerManager : public engine::Component {
public:
    static TutorialPlayerManager* Instance();

    engine::Ref<TutorialCombatPlayer> LocalPlayer;
    engine::Ref<engine::Camera> localCamera;

    void Awake() override;
    void Start() override;

    // Copies of both templates, the universal one merged into the character
    // one; the character copy, at the origin, is the soldier.
    static engine::GameObject* AssemblePlayerInstance(const engine::GameObject& universalPrefab,
                                                      const engine::GameObject& playerEnemyPrefab);
};

// One row of the tutorial's weapon table, in the weapon constructor's order.
struct TutorialWeaponRow {
    std::string_view systemName;
    WeaponType type;
    int32_t weaponID;
    int32_t shotTime;
    int32_t reloadTime;
    int32_t maxAmmo;
    int32_t maxAmmoReserve;
    int32_t maxLoadedAmmo;
    int32_t velocity;
    int32_t life;
    int32_t deviation;
    bool isResetZoomOnShot;
};

class TutorialCombatPlayer : public BaseCombatPlayer {
public:
    static const TutorialWeaponRow kWeapons[3];
    static constexpr int32_t kSniperLaunchTicks = 4'000'000;
    static constexpr float kSniperOptics = 9;
    static constexpr float kMachineGunOptics = 30;

    engine::Event<> OnHealthUpdate;
    engine::Event<> OnEnergyUpdate;
    engine::Event<TutorialCombatPlayer*> OnSpawnPlayer;
    engine::Event<TutorialCombatPlayer*> OnDestroyPlayer;  // never raised

    int32_t Health() const { return _health; }
    void SetHealth(int32_t value);
    int32_t Energy() const { return _energy; }
    void SetEnergy(int32_t value);
    bool IsDead() const { return isDead; }
    const std::optional<SoldierControlSettings>& ControlSettings() const { return _settings; }

    TutorialSoldierController* SoldierController();
    ::CharacterMotor* CharacterMotor();
    TutorialSoldierCamera* SoldierCamera();
    // The last camera named "MainCamera" of the object and its active
    // children; looked up again while there is none.
    engine::Camera* Camera();

    void Init();
    void Init(engine::AudioSource* audio);
    void Spawn(const glm::vec3& position, const glm::vec3& rotation, int16_t team, int32_t health,
               int32_t energy, bool resurrect);
    // Three new weapons into the tutorial shot controller's slots.
    void InitWeapon();
    static std::shared_ptr<CombatWeapon> MakeWeapon(int32_t slot);
    std::shared_ptr<CombatWeapon> GetWeaponByType(WeaponType type);

    void FixedUpdate() override;

private:
    int32_t _health = -1;
    int32_t _energy = -1;
    bool isDead = false;
    std::optional<SoldierControlSettings> _settings;
    engine::Ref<TutorialSoldierController> soldierController;
    engine::Ref<::CharacterMotor> characterMotor;
    engine::Ref<TutorialSoldierCamera> soldierCamera;
    engine::Ref<engine::Camera> camera;
};
