/*
 * Checks how a CombatWeapon is built, from the battle server's table or from plain figures, and
 * how its mode moves through changing, launching, shooting and reloading. The tests pass explicit
 * tick times to Change, Fire, Reload and CalcMode, so a limit can be probed one tick early and
 * exactly on time without waiting. CalcMode is more than a query: it moves the mode on, and two
 * calls with the same time can give ReloadingReady and then Ready, so the order and number of
 * calls matter. Counter tallies the events raised on the way.
 */
#include "game/weapons/model/combat_weapon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/battle/weapon_rules.h"
#include "game/foundation/exception_analytic.h"
#include "game/weapons/model/weapon_type_helper.h"
#include "game/weapons/shooting/weapon_spread.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace rt = engine::realtime;
namespace server = backend::battle;
// Ticks in one millisecond. Weapons are given milliseconds but report and compare ticks, so a
// launch of 250 ms reads back as 2'500'000.
constexpr int64_t kMs = 10'000;

// The battle server's own table for a weapon of these figures.
rt::Table ServerTable(WeaponType type, int32_t intervalMs, int32_t reloadMs, int32_t magazine,
                      int32_t total, int32_t launchMs = 0) {
    // The figures that are not parameters are fixed, because ReadsTheBattleServersTable checks
    // them literally: the first numbers of the bands come back as ranges 10, 30 and 60, and a
    // bonus of -10 percent as a speed of 0.9.
    server::WeaponStats s;
    s.id = 501;
    s.systemName = "W_Test";
    s.type = static_cast<uint8_t>(type);
    s.intervalMs = intervalMs;
    s.reloadMs = reloadMs;
    s.launchMs = launchMs;
    s.magazine = magazine;
    s.totalAmmo = total;
    s.velocity = 40;
    s.lifeMs = 3000;
    s.bands[0] = {10, 5, 9};
    s.bands[1] = {30, 3, 6};
    s.bands[2] = {60, 1, 2};
    s.spreadMin = 1;
    s.spreadMax = 6;
    s.speedBonusPercent = -10;
    s.opticsFov = 35;
    return server::WeaponTable(s, 1);
}

// Counts a weapon's events from construction on. The handlers capture this, so a subscribed
// Counter must stay where it was built and not be copied or moved. Declare it after its weapon but
// before the calls whose events are to be counted.
struct Counter {
    int ready = 0, ammo = 0, reload = 0;
    std::vector<engine::Subscription> subs;
    explicit Counter(CombatWeapon& w) {
        subs.push_back(w.OnWeaponReady.Subscribe([this] { ++ready; }));
        subs.push_back(w.OnUpdateAmmo.Subscribe([this] { ++ammo; }));
        subs.push_back(w.OnReload.Subscribe([this] { ++reload; }));
    }
};

class CombatWeaponTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no test sees the engine state another one
    // left.
    test::FreshEngine fresh;
};

TEST_F(CombatWeaponTest, TypeFamiliesSlotsAndContainers) {
    struct Case {
        WeaponType type;
        int32_t slot;
        const char* container;
        bool close, cartridgeWise, continuous;
    };
    // Slot 0 does not imply a missing container: GRENADE has slot 0 and still gets "Grenade".
    // Containers can also be shared, as SNOW_GUN and ACID_THROWER both use "FlamerWeapon".
    const Case cases[] = {
        {WeaponType::NONE, 0, "None", false, false, false},
        {WeaponType::ONE_HANDED_COLD_ARMS, 1, "OneHandedColdArmsWeapon", true, false, false},
        {WeaponType::TWO_HANDED_COLD_ARMS, 1, "TwoHandedColdArmsWeapon", true, false, false},
        {WeaponType::HAND_GUN, 2, "HandGunWeapon", false, false, false},
        {WeaponType::MACHINE_GUN, 3, "MachineGunWeapon", false, false, false},
        {WeaponType::FLAMER, 4, "FlamerWeapon", false, false, true},
        {WeaponType::GATLING_GUN, 4, "GatlingGunWeapon", false, false, true},
        {WeaponType::SHOT_GUN, 5, "ShotGunWeapon", false, true, false},
        {WeaponType::ROCKET_LAUNCHER, 6, "RocketLauncherWeapon", false, true, false},
        {WeaponType::GRENADE_LAUNCHER, 6, "GrenadeLauncherWeapon", false, true, false},
        {WeaponType::SNIPER_RIFLE, 7, "SniperRifleWeapon", false, false, false},
        {WeaponType::SNOW_GUN, 4, "FlamerWeapon", false, false, true},
        {WeaponType::ACID_THROWER, 4, "FlamerWeapon", false, false, true},
        {WeaponType::ELECTRO_SHOCKER, 0, "None", false, false, false},
        {WeaponType::BIO_SHOCKER, 0, "None", false, false, false},
        {WeaponType::BOMB_LAUNCHER, 6, "BombLauncherWeapon", false, true, false},
        {WeaponType::GRENADE, 0, "Grenade", false, false, false},
        {WeaponType::MINE_TOUCH, 0, "None", false, false, false},
        {WeaponType::KAMIKADZE, 0, "None", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(WeaponTypeName(c.type)));
        EXPECT_EQ(WeaponTypeHelper::GetWeaponSlot(c.type), c.slot);
        EXPECT_EQ(CombatWeapon::getName(c.type), c.container);
        EXPECT_EQ(WeaponTypeHelper::IsCloseCombatWeapon(c.type), c.close);
        // Holding ammunition is the exact opposite of close combat, so it is true even for NONE
        // and the other types without a container.
        EXPECT_EQ(WeaponTypeHelper::HoldsAmmunition(c.type), !c.close);
        EXPECT_EQ(WeaponTypeHelper::IsCartridgeWiseReload(c.type), c.cartridgeWise);
        EXPECT_EQ(WeaponTypeHelper::IsSlowStoppage(c.type), c.continuous);
    }
}

TEST_F(CombatWeaponTest, TheCataloguesSlotNumbersMeetTheTypesSlots) {
    // Runs on the real shop data, so a catalogue item whose slot disagrees with its weapon type
    // fails here under its own name.
    std::ifstream in(std::filesystem::path(SHOOTER_DATA_DIR) / "backend/catalogues/shop.json");
    const auto catalogue = nlohmann::json::parse(in);
    size_t checked = 0;
    for (const auto& item : catalogue.at("weap").at("items")) {
        const auto type = static_cast<WeaponType>(item.at("wt").get<int>());
        SCOPED_TRACE(item.at("sn").get<std::string>());
        EXPECT_EQ(WeaponTypeHelper::WeaponSlotOfCatalogueSlot(item.at("ws").get<int32_t>()),
                  WeaponTypeHelper::GetWeaponSlot(type));
        ++checked;
    }
    // Without this floor an empty item list would pass, since the loop would compare nothing.
    EXPECT_GT(checked, 50u);
    // Numbers just outside the catalogue's slots map to 0, the slot of types that have none.
    EXPECT_EQ(WeaponTypeHelper::WeaponSlotOfCatalogueSlot(0), 0);
    EXPECT_EQ(WeaponTypeHelper::WeaponSlotOfCatalogueSlot(8), 0);
}

TEST_F(CombatWeaponTest, ReadsTheBattleServersTable) {
    CombatWeapon w(1, ServerTable(WeaponType::MACHINE_GUN, 100, 2000, 30, 120, 250));
    EXPECT_EQ(w.WeaponID(), 501);
    EXPECT_EQ(w.Type(), WeaponType::MACHINE_GUN);
    EXPECT_EQ(w.SystemName(), "W_Test");
    // The total of 120 includes the magazine: 30 rounds start loaded and 90 are left in reserve,
    // while the reserve's cap stays at the full 120.
    EXPECT_EQ(w.LoadedAmmo(), 30);
    EXPECT_EQ(w.AmmoReserve(), 90);
    EXPECT_EQ(w.MaxAmmoReserve(), 120);
    EXPECT_EQ(w.Velocity(), 40);
    EXPECT_EQ(w.Life, 3000);
    EXPECT_EQ(w.ShortRange(), 10);
    EXPECT_EQ(w.MediumRange(), 30);
    EXPECT_EQ(w.LongRange(), 60);
    // The weapon adds 10 ms to the server's interval and reload figures, but takes the launch time
    // as it is: 100 becomes 110, 2000 becomes 2010, 250 stays 250.
    EXPECT_EQ(w.ShotTime(), 110 * kMs);
    EXPECT_EQ(w.ReloadTime(), 2010 * kMs);
    // A machine gun does not reload cartridge by cartridge, so its single reload time equals the
    // whole one.
    EXPECT_EQ(w.ReloadSingleTime(), 2010 * kMs);
    EXPECT_EQ(w.LaunchTime(), 250 * kMs);
    EXPECT_FLOAT_EQ(w.SpeedValue(), 0.9f);
    EXPECT_FLOAT_EQ(w.GetOpticsValue(), 35);
    EXPECT_EQ(w.Index(), 1);
    // GetIndex counts from one where Index counts from zero.
    EXPECT_EQ(w.GetIndex(), 2);
    // The spread presets are the server's floats, hip and optics apart.
    ASSERT_TRUE(w.GetWeaponSpread());
    EXPECT_FLOAT_EQ(w.GetWeaponSpread()->Stand().Min, 1);
    EXPECT_FLOAT_EQ(w.GetWeaponSpread()->Stand().Max, 6);
    EXPECT_FLOAT_EQ(w.GetWeaponSpread()->StandOptics().Max, 3);
    EXPECT_FLOAT_EQ(w.Angle(), 6);
}

TEST_F(CombatWeaponTest, TimingsFromTheTable) {
    struct Case {
        WeaponType type;
        int32_t intervalMs, reloadMs, magazine;
        int32_t shotTicks, reloadTicks, singleTicks;
        bool complex;
    };
    // A shot takes the interval plus 10 ms, but at least 50 ms: 30 and 40 both give 500'000 ticks,
    // 41 gives 510'000. A reload of 90 ms gives 100 ms, yet 89 falls under the floor and gives
    // 110. For a shotgun with more than two rounds, one cartridge takes the whole time divided by
    // the magazine plus 10 ms: 2010 / 6 + 10 = 345 ms. With two rounds the reload stays whole.
    const Case cases[] = {
        {WeaponType::HAND_GUN, 30, 89, 8, 500'000, 1'100'000, 1'100'000, false},
        {WeaponType::HAND_GUN, 40, 90, 8, 500'000, 1'000'000, 1'000'000, false},
        {WeaponType::HAND_GUN, 41, 1000, 8, 510'000, 10'100'000, 10'100'000, false},
        {WeaponType::SHOT_GUN, 500, 2000, 6, 5'100'000, 20'100'000, 3'450'000, true},
        {WeaponType::SHOT_GUN, 500, 2000, 2, 5'100'000, 20'100'000, 20'100'000, false},
        {WeaponType::SHOT_GUN, 500, 2000, 3, 5'100'000, 20'100'000, 6'800'000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.intervalMs << " " << c.reloadMs << " " << c.magazine);
        CombatWeapon w(0, ServerTable(c.type, c.intervalMs, c.reloadMs, c.magazine, 40));
        EXPECT_EQ(w.ShotTime(), c.shotTicks);
        EXPECT_EQ(w.ReloadTime(), c.reloadTicks);
        EXPECT_EQ(w.ReloadSingleTime(), c.singleTicks);
        EXPECT_EQ(w.ComplexReload(), c.complex);
        EXPECT_EQ(w.ChangeTime(), 3'000'000);
    }
    // The short form keeps 100 ms as its floor.
    CombatWeapon claws(1, WeaponType::ONE_HANDED_COLD_ARMS, 700, 89, 0, 0, 0);
    EXPECT_EQ(claws.ReloadTime(), 1'000'000);
    EXPECT_EQ(claws.ShotTime(), 7'100'000);
}

TEST_F(CombatWeaponTest, AmmunitionBelowTheMagazineAndStrictTypes) {
    // Only 5 rounds exist for a magazine of 8, so all of them are loaded and the reserve is 0
    // rather than negative.
    CombatWeapon few(0, ServerTable(WeaponType::HAND_GUN, 100, 1000, 8, 5));
    EXPECT_EQ(few.LoadedAmmo(), 5);
    EXPECT_EQ(few.AmmoReserve(), 0);

    const rt::Table good = ServerTable(WeaponType::HAND_GUN, 100, 1000, 8, 40);
    // Each of these keys is required. A new copy of the good table is made per key, so exactly one
    // is absent at a time.
    for (uint8_t key : {80, 98, 99, 92, 97, 90, 91, 94, 93}) {
        SCOPED_TRACE(int(key));
        rt::Table missing = good;
        missing.Remove(key);
        EXPECT_THROW(CombatWeapon(0, missing), rt::ValueError);
    }
    rt::Table mistyped = good;
    // A value of the wrong type is refused like a missing one; the float is not converted,
    // although 100 is a whole number.
    mistyped.Set(uint8_t{94}, 100.0f);
    EXPECT_THROW(CombatWeapon(0, mistyped), rt::ValueError);
    rt::Table badSpread = good;
    badSpread.Set(uint8_t{59}, int32_t{1});
    EXPECT_THROW(CombatWeapon(0, badSpread), rt::ValueError);

    // Older tables: no ranges, no spread.
    rt::Table old = good;
    old.Remove(uint8_t{74});
    old.Remove(uint8_t{67});
    CombatWeapon w(0, old);
    EXPECT_EQ(w.MediumRange(), 100);
    EXPECT_EQ(w.LongRange(), 0);
    // The pointers are compared: the weapon uses the shared default spread itself, not an equal
    // copy.
    EXPECT_EQ(w.GetWeaponSpread(), WeaponSpread::DefaultWeaponSpread());

    // Only the grenade may sit above slot 2: another weapon there is
    // reported and built; below slot 0 it is refused.
    const size_t reports = ExceptionAnalytic::Instance()->PendingCount();
    EXPECT_NO_THROW(CombatWeapon(3, ServerTable(WeaponType::GRENADE, 100, 1000, 1, 3)));
    EXPECT_EQ(ExceptionAnalytic::Instance()->PendingCount(), reports);
    EXPECT_EQ(CombatWeapon(4, good).Index(), 4);
    EXPECT_EQ(ExceptionAnalytic::Instance()->PendingCount(), reports + 1);
    EXPECT_THROW(CombatWeapon(-1, good), std::out_of_range);
}

TEST_F(CombatWeaponTest, AMachineGunFiresAtItsIntervalAndReloads) {
    // The figures are picked for round limits once the 10 ms are added: a shot lasts 1'000'000
    // ticks and a reload 10'000'000.
    CombatWeapon w(0, ServerTable(WeaponType::MACHINE_GUN, 90, 990, 30, 60));
    Counter events(w);
    int64_t now = 1'000'000'000;
    w.Change(now);
    // Changing blocks fire for 3'000'000 ticks, and the end of the change raises the first ready
    // event.
    EXPECT_FALSE(w.Fire(now));
    EXPECT_EQ(w.CalcMode(now + 2'999'999), WeaponMode::Changing);
    EXPECT_EQ(w.CalcMode(now + 3'000'000), WeaponMode::Ready);
    EXPECT_EQ(events.ready, 1);
    now += 3'000'000;
    ASSERT_TRUE(w.Fire(now));
    EXPECT_FALSE(w.Fire(now + 1));
    EXPECT_EQ(w.CalcMode(now + 999'999), WeaponMode::Shooting);
    EXPECT_EQ(w.CalcMode(now + 1'000'000), WeaponMode::Ready);
    EXPECT_EQ(events.ready, 2);

    // A round has to be spent first, since a full magazine gives nothing to reload.
    w.ShootAmmo();
    EXPECT_TRUE(w.CanReload());
    EXPECT_EQ(w.Reload(now), 1);
    EXPECT_EQ(events.reload, 1);
    EXPECT_FALSE(w.CanReload());
    EXPECT_TRUE(w.IsWeaponBlocked(1'000'000, true, now));
    // A whole reload: ReloadingReady after the time, Ready one step later.
    EXPECT_EQ(w.CalcMode(now + 9'999'999), WeaponMode::Reloading);
    EXPECT_EQ(w.CalcMode(now + 10'000'000), WeaponMode::ReloadingReady);
    EXPECT_EQ(w.CalcMode(now + 10'000'000), WeaponMode::Ready);
    // The second reload is left at ReloadingReady. UpdateReload does not move the mode on, and the
    // fourth ready event has been raised without Ready being reached again.
    w.Reload(now);
    w.CalcMode(now + 10'000'000);
    w.UpdateReload();
    EXPECT_EQ(w.WeaponMode(), WeaponMode::ReloadingReady);
    EXPECT_EQ(events.ready, 4);
}

TEST_F(CombatWeaponTest, AGatlingGunSpinsUpThenFiresWhileLaunched) {
    // An interval of 40 ms gives shots 50 ms apart, and the barrels need 500 ms after Launch
    // before the first one.
    CombatWeapon w(0, ServerTable(WeaponType::GATLING_GUN, 40, 1000, 100, 200, 500));
    Counter events(w);
    const int64_t t0 = 5'000'000'000;
    EXPECT_FALSE(w.CanFire(t0));
    ASSERT_TRUE(w.Launch(t0));
    EXPECT_FALSE(w.Launch(t0));
    EXPECT_FALSE(w.Fire(t0 + 500 * kMs - 1));
    ASSERT_TRUE(w.Fire(t0 + 500 * kMs));
    // Between shots the mode falls back to Launching, not Ready, so fire goes on without a new
    // spin-up until Stop.
    EXPECT_EQ(w.CalcMode(t0 + 550 * kMs), WeaponMode::Launching);
    EXPECT_FALSE(w.Fire(t0 + 550 * kMs - 1));
    EXPECT_TRUE(w.Fire(t0 + 550 * kMs));
    EXPECT_TRUE(w.Stop());
    EXPECT_EQ(w.WeaponMode(), WeaponMode::Ready);
    EXPECT_FALSE(w.Stop());
    // Neither the shots nor Stop raise the ready event for a launched weapon.
    EXPECT_EQ(events.ready, 0);
}

TEST_F(CombatWeaponTest, AShotgunFiresOnceItsFirstCartridgeIsIn) {
    CombatWeapon w(0, ServerTable(WeaponType::SHOT_GUN, 500, 2000, 6, 24));
    const int64_t t0 = 7'000'000'000;
    w.ShootAmmo();
    w.Reload(t0);
    // One cartridge takes 345 ms, 3'450'000 ticks, so firing opens long before the whole reload of
    // 2010 ms would end.
    EXPECT_FALSE(w.CanFire(t0 + 3'449'999));
    EXPECT_EQ(w.CalcMode(t0 + 3'449'999), WeaponMode::Reloading);
    EXPECT_EQ(w.CalcMode(t0 + 3'450'000), WeaponMode::ReloadingReady);
    EXPECT_FALSE(w.IsWeaponBlocked(1'000'000, true, t0));
    EXPECT_TRUE(w.Fire(t0 + 3'450'000));
    EXPECT_EQ(w.WeaponMode(), WeaponMode::Shooting);
}

TEST_F(CombatWeaponTest, BlockingByFamily) {
    const int64_t now = 9'000'000'000;
    // Close combat weapons are not blocked for lack of ammunition, though this one has none.
    CombatWeapon knife(1, WeaponType::ONE_HANDED_COLD_ARMS, 500, 0, 0, 0, 0);
    EXPECT_FALSE(knife.IsWeaponBlocked(1'000'000, true, now));

    // Total and magazine are both 8, so there is no reserve and the weapon is dry after eight
    // shots.
    CombatWeapon empty(0, ServerTable(WeaponType::HAND_GUN, 100, 1000, 8, 8));
    EXPECT_FALSE(empty.IsWeaponBlocked(1'000'000, true, now));
    for (int i = 0; i < 10; ++i)
        empty.ShootAmmo();  // two past the last: the count stays at 0
    EXPECT_EQ(empty.LoadedAmmo(), 0);
    EXPECT_TRUE(empty.IsWeaponBlocked(1'000'000, true, now));

    CombatWeapon sniper(2, 7, WeaponType::SNIPER_RIFLE, 1000, 2000, 5, 20, 5, 0, 0, 0, true);
    ASSERT_TRUE(sniper.Fire(now));
    // Blocked until shot interval (1010 ms) plus zoom delay (100 ms) have passed.
    EXPECT_TRUE(sniper.IsWeaponBlocked(1'000'000, true, now + 11'099'999));
    EXPECT_FALSE(sniper.IsWeaponBlocked(1'000'000, true, now + 11'100'000));
    EXPECT_TRUE(sniper.IsSniperZoomShotOnly());
}

TEST_F(CombatWeaponTest, ReserveCapsRaiseTheUpdateTwice) {
    CombatWeapon w(0, ServerTable(WeaponType::HAND_GUN, 100, 1000, 8, 40));
    Counter events(w);
    // 40 rounds in total put 8 in the magazine and 32 in reserve. Adding 10 makes 42, which is cut
    // to 40; the cut raises a second update.
    w.AddAmmoToReserve(10);
    EXPECT_EQ(w.AmmoReserve(), 40);
    EXPECT_EQ(events.ammo, 2);
    // The floor at 0 raises just one update, unlike the cap.
    w.AddAmmoToReserve(-100);
    EXPECT_EQ(w.AmmoReserve(), 0);
    EXPECT_EQ(events.ammo, 3);
    w.AddAmmoToReserve(5, true);
    EXPECT_EQ(w.AmmoReserve(), 5);
    EXPECT_EQ(events.ammo, 4);
    // With the flag set the cap is 32, the total of 40 less the magazine's 8, instead of 40.
    w.AddAmmoToReserve(100, true);
    EXPECT_EQ(w.AmmoReserve(), 32);
    w.RestoreAmmo();
    EXPECT_EQ(w.LoadedAmmo(), 8);
    EXPECT_EQ(w.AmmoReserve(), 32);
}

TEST_F(CombatWeaponTest, WritingTheAngleOfADefaultSpreadTakesACopy) {
    CombatWeapon claws(1, WeaponType::ONE_HANDED_COLD_ARMS, 700, 0, 0, 0, 0);
    ASSERT_EQ(claws.GetWeaponSpread(), WeaponSpread::DefaultWeaponSpread());
    // The default spread is shared between weapons, so writing into it would change the angle of
    // others. The weapon switches to its own copy first, and the default keeps its maximum of 0.1.
    claws.SetAngle(40);
    EXPECT_FLOAT_EQ(claws.Angle(), 40);
    EXPECT_NE(claws.GetWeaponSpread(), WeaponSpread::DefaultWeaponSpread());
    EXPECT_FLOAT_EQ(WeaponSpread::DefaultWeaponSpread()->GetMaxSpread(), 0.1f);
}

}  // namespace
