// The battle session of the program against the local backend: what the
// client tells the battle server about itself, and what it does with the
// server's events.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/realtime/codec.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/game_hud.h"
#include "tests/support/battle_road.h"

namespace {

namespace rt = engine::realtime;

// Takes a client through BattleRoad into a battle, then looks at one side of the session in each
// test: the messages it sent, the events its listener passes on, the map's control points, or the
// states of the HUD. Every road starts from the Six() options, changed where a test needs it. The
// text in stoppedIn is printed when a road does not reach the battle. The later checks rely on
// that arrival, since they use objects such as the listener, the roster and the HUD directly.
TEST(ClientBattleSessionTest, TheSessionKeyGoesInTheConnectDataAndNeverInActorProperties) {
    test::BattleRoad road(test::BattleRoad::Six());
    // Switched on before the road starts, because the connect and the joins checked below are sent
    // on the way to the battle.
    road.Traffic().KeepSentMessages();
    std::string stoppedIn;
    ASSERT_TRUE(road.ToBattle(&stoppedIn)) << stoppedIn;
    const std::vector<std::string> battle = road.BattleAddresses();
    int connects = 0, joins = 0;
    for (const auto& sent : road.Traffic().SentMessages()) {
        // Messages to other addresses are skipped, as the rule checked here concerns only what
        // battle servers receive.
        if (std::find(battle.begin(), battle.end(), sent.remote) == battle.end())
            continue;
        rt::Message message;
        ASSERT_TRUE(rt::DecodeMessage(sent.bytes, message));
        if (const auto* connect = std::get_if<rt::ConnectRequest>(&message)) {
            ASSERT_TRUE(connect->connectData.has_value());
            const rt::Table* data = connect->connectData->If<rt::Table>();
            ASSERT_NE(data, nullptr);
            EXPECT_TRUE(data->Contains(uint8_t{240}));
            ++connects;
        } else if (const auto* op = std::get_if<rt::OperationRequest>(&message)) {
            const rt::Table* actor = op->parameters.GetIf<rt::Table>(uint8_t{249});
            // Only operation 255 with a table under parameter 249 is checked; the lobby join and
            // the room's create both count here.
            if (op->code != 255 || !actor)
                continue;
            SCOPED_TRACE(actor->ToString());
            EXPECT_FALSE(actor->Contains(uint8_t{240}));
            // Requiring key 241 shows that the table is filled, so the missing 240 above is not
            // just the result of an empty table.
            EXPECT_TRUE(actor->Contains(uint8_t{241}));
            ++joins;
        }
    }
    // Without these lower bounds the test would pass if no message had matched and no check in the
    // loop had run.
    EXPECT_GE(connects, 1);
    // The lobby join and the room's create, at least.
    EXPECT_GE(joins, 2);
}

TEST(ClientBattleSessionTest, AnEventWithoutAnActorNumberIsDropped) {
    std::string stoppedIn;
    const auto inBattle = test::BattleRoad::InBattle(test::BattleRoad::Six(), &stoppedIn);
    ASSERT_TRUE(inBattle) << stoppedIn;
    auto* listener = BattleServerConnectionController::Instance()->BattleListener();
    ASSERT_NE(listener, nullptr);
    std::vector<std::pair<ZarvoEventCode, int32_t>> delivered;
    engine::Subscription heard = listener->OnEventActionEvent.Subscribe(
        [&](ZarvoEventCode code, int32_t actor, const rt::Table&) {
            delivered.emplace_back(code, actor);
        });
    // A complete chat payload that lacks only key 254, so a drop can be due to nothing but the
    // missing actor number.
    const rt::Table chat{{uint8_t{245}, rt::Table{{uint8_t{1}, "hello"}}}};
    struct Case {
        const char* name;
        rt::EventData event;
        bool heard;
    };
    // 254 appears here both as the leave event's code and as the parameter key that holds the
    // actor number. Actor 0 must still be heard: the listener has to test whether the key is
    // present, not whether its value is non-zero.
    const Case cases[] = {
        {"leave without actor", {254, rt::Table{}}, false},
        {"chat without actor", {static_cast<uint8_t>(ZarvoEventCode::Chat), chat}, false},
        {"chat of actor 0",
         {static_cast<uint8_t>(ZarvoEventCode::Chat),
          rt::Table{{uint8_t{254}, int32_t{0}}, {uint8_t{245}, rt::Table{{uint8_t{1}, "hi"}}}}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delivered.clear();
        listener->OnEvent(c.event);
        // The count is read straight after OnEvent, so an event that is passed on must reach
        // subscribers within that call.
        EXPECT_EQ(delivered.size(), c.heard ? 1u : 0u);
    }
}

TEST(ClientBattleSessionTest, AMapsControlPointsAreRowsOfTheirModeAndHiddenOutsideIt) {
    struct Case {
        MapMode::MODE mode;
        bool shown;
    };
    for (const Case c :
         {Case{MapMode::MODE::CONTROL_POINTS, true}, Case{MapMode::MODE::TEAM_DEATHMATCH, false}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        test::BattleRoad::Options options = test::BattleRoad::Six();
        options.mode = c.mode;
        std::string stoppedIn;
        const auto inBattle = test::BattleRoad::InBattle(options, &stoppedIn);
        ASSERT_TRUE(inBattle) << stoppedIn;
        // The map file gives the expected number of points independently of the roster, and the
        // check that it is not empty keeps the loop below from passing without a single point.
        const auto map = engine::maps::ReadMapFile(
            engine::maps::MapFile(engine::Resources::DataFolder() / "maps", options.map));
        ASSERT_TRUE(map.has_value());
        ASSERT_FALSE(map->controlPoints.empty());
        KXPlayerManager* roster = PlayerManager::Instance();
        EXPECT_EQ(roster->ControlPointCount(), static_cast<int32_t>(map->controlPoints.size()));
        // The roster counts the points in both modes, but the score has rows only in the control
        // points mode; elsewhere the optional is empty, not a list of zero rows.
        const auto& rows = roster->GameScore()->ControlPoints();
        EXPECT_EQ(rows.has_value(), c.shown);
        if (rows) {
            EXPECT_EQ(rows->size(), map->controlPoints.size());
        }
        for (int32_t i = 0; i < roster->ControlPointCount(); ++i) {
            engine::Transform* point = roster->ControlPoints()[static_cast<size_t>(i)].Get();
            ASSERT_NE(point, nullptr);
            EXPECT_EQ(point->gameObject()->activeSelf(), c.shown);
            // Goes through the parent's children because the point's siblings are drawn as well:
            // switching off the point alone would leave their renderers visible.
            for (engine::Transform* part : point->parent()->children())
                for (auto* r : part->gameObject()->GetComponentsInChildren<engine::Renderer>(true))
                    EXPECT_EQ(r->enabled(), c.shown) << part->gameObject()->name();
        }
    }
}

TEST(ClientBattleSessionTest, APlayerEnteringABattleChoosesHisTeamAndSpawnsWithoutACountdown) {
    test::BattleRoad::Options options = test::BattleRoad::Six();
    options.spawnByPopups = true;
    test::BattleRoad road(options);
    GameHUD* watched = nullptr;
    engine::Subscription changes;
    std::vector<GameHUD::GameState> states;
    road.everyFrame = [&] {
        GameHUD* hud = GameHUD::Instance();
        // The HUD appears only somewhere along the road, so each frame looks for it and subscribes
        // once per instance. Its current state is recorded first, since the subscription reports
        // only later changes.
        if (!hud || hud == watched)
            return;
        watched = hud;
        states.push_back(hud->PlayerState());
        changes = hud->OnChangeState.Subscribe(
            [&](GameHUD::GameState, GameHUD::GameState to) { states.push_back(to); });
    };
    std::string stoppedIn;
    ASSERT_TRUE(road.ToBattle(&stoppedIn)) << stoppedIn;
    // The hook refers to locals declared after the road, which are destroyed before it, so it is
    // removed once the battle is reached.
    road.everyFrame = nullptr;
    ASSERT_FALSE(states.empty());
    // Load, ready at the team choice, then play: never dead on the way.
    EXPECT_EQ(states.front(), GameHUD::GameState::Load);
    // Load, DeadReady, Play passes, while Load, Dead, DeadReady, Play fails here.
    EXPECT_EQ(std::count(states.begin(), states.end(), GameHUD::GameState::Dead), 0);
    EXPECT_NE(std::find(states.begin(), states.end(), GameHUD::GameState::DeadReady), states.end());
    EXPECT_EQ(states.back(), GameHUD::GameState::Play);
}

}  // namespace
