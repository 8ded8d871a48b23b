// [SECTION] instance and hooks
// [SECTION] character templates
// [SECTION] dispatch
// [SECTION] join
// [SECTION] snapshot
// [SECTION] players arriving and leaving
// [SECTION] spawns
// [SECTION] animation and movement
// [SECTION] queries

#include "game/battle/player_manager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/physics/collider.h"
#include "engine/realtime/codec.h"
#include "engine/resources/resources.h"
#include "game/battle/battle_chat.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/datameter.h"
#include "game/battle/droped_item_manager.h"
#include "game/battle/game_mode.h"
#include "game/battle/gates.h"
#include "game/battle/kick_manager.h"
#include "game/battle/lagometer.h"
#include "game/battle/network_transform_sync.h"
#include "game/battle/player_remote.h"
#include "game/battle/soldier_weapons.h"
#include "game/foundation/configuration.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/wiring.h"
#include "game/matchmaking/map.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/matchmaking/response_room.h"
#include "game/profile/local_user.h"
#include "game/progression/achievement_manager.h"
#include "game/progression/statistic_manager.h"
#include "game/social/comrades_manager.h"

namespace rt = engine::realtime;

namespace {

// Makes a byte key from a plain int literal, as Init does for the room settings.
constexpr uint8_t K(int key) {
    return static_cast<uint8_t>(key);
}

// Actor data and snapshot keys.
constexpr uint8_t kActorInfo = 96;
// When true in the actor info, InitMe clears the lite-refresh flags; when false or absent it sets
// them.
constexpr uint8_t kGameLogicInit = 243;
constexpr uint8_t kActorID = 97;
constexpr uint8_t kActorData = 98;
// Shares its number with kEnergy below, as other keys here share theirs: a key has meaning only
// inside its own table.
constexpr uint8_t kJoinRoomActors = 99;
// Read at two depths: the snapshot holds a score table under this key, and that table holds the
// rows by actor under the same key.
constexpr uint8_t kPlayerScores = 88;
constexpr uint8_t kPlayerAnimationData = 57;
// Besides carrying the mode's data, the mere presence of this key in a snapshot keeps SetGameState
// from starting play.
constexpr uint8_t kZombieMode = 51;
constexpr uint8_t kPause = 77;
constexpr uint8_t kStartTime = 95;
constexpr uint8_t kItems = 80;
constexpr uint8_t kDrops = 23;
// Spawn and score-row keys.
constexpr uint8_t kTransform = 237;
constexpr uint8_t kTeam = 239;
constexpr uint8_t kHealth = 100;
constexpr uint8_t kEnergy = 99;
constexpr uint8_t kZombieType = 10;
// InitSpawnPlayers tests only whether a row contains this key.
constexpr uint8_t kIsAlive = 101;
// Animation keys.
constexpr uint8_t kTauntID = 55;
constexpr uint8_t kTimeStamp = 58;
constexpr uint8_t kAnimationKey = 59;
constexpr uint8_t kAnimationState = 60;
constexpr uint8_t kPing = 81;
// Other players' placed items: actor number to launch stamp to shot table.
constexpr uint8_t kPlayerItemData = 74;

// The statics sit inside the function so that they are built on first use, whatever order the
// program's static objects are set up in. The reset object beside the pointer carries the lambda
// that clears it.
KXPlayerManager*& Current() {
    static KXPlayerManager* current = nullptr;
    static const engine::StaticReset reset{"PlayerManager.Instance", [] { current = nullptr; }};
    return current;
}

std::function<void(HudCall)>& HudHook() {
    static std::function<void(HudCall)> slot;
    static const engine::StaticReset reset{"KXPlayerManager.HudSlot", [] { slot = nullptr; }};
    return slot;
}

std::function<void(engine::GameObject&, bool)>& AssembleHook() {
    static std::function<void(engine::GameObject&, bool)> slot;
    static const engine::StaticReset reset{"KXPlayerManager.AssembleSoldierSlot",
                                           [] { slot = nullptr; }};
    return slot;
}

using ItemShotHook = std::function<void(const Shot&, CombatPlayer&, ShotEffectType)>;
ItemShotHook& ItemShotHookStorage() {
    static ItemShotHook slot;
    static const engine::StaticReset reset{"KXPlayerManager.ItemShotSlot", [] { slot = nullptr; }};
    return slot;
}

std::function<void(KXPlayerManager&)>& LocalSetUpHook() {
    static std::function<void(KXPlayerManager&)> slot;
    static const engine::StaticReset reset{"KXPlayerManager.LocalPlayerSetUpSlot",
                                           [] { slot = nullptr; }};
    return slot;
}

// Nothing reads the array; it exists so that the slots are declared during static initialisation.
// Each entry passes a lambda, so whether a slot is filled is determined when the lambda runs, not
// at declaration, when the slots may still be empty.
[[maybe_unused]] const bool kDeclared[] = {
    // The battle-state machine is the HUD's.
    Wiring::DeclareSlot("KXPlayerManager::HudSlot", "battle_ui",
                        [] { return static_cast<bool>(HudHook()); }),
    // Movement, animation, cameras and weapons of a soldier are the soldier's.
    Wiring::DeclareSlot("KXPlayerManager::AssembleSoldierSlot", "soldier",
                        [] { return static_cast<bool>(AssembleHook()); }),
    // The spectator cameras are the soldier's.
    Wiring::DeclareSlot("KXPlayerManager::LocalPlayerSetUpSlot", "soldier",
                        [] { return static_cast<bool>(LocalSetUpHook()); }),
    // Launched projectiles, mines and turrets are the weapons'.
    Wiring::DeclareSlot("KXPlayerManager::ItemShotSlot", "weapons",
                        [] { return static_cast<bool>(ItemShotHookStorage()); }),
};

// Reads outside data, so an absent key, another value type or a number above 2 all become Human: a
// 7 never reaches the enum.
ZombieType ZombieTypeOf(const rt::Table& t) {
    const uint8_t* z = t.GetIf<uint8_t>(kZombieType);
    return z && *z <= 2 ? static_cast<ZombieType>(*z) : ZombieType::Human;
}

// Throws rather than returning a default place, so a soldier is not put at a made-up position. In
// a spawn event the throw ends in OnBattleEvent, which logs it and drops the event.
NetworkTransform TransformOf(const rt::Table& t) {
    const rt::Table& table = t.At(kTransform).As<rt::Table>();
    std::optional<NetworkTransform> at = NetworkTransform::FromHashtable(table);
    if (!at)
        throw rt::ValueError("the spawn transform cannot be read: " + table.ToString());
    return *at;
}

}  // namespace

// [SECTION] instance and hooks

KXPlayerManager::KXPlayerManager() = default;
KXPlayerManager::~KXPlayerManager() = default;

std::function<void(HudCall)>& KXPlayerManager::HudSlot() {
    return HudHook();
}

std::function<void(engine::GameObject&, bool)>& KXPlayerManager::AssembleSoldierSlot() {
    return AssembleHook();
}

std::function<void(KXPlayerManager&)>& KXPlayerManager::LocalPlayerSetUpSlot() {
    return LocalSetUpHook();
}

std::function<void(const Shot&, CombatPlayer&, ShotEffectType)>& KXPlayerManager::ItemShotSlot() {
    return ItemShotHookStorage();
}

// The shot is handed to whoever filled the slot; an empty slot is reported and the shot is not
// shown.
void KXPlayerManager::ItemShot(const Shot& shot, CombatPlayer& shooter, ShotEffectType kind) {
    if (ItemShotHook& slot = ItemShotHookStorage())
        slot(shot, shooter, kind);
    else
        Wiring::ReportEmpty("KXPlayerManager::ItemShotSlot", "a networked item's shot");
}

KXPlayerManager* PlayerManager::Instance() {
    return Current();
}

void PlayerManager::Awake() {
    Current() = this;
}

// The base cleanup runs while Instance still answers, so code called from it can reach the
// manager. The pointer is cleared only if it still names this object; a newer manager that has
// already woken keeps its place.
void PlayerManager::OnDestroy() {
    KXPlayerManager::OnDestroy();
    if (Current() == this)
        Current() = nullptr;
}

// An empty slot is passed over silently, unlike in ItemShot.
void KXPlayerManager::Hud(HudCall call) {
    if (HudHook())
        HudHook()(call);
}

// [SECTION] character templates

namespace {

// The parts of a soldier the battle itself drives: the movement flags with
// the hit collider, the transform's sender or receiver, the third-person
// camera and the sound source; the soldier folder builds the rest.
engine::GameObject* BuildCharacter(std::string_view name, bool local) {
    engine::GameObject* root = engine::GameObject::Create(std::string(name));
    engine::GameObject* capsule = engine::GameObject::Create("Capsule", root->transform());
    // The collider starts with the standing measures and sits on a child object, apart from the
    // root that carries the movement components.
    auto* collider = capsule->AddComponent<engine::CapsuleCollider>();
    collider->SetCenter({0, PlayerRemote::kStandingCenter, 0});
    collider->SetHeight(PlayerRemote::kStandingHeight);
    collider->SetRadius(1.0f);
    engine::GameObject* camera = engine::GameObject::Create("TPSCamera", root->transform());
    // Off from the start, since every soldier has such a camera; SpawnMe turns on the local
    // player's own.
    camera->SetActive(false);
    engine::GameObject* shield = engine::GameObject::Create("ResurrectShield", root->transform());
    shield->SetActive(false);
    root->AddComponent<engine::AudioSource>();
    auto* remote = root->AddComponent<PlayerRemote>();
    remote->TPSCamera = camera;
    remote->SetResurrectShieldObj(shield);
    // The two ends exclude each other: the local soldier gets a sender and no receiver, an enemy
    // the reverse. MovePlayer and SpawnMe rely on finding the matching one.
    if (local) {
        root->AddComponent<PlayerLocal>();
        root->AddComponent<NetworkTransformSender>();
    } else {
        root->AddComponent<NetworkTransformReceiver>();
    }
    // Called last, so the assembling code finds the collider, camera, sound source and network
    // components already in place.
    if (AssembleHook())
        AssembleHook()(*root, local);
    return root;
}

}  // namespace

// Registers both soldiers under the Characters group name, a slash and the template name. InitMe
// and InitEnemy ask the pool for the same group and names, so the two sides must stay in step.
void KXPlayerManager::RegisterCharacterTemplates() {
    const std::string group(GroupKeyName(GroupKey::Characters));
    engine::Resources::RegisterPrefab(group + "/" + std::string(kLocalTemplate),
                                      [] { return BuildCharacter(kLocalTemplate, true); });
    engine::Resources::RegisterPrefab(group + "/" + std::string(kEnemyTemplate),
                                      [] { return BuildCharacter(kEnemyTemplate, false); });
}

// [SECTION] dispatch

void KXPlayerManager::OnBattleEvent(ZarvoEventCode code, int32_t actor, const rt::Table& data) {
    // One handler's exception costs only its own event: it is logged with code and actor, and
    // later events are still handled. Whatever the handler changed before throwing stays changed.
    try {
        switch (code) {
            case ZarvoEventCode::ActorLeft:
                DestroyEnemy(actor);
                break;
            case ZarvoEventCode::PlayerDataReady:
                InitEnemy(actor, data);
                break;
            case ZarvoEventCode::SpawnRequest:
                SpawnPlayer(actor, data);
                break;
            case ZarvoEventCode::AnimationEvent:
                ProcessAnimationEvent(actor, data);
                break;
            case ZarvoEventCode::Move:
                MovePlayer(actor, data);
                break;
            case ZarvoEventCode::Shot:
                PlayerShot(actor, data);
                break;
            case ZarvoEventCode::SpecialShot:
                PlayerSpecialShot(actor, data);
                break;
            case ZarvoEventCode::Impact:
                PlayerImpact(actor, data);
                break;
            case ZarvoEventCode::UpdatePlayerEnergy:
                UpdatePlayerEnergy(actor, data);
                break;
            case ZarvoEventCode::KillPlayer:
                KillPlayer(actor, &data);
                break;
            case ZarvoEventCode::UpdateScore:
                UpdateScore(&data, false);
                break;
            case ZarvoEventCode::Achievement:
                CompleteAchievement(actor, data);
                break;
            case ZarvoEventCode::TimeOver:
                TimeOver(&data);
                break;
            case ZarvoEventCode::NewGame:
                NewGame(data);
                break;
            case ZarvoEventCode::Kick:
                // The vote is ignored while no KickManager exists.
                if (KickManager* kick = KickManager::Instance())
                    kick->ReadVote(data);
                break;
            case ZarvoEventCode::Chat:
                // Lines the server makes itself come from no actor.
                BattleChat::OnMessage(data, actor <= 0);
                break;
            case ZarvoEventCode::BattleMessage:
                BattleInfo::Instance()->AddMessage(data);
                break;
            case ZarvoEventCode::UpdateFlag:
            case ZarvoEventCode::UpdateControlPoint:
                // Flags and control points are both mode state, so they share one path; without a
                // mode the update is dropped.
                if (_gameMode)
                    _gameMode->UpdateModeData(data);
                break;
            case ZarvoEventCode::UpdateZombie:
                if (_gameMode)
                    _gameMode->UpdateActor(actor, data);
                break;
            case ZarvoEventCode::ChangeWeapon:
                ChangeWeapon(actor, &data);
                break;
            case ZarvoEventCode::ReloadWeapon:
                ReloadWeapon(actor, &data);
                break;
            case ZarvoEventCode::LaunchGrenade:
                LaunchGrenade(actor);
                break;
            case ZarvoEventCode::Enhancer:
                UpdateEnhancer(actor, data);
                break;
            case ZarvoEventCode::SpawnItem:
                SpawnItem(data);
                break;
            case ZarvoEventCode::PickItem:
                PickItem(actor, data);
                break;
            case ZarvoEventCode::PlayerDropWeapon:
                // Dropped weapons are ignored until the local player exists.
                if (_localPlayer)
                    DropWeapon(actor, &data);
                break;
            case ZarvoEventCode::PlayerPickWeapon:
                PickupWeapon(actor, &data);
                break;
            case ZarvoEventCode::RemoveDropWeapon:
                RemoveDropedWeapon(data.At(uint8_t{55}).ToNumber<int32_t>());
                break;
            // Codes without a case pass without a log line.
            default:
                break;
        }
    } catch (const std::exception& e) {
        engine::Log::Error("[PlayerManager] event {0} of actor {1} dropped: {2}",
                           static_cast<int>(code), actor, e.what());
    }
}

// [SECTION] join

void KXPlayerManager::Init(const rt::Table& joinData) {
    Lagometer::Restart(engine::Time::localNowTicks());
    // Has to come before the steps below: the pool count, the map name, the score and the mode are
    // all read from these settings, and RoomMap and InitGameMode use them without a null check.
    _roomSettings = std::make_unique<MyRoomSetting>(joinData.At(K(100)).As<rt::Table>());
    ComradesManager::Instance()->LastBattleFriendsManager().Clear();
    _players.clear();
    _localPlayer = nullptr;
    FindAreaCamera();
    if (PoolWrapper* pool = PoolWrapper::Instance()) {
        // The server's limit is outside input: never more copies than the
        // largest map holds players.
        const int32_t count = std::clamp<int32_t>(_roomSettings->MaxPlayers(), 0, kMaxMapPlayers);
        pool->PreloadToPool(GroupKey::Characters, std::string(kEnemyTemplate), count);
    }
    InitGameMode();
    TimeManager* clock = TimeManager::Instance();
    // Places the last kill ten seconds back: at network time 60000 it becomes 50000. Without a
    // clock it is -10000.
    _lastKill = (clock ? clock->NetworkTime() : 0) - 10000;
    engine::Log::Info("[Player Manager] Init: GameMode = {0} startTime={1}",
                      static_cast<int>(_roomSettings->GameMode()), _roomSettings->StartTime());
}

// Takes the name from the settings' map object, then from the settings' own map name, and if that
// is empty from the current room. Returns nothing when the name is refused; the reader's error
// text is not passed on.
std::optional<engine::maps::MapData> KXPlayerManager::RoomMap() const {
    std::string name =
        _roomSettings->Map() ? _roomSettings->Map()->SystemName : _roomSettings->MapSystemName();
    BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
    if (name.empty() && battle && battle->CurrentRoom())
        name = battle->CurrentRoom()->MapSystemName();
    // The name becomes part of a file path and may come from the server, so it is checked before
    // the path is built.
    if (!engine::maps::IsSafeMapName(name))
        return std::nullopt;
    std::string error;
    return engine::maps::ReadMapFile(
        engine::maps::MapFile(engine::Resources::DataFolder() / "maps", name), &error);
}

// Builds score, control points, mode and gates, in that order, from the room settings. The map
// data is read once and serves both the points and the doors; it may be absent, and then only what
// the scene holds is used.
void KXPlayerManager::InitGameMode() {
    // The score first: the control-point scan fills its point rows.
    try {
        // A mode the score does not accept leaves the battle without a score, which is why other
        // methods test _gameScore before use.
        _gameScore = std::make_unique<::GameScore>(_roomSettings->GameMode());
    } catch (const std::invalid_argument& e) {
        _gameScore.reset();
        engine::Log::Error("[Player Manager] Init: {0}", e.what());
    }
    const std::optional<engine::maps::MapData> map = RoomMap();
    ScanControlPoints(_roomSettings->GameMode() == MapMode::MODE::CONTROL_POINTS,
                      map ? &*map : nullptr);
    // The old mode is told to clean up before its replacement is made, so the two do not overlap.
    if (_gameMode)
        _gameMode->DestroyMode();
    _gameMode = MakeGameMode(*this, static_cast<int32_t>(_roomSettings->GameMode()));
    // A map scene brings its doors; without them they come from the map's data.
    if (Configuration::EnableGates() && map &&
        !gameObject()->GetComponentInChildren<AutomaticDoor>(true))
        GatesManager::BuildDoors(*map, transform());
    // Made after BuildDoors, on the same transform, so that doors from the map's data are already
    // there.
    _gates = std::make_unique<GatesManager>(transform(), Configuration::EnableGates());
}

// Finds the points in three places by falling preference: under this object, in the scene, and
// from the map's data. In control-point mode each point found gets a score row; in other modes the
// points and their decoration are switched off.
void KXPlayerManager::ScanControlPoints(bool on, const engine::maps::MapData* map) {
    _cpoints = {};
    // The map's points hold under the roster's "finish4", or the scene's;
    // without them they come from the map's data.
    engine::Transform* finish = transform()->Find("finish4");
    // A scene object replaces our own holder only if ours is missing or the scene's really
    // contains the first point, so an empty scene holder does not displace ours.
    if (!finish || !finish->Find("ControlPoint1"))
        if (engine::GameObject* scenePoints = engine::GameObject::Find("finish4"))
            if (!finish || scenePoints->transform()->Find("ControlPoint1"))
                finish = scenePoints->transform();
    if ((!finish || !finish->Find("ControlPoint1")) && map && !map->controlPoints.empty()) {
        // Looked up again because the variable may by now name the scene's object, while built
        // points belong under this one.
        finish = transform()->Find("finish4");
        if (!finish)
            finish = engine::GameObject::Create("finish4", transform())->transform();
        BuildControlPoints(*map, *finish);
    }
    if (!finish)
        return;
    // Stays null outside control-point mode or without a score, so the rows are left untouched in
    // both cases.
    std::optional<std::vector<ScoreControlPoint>>* rows =
        on && _gameScore ? &_gameScore->ControlPoints() : nullptr;
    if (rows && !*rows)
        rows->emplace();
    // Holders are numbered from 1 without gaps: the first missing one ends the scan, so with 1, 2
    // and 4 present the fourth is not reached. A holder without its inner point leaves an empty
    // slot and the scan goes on.
    for (int32_t i = 1; i <= kControlPoints; ++i) {
        engine::Transform* holder = finish->Find("ControlPoint" + std::to_string(i));
        if (!holder)
            break;
        engine::Transform* point = holder->Find("ControlPoint");
        _cpoints[static_cast<size_t>(i - 1)] = point;
        if (!point)
            continue;
        if (on) {
            if (rows)
                (*rows)->push_back(ScoreControlPoint{});
            continue;
        }
        SetPointOn(*point->gameObject(), false);
        // The aura and the tablet are siblings of the point, so switching off the point alone
        // would leave them showing.
        for (engine::Transform* child : holder->children()) {
            const std::string& name = child->gameObject()->name();
            if (name == "ControlPointAura" || name == "ControlPointTablet")
                SetPointOn(*child->gameObject(), false);
        }
    }
}

int32_t KXPlayerManager::ControlPointCount() const {
    // Counts filled slots only, since the array has a fixed size and may hold gaps.
    return static_cast<int32_t>(
        std::count_if(_cpoints.begin(), _cpoints.end(), [](const auto& p) { return bool(p); }));
}

// [SECTION] snapshot

bool KXPlayerManager::Paused() const {
    // False before Init has made the settings.
    return _roomSettings && _roomSettings->GamePause;
}

// Rebuilds the running battle from one table, and the order carries it: players first, then pause
// state, items, score and spawns, the mode's part, animations and finally drops. Each later step
// looks up what an earlier one created. Only the items have their own exception guard here; other
// malformed parts throw to the caller.
void KXPlayerManager::SetGameState(const rt::Table& snapshot) {
    engine::Log::Info("[PlayerManager] SetGameState");
    if (const rt::Table* me = snapshot.GetIf<rt::Table>(kActorData)) {
        // The local player has to come first, because InitEnemy does nothing while there is none.
        InitMe(snapshot.At(kActorID).ToNumber<int32_t>(), *me);
        if (const rt::Table* others = snapshot.GetIf<rt::Table>(kJoinRoomActors))
            for (const rt::TableEntry& e : *others)
                if (const rt::Table* data = e.value.If<rt::Table>())
                    InitEnemy(e.key.AsInt32(), *data);
    }
    if (_roomSettings) {
        // Set before the spawns below, since InitSpawnPlayers asks Paused and spawns nobody in a
        // paused game.
        _roomSettings->GamePause = snapshot.At(kPause).As<bool>();
        _roomSettings->SetStartTime(snapshot.At(kStartTime).ToNumber<int64_t>());
    }
    if (const rt::Table* items = snapshot.GetIf<rt::Table>(kItems))
        for (const rt::TableEntry& e : *items)
            if (const rt::Table* item = e.value.If<rt::Table>()) {
                // Guarded one by one, so a single unreadable item does not cost the rest of the
                // snapshot.
                try {
                    SpawnItem(*item);
                } catch (const std::exception& ex) {
                    engine::Log::Error("[PlayerManager] SetGameState item: {0}", ex.what());
                }
            }
    if (const rt::Table* scores = snapshot.GetIf<rt::Table>(kPlayerScores)) {
        UpdateScore(scores, true);
        // Runs after UpdateScore, with the same table, whose nested rows also say where each
        // living player stands.
        InitSpawnPlayers(*scores);
    }
    // The mode's part comes after the players, the map items and the score,
    // and before the drops.
    if (_gameMode)
        for (const uint8_t key : {uint8_t{79}, uint8_t{78}, kZombieMode})
            if (const rt::Table* part = snapshot.GetIf<rt::Table>(key))
                _gameMode->InitializationData(*part);
    // Keeps the user's level and experience as they stand at this moment, as the starting values
    // of the round.
    if (_gameScore)
        _gameScore->localUserStartData = UserStartRoundData{
            LocalUser::Level(), LocalUser::Exp(), LocalUser::MinExp(), LocalUser::MaxExp()};
    // A paused round is already over: the HUD shows its end, and each player is killed and marked
    // dead in the score. Items and animations are not set up.
    if (Paused()) {
        Hud(HudCall::TimeOver);
        for (auto& [actor, player] : _players)
            if (player) {
                player->Kill();
                if (ScorePlayer* row =
                        _gameScore ? _gameScore->GetScore(player->AuthID()) : nullptr)
                    row->SetIsDead(true);
            }
    } else {
        if (const rt::Table* items = snapshot.GetIf<rt::Table>(kPlayerItemData))
            SetupPlayerItems(*items);
        // Has to follow the spawns, because SetupPlayerAnimations skips players who are still
        // dead.
        if (const rt::Table* animations = snapshot.GetIf<rt::Table>(kPlayerAnimationData))
            SetupPlayerAnimations(*animations);
        // The zombie mode starts play through its own sequence. A local
        // player who has not spawned yet enters play at his spawn: in play
        // while dead he would wait out a respawn delay he never died for.
        if (!snapshot.Contains(kZombieMode) && _localPlayer && !_localPlayer->IsDead())
            Hud(HudCall::Play);
    }
    const rt::Table* drops = snapshot.GetIf<rt::Table>(kDrops);
    // Called even without drops, with an empty table, so the setup takes place for each snapshot.
    InitDrop(drops ? *drops : rt::Table{});
}

// [SECTION] players arriving and leaving

void KXPlayerManager::InitMe(int32_t actor, const rt::Table& actorData) {
    // Tested before anything is taken from the pool, so a repeat has nothing to give back.
    if (_localPlayer) {
        engine::Log::Info("[PlayerManager] Init Me Second Time!!!");
        return;
    }
    if (_players.count(actor)) {
        engine::Log::Info("[PlayerManager] Init Me Second Time. First time as Enemy!!!");
        return;
    }
    try {
        const rt::Table& info = actorData.At(kActorInfo).As<rt::Table>();
        const bool* fresh = info.GetIf<bool>(kGameLogicInit);
        // Only an explicit true turns the refresh off; an absent key or one of another type counts
        // as needed.
        const bool needRefresh = !(fresh && *fresh);
        LocalUser::SetNeedLiteRefresh(needRefresh);
        if (AchievementManager* achievements = AchievementManager::Instance())
            achievements->NeedLiteRefresh = needRefresh;
        if (StatisticManager* statistics = StatisticManager::Instance())
            statistics->SetNeedLiteRefresh(needRefresh);
    } catch (const std::exception& e) {
        engine::Log::Error("[PlayerManager] InitMe refresh flags: {0}", e.what());
    }
    PoolWrapper* pool = PoolWrapper::Instance();
    engine::GameObject* object =
        pool ? pool->GetObjectInstance(GroupKey::Characters, kLocalTemplate) : nullptr;
    if (!object) {
        engine::Log::Error("[PlayerManager] InitMe: no local character template");
        return;
    }
    object->transform()->SetParent(transform());
    auto* player = object->AddComponent<CombatPlayer>();
    // -1 stands for no team yet. MarkEnemy leaves everyone unmarked while the local team is
    // negative.
    player->SetTeam(-1);
    try {
        player->Init(actor, actorData, object->GetComponent<engine::AudioSource>());
    } catch (...) {
        // A half-filled player would haunt the roster: the object goes back.
        engine::DestroyImmediate(player);
        pool->AddObjectToPool(GroupKey::Characters, object);
        throw;
    }
    // Both references are set before the hook runs, so code in the hook can already find the local
    // player.
    _localPlayer = player;
    _players[actor] = player;
    if (LocalSetUpHook())
        LocalSetUpHook()(*this);
    else
        Wiring::ReportEmpty("KXPlayerManager::LocalPlayerSetUpSlot", "the spectator cameras");
    OnAddPlayer(player);
    PlayerManagerInitedAction();
}

// Adds another player's soldier, or replaces the one listed for the same actor. Needs the local
// player first, and returns quietly for the local player's own actor number.
void KXPlayerManager::InitEnemy(int32_t actor, const rt::Table& actorData) {
    if (!_localPlayer || _localPlayer->playerID == actor)
        return;
    if (!actorData.Contains(kActorInfo)) {
        engine::Log::Info(
            "[PlayerManager] InitEnemy() ActorData doesn't contain Actor Info actorID: {0}", actor);
        return;
    }
    PoolWrapper* pool = PoolWrapper::Instance();
    engine::GameObject* object =
        pool ? pool->GetObjectInstance(GroupKey::Characters, kEnemyTemplate) : nullptr;
    if (!object)
        return;
    // A pooled object still stands where its last user left it, so it is moved to the parking
    // place before set-up and waits there for its spawn.
    object->transform()->SetPosition(kParking);
    if (CombatPlayer* stale = object->GetComponent<CombatPlayer>()) {
        engine::Log::Info("[PlayerManager]playerObj.GetComponent<CombatPlayer>(): {0}",
                          stale->ToString());
        // Destroyed at once, because a new CombatPlayer joins the same object on the next step; a
        // delayed removal would leave two and make GetComponent ambiguous.
        engine::DestroyImmediate(stale);
    }
    auto* player = object->AddComponent<CombatPlayer>();
    try {
        player->Init(actor, actorData, object->GetComponent<engine::AudioSource>());
    } catch (...) {
        engine::DestroyImmediate(player);
        pool->AddObjectToPool(GroupKey::Characters, object);
        throw;
    }
    // The earlier soldier is looked up only after the new one is fully set up, so a failing Init
    // leaves the old entry on the roster untouched.
    auto listed = _players.find(actor);
    if (listed != _players.end()) {
        engine::Log::Info("[PlayerManager] InitEnemy Players already contains actorID: {0}", actor);
        // The earlier soldier of this actor goes back to the pool first.
        if (CombatPlayer* old = listed->second.Get()) {
            OnPlayerRemove(old);
            ReturnToPool(*old);
        }
    }
    _players[actor] = player;
    OnAddPlayer(player);
    ComradesManager::Instance()->LastBattleFriendsManager().Add(player->AuthID(), player->Level,
                                                                player->Name());
}

// Strips the CombatPlayer and hands the bare object back for reuse. The player reference is dead
// afterwards, so callers do all their reading first.
void KXPlayerManager::ReturnToPool(CombatPlayer& player) {
    player.PrepareForPool();
    // Fetched before the component is destroyed, since it cannot be asked for its object later.
    engine::GameObject* object = player.gameObject();
    // The receiver stays on the pooled object, so without this the next user would begin with the
    // last one's transforms still playing.
    if (NetworkTransformReceiver* receiver = player.networkTransformReceiver()) {
        receiver->StopReceiving();
        receiver->Reset();
    }
    engine::DestroyImmediate(&player);
    if (PoolWrapper* pool = PoolWrapper::Instance())
        pool->AddObjectToPool(GroupKey::Characters, object);
}

// Removes whoever left, the local player included. The notices go out while the soldier is still
// listed and whole; the list entry goes next and the object last.
void KXPlayerManager::DestroyEnemy(int32_t actor) {
    auto it = _players.find(actor);
    if (it == _players.end())
        return;
    CombatPlayer* player = it->second.Get();
    if (!player) {
        // The object is already gone, so only the entry can be removed, and the case is reported.
        _players.erase(it);
        ExceptionAnalytic::Instance()->AddException(
            "KXM_299 ERROR PlayerManager line 2601   Add to Pool is NULL  this.tramsform :   " +
            gameObject()->name());
        return;
    }
    OnPlayerRemove(player);
    CheckFreeCamera(player);
    // The chat notice needs the score row, so it comes before RemoveUser deletes it. The local
    // player's own leaving is not announced.
    if (player != _localPlayer.Get() && _gameScore)
        if (const ScorePlayer* row = _gameScore->GetScore(player->AuthID()))
            BattleChat::UserLeave(*row);
    if (_gameScore && _gameScore->ContainsUser(player->AuthID()))
        _gameScore->RemoveUser(player->AuthID());
    player->DestroyItems();
    // The iterator ends here; the plain pointer copied from it earlier stays usable until
    // ReturnToPool.
    _players.erase(it);
    if (player == _localPlayer.Get())
        _localPlayer = nullptr;
    ReturnToPool(*player);
}

void KXPlayerManager::Update() {
    if (_gameScore)
        _gameScore->Update();
    if (_dropedItemManager) {
        CombatPlayer* local = _localPlayer.Get();
        // Left empty while the local player is dead or absent, so the item manager gets the time
        // but no position.
        std::optional<glm::vec3> at;
        if (local && !local->IsDead())
            at = local->transform()->position();
        TimeManager* clock = TimeManager::Instance();
        // Without a clock the local ticks are turned into milliseconds, 10,000 ticks each:
        // 50,000,000 ticks give 5000.
        _dropedItemManager->TraceItems(
            clock ? clock->NetworkTime() : engine::Time::localNowTicks() / 10'000, at);
    }
}

void KXPlayerManager::OnDestroy() {
    if (_gameMode)
        _gameMode->DestroyMode();
    // Taken once before the loop; -1 stands for no local player.
    const int32_t localUser = _localPlayer ? _localPlayer->AuthID() : -1;
    for (auto& [actor, ref] : _players) {
        CombatPlayer* player = ref.Get();
        if (!player) {
            ExceptionAnalytic::Instance()->AddException("KXM-946 1.32     player.Value == null");
            continue;
        }
        // The local soldier is passed over; only the others go back to the pool.
        if (player->AuthID() == localUser)
            continue;
        // Entries are not erased here, so the loop over the roster is not disturbed.
        OnPlayerRemove(player);
        ReturnToPool(*player);
    }
}

// [SECTION] spawns

bool KXPlayerManager::DeathmatchMode() const {
    return _roomSettings && _roomSettings->GameMode() == MapMode::MODE::DEATHMATCH;
}

bool KXPlayerManager::ZombieMode() const {
    return _roomSettings && _roomSettings->GameMode() == MapMode::MODE::ZOMBIE;
}

// In a deathmatch everyone is an enemy, otherwise whoever has another team: local team 1 marks a
// player of team 2 and clears one of team 1. While the local team is unknown the mark is left
// alone, and SpawnMe catches up later.
void KXPlayerManager::MarkEnemy(CombatPlayer& player) {
    CombatPlayer* local = _localPlayer.Get();
    PlayerRemote* remote = player.playerRemote();
    if (!local || local->Team() < 0 || !remote)
        return;
    remote->SetIsEnemy(DeathmatchMode() || player.Team() != local->Team());
}

void KXPlayerManager::SpawnPlayer(int32_t actor, const rt::Table& spawn) {
    // Transform, team and type are read before any player is touched, so a malformed spawn throws
    // without leaving a half-spawned soldier.
    const NetworkTransform at = TransformOf(spawn);
    const int16_t team = spawn.At(kTeam).ToNumber<int16_t>();
    const ZombieType zombie = ZombieTypeOf(spawn);
    if (!_localPlayer) {
        engine::Log::Info("[PlayerManager] SpawnPlayer() LocalPlayer is null");
        return;
    }
    if (actor == _localPlayer->playerID)
        SpawnMe(actor, at, team, spawn.At(kHealth).ToNumber<int32_t>(),
                spawn.At(kEnergy).ToNumber<int32_t>(), zombie);
    else
        SpawnEnemy(actor, at, team, true, zombie);
}

// Places a remote soldier and restarts his playback. An actor not on the roster is ignored. A
// spawn event passes resurrect as true, while a soldier already alive in a snapshot passes false.
void KXPlayerManager::SpawnEnemy(int32_t actor, const NetworkTransform& at, int16_t team,
                                 bool resurrect, ZombieType zombieType) {
    CombatPlayer* player = Player(actor);
    if (!player)
        return;
    player->Spawn(transform(), at.position, at.rotation, team, 100, 100, resurrect, zombieType);
    NetworkTransformReceiver* receiver = player->networkTransformReceiver();
    // Must follow Spawn: it takes the smoothing start from the transform, which by now stands at
    // the spawn point.
    if (receiver)
        receiver->StartReceiving();
    player->InitWear(true, !ZombieMode());
    if (team < 0)
        engine::Log::Info("[PlayerManager] Spawning Player With Team -1 !!!");
    UpdateRowTeam(*player, team, false);
    // Drops transforms from before the spawn, which would pull the soldier back to where he died.
    // With the buffer empty, playback leaves him at the spawn point until new records come.
    if (receiver)
        receiver->Reset();
    MarkRow(*player, false, "SpwanEnemy");
    MarkEnemy(*player);
}

// Brings the local player into play: places him, starts sending, turns on his camera, updates his
// score row, and only then tells the HUD and the listeners.
void KXPlayerManager::SpawnMe(int32_t actor, const NetworkTransform& at, int16_t team,
                              int32_t health, int32_t energy, ZombieType zombieType) {
    // Returns void, so each return missing(...) below logs and leaves in one statement. These
    // checks all come before the first change, so a failed spawn alters nothing.
    auto missing = [this](std::string_view what) {
        engine::Log::Error("KXM-300 ERROR. {0} is null. name = {1}", what, gameObject()->name());
    };
    CombatPlayer* player = _localPlayer.Get();
    if (!player || player->playerID != actor)
        return missing("LocalPlayer");
    NetworkTransformSender* sender = player->networkTransformSender();
    if (!sender)
        return missing("LocalPlayer.NetworkTransformSender");
    if (!_roomSettings)
        return missing("RoomSettings");
    if (!player->playerRemote())
        return missing("player.PlayerRemote");
    // The spawn event turns the local player by its speed slot.
    player->Spawn(transform(), at.position, at.speed, team, health, energy, false, zombieType);
    // Sending starts only now, so no transform goes out from before the spawn.
    sender->StartSendTransform();
    if (engine::GameObject* camera = player->playerRemote()->TPSCamera.Get())
        camera->SetActive(true);
    if (team < 0)
        engine::Log::Info("[PlayerManager] Spawning Player With Team -1 !!!");
    UpdateRowTeam(*player, team, true);
    player->InitWear(false, !ZombieMode());
    MarkRow(*player, false, "KillMe");
    Hud(HudCall::Play);
    _isInit = true;
    // The others may have spawned while the local team was still unknown and so unmarked; now that
    // it is set, the marks are worked out again.
    for (auto& [number, other] : _players)
        if (other && (other.Get() != player || player->Team() >= 0))
            MarkEnemy(*other);
    // The ready notices come last, when team, marks and HUD state are settled.
    OnLocalPlayerReadyToPlay();
    OnGameReady();
}

// Spawns from the score rows those who were already alive when we joined. Gets the score table,
// not the whole snapshot, and looks for the nested rows inside it.
void KXPlayerManager::InitSpawnPlayers(const rt::Table& scoreTable) {
    const rt::Table* rows = scoreTable.GetIf<rt::Table>(kPlayerScores);
    if (!rows)
        return;
    for (const rt::TableEntry& e : *rows) {
        const int32_t actor = e.key.AsInt32();
        // Only logged: SpawnEnemy finds no such player and returns by itself.
        if (!_players.count(actor))
            engine::Log::Info("[PlayerManager] UpdateScore Player Not Found on Players ActorID:{0}",
                              actor);
        const rt::Table* row = e.value.If<rt::Table>();
        if (!row || !row->Contains(kIsAlive) || Paused())
            continue;
        const int16_t team = row->At(kTeam).ToNumber<int16_t>();
        const NetworkTransform at = TransformOf(*row);
        const ZombieType zombie = ZombieTypeOf(*row);
        if (_localPlayer && actor == _localPlayer->playerID) {
            // From a snapshot the local player is spawned only in zombie mode and only while dead;
            // in other modes he waits for his own spawn event.
            if (ZombieMode() && _localPlayer->IsDead())
                SpawnMe(actor, at, team, row->At(kHealth).ToNumber<int32_t>(),
                        row->At(kEnergy).ToNumber<int32_t>(), zombie);
            continue;
        }
        SpawnEnemy(actor, at, team, false, zombie);
    }
}

// [SECTION] animation and movement

void KXPlayerManager::SetupPlayerAnimations(const rt::Table& animations) {
    // Gives players who were present before us their current pose. Unlike ProcessAnimationEvent,
    // values are applied at once as well as buffered, so the pose shows before playback reaches
    // the stamp.
    for (const rt::TableEntry& e : animations) {
        CombatPlayer* player = Player(e.key.AsInt32());
        const rt::Table* data = e.value.If<rt::Table>();
        if (!player || !data)
            continue;
        // Our own animation is driven locally; an echo of it is logged and left out.
        if (player == _localPlayer.Get()) {
            engine::Log::Info("[PlayerManager] Animation LEAK!!!");
            continue;
        }
        if (player->IsDead())
            continue;
        const rt::Value* stamp = data->Find(kTimeStamp);
        // Without a stamp a value could not be placed on the playback clock, so the whole entry is
        // skipped.
        if (!stamp) {
            engine::Log::Info("[PlayerManager] Animation with NO timestamp!!!");
            continue;
        }
        const int64_t time = stamp->ToNumber<int64_t>();
        NetworkTransformReceiver* receiver = player->networkTransformReceiver();
        if (const uint8_t* key = data->GetIf<uint8_t>(kAnimationKey)) {
            if (receiver)
                receiver->ReceiveAnimationKey(*key, time);
            player->SetAnimationKey(*key);
        }
        if (const uint8_t* state = data->GetIf<uint8_t>(kAnimationState)) {
            if (receiver)
                receiver->ReceiveAnimationState(*state, time);
            player->SetAnimationState(*state);
        }
    }
}

// Returns the player the event was accepted for, or null when the actor is unknown, is the local
// player, or the event has no stamp.
CombatPlayer* KXPlayerManager::ProcessAnimationEvent(int32_t actor, const rt::Table& data) {
    CombatPlayer* player = Player(actor);
    if (!player)
        return nullptr;
    if (player == _localPlayer.Get()) {
        engine::Log::Info("[PlayerManager] Animation Event LEAK!!!");
        return nullptr;
    }
    // Measuring the size copies the table into a value and works out its encoded length, so it is
    // done only while the meter is on.
    if (Datameter::enabled) {
        ++Datameter::AnimationCounter;
        Datameter::AnimationSizeCounter += static_cast<float>(rt::EncodedSize(rt::Value(data)));
    }
    // Taunts are handled before the stamp check, so they need none, and they play at once instead
    // of on the delayed clock.
    if (const rt::Value* taunt = data.Find(kTauntID)) {
        // Taunts play through the player's weapons; the radar hears them.
        OnRemoteNoise(player);
        if (player->IsDead())
            return player;
        // Any type other than a 32-bit integer gives null, and then no taunt is launched.
        const int32_t* id = taunt->If<int32_t>();
        if (SoldierWeapons* weapons = id ? WeaponsOf(*player) : nullptr)
            weapons->LaunchTaunt(*id);
        return player;
    }
    const rt::Value* stamp = data.Find(kTimeStamp);
    if (!stamp) {
        engine::Log::Info("[PlayerManager] Animation with NO timestamp!!!");
        return nullptr;
    }
    const int64_t time = stamp->ToNumber<int64_t>();
    NetworkTransformReceiver* receiver = player->networkTransformReceiver();
    if (!receiver)
        return player;
    // Buffered only; the receiver's Update applies it once the delayed clock gets there.
    if (const uint8_t* key = data.GetIf<uint8_t>(kAnimationKey))
        receiver->ReceiveAnimationKey(*key, time);
    if (const uint8_t* state = data.GetIf<uint8_t>(kAnimationState))
        receiver->ReceiveAnimationState(*state, time);
    return player;
}

// For a remote player the record goes to playback and the ping to his score row. For the local
// player a move is a correction from the server and is applied directly; a dead one is not moved.
void KXPlayerManager::MovePlayer(int32_t actor, const rt::Table& data) {
    const std::optional<NetworkTransform> record = NetworkTransform::FromHashtable(data);
    CombatPlayer* player = Player(actor);
    if (!record || !player)
        return;
    if (player == _localPlayer.Get()) {
        // The server held us at our last sound place: we go on from there.
        if (!player->IsDead())
            player->transform()->SetPosition(record->position);
        return;
    }
    NetworkTransformReceiver* receiver = player->networkTransformReceiver();
    if (!receiver)
        return;
    if (Datameter::enabled) {
        ++Datameter::MovementCounter;
        Datameter::MovementSizeCounter += static_cast<float>(rt::EncodedSize(rt::Value(data)));
    }
    // The gap between arrivals goes to the lagometer below, even when the record itself was
    // dropped as a duplicate.
    const int64_t gap = receiver->ReceiveTransform(*record);
    if (const int16_t* ping = data.GetIf<int16_t>(kPing)) {
        if (ScorePlayer* row = _gameScore ? _gameScore->GetScore(player->AuthID()) : nullptr) {
            row->SetPing(*ping);
            // Read back from the row rather than copied from the message, so player and score show
            // the same number.
            player->Ping = row->Ping();
        } else {
            engine::Log::Info("[PlayerManager : MovePlayer] User Not Found: {0}", player->Name());
        }
    }
    // A message without a ping is reported with the last one known for this player.
    Lagometer::Report(gap, player->Ping, engine::Time::localNowTicks());
}

// [SECTION] queries

CombatPlayer* KXPlayerManager::Player(int32_t actor) const {
    // Null both for an unknown actor and for an entry whose object is gone, so callers need a
    // single test. Reading through find also avoids adding an empty entry.
    auto it = _players.find(actor);
    return it == _players.end() ? nullptr : it->second.Get();
}

CombatPlayer* KXPlayerManager::GetPlayerByAuthID(int32_t userId) const {
    // Walks the roster, since it is keyed by actor number and not by user id; entries without an
    // object are passed over.
    for (const auto& [actor, player] : _players)
        if (player && player->AuthID() == userId)
            return player.Get();
    return nullptr;
}

engine::Subscriptions KXPlayerManager::AddKillEvent(
    const std::function<void(CombatPlayer*)>& handler) {
    // Covers only those on the roster at this moment; players who join later need a subscription
    // of their own. The handles are gathered in the returned object.
    engine::Subscriptions subs;
    for (const auto& [actor, player] : _players)
        if (player)
            subs += player->OnKillPlayer.Subscribe(handler);
    return subs;
}

engine::Subscriptions KXPlayerManager::AddSpawnEvent(
    const std::function<void(CombatPlayer*)>& handler) {
    // Same reach as AddKillEvent: present players only.
    engine::Subscriptions subs;
    for (const auto& [actor, player] : _players)
        if (player)
            subs += player->OnSpawnPlayer.Subscribe(handler);
    return subs;
}

// [SECTION] cameras

void KXPlayerManager::CameraSwitch(engine::GameObject* oldCamera, engine::GameObject* newCamera) {
    // Either camera may be null here. The new one is remembered even then, so passing null clears
    // the current free camera.
    if (oldCamera)
        oldCamera->SetActive(false);
    if (newCamera)
        newCamera->SetActive(true);
    _freeCamera = newCamera;
}

void KXPlayerManager::CameraSwitch(engine::GameObject* newCamera) {
    if (!newCamera)
        return;
    // The current camera is switched off only if it differs, so choosing it again does not turn it
    // off and on. A null new camera has already returned and changes nothing.
    if (engine::GameObject* current = _freeCamera.Get(); current && current != newCamera)
        current->SetActive(false);
    _freeCamera = newCamera;
    newCamera->SetActive(true);
}

engine::GameObject* KXPlayerManager::AreaCamera() {
    // Found by name on first use and again when the reference is empty; the result may still be
    // null, which both callers below log.
    if (!_areaCamera)
        _areaCamera = engine::GameObject::Find(kAreaCamera);
    return _areaCamera.Get();
}

void KXPlayerManager::UseAreaCamera() {
    if (engine::GameObject* camera = AreaCamera())
        camera->SetActive(true);
    else
        engine::Log::Error("area view camera is null!");
}

void KXPlayerManager::DisableAreaCamera() {
    if (engine::GameObject* camera = AreaCamera())
        camera->SetActive(false);
    else
        engine::Log::Error("area view camera is null!");
}
