/*
 * Tests one battle player directly, without a roster or server events: its record, spawn and
 * death, registered items, outfit, stun time and animation flags. The fixture builds a soldier and
 * keeps its movement component and hit capsule, so a test can call the player and look at what
 * changed in those parts. Time comes from a manual clock or is passed in as a number. The tests at
 * the end use no soldier and cover the local player's state byte, the traffic report and the
 * reading of zombie settings.
 */
#include "game/battle/combat_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/battle/datameter.h"
#include "game/battle/player_remote.h"
#include "game/battle/zombie_mode_config.h"
#include "game/foundation/configuration.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/matchmaking/network_dev.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/room_samples.h"

namespace {

namespace rt = engine::realtime;
using test::rooms::K;

// One worn item: the slot's number and the item's name. In the outfit table 1 comes out as a hat
// and 5 as pants.
rt::Table Wear(int32_t kind, const std::string& name) {
    return rt::Table{{K(98), kind}, {K(99), name}};
}

// One taunt entry. The duration is in the same unit as the times given to the taunt's methods, so
// 10000 is half over 5000 later.
rt::Table Taunt(int16_t id, int32_t duration) {
    return rt::Table{{K(99), id}, {K(97), int16_t{10}}, {K(98), uint8_t{1}}, {K(96), duration}};
}

class CombatPlayerTest : public ::testing::Test {
protected:
    // A soldier with the battle's parts: movement flags and the hit capsule.
    CombatPlayer* Soldier(rt::Table info = {}, rt::Table extra = {}) {
        // The capsule sits on a child object and the movement component on the root. Both are in
        // place before Init is called.
        engine::GameObject* root = engine::GameObject::Create("Soldier");
        auto* capsuleObject = engine::GameObject::Create("Capsule", root->transform());
        capsule = capsuleObject->AddComponent<engine::CapsuleCollider>();
        remote = root->AddComponent<PlayerRemote>();
        auto* player = root->AddComponent<CombatPlayer>();
        // Set after the caller's entries, so a test cannot change these two through info. The
        // entries in extra are applied last and can replace what stands in the outer table.
        info.Set(K(76), int32_t{12});
        info.Set(K(36), int32_t{1});
        rt::Table data{{K(242), "Ana"}, {K(241), int32_t{77}}, {K(96), std::move(info)}};
        for (const rt::TableEntry& e : extra)
            data.Set(e.key, e.value);
        player->Init(4, data, nullptr);
        return player;
    }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    // Both pointers belong to the soldier built last. A test that makes a second one loses its
    // hold on the parts of the first.
    engine::CapsuleCollider* capsule = nullptr;
    PlayerRemote* remote = nullptr;
};

// Init fills in who the player is but leaves it dead with no health. The spawn is what gives it
// life, figures and a place.
TEST_F(CombatPlayerTest, InitFillsTheRecordAndLeavesThePlayerDeadUntilItsSpawn) {
    CombatPlayer* p = Soldier(rt::Table{{K(6), "OWL"}, {K(5), int32_t{3}}, {K(4), false}},
                              rt::Table{{K(239), int16_t{2}}});
    EXPECT_EQ(p->playerID, 4);
    EXPECT_EQ(p->Name(), "Ana");
    EXPECT_EQ(p->AuthID(), 77);
    EXPECT_EQ(p->Level, 12);
    EXPECT_EQ(p->Team(), 2);
    EXPECT_EQ(p->ClanTag(), "OWL");
    EXPECT_EQ(p->ClanArmId(), 3);
    EXPECT_TRUE(p->IsPremium());
    // The guest key counts by its presence alone.
    EXPECT_TRUE(p->IsGuest());
    EXPECT_TRUE(p->IsDead());
    EXPECT_EQ(p->Health(), 0);
    EXPECT_EQ(p->ToString(), "4'Ana");

    int health = 0;
    auto sub = p->OnHealthUpdate.Subscribe([&] { ++health; });
    std::vector<CombatPlayer*> spawned;
    auto spawnSub = p->OnSpawnPlayer.Subscribe([&](CombatPlayer* c) { spawned.push_back(c); });
    p->Spawn(nullptr, {1, 2, 3}, {0, 90, 0}, 1, 70, 30, false, ZombieType::Human);
    EXPECT_FALSE(p->IsDead());
    EXPECT_FALSE(remote->Dead());
    EXPECT_EQ(p->Health(), 70);
    EXPECT_EQ(p->Energy(), 30);
    // Spawn writes the figures without the change events.
    EXPECT_EQ(health, 0);
    EXPECT_EQ(spawned, std::vector<CombatPlayer*>{p});
    EXPECT_EQ(p->transform()->position(), glm::vec3(1, 2, 3));
    // The setter does raise the event that the spawn left out, so the count goes from 0 to 1.
    p->SetHealth(50);
    EXPECT_EQ(health, 1);
    // Without a team in the data a fresh remote player keeps team 0.
    EXPECT_EQ(Soldier()->Team(), 0);
}

TEST_F(CombatPlayerTest, BadTauntDataFailsInitAndGoodTauntsCoolDown) {
    // A null in place of the whole taunt table and a null in place of one entry must both make
    // Init throw.
    for (const rt::Value& bad : {rt::Value(), rt::Value(rt::Table{{int32_t{0}, rt::Value()}})}) {
        EXPECT_THROW(Soldier(rt::Table{{K(106), bad}}), std::runtime_error) << bad.ToString();
    }
    CombatPlayer* p = Soldier(rt::Table{{K(106), rt::Table{{int32_t{0}, Taunt(9, 10000)}}}});
    ASSERT_NE(p->GetTaunt(0), nullptr);
    EXPECT_EQ(p->GetTaunt(1), nullptr);
    // A player without any taunt data answers like one with an empty slot: null, not a failure.
    EXPECT_EQ(Soldier()->GetTaunt(0), nullptr);
    EXPECT_EQ(p->GetTauntsInfo(), "\n TAUNT(0) id:9, type:Healing");
    EXPECT_EQ(Soldier()->GetTauntsInfo(), "taunts is null");

    BattleTaunt* t = p->GetTaunt(0);
    const int64_t T = 50000;
    // A taunt that was never started counts as fully cooled down.
    EXPECT_EQ(t->GetTauntProgress(T), 1.0f);
    EXPECT_TRUE(t->StartTaunt(T));
    EXPECT_FLOAT_EQ(t->GetTauntProgress(T + 5000), 0.5f);
    // One short of the duration is refused, and the refused try must not restart the cooldown.
    // Otherwise the start one unit later would fail as well.
    EXPECT_FALSE(t->StartTaunt(T + 9999));
    EXPECT_TRUE(t->StartTaunt(T + 10000));
}

TEST_F(CombatPlayerTest, KillRemovesOnlyBombsAndItemsKeepTheirFirstStamp) {
    CombatPlayer* p = Soldier();
    p->Spawn(nullptr, {}, {}, 1, 100, 0, false, ZombieType::Human);
    auto* bomb = engine::GameObject::Create("Bomb");
    auto* mine = engine::GameObject::Create("Mine");
    EXPECT_TRUE(p->RegisterItem(10, bomb, WeaponType::BOMB_LAUNCHER));
    EXPECT_TRUE(p->RegisterItem(11, mine, WeaponType::MINE_TIME));
    // Id 11 is taken, so the bomb is refused and the mine stays. The kill below proves it: had the
    // bomb replaced the mine, id 11 would be removed too.
    EXPECT_FALSE(p->RegisterItem(11, bomb, WeaponType::BOMB_LAUNCHER));
    // An unknown id is ignored, and both items remain.
    p->UnregisterItem(99);
    EXPECT_EQ(p->RegisteredItems().size(), 2u);
    std::vector<CombatPlayer*> killed;
    auto sub = p->OnKillPlayer.Subscribe([&](CombatPlayer* c) { killed.push_back(c); });
    p->Kill();
    EXPECT_TRUE(p->IsDead());
    EXPECT_TRUE(remote->Dead());
    EXPECT_EQ(killed.size(), 1u);
    ASSERT_EQ(p->RegisteredItems().size(), 1u);
    EXPECT_EQ(p->RegisteredItems().begin()->first, 11);
    // Unlike the kill, this clears the items of every kind.
    p->DestroyItems();
    EXPECT_TRUE(p->RegisteredItems().empty());
}

// InitWear returns the outfit and also hands it to the dress slot. The orders are compared as a
// list, so their sequence matters as well as their content.
TEST_F(CombatPlayerTest, OutfitsFollowTheZombieStateAndTheWornItems) {
    struct Case {
        const char* name;
        rt::Table wears;
        ZombieType zombie;
        std::vector<WearOrder> orders;
        bool defaults;
    };
    // An empty name stands for a slot without a worn item. With a hat alone, the hat comes first
    // and the five basic slots follow empty. With nothing worn there are no orders and the default
    // clothes are used. A name that is a path is dropped and its slot is treated as empty, while
    // the valid pants beside it are kept.
    const std::vector<Case> cases = {
        {"boss",
         {},
         ZombieType::Boss,
         {{KXWearType::Boots, "Zombie", true},
          {KXWearType::Gloves, "Zombieboss", true},
          {KXWearType::Heads, "Zombieboss", true},
          {KXWearType::Shirts, "Zombieboss", true},
          {KXWearType::Pants, "Zombieboss", true},
          {KXWearType::Backpacks, "", true},
          {KXWearType::Masks, "", true},
          {KXWearType::Hats, "", true}},
         false},
        {"hat only",
         rt::Table{{int32_t{0}, Wear(1, "Hat_Cowboy")}},
         ZombieType::Human,
         {{KXWearType::Hats, "Hat_Cowboy", false},
          {KXWearType::Boots, "", false},
          {KXWearType::Gloves, "", false},
          {KXWearType::Heads, "", false},
          {KXWearType::Shirts, "", false},
          {KXWearType::Pants, "", false}},
         false},
        {"nothing worn", {}, ZombieType::Human, {}, true},
        {"a path for a name",
         rt::Table{{int32_t{0}, Wear(4, "../../Gui/Prefabs/Other")},
                   {int32_t{1}, Wear(5, "Pants_Jeans")}},
         ZombieType::Human,
         {{KXWearType::Pants, "Pants_Jeans", false},
          {KXWearType::Boots, "", false},
          {KXWearType::Gloves, "", false},
          {KXWearType::Heads, "", false},
          {KXWearType::Shirts, "", false}},
         false},
    };
    std::vector<Outfit> dressed;
    CombatPlayer::DressSlot() = [&](CombatPlayer&, const Outfit& o) { dressed.push_back(o); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::Table info;
        // The key is left out when nothing is worn, so those rows also test a missing entry.
        if (!c.wears.Empty())
            info.Set(K(30), c.wears);
        CombatPlayer* p = Soldier(info);
        if (c.zombie != ZombieType::Human)
            p->SetupZombiePlayer(1, 100, 0, c.zombie);
        EXPECT_EQ(p->IsZombie(), c.zombie != ZombieType::Human);
        // Whatever the zombie setup may have dressed is dropped, so the size check counts the call
        // to InitWear alone.
        dressed.clear();
        const Outfit o = p->InitWear(false, true);
        EXPECT_EQ(o.orders, c.orders);
        EXPECT_EQ(o.defaultCloth, c.defaults);
        EXPECT_TRUE(o.hidden);
        ASSERT_EQ(dressed.size(), 1u);
        EXPECT_EQ(dressed[0].orders, c.orders);
    }
}

TEST_F(CombatPlayerTest, AFreshPlayerIsNotStunnedInAnyKindAndAHitStunsForItsKindsLength) {
    rt::Table params = test::rooms::ByteParameters();
    // The settings are keyed by zombie kind, 1 for regular and 2 for boss. One stun length is an
    // integer and the other a float, and both must be read.
    params.Set(K(69), rt::Table{{K(68), rt::Table{{uint8_t{1}, rt::Table{{K(77), int32_t{3000}}}},
                                                  {uint8_t{2}, rt::Table{{K(77), 500.0f}}}}}});
    Configuration::SetZombieModeConfig(ZombieModeConfig::Read(params));
    // This soldier's own stun length as a human, 800. It has to come back when the zombie state
    // ends.
    CombatPlayer* p = Soldier(rt::Table{{K(116), int32_t{800}}});
    const int64_t now = engine::Time::localNowTicks();
    EXPECT_FALSE(p->IsStunned(now));
    p->SetupZombiePlayer(1, 100, 0, ZombieType::Regular);
    EXPECT_EQ(p->StunLength(), 3000);
    EXPECT_FALSE(p->IsStunned(now));
    p->Hit(now);
    // Stun lengths are in milliseconds and the clock in ticks of 10,000 to the millisecond. At
    // 2999 ms the player is still stunned, and at exactly 3000 ms it is free.
    EXPECT_TRUE(p->IsStunned(now + 2999 * 10'000));
    EXPECT_FALSE(p->IsStunned(now + 3000 * 10'000));
    p->SetupZombiePlayer(1, 100, 0, ZombieType::Boss);
    EXPECT_EQ(p->StunLength(), 500);
    p->SetupZombiePlayer(2, 100, 0, ZombieType::Human);
    EXPECT_FALSE(p->IsZombie());
    EXPECT_EQ(p->StunLength(), 800);
}

TEST_F(CombatPlayerTest, TheDominationIconHidesBehindItsEnhancer) {
    CombatPlayer* plain = Soldier();
    plain->SetIsDominator(true);
    EXPECT_TRUE(plain->DominationIconShown());
    // The enhancer table is keyed by the enhancer's number. Both soldiers are made dominators, so
    // the enhancer is the one difference that can hide the icon.
    CombatPlayer* hidden =
        Soldier(rt::Table{{K(108), rt::Table{{uint8_t{4}, rt::Table{{K(57), int32_t{1}}}}}}});
    hidden->SetIsDominator(true);
    EXPECT_TRUE(hidden->ContainsEnhancer(EnhancerType::DisableDominationIcon));
    EXPECT_FALSE(hidden->DominationIconShown());
}

TEST_F(CombatPlayerTest, AnimationStatesSetTheFlagsAndTheHitCapsule) {
    CombatPlayer* p = Soldier();
    Datameter::enabled = true;
    struct Case {
        uint8_t state;
        bool crouch, walk, air;
        float height, center;
        // Running totals over all the rows, not the count for one row.
        int jumpCrouch, walkChanges;
    };
    // The flags start as walking, standing, on the ground.
    const Case cases[] = {
        {7, true, true, true, 5.2f, 2.1f, 1, 0},
        {5, true, false, true, 5.2f, 2.1f, 1, 1},
        {0, false, false, false, 7.0f, 3.5f, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        p->SetAnimationState(c.state);
        EXPECT_EQ(remote->CrouchStatus(), c.crouch);
        EXPECT_EQ(remote->Walk, c.walk);
        EXPECT_EQ(remote->InAir, c.air);
        EXPECT_FLOAT_EQ(capsule->height(), c.height);
        EXPECT_FLOAT_EQ(capsule->center().y, c.center);
        EXPECT_EQ(Datameter::JumpCrouchCounter, c.jumpCrouch);
        EXPECT_EQ(Datameter::AnimationCounter, c.walkChanges);
    }
    p->SetAnimationKey(9);
    EXPECT_EQ(remote->keyState, KeyState::Jump);

    // A team mate cannot be hit, whatever its life; a living enemy can.
    remote->SetIsEnemy(false);
    remote->SetDead(false);
    // The capsule depends on two flags, enemy and alive, and has to be worked out again when
    // either of them changes.
    EXPECT_FALSE(capsule->enabled());
    remote->SetIsEnemy(true);
    EXPECT_TRUE(capsule->enabled());
    remote->SetDead(true);
    EXPECT_FALSE(capsule->enabled());
}

TEST(PlayerLocalFlags, TheStateByteSumsTheFlags) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    auto* local = engine::GameObject::Create("Me")->AddComponent<PlayerLocal>();
    EXPECT_EQ(local->State(), 0);
    local->SetCrouch(true);
    local->SetWalk(true);
    local->SetInAir(true);
    // Walking is worth 2: taking it away lowers 7 to 5. The animation test above reads the same
    // two bytes back into flags.
    EXPECT_EQ(local->State(), 7);
    local->SetWalk(false);
    EXPECT_EQ(local->State(), 5);
}

TEST(TrafficMeter, WritesPerPlayerLinesOnlyAfterItsWindowWhileOn) {
    test::FreshEngine fresh;
    std::vector<std::string> overlay;
    Datameter::DebugLineSlot() = [&](int32_t, const std::string& text) { overlay.push_back(text); };
    const int64_t start = 1'000'000'000;
    // The window starts here. The counters are filled afterwards, because a reset clears the
    // movement figures.
    Datameter::Reset(start);
    Datameter::Shots.ShotCounter = 10;
    Datameter::Shots.ShotSizeCounter = 400;
    Datameter::MovementCounter = 20;
    Datameter::MovementSizeCounter = 600;
    Datameter::NetworkSizeCounter = 2000;
    const int64_t later = start + Datameter::LAG_PERIOD + 1;
    EXPECT_FALSE(Datameter::Report(2, later));
    Datameter::enabled = true;
    // At exactly the window's length there is still no report; it has to be longer.
    EXPECT_FALSE(Datameter::Report(2, start + Datameter::LAG_PERIOD));
    // The totals are divided by the number of players, so with none there is no report.
    EXPECT_FALSE(Datameter::Report(0, later));
    // Each total is halved for the two players: 10 shots give 5, and 400 bytes give 200. The
    // percentages are shares of the network size per player, so 200 of 1000 is 20 and 300 of 1000
    // is 30.
    ASSERT_TRUE(Datameter::Report(2, later));
    EXPECT_EQ(overlay,
              (std::vector<std::string>{
                  "Shots:5 Explosions:0 AnimationKeys:0 JumpCrouchStates:0 PositionsUDP:10",
                  "SIZES Shot:200 Animation:0 Move:300 Network:1000",
                  "SIZES% Shot:20 Animation:0 Move:30 Network:100"}));
    // The window is not restarted by a report.
    EXPECT_TRUE(Datameter::Report(2, later + 1));
    Datameter::Reset(later);
    EXPECT_EQ(Datameter::MovementCounter, 0);
    // A reset leaves the shot figures alone; the movement counters go back to zero.
    EXPECT_EQ(Datameter::Shots.ShotCounter, 10);
    EXPECT_FALSE(Datameter::Report(2, later + 1));
}

TEST(ZombieSettings, AreReadFromTheRoomsParametersOrAreNone) {
    test::FreshEngine fresh;
    rt::Table params = test::rooms::ByteParameters();
    // A room without the zombie key gives no settings at all, not a set filled with zeros.
    EXPECT_EQ(ZombieModeConfig::Read(params), nullptr);
    params.Set(
        K(69),
        rt::Table{{K(68), rt::Table{{uint8_t{1}, rt::Table{{K(76), 2.5f}, {K(70), int16_t{300}}}}}},
                  {K(85), int32_t{4}},
                  {K(86), int32_t{5000}},
                  {K(92), int32_t{7000}}});
    auto config = ZombieModeConfig::Read(params);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->ZombieSetting().JumpHeight, 2.5f);
    EXPECT_EQ(config->ZombieSetting().Health, 300);
    // The table has an entry for kind 1 alone, so the boss gets zeros. The waiting time for
    // players below is missing in the same way and also reads as 0.
    EXPECT_EQ(config->BossSetting().Health, 0);
    EXPECT_EQ(config->MinPlayers(), 4);
    EXPECT_EQ(config->WaitInfection(), 5000);
    EXPECT_EQ(config->WaitPlayers(), 0);
    EXPECT_EQ(config->RageTimeout(), 7000.0f);
    // A missing number has a default, but one of the wrong type must throw and not be read as 0.
    params.Set(K(69), rt::Table{{K(85), "four"}});
    EXPECT_THROW(ZombieModeConfig::Read(params), rt::ValueError);

    // The room reader takes them through the battle's reader.
    MyRoomSetting::SetZombieModeConfigReader(ZombieModeConfig::Read);
    rt::Table settings = test::rooms::ByteSettings();
    rt::Table withZombies = test::rooms::ByteParameters();
    withZombies.Set(K(69), rt::Table{{K(85), int32_t{6}}});
    settings.Set(K(50), withZombies);
    MyRoomSetting room(settings);
    ASSERT_NE(Configuration::ZombieModeConfig(), nullptr);
    EXPECT_EQ(Configuration::ZombieModeConfig()->MinPlayers(), 6);
}

}  // namespace
