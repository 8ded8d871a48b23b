// Team gates in a real battle: the program's quick battle of team
// deathmatch on a map with a gate in front of each team's base, the map's
// walls as the program builds them, and the local soldier walked by a
// finger on the HUD's joystick as a player walks him. His own team's gate
// opens at the first passes after he comes near and he walks through it; the
// other team's gate stays shut however long he pushes against it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "apps/client/autopilot.h"
#include "apps/client/client_console.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/maps/map_data.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_camera.h"
#include "game/battle/gates.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_left_joystick.h"
#include "game/battle_ui/hud_manager.h"
#include "game/scenes/map_scenes.h"
#include "tests/support/battle_road.h"

namespace {

constexpr const char* kMap = "CapeTown_02";
constexpr int32_t kFinger = 7;

// One finger on the HUD's movement joystick, pushed towards a point of the
// ground in the frame of the camera the player looks through.
class StickWalker {
public:
    ~StickWalker() { Lift(); }

    // False while the HUD or the camera is not there to walk with.
    bool Towards(CombatPlayer& me, const glm::vec3& point) {
        GameUI::GameUIManager* root = GameUI::GameUIManager::Instance();
        GameUI::HUDManager* shown = root ? root->HUD() : nullptr;
        GameUI::HUDController* ctrl = shown ? shown->Controller() : nullptr;
        GameUI::HUD::HUDLeftJoystick* stick = ctrl ? ctrl->_leftjoystick.Get() : nullptr;
        engine::GameObject* eyes = me.Camera();
        if (!stick || !eyes || me.IsDead()) {
            Lift();
            return false;
        }
        glm::vec3 forward = eyes->transform()->forward();
        forward.y = 0;
        glm::vec3 to = point - me.transform()->position();
        to.y = 0;
        if (glm::length(forward) < 1e-3f || glm::length(to) < 1e-3f)
            return true;
        forward = glm::normalize(forward);
        to = glm::normalize(to);
        const glm::vec3 right{forward.z, 0, -forward.x};
        const glm::vec2 centre = stick->GetScreenPos();
        const float radius = std::sqrt(stick->GetScreenRadius());
        const glm::vec2 at =
            centre + glm::vec2{glm::dot(to, right), glm::dot(to, forward)} * radius * 0.95f;
        if (!down_) {
            engine::Input::InjectTouch(kFinger, engine::TouchPhase::Began, centre);
            engine::ui::UICamera::Press(centre, kFinger);
            down_ = true;
            at_ = centre;
        } else if (at != at_) {
            engine::Input::InjectTouch(kFinger, engine::TouchPhase::Moved, at);
            engine::ui::UICamera::Move(at, kFinger);
            at_ = at;
        }
        return true;
    }

    void Lift() {
        if (!down_)
            return;
        engine::Input::InjectTouch(kFinger, engine::TouchPhase::Ended, at_);
        engine::ui::UICamera::Release(at_, kFinger);
        down_ = false;
    }

private:
    bool down_ = false;
    glm::vec2 at_{0.0f};
};

// Whether the scan sees the point near the door: in its approach box and
// within its touch distance of the leaf's box.
bool NearDoor(const AutomaticDoor& door, const glm::vec3& at) {
    const glm::vec3 closest =
        glm::clamp(at, door.InitialBounds().min(), door.InitialBounds().max());
    return door.isinCheck(at) && glm::distance(at, closest) < door.touchDistance;
}

class TeamGatesTest : public ::testing::TestWithParam<int32_t> {
protected:
    static test::BattleRoad::Options RoadOptions() {
        test::BattleRoad::Options options;
        options.map = kMap;
        options.mode = MapMode::MODE::TEAM_DEATHMATCH;
        options.players = 2;
        options.speed = 5;
        // One round for the whole walk: a new round puts him back at his base.
        options.roundMinutes = 15;
        return options;
    }

    void SetUp() override {
        ASSERT_TRUE(road.Started()) << road.Error();
        // The map's scene as the program builds it: its walls, its doors left
        // to the roster.
        engine::Scenes::Register(kMap, [] { game::scenes::BuildMapScene(kMap); });
        ASSERT_TRUE(road.ToMenu()) << engine::Scenes::ActiveSceneName();
        // The road's quick battle, alive in it; the map takes no room of two
        // for its bots, so the room is ours alone.
        MyRoomSetting setting(0, "");
        setting.SetGameMode(MapMode::MODE::TEAM_DEATHMATCH);
        if (auto map = MapList::Instance()->GetMap(kMap))
            setting.SetMap(map);
        setting.SetMaxPlayers(2);
        setting.SetTimeLimit(10);
        connector = std::make_shared<RoomConnectionTactics::RoomFastConnector>();
        connector->Connect(setting);
        ASSERT_TRUE(road.Until(
            [&] {
                KXPlayerManager* roster = PlayerManager::Instance();
                if (!roster || !BattleNetworkManager::Instance() || !roster->LocalPlayer())
                    return false;
                Answer();
                return !roster->LocalPlayer()->IsDead() && Playing();
            },
            std::chrono::seconds(120)))
            << engine::Scenes::ActiveSceneName();
        roster = PlayerManager::Instance();
        me = roster->LocalPlayer();
        ASSERT_EQ(me->Team(), GetParam());
        // Nobody else: no other soldier opens a gate.
        ASSERT_EQ(roster->Players().size(), 1u);
        ASSERT_NE(roster->Gates(), nullptr);
        for (const auto& [id, ref] : roster->Gates()->Gates()) {
            AutomaticDoor* door = ref.Get();
            ASSERT_NE(door, nullptr);
            if (door->Team == me->Team())
                own = door;
            else if (door->Team != 0)
                theirs = door;
        }
        ASSERT_NE(own, nullptr);
        ASSERT_NE(theirs, nullptr);
        // The bases lie at either end of the map along z; ours is the side
        // our soldier spawned on.
        home = me->transform()->position().z < 0 ? -1.0f : 1.0f;
    }

    // The battle's popups as a player answers them, on the test's team.
    void Answer() { road.AnswerPopups(static_cast<int16_t>(GetParam())); }

    // The HUD takes the player's fingers.
    static bool Playing() {
        GameHUD* hud = GameHUD::Instance();
        GameUI::GameUIManager* root = GameUI::GameUIManager::Instance();
        return hud && root && hud->PlayerState() == GameHUD::GameState::Play &&
               !root->IsControllsBlocked();
    }

    // Walks the soldier through the points in turn, each reached within
    // `within` horizontally; `each` runs after every frame and may stop the
    // walk by returning true. False when the walk took longer than `limit`.
    bool Walk(const std::vector<glm::vec3>& points, const std::function<bool()>& each = {},
              std::chrono::seconds limit = std::chrono::seconds(120), float within = 1.5f) {
        size_t next = 0;
        return road.Until(
            [&] {
                if (each && each())
                    return true;
                const glm::vec3 at = me->transform()->position();
                while (next < points.size() &&
                       glm::length(glm::vec2(points[next].x - at.x, points[next].z - at.z)) <
                           within)
                    ++next;
                if (next == points.size()) {
                    walker.Lift();
                    return true;
                }
                Answer();
                walker.Towards(*me, points[next]);
                return false;
            },
            limit);
    }

    // A point of the map mirrored to our side: the map is laid out for the
    // team whose base lies at negative z.
    glm::vec3 Ours(float x, float z) const { return {x, 0.5f, -home * z}; }

    void TearDown() override { EXPECT_EQ(roster ? roster->Players().size() : 1u, 1u); }

    test::BattleRoad road{RoadOptions()};
    std::shared_ptr<RoomConnectionTactics::RoomFastConnector> connector;
    StickWalker walker;
    KXPlayerManager* roster = nullptr;
    CombatPlayer* me = nullptr;
    AutomaticDoor* own = nullptr;
    AutomaticDoor* theirs = nullptr;
    float home = -1;
};

TEST_P(TeamGatesTest, TheLocalSoldiersOwnGateOpensForHimAndTheOtherTeamsStaysShut) {
    GatesController& passes = roster->Gates()->emulator();
    const float ownPlane = own->InitialBounds().center.z;
    const float theirPlane = theirs->InitialBounds().center.z;
    EXPECT_EQ(own->currentState(), DoorState::Close);
    EXPECT_EQ(theirs->currentState(), DoorState::Close);

    // Up to our gate, through it, and on into the middle of the map.
    std::optional<int64_t> passWhenNear;
    int passesSinceNear = 0;
    int64_t lastPass = passes.lastScanTime;
    bool openedInTime = false;
    ASSERT_TRUE(Walk({Ours(0, -86), Ours(0, -74), Ours(0, -68)},
                     [&] {
                         if (passes.lastScanTime != lastPass) {
                             lastPass = passes.lastScanTime;
                             if (passWhenNear)
                                 ++passesSinceNear;
                         }
                         if (!passWhenNear && NearDoor(*own, me->transform()->position()))
                             passWhenNear = passes.lastScanTime;
                         // The pass that saw him near, or the one after it, opened the gate.
                         if (passWhenNear && passesSinceNear <= 2 && own->doorProgress() > 0)
                             openedInTime = true;
                         return false;
                     }))
        << "stands at " << me->transform()->position().x << ", " << me->transform()->position().z
        << "; gate progress " << own->doorProgress();
    ASSERT_TRUE(passWhenNear.has_value())
        << "door at " << own->InitialBounds().center.x << ", " << own->InitialBounds().center.y
        << ", " << own->InitialBounds().center.z << " size " << own->InitialBounds().size().x
        << ", " << own->InitialBounds().size().y << ", " << own->InitialBounds().size().z
        << "; he stands at " << me->transform()->position().x << ", "
        << me->transform()->position().y << ", " << me->transform()->position().z;
    EXPECT_TRUE(openedInTime) << passesSinceNear << " passes";
    // Through: past the gate's plane, on the side away from his base.
    EXPECT_GT((me->transform()->position().z - ownPlane) * -home, 4.0f);

    // Away from it the gate closes behind him.
    ASSERT_TRUE(Walk({Ours(8, -60), Ours(0, -40)}));
    ASSERT_TRUE(road.Until([&] { return own->currentState() == DoorState::Close; },
                           std::chrono::seconds(30)))
        << own->doorProgress();

    // Across the map to the other team's gate, and against it.
    ASSERT_TRUE(Walk({Ours(0, -32), Ours(0, 0), Ours(0, 32), Ours(8, 60), Ours(0, 72)}))
        << "stands at " << me->transform()->position().x << ", " << me->transform()->position().z
        << (me->IsDead() ? ", dead" : "") << ", team " << me->Team();
    int passesAgainst = 0;
    float theirsMost = 0;
    lastPass = passes.lastScanTime;
    const bool stopped = Walk({Ours(0, 90)}, [&] {
        theirsMost = std::max(theirsMost, theirs->doorProgress());
        if (passes.lastScanTime != lastPass && NearDoor(*theirs, me->transform()->position())) {
            lastPass = passes.lastScanTime;
            ++passesAgainst;
        }
        // Pushed against it for twenty passes while the scan saw him there.
        return passesAgainst >= 20;
    });
    ASSERT_TRUE(stopped) << passesAgainst << " passes near it";
    EXPECT_EQ(theirsMost, 0.0f);
    EXPECT_EQ(theirs->currentState(), DoorState::Close);
    // Never through it.
    EXPECT_LT((me->transform()->position().z - theirPlane) * -home, 0.0f)
        << me->transform()->position().z;
}

// The autopilot, on its own, leaves its base through its gate and walks by
// its path round the crates and through the hall to the enemy's half of the
// map, never through the enemy's gate. The path takes about half a minute
// of game time; a walker that heads straight for its goal and only turns
// aside where it makes no headway spends minutes against the walls.
TEST_P(TeamGatesTest, TheAutopilotLeavesItsBaseThroughItsGateAndCrossesTheMap) {
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    client::ClientConsole console(sink, false);
    client::Autopilot autopilot(console, 7);
    const float ownPlane = own->InitialBounds().center.z;
    const float theirPlane = theirs->InitialBounds().center.z;
    const double start = engine::Time::time();
    // Game time, which a busy machine does not run faster.
    constexpr double kBudget = 90.0;
    bool out = false;
    bool crossed = false;
    float through = -1e9f;
    // Forward is away from home along z.
    auto ahead = [&](float z) { return z * -home; };
    ASSERT_TRUE(road.Until(
        [&] {
            Answer();
            if (me->IsDead())
                return false;
            const float z = me->transform()->position().z;
            out = out || ahead(z) > ahead(ownPlane) + 2.0f;
            through = std::max(through, ahead(z) - ahead(theirPlane));
            // Past the hall, on the enemy's side.
            crossed = out && ahead(z) > 30.0f;
            return crossed || engine::Time::time() - start > kBudget;
        },
        std::chrono::seconds(300)));
    const glm::vec3 at = me->transform()->position();
    EXPECT_TRUE(crossed) << "in " << kBudget << " s of game time; stands at " << at.x << ", "
                         << at.y << ", " << at.z << "; out " << out << "; frames played "
                         << autopilot.counts().played << ", moving " << autopilot.counts().moving;
    std::printf("the autopilot crossed in %.1f s of game time\n", engine::Time::time() - start);

    // On it roams from far point to far point, every one on a path it can
    // walk: none behind the enemy's shut gate, where it would stand.
    const int64_t roamed = autopilot.counts().roamed;
    const double from = engine::Time::time();
    ASSERT_TRUE(road.Until(
        [&] {
            Answer();
            if (!me->IsDead())
                through =
                    std::max(through, ahead(me->transform()->position().z) - ahead(theirPlane));
            return autopilot.counts().roamed >= roamed + 3 ||
                   engine::Time::time() - from > 3 * kBudget;
        },
        std::chrono::seconds(300)));
    EXPECT_GE(autopilot.counts().roamed, roamed + 3);
    EXPECT_EQ(road.RoundsOver(), 0);
    EXPECT_EQ(autopilot.counts().roamsGivenUp, 0);
    EXPECT_LT(through, 0.0f);
    std::fclose(sink);
}

INSTANTIATE_TEST_SUITE_P(Team, TeamGatesTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return info.param == 1 ? "Red" : "Blue";
                         });

}  // namespace
