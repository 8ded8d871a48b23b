// The spectator cameras of a battle: who may be watched per game mode and
// HUD state, stepping with wrap-around, the overview camera when nobody is
// left, and an index left behind by a shrinking list.

#include "game/soldier/cameras/specator_camera_controller.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/game/soldier/soldier_scene.h"

namespace {

namespace rt = engine::realtime;
using test::rooms::K;
constexpr double kFrame = 1.0 / 60.0;
constexpr int32_t kMe = 1;

rt::Table ActorData(int32_t userId, const std::string& name) {
    return rt::Table{
        {K(242), name}, {K(241), userId}, {K(96), test::BattleParameters(test::Movement{})}};
}

class SpecatorCameraControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::SetResolution(1280, 720, true);
        data.Write("Sounds/OldBattleEventSounds/_assets.json",
                   R"({"audio": {"FallDown": {"length": 0.5}}})");
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        SoldierServices::Install();
        SpecatorCameraController::HudStateSlot() = [this] { return hudState; };
        roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
        area = engine::GameObject::Create(std::string(KXPlayerManager::kAreaCamera));
        area->SetActive(false);
        roster->SetAreaCamera(area);
    }

    // Me in team 1 and actors 2 (team 1), 3 (team 2) and 4 (team 1), all
    // spawned, then me dead.
    void Join(uint8_t mode) {
        rt::Table settings = test::rooms::ByteSettings();
        settings.Set(K(8), mode);
        roster->Init(rt::Table{{K(100), std::move(settings)}});
        roster->SetGameState(rt::Table{{K(97), kMe},
                                       {K(98), ActorData(501, "me")},
                                       {K(99), rt::Table{{int32_t{2}, ActorData(502, "two")},
                                                         {int32_t{3}, ActorData(503, "three")},
                                                         {int32_t{4}, ActorData(504, "four")}}},
                                       {K(77), false},
                                       {K(95), int64_t{1000}}});
        for (auto [actor, team] : {std::pair{kMe, 1}, {2, 1}, {3, 2}, {4, 1}})
            Spawn(actor, static_cast<int16_t>(team));
        runtime.Step(kFrame);
        roster->LocalPlayer()->Kill();
        spectator = SpecatorCameraController::Of(roster);
        ASSERT_NE(spectator, nullptr);
    }
    void Spawn(int32_t actor, int16_t team) {
        rt::Table where{{K(1), 3.0f * static_cast<float>(actor)},
                        {K(2), 0.1f},
                        {K(3), 0.0f},
                        {K(4), 0.0f},
                        {K(5), 0.0f},
                        {K(7), 0.0f}};
        roster->OnBattleEvent(ZarvoEventCode::SpawnRequest, actor,
                              rt::Table{{K(237), std::move(where)},
                                        {K(239), team},
                                        {K(100), int32_t{100}},
                                        {K(99), int32_t{20}}});
    }
    std::set<int32_t> Listed() {
        spectator->currentSpecatePlayer();
        std::set<int32_t> actors;
        for (const auto& p : spectator->PlayersForSpec())
            actors.insert(p->playerID);
        return actors;
    }
    CombatPlayer* Player(int32_t actor) { return roster->Player(actor); }
    // The actor whose third-person camera is in use.
    int32_t Watched() {
        for (const auto& [actor, p] : roster->Players())
            if (p && p->playerRemote()->TPSCamera.Get() == spectator->CurrentCamera())
                return actor;
        return -1;
    }

    test::FreshEngine fresh;
    test::DataFolder data;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    KXPlayerManager* roster = nullptr;
    engine::GameObject* area = nullptr;
    SpecatorCameraController* spectator = nullptr;
    int32_t hudState = 0;
};

struct ListCase {
    uint8_t mode;
    int32_t hudState;
    std::set<int32_t> listed;
    bool onlySelfTeam;
};

class SpecatorListTest : public SpecatorCameraControllerTest,
                         public ::testing::WithParamInterface<ListCase> {};

// Actor 3 is a zombie in every case.
TEST_P(SpecatorListTest, TheWatchableSoldiersFollowTheModeAndTheHudState) {
    const ListCase& c = GetParam();
    hudState = c.hudState;
    Join(c.mode);
    for (int32_t actor : {kMe, 2, 4})
        Player(actor)->UnsetZomie();
    Player(3)->SetZomie();
    EXPECT_EQ(Listed(), c.listed);
    EXPECT_EQ(spectator->isSpecateOnlySelfTeam, c.onlySelfTeam);
}

INSTANTIATE_TEST_SUITE_P(
    ModesAndHudStates, SpecatorListTest,
    ::testing::Values(ListCase{2, 0, {2, 4}, true},      // team mode: living team mates
                      ListCase{1, 0, {2, 3, 4}, false},  // deathmatch: all living but me
                      ListCase{64, 8, {2, 4}, false},    // zombie room, dead player: humans
                      ListCase{64, 7, {3}, false},       // dead zombie: the zombies
                      ListCase{64, 0, {}, false}));      // other state: as it was, empty

TEST_F(SpecatorCameraControllerTest, StepsWrapBothWaysAndAnEmptyListShowsTheOverviewIfAllowed) {
    Join(1);
    ASSERT_EQ(Listed(), (std::set<int32_t>{2, 3, 4}));
    // The index starts at 0, so the first step watches the second listed.
    spectator->NextCamera(true);
    EXPECT_EQ(Watched(), 3);
    EXPECT_TRUE(spectator->IsPlayerSpectated(Player(3)));
    EXPECT_TRUE(spectator->CurrentCamera()->activeSelf());
    EXPECT_EQ(roster->FreeCamera(), spectator->CurrentCamera());
    spectator->NextCamera(true);
    EXPECT_EQ(Watched(), 4);
    spectator->NextCamera(true);
    EXPECT_EQ(Watched(), 2);  // from the last to the first
    spectator->PreviousCamera(true);
    EXPECT_EQ(Watched(), 4);  // from the first to the last
    EXPECT_FALSE(Player(2)->playerRemote()->TPSCamera->activeSelf());

    // One left: both arrows stay on it.
    Player(3)->Kill();
    Player(4)->Kill();
    spectator->PreviousCamera(true);
    EXPECT_EQ(Watched(), 2);
    spectator->NextCamera(true);
    EXPECT_EQ(Watched(), 2);

    // Nobody left: the overview camera only when allowed.
    Player(2)->Kill();
    spectator->NextCamera(false);
    EXPECT_FALSE(area->activeSelf());
    spectator->NextCamera(true);
    EXPECT_TRUE(area->activeSelf());
}

TEST_F(SpecatorCameraControllerTest,
       AWatchedSoldierThatDiesHandsOverAndAShrunkListKeepsTheIndexIn) {
    Join(1);
    spectator->NextCamera(true);
    spectator->NextCamera(true);
    ASSERT_EQ(Watched(), 4);  // the last of three
    Player(4)->Kill();
    spectator->CheckCurrentSpetatorAgent();
    // The list is now {2, 3}; the index past its end counts as its last.
    EXPECT_EQ(Watched(), 2);
    EXPECT_LT(spectator->currentSpecatorCameraIndex, 2);

    spectator->NextCamera(true);
    ASSERT_EQ(Watched(), 3);
    Player(3)->Kill();
    spectator->PreviousCamera(true);
    EXPECT_EQ(Watched(), 2);
    EXPECT_EQ(spectator->currentSpecatorCameraIndex, 0);
}

TEST_F(SpecatorCameraControllerTest, TheLocalPlayersRespawnSwitchesOffTheWatchedCameras) {
    Join(1);
    spectator->NextCamera(true);
    engine::GameObject* watched = spectator->CurrentCamera();
    ASSERT_NE(watched, nullptr);
    ASSERT_TRUE(watched->activeSelf());
    Spawn(kMe, 1);
    EXPECT_FALSE(roster->LocalPlayer()->IsDead());
    for (int32_t actor : {2, 3, 4})
        EXPECT_FALSE(Player(actor)->playerRemote()->TPSCamera->activeSelf()) << actor;
}

}  // namespace
