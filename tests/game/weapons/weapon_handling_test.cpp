/*
 * Checks the own player's weapon changes and reloads, both of which run in two steps. SetWeapon
 * sends a request and OnChangeWeapon starts the change once the server confirms it, but the new
 * weapon comes to hand when the animator reports the raise. A reload likewise sends a request and
 * takes its counts from OnReload. RecordingHandling overrides the sending hooks, so the tests see
 * each request without a battle connection.
 */
#include "game/weapons/shooting/weapon_handling.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "backend/battle/weapon_rules.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "tests/support/fresh_engine.h"

namespace {

namespace rt = engine::realtime;
namespace server = backend::battle;

rt::Table ServerTable(int32_t id, WeaponType type, std::string name, int32_t magazine,
                      int32_t total) {
    server::WeaponStats s;
    s.id = id;
    s.systemName = std::move(name);
    s.type = static_cast<uint8_t>(type);
    s.intervalMs = 100;
    s.reloadMs = 1000;
    s.magazine = magazine;
    s.totalAmmo = total;
    s.bands[0] = {10, 5, 9};
    s.bands[1] = {30, 3, 6};
    s.bands[2] = {60, 1, 2};
    s.spreadMin = 1;
    s.spreadMax = 4;
    return server::WeaponTable(s, 1);
}

// The requests a battle would send, recorded.
class RecordingHandling : public WeaponHandling {
public:
    // Each entry holds the slot, counted from 1, and the type of the requested weapon.
    std::vector<std::pair<int32_t, WeaponType>> changes;
    std::vector<WeaponType> reloads;
    // Counts the choices shown to the player. It can run ahead of `changes`, because choosing an
    // empty gun is shown but not sent.
    int chosen = 0;
    void OnChangeWeaponHandle(int32_t slot, CombatWeapon& weapon) override {
        changes.emplace_back(slot, weapon.Type());
    }
    void OnWeaponReload(WeaponType type) override { reloads.push_back(type); }

protected:
    void OnWeaponChosen() override { ++chosen; }
};

class WeaponHandlingTest : public ::testing::Test {
protected:
    RecordingHandling* Armed(const rt::Table& weapons) {
        engine::GameObject* root = engine::GameObject::Create("Me");
        auto* set = root->AddComponent<RecordingHandling>();
        // Does by hand what a join and a spawn would do. The order is fixed: the instances are
        // read from the tables, the weapons are filled from the instances, and then the first one
        // is put in hand.
        set->InitInstanceWeapon(weapons, rt::Table{}, WeaponController::WeaponNum);
        set->RestoreWeaponFromInstances(true);
        set->InitWeaponVisualization();
        return set;
    }
    static rt::Table Loadout() {
        return rt::Table{
            {int32_t{0}, ServerTable(11, WeaponType::ONE_HANDED_COLD_ARMS, "OHCA_Knife", 0, 0)},
            {int32_t{1}, ServerTable(12, WeaponType::HAND_GUN, "HG_Glock", 8, 40)},
            {int32_t{2}, ServerTable(13, WeaponType::SHOT_GUN, "SG_Winchester1887", 6, 24)}};
    }

    // The runtime keeps the clock's address, so the clock has to be declared before it.
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(WeaponHandlingTest, AChangeCompletesOnlyThroughTheAnimatorsEvents) {
    RecordingHandling* set = Armed(Loadout());
    ASSERT_NE(set->CurrentWeapon(), nullptr);
    CombatWeapon* knife = set->CurrentWeapon();
    CombatWeapon* pistol = set->GetWeapon(2);

    // Slot 4 is empty in a loadout of three, so there is neither a request nor a shown choice.
    set->SetWeapon(4);
    EXPECT_TRUE(set->changes.empty());
    EXPECT_EQ(set->chosen, 0);
    set->SetWeapon(2);
    ASSERT_EQ(set->changes.size(), 1u);
    EXPECT_EQ(set->changes[0], std::make_pair(2, WeaponType::HAND_GUN));
    EXPECT_EQ(set->chosen, 1);
    // Sending changes nothing in hand; the confirmation starts the change.
    EXPECT_EQ(set->CurrentWeapon(), knife);
    // Returns the type of the weapon being put away, here the knife, not that of the new one.
    EXPECT_EQ(set->OnChangeWeapon(2), WeaponType::ONE_HANDED_COLD_ARMS);
    EXPECT_EQ(knife->WeaponMode(), WeaponMode::Changing);
    EXPECT_TRUE(set->ChangePending());

    // Only the end of lowering hides, only the start of raising raises.
    WeaponChangeEvents::WeaponUp()(StateEventType::Update);
    WeaponChangeEvents::WeaponUp()(StateEventType::End);
    WeaponChangeEvents::WeaponDown()(StateEventType::Start);
    EXPECT_EQ(set->CurrentWeapon(), knife);
    // The pair that counts, in its proper order: the lowering ends, then the raising starts, and
    // the pistol is in hand.
    WeaponChangeEvents::WeaponDown()(StateEventType::End);
    WeaponChangeEvents::WeaponUp()(StateEventType::Start);
    EXPECT_EQ(set->CurrentWeapon(), pistol);
    EXPECT_FALSE(set->ChangePending());
    // A stale event later does nothing.
    WeaponChangeEvents::WeaponUp()(StateEventType::Start);
    EXPECT_EQ(set->CurrentWeapon(), pistol);

    // Bad slot numbers from the server change nothing.
    set->OnChangeWeapon(0);
    // Slots start at 1, so 0 is below the range and 9 above it.
    set->OnChangeWeapon(9);
    EXPECT_FALSE(set->ChangePending());
}

TEST_F(WeaponHandlingTest, AChangeToAnEmptyMagazineReloadsAtTheRaise) {
    RecordingHandling* set = Armed(Loadout());
    CombatWeapon* shotgun = set->GetWeapon(3);
    // An empty magazine with 10 in reserve, so that a reload is both needed and possible.
    shotgun->UpdateAmmoCount(0, 10);
    set->OnChangeWeapon(3);
    EXPECT_TRUE(set->reloads.empty());
    // No lowering event was sent before: the start of the raise completes the change on its own,
    // and also triggers the reload.
    WeaponChangeEvents::WeaponUp()(StateEventType::Start);
    ASSERT_EQ(set->reloads, std::vector<WeaponType>{WeaponType::SHOT_GUN});
    EXPECT_EQ(shotgun->WeaponMode(), WeaponMode::Reloading);
    // The counts come with the answer; a slot index out of range is refused.
    set->OnReload(7, 1, 1);
    // OnReload takes an index from 0, unlike the slots of OnChangeWeapon: the shotgun in slot 3 is
    // index 2 in the valid call below.
    set->OnReload(-1, 1, 1);
    EXPECT_EQ(shotgun->LoadedAmmo(), 0);
    set->OnReload(2, 6, 4);
    EXPECT_EQ(shotgun->LoadedAmmo(), 6);
    EXPECT_EQ(shotgun->AmmoReserve(), 4);
    EXPECT_EQ(set->reloads.size(), 1u);
}

TEST_F(WeaponHandlingTest, ReloadRequestsThatCannotLoadSendNothing) {
    RecordingHandling* set = Armed(Loadout());
    CombatWeapon* knife = set->GetWeapon(1);
    CombatWeapon* pistol = set->GetWeapon(2);
    EXPECT_FALSE(set->Reload(*knife));
    EXPECT_FALSE(set->Reload(*pistol));  // full magazine
    pistol->UpdateAmmoCount(3, 0);
    EXPECT_FALSE(set->Reload(*pistol));  // no reserve
    // Three of eight loaded and five in reserve is the first state here that allows a reload. The
    // repeated call is refused because the first one has not been answered yet.
    pistol->UpdateAmmoCount(3, 5);
    EXPECT_TRUE(set->Reload(*pistol));
    EXPECT_FALSE(set->Reload(*pistol));  // already reloading
    EXPECT_EQ(set->reloads, std::vector<WeaponType>{WeaponType::HAND_GUN});
}

TEST_F(WeaponHandlingTest, SlotChoiceSkipsEmptyGunsUnlessNothingHasAmmunition) {
    rt::Table weapons{
        {int32_t{0}, ServerTable(12, WeaponType::HAND_GUN, "HG_Glock", 8, 40)},
        {int32_t{1}, ServerTable(21, WeaponType::MACHINE_GUN, "MG_Rifle", 30, 90)},
        {int32_t{2}, ServerTable(11, WeaponType::ONE_HANDED_COLD_ARMS, "OHCA_Knife", 0, 0)}};
    RecordingHandling* set = Armed(weapons);
    // Leaves both guns without a round, loaded or in reserve, so the knife is the one weapon left
    // that can be used.
    set->GetWeapon(1)->UpdateAmmoCount(0, 0);
    set->GetWeapon(2)->UpdateAmmoCount(0, 0);
    // Index 0 in hand and empty, 1 without ammunition, 2 a knife.
    set->SetNextWeapon();
    ASSERT_EQ(set->changes.size(), 1u);
    // The request carries the slot, index 2 + 1 = 3, so the empty gun in slot 2 was passed over.
    EXPECT_EQ(set->changes[0].first, 3);
    // A gun without ammunition is not chosen, but the choice is still shown.
    set->SetWeapon(2);
    EXPECT_EQ(set->changes.size(), 1u);
    // One choice came from SetNextWeapon and one from the SetWeapon call that sent nothing.
    EXPECT_EQ(set->chosen, 2);
    // The first quick change from slot 1 does nothing.
    set->QuickChange();
    EXPECT_EQ(set->changes.size(), 1u);
}

}  // namespace
