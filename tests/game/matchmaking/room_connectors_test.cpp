// The room connectors from the menu button to a joined room, against the
// local backend's battle servers, with the loading scene's window recorded.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/exception_analytic.h"
#include "game/matchmaking/room_connectors.h"
#include "game/profile/local_user.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/windows_manager.h"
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
        // Both calls append here, so maps keeps every map shown, in order, while mode holds what
        // the latest Init passed.
        maps.push_back(mapSystemName);
        mode = roomMode;
    }
    void FillMapInfo(const std::string& mapSystemName, const std::string&) override {
        maps.push_back(mapSystemName);
    }
    std::vector<std::string> maps;
    RoomMode mode = RoomMode::None;
};

// Gives null while no such window exists, so a test that may not have reached the loading scene
// has to check before using it.
RecordedLoadingWindow* LoadingWindow() {
    return engine::FindObjectOfType<RecordedLoadingWindow>();
}

class RoomConnectorsTest : public test::DiscoveryTest {
protected:
    // The base fixture is set up first because the steps below build on it. Level 12 is the player
    // level the room checks count on. The scenes are registered as functions that create their
    // objects, so the recorded window comes from the loading scene and not from the test.
    void SetUp() override {
        DiscoveryTest::SetUp();
        LocalUser::SetLevel(12);
        engine::Scenes::Register("LoadingBattle", [] {
            engine::GameObject::Create("LoadingBattleWindow")
                ->AddComponent<RecordedLoadingWindow>();
        });
        engine::Scenes::Register("Menu", [] { engine::GameObject::Create("Menu"); });
        // Hooks the session double into the fixture's servicing, so that it makes progress while a
        // test waits in Run.
        alsoService = [this] { session.Service(); };
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // the hub.
        ASSERT_TRUE(ConnectHub());
    }

    // No mode and a placeholder map, so no particular room is asked for. It is returned by value,
    // and a test that needs a room to be created replaces both.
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

    // The index is that of the backend's battle server, the same one RoomOwner and BattleAddress
    // take; at() throws if it is out of range.
    BattleConnection::ServerPtr BackendServer(size_t index) { return BackendServers().at(index); }

    // Runs on the clock and network of the fixture's server, so the session and the backend share
    // one time.
    test::BattleSessionDouble session{server.clock, server.network};
};

// Each room has one place left, so one filler is enough to make it refuse the session.
TEST_F(RoomConnectorsTest, QuickBattleMovesToTheNextServerWhenTheFirstServersOnlyRoomRefuses) {
    RoomOwner(31, 0, "Red Fox Den", 2, 2, "Harbour");
    RoomOwner(32, 1, "Blue Eagle Canyon", 2, 2, "Desert");
    // Either server may be tried first, so a filler waits in the lobby of each; the array index is
    // the server index.
    test::RecordingClient* fillers[] = {&InLobby(33, 0), &InLobby(34, 1)};
    // The room tried first fills up while the session connects to its server:
    // the session's join leaves only once the filler's join is answered.
    std::string filled;
    test::RecordingClient* filler = nullptr;
    size_t answersBefore = 0;
    // Acts on the first join only. On the second attempt filled is already set, so the other room
    // keeps its free place and the session can get in.
    session.beforeJoin = [&](const ResponseRoom& room) {
        if (!filled.empty())
            return;
        filled = room.Name();
        filler = fillers[filled == "Red Fox Den" ? 0 : 1];
        // The count is taken before the filler's join is sent, so the answer to that join will be
        // at exactly this index.
        answersBefore = filler->answers.size();
        filler->JoinRoom(filled, Table{{uint8_t{1}, filled}});
    };
    // The null check covers calls made before a filler is chosen; until then the join stays held.
    session.holdJoinUntil = [&] { return filler && filler->answers.size() > answersBefore; };
    auto connector = std::make_shared<RoomFastConnector>();
    connector->Connect(QuickBattleSetting());
    ASSERT_TRUE(Joined());
    ASSERT_FALSE(filled.empty());
    // The filler got in, which shows that the session was refused because the place was taken.
    EXPECT_EQ(filler->answers.at(answersBefore).returnCode, 0);
    const std::string other = filled == "Red Fox Den" ? "Blue Eagle Canyon" : "Red Fox Den";
    // One refusal and two joins. If Red Fox Den was filled first, the joins are Red Fox Den, then
    // Blue Eagle Canyon.
    EXPECT_EQ(session.refusals, std::vector<int16_t>{-11});
    EXPECT_EQ(session.joins, (std::vector<std::string>{filled, other}));
    ASSERT_EQ(session.connects.size(), 2u);
    // Compares the servers themselves, not the pointers, since two pointers could differ and still
    // mean the same server.
    EXPECT_FALSE(*session.connects[0] == *session.connects[1]);
    ASSERT_NE(LoadingWindow(), nullptr);
    EXPECT_EQ(LoadingWindow()->mode, RoomMode::Fast);
    const auto mapOf = [](const std::string& room) {
        return room == "Red Fox Den" ? "Harbour" : "Desert";
    };
    // The placeholder from the setting comes first, then the map of each room tried, for example
    // Default, Harbour, Desert.
    EXPECT_EQ(LoadingWindow()->maps,
              (std::vector<std::string>{"Default", mapOf(filled), mapOf(other)}));
}

TEST_F(RoomConnectorsTest, QuickBattleWithoutARoomAnywhereCreatesOneOnTheBestServer) {
    // No room owner exists here, so the search finds nothing. The setting gets a real mode and map
    // because the server must be able to create the room.
    MyRoomSetting setting = QuickBattleSetting();
    setting.SetGameMode(MapMode::MODE::TEAM_DEATHMATCH);
    setting.SetMap(MapList::Instance()->GetMap("Harbour"));
    auto connector = std::make_shared<RoomFastConnector>();
    connector->Connect(setting);
    ASSERT_TRUE(Joined());
    ASSERT_EQ(session.creates.size(), 1u);
    EXPECT_EQ(session.creates.front()->MapSystemName(), "Harbour");
    // The creator enters its room through the creation itself; no separate join is sent.
    EXPECT_EQ(session.joins, std::vector<std::string>{});
    ASSERT_EQ(session.connects.size(), 1u);
    EXPECT_EQ(session.connects.front(), Manager()->GetBestServer());
    // The new room is on the server for everyone else to find.
    bool listed = false;
    for (const auto& room : local.Battles().Rooms())
        listed = listed || room.settings.name == session.creates.front()->Name();
    EXPECT_TRUE(listed);
    // The first entry is the map of the setting, the second that of the room being created; here
    // they are the same map.
    EXPECT_EQ(LoadingWindow()->maps, (std::vector<std::string>{"Harbour", "Harbour"}));
}

TEST_F(RoomConnectorsTest, AFailedQuickBattleCreationTellsThePlayerAndItsOkGoesBackToTheMenu) {
    // The placeholder map is no map a server can make a room on.
    auto connector = std::make_shared<RoomFastConnector>();
    connector->Connect(QuickBattleSetting());
    // Waits for the popup, as the session never reaches a game in this case.
    ASSERT_TRUE(Run([&] { return !ShownErrors().empty(); }));
    EXPECT_EQ(session.refusals, std::vector<int16_t>{-13});
    EXPECT_EQ(ShownErrors(), std::vector<std::string>{test::ErrorTerm(Code::NO_AVAILABLE_SERVERS)});
    // The failure is also queued for the exception analytics, besides being shown to the player.
    EXPECT_GE(ExceptionAnalytic::Instance()->PendingCount(), 1u);
    // The error alone does not leave the loading scene; that takes the player's OK below.
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "LoadingBattle");
    // The newest popup is the last in the list. The cast gives null if it is of another type,
    // which the assertion catches.
    auto* popup =
        dynamic_cast<GameUI::GameErrorPopup*>(GameUI::PopupManager::Instance()->Popups().back());
    ASSERT_NE(popup, nullptr);
    popup->OnOkBtnClicked();
    // The click only starts the return, so the scene change has to be waited for.
    ASSERT_TRUE(Run([] { return engine::Scenes::ActiveSceneName() == "Menu"; }));
}

TEST_F(RoomConnectorsTest, TheRoomChecksPickTheLastRefusingCode) {
    struct Case {
        const char* why;
        std::vector<std::string> row;
        Code listed;   // the list's join
        Code friends;  // a friend's or clan member's room
    };
    // map, min, max, mode, minutes, frags, online, capacity, friendly fire
    auto row = [](const std::string& map, int min, int max, int mode, int online, int cap) {
        // Minutes, frags and friendly fire are fixed because they play no part in these checks.
        return std::vector<std::string>{map,
                                        std::to_string(min),
                                        std::to_string(max),
                                        std::to_string(mode),
                                        "5",
                                        "30",
                                        std::to_string(online),
                                        std::to_string(cap),
                                        "False"};
    };
    // Later checks override earlier ones. The full room on a disabled map reports the map, not the
    // lack of space. In the last case a level 8 player is below the range 20 to 30, the map is
    // missing and the mode is zombie: the list reports the map, while the friend check ends with
    // the zombie level. A full room is refused only from the list.
    const Case cases[] = {
        {"open", row("Harbour", 0, 99, 2, 1, 8), Code::NONE, Code::NONE},
        {"full", row("Harbour", 0, 99, 2, 8, 8), Code::ROOM_IS_FULL, Code::NONE},
        {"full on a disabled map", row("TestRange", 0, 99, 2, 8, 8), Code::MAP_IS_DISABLED,
         Code::MAP_IS_DISABLED},
        {"highest level below the player's", row("Harbour", 0, 5, 2, 1, 8),
         Code::YOUR_LEVEL_IS_TOO_HIGH, Code::YOUR_LEVEL_IS_TOO_HIGH},
        {"lowest level above the player's", row("Harbour", 20, 30, 2, 1, 8),
         Code::YOUR_LEVEL_IS_TOO_LOW, Code::YOUR_LEVEL_IS_TOO_LOW},
        {"a map the catalogue lacks", row("Moon", 0, 99, 2, 1, 8), Code::MAP_CANT_BE_FOUND,
         Code::MAP_CANT_BE_FOUND},
        {"a map above the player's level", row("Station", 0, 99, 1, 1, 8),
         Code::YOUR_LEVEL_IS_NOT_ENOUGH, Code::YOUR_LEVEL_IS_NOT_ENOUGH},
        {"a zombie room below level 10, out of range on a missing map",
         row("Moon", 20, 30, 64, 1, 8), Code::MAP_CANT_BE_FOUND, Code::YOUR_LEVEL_IS_NOT_ENOUGH},
    };
    for (const Case& c : cases) {
        // Only the zombie case runs at level 8, below that mode's limit of 10. The Station case
        // expects the same code but has mode 1, so it stays at 12.
        LocalUser::SetLevel(c.friends == Code::YOUR_LEVEL_IS_NOT_ENOUGH && c.row[3] == "64" ? 8
                                                                                            : 12);
        const auto room = RoomListManager::CreateRoom(BackendServer(0), "Red Fox Den", c.row);
        EXPECT_EQ(CheckRoom(*room, true, false), c.listed) << c.why;
        EXPECT_EQ(CheckRoom(*room, false, true), c.friends) << c.why;
    }
    // A refused room shows its popup and starts nothing.
    LocalUser::SetLevel(12);
    auto connector = std::make_shared<RoomConnector>();
    EXPECT_FALSE(connector->Connect(RoomListManager::CreateRoom(BackendServer(0), "Red Fox Den",
                                                                row("TestRange", 0, 99, 2, 8, 8))));
    // One entry only: a room that is both full and on a disabled map shows a single popup, and the
    // CheckRoom calls above showed none.
    EXPECT_EQ(ShownErrors(), std::vector<std::string>{test::ErrorTerm(Code::MAP_IS_DISABLED)});
    EXPECT_NE(CustomSceneManager::Instance()->CurrentLoaded(), "LoadingBattle");
}

TEST_F(RoomConnectorsTest, AListedRoomIsJoinedOnItsOwnServer) {
    RoomOwner(31, 0, "Red Fox Den", 2, 8);
    RoomOwner(32, 2, "Blue Eagle Canyon", 2, 8, "Desert");
    // The list must be filled first, because GetByName below looks the room up in it.
    ASSERT_EQ(QueryOnce(), std::optional<bool>(true));
    RoomListManager::RoomPtr room =
        RoomListManager::Instance()->GetByName(BackendServer(2), "Blue Eagle Canyon");
    // The lookup takes server and name together, so the room found is the one on server 2.
    ASSERT_NE(room, nullptr);
    auto connector = std::make_shared<RoomConnector>();
    ASSERT_TRUE(connector->Connect(room));
    ASSERT_TRUE(Joined());
    ASSERT_EQ(session.connects.size(), 1u);
    EXPECT_EQ(*session.connects.front(), *BackendServer(2)) << "same host, another port";
    EXPECT_EQ(session.joins, std::vector<std::string>{"Blue Eagle Canyon"});
    EXPECT_EQ(LoadingWindow()->mode, RoomMode::Join);
}

TEST_F(RoomConnectorsTest, AFriendsRoomIsFoundAgainAfterTheRefreshAndJoined) {
    RoomOwner(31, 1, "Red Fox Den", 2, 8);
    // Only the details a friend's entry carries: name, address, level range and map. There is no
    // server object and no earlier query, so the connector has to find the listed room by itself.
    RoomInfo where("Red Fox Den", BattleAddress(1), 0, 99, "Harbour");
    auto connector = std::make_shared<FriendRoomConnector>();
    ASSERT_TRUE(connector->Connect(std::make_shared<ResponseRoom>(where)));
    ASSERT_TRUE(Joined());
    EXPECT_EQ(*session.connects.front(), *BackendServer(1));
    EXPECT_EQ(session.joins, std::vector<std::string>{"Red Fox Den"});
    EXPECT_EQ(LoadingWindow()->mode, RoomMode::Friend);
}

TEST_F(RoomConnectorsTest, AFriendsRoomGoneByTheRefreshTellsThePlayer) {
    // The same details as in the test above, but no owner has made the room.
    RoomInfo where("Red Fox Den", BattleAddress(1), 0, 99, "Harbour");
    auto connector = std::make_shared<FriendRoomConnector>();
    // Connect still returns true, since the room's absence shows only after the refresh; the
    // failure arrives later as a popup.
    ASSERT_TRUE(connector->Connect(std::make_shared<ResponseRoom>(where)));
    ASSERT_TRUE(Run([&] { return !ShownErrors().empty(); }));
    EXPECT_EQ(ShownErrors(), std::vector<std::string>{test::ErrorTerm(Code::FRIEND_ROOM_CONNECT)});
    // The session did reach the server's lobby, but no join was sent for the missing room.
    EXPECT_EQ(session.state, State::JoinedToLobby);
    EXPECT_TRUE(session.joins.empty());
}

TEST_F(RoomConnectorsTest, AClanMembersRoomIsProbedFoundByNameAndJoinedWithoutARefresh) {
    RoomOwner(31, 2, "Red Fox Den", 2, 8);
    auto connector = std::make_shared<ClanMembersRoomConnector>();
    ASSERT_TRUE(connector->Connect(BattleAddress(2), "Red Fox Den"));
    // The wait starts within Connect and lasts until the probe has been answered.
    EXPECT_TRUE(connector->IsWaiting());
    ASSERT_TRUE(Joined());
    EXPECT_FALSE(connector->IsWaiting());
    // The manager stays idle, so the room was found without the list refresh that a friend's room
    // goes through.
    EXPECT_EQ(Manager()->GetState(), BattleServersManager::State::None) << "no refresh";
    ASSERT_EQ(session.connects.size(), 1u);
    EXPECT_EQ(*session.connects.front(), *BackendServer(2));
    EXPECT_EQ(session.joins, std::vector<std::string>{"Red Fox Den"});

    // A room gone by the time the probe answers: the error, and the wait ends.
    auto late = std::make_shared<ClanMembersRoomConnector>();
    // The address belongs to a known server, so Connect accepts it; that the room is missing comes
    // out only with the probe's answer.
    ASSERT_TRUE(late->Connect(BattleAddress(0), "Iron Tiger Harbour"));
    ASSERT_TRUE(Run([&] { return !late->IsWaiting(); }));
    EXPECT_EQ(ShownErrors(), std::vector<std::string>{test::ErrorTerm(Code::SERVER_UNKNOWN_ERROR)});
    // An address no battle server has: nothing starts, nothing shows.
    auto nowhere = std::make_shared<ClanMembersRoomConnector>();
    // An unknown address is refused at once, so there is no wait to end.
    EXPECT_FALSE(nowhere->Connect("10.1.2.3:5056", "Red Fox Den"));
    EXPECT_FALSE(nowhere->IsWaiting());
}

TEST_F(RoomConnectorsTest, ConnectingToAnotherServerWaitsUntilTheSessionIsDisconnected) {
    ASSERT_EQ(QueryOnce(), std::optional<bool>(true));
    ASSERT_TRUE(Manager()->Connect(BackendServer(0)));
    ASSERT_TRUE(Run([&] { return session.state == State::JoinedToLobby; }));
    // The same server again only joins its lobby.
    ASSERT_TRUE(Manager()->Connect(BackendServer(0)));
    // The connect count stays at 1 and the state goes straight to JoiningToLobby, so the existing
    // link is reused.
    EXPECT_EQ(session.connects.size(), 1u);
    EXPECT_EQ(session.state, State::JoiningToLobby);
    ASSERT_TRUE(Run([&] { return session.state == State::JoinedToLobby; }));
    // Another one: no connect while the old link is up.
    ASSERT_TRUE(Manager()->Connect(BackendServer(1)));
    // Connect has returned true, yet the second connect is still pending; it is made only once the
    // session has disconnected.
    EXPECT_EQ(session.connects.size(), 1u);
    // The lobby state alone could still be that of the old server, so the second connect is
    // required as well.
    ASSERT_TRUE(
        Run([&] { return session.state == State::JoinedToLobby && session.connects.size() == 2; }));
    EXPECT_EQ(*session.connects.back(), *BackendServer(1));
    // Searches the recorded states, because the disconnected state has passed by the time the wait
    // above ends.
    const auto disconnected =
        std::find(session.states.begin(), session.states.end(), State::Disconnected);
    EXPECT_NE(disconnected, session.states.end());
    // A null server is refused with false.
    EXPECT_FALSE(Manager()->Connect(nullptr));
}

TEST_F(RoomConnectorsTest, AfterCreatingARoomTheMenuReopensOnTheModesWindowEvenWhenItFailed) {
    // This is static and outlives a test, so a value left by an earlier one would end the wait
    // below at once.
    GameUI::WindowsManager::QueueForRestoringAfterHome.reset();
    auto settings = std::make_shared<MyRoomSetting>(QuickBattleSetting());
    auto creator = std::make_shared<RoomCreator>();
    creator->Create(settings);  // the placeholder map: the server refuses it
    // The entry is set although the creation fails, so the player returns to the Modes window in
    // that case too.
    ASSERT_TRUE(Run([&] { return GameUI::WindowsManager::QueueForRestoringAfterHome != nullptr; }));
    EXPECT_EQ(session.refusals, std::vector<int16_t>{-13});
    EXPECT_EQ(GameUI::WindowsManager::QueueForRestoringAfterHome->WinType,
              GameUI::WindowType::Modes);
    EXPECT_EQ(LoadingWindow()->mode, RoomMode::Create);
}

}  // namespace
