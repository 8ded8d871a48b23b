#pragma once
// The battle roster: the one object of a battle scene that knows every
// player in the room, the local player and the room's settings, and applies
// the server's battle events about players. The event hub hands it every
// incoming event; the roster sends nothing itself. A problem seen while
// applying one event ends that event's handling, never the roster.
// PlayerManager is the concrete roster of a battle scene and its instance.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/maps/map_data.h"
#include "engine/realtime/value.h"
#include "game/battle/combat_player.h"
#include "game/battle/game_score.h"
#include "game/battle/network_transform.h"
#include "game/battle/shot.h"
#include "game/foundation/impact_type.h"
#include "game/net/realtime/zarvo_codes.h"
#include "game/profile/additional_values.h"

class DropedItemManager;
class MyRoomSetting;
class INetworkModeController;
class GatesManager;
class SoldierWeapons;
class EffectManager;
struct EffectPlayer;

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

// What the roster tells the battle HUD's state machine.
enum class HudCall { Play, TimeOver, ShowSelectTeam, HideSelectTeam, TimeOverReady };

// The term the HUD's kill-streak panel shows.
enum class KillStreakType : int32_t {
    None = 0,
    FirstBlood = 1,
    HeadShot = 2,
    NutShot = 3,
    Revenge = 4,
    DoubleKill = 5,
    TripleKill = 6,
    KillingFour = 7,
    Bloodthirsty5X = 8,
    Ruthless10X = 9,
    Brutal15X = 10,
    Heartless20X = 11,
    Fierce25X = 12,
    Irrepressible25Plus = 13,
    OmeletteMaster = 14,
    HeadSeries = 15,
    LeaderKiller = 16,
};

// How a shot's effect came about: the local weapon's own, the server's echo
// of a local shot, another player's shot, or a placed item of a snapshot.
enum class ShotEffectType : int32_t {
    ME_BEFORE_SERVER = 1,
    ME_AFTER_SERVER = 2,
    ENEMY_AFTER_SERVER = 3,
    ENEMY_SET_GAME_STATE = 4,
};

class KXPlayerManager : public engine::Component {
public:
    static constexpr std::string_view kLocalTemplate = "Fighter_locomotion";
    static constexpr std::string_view kEnemyTemplate = "Enemy_Fighter_locomotion";
    // The largest player count of any map.
    static constexpr int32_t kMaxMapPlayers = 16;
    static constexpr int32_t kControlPoints = 5;
    static constexpr glm::vec3 kParking{10000, 0, 0};

    KXPlayerManager();
    ~KXPlayerManager() override;

    engine::Event<CombatPlayer*> OnPlayerRemove;
    engine::Event<CombatPlayer*> OnAddPlayer;
    engine::Event<> PlayerManagerInitedAction;
    engine::Event<> OnLocalPlayerReadyToPlay;
    engine::Event<> OnGameReady;

    // [SECTION] What the battle HUD and the soldier hear about combat.
    // The local player's health or energy changed.
    engine::Event<> OnLocalHealthChanged;
    // The local player was hit: the hit overlay flashes.
    engine::Event<> OnShotMe;
    // Where a hit on the local player came from: the shooter's actor.
    engine::Event<int32_t> OnHitPointer;
    // A floating damage number of the local player's hit, at what was hit.
    engine::Event<int32_t, engine::Transform*, bool, PlayerHitZone> OnShotDamage;
    // The local soldier is pushed away from a point, by a weapon type,
    // in the air or not.
    engine::Event<const glm::vec3&, WeaponType, bool> OnShotForce;
    // A local shot the server answered and that counts as fired.
    engine::Event<WeaponType> OnLocalShotCounted;
    // A reward the local player earned by a kill.
    engine::Event<ZarvoRewardType> OnKillReward;
    // The kill-streak term and whether it is shown in gold.
    engine::Event<KillStreakType, bool> OnKillStreak;
    // The battle reward the HUD shows.
    engine::Event<int32_t> OnBattleReward;
    // Another player's shot or special shot: the radar shows them a while.
    engine::Event<CombatPlayer*> OnRemoteNoise;
    // The local player died; true at the end of a round.
    engine::Event<bool> OnKillMe;
    // The local player's first-person camera shakes by a rotation (a hit).
    engine::Event<const glm::vec3&> OnCameraShake;
    // The local player's special shot: his camera makes the strike move.
    engine::Event<> OnLocalSpecialShot;
    // An explosion pushes the local soldier away from a point with a power.
    engine::Event<const glm::vec3&, float> OnExplosionPush;

    // The battle HUD's state machine; filled by the battle UI.
    static std::function<void(HudCall)>& HudSlot();
    // Builds the soldier around a character template's object (local: the
    // player's own); filled by the soldier folder.
    static std::function<void(engine::GameObject&, bool local)>& AssembleSoldierSlot();
    // Registers the two character templates in the resources; the program's
    // set-up calls it once.
    static void RegisterCharacterTemplates();
    // Runs once the local player is set up, to make what watches the battle
    // after the local player's death; filled by the soldier folder.
    static std::function<void(KXPlayerManager&)>& LocalPlayerSetUpSlot();
    // The weapons of a soldier (the local shot controller for the local
    // player); null when it has none. Filled by the weapons folder.
    static std::function<SoldierWeapons*(CombatPlayer&)>& SoldierWeaponsSlot();
    // Registers the map's kit templates; the program's set-up calls it once.
    static void RegisterMapItemTemplates();
    // Launches, shows or ends a player's networked item (projectile, mine,
    // turret) for a shot of an item kind; filled by the weapons folder.
    static std::function<void(const Shot&, CombatPlayer& shooter, ShotEffectType kind)>&
    ItemShotSlot();

    // [SECTION] Handlers of the battle event hub.
    // An incoming event about players (the join and the snapshot come
    // through the hub's own steps); a handler's failure is logged and
    // dropped.
    void OnBattleEvent(ZarvoEventCode code, int32_t actor, const engine::realtime::Table& data);
    void Init(const engine::realtime::Table& joinData);
    void SetGameState(const engine::realtime::Table& snapshot);
    void DestroyEnemy(int32_t actor);
    void InitMe(int32_t actor, const engine::realtime::Table& actorData);
    void InitEnemy(int32_t actor, const engine::realtime::Table& actorData);
    void SpawnPlayer(int32_t actor, const engine::realtime::Table& spawn);
    void SpawnMe(int32_t actor, const NetworkTransform& at, int16_t team, int32_t health,
                 int32_t energy, ZombieType zombieType);
    void SpawnEnemy(int32_t actor, const NetworkTransform& at, int16_t team, bool resurrect,
                    ZombieType zombieType);
    void InitSpawnPlayers(const engine::realtime::Table& scoreTable);
    void SetupPlayerAnimations(const engine::realtime::Table& animations);
    CombatPlayer* ProcessAnimationEvent(int32_t actor, const engine::realtime::Table& data);
    void MovePlayer(int32_t actor, const engine::realtime::Table& data);

    // [SECTION] Shots, damage and impacts.
    void PlayerShot(int32_t actor, const engine::realtime::Table& data);
    void PlayerSpecialShot(int32_t actor, const engine::realtime::Table& data);
    void PlayerImpact(int32_t actor, const engine::realtime::Table& data);
    void UpdatePlayerEnergy(int32_t actor, const engine::realtime::Table& data);
    void SpawnPlayerItem(int32_t actor, const engine::realtime::Table& shotData);
    // The snapshot's placed items of other players, by actor and stamp.
    void SetupPlayerItems(const engine::realtime::Table& items);
    // True when the shot counts as a fired shot of the local weapon.
    static bool ShotEffect(const Shot& shot, ShotEffectType kind);
    bool ShotForce(const Shot& shot, CombatPlayer& victim, CombatPlayer& shooter);

    // [SECTION] Weapon changes, map items and dropped weapons.
    void ChangeWeapon(int32_t actor, const engine::realtime::Table* data);
    void ReloadWeapon(int32_t actor, const engine::realtime::Table* data);
    void LaunchGrenade(int32_t actor);
    void UpdateEnhancer(int32_t actor, const engine::realtime::Table& data);
    void SpawnItem(const engine::realtime::Table& item);
    void PickItem(int32_t actor, const engine::realtime::Table& data);
    void DropWeapon(int32_t actor, const engine::realtime::Table* drop);
    void PickupWeapon(int32_t actor, const engine::realtime::Table* data);
    void RemoveDropedWeapon(int32_t dropId);
    // Makes the registry (or empties the one there is) and lays the drops out.
    void InitDrop(const engine::realtime::Table& drops);
    // The scene objects of the map's kits, by item id.
    const std::map<int32_t, engine::Ref<engine::GameObject>>& Items() const { return _items; }
    // None before the first snapshot.
    DropedItemManager* DropedItems() const { return _dropedItemManager.get(); }
    // Raised once the registry exists, for the battle UI to hear it.
    engine::Event<DropedItemManager&> OnDropedItemsReady;
    // Whether the catalogue has a weapon of that system name.
    static bool IsCatalogueWeapon(std::string_view systemName);
    // The resource path of a weapon's model laid on the ground.
    static std::string DropModelPath(std::string_view systemName);
    // Registers a plain model at `path` for a weapon or grenade of the
    // catalogue that has none finer: a body along its barrel and its gun
    // point "Target" at the muzzle. False for a name the catalogue lacks.
    static bool EnsureWeaponModel(std::string_view path, std::string_view systemName);

    // [SECTION] Kills, score and round end.
    void KillPlayer(int32_t actor, const engine::realtime::Table* data);
    void UpdateScore(const engine::realtime::Table* scoreData, bool init);
    void CompleteAchievement(int32_t actor, const engine::realtime::Table& data);
    void TimeOver(const engine::realtime::Table* data);
    void NewGame(const engine::realtime::Table& data);
    void KillMe(bool endOfGame, CombatPlayer* killer, const glm::vec3& impulse);
    void KillEnemy(int32_t actor, bool endOfGame, const glm::vec3& impulse);
    // The term of a local kill; advances the series.
    KillStreakType KillStreak(FragKill::FragType fragType, PlayerHitZone zone);

    // [SECTION] For the rest of the client.
    const std::map<int32_t, engine::Ref<CombatPlayer>>& Players() const { return _players; }
    CombatPlayer* Player(int32_t actor) const;
    CombatPlayer* LocalPlayer() const { return _localPlayer.Get(); }
    MyRoomSetting* RoomSettings() const { return _roomSettings.get(); }
    bool IsInit() const { return _isInit; }
    bool Paused() const;
    int64_t LastKill() const { return _lastKill; }
    int32_t KillSeries() const { return _killSeries; }
    bool HasKills() const { return _hasKills; }
    // The battle's score model; none before the room is set up.
    ::GameScore* GameScore() const { return _gameScore.get(); }
    std::vector<uint8_t>& AllReceivedRewards() { return _allReceivedRewards; }
    const std::array<engine::Ref<engine::Transform>, kControlPoints>& ControlPoints() const {
        return _cpoints;
    }
    int32_t ControlPointCount() const;
    CombatPlayer* GetPlayerByAuthID(int32_t userId) const;
    // The room mode's controller; none in the modes without one.
    INetworkModeController* GameMode() const { return _gameMode.get(); }
    // The map's team gates; none before the room is set up.
    GatesManager* Gates() const { return _gates.get(); }

    // [SECTION] Cameras. The free camera is the one that shows the battle
    // now; the overview camera is the map's object named kAreaCamera.
    static constexpr std::string_view kAreaCamera = "AreaViewCamera";
    void CameraSwitch(engine::GameObject* oldCamera, engine::GameObject* newCamera);
    void CameraSwitch(engine::GameObject* newCamera);
    void UseAreaCamera();
    void DisableAreaCamera();
    engine::GameObject* FreeCamera() const { return _freeCamera.Get(); }
    // The map's overview camera; a scene may set it, else it is found by name.
    engine::GameObject* AreaCamera();
    void SetAreaCamera(engine::GameObject* camera) { _areaCamera = camera; }
    // The local camera while active, else the overview camera while active,
    // else the free camera.
    engine::GameObject* ActiveCamera();
    void FreeCameraAsTPSCamera();
    // Follows the next living teammate (any living player for a zombie
    // spectator of team 0 or below).
    void nextCamera();
    // Follows the next living player of the team (team 0 in deathmatch).
    void nextCamera(int16_t team);
    // A leaving player whose camera is shown hands the view back.
    void CheckFreeCamera(CombatPlayer* player);
    // Switches to the camera 2 s later.
    // After 2 s the free camera becomes `newCamera`; meanwhile it looks at
    // `watched`, when given, each frame.
    void DelayedCameraSwitch(engine::GameObject* newCamera, CombatPlayer* watched = nullptr);
    CombatPlayer* PreviousCameraPlayer() const { return _previousCameraPlayer.Get(); }
    void SetPreviousCameraPlayer(CombatPlayer* player) { _previousCameraPlayer = player; }
    // On every player listed now; players added later are not covered. The
    // handler stays subscribed while the caller keeps the result.
    engine::Subscriptions AddKillEvent(const std::function<void(CombatPlayer*)>& handler);
    engine::Subscriptions AddSpawnEvent(const std::function<void(CombatPlayer*)>& handler);

    void Update() override;
    void OnDestroy() override;

private:
    void ItemShot(const Shot& shot, CombatPlayer& shooter, ShotEffectType kind);
    // [SECTION] What the effects show (player_manager_effects.cpp).
    void PlayShotEffect(const Shot& shot, CombatPlayer& shooter, ShotEffectType kind);
    void PlayHitEffect(const Shot& shot, CombatPlayer& target);
    void PlayImpact(ImpactType impact, CombatPlayer& target, float seconds);
    void PlayPlayerEffect(void (EffectManager::*effect)(const EffectPlayer*), CombatPlayer* player);
    void PlayBlood(CombatPlayer& player);
    // A floating number for the local player's hit, and the HUD told.
    void ShotDamage(int32_t damage, engine::Transform* target, bool crit, PlayerHitZone zone);
    void ShakeOnHit(const glm::vec3& rotation);
    void AnnounceReward(ZarvoRewardType reward);
    void MarkRow(CombatPlayer& player, bool dead, std::string_view where);
    void UpdateRowTeam(CombatPlayer& player, int16_t team, bool local);
    void LocalHit();
    void InitGameMode();
    // The map's points under "finish4"; `map` builds them when the scene
    // has none.
    void ScanControlPoints(bool on, const engine::maps::MapData* map = nullptr);
    // The joined room's map data, when its file reads.
    std::optional<engine::maps::MapData> RoomMap() const;
    void ReturnToPool(CombatPlayer& player);
    void MarkEnemy(CombatPlayer& player);
    void Hud(HudCall call);
    bool DeathmatchMode() const;
    bool ZombieMode() const;
    SoldierWeapons* WeaponsOf(CombatPlayer& player);
    engine::GameObject* LocalTpsCamera();
    void FindAreaCamera();
    void FollowCamera(CombatPlayer* player);
    // The local player's death view: his third-person camera, and 2 s later
    // the killer's own.
    void DeathCamera(CombatPlayer* killer);
    engine::Task DelayedCameraSwitchTask(engine::Ref<engine::GameObject> camera,
                                         engine::Ref<CombatPlayer> watched);

    std::map<int32_t, engine::Ref<CombatPlayer>> _players;
    engine::Ref<CombatPlayer> _localPlayer;
    std::unique_ptr<MyRoomSetting> _roomSettings;
    bool _isInit = false;
    int64_t _lastKill = 0;
    int32_t _killSeries = 0;
    PlayerHitZone _lastKillZone = PlayerHitZone::BASE;
    bool _hasKills = false;
    std::unique_ptr<::GameScore> _gameScore;
    std::vector<uint8_t> _allReceivedRewards;
    std::array<engine::Ref<engine::Transform>, kControlPoints> _cpoints{};
    engine::Ref<engine::GameObject> _freeCamera;
    engine::Ref<engine::GameObject> _areaCamera;
    std::unique_ptr<INetworkModeController> _gameMode;
    std::unique_ptr<GatesManager> _gates;
    engine::Ref<CombatPlayer> _previousCameraPlayer;
    engine::TaskHandle _cameraSwitchTask;
    std::map<int32_t, engine::Ref<engine::GameObject>> _items;
    std::unique_ptr<DropedItemManager> _dropedItemManager;
};

class PlayerManager final : public KXPlayerManager {
public:
    // None outside a battle scene.
    static KXPlayerManager* Instance();
    void Awake() override;
    void OnDestroy() override;
};
