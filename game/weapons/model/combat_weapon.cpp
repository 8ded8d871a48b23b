/*
 * Runs one weapon's ammunition counters and its firing modes. A constructor turns server or fixed
 * values into tick durations; afterwards CalcMode, called with the current time, ends changes,
 * shots and reloads whose time is over, and CanFire judges by the mode it left. Fire, Launch,
 * Change and Reload stamp their start time and set the mode but move no ammunition: ShootAmmo and
 * UpdateAmmoCount do that separately. Events tell listeners about readiness, reloads and counter
 * changes.
 */
#include "game/weapons/model/combat_weapon.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "game/foundation/exception_analytic.h"
#include "game/soldier/control/soldier_controller.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/weapons/model/weapon_type_helper.h"
#include "game/weapons/shooting/weapon_spread.h"

namespace rt = engine::realtime;
namespace k = weapon_keys;

namespace {

// Durations past what 32-bit ticks hold (about 214 s) are cut there.
constexpr int64_t kMaxMs = INT32_MAX / CombatWeapon::kTicksPerMs;

// The upper limit is 214748 ms, the largest whole value that still fits in 32 bits once Ticks
// multiplies it by 10,000. The lower end is not scaled that way, so callers raise negative
// durations before they reach Ticks.
int32_t Ms(int64_t ms) {
    return static_cast<int32_t>(std::clamp<int64_t>(ms, INT32_MIN, kMaxMs));
}

int32_t Ticks(int32_t ms) {
    return Ms(ms) * CombatWeapon::kTicksPerMs;
}

// Adds 10 ms and keeps at least 50 ms between shots: 30 ms becomes 50 ms, or 500,000 ticks, and
// 100 ms becomes 110 ms.
int32_t ShotTicks(int32_t ms) {
    return Ticks(Ms(std::max<int64_t>(int64_t{ms} + 10, 50)));
}

// Compares pointers, not contents: it asks whether the weapon still holds one of the shared
// objects.
bool IsDefaultSpread(const std::shared_ptr<WeaponSpread>& s) {
    return s == WeaponSpread::DefaultWeaponSpread() || s == WeaponSpread::DefaultSniperSpread();
}

}  // namespace

CombatWeapon::CombatWeapon(int32_t i, WeaponType t)
    : opticsValue(BaseSoldierController::NORMAL_ZOOM_MODE), index(i) {
    type = t;
}

// Reads the type, so a constructor must set it before calling this. Slot 3 passes for a grenade
// but is reported for other types.
void CombatWeapon::CheckIndex(std::string_view what) const {
    if (type == WeaponType::GRENADE || (index >= 0 && index <= kMaxSlotIndex))
        return;
    const std::string text = fmt::format(
        "KXM-856 you set index for weapon that reason IndexOutOfRangeexception in future!! {0}",
        what);
    // A negative slot would index the slot arrays: refused. One past the
    // set is only reported: the set itself takes no weapon beyond its slots.
    if (index < 0)
        throw std::out_of_range(text);
    ExceptionAnalytic::Instance()->AddException(text);
}

CombatWeapon::CombatWeapon(int32_t i, const rt::Table& table) : CombatWeapon(i, WeaponType::NONE) {
    weaponID = table.Get<int32_t>(k::kWeaponID);
    // Only the low byte selects the type, so 258 is read as 2.
    type = static_cast<WeaponType>(table.Get<int32_t>(k::kTypeID) & 0xff);
    systemName = table.Get<std::string>(k::kSystemName);
    maxLoadedAmmo = std::max(0, table.Get<int32_t>(k::kMaxAmmo));
    velocity = table.Get<int32_t>(k::kVelocity);
    CheckIndex(fmt::format("WeaponID: {0}, Weapon system name: {1}", weaponID, systemName));
    Life = table.Get<int32_t>(k::kLife);
    loadedAmmo = maxLoadedAmmo;
    maxAmmoReserve = std::max(0, table.Get<int32_t>(k::kMaxAmmoReserve));
    // The server's reserve maximum includes the magazine. With 90 in total and a magazine of 30,
    // the weapon starts with 30 loaded and 60 in reserve; with 20 in total it starts with 20
    // loaded and none in reserve.
    if (maxAmmoReserve < maxLoadedAmmo)
        loadedAmmo = maxAmmoReserve;
    _ammoReserve = maxAmmoReserve - loadedAmmo;
    OnUpdateAmmo();

    // The short range key stands for all three: once it is present, the other two are required as
    // well. Without it only the medium range gets a value and the others stay 0.
    if (table.Contains(k::kShortRange)) {
        shortRange = table.Get<int32_t>(k::kShortRange);
        mediumRange = table.Get<int32_t>(k::kMediumRange);
        longRange = table.Get<int32_t>(k::kLongRange);
    } else {
        engine::Log::Error("OLD WEAPON SYSTEM DAMAGE RANGE!!!");
        mediumRange = 100;
    }

    const WeaponsDataWrapper& registry = WeaponsDataWrapper::Instance();
    if (table.Contains(k::kSpreadMinStandOptics)) {
        const WeaponsData::NewWeaponShotSpreadData* custom = registry.GetWeaponSpread(systemName);
        weaponSpread = custom && custom->UseThis ? std::make_shared<WeaponSpread>(*custom)
                                                 : std::make_shared<WeaponSpread>(table);
    } else {
        engine::Log::Error("OLD WEAPON SYSTEM SPREAD!!!");
        weaponSpread = WeaponSpread::DefaultWeaponSpread();
    }
    if (type == WeaponType::SNIPER_RIFLE)
        launchTime = 0;
    // Needs the type and the magazine size, so it must come after both have been read.
    ReadTimings(table);
    if (const rt::Value* more = table.Find(k::kAdditionalValues)) {
        const rt::Table& values = more->As<rt::Table>();
        // The speed bonus is a percentage: 15 gives a factor of 1.15.
        if (const rt::Value* speed = values.Find(k::kSpeed))
            speedValue = 1 + static_cast<float>(speed->As<int32_t>()) / 100;
        if (const rt::Value* optics = values.Find(k::kOptics))
            opticsValue = static_cast<float>(optics->As<int32_t>());
        if (values.Contains(k::kShake))
            isShaking = true;
        if (const rt::Value* launch = values.Find(k::kLaunch))
            launchTime = Ticks(std::max(0, launch->As<int32_t>()));
    }
    if (registry.GetZoomType(type, systemName) == WeaponsData::ZoomType::SniperOpticNoShot)
        isResetZoomOnShot = true;
}

// Each duration is worked out in milliseconds and converted to ticks last. For a cartridge-wise
// weapon with 6 cartridges and 2990 ms from the server, the whole reload is 3000 ms and the single
// step is 3000 / 6 + 10 = 510 ms. Other weapons use the whole time for both.
void CombatWeapon::ReadTimings(const rt::Table& table) {
    shotTime = ShotTicks(table.Get<int32_t>(k::kRapidity));
    int32_t r = Ms(int64_t{table.Get<int32_t>(k::kReloadTime)} + 10);
    if (r < 100)
        r = 110;
    reloadTime = Ticks(r);
    int32_t c = r;
    // The minimum of 3 cartridges also keeps the division below away from zero.
    complexReload = WeaponTypeHelper::IsCartridgeWiseReload(type) && maxLoadedAmmo >= 3;
    if (complexReload)
        c = r / maxLoadedAmmo + 10;
    reloadSingleTime = Ticks(c);
    // 300 ms, the same for each weapon; no table key sets it.
    changeTime = 3'000'000;
}

CombatWeapon::CombatWeapon(int32_t i, int32_t id, WeaponType t, std::string name)
    : CombatWeapon(i, t) {
    weaponID = id;
    systemName = std::move(name);
    CheckIndex(fmt::format("WeaponID: {0}, Weapon system name: {1}", weaponID, systemName));
}

CombatWeapon::CombatWeapon(int32_t i, WeaponType t, int32_t shotMs, int32_t reloadMs,
                           int32_t magazine, int32_t v, int32_t life)
    : CombatWeapon(i, t) {
    CheckIndex(fmt::format("WeaponType: {0}", WeaponTypeName(t)));
    maxLoadedAmmo = std::max(0, magazine);
    velocity = v;
    Life = life;
    shotTime = ShotTicks(shotMs);
    // The floor is 100 ms here, whereas ReadTimings lifts short reloads to 110 ms.
    const int32_t r = Ms(std::max<int64_t>(int64_t{reloadMs} + 10, 100));
    reloadTime = Ticks(r);
    reloadSingleTime = Ticks(r);
    complexReload = WeaponTypeHelper::IsCartridgeWiseReload(t) && maxLoadedAmmo > 2;
    weaponSpread = WeaponSpread::DefaultWeaponSpread();
}

CombatWeapon::CombatWeapon(int32_t i, int32_t id, WeaponType t, int32_t shotMs, int32_t reloadMs,
                           int32_t magazine, int32_t full, int32_t loaded, int32_t v, int32_t life,
                           int32_t /*deviation*/, bool resetZoom)
    : CombatWeapon(i, t, shotMs, reloadMs, magazine, v, life) {
    isResetZoomOnShot = resetZoom;
    loadedAmmo = std::max(0, loaded);
    weaponID = id;
    maxAmmoReserve = std::max(0, full);
    // The full count includes the loaded cartridges; if more are loaded than that, the reserve is
    // 0 rather than negative.
    _ammoReserve = std::max(0, maxAmmoReserve - loadedAmmo);
    OnUpdateAmmo();
    if (t == WeaponType::SNIPER_RIFLE) {
        launchTime = 0;
        weaponSpread = WeaponSpread::DefaultSniperSpread();
    }
}

// [SECTION] state machine

WeaponMode CombatWeapon::CalcMode(int64_t timeNow) {
    // Makes at most one transition per call. When the single and whole reload times are equal, one
    // call therefore moves to ReloadingReady and only the next reaches Ready and raises
    // OnWeaponReady.
    switch (weaponMode) {
        case ::WeaponMode::Changing:
            // Raised on each call while the change lasts, including the last one, so listeners
            // must bear repeats.
            OnChange();
            if (timeNow - lastChangeTime >= int64_t{changeTime}) {
                weaponMode = ::WeaponMode::Ready;
                OnWeaponReady();
            }
            break;
        case ::WeaponMode::Shooting:
            if (timeNow - lastShotTime < int64_t{shotTime})
                break;
            // Continuous fire goes back to Launching, so the next shot needs no new Launch.
            // OnWeaponReady is not raised on this path.
            if (WeaponTypeHelper::IsContinuousFire(type)) {
                weaponMode = ::WeaponMode::Launching;
            } else {
                weaponMode = ::WeaponMode::Ready;
                OnWeaponReady();
            }
            break;
        case ::WeaponMode::Reloading:
            if (timeNow - lastReloadTime >= int64_t{reloadSingleTime})
                weaponMode = ::WeaponMode::ReloadingReady;
            break;
        case ::WeaponMode::ReloadingReady:
            // Measured from the start of the reload, like the single time above, not from the
            // moment ReloadingReady was entered.
            if (timeNow - lastReloadTime >= int64_t{reloadTime}) {
                weaponMode = ::WeaponMode::Ready;
                OnWeaponReady();
            }
            break;
        case ::WeaponMode::Ready:
        case ::WeaponMode::Launching:
        case ::WeaponMode::Empty:
            break;
    }
    return weaponMode;
}

bool CombatWeapon::CanFire(int64_t timeNow) const {
    // Continuous weapons test the interval themselves, because Stop followed by Launch brings them
    // back to Launching before it is over. The other types rely on the mode, so CalcMode has to
    // run before they can fire again.
    const bool intervalOver = timeNow - lastShotTime >= int64_t{shotTime};
    switch (type) {
        case WeaponType::SHOT_GUN:
        case WeaponType::ROCKET_LAUNCHER:
        case WeaponType::GRENADE_LAUNCHER:
        case WeaponType::BOMB_LAUNCHER:
            // ReloadingReady is enough here, so these types can fire before the whole reload time
            // has passed.
            return weaponMode == ::WeaponMode::Ready || weaponMode == ::WeaponMode::ReloadingReady;
        case WeaponType::FLAMER:
        case WeaponType::SNOW_GUN:
        case WeaponType::ACID_THROWER:
            return weaponMode == ::WeaponMode::Launching && intervalOver;
        case WeaponType::GATLING_GUN:
            // The launch time must pass first: with 5,000,000 ticks, the first shot is possible
            // 500 ms after Launch.
            return timeNow - lastLaunchTime >= int64_t{launchTime} &&
                   weaponMode == ::WeaponMode::Launching && intervalOver;
        default:
            return weaponMode == ::WeaponMode::Ready;
    }
}

bool CombatWeapon::Fire(int64_t timeNow) {
    if (!CanFire(timeNow))
        return false;
    lastShotTime = timeNow;
    weaponMode = ::WeaponMode::Shooting;
    return true;
}

bool CombatWeapon::Launch(int64_t timeNow) {
    // A repeated call while already Launching is refused, so it does not restart the launch time.
    if (weaponMode != ::WeaponMode::Ready)
        return false;
    lastLaunchTime = timeNow;
    weaponMode = ::WeaponMode::Launching;
    return true;
}

bool CombatWeapon::Stop() {
    // Changes and reloads are left alone, so stopping fire cannot cut them short.
    if (weaponMode != ::WeaponMode::Launching && weaponMode != ::WeaponMode::Shooting)
        return false;
    weaponMode = ::WeaponMode::Ready;
    return true;
}

void CombatWeapon::Change() {
    Change(engine::Time::localNowTicks());
}

void CombatWeapon::Change(int64_t timeNow) {
    // Any mode is accepted. A running reload is abandoned, since CalcMode then follows only the
    // change time.
    lastChangeTime = timeNow;
    weaponMode = ::WeaponMode::Changing;
}

bool CombatWeapon::CanReload() const {
    // ReloadingReady passes, which lets the next cartridge be started before the whole reload time
    // is over.
    return _ammoReserve > 0 && loadedAmmo < maxLoadedAmmo && weaponMode != ::WeaponMode::Reloading;
}

int32_t CombatWeapon::Reload() {
    return Reload(engine::Time::localNowTicks());
}

int32_t CombatWeapon::Reload(int64_t timeNow) {
    // Raised before the mode changes, so listeners still see the previous mode.
    OnReload();
    lastReloadTime = timeNow;
    weaponMode = ::WeaponMode::Reloading;
    // With a magazine of 30, 12 loaded and 10 in reserve, the result is 10. The lower limit
    // matters because UpdateAmmoCount can load more than the magazine holds.
    return std::max(0, std::min(maxLoadedAmmo - loadedAmmo, _ammoReserve));
}

void CombatWeapon::UpdateReload() {
    // ReloadingReady is kept, so CalcMode still ends it at the whole reload time and raises
    // OnWeaponReady again.
    if (weaponMode != ::WeaponMode::ReloadingReady)
        weaponMode = ::WeaponMode::Ready;
    OnWeaponReady();
}

bool CombatWeapon::IsWeaponBlocked(int32_t zoomDelay, bool shotgunReady) const {
    return IsWeaponBlocked(zoomDelay, shotgunReady, engine::Time::localNowTicks());
}

bool CombatWeapon::IsWeaponBlocked(int32_t zoomDelay, bool shotgunReady, int64_t timeNow) const {
    // Must come before the ammunition test, which would block a close combat weapon with empty
    // counters.
    if (WeaponTypeHelper::IsCloseCombatWeapon(type))
        return false;
    if (shotgunReady && type == WeaponType::SHOT_GUN && weaponMode == ::WeaponMode::ReloadingReady)
        return false;
    if (weaponMode == ::WeaponMode::Reloading || _ammoReserve + loadedAmmo <= 0)
        return true;
    if (type != WeaponType::SNIPER_RIFLE || !isResetZoomOnShot)
        return false;
    // Both values are ticks. With a delay and a shot time of 1,000,000 each, the rifle stays
    // blocked for 200 ms after its last shot.
    return timeNow - int64_t{zoomDelay} - lastShotTime < int64_t{shotTime};
}

// [SECTION] ammunition

void CombatWeapon::ShootAmmo() {
    if (loadedAmmo <= 0) {
        engine::Log::Error("NOOO AMMOOO SHOOOT!!!");
        loadedAmmo = 0;
        return;
    }
    --loadedAmmo;
    if (type != WeaponType::GRENADE)
        OnAmmoShot();
}

void CombatWeapon::UpdateAmmoCount(int32_t loaded, int32_t reserve) {
    loadedAmmo = std::max(0, loaded);
    _ammoReserve = std::max(0, reserve);
    OnUpdateAmmo();
}

void CombatWeapon::SetAmmoReserve(int32_t value) {
    _ammoReserve = std::max(0, value);
    OnUpdateAmmo();
}

void CombatWeapon::AddAmmoToReserve(int32_t amount) {
    _ammoReserve =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{_ammoReserve} + amount, 0, INT32_MAX));
    // Listeners may be told twice: first of the uncapped reserve, then of the capped one.
    OnUpdateAmmo();
    if (_ammoReserve > maxAmmoReserve) {
        _ammoReserve = maxAmmoReserve;
        OnUpdateAmmo();
    }
}

void CombatWeapon::AddAmmoToReserve(int32_t amount, bool /*allWeapons*/) {
    _ammoReserve =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{_ammoReserve} + amount, 0, INT32_MAX));
    OnUpdateAmmo();
    // Here the loaded cartridges count toward the maximum. With a maximum of 90, 30 loaded and 50
    // in reserve, adding 40 leaves 60, while the overload above would leave 90.
    const int32_t cap = std::max(0, maxAmmoReserve - loadedAmmo);
    if (_ammoReserve > cap) {
        _ammoReserve = cap;
        OnUpdateAmmo();
    }
}

void CombatWeapon::RestoreAmmo() {
    // Splits the maximum as the table constructor does, but raises no OnUpdateAmmo.
    loadedAmmo = std::min(maxAmmoReserve, maxLoadedAmmo);
    _ammoReserve = maxAmmoReserve - loadedAmmo;
}

void CombatWeapon::SetWeaponView(engine::GameObject* view) {
    weaponView = view;
}

engine::GameObject* CombatWeapon::WeaponView() const {
    return weaponView.Get();
}

engine::Transform* CombatWeapon::Target() const {
    return target.Get();
}

void CombatWeapon::SetTarget(engine::Transform* t) {
    target = t;
}

void CombatWeapon::SetWeaponViewActive(bool on) {
    if (engine::GameObject* view = weaponView.Get())
        view->SetActive(on);
}

// [SECTION] properties

float CombatWeapon::Angle() const {
    return weaponSpread ? weaponSpread->GetMaxSpread() : 0;
}

void CombatWeapon::SetAngle(float degrees) {
    // A shared default is cloned first; otherwise the new angle would reach the other weapons that
    // hold it.
    if (!weaponSpread)
        weaponSpread = std::make_shared<WeaponSpread>();
    else if (IsDefaultSpread(weaponSpread))
        weaponSpread = weaponSpread->Clone();
    weaponSpread->SetMaxSpread(degrees);
}

bool CombatWeapon::CanHaveAmmo() const {
    return !WeaponTypeHelper::IsCloseCombatWeapon(type);
}

bool CombatWeapon::IsManualShootWeapon() const {
    return WeaponTypeHelper::IsManualShot(type);
}

float CombatWeapon::GetZoomFactor() const {
    if (type == WeaponType::SNIPER_RIFLE)
        return 0.2f;
    if (type == WeaponType::MACHINE_GUN)
        return 0.7f;
    return 1;
}

bool CombatWeapon::IsSniperZoomShotOnly() const {
    return type == WeaponType::SNIPER_RIFLE && weaponSpread && weaponSpread->Stand().Max == 0;
}

std::string_view CombatWeapon::getName(WeaponType t) {
    return WeaponTypeHelper::ContainerName(t);
}
