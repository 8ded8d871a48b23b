// Networked items between two players of a room on the local battle
// server: this client's program and another player who speaks the protocol
// straight. Each side places a mine; the other sees it, a joining player
// finds it in the battle's state, and both see its end.

#include <gtest/gtest.h>

#include <optional>

#include "game/weapons/items/item_launcher.h"
#include "game/weapons/items/mine_tracer.h"
#include "game/weapons/items/turret_tracer.h"
#include "tests/game/weapons/two_player_battle.h"

namespace {

namespace rt = engine::realtime;
using ItemsBattleTest = test::TwoPlayerBattle;

TEST_F(ItemsBattleTest, AnotherPlayersMineIsShownHereOnlyAndEndsWithItsExplosion) {
    InBattle();
    const glm::vec3 at = them->transform()->position() + glm::vec3(12, 0, 0);
    // We stand on the other player's mine: our copy of it never answers.
    StandAt(at, them->transform()->position());
    const int64_t stamp = TimeManager::Instance()->NetworkTime() + 200;
    Shot placed(at, {0, 1, 0}, static_cast<uint8_t>(WeaponType::MINE_TOUCH));
    placed.Launch(at, {0, 1, 0}, stamp, stamp + 60000);
    other->Raise(97, rt::Value(placed.ToHashtable()));
    ASSERT_TRUE(Until([&] { return them->RegisteredItems().size() == 1; }));
    engine::GameObject* object = them->RegisteredItems().begin()->second.object.Get();
    ASSERT_NE(object, nullptr);
    auto* mine = object->GetComponent<MineTracer>();
    ASSERT_NE(mine, nullptr);
    EXPECT_FALSE(mine->Control());
    EXPECT_EQ(mine->transform()->position(), at);
    ASSERT_TRUE(Until([&] { return mine->Active(); }));

    // A player joining now is shown it under its owner and stamp.
    const rt::Table items = LateSnapshotItems();
    const rt::Table* theirs = items.GetIf<rt::Table>(them->playerID);
    ASSERT_NE(theirs, nullptr) << items.ToString();
    EXPECT_TRUE(theirs->Contains(static_cast<int32_t>(static_cast<uint32_t>(stamp))));

    // Its owner's explosion ends our copy; we never sent a word about it.
    Shot blow(at, {0, 1, 0}, static_cast<uint8_t>(WeaponType::MINE_TOUCH));
    blow.SetTimeStamp(stamp);
    other->Raise(97, rt::Value(blow.ToHashtable()));
    ASSERT_TRUE(Until([&] { return them->RegisteredItems().empty(); }));
    EXPECT_TRUE(mine->Ended());
    EXPECT_EQ(ShotsFromUs(), 0u);
    EXPECT_TRUE(LateSnapshotItems().Size() == 0);
}

TEST_F(ItemsBattleTest, OurMineIsSeenByTheOthersAndBlowsWhenTheOtherPlayerComesNear) {
    InBattle();
    const glm::vec3 start = them->transform()->position();
    const glm::vec3 at = start + glm::vec3(12, 0, 0);
    StandAt(start + glm::vec3(0, 0, 1), start);
    ItemTracer* placed = ItemLauncher::Place(*me, WeaponType::MINE_TOUCH, at, glm::vec3(0, 1, 0));
    ASSERT_NE(placed, nullptr);
    auto* mine = dynamic_cast<MineTracer*>(placed);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->Control());
    ASSERT_TRUE(Until([&] { return ShotsFromUs() == 1; }));
    const std::optional<Shot> heard = Shot::FromHashtable(*LastShotFromUs());
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->LaunchMode(), LaunchModes::LAUNCH);
    EXPECT_EQ(heard->GetWeaponType(), WeaponType::MINE_TOUCH);
    ASSERT_TRUE(Until([&] { return mine->Active(); }));
    const rt::Table items = LateSnapshotItems();
    ASSERT_NE(items.GetIf<rt::Table>(me->playerID), nullptr) << items.ToString();

    // The other player walks onto it: it blows for the server to find whom it hurts.
    StandAt(start + glm::vec3(0, 0, 1), at + glm::vec3(1, 0, 0));
    ASSERT_TRUE(Until([&] { return ShotsFromUs() == 2; }));
    EXPECT_TRUE(mine->Ended());
    EXPECT_TRUE(me->RegisteredItems().empty());
    const std::optional<Shot> blast = Shot::FromHashtable(*LastShotFromUs());
    ASSERT_TRUE(blast);
    EXPECT_EQ(blast->LaunchMode(), LaunchModes::SHOT);
    EXPECT_EQ(blast->TimeStamp(), mine->TimeStamp());
    ASSERT_TRUE(blast->GetTarget());
    EXPECT_EQ(blast->GetTarget()->TargetID, them->playerID);
    EXPECT_GT(blast->GetTarget()->HealthDamage + blast->GetTarget()->EnergyDamage, 0);
    EXPECT_TRUE(LateSnapshotItems().Size() == 0);
}

TEST_F(ItemsBattleTest, TwoItemsPlacedWithinOneMillisecondBothLiveUnderStampsOfTheirOwn) {
    InBattle();
    const glm::vec3 start = them->transform()->position();
    const glm::vec3 mySpot = start + glm::vec3(-25, 0, 0);
    StandAt(mySpot, start);
    const size_t refusals = local.Battles().Refusals().size();
    // No frame between them: the network clock cannot have moved on.
    ItemTracer* mine = ItemLauncher::Place(*me, WeaponType::MINE_TOUCH, mySpot + glm::vec3(3, 0, 0),
                                           glm::vec3(0, 1, 0));
    ItemTracer* turret = ItemLauncher::Place(*me, WeaponType::TURRET_TESLA,
                                             mySpot + glm::vec3(3, 0, 3), glm::vec3(0, 0, 1));
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(turret, nullptr);
    EXPECT_NE(mine->TimeStamp(), turret->TimeStamp());
    EXPECT_EQ(me->RegisteredItems().size(), 2u);
    ASSERT_TRUE(Until([&] { return ShotsFromUs() >= 2; }));
    ASSERT_EQ(local.Battles().Refusals().size(), refusals) << local.Battles().Refusals().back().why;
}

TEST_F(ItemsBattleTest, OurTimeMineExplodesAtTheEndOfItsLife) {
    InBattle();
    const glm::vec3 start = them->transform()->position();
    const glm::vec3 at = start + glm::vec3(2, 0, 0);
    StandAt(start + glm::vec3(-25, 0, 0), start);
    auto* mine = dynamic_cast<MineTracer*>(
        ItemLauncher::Place(*me, WeaponType::MINE_TIME, at, glm::vec3(0, 1, 0)));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->LandingTime() - mine->TimeStamp(), ItemLauncher::kTimeMineLife);
    ASSERT_TRUE(Until([&] { return ShotsFromUs() == 2; }));
    EXPECT_GE(TimeManager::Instance()->NetworkTime(), mine->LandingTime());
    EXPECT_TRUE(mine->Ended());
    const std::optional<Shot> blast = Shot::FromHashtable(*LastShotFromUs());
    ASSERT_TRUE(blast);
    EXPECT_EQ(blast->LaunchMode(), LaunchModes::SHOT);
    EXPECT_EQ(blast->Origin(), at);
    ASSERT_TRUE(blast->GetTarget());
    EXPECT_EQ(blast->GetTarget()->TargetID, them->playerID);
    EXPECT_GT(blast->GetTarget()->HealthDamage + blast->GetTarget()->EnergyDamage, 0);
}

TEST_F(ItemsBattleTest, OurTeslaTurretStrikesTheOtherPlayerFromTwoSecondsOnAtItsPace) {
    InBattle();
    const glm::vec3 start = them->transform()->position();
    StandAt(start + glm::vec3(0, 0, 1), start);
    const glm::vec3 at = start + glm::vec3(3, 0, 0);
    // We keep well out of its reach: a tesla spares nobody nearer.
    StandAt(start + glm::vec3(-25, 0, 0), start);
    const size_t refusals = local.Battles().Refusals().size();
    auto* turret = dynamic_cast<TurretTeslaTracer*>(
        ItemLauncher::Place(*me, WeaponType::TURRET_TESLA, at, glm::vec3(0, 0, 1)));
    ASSERT_NE(turret, nullptr);
    ASSERT_TRUE(Until([&] { return ShotsFromUs() == 1; }));

    // Each strike as the turret fires it (its pace is the sender's: delivery
    // may bunch two strikes up), and as the other player hears it.
    std::vector<int64_t> firedAt;
    std::vector<double> firedOnGameClock;
    std::vector<int32_t> damage;
    size_t seen = ShotsFromUs();
    double paced = turret->CanFireTime();
    ASSERT_TRUE(Until([&] {
        if (turret->CanFireTime() != paced) {
            paced = turret->CanFireTime();
            firedAt.push_back(turret->LastScanTime());
            firedOnGameClock.push_back(paced);
        }
        if (ShotsFromUs() > seen) {
            seen = ShotsFromUs();
            const std::optional<Shot> strike = Shot::FromHashtable(*LastShotFromUs());
            if (strike && strike->LaunchMode() == LaunchModes::TURRET_SHOT && strike->GetTarget()) {
                damage.push_back(strike->GetTarget()->HealthDamage +
                                 strike->GetTarget()->EnergyDamage);
                EXPECT_EQ(strike->GetTarget()->TargetID, them->playerID);
                EXPECT_EQ(strike->TimeStamp(), turret->TimeStamp());
            }
        }
        return damage.size() == 3 && firedAt.size() >= 3;
    }));
    // Never before two seconds after its placing, then at its pace: 250 ms
    // of game time, tried at most every 100 ms of network time.
    EXPECT_GE(firedAt.front(), turret->FireTime());
    for (size_t i = 1; i < firedAt.size(); ++i) {
        EXPECT_GE(firedAt[i] - firedAt[i - 1], 100) << i;
        EXPECT_GE(firedOnGameClock[i] - firedOnGameClock[i - 1], 0.25 - 1e-9) << i;
    }
    for (int32_t d : damage)
        EXPECT_GT(d, 0);
    const auto refused = local.Battles().Refusals();
    for (size_t i = refusals; i < refused.size(); ++i)
        ADD_FAILURE() << "refused: " << refused[i].why;
}

}  // namespace
