// The battle loading screen: progress per road, the percent label and the
// map it shows.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/resources/asset.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/ui_tools.h"
#include "game/matchmaking/battle_connection.h"
#include "game/matchmaking/battle_servers_manager.h"
#include "game/matchmaking/map_list.h"
#include "game/menu/loading_battle_window.h"
#include "game/net/realtime/connection_manager.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::UITools;
using State = BattleConnection::State;

// Raises the servers-refresh and connection-state events by hand and checks what a loading window
// makes of them: its progress value, percent text, map name and icon. Open builds the window
// object from its parts and starts it, and the tests then act on it through those events or its
// own setters, with no real connection. The events belong to static or singleton state that all
// open windows share, so a window has to be destroyed before the next one is measured.
class LoadingBattleWindowTest : public ::testing::Test {
protected:
    LoadingBattleWindowTest() {
        // Harbour is the one map given here, so the tests can use "Default" and "Moon" as names
        // that the list does not hold.
        MapList::Instance()->InitBaseList(nlohmann::json::parse(R"([
            {"i": 1, "n": "Harbour", "m": 3, "p": "4,8", "dp": 1, "ena": true}])"));
        BattleServersManager::RegisterWithHub();
        ConnectionManager::Instance();
    }

    // A window as the loading scene has it, initialised by a connector
    // before it starts.
    LoadingBattleWindow* Open(RoomMode mode, const std::string& map = "Default",
                              const std::string& name = "map_Default_name") {
        GameObject* go = GameObject::Create("LoadingBattleWindow");
        // The object stays inactive until the three widget fields are assigned and Init has run.
        // Activating it earlier could start the window with its fields still null.
        go->SetActive(false);
        auto* window = go->AddComponent<LoadingBattleWindow>();
        window->precLoading = UITools::AddChild(go, "Percent")->AddComponent<engine::ui::UILabel>();
        window->_mapIcon = UITools::AddChild(go, "Icon")->AddComponent<engine::ui::UITexture>();
        window->_mapName = UITools::AddChild(go, "Name")->AddComponent<engine::ui::UILocalize>();
        window->Init(map, name, mode, MapMode::MODE::TEAM_DEATHMATCH);
        go->SetActive(true);
        // One frame lets the window start, because callers read its progress and label straight
        // after Open returns.
        runtime.Step(1.0 / 60.0);
        return window;
    }

    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(LoadingBattleWindowTest, EachRoadHasItsOwnProgressSteps) {
    struct Case {
        RoomMode mode;
        float filled, refreshed, lobby, room;
    };
    // Each road adds its own offset to the shared steps 0.1, 0.3, 0.5 and 0.9: Create 0.01, Fast
    // 0.02, Friend 0.03, Join 0.04 and None nothing. Join in the lobby is therefore 0.5 + 0.04 =
    // 0.54.
    const Case cases[] = {
        {RoomMode::Join, 0.14f, 0.34f, 0.54f, 0.94f},
        {RoomMode::Fast, 0.12f, 0.32f, 0.52f, 0.92f},
        {RoomMode::Create, 0.11f, 0.31f, 0.51f, 0.91f},
        {RoomMode::Friend, 0.13f, 0.33f, 0.53f, 0.93f},
        {RoomMode::None, 0.1f, 0.3f, 0.5f, 0.9f},
    };
    for (const Case& c : cases) {
        // Adds the mode's number to failure messages, since the same expectations run for five
        // modes.
        SCOPED_TRACE(static_cast<int>(c.mode));
        LoadingBattleWindow* w = Open(c.mode);
        EXPECT_FLOAT_EQ(w->Progress(), c.filled);
        BattleServersManager::Instance()->OnRefreshServers(false);
        EXPECT_FLOAT_EQ(w->Progress(), c.refreshed) << "any result";
        BattleConnection::OnListenerStateChangedEvent()(nullptr, State::Connected);
        EXPECT_FLOAT_EQ(w->Progress(), c.refreshed) << "other states change nothing";
        BattleConnection::OnListenerStateChangedEvent()(nullptr, State::JoinedToLobby);
        EXPECT_FLOAT_EQ(w->Progress(), c.lobby);
        // A second refresh sets the lower value again.
        BattleServersManager::Instance()->OnRefreshServers(true);
        EXPECT_FLOAT_EQ(w->Progress(), c.refreshed);
        BattleConnection::OnListenerStateChangedEvent()(nullptr, State::JoinedToGame);
        EXPECT_FLOAT_EQ(w->Progress(), c.room);
        engine::DestroyImmediate(w->gameObject());
    }
}

TEST_F(LoadingBattleWindowTest, ThePercentLabelShowsWholePercents) {
    LoadingBattleWindow* w = Open(RoomMode::Fast);
    EXPECT_EQ(w->precLoading->text(), "12%");
    // 0.094 is 9.4 percent and is shown as "9%", with no decimals.
    for (auto [value, shown] : {std::pair{0.52f, "52%"}, {0.094f, "9%"}, {0.0f, "0%"}}) {
        w->SetProgressValue(value);
        EXPECT_EQ(w->precLoading->text(), shown);
    }
}

TEST_F(LoadingBattleWindowTest, ThePlaceholderMapIsNoErrorAndAnUnknownMapKeepsTheIcon) {
    LoadingBattleWindow* w = Open(RoomMode::Fast);
    EXPECT_FALSE(log.Contains("not exist in MapList"));
    w->FillMapInfo("Harbour", "map_Harbour_name");
    EXPECT_EQ(w->_mapName->term(), "map_Harbour_name");
    // A texture made here gives the icon a known pointer, so the comparison after the failed
    // lookup can tell that the icon was left alone.
    const auto icon =
        std::make_shared<const engine::Texture>("Harbour", "Gui/Icons/Maps/Harbour", 256, 128);
    w->_mapIcon->SetMainTexture(icon);
    w->FillMapInfo("Moon", "map_Moon_name");
    EXPECT_TRUE(log.Contains("FillView map:Moon not exist in MapList"));
    EXPECT_EQ(w->_mapIcon->mainTexture(), icon);
    // The system name follows the request even though the lookup failed, so after this call name
    // and icon belong to different maps.
    EXPECT_EQ(w->MapSystemName(), "Moon");
}

}  // namespace
