// The room connectors from the menu button to a joined room, against the
// local backend's battle servers, with the loading scene's window recorded.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/matchmaking/room_connectors.h"
#include "game/profile/local_user.h"
#include "game/ui/game_error_popup.h"
#include "tests/game/matchmaking/battle_session_double.h"
#include "tests/game/matchmaking/discovery_fixture.h"

namespace {

using engine::realtime::Table;
using State = BattleConnection::State;
using Code = ErrorInfo::CODE;
using namespace RoomConnectionTactics;

// The loading scene's window as the connectors see it.
class RecordedLoadingWindow : public engine::Component, public LoadingBattleView {
public:
    void Init(const std::string& mapSystemName, const std::string&, RoomMode roomMode,
              MapMode::MODE) override {
        maps.push_back(mapSystemName);
        mode = roomMode;
    }
    void FillMapInfo(const std::string& mapSystemName, const std::string&) override {
        maps.push_back(mapSystemName);
    }
    std::vector<std::string> maps;
    RoomMode mode = RoomMode::None;
};

RecordedLoadingWindow* LoadingWindow() {
    return engine::FindObjectOfType<RecordedLoadingWindow>();
}

class RoomConnectorsTest : public test::DiscoveryTest {
protected:
    void SetUp() override {
        DiscoveryTest::SetUp();
        LocalUser::SetLevel(12);
        engine::Scenes::Register("LoadingBattle", [] {
            engine::GameObject::Create("LoadingBattleWindow")->AddComponent<RecordedLoadingWindow>();
        });
        engine::Scenes::Register("Menu", [] { engine::GameObject::Create("Menu"); });
        alsoService = [this] { session.Service(); };
        ASSERT_TRUE(ConnectHub());
    }

    static MyRoomSetting QuickBattleSetting() {
        MyRoomSetting s(0, "");
        s.SetGameMode(MapMode::MODE::NONE);
        s.SetMap(std::make_shared<Map>("Default", "map_Default_name", "", 0, 4));
        return s;
    }

    // Runs the owners and the filler too.
    bool Joined() {
        return Run([&] { return session.state == State::JoinedToGame; });
    }

    BattleConnection::ServerPtr BackendServer(size_t index) { return BackendServers().at(index); }

    test::BattleSessionDouble session{server.clock, server.network};
};

TEST_F(RoomConnectorsTest, QuickBattleMovesToTheNextServerWhenTheFirstServersOnlyRoomRefuses) {
    RoomOwner(31, 0, "Red Fox Den", 2, 2, "Harbour");
    RoomOwner(32, 1, "Blue Eagle Canyon", 2, 8, "Desert");
    test::RecordingClient* fillers[] = {&InLobby(33, 0), &InLobby(34, 1)};
    // The room tried first fills up while the session connects to its server.
    std::string filled;
    auto sub = Manager()->OnRefreshServers.Subscribe([&](bool ok) {
        if (!ok || !filled.empty())
            return;
        for (const auto& [server, rooms] :
             RoomListManager::Instance()->GetAvailRooms(MapMode::MODE::NONE, "Default")) {
            if (rooms.empty())
                continue;
            filled = rooms.front()->Name();
            const size_t index = *server == *BackendServer(0) ? 0 : 1;
            fillers[index]->JoinRoom(filled, Table{{uint8_t{1}, filled}});
            return;
        }
    });
    auto connector = std::make_shared<RoomFastConnector>();
    connector->Connect(QuickBattleSetting());
    ASSERT_TRUE(Joined());
    ASSERT_FALSE(filled.empty());
    const std::string other = filled == "Red Fox Den" ? "Blue Eagle Canyon" : "Red Fox Den";
    EXPECT_EQ(session.refusals, std::vector<int16_t>{-11});
    EXPECT_EQ(session.joins, (std::vector<std::string>{filled, other}));
    ASSERT_EQ(session.connects.size(), 2u);
    EXPECT_FALSE(*session.connects[0] == *session.connects[1]);
    ASSERT_NE(LoadingWindow(), nullptr);
    EXPECT_EQ(LoadingWindow()->mode, RoomMode::Fast);
    const auto mapOf = [](const std::string& room) {
        return room == "Red Fox Den" ? "Harbour" : "Desert";
    };
    EXPECT_EQ(LoadingWindow()->maps,
              (std::vector<std::string>{"Default", mapOf(filled), mapOf(other)}));
}

}  // namespace
