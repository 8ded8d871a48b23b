/*
 * Turns the local soldier's weapon events into aim rays, local effects and messages to the battle
 * server. A shot takes its spread ray and muzzle from OnWeaponShotInitialization; OnWeaponShot
 * then plays shake, push and hit effects and passes the finished record to Send, while a melee
 * swing builds its own record in a delayed task. Cartridges are not spent on sending: Start
 * subscribes to the server's echo, and that calls OnShot. Pushes from hits and blasts arrive
 * through the same roster and move just the local soldier. The taunt tasks swap cameras and wear,
 * and OnEndTaunt puts them back.
 */
#include "game/weapons/shooting/shot_controller.h"

#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/resources/resources.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/zombie_mode_config.h"
#include "game/foundation/configuration.h"
#include "game/fx/sound_manager.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/soldier/animation/actor_animator.h"
#include "game/soldier/appearance/player_customisator.h"
#include "game/soldier/cameras/tps_camera.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/control/soldier_controller.h"
#include "game/soldier/weapon_views/weapons_data.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/weapons/items/item_launcher.h"
#include "game/weapons/model/weapon_type_helper.h"
#include "game/weapons/shooting/shot_calculator.h"
#include "game/weapons/shooting/shot_effects.h"
#include "game/weapons/shooting/shot_force_settings.h"
#include "game/weapons/shooting/weapon_spread.h"

namespace rt = engine::realtime;

namespace {

// The holder is a function-local static, so it is built on first use and does not depend on the
// initialization order of other globals.
engine::Ref<ShotController>& TheInstance() {
    static engine::Ref<ShotController> instance;
    return instance;
}

// The muzzle node of a weapon model: its object named "Target".
engine::Transform* FindTarget(engine::Transform& t) {
    // Depth first, with the node itself tested before its children, so the first "Target" in child
    // order wins. The match is exact and case-sensitive; null means the whole subtree has none.
    if (t.gameObject()->name() == "Target")
        return &t;
    for (size_t i = 0; i < t.childCount(); ++i)
        if (engine::Transform* found = FindTarget(*t.GetChild(i)))
            return found;
    return nullptr;
}

CameraShakeParameters FromPreset(const WeaponsData::DefaultShotSpreadData& d) {
    CameraShakeParameters p;
    p.Additive = d.Additive;
    p.LimitReturn = d.LimitReturn;
    p.Random = d.Random;
    // The cast carries the number over unchanged, so the two enums have to keep equal values for
    // equal shake types.
    p.ParametersType = static_cast<CameraShakeParameters::ShakeSettingType>(d.ShakeType);
    p.ShakeReturn = d.ShakeReturn;
    p.SetRadiusVector(d.Radius.MinRadius, d.Radius.MaxRadius);
    p.SetSpotVector({d.Spot.MinX, d.Spot.MinY, d.Spot.MinZ},
                    {d.Spot.MaxX, d.Spot.MaxY, d.Spot.MaxZ});
    return p;
}

}  // namespace

ShotController::ShotController() {
    // These keys are the full list of types that can shake the camera. Loading and lookup both use
    // find and add nothing, so a preset for another type is ignored until its key is put in here.
    // An empty value means the type is known but has no preset yet.
    for (WeaponType t : {WeaponType::SHOT_GUN, WeaponType::MACHINE_GUN, WeaponType::HAND_GUN,
                         WeaponType::GATLING_GUN, WeaponType::SNIPER_RIFLE})
        _shotSpreadDatas[t] = std::nullopt;
}

// The event subscriptions are not copied: their callbacks capture `this`, so a copy has to make
// its own in Start.
ShotController::ShotController(const ShotController& other)
    : BaseShotController(other), _shotSpreadDatas(other._shotSpreadDatas) {}

ShotController::~ShotController() = default;

ShotController* ShotController::Instance() {
    // The local player's own, when the roster has him: pooled copies of his
    // soldier wake too.
    if (KXPlayerManager* roster = PlayerManager::Instance())
        if (CombatPlayer* local = roster->LocalPlayer())
            if (auto* mine = local->GetComponent<ShotController>())
                return mine;
    // Until the local player is in the roster with a controller, the one that woke last stands in.
    // The result can be null, so callers must test it.
    return TheInstance().Get();
}

void ShotController::OnAwake() {
    TheInstance() = this;
}

void ShotController::OnDestroy() {
    // A pooled copy that woke earlier may be destroyed while a later one is registered; the test
    // keeps it from clearing the other's entry.
    if (TheInstance().Get() == this)
        TheInstance() = nullptr;
    WeaponController::OnDestroy();
}

void ShotController::Start() {
    // Filled before the roster test, so the shake presets load even when there is no roster. In
    // that case no subscription is made and nothing in Start tries again later.
    FillShotSpreadDictionary();
    // The server's echo of our own shots is what spends the cartridges.
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster)
        return;
    _echoSub = roster->OnLocalShotCounted.Subscribe([this](WeaponType type) { OnShot(type); });
    // Hits and blasts push the local soldier; the pooled copies of his
    // soldier stay where they are.
    _shotForceSub =
        roster->OnShotForce.Subscribe([this](const glm::vec3& from, WeaponType type, bool inAir) {
            PushOnHit(from, type, inAir);
        });
    _explosionSub = roster->OnExplosionPush.Subscribe([this](const glm::vec3& at, float power) {
        if (CharacterMotor* motor = LocalMotor())
            motor->SetExplosionForce(at, power);
    });
}

// Gives the motor just when this component sits on the roster's local soldier. Each copy
// subscribes to the push events in Start, and this object comparison is what makes the others
// ignore them.
CharacterMotor* ShotController::LocalMotor() {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    if (!local || local->gameObject() != gameObject())
        return nullptr;
    return GetComponent<CharacterMotor>();
}

void ShotController::PushOnHit(const glm::vec3& from, WeaponType type, bool inAir) {
    CharacterMotor* motor = LocalMotor();
    if (!motor)
        return;
    // The dereference relies on LocalMotor having just matched this object with the local
    // CombatPlayer's own object, so the component is present.
    motor->SetExplosionForce(from, PushPower(*GetComponent<CombatPlayer>(), type, inAir));
}

// Builds a fresh weapon from the zombie mode's settings on each call, or gives null without that
// configuration. The boss settings apply when the local player is known to be a boss; an unknown
// player gets the ordinary ones.
std::shared_ptr<CombatWeapon> ShotController::GetZombieWeapon() const {
    const std::shared_ptr<const ::ZombieModeConfig>& zombies = Configuration::ZombieModeConfig();
    if (!zombies)
        return nullptr;
    const auto* local = dynamic_cast<const CombatPlayer*>(LocalPlayer());
    const ::ZombieSetting& kind = local && local->ZombieType() == ZombieType::Boss
                                      ? zombies->BossSetting()
                                      : zombies->ZombieSetting();
    auto claws = std::make_shared<CombatWeapon>(1, WeaponType::ONE_HANDED_COLD_ARMS, kind.Rapidity,
                                                0, 0, 0, 0);
    claws->SetRadius(static_cast<float>(kind.Range));
    claws->SetAngle(static_cast<float>(kind.Angle));
    claws->SetSystemName(std::string(kZombieClaws));
    claws->SetSpeedValue(kind.SpeedMultiplier);
    return claws;
}

// Hiding is immediate, while showing runs as a task that changes to newly built claws. Without a
// zombie configuration the base class's own handling takes over.
void ShotController::InitZombieWeapon(bool show) {
    if (!show) {
        HideAllWeapons();
        return;
    }
    if (std::shared_ptr<CombatWeapon> claws = GetZombieWeapon())
        StartTask(ChangeZombieWeapon(std::move(claws)));
    else
        WeaponController::InitZombieWeapon(true);
}

float ShotController::PushPower(const CombatPlayer& local, WeaponType type, bool inAir) {
    // A zombie is pushed by the zombie mode's own forces, when it has them,
    // scaled by its kind's multiplier.
    const KXPlayerManager* roster = PlayerManager::Instance();
    const std::shared_ptr<const ::ZombieModeConfig>& zombies = Configuration::ZombieModeConfig();
    const MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    // All the conditions must hold: a zombie room, team 1, a loaded configuration and its force
    // table. The multiplier applies on this path alone: a table force of 10 with a multiplier of
    // 0.5 pushes with 5.
    if (room && room->GameMode() == MapMode::MODE::ZOMBIE && local.Team() == 1 && zombies &&
        zombies->ShotForceTable()) {
        const ShotForceSettings forces(zombies->ShotForceTable());
        const ::ZombieSetting& kind = local.ZombieType() == ZombieType::Boss
                                          ? zombies->BossSetting()
                                          : zombies->ZombieSetting();
        return forces.GetShotForce(type, inAir) * kind.ShotForceMultiplier;
    }
    // Everyone else, including team 1 when the zombie table is absent, uses the force table
    // carried in the player's own actor data, unscaled.
    const rt::Table* table =
        local.ActorInfo().GetIf<rt::Table>(static_cast<uint8_t>(ZarvoGameKeys::ShotForce));
    return ShotForceSettings(table).GetShotForce(type, inAir);
}

// [SECTION] ammunition and texts

std::string ShotController::GetAmmoCountString() const {
    // Loaded rounds come first, then the reserve: 7 in the clip and 21 spare read "7/21".
    const CombatWeapon* w = CurrentWeapon();
    if (!w)
        return "0/0";
    return std::to_string(w->LoadedAmmo()) + "/" + std::to_string(w->AmmoReserve());
}

int32_t ShotController::Ammo() const {
    return CurrentWeapon() ? CurrentWeapon()->LoadedAmmo() : 0;
}
int32_t ShotController::MaxAmmo() const {
    return CurrentWeapon() ? CurrentWeapon()->MaxLoadedAmmo() : 0;
}
int32_t ShotController::AmmoReserve() const {
    return CurrentWeapon() ? CurrentWeapon()->AmmoReserve() : 0;
}
std::string ShotController::GetWeaponString() const {
    return CurrentWeapon() ? std::string(CurrentWeapon()->GetTypeString()) : std::string();
}

// Called after rounds have been added, so the reserve test already sees them. The address
// comparison limits the reload to the very weapon in hand; an equal type in another slot does not
// count.
void ShotController::ReloadEmptyInHand(CombatWeapon& weapon) {
    if (&weapon == CurrentWeapon() && weapon.LoadedAmmo() == 0 && weapon.AmmoReserve() > 0)
        Reload(weapon);
}

// The type is ignored: each weapon carried gets the percentage of its own maximum reserve, and
// `allWeapons` is just handed on.
void ShotController::AddAmmoToReserve(int32_t /*weaponType*/, int32_t percent, bool allWeapons) {
    for (const auto& w : weapons) {
        if (!w)
            continue;
        // Multiplying before the integer division matters: 25 percent of 90 is 2250 / 100 = 22,
        // rounded down, while 25 / 100 first would give 0.
        w->AddAmmoToReserve(percent * w->MaxAmmoReserve() / 100, allWeapons);
        ReloadEmptyInHand(*w);
    }
    OnPickAmmo();
}

void ShotController::AddAmmoToReserve(int32_t weaponType, int32_t amount) {
    // The gatling gun shares machine gun ammunition, so a machine gun pickup feeds both. It does
    // not work the other way: a gatling pickup matches gatling guns alone.
    const bool gatlingToo = weaponType == static_cast<int32_t>(WeaponType::MACHINE_GUN);
    for (const auto& w : weapons) {
        if (!w ||
            !(w->GetType() == weaponType || (gatlingToo && w->Type() == WeaponType::GATLING_GUN)))
            continue;
        w->AddAmmoToReserve(amount);
        ReloadEmptyInHand(*w);
    }
}

// [SECTION] requests

bool ShotController::SwitchWeaponRestriction(int32_t /*slotNumber*/) {
    // False just for a local player who is a zombie, whatever the slot. A missing roster or player
    // gives true.
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    return !(local && local->IsZombie());
}

void ShotController::OnChangeWeaponHandle(int32_t slotNumber, CombatWeapon& weapon) {
    // With no network manager the request is dropped silently; the other request methods here do
    // the same.
    if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
        hub->SendChange(slotNumber, static_cast<uint8_t>(weapon.Type()));
}

void ShotController::PickupWeapon(std::shared_ptr<CombatWeapon> weapon) {
    if (!weapon)
        return;
    // The pointer is passed on without being moved, because its index and type are still read
    // below.
    WeaponController::PickupWeapon(weapon);
    // The message counts slots from 1 while the weapon's index counts from 0, so index 0 goes out
    // as slot 1.
    if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
        hub->SendChange(weapon->Index() + 1, static_cast<uint8_t>(weapon->Type()));
}

void ShotController::OnWeaponReload(WeaponType type) {
    if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
        hub->SendReload(static_cast<uint8_t>(type));
}

void ShotController::ModeSpecialShot() {
    if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
        hub->SendSpecialShot();
}

// The common way out for gun, melee and gatling records. The launch step depends on the record's
// mode and not on the weapon type, so a gatling spin-up, which also carries LAUNCH, reaches the
// launcher too. Without a network manager the local launch still happens.
void ShotController::Send(const Shot& shot) {
    if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
        hub->SendShot(&shot);
    // Our own projectile flies here from its record; the owner's copy is the
    // one that decides its blow.
    if (shot.LaunchMode() == LaunchModes::LAUNCH)
        if (BaseCombatPlayer* owner = LocalPlayer())
            ItemLauncher::Launch(shot, *owner, true, false);
}

// [SECTION] aim data

engine::Transform* ShotController::Muzzle(const CombatWeapon& weapon) {
    // Tries the "Target" node of the weapon's model first, then the first-person camera, and at
    // last this object's own transform.
    if (engine::GameObject* view = weapon.WeaponView())
        if (engine::Transform* target = FindTarget(*view->transform()))
            return target;
    // Without a model the shot leaves from the eyes.
    if (auto* look = GetComponent<SoldierController>(); look && look->FPSCamera)
        return look->FPSCamera->transform();
    return transform();
}

// A missing weapon breaks the precondition and throws, whereas a missing camera is logged and
// yields no shot. On both paths the shot count stays as it was.
std::optional<WeaponShotData> ShotController::OnWeaponShotInitialization() {
    CombatWeapon* w = CurrentWeapon();
    if (!w)
        throw std::runtime_error("KXM-1020 OnWeaponShotInitialization. CurrentWeapon == null");
    std::optional<ShotCamera> camera = LocalShotCamera();
    if (!camera) {
        engine::Log::Error("KXM-1020 OnWeaponShotInitialization. no local camera SysteName:{0}",
                           w->SystemName());
        return std::nullopt;
    }
    SoldierController* controller = LocalSoldierController();
    // Being in the air counts as moving for the spread, even without any movement input.
    const bool moving = controller && (controller->IsMoving() || controller->inAir);
    const bool crouch = controller && controller->crouch;
    const WeaponSpread& spread =
        w->GetWeaponSpread() ? *w->GetWeaponSpread() : *WeaponSpread::DefaultWeaponSpread();
    const float angle = WeaponSpreadCalculator::CalculateSpreadAngleByPreset(moving, crouch, zoom,
                                                                             shotCount, spread);
    const engine::Ray ray =
        WeaponSpreadCalculator::CalculateRay(angle, *camera, SpreadDistribution::Angular);
    // Raised after the angle is worked out, so a shot's spread reflects the shots before it:
    // starting from 0, the first is computed with 0 and the second with 1.
    ++shotCount;
    return WeaponShotData(ray, Muzzle(*w));
}

// [SECTION] effects and sending

void ShotController::FillShotSpreadDictionary() {
    if (_shakeFilled)
        return;
    // Set before loading, so a missing or unreadable asset is tried once and not again; the
    // entries then stay empty and those weapons fire without shake.
    _shakeFilled = true;
    std::shared_ptr<const engine::TextAsset> text = engine::Resources::LoadText(kShakeAsset);
    if (!text)
        return;
    // The whole text is parsed before an entry is written, so a parse error leaves the presets
    // untouched. If a type appears twice in the data, the later record replaces the earlier one.
    try {
        const WeaponsData::WeaponsDataAsset asset =
            WeaponsData::WeaponsDataAsset::FromJson(text->text(), kShakeAsset);
        for (const WeaponsData::WeaponData& record : asset.DefaultWeaponsData)
            if (auto it = _shotSpreadDatas.find(record.wt); it != _shotSpreadDatas.end())
                it->second = FromPreset(record.defualtShotSpreadData);
    } catch (const std::exception& e) {
        engine::Log::Error("[ShotController] the shake presets cannot be read: {0}", e.what());
    }
}

// Two kinds of absence: null for a type that has no key, and a pointer to an empty optional for a
// listed type whose preset was not loaded. Callers have to test both.
std::optional<CameraShakeParameters>* ShotController::ShakeOf(WeaponType key) {
    auto it = _shotSpreadDatas.find(key);
    return it == _shotSpreadDatas.end() ? nullptr : &it->second;
}

void ShotController::OnShotShake(FPSCamera* camera,
                                 std::optional<CameraShakeParameters>* parameters) {
    if (!parameters || !*parameters)
        throw std::runtime_error("KXM-1024 OnShotShake. cameraShakeParameters == null");
    if (!camera)
        throw std::runtime_error("KXM-1024 OnShotShake. camera == null");
    // A reference and not a copy, so the random vector is drawn from the stored preset itself.
    CameraShakeParameters& p = **parameters;
    camera->Shake(p.GetRandomVector(), p);
}

// Pushes the shooter with his own shot, and only while he is off the ground. Returns true when the
// push was given.
bool ShotController::ShotPush(const Shot& shot, const CombatWeapon& weapon) {
    SoldierController* controller = LocalSoldierController();
    CharacterMotor* motor = controller ? controller->Motor() : nullptr;
    if (!motor || motor->IsGrounded() || weapon.IsWeaponBlockedChange())
        return false;
    const MotorSettings* settings =
        controller->soldierControlSettings ? controller->soldierControlSettings->Motor() : nullptr;
    // The strength is the soldier's jump setting, or the default one when he has no settings. With
    // a jump of 10, a weapon whose name contains "SG_Novapump" pushes with 7.
    float force = settings ? settings->Jump : BaseSoldierController::DefaultMotorSettings().Jump;
    if (weapon.SystemName().find("SG_Novapump") != std::string::npos)
        force *= 0.7f;
    motor->SetExplosionForce(shot.Origin(), force);
    return true;
}

void ShotController::OnWeaponShot(CombatWeapon& weapon, FPSCamera* camera,
                                  std::optional<Shot>& shot) {
    // The hit effect needs a record, the shake does not: a shot that met nothing still shakes the
    // camera.
    auto hitEffect = [&] {
        if (shot)
            shot_effects::MachineGun(*shot, LocalEffectPlayer(), weapon, Muzzle(weapon));
    };
    // A type without a preset in the data shakes nothing; its shot still
    // leaves.
    auto shake = [&](WeaponType key) {
        std::optional<CameraShakeParameters>* p = ShakeOf(key);
        if (Configuration::ShakeCameraOnShot() && p && *p && camera)
            OnShotShake(camera, p);
    };
    switch (weapon.Type()) {
        case WeaponType::ONE_HANDED_COLD_ARMS:
        case WeaponType::TWO_HANDED_COLD_ARMS:
            // The task gets a shared pointer, not the `weapon` reference, so the weapon stays
            // alive through the wait. It sends its own record when the blow lands.
            StartTask(DelayedShot(GetWeaponByType(weapon.Type())));
            break;
        case WeaponType::HAND_GUN:
        case WeaponType::MACHINE_GUN:
            hitEffect();
            shake(weapon.Type() == WeaponType::HAND_GUN ? WeaponType::HAND_GUN
                                                        : WeaponType::MACHINE_GUN);
            break;
        case WeaponType::GATLING_GUN:
            hitEffect();
            DoSpin();
            shake(WeaponType::GATLING_GUN);
            break;
        case WeaponType::SHOT_GUN:
            // The push is centred on the record's origin, so without a record there is none.
            if (shot)
                ShotPush(*shot, weapon);
            shake(WeaponType::SHOT_GUN);
            break;
        case WeaponType::SNIPER_RIFLE:
            hitEffect();
            shake(WeaponType::SNIPER_RIFLE);
            break;
        // Other types have no effects in this switch, but their record is still sent below.
        default:
            break;
    }
    if (shot)
        Send(*shot);
}

engine::Task ShotController::DelayedShot(std::shared_ptr<CombatWeapon> weapon) {
    // The aim is read after the wait, so the blow goes where the camera points when it lands and
    // not where it pointed when the swing began.
    co_await engine::Seconds(0.2);
    std::optional<engine::Ray> ray = LocalViewportRay(0.5f, 0.5f);
    AnimateCrossHair();
    if (!ray || !weapon || !WeaponTypeHelper::IsCloseCombatWeapon(weapon->Type()))
        co_return;
    // A maximum distance of 0 sets no limit, as only a positive one is applied. With no hit, the
    // record is placed the weapon's radius along the ray: a radius of 3 puts it 3 units ahead.
    std::optional<Shot> record =
        ShotCalculator::StraightShot(*ray, static_cast<uint8_t>(weapon->Type()), 0, false);
    // A swing into open air still strikes whoever stands in its cone.
    Shot shot = record ? std::move(*record)
                       : Shot(ray->GetPoint(weapon->Radius()), ray->direction,
                              static_cast<uint8_t>(weapon->Type()));
    // SegmentShot appends to the record, so a target found by the straight cast would otherwise
    // remain beside those found in the cone. Afterwards the cone alone decides who is struck.
    shot.ClearTargets();
    if (BaseCombatPlayer* me = LocalPlayer())
        ShotCalculator::SegmentShot(*me, shot);
    Send(shot);
}

// [SECTION] spin-up weapons

void ShotController::SendGatling(LaunchModes mode) {
    // The record serves as a signal: it has a zero direction and no targets, and its launch mode
    // tells whether the spin begins (LAUNCH) or ends (BLOW). With no weapon in hand the type falls
    // back to the gatling gun.
    const CombatWeapon* w = CurrentWeapon();
    Shot shot(transform()->position(), glm::vec3(0),
              static_cast<uint8_t>(w ? w->Type() : WeaponType::GATLING_GUN));
    shot.SetLaunchMode(mode);
    AnimateCrossHair(mode == LaunchModes::LAUNCH);
    Send(shot);
    const std::string* clip = WeaponsDataWrapper::Instance().GetSpinEffectSound(
        mode, WeaponType::GATLING_GUN,
        w ? std::optional<std::string_view>(w->SystemName()) : std::nullopt);
    // A missing clip becomes an empty name, and the effect is still called with the mode.
    shot_effects::GatlingGun(mode, LocalEffectPlayer(), clip ? *clip : std::string_view());
}

void ShotController::OnWeaponLoad(WeaponType type) {
    if (type == WeaponType::GATLING_GUN) {
        SendGatling(LaunchModes::LAUNCH);
        return;
    }
    const CombatWeapon* w = CurrentWeapon();
    // For these three types loading is a sound on this client and nothing is sent; other types do
    // nothing here.
    if (!w || (w->Type() != WeaponType::FLAMER && w->Type() != WeaponType::SNOW_GUN &&
               w->Type() != WeaponType::ACID_THROWER))
        return;
    const std::string* clip =
        WeaponsDataWrapper::Instance().GetSpinEffectSound(LaunchModes::LAUNCH, type, std::nullopt);
    BaseCombatPlayer* me = LocalPlayer();
    if (clip && me && me->Audio())
        if (SoundManager* sound = SoundManager::Instance())
            sound->Play(me->Audio(), *clip, AudioPlayMode::Play);
}

void ShotController::OnWeaponStop(WeaponType type) {
    if (type == WeaponType::GATLING_GUN)
        SendGatling(LaunchModes::BLOW);
}

// [SECTION] taunts

namespace {

// False as well when there is no roster or no room settings yet.
bool ZombieRoom() {
    KXPlayerManager* roster = PlayerManager::Instance();
    const MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    return room && room->GameMode() == MapMode::MODE::ZOMBIE;
}

TPSCamera* ThirdPerson(SoldierController* look) {
    engine::GameObject* camera = look ? look->TPSCamera.Get() : nullptr;
    return camera ? camera->GetComponent<TPSCamera>() : nullptr;
}

}  // namespace

// Enters the taunt in order: the zoom overlay is closed, wear and reload clip are reset, the view
// goes from first to third person, and the animation, sound and server message follow after a
// short wait. OnEndTaunt reverses the camera and wear changes, so a step added here that alters
// the soldier needs its counterpart there.
engine::Task ShotController::OnTaunt(int32_t tauntIndex, int32_t tauntID) {
    auto& overlay = FPSCamera::ZoomOverlaySlot();
    if (overlay)
        overlay(false, CurrentWeaponType());
    auto* cp = dynamic_cast<CombatPlayer*>(LocalPlayer());
    SoldierController* look = LocalSoldierController();
    if (cp)
        cp->InitWear(true, !ZombieRoom());
    if (CurrentWeapon())
        ResetReloadClip(*CurrentWeapon());
    if (TPSCamera* third = ThirdPerson(look))
        third->SetOverLook(false);
    if (KXPlayerManager* roster = PlayerManager::Instance(); roster && look)
        roster->CameraSwitch(look->FPSCamera.Get(), look->TPSCamera.Get());
    if (auto* cloth = GetComponent<PlayerCustomisator>())
        cloth->InitTaunt(true, tauntID);
    co_await engine::Seconds(0.1);

    ActorAnimator* body = ActorAnimator::Of(*gameObject());
    if (body)
        body->TauntAnimation("Taunt" + std::to_string(tauntID));
    StartTask(FinishTaunt(tauntID));
    shot_effects::TauntSound(body ? body->SpeakerAudio() : nullptr, tauntID, cp && cp->IsZombie());
    if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
        hub->SendTaunt(tauntIndex, tauntID);
}

engine::Task ShotController::OnEndTaunt(int32_t tauntID, float seconds) {
    // Held in a Ref across the wait and read again afterwards, since the player may be gone by
    // then; the steps below test the result.
    engine::Ref<CombatPlayer> cp = dynamic_cast<CombatPlayer*>(LocalPlayer());
    co_await engine::Seconds(seconds);
    SoldierController* look = LocalSoldierController();
    CombatPlayer* me = cp.Get();
    // A player who died during the taunt is not switched back to the first-person camera. The
    // remaining steps do not depend on his being alive.
    if (me && !me->IsDead())
        if (KXPlayerManager* roster = PlayerManager::Instance(); roster && look)
            roster->CameraSwitch(look->TPSCamera.Get(), look->FPSCamera.Get());
    if (ActorAnimator* body = ActorAnimator::Of(*gameObject()))
        body->FinishTauntAnimation();
    if (TPSCamera* third = ThirdPerson(look))
        third->SetOverLook(true);
    if (me)
        me->InitWear(false, !ZombieRoom());
    if (auto* cloth = GetComponent<PlayerCustomisator>())
        cloth->InitTaunt(false, tauntID);
    if (CurrentWeapon())
        ResetReloadClip(*CurrentWeapon());
    // A zombie's claws are built and shown again here through the same task as at first.
    if (me && me->IsZombie())
        InitZombieWeapon(true);
    // Reached for a dead or missing player too, since no step above returns early; an early return
    // added there would leave the flag set.
    isTauntPlaying = false;
}
