/*
 * Drives a player roster as a battle would: Init with the room's join data, then SetGameState with
 * a snapshot, then single battle events. The checks follow the players it builds, the remote
 * soldiers it takes from and gives back to a shared pool, and the HUD calls it makes. Init has to
 * come first, since it sets the mode and fills the pool that the snapshot draws on. The pool and
 * several managers are reached through static access, so pool counts are mostly compared with one
 * taken earlier in the same test.
 */
#include "game/battle/player_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/realtime/codec.h"
#include "game/battle/datameter.h"
#include "game/battle/network_transform_sync.h"
#include "game/battle/player_remote.h"
#include "game/foundation/configuration.h"
#include "game/foundation/pool_wrapper.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/social/comrades_manager.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/room_samples.h"

namespace {

namespace rt = engine::realtime;
using test::rooms::K;

constexpr int32_t kMe = 1;

// A room of that mode and seat count, as the join data carries it.
rt::Table JoinData(uint8_t mode, int16_t seats) {
    // Starts from complete sample settings and replaces two of them. The parameter types fix the
    // wire types, a byte for the mode and an int16 for the seats.
    rt::Table settings = test::rooms::ByteSettings();
    settings.Set(K(8), mode);
    settings.Set(K(10), seats);
    return rt::Table{{K(100), std::move(settings)}};
}

// Keys passed in info are kept, apart from 76 and 36, which are overwritten. This lets a test add
// one odd entry, such as the taunts below, to otherwise ordinary actor data.
rt::Table ActorData(int32_t userId, const std::string& name, rt::Table info = {}) {
    info.Set(K(76), int32_t{7});
    info.Set(K(36), false);
    return rt::Table{{K(242), name}, {K(241), userId}, {K(96), std::move(info)}};
}

// The yaw goes in under both 5 and 7. No stamp is set; the move test adds key 8 itself.
rt::Table At(float x, float y, float z, float yaw) {
    return rt::Table{{K(1), x}, {K(2), y}, {K(3), z}, {K(4), 0.0f}, {K(5), yaw}, {K(7), yaw}};
}

rt::Table AliveRow(int16_t team, float x) {
    return rt::Table{{K(239), team},
                     {K(101), true},
                     {K(237), At(x, 0, 0, 90)},
                     {K(100), int32_t{100}},
                     {K(99), int32_t{50}}};
}

class RosterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pool and the character templates must be ready before a roster is initialised,
        // because Init prewarms soldiers from them.
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        // Calls are recorded in order, so a test can compare the whole sequence and also notice a
        // call that should not have come.
        KXPlayerManager::HudSlot() = [this](HudCall c) { hud.push_back(c); };
        roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
    }

    // The join, then a snapshot of me and two others, actor 2 alive in team
    // 1; more snapshot keys from `extra`.
    void Join(uint8_t mode, rt::Table extra = {}) {
        roster->Init(JoinData(mode, 12));
        rt::Table snapshot{{K(97), kMe},
                           {K(98), ActorData(501, "me")},
                           {K(99), rt::Table{{int32_t{2}, ActorData(502, "two")},
                                             {int32_t{3}, ActorData(503, "three")}}},
                           {K(88), rt::Table{{K(88), rt::Table{{int32_t{2}, AliveRow(1, 5)}}}}},
                           {K(77), false},
                           {K(95), int64_t{1000}}};
        // Set runs after the basic keys are in place, so an entry in extra replaces the one above
        // it. The paused case relies on this to turn key 77 to true.
        for (const rt::TableEntry& e : extra)
            snapshot.Set(e.key, e.value);
        roster->SetGameState(snapshot);
    }
    // Counts the idle remote soldiers. The number drops by one when a player is built and rises by
    // one when he is given back, which is how the tests detect a lost soldier.
    int32_t Pooled() {
        return PoolWrapper::Instance()->CountInPool(GroupKey::Characters,
                                                    KXPlayerManager::kEnemyTemplate);
    }
    // Sends a server spawn with a fixed place and a fixed 20 under key 99. Only actor, team and
    // health vary, and the local player is spawned through the same event as the others.
    void Spawn(int32_t actor, int16_t team, int32_t health) {
        roster->OnBattleEvent(
            ZarvoEventCode::SpawnRequest, actor,
            rt::Table{
                {K(237), At(1, 2, 3, 45)}, {K(239), team}, {K(100), health}, {K(99), int32_t{20}}});
    }

    test::FreshEngine fresh;
    // The runtime is given the clock's address, so the clock has to be declared before it.
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    KXPlayerManager* roster = nullptr;
    std::vector<HudCall> hud;
};

TEST_F(RosterTest, JoinPrewarmsThePoolAndTheSnapshotBuildsTheLocalAndTheRemotePlayers) {
    // The 40 seats asked for are more than the cap, so a pool filled straight from the room data
    // would fail the next check.
    roster->Init(JoinData(1, 40));
    // The server's seat count is held to the largest map's.
    EXPECT_EQ(Pooled(), KXPlayerManager::kMaxMapPlayers);
    Join(2);
    ASSERT_EQ(roster->Players().size(), 3u);
    CombatPlayer* me = roster->LocalPlayer();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->playerID, kMe);
    // The snapshot creates the local player without a team, and -1 stands for that until his spawn
    // arrives.
    EXPECT_EQ(me->Team(), -1);
    EXPECT_TRUE(me->IsDead());
    EXPECT_TRUE(me->PlayerIsLocal());
    EXPECT_NE(me->networkTransformSender(), nullptr);

    CombatPlayer* two = roster->Player(2);
    ASSERT_NE(two, nullptr);
    EXPECT_FALSE(two->IsDead());
    EXPECT_EQ(two->Team(), 1);
    // A snapshot spawn brings 100 whatever the row says, and no shield.
    EXPECT_EQ(two->Health(), 100);
    EXPECT_FALSE(two->ResurrectShieldRunning());
    EXPECT_EQ(two->transform()->position().x, 5.0f);
    EXPECT_TRUE(two->networkTransformReceiver()->Receiving());

    CombatPlayer* three = roster->Player(3);
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(three->IsDead());
    EXPECT_EQ(three->transform()->position(), KXPlayerManager::kParking);
    // The lookup goes by the user id 503 from the actor data, not by the actor number 3. An
    // unknown id gives null.
    EXPECT_EQ(roster->GetPlayerByAuthID(503), three);
    EXPECT_EQ(roster->GetPlayerByAuthID(999), nullptr);
    // The local player has not spawned: he enters play at his spawn, not
    // here (in play while dead he would count down a respawn).
    EXPECT_TRUE(hud.empty());
    // Other players in the snapshot are entered among the last battle's friends by user id, and
    // the local player's own 501 must stay out.
    EXPECT_TRUE(ComradesManager::Instance()->LastBattleFriendsManager().Contain(502));
    EXPECT_FALSE(ComradesManager::Instance()->LastBattleFriendsManager().Contain(501));
}

TEST_F(RosterTest, SnapshotKeysDecideDeathPlayAndWhoIsCreated) {
    struct Case {
        const char* name;
        rt::Table extra;
        bool twoAlive;
        std::vector<HudCall> hud;
    };
    // Animation entry for actor 2: key 58 holds the time and key 60 the state. State 1 is the one
    // that shows up as crouching in the check below.
    const rt::Table animation{{int32_t{2}, rt::Table{{K(58), int64_t{900}}, {K(60), uint8_t{1}}}}};
    std::vector<Case> cases;
    // No play before the local player's own spawn.
    cases.push_back({"plain", rt::Table{{K(57), animation}}, true, {}});
    cases.push_back(
        {"paused", rt::Table{{K(77), true}, {K(57), animation}}, false, {HudCall::TimeOver}});
    cases.push_back({"zombie state", rt::Table{{K(51), rt::Table{}}}, true, {}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        hud.clear();
        // The old roster is destroyed at once, so its remote soldiers are back in the pool before
        // the next roster takes its own.
        engine::DestroyImmediate(roster->gameObject());
        roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
        Join(2, c.extra);
        CombatPlayer* two = roster->Player(2);
        ASSERT_NE(two, nullptr);
        // Actor 2 has the same alive row in each case, so the paused snapshot alone makes him
        // dead.
        EXPECT_EQ(!two->IsDead(), c.twoAlive);
        EXPECT_TRUE(roster->LocalPlayer()->IsDead());
        EXPECT_EQ(hud, c.hud);
        // Animation states apply only outside a pause.
        EXPECT_EQ(two->playerRemote()->CrouchStatus(), c.extra.Contains(K(57)) && c.twoAlive);
    }

    hud.clear();
    engine::DestroyImmediate(roster->gameObject());
    roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
    roster->Init(JoinData(2, 12));
    // This snapshot has neither the local actor number nor his data, keys 97 and 98. Nothing is
    // built from it, not even the listed actor 2.
    roster->SetGameState(rt::Table{{K(99), rt::Table{{int32_t{2}, ActorData(502, "two")}}},
                                   {K(77), false},
                                   {K(95), int64_t{0}}});
    EXPECT_TRUE(roster->Players().empty());
    EXPECT_EQ(roster->LocalPlayer(), nullptr);
}

TEST_F(RosterTest, ServerSpawnsDifferForTheLocalAndARemotePlayerAndMarkEnemies) {
    struct Case {
        uint8_t mode;
        int16_t myTeam;
        bool sameTeamEnemy;
    };
    // In mode 1 a player with the same team number is still an enemy; in mode 2 he is not.
    for (const Case c : {Case{1, 0, true}, Case{2, 1, false}}) {
        SCOPED_TRACE(int(c.mode));
        engine::DestroyImmediate(roster->gameObject());
        roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
        int ready = 0;
        // Subscribed before the join, so a ready signal sent too early, by the snapshot or by the
        // remote spawn, would be counted and make the total wrong.
        auto sub = roster->OnGameReady.Subscribe([&] { ++ready; });
        Join(c.mode);
        CombatPlayer* three = roster->Player(3);
        // The event carries 55 health and 20 energy, but a remote player starts at 100 of both.
        // The local spawn further down takes its values from the event: 80 and 20.
        Spawn(3, c.myTeam, 55);
        EXPECT_FALSE(three->IsDead());
        EXPECT_EQ(three->Health(), 100);
        EXPECT_EQ(three->Energy(), 100);
        EXPECT_TRUE(three->ResurrectShieldRunning());
        EXPECT_TRUE(three->playerRemote()->ResurrectShieldState());
        // Before the local player has a team nobody is marked.
        EXPECT_FALSE(three->playerRemote()->IsEnemy());
        EXPECT_FALSE(roster->IsInit());

        Spawn(kMe, c.myTeam, 80);
        CombatPlayer* me = roster->LocalPlayer();
        EXPECT_FALSE(me->IsDead());
        EXPECT_EQ(me->Health(), 80);
        EXPECT_EQ(me->Energy(), 20);
        EXPECT_TRUE(me->networkTransformSender()->Sending());
        EXPECT_TRUE(roster->IsInit());
        EXPECT_EQ(ready, 1);
        // Player 3 spawned first and was unmarked. The local spawn has to go back over the players
        // already in play and mark them now that there is a team to compare with.
        EXPECT_EQ(three->playerRemote()->IsEnemy(), c.sameTeamEnemy);
        EXPECT_EQ(three->IsEnemy(), c.sameTeamEnemy);
        auto* capsule = three->transform()
                            ->Find("Capsule")
                            ->gameObject()
                            ->GetComponent<engine::CapsuleCollider>();
        // The capsule collider follows the enemy mark, so it is switched off on a teammate.
        EXPECT_EQ(capsule->enabled(), c.sameTeamEnemy);
        // Actor 2 plays in team 1, against the local player in team
        // deathmatch only when the local player is in team 2.
        EXPECT_EQ(roster->Player(2)->playerRemote()->IsEnemy(), c.mode == 1);

        // The shield hides after the respawn delay.
        Configuration::SetRespawnDelay(1);
        // The loop steps the runtime until the shield has ended. The assertion stops the test if
        // it never does, since the check after it would mean nothing.
        ASSERT_TRUE(runtime.RunUntil([&] { return !three->ResurrectShieldRunning(); }));
        EXPECT_FALSE(three->playerRemote()->ResurrectShieldState());
    }
}

TEST_F(RosterTest, ALeavingPlayerGoesBackToThePoolAndBadActorDataLosesNoSoldier) {
    Join(2);
    const int32_t pooled = Pooled();
    std::vector<std::string> removed;
    // The handler reads the name during the signal, so the player must still be whole when he is
    // announced as removed, before his soldier is cleared for the pool.
    auto sub =
        roster->OnPlayerRemove.Subscribe([&](CombatPlayer* p) { removed.push_back(p->Name()); });
    roster->OnBattleEvent(ZarvoEventCode::ActorLeft, 2, rt::Table{});
    EXPECT_EQ(removed, std::vector<std::string>{"two"});
    EXPECT_EQ(roster->Player(2), nullptr);
    EXPECT_EQ(Pooled(), pooled + 1);
    // Actor 9 was never listed. His leaving must neither raise the signal nor put an extra soldier
    // in the pool.
    roster->OnBattleEvent(ZarvoEventCode::ActorLeft, 9, rt::Table{});
    EXPECT_EQ(removed.size(), 1u);

    // A taunt table with an absent entry fails that player only; its soldier
    // is not lost.
    rt::Table taunts{{int32_t{0}, rt::Value()}};
    roster->OnBattleEvent(ZarvoEventCode::PlayerDataReady, 4,
                          ActorData(504, "four", rt::Table{{K(106), taunts}}));
    EXPECT_EQ(roster->Player(4), nullptr);
    EXPECT_EQ(Pooled(), pooled + 1);
    // The next player takes the pooled soldier, without a left-over record.
    roster->OnBattleEvent(ZarvoEventCode::PlayerDataReady, 5, ActorData(505, "five"));
    ASSERT_NE(roster->Player(5), nullptr);
    // Actor 2's soldier had raised the count to pooled + 1, and player 5 takes one, so it is back
    // at the starting number.
    EXPECT_EQ(Pooled(), pooled);
    // A reused soldier must not keep the CombatPlayer of its earlier use, or a component lookup
    // could find the wrong record.
    EXPECT_EQ(roster->Player(5)->gameObject()->GetComponents<CombatPlayer>().size(), 1u);

    // A second announcement of a listed actor pools its earlier soldier.
    engine::GameObject* first = roster->Player(5)->gameObject();
    roster->OnBattleEvent(ZarvoEventCode::PlayerDataReady, 5, ActorData(505, "five"));
    EXPECT_EQ(removed.back(), "five");
    // The replacement gets a different object from the one just given up. The list still holds
    // three players: the local one, 3 and the new 5.
    EXPECT_NE(roster->Player(5)->gameObject(), first);
    EXPECT_EQ(roster->Players().size(), 3u);

    // The roster's end pools every remote player.
    const int32_t before = Pooled();
    engine::DestroyImmediate(roster->gameObject());
    // Players 3 and 5 are remote and go back, which makes two. The local player is not counted
    // among the enemy soldiers.
    EXPECT_EQ(Pooled(), before + 2);
    EXPECT_EQ(PlayerManager::Instance(), nullptr);
}

TEST_F(RosterTest, MovesAndAnimationsOfARemotePlayerReachItsReceiver) {
    Join(2);
    CombatPlayer* two = roster->Player(2);
    NetworkTransformReceiver* receiver = two->networkTransformReceiver();
    // A complete move needs the position plus the int64 stamp under key 8. Key 81 carries the ping
    // value 60, which is shown as 60 - 20 = 40.
    rt::Table move = At(7, 0, 1, 10);
    move.Set(K(8), int64_t{1200});
    move.Set(K(81), int16_t{60});
    Datameter::enabled = true;
    roster->OnBattleEvent(ZarvoEventCode::Move, 2, move);
    EXPECT_EQ(receiver->Interpolation().StatesCount(), 1);
    // The player shows its score row's ping: the value less 20.
    EXPECT_EQ(two->Ping, 40);
    ASSERT_NE(roster->GameScore()->GetScore(502), nullptr);
    EXPECT_EQ(roster->GameScore()->GetScore(502)->Ping(), 40);
    // The traffic meter counts the move and its size.
    EXPECT_EQ(Datameter::MovementCounter, 1);
    EXPECT_EQ(Datameter::MovementSizeCounter, static_cast<float>(rt::EncodedSize(rt::Value(move))));
    // An unreadable move and the local player's own are dropped.
    roster->OnBattleEvent(ZarvoEventCode::Move, 2, rt::Table{{K(1), int32_t{1}}});
    roster->OnBattleEvent(ZarvoEventCode::Move, kMe, move);
    EXPECT_EQ(receiver->Interpolation().StatesCount(), 1);

    roster->OnBattleEvent(ZarvoEventCode::AnimationEvent, 2,
                          rt::Table{{K(58), int64_t{1200}}, {K(60), uint8_t{7}}});
    ASSERT_NE(receiver->Interpolation().AnimationStateAt(2000), nullptr);
    EXPECT_EQ(receiver->Interpolation().AnimationStateAt(2000)->State, 7);
    // Without its time under key 58 an animation event can't be placed in the playback, so null
    // comes back.
    EXPECT_EQ(roster->ProcessAnimationEvent(2, rt::Table{{K(60), uint8_t{1}}}), nullptr);
}

TEST_F(RosterTest, MapControlPointsAreScannedUpToFiveAndHiddenOutsideTheirMode) {
    // Builds the layout the scan expects under the roster: finish4, then numbered holders, each
    // with a ControlPoint and a ControlPointAura. Six are made so that one lies beyond the limit
    // of five.
    engine::GameObject* finish = engine::GameObject::Create("finish4", roster->transform());
    std::vector<engine::GameObject*> points;
    for (int i = 1; i <= 6; ++i) {
        auto* holder =
            engine::GameObject::Create("ControlPoint" + std::to_string(i), finish->transform());
        points.push_back(engine::GameObject::Create("ControlPoint", holder->transform()));
        engine::GameObject::Create("ControlPointAura", holder->transform());
    }
    roster->Init(JoinData(8, 12));
    EXPECT_EQ(roster->ControlPointCount(), 5);
    EXPECT_TRUE(points[0]->activeSelf());
    roster->Init(JoinData(2, 12));
    // The second Init scans the same map again. The count stays at five, so earlier finds are not
    // added up, and the points are still counted in a mode that hides them.
    EXPECT_EQ(roster->ControlPointCount(), 5);
    EXPECT_FALSE(points[0]->activeSelf());
    EXPECT_FALSE(
        points[0]->transform()->parent()->Find("ControlPointAura")->gameObject()->activeSelf());
    // The sixth point was never taken into the list, so hiding the others leaves it active.
    EXPECT_TRUE(points[5]->activeSelf());
}

}  // namespace
