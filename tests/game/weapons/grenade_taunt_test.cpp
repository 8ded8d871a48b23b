// The local soldier's grenade throw and taunts on the scene's virtual
// clock: what each holds and shows while it runs, and when it ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "game/battle/battle_network_manager.h"
#include "game/fx/fx_services.h"
#include "game/soldier/animation/weapon_animator.h"
#include "tests/game/weapons/shooting_scene.h"

namespace {

using test::ShootingScene;
using test::Stats;

constexpr glm::vec3 kAt{50, 0, 0};

// The loadout behind the timings below: slot 0 holds taunt id 8 and slot 1 id 1, so slot 2 is
// empty, and the two grenades leave one in hand after a throw. That way a refusal during the
// cool-down cannot come from having run out.
ShootingScene::Room GrenadeRoom() {
    ShootingScene::Room room;
    room.weapons = {Stats(11, WeaponType::MACHINE_GUN, "MG_Rifle"),
                    Stats(12, WeaponType::ONE_HANDED_COLD_ARMS, "OHCA_Knife")};
    backend::battle::WeaponStats g = Stats(40, WeaponType::GRENADE, "GR_Frag", 6, 6, 0, 1);
    g.intervalMs = 3000;  // the button's cool-down
    g.velocity = 18;
    room.grenade = g;
    room.grenades = 2;
    room.taunts = {8, 1};
    // Shorter than the 8.5 s of taunt 8, so the cooldown runs out while the taunt still plays and
    // the two states can be told apart.
    room.tauntCooldownMs = 3000;
    return room;
}

class GrenadeTauntTest : public ::testing::Test {
protected:
    GrenadeTauntTest() : scene(GrenadeRoom()) {}

    // The clock and the effect manager exist before the soldier spawns. Waiting for a Ready weapon
    // keeps the time of drawing it out of the durations the tests measure.
    void SetUp() override {
        engine::GameObject::Create("BattleClock")->AddComponent<TimeManager>();
        FxServices::CreateEffectManager();
        ASSERT_TRUE(scene.SpawnMe(kAt, 0));
        firing = scene.Firing();
        ASSERT_NE(firing, nullptr);
        ASSERT_TRUE(scene.Frames([&] {
            return firing->CurrentWeapon() &&
                   firing->CurrentWeapon()->WeaponMode() == WeaponMode::Ready;
        }));
    }
    double Now() const { return engine::Time::time(); }

    ShootingScene scene;
    ShotController* firing = nullptr;
};

// All times count from the press: the grenade appears from 0.4 s on, the throw ends at about 1.6 s
// and the button is ready again at about 3 s.
TEST_F(GrenadeTauntTest, AThrowKeepsTheWeaponInHandSendsTheGrenadeAndCoolsTheButtonDown) {
    CombatWeapon* rifle = firing->CurrentWeapon();
    ASSERT_NE(firing->Grenade(), nullptr);
    ASSERT_EQ(scene.crosshair.grenadeButton, std::optional<bool>(true));
    ASSERT_FALSE(scene.crosshair.grenadeCounts.empty());
    EXPECT_EQ(scene.crosshair.grenadeCounts.back(), 2);
    // The firing road stops for the whole throw.
    std::vector<const Shot*> shots;
    engine::Subscription sub =
        firing->OnShotEvent.Subscribe([&](const Shot* s) { shots.push_back(s); });

    const double start = Now();
    firing->LaunchGrenade();
    EXPECT_TRUE(firing->IsThrowingGrenade());
    EXPECT_FALSE(firing->IsCanThrowGrenade());
    EXPECT_EQ(scene.crosshair.grenadeCounts.back(), 1);
    // A second press during the throw does nothing.
    const size_t counts = scene.crosshair.grenadeCounts.size();
    firing->LaunchGrenade();
    EXPECT_EQ(scene.crosshair.grenadeCounts.size(), counts);

    // The grenade flies from its own record, filed with its owner.
    ASSERT_TRUE(scene.Frames([&] {
        for (const auto& [stamp, item] : scene.Me()->RegisteredItems())
            if (item.type == WeaponType::GRENADE)
                return true;
        return false;
    }));
    EXPECT_GE(Now() - start, 0.4 - 1e-6);
    // The trigger is held from the grenade's release to the end of the throw; the empty shots list
    // below proves that stretch was blocked.
    firing->SetIsShooting(true);
    ASSERT_TRUE(scene.Frames([&] { return !firing->IsThrowingGrenade(); }));
    firing->SetIsShooting(false);
    const double thrown = Now() - start;
    EXPECT_GE(thrown, 1.6 - 1e-6);
    EXPECT_LT(thrown, 1.7);
    EXPECT_TRUE(shots.empty());
    EXPECT_EQ(firing->CurrentWeapon(), rifle);
    // One grenade is left and the throw is over, but 1.6 s is short of the 3 s cool-down.
    EXPECT_FALSE(firing->IsCanThrowGrenade());

    ASSERT_TRUE(scene.Frames([&] { return firing->IsCanThrowGrenade(); }));
    EXPECT_GE(Now() - start, 3.0 - 1e-6);
    EXPECT_LT(Now() - start, 3.1);
    const auto& fill = scene.crosshair.grenadeCooldown;
    ASSERT_GE(fill.size(), 2u);
    EXPECT_EQ(fill.front(), 0.0f);
    EXPECT_EQ(fill.back(), 1.0f);
    // Equal neighbours pass: the fill may stand still between frames but must not fall back.
    EXPECT_TRUE(std::is_sorted(fill.begin(), fill.end()));
}

TEST_F(GrenadeTauntTest, ATauntPlaysForItsLengthWhileItsButtonFillsOverItsCooldown) {
    std::vector<float> progress;
    engine::Subscription sub =
        firing->OnTauntProgessEvent.Subscribe([&](float p) { progress.push_back(p); });
    auto* look = scene.Me()->GetComponent<SoldierController>();
    ASSERT_NE(look, nullptr);

    const double start = Now();
    firing->LaunchTaunt();
    EXPECT_TRUE(firing->IsTauntPlaying());
    // The value is the slot, 0, and not the taunt's id, 8.
    EXPECT_EQ(firing->CurrentTaunt(), std::optional<int32_t>(0));
    // Another slot waits while the first one's cooldown is shown.
    engine::LogCapture log;
    EXPECT_FALSE(firing->TryLaunchTaunt(1));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "is still current"));

    // The third-person camera shows the taunt.
    ASSERT_TRUE(scene.Frames([&] { return look->TPSCamera && look->TPSCamera->activeSelf(); }));
    // The cooldown ends first (3 s), the taunt of id 8 later (0.1 + 8.5 s).
    ASSERT_TRUE(scene.Frames([&] { return !firing->CurrentTaunt(); }));
    EXPECT_GE(Now() - start, 3.0);
    EXPECT_TRUE(firing->IsTauntPlaying());
    // About 5.6 s remain here, the longest wait of the test.
    ASSERT_TRUE(scene.Frames([&] { return !firing->IsTauntPlaying(); }, 10));
    EXPECT_GE(Now() - start, 8.6 - 1e-6);
    EXPECT_LT(Now() - start, 8.7);
    EXPECT_TRUE(look->FPSCamera && look->FPSCamera->activeSelf());
    EXPECT_FALSE(look->TPSCamera->activeSelf());

    ASSERT_GE(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_LT(progress.front(), 1.0f);
    // A slot without a taunt is refused; a ready one starts at once.
    EXPECT_FALSE(firing->TryLaunchTaunt(2));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "taunt is null"));
    // Slot 0 can start again because its 3 s cooldown ended more than 5 s ago.
    EXPECT_TRUE(firing->TryLaunchTaunt(0));
}

TEST_F(GrenadeTauntTest, ATauntStartedAgainBeforeItsCooldownIsNotReady) {
    // The slot's own cooldown refuses it even once its progress no longer
    // shows (a taunt played on another road).
    CombatPlayer* me = scene.Me();
    BattleTaunt* taunt = me->GetTaunt(1);
    ASSERT_NE(taunt, nullptr);
    // Started on the taunt itself, past the controller, so no slot is current and the refusal must
    // come from the taunt's own cooldown, with a message other than "is still current".
    ASSERT_TRUE(taunt->StartTaunt(TimeManager::Instance()->NetworkTime()));
    engine::LogCapture log;
    EXPECT_FALSE(firing->TryLaunchTaunt(1));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Taunt is not ready!"));
    EXPECT_FALSE(firing->IsTauntPlaying());
}

TEST(TauntLengthTest, EachTauntEndsAfterItsOwnLength) {
    const std::vector<std::pair<int32_t, float>> cases = {
        {-1, 1.5f}, {0, 1.5f}, {1, 1.5f}, {2, 2.8f},  {5, 2.8f}, {6, 5.6f},
        {7, 3.5f},  {8, 8.5f}, {9, 3.5f}, {10, 5.6f}, {12, 5.6f}};
    for (const auto& [id, seconds] : cases)
        EXPECT_EQ(WeaponController::TauntLength(id), seconds) << "taunt " << id;
}

}  // namespace
