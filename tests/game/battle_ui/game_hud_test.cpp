// The local player's battle state as the roster drives it: entering play,
// the death countdown by the respawn delay, the round's end, the zombie
// round's codes.

#include "game/battle_ui/game_hud.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/battle/combat_player.h"
#include "game/foundation/configuration.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using State = GameHUD::GameState;
using Change = std::pair<State, State>;

class GameHudTest : public test::BattleUiTest {
protected:
    std::vector<Change> changes;
    engine::Subscription recording;
    int spawns = 0;
    engine::Subscription spawnCount;

    void Record() {
        recording = hud->OnChangeState.Subscribe(
            [this](State from, State to) { changes.emplace_back(from, to); });
        spawnCount = hud->OnSpawn.Subscribe([this] { ++spawns; });
    }
    // Alive in team 0, in play.
    void Alive() {
        SpawnMe(0);
        ASSERT_EQ(hud->PlayerState(), State::Play);
    }
};

TEST_F(GameHudTest, TheJoinSnapshotLeavesANewcomerOutOfPlayUntilHisFirstSpawn) {
    EnterRoom(2);
    // The room's parameters set the delay once the roster has its player;
    // before that it is the state machine's own.
    EXPECT_EQ(hud->RespawnDelay(), static_cast<float>(Configuration::RespawnNormal()));
    // The local player has not spawned yet: the snapshot does not enter
    // play, so the health check finds no death to count down.
    EXPECT_EQ(hud->PlayerState(), State::Load);
    Record();
    hud->UpdateHealth();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(hud->CurrentRespawnDelay(), 0.0f);
    // His first spawn is play, with its spawn event.
    SpawnMe(1);
    EXPECT_EQ(hud->PlayerState(), State::Play);
    EXPECT_EQ(spawns, 1);
    EXPECT_FALSE(GameHUD::CursorVisible());
}

TEST_F(GameHudTest, ReadyComesAfterTheDelayOnTheFrameClockUnlessTheRoundEnded) {
    struct Case {
        const char* name;
        bool premium;
        float delay;
    };
    const Case cases[] = {{"premium", true, 5.0f}, {"normal", false, 10.0f}};
    EnterRoom(2);
    // The room's own parameters, as the defaults give them.
    Configuration::SetRespawnPremim(5);
    Configuration::SetRespawnNormal(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Alive();
        hud->SetRespawnDelay(c.premium);
        roster->KillMe(false, nullptr, glm::vec3(0));
        ASSERT_EQ(hud->PlayerState(), State::Dead);
        const double died = engine::Time::time();
        ASSERT_TRUE(Until([&] { return hud->PlayerState() == State::DeadReady; }));
        const double waited = engine::Time::time() - died;
        EXPECT_GE(waited, c.delay - 0.001);
        EXPECT_LT(waited, c.delay + 0.05);
        EXPECT_EQ(hud->CurrentRespawnDelay(), 0.0f);
    }
    // The round ends during the countdown: it runs out, the state stays.
    Alive();
    roster->KillMe(false, nullptr, glm::vec3(0));
    hud->TimeOver();
    ASSERT_TRUE(Until([&] { return hud->CurrentRespawnDelay() == 0.0f; }));
    runtime.RunFrames(2);
    EXPECT_EQ(hud->PlayerState(), State::TimeOver);
}

TEST_F(GameHudTest, PlayEntersOnlyFromTheReadyStatesAndAlwaysHidesTheCursor) {
    const std::pair<State, bool> cases[] = {
        {State::Load, true},
        {State::DeadReady, true},
        {State::TimeOverReady, true},
        {State::Zombie_Waiting_Players, true},
        {State::Dead, false},
        {State::TimeOver, false},
        {State::Zombie_Dead_Player, false},
    };
    EnterRoom(2);
    Record();
    for (const auto& [from, enters] : cases) {
        SCOPED_TRACE(static_cast<int>(from));
        hud->SetPlayerState(from);
        GameHUD::HideOrShowCursor(true);
        const int before = spawns;
        hud->Play();
        EXPECT_EQ(hud->PlayerState(), enters ? State::Play : from);
        EXPECT_EQ(spawns, before + (enters ? 1 : 0));
        EXPECT_FALSE(GameHUD::CursorVisible());
    }
}

TEST_F(GameHudTest, ANewRoundAfterTimeOverIsReadyAndInZombieRoomsWaitsForPlayers) {
    EnterRoom(2);
    Record();
    hud->SetTimeOverReadyState();  // only from TimeOver
    EXPECT_TRUE(changes.empty());
    hud->TimeOver();
    hud->SetTimeOverReadyState();
    // From the join's Load (no play before the first spawn).
    EXPECT_EQ(changes, (std::vector<Change>{{State::Load, State::TimeOver},
                                            {State::TimeOver, State::TimeOverReady}}));
}

TEST_F(GameHudTest, ZombieCodesMoveTheStateByTheirTable) {
    struct Case {
        const char* name;
        State from;
        ZombieMode code;
        bool alive;
        int16_t team;
        State to;
    };
    const Case cases[] = {
        {"pause ends the round", State::Play, ZombieMode::Pause, true, 0, State::TimeOver},
        {"waiting for players", State::TimeOverReady, ZombieMode::WaitForPlayers, false, 0,
         State::Zombie_Waiting_Players},
        {"infection from waiting", State::Zombie_Waiting_Players, ZombieMode::BossInfection, true,
         2, State::Zombie_Boss_Infection},
        {"infection from play", State::Play, ZombieMode::BossInfection, true, 2,
         State::Zombie_Boss_Infection},
        {"infection while dead", State::Zombie_Dead_Player, ZombieMode::BossInfection, false, 2,
         State::Zombie_Dead_Player},
        {"main, alive", State::Zombie_Boss_Infection, ZombieMode::Main, true, 2, State::Play},
        {"main, dead zombie", State::Play, ZombieMode::Main, false, 1, State::Zombie_Dead_Zombie},
        {"main, dead human", State::Play, ZombieMode::Main, false, 2, State::Zombie_Dead_Player},
        {"before spawn", State::Play, ZombieMode::BeforeSpawn, true, 2, State::Play},
        {"end", State::Play, ZombieMode::End, true, 2, State::Zombie_Game_End},
    };
    EnterRoom(64, true);
    Record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.alive)
            SpawnMe(c.team);
        else
            roster->KillMe(true, nullptr, glm::vec3(0));
        roster->LocalPlayer()->SetTeam(c.team);
        hud->SetPlayerState(c.from);
        const int before = spawns;
        changes.clear();
        hud->SetZombieMode(c.code);
        EXPECT_EQ(hud->PlayerState(), c.to);
        // A state kept raises nothing; Main enters play without a spawn.
        EXPECT_EQ(changes.size(), c.from == c.to ? 0u : 1u);
        EXPECT_EQ(spawns, before);
    }
    // In a zombie room the new round waits for players at once, and a death
    // check counts nothing down.
    hud->SetPlayerState(State::TimeOver);
    changes.clear();
    hud->SetTimeOverReadyState();
    EXPECT_EQ(changes,
              (std::vector<Change>{{State::TimeOver, State::TimeOverReady},
                                   {State::TimeOverReady, State::Zombie_Waiting_Players}}));
    SpawnMe(2);
    hud->SetPlayerState(State::Play);
    roster->KillMe(false, nullptr, glm::vec3(0));
    EXPECT_EQ(hud->PlayerState(), State::Zombie_Dead_Player);
    EXPECT_EQ(hud->CurrentRespawnDelay(), 0.0f);
}

}  // namespace

namespace {

TEST(GameHudAloneTest, StartsInLoadWithAnElevenSecondDelay) {
    test::FreshEngine fresh;
    auto* hud = engine::GameObject::Create("Hud")->AddComponent<GameHUD>();
    EXPECT_EQ(GameHUD::Instance(), hud);
    EXPECT_EQ(hud->PlayerState(), GameHUD::GameState::Load);
    EXPECT_EQ(hud->RespawnDelay(), 11.0f);
    // The tutorial's battles always wait 5 s.
    GameHUD::TutorialActiveSlot() = [] { return true; };
    hud->SetRespawnDelay(false);
    EXPECT_EQ(hud->RespawnDelay(), 5.0f);
}

}  // namespace
