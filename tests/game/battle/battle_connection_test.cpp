/*
 * Takes the player into battle rooms on a local backend and checks both ends of the line. A
 * RecordingClient plays another user who creates the room; the controller under test then
 * connects, joins the lobby, joins the room and loads its map, with its state changes and errors
 * recorded. Later fixtures build on that path: one goes on to the received game state and then
 * spawns, moves and shoots, another fills a room with four players for chat and kick votes. Tests
 * wait by polling a condition while frames run, so the recorded clients have to be serviced in the
 * same loop.
 */
#include "game/battle/battle_server_connection_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scenes.h"
#include "engine/input/input.h"
#include "engine/maps/map_data.h"
#include "engine/physics/collider.h"
#include "game/battle/battle_chat.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/game_score.h"
#include "game/battle/kick_manager.h"
#include "game/battle/network_transform_sync.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/battle/shot.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/service_hooks.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/matchmaking/network_dev.h"
#include "game/matchmaking/response_room.h"
#include "game/net/json_srv_item.h"
#include "game/social/clan_network_manager.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/support/recording_client.h"

namespace {

namespace rt = engine::realtime;
using Code = ErrorInfo::CODE;
using State = ServerListenerState;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

// Our own user and the one who creates the rooms. Guests take the ids after kHost, so they stay
// clear of both.
constexpr uint32_t kPlayer = 501;
constexpr int32_t kHost = 77;

// A room table as the room settings of its creator write it.
rt::Table CreateTable(const std::string& name, int16_t capacity, const std::string& password,
                      int16_t fragLimit = 30) {
    // Key 4 is the frag limit, 9 the map, 10 the number of seats and 1 the room's name; the
    // remaining values are fixed.
    rt::Table t{{uint8_t{3}, int16_t{5}}, {uint8_t{4}, fragLimit},  {uint8_t{5}, false},
                {uint8_t{6}, int16_t{0}}, {uint8_t{7}, int16_t{0}}, {uint8_t{13}, int16_t{1}},
                {uint8_t{8}, uint8_t{1}}, {uint8_t{9}, "Harbour"},  {uint8_t{10}, capacity},
                {uint8_t{1}, name}};
    // An open room has no password key at all, instead of an empty one.
    if (!password.empty())
        t.Set(uint8_t{12}, password);
    return t;
}

// Starts with the player signed in and on the hub but on no battle server yet. HostRoom, then
// InLobby, then JoinRoom on the controller is the usual order, since a room has to exist before
// the player can join it.
class BattleConnectionTest : public test::GameLogicTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(started);
        BattleServerConnectionController::Install();
        ASSERT_TRUE(SignInAs(kPlayer));
        ASSERT_TRUE(ConnectHub());
        battle = BattleServerConnectionController::Instance();
        ASSERT_NE(battle, nullptr);
        // Both events are recorded in order, so a test can compare the whole path of states and
        // not just the last one.
        stateSub = battle->OnListenerStateChangedEvent.Subscribe(
            [this](const auto&, State s) { states.push_back(s); });
        errorSub = battle->OnListenerOperationErrorEvent.Subscribe(
            [this](Code e, Code a) { operationErrors.emplace_back(e, a); });
        // An empty scene under the map's name, so that loading the map can finish and make it the
        // active scene.
        engine::Scenes::Register("Harbour", [] {});
    }
    void TearDown() override {
        if (host)
            host->peer.Disconnect();
        if (guest)
            guest->peer.Disconnect();
    }

    // Looks up the UDP address of a battle server; an unknown index gives an empty string.
    std::string Endpoint(size_t index) {
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::Battle && e.index == index &&
                e.transport == rt::TransportKind::Udp)
                return e.address;
        return {};
    }
    std::shared_ptr<ServerConfig> Server(size_t index = 0) {
        const std::string address = Endpoint(index);
        // Splits at the last colon, which comes before the port. The config's id starts at 1, so
        // server 0 becomes 1.
        const size_t colon = address.rfind(':');
        GameLogic::JSON::JSON_SrvItem item;
        item.i = static_cast<int32_t>(index) + 1;
        item.t = static_cast<int32_t>(ServerNetworkType::Battle);
        item.h = address.substr(0, colon);
        item.udp = std::stoi(address.substr(colon + 1));
        return std::make_shared<ServerConfig>(item, "eu", ServerNetworkType::Battle);
    }

    // Frames until the condition holds, servicing the room's host too.
    bool Until(const std::function<bool()>& done) {
        // The clients are serviced before the condition is read, so what they receive in this
        // round can already fulfil it. Both are null until HostRoom and Join make them. A false
        // result means the wait ended without the condition, so callers have to check it.
        return Drive([&] {
            if (host)
                host->Service();
            if (guest)
                guest->Service();
            return done();
        });
    }

    // Another player creates a room on the first server and stays in it.
    void HostRoom(const std::string& name, int16_t capacity, const std::string& password = {},
                  int16_t fragLimit = 30) {
        // The session is opened under the same key that the client then presents to the battle
        // server.
        local.Web().Sessions().Open(kHost, "host-key");
        host = std::make_unique<test::RecordingClient>(server.clock, server.network, kHost,
                                                       "host-key");
        ASSERT_TRUE(host->Connect(Endpoint(0)));
        ASSERT_TRUE(Until([&] { return host->Connected(); }));
        host->JoinLobby();
        // Replies are counted: the lobby's is the first and the room's the second, so each wait
        // ends at its own reply.
        ASSERT_TRUE(Until([&] { return host->answers.size() == 1; }));
        host->JoinRoom(name, CreateTable(name, capacity, password, fragLimit));
        ASSERT_TRUE(Until([&] { return host->answers.size() == 2; }));
        ASSERT_EQ(host->answers.back().returnCode, 0);
    }

    // A second player takes a seat of the host's room.
    void Join(const std::string& name) {
        local.Web().Sessions().Open(kHost + 1, "guest-key");
        guest = std::make_unique<test::RecordingClient>(server.clock, server.network, kHost + 1,
                                                        "guest-key");
        ASSERT_TRUE(guest->Connect(Endpoint(0)));
        ASSERT_TRUE(Until([&] { return guest->Connected(); }));
        guest->JoinLobby();
        ASSERT_TRUE(Until([&] { return guest->answers.size() == 1; }));
        // The room exists already, so its name is enough and no settings are sent.
        guest->JoinRoom(name, rt::Table{{uint8_t{1}, name}});
        ASSERT_TRUE(Until([&] { return guest->answers.size() == 2; }));
        ASSERT_EQ(guest->answers.back().returnCode, 0);
    }

    // A room list entry as the client holds it, filled by hand. It need not agree with the server:
    // UserMax is 16 here, while the hosted rooms have 8 or 2 seats, so a full room is found out by
    // the server's answer.
    std::shared_ptr<ResponseRoom> Room(const std::string& name, RoomMode mode) {
        auto room = std::make_shared<ResponseRoom>();
        room->SetName(name);
        room->SetMapSystemName("Harbour");
        room->RoomMode = mode;
        room->UserMax = 16;
        return room;
    }

    // Connects to the first server, the one HostRoom uses; the lobby is joined without a further
    // call.
    bool InLobby() {
        battle->Connect(Server());
        return Until([&] { return battle->ListenerState() == State::JoinedToLobby; });
    }

    // Queued and shown error popups, by title term.
    std::vector<std::string> Errors() {
        // An error may be on screen or still queued behind another, so both places are read.
        std::vector<std::string> out = ShownErrors();
        for (Code c : ConnectionManager::Instance()->QueuedErrors())
            out.push_back(test::ErrorTerm(c));
        return out;
    }

    BattleServerConnectionController* battle = nullptr;
    std::vector<State> states;
    std::vector<std::pair<Code, Code>> operationErrors;
    engine::Subscription stateSub, errorSub;
    std::unique_ptr<test::RecordingClient> host, guest;
};

TEST_F(BattleConnectionTest, ConnectsJoinsTheLobbyThenTheRoomAndLoadsItsMap) {
    HostRoom("Red Fox Alpha", 8);
    ASSERT_TRUE(InLobby());
    EXPECT_EQ(states, (std::vector<State>{State::Connecting, State::Connected,
                                          State::JoiningToLobby, State::JoinedToLobby}));
    // A second connect while connected is refused and changes nothing.
    EXPECT_EQ(battle->Connect(Server(1)), State::JoinedToLobby);

    auto room = Room("Red Fox Alpha", RoomMode::Join);
    // True means the request was sent. The state is JoiningToGame right away, and the answer and
    // the map load come in later frames.
    ASSERT_TRUE(battle->JoinRoom(room, false));
    EXPECT_EQ(battle->ListenerState(), State::JoiningToGame);
    ASSERT_TRUE(Until([&] { return engine::Scenes::ActiveSceneName() == "Harbour"; }));
    EXPECT_EQ(battle->ListenerState(), State::JoinedToGame);
    EXPECT_TRUE(battle->IsUserNowInBattle());

    // The join data: settings, actors (the host and the player), own number.
    const auto& data = battle->BattleListener()->JoinData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->Contains(uint8_t{100}));
    const rt::Table* actors = data->GetIf<rt::Table>(uint8_t{99});
    ASSERT_NE(actors, nullptr);
    EXPECT_EQ(actors->Size(), 2u);
    EXPECT_EQ(*data->GetIf<int32_t>(uint8_t{97}), battle->BattleListener()->ActorNr());
    // The host heard of the player, without the player's session key.
    ASSERT_TRUE(Until([&] { return host->Count(255) >= 1; }));

    // The clan hears where the player plays.
    const auto where = ClanNetworkManager::BattleWhereaboutsSlot()();
    ASSERT_TRUE(where);
    // Without this check the next line would also pass if the room id had come out as 0 on both
    // sides.
    EXPECT_NE(where->first, 0u);
    EXPECT_EQ(where->first, RoomInfo::NameToRoomID("Red Fox Alpha"));
    EXPECT_EQ(where->second, Server()->HostIPV4Integer);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BattleConnectionTest, TheFailuresOfARoomOperationMapToErrorCodes) {
    struct Case {
        BattleReturnCode code;
        std::any detail;
        Code error, additional;
    };
    // For GameLogicError the detail byte picks the additional code: 2, 6 and 26 have one, while
    // 27, 1 and a missing detail give NONE. The last five codes have no error of their own and end
    // as SERVER_UNKNOWN_ERROR.
    const Case cases[] = {
        {BattleReturnCode::MaxPlayers, {}, Code::ROOM_IS_FULL, Code::NONE},
        {BattleReturnCode::InvalidPassword, {}, Code::SERVER_INVALID_PASSWORD, Code::NONE},
        {BattleReturnCode::MapNotAllowed, {}, Code::SERVER_MAP_NOT_ALLOWED, Code::NONE},
        {BattleReturnCode::PlayerIsKicked, {}, Code::SERVER_PLAYER_KICKED, Code::NONE},
        {BattleReturnCode::GameLogicError, {}, Code::SERVER_SERVERLOGIC_ERROR, Code::NONE},
        {BattleReturnCode::GameLogicError, rt::Value(uint8_t{2}), Code::SERVER_SERVERLOGIC_ERROR,
         Code::GM_QueueNoConnectionToGL},
        {BattleReturnCode::GameLogicError, rt::Value(uint8_t{6}), Code::SERVER_SERVERLOGIC_ERROR,
         Code::GM_OperationTimeOut},
        {BattleReturnCode::GameLogicError, rt::Value(uint8_t{26}), Code::SERVER_SERVERLOGIC_ERROR,
         Code::GM_OperationDoesNotPair},
        {BattleReturnCode::GameLogicError, rt::Value(uint8_t{27}), Code::SERVER_SERVERLOGIC_ERROR,
         Code::NONE},
        {BattleReturnCode::GameLogicError, rt::Value(uint8_t{1}), Code::SERVER_SERVERLOGIC_ERROR,
         Code::NONE},
        {BattleReturnCode::Error, {}, Code::SERVER_UNKNOWN_ERROR, Code::NONE},
        {BattleReturnCode::InvalidAuth, {}, Code::SERVER_UNKNOWN_ERROR, Code::NONE},
        {BattleReturnCode::ActorCount, {}, Code::SERVER_UNKNOWN_ERROR, Code::NONE},
        {BattleReturnCode::DBException, {}, Code::SERVER_UNKNOWN_ERROR, Code::NONE},
        {BattleReturnCode::UserAlreadyJoined, {}, Code::SERVER_UNKNOWN_ERROR, Code::NONE},
    };
    for (const Case& c : cases) {
        const auto [error, additional] =
            BattleServerConnectionController::MapOperationError(c.code, c.detail);
        EXPECT_EQ(error, c.error) << static_cast<int>(c.code);
        EXPECT_EQ(additional, c.additional) << static_cast<int>(c.code);
    }
}

TEST_F(BattleConnectionTest, AWrongPasswordIsShownAndDisconnectsWithoutADisconnectionPopup) {
    HostRoom("Locked", 8, "sesame");
    ASSERT_TRUE(InLobby());
    // A listed password room without a password is refused before sending.
    auto room = Room("Locked", RoomMode::Join);
    room->IsPassword = true;
    EXPECT_FALSE(battle->JoinRoom(room, false));
    EXPECT_EQ(battle->ListenerState(), State::JoinedToLobby);
    EXPECT_EQ(Errors(), std::vector<std::string>{test::ErrorTerm(Code::SERVER_INVALID_PASSWORD)});

    room->ConnectingPassword = "wrong";
    // This one is sent, because a password is present; the server's refusal ends the connection.
    // The local refusal above is missing from operationErrors, though both gave a popup, so the
    // same term is expected twice.
    ASSERT_TRUE(battle->JoinRoom(room, false));
    ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::Disconnected; }));
    EXPECT_EQ(operationErrors,
              (std::vector<std::pair<Code, Code>>{{Code::SERVER_INVALID_PASSWORD, Code::NONE}}));
    // The managed disconnection adds no SERVER_DISCONNECTED.
    EXPECT_EQ(Errors(), (std::vector<std::string>{test::ErrorTerm(Code::SERVER_INVALID_PASSWORD),
                                                  test::ErrorTerm(Code::SERVER_INVALID_PASSWORD)}));
}

TEST_F(BattleConnectionTest, AFullRoomInAQuickBattleTryIsSilentAndKeepsTheLobby) {
    HostRoom("Tiny", 2);
    Join("Tiny");
    ASSERT_TRUE(InLobby());
    auto room = Room("Tiny", RoomMode::Fast);  // the list says there is a seat
    ASSERT_TRUE(battle->JoinRoom(room, false));
    // Waits for the error and not for a state, since a Fast try that fails goes back to the lobby
    // with the connection kept.
    ASSERT_TRUE(Until([&] { return !operationErrors.empty(); }));
    EXPECT_EQ(operationErrors.front(), std::make_pair(Code::ROOM_IS_FULL, Code::NONE));
    EXPECT_EQ(battle->ListenerState(), State::JoinedToLobby);
    EXPECT_TRUE(battle->IsConnected());
    EXPECT_TRUE(Errors().empty());

    // The same answer for a listed room is shown and ends the connection.
    auto listed = Room("Tiny", RoomMode::Join);
    ASSERT_TRUE(battle->JoinRoom(listed, false));
    ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::Disconnected; }));
    EXPECT_EQ(Errors(), std::vector<std::string>{test::ErrorTerm(Code::ROOM_IS_FULL)});
}

TEST_F(BattleConnectionTest, LeavingByThePlayerLeavesTheRoomAndQueuesNothing) {
    HostRoom("Green Elk Beta", 8);
    ASSERT_TRUE(InLobby());
    ASSERT_TRUE(battle->JoinRoom(Room("Green Elk Beta", RoomMode::Join), false));
    ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::JoinedToGame; }));
    ServiceHooks::battleLeaveRoomByUser();
    // The battle flag falls at once; the disconnect itself takes further frames.
    EXPECT_FALSE(battle->IsUserNowInBattle());
    ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::Disconnected; }));
    // The host saw the player leave.
    ASSERT_TRUE(Until([&] { return host->Count(254) == 1; }));
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(ClanNetworkManager::BattleWhereaboutsSlot()());

    // An unexpected end of the next connection is shown.
    ASSERT_TRUE(InLobby());
    // Cuts the peer under the controller. The leave before it was the player's own and silent, and
    // that silence must not carry over to this connection.
    battle->BattleListener()->Peer->Disconnect();
    ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::Disconnected; }));
    EXPECT_EQ(Errors(), std::vector<std::string>{test::ErrorTerm(Code::SERVER_DISCONNECTED)});
}

TEST_F(BattleConnectionTest, ABattleServerThatDiesIsToldOnceAndItsLeaveHidesNoLaterLoss) {
    HostRoom("Dusk Owl Gamma", 8);
    ASSERT_TRUE(InLobby());
    ASSERT_TRUE(battle->JoinRoom(Room("Dusk Owl Gamma", RoomMode::Join), false));
    ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::JoinedToGame; }));

    // The server goes; the peer tells of the cause and then of the end.
    const std::shared_ptr<ServerConfig> dead = Server(0);
    // The config of the dying server was taken first, as Server() reads the address from the
    // backend's list of endpoints.
    ASSERT_TRUE(local.StopServer(backend::ServerRole::Battle, 0));
    // Both conditions are needed: the listener can be down while the peer still has its end to
    // report, and a second popup would show only after that.
    ASSERT_TRUE(Until([&] {
        return battle->ListenerState() == State::Disconnected &&
               battle->PeerState() == rt::PeerState::Disconnected;
    }));
    EXPECT_EQ(Errors(), std::vector<std::string>{test::ErrorTerm(Code::SERVER_DISCONNECTED)});
    // The popup's confirmation leaves a room whose peer is already down.
    battle->LeaveRoom();
    EXPECT_FALSE(battle->IsUserNowInBattle());
    EXPECT_EQ(battle->ListenerState(), State::Disconnected);

    // The next server's unexpected end is told again.
    battle->Connect(Server(1));
    ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::JoinedToLobby; }));
    // The leave above had no connection to end. If it stayed marked as expected, this loss would
    // go by without a popup.
    battle->BattleListener()->Peer->Disconnect();
    ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::Disconnected; }));
    EXPECT_EQ(Errors(), (std::vector<std::string>{test::ErrorTerm(Code::SERVER_DISCONNECTED),
                                                  test::ErrorTerm(Code::SERVER_DISCONNECTED)}));

    // A dead server's address fails as a connection error, told once.
    ASSERT_EQ(battle->Connect(dead), State::Connecting);
    // Connect returned Connecting even for a dead address; the failure arrives later, with
    // SERVER_CONNECTION_ERROR in place of SERVER_DISCONNECTED.
    ASSERT_TRUE(Until([&] {
        return battle->ListenerState() == State::Disconnected &&
               battle->PeerState() == rt::PeerState::Disconnected;
    }));
    EXPECT_EQ(Errors(), (std::vector<std::string>{test::ErrorTerm(Code::SERVER_DISCONNECTED),
                                                  test::ErrorTerm(Code::SERVER_DISCONNECTED),
                                                  test::ErrorTerm(Code::SERVER_CONNECTION_ERROR)}));
}

TEST_F(BattleConnectionTest, ChecksBeforeJoiningAndDisposeEndsDisconnected) {
    // Not in the lobby yet.
    EXPECT_EQ(battle->IsJoiningValid(Room("X", RoomMode::Join).get(), false),
              Code::SERVER_DISCONNECTED);
    ASSERT_TRUE(InLobby());
    // No room at all is answered like a full one.
    EXPECT_EQ(battle->IsJoiningValid(nullptr, false), Code::ROOM_IS_FULL);
    auto friends = Room("F", RoomMode::Friend);
    friends->UserLvlMin = 0;
    friends->UserLvlMax = 99;
    friends->UserMax = 8;
    // 8 of 8 seats are taken. The second argument decides whether that counts: false refuses, true
    // lets the player through.
    friends->UserOnline = 8;
    EXPECT_EQ(battle->IsJoiningValid(friends.get(), false), Code::ROOM_IS_FULL);
    EXPECT_EQ(battle->IsJoiningValid(friends.get(), true), Code::NONE);
    friends->UserOnline = 9;  // more than the seats is full too
    EXPECT_EQ(battle->IsJoiningValid(friends.get(), false), Code::ROOM_IS_FULL);
    friends->UserOnline = 0;
    // The range starts at 120, above the player's level, so the level is what refuses here now
    // that seats are free.
    friends->UserLvlMin = 120;
    friends->UserLvlMax = 130;
    EXPECT_EQ(battle->IsJoiningValid(friends.get(), false), Code::YOUR_LEVEL_IS_TOO_LOW);
    // Only a friend's room is checked here; a listed one goes to the server.
    auto listed = Room("L", RoomMode::Join);
    listed->UserOnline = listed->UserMax;
    EXPECT_EQ(battle->IsJoiningValid(listed.get(), false), Code::NONE);

    // Dispose sets the state at once, and the peer goes down in later frames. That late end must
    // neither change the state nor raise a popup.
    battle->Dispose();
    EXPECT_EQ(battle->ListenerState(), State::Disconnected);
    ASSERT_TRUE(Until([&] { return battle->PeerState() == rt::PeerState::Disconnected; }));
    EXPECT_EQ(battle->ListenerState(), State::Disconnected);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace

namespace {

// Goes past joining: InBattle waits until the scene's hub exists and the game state has come, and
// records the event codes the hub passes on.
class BattleHubTest : public BattleConnectionTest {
protected:
    // In the host's room with the map loaded and the game state received.
    BattleNetworkManager* InBattle(int16_t fragLimit = 30) {
        HostRoom("Blue Owl Gamma", 8, {}, fragLimit);
        // The host asks for the game state too, and so hears the battle.
        host->Raise(84, std::nullopt);
        EXPECT_TRUE(Until([&] { return host->Count(84) == 1; }));
        EXPECT_TRUE(InLobby());
        EXPECT_TRUE(battle->JoinRoom(Room("Blue Owl Gamma", RoomMode::Join), false));
        EXPECT_TRUE(Until([&] { return BattleNetworkManager::Instance() != nullptr; }));
        BattleNetworkManager* hub = BattleNetworkManager::Instance();
        // EXPECT does not stop the function, so a missing hub is returned as null and the caller's
        // ASSERT ends the test.
        if (!hub)
            return nullptr;
        // Subscribes as soon as the hub appears, early enough to record the room settings, which
        // come before the game state. The snapshot keeps a copy for reading after the callback.
        incoming = hub->OnIncomingEvent.Subscribe(
            [this](ZarvoEventCode code, int32_t, const rt::Table& data) {
                codes.push_back(code);
                if (code == ZarvoEventCode::GameStateRequest)
                    snapshot = data;
            });
        EXPECT_TRUE(Until([&] {
            return std::count(codes.begin(), codes.end(), ZarvoEventCode::GameStateRequest) == 1;
        }));
        return hub;
    }
    // Event 99 is a transform, with its table under key 245. The pointer leads into the host's
    // record, so take it anew after waiting for a further event.
    const rt::Table* LastMove() {
        const rt::EventData* e = host->Last(99);
        return e ? e->parameters.GetIf<rt::Table>(uint8_t{245}) : nullptr;
    }

    std::vector<ZarvoEventCode> codes;
    rt::Table snapshot;
    engine::Subscription incoming;
};

TEST_F(BattleHubTest, TheHubAsksForTheGameStateAndSendsTransformsOnlyInPlay) {
    BattleNetworkManager* hub = InBattle();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(codes.front(), ZarvoEventCode::JoinRoomSettings);
    hub->SendSpawnRequest(0);
    const bool spawned = Until([&] { return host->Count(100) == 1; });
    // Refusals of the server are reported before the assertion stops the test, so the log says why
    // no spawn came.
    for (const auto& r : local.Battles().Refusals())
        ADD_FAILURE() << "refused " << int(r.code) << ": " << r.why;
    ASSERT_TRUE(spawned);

    int32_t hud = 2;  // DeadReady
    // The hook outlives this function while hud does not, so it is cleared at the end. Reading hud
    // by reference lets the test switch the HUD state between sends.
    ServiceHooks::battleHudState = [&]() -> std::optional<int32_t> { return hud; };
    NetworkTransform t;
    t.position = {1, 2, 3};
    t.speed = {4, 90, 0};
    t.timeStamp = 1000;
    EXPECT_FALSE(hub->SendTransform(t, false));
    hud = BattleNetworkManager::HUD_PLAY;
    ASSERT_TRUE(hub->SendTransform(t, false));
    ASSERT_TRUE(Until([&] { return host->Count(99) == 1; }));
    const rt::Table* move = LastMove();
    ASSERT_NE(move, nullptr);
    // The second part of the speed travels under key 5 and the time stamp under key 8. Key 81 is
    // the average ping, absent until its interval is over.
    EXPECT_EQ(*move->GetIf<float>(uint8_t{5}), 90.0f);
    EXPECT_EQ(*move->GetIf<int64_t>(uint8_t{8}), 1000);
    EXPECT_FALSE(move->Contains(uint8_t{81}));
    EXPECT_FALSE(move->Contains(uint8_t{53}));

    // After 2 s the average ping rides on the next transform, once.
    Advance(2.1);
    ++t.timeStamp;
    ASSERT_TRUE(hub->SendTransform(t, false));
    ASSERT_TRUE(Until([&] { return host->Count(99) == 2; }));
    EXPECT_TRUE(LastMove()->Contains(uint8_t{81}));
    // The ping was used up by the transform before, so this one goes without.
    ++t.timeStamp;
    ASSERT_TRUE(hub->SendTransform(t, false));
    ASSERT_TRUE(Until([&] { return host->Count(99) == 3; }));
    EXPECT_FALSE(LastMove()->Contains(uint8_t{81}));
    ServiceHooks::battleHudState = nullptr;
}

TEST_F(BattleHubTest, AFlagBearerInTheAirTellsTheGroundBelowHim) {
    BattleNetworkManager* hub = InBattle();
    ASSERT_NE(hub, nullptr);
    hub->SendSpawnRequest(0);
    ASSERT_TRUE(Until([&] { return host->Count(100) == 1; }));
    ServiceHooks::battleHudState = [&]() -> std::optional<int32_t> {
        return BattleNetworkManager::HUD_PLAY;
    };
    // A floor whose top is at 2, and a soldier's body, which the scan passes.
    engine::GameObject* floor = engine::GameObject::Create("Floor");
    floor->AddComponent<engine::BoxCollider>()->SetSize({100, 1, 100});
    floor->transform()->SetPosition({0, 1.5f, 0});
    engine::GameObject* body = engine::GameObject::Create("Body");
    body->SetLayer(engine::maps::layer::kCharacter);
    // This box reaches from 7 to 9, right under the player at 9. If the scan stopped at it, the
    // height sent would be near 9 and not 2.
    body->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 2});
    body->transform()->SetPosition({5, 8, 5});
    engine::GameObject* me = engine::GameObject::Create("Me");
    me->transform()->SetPosition({5, 9, 5});
    struct Case {
        const char* what;
        bool height;
        std::optional<float> sent;
    };
    const Case cases[] = {{"a bearer", true, 2.0f}, {"anyone else", false, std::nullopt}};
    size_t moves = host->Count(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hub->SendTransform(*me->transform(), 0.5f, c.height);
        // The count starts from what the host has heard so far and grows by one per case, so
        // LastMove belongs to this case's send.
        ASSERT_TRUE(Until([&] { return host->Count(99) == moves + 1; }));
        ++moves;
        const float* sent = LastMove()->GetIf<float>(uint8_t{6});
        // Key 6 has to be missing, not zero, for a player who bears no flag.
        ASSERT_EQ(sent != nullptr, c.sent.has_value());
        if (sent) {
            EXPECT_NEAR(*sent, *c.sent, 1e-3f);
        }
    }
    ServiceHooks::battleHudState = nullptr;
}

TEST_F(BattleHubTest, AHubWithoutAConnectedPeerTellsThePlayerAndLeaves) {
    ASSERT_TRUE(InLobby());
    // Names a current room without joining it, so that the hub below has a room to leave.
    battle->SetCurrentRoom(Room("Blue Owl Gamma", RoomMode::Join));
    battle->BattleListener()->Peer->Disconnect();
    ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::Disconnected; }));
    ASSERT_EQ(Errors(), std::vector<std::string>{test::ErrorTerm(Code::SERVER_DISCONNECTED)});
    engine::GameObject* object = engine::GameObject::Create("BattleNetworkManager");
    // Built by hand in place of the scene's load. The hub finds no connected peer, adds the second
    // popup and leaves the room.
    object->AddComponent<TimeManager>();
    object->AddComponent<BattleNetworkManager>();
    ASSERT_TRUE(Until([&] { return Errors().size() == 2; }));
    EXPECT_FALSE(battle->IsUserNowInBattle());
}

}  // namespace

namespace {

TEST_F(BattleHubTest, TwoPlayersSeeEachOtherSpawnMoveAndLeave) {
    // Pool and templates come before InBattle, because the roster gets its soldiers from them as
    // players arrive.
    PoolWrapper::Instance()->Init();
    KXPlayerManager::RegisterCharacterTemplates();
    BattleNetworkManager* hub = InBattle();
    ASSERT_NE(hub, nullptr);
    KXPlayerManager* roster = PlayerManager::Instance();
    ASSERT_NE(roster, nullptr);
    ASSERT_TRUE(Until([&] { return roster->GetPlayerByAuthID(kHost) != nullptr; }));
    CombatPlayer* other = roster->GetPlayerByAuthID(kHost);
    CombatPlayer* me = roster->LocalPlayer();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->AuthID(), static_cast<int32_t>(kPlayer));
    EXPECT_TRUE(other->IsDead());

    // The other player spawns: the server's word puts it on a spawn point.
    host->Raise(100, rt::Value(rt::Table{{uint8_t{239}, int16_t{0}}}));
    ASSERT_TRUE(Until([&] { return !other->IsDead(); }));
    EXPECT_EQ(other->Health(), 100);
    // kParking is where a soldier waits who is not in play, so having left it shows that the spawn
    // was applied.
    EXPECT_NE(other->transform()->position(), KXPlayerManager::kParking);

    // So do we; our transform then goes out while the HUD plays.
    ServiceHooks::battleHudState = []() -> std::optional<int32_t> {
        return BattleNetworkManager::HUD_PLAY;
    };
    hub->SendSpawnRequest(0);
    ASSERT_TRUE(Until([&] { return roster->IsInit(); }));
    EXPECT_FALSE(me->IsDead());
    EXPECT_TRUE(me->networkTransformSender()->Sending());
    // Nobody calls SendTransform here: once spawned, the sender sends by itself as frames run, and
    // two moves show that it goes on.
    ASSERT_TRUE(Until([&] { return host->Count(99) >= 2; }));
    const rt::Table* sent = LastMove();
    ASSERT_NE(sent, nullptr);
    EXPECT_NEAR(*sent->GetIf<float>(uint8_t{1}), me->transform()->position().x, 0.001f);
    // Crouching is told at once.
    me->gameObject()->GetComponent<PlayerLocal>()->SetCrouch(true);
    ASSERT_TRUE(Until([&] {
        // Event 77 tells of crouching, as 1 under key 60.
        const rt::Table* a = host->LastData(77);
        return a && a->GetIf<uint8_t>(uint8_t{60}) && *a->GetIf<uint8_t>(uint8_t{60}) == 1;
    }));

    // The other player walks along x; we play it back behind network time.
    TimeManager* clock = TimeManager::Instance();
    const glm::vec3 from = other->transform()->position();
    for (int i = 1; i <= 10; ++i) {
        NetworkTransform t;
        t.position = from + glm::vec3(static_cast<float>(i), 0, 0);
        t.speed = {0, 90, 0};
        // Ten states, 100 ms and one unit apart, stamped up to 1 s ahead of now. Playback can then
        // run through them in turn.
        t.timeStamp = clock->NetworkTime() + i * 100;
        host->Raise(99, rt::Value(t.ToHashtable(false)), false);
    }
    ASSERT_TRUE(Until(
        [&] { return other->networkTransformReceiver()->Interpolation().StatesCount() == 10; }));
    // More than 9 of the 10 units means playback has entered the stretch between the last two
    // states.
    ASSERT_TRUE(Until([&] { return other->transform()->position().x > from.x + 9.0f; }));

    // The other player leaves: its soldier goes back to the pool.
    const int32_t pooled =
        PoolWrapper::Instance()->CountInPool(GroupKey::Characters, KXPlayerManager::kEnemyTemplate);
    // The pool was counted just before, so the check holds whatever number of soldiers it had.
    host->peer.Disconnect();
    ASSERT_TRUE(Until([&] { return roster->GetPlayerByAuthID(kHost) == nullptr; }));
    EXPECT_EQ(
        PoolWrapper::Instance()->CountInPool(GroupKey::Characters, KXPlayerManager::kEnemyTemplate),
        pooled + 1);
    ServiceHooks::battleHudState = nullptr;
}

}  // namespace

namespace {

TEST_F(BattleHubTest, TheSenderWaitsMoreThanTheIntervalAndUnknownCodesOnlyLog) {
    PoolWrapper::Instance()->Init();
    KXPlayerManager::RegisterCharacterTemplates();
    BattleNetworkManager* hub = InBattle();
    ASSERT_NE(hub, nullptr);
    // Preparing the first spawn quietens the log until the battle ends.
    EXPECT_FALSE(engine::Log::Enabled());
    // Switched on so that the message below can be captured.
    engine::Log::SetEnabled(true);
    engine::LogCapture log;
    const size_t heard = codes.size();
    // Handed to the listener directly, past the server. Code 59 is logged and not passed on, so
    // the recorded codes do not grow.
    battle->BattleListener()->OnEventActionEvent(ZarvoEventCode::SpawnZombie, 1, rt::Table{});
    EXPECT_EQ(codes.size(), heard);
    EXPECT_TRUE(log.Contains("Unhandled Zarvo Event code: 59"));

    CombatPlayer* me = PlayerManager::Instance()->LocalPlayer();
    ASSERT_NE(me, nullptr);
    NetworkTransformSender* sender = me->networkTransformSender();
    // Silent until the spawn.
    EXPECT_FALSE(sender->Step(1'000'000, 0.02f));
    sender->StartSendTransform();
    // A late time, far from the earlier Step, so the first send is due at once.
    const int64_t t0 = 9'000'000'000'000;
    EXPECT_TRUE(sender->Step(t0, 0.02f));
    // Exactly the interval is not enough; one more is, and that moment becomes the new base.
    EXPECT_FALSE(sender->Step(t0 + NetworkDev::TPS, 0.02f));
    EXPECT_TRUE(sender->Step(t0 + NetworkDev::TPS + 1, 0.02f));
    EXPECT_EQ(sender->LastSendTime(), t0 + NetworkDev::TPS + 1);

    // The hub's end switches the log back on.
    engine::Log::SetEnabled(false);
    // DestroyImmediate ends the hub within the call. The log was switched off first so that its
    // return to on is the hub's doing.
    engine::DestroyImmediate(hub->gameObject());
    EXPECT_TRUE(engine::Log::Enabled());
}

}  // namespace

namespace {

// The weapon type of the first weapon in our own actor data of the snapshot.
std::optional<uint8_t> FirstWeaponType(const rt::Table& snapshot) {
    // Steps down through nested tables: 98 our actor, 96 its info, 94 the weapons, then entry 0
    // and its type under 98 again, which means something else at that depth. A missing step gives
    // nullopt. ToNumber is used in place of GetIf, so the exact number type does not have to
    // match.
    const rt::Table* me = snapshot.GetIf<rt::Table>(uint8_t{98});
    const rt::Table* info = me ? me->GetIf<rt::Table>(uint8_t{96}) : nullptr;
    const rt::Table* weapons = info ? info->GetIf<rt::Table>(uint8_t{94}) : nullptr;
    const rt::Table* first = weapons ? weapons->GetIf<rt::Table>(int32_t{0}) : nullptr;
    const rt::Value* type = first ? first->Find(uint8_t{98}) : nullptr;
    if (!type)
        return std::nullopt;
    return static_cast<uint8_t>(type->ToNumber<int32_t>());
}

TEST_F(BattleHubTest, AKillShowsOnBothSidesAndTheFragLimitEndsTheRoundForBoth) {
    PoolWrapper::Instance()->Init();
    KXPlayerManager::RegisterCharacterTemplates();
    // A frag limit of 1, so the single kill below also ends the round.
    BattleNetworkManager* hub = InBattle(1);
    ASSERT_NE(hub, nullptr);
    KXPlayerManager* roster = PlayerManager::Instance();
    ASSERT_NE(roster, nullptr);
    ASSERT_TRUE(Until([&] { return roster->GetPlayerByAuthID(kHost) != nullptr; }));
    CombatPlayer* other = roster->GetPlayerByAuthID(kHost);
    const std::optional<uint8_t> weapon = FirstWeaponType(snapshot);
    ASSERT_TRUE(weapon) << snapshot.ToString();

    host->Raise(100, rt::Value(rt::Table{{uint8_t{239}, int16_t{0}}}));
    ServiceHooks::battleHudState = []() -> std::optional<int32_t> {
        return BattleNetworkManager::HUD_PLAY;
    };
    hub->SendSpawnRequest(0);
    ASSERT_TRUE(Until([&] { return roster->IsInit() && !other->IsDead(); }));
    GameScore* score = roster->GameScore();
    ASSERT_NE(score, nullptr);
    ASSERT_TRUE(Until([&] { return score->ContainsUser(kHost) && score->ContainsUser(kPlayer); }));

    // We stand next to the other player and fire until the server says it died.
    const glm::vec3 near = other->transform()->position() + glm::vec3(0.3f, 0, 0);
    // 0.3 along x from the other player; the shots then go in direction -x, towards it.
    roster->LocalPlayer()->transform()->SetPosition(near);
    // Waits until the host has heard the new place, which shows that the server has it before the
    // first shot is judged.
    ASSERT_TRUE(Until([&] {
        const rt::Table* move = LastMove();
        const float* x = move ? move->GetIf<float>(uint8_t{1}) : nullptr;
        return x && std::abs(*x - near.x) < 0.01f;
    }));
    int32_t hurt = 0;
    auto damage = roster->OnShotDamage.Subscribe(
        [&](int32_t amount, engine::Transform*, bool, PlayerHitZone) { hurt += amount; });
    // The server keeps the weapon's pace in its own time: a shot it finds
    // too early is refused and sent again once answered; an empty magazine
    // is reloaded.
    size_t echoes = 0, refusals = local.Battles().Refusals().size();
    bool pending = false;
    std::string otherRefusal;
    // One shot is under way at a time. It is settled by an echo, event 97 at the host, or by a new
    // refusal. Firing too early leads to another try in a later frame, an empty magazine to a
    // reload first, and an unexpected refusal is kept and ends the wait, to be shown by the
    // assertion after it.
    const bool fired = Until([&] {
        if (other->IsDead())
            return true;
        if (pending) {
            if (host->Count(97) > echoes) {
                pending = false;
            } else if (local.Battles().Refusals().size() > refusals) {
                const std::string why = local.Battles().Refusals().back().why;
                // The new total becomes the mark, or the same refusal would settle the next shot
                // as well.
                refusals = local.Battles().Refusals().size();
                pending = false;
                if (why == "empty magazine")
                    hub->SendReload(*weapon);
                else if (why != "faster than the weapon fires")
                    otherRefusal = why;
            }
            return !otherRefusal.empty();
        }
        Shot record(other->transform()->position(), {-1, 0, 0}, *weapon);
        ShotTarget target;
        target.TargetID = other->playerID;
        target.TargetType = ShotTargetType::PLAYER;
        target.ItemTimeStamp = -1;
        record.AddTarget(target);
        // Read just before sending, so that an echo counted above this number is this shot's.
        echoes = host->Count(97);
        hub->SendShot(&record);
        pending = true;
        return false;
    });
    ASSERT_TRUE(fired);
    ASSERT_TRUE(otherRefusal.empty()) << otherRefusal;
    // Death and frag reach the client separately, so both are awaited.
    const bool killed = Until([&] { return other->IsDead() && !score->Frags().empty(); });
    ASSERT_TRUE(killed) << "hurt " << hurt << " echoes " << host->Count(97) << " last echo "
                        << (host->LastData(97) ? host->LastData(97)->ToString() : "none");
    EXPECT_GT(hurt, 0) << "our hits showed their damage";

    // Our feed and score table.
    const FragPtr frag = score->Frags().back();
    EXPECT_EQ(frag->KillerID(), static_cast<int32_t>(kPlayer));
    EXPECT_EQ(frag->KilledID(), kHost);
    EXPECT_EQ(frag->GetWeaponType(), static_cast<WeaponType>(*weapon));
    EXPECT_TRUE(frag->HasWeapon()) << "the killing weapon is ours, by its catalogue id";
    EXPECT_FALSE(frag->WeaponSystemName().empty());
    ASSERT_FALSE(score->Item(kPlayer).WeaponTypes().empty());
    EXPECT_EQ(score->Item(kPlayer).WeaponTypes()[0], static_cast<WeaponType>(*weapon));
    // The kill count comes with the score table, on an event of its own, and may lag behind the
    // frag.
    ASSERT_TRUE(Until([&] { return score->Item(kPlayer).Kill() == 1; }));
    EXPECT_EQ(score->Item(kHost).Death(), 1);
    EXPECT_TRUE(score->Item(kHost).IsDead());
    EXPECT_FALSE(roster->AllReceivedRewards().empty());
    // The other side heard the same kill and score.
    ASSERT_TRUE(Until([&] { return host->Count(95) == 1 && host->Count(90) >= 1; }));
    EXPECT_EQ(*host->LastData(95)->GetIf<int32_t>(uint8_t{94}), other->playerID);
    // Event 90 is the score: rows under key 88, keyed by actor number, with the kills under 69.
    const rt::Table* rows = host->LastData(90)->GetIf<rt::Table>(uint8_t{88});
    ASSERT_NE(rows, nullptr);
    const rt::Table* myRow = rows->GetIf<rt::Table>(roster->LocalPlayer()->playerID);
    ASSERT_NE(myRow, nullptr);
    EXPECT_EQ(*myRow->GetIf<int32_t>(uint8_t{69}), 1);

    // One frag was the limit: the round ends on both sides.
    ASSERT_TRUE(Until([&] { return host->Count(92) == 1; }));
    ASSERT_TRUE(Until([&] { return roster->LocalPlayer()->IsDead(); }));
    EXPECT_TRUE(score->containUserEndData(kPlayer));
    EXPECT_TRUE(score->Item(kPlayer).IsDead());
    const int64_t* next = host->LastData(92)->GetIf<int64_t>(uint8_t{95});
    ASSERT_NE(next, nullptr);
    // The end event, 92, names the next round's start under key 95, and the roster has to take
    // that time over.
    EXPECT_EQ(roster->RoomSettings()->StartTime(), *next);
    ServiceHooks::battleHudState = nullptr;
}

// Four players in one room: the host, two guests who came before us, and us.
class BattleTalkRoomTest : public BattleConnectionTest {
protected:
    // Brings one more user into the room, as far as the received game state, so that it hears
    // later events. The vector holds unique_ptrs, so the returned pointer stays valid as more
    // guests are added.
    test::RecordingClient* Guest(int32_t userId) {
        const std::string key = "guest-" + std::to_string(userId);
        local.Web().Sessions().Open(userId, key);
        guests.push_back(
            std::make_unique<test::RecordingClient>(server.clock, server.network, userId, key));
        test::RecordingClient* g = guests.back().get();
        EXPECT_TRUE(g->Connect(Endpoint(0)));
        EXPECT_TRUE(All([&] { return g->Connected(); }));
        g->JoinLobby();
        EXPECT_TRUE(All([&] { return g->answers.size() == 1; }));
        g->JoinRoom(kRoom, rt::Table{{uint8_t{1}, std::string(kRoom)}});
        EXPECT_TRUE(All([&] { return g->answers.size() == 2; }));
        g->Raise(84, std::nullopt);
        EXPECT_TRUE(All([&] { return g->Count(84) == 1; }));
        return g;
    }
    // Until services just the host and the single guest of the base fixture; the guests in the
    // vector need this wait.
    bool All(const std::function<bool()>& done) {
        return Until([&] {
            for (auto& g : guests)
                g->Service();
            return done();
        });
    }
    // Pool and templates have to be set up by the caller beforehand. Returns once the roster knows
    // the three others by their user ids.
    KXPlayerManager* InRoomOfFour() {
        HostRoom(kRoom, 8);
        host->Raise(84, std::nullopt);
        EXPECT_TRUE(All([&] { return host->Count(84) == 1; }));
        Guest(kHost + 1);
        Guest(kHost + 2);
        EXPECT_TRUE(InLobby());
        EXPECT_TRUE(battle->JoinRoom(Room(kRoom, RoomMode::Join), false));
        EXPECT_TRUE(All([&] {
            KXPlayerManager* roster = PlayerManager::Instance();
            return roster && roster->GetPlayerByAuthID(kHost) &&
                   roster->GetPlayerByAuthID(kHost + 1) && roster->GetPlayerByAuthID(kHost + 2);
        }));
        return PlayerManager::Instance();
    }
    // Run last, it turns a refusal by the server into a failure even if the test passed without
    // noticing.
    void NoRefusals() {
        for (const auto& r : local.Battles().Refusals())
            ADD_FAILURE() << "refused " << int(r.code) << ": " << r.why;
    }

    static constexpr const char* kRoom = "Red Fox Delta";
    std::vector<std::unique_ptr<test::RecordingClient>> guests;
};

TEST_F(BattleTalkRoomTest, ALineOfOnePlayerReachesTheOthers) {
    PoolWrapper::Instance()->Init();
    KXPlayerManager::RegisterCharacterTemplates();
    KXPlayerManager* roster = InRoomOfFour();
    ASSERT_NE(roster, nullptr);
    BattleChat::RemoveAll();

    // The host sends the text alone; the name in the received line is put in on the way, not by
    // the sender.
    host->Raise(155, rt::Value(rt::Table{{uint8_t{77}, "hello all"}}));
    ASSERT_TRUE(All([&] { return !BattleChat::Messages().empty(); }));
    const auto lines = BattleChat::Messages();
    EXPECT_EQ(lines[0].message, "hello all");
    EXPECT_EQ(lines[0].user, roster->GetPlayerByAuthID(kHost)->Name());
    EXPECT_EQ(lines[0].type, BattleChat::MessageType::PUBLIC);

    // Our own line, written and handed over, reaches a guest.
    BattleChat::SetIsWrite(true);
    BattleChat::SetNewMessageStr("hi there");
    // Closing a line that is not blank sends it.
    BattleChat::SetIsWrite(false);
    test::RecordingClient* guest = guests[0].get();
    // Compares the text and not a count, because the guest has heard the host's line on the same
    // event before.
    ASSERT_TRUE(All([&] {
        const rt::Table* t = guest->LastData(155);
        const std::string* text = t ? t->GetIf<std::string>(uint8_t{77}) : nullptr;
        return text && *text == "hi there";
    }));
    const rt::Table* got = guest->LastData(155);
    ASSERT_NE(got->GetIf<std::string>(uint8_t{85}), nullptr);
    EXPECT_EQ(*got->GetIf<std::string>(uint8_t{85}), roster->LocalPlayer()->Name());
    NoRefusals();
}

TEST_F(BattleTalkRoomTest, AVoteOfThreePlayersRemovesTheFourth) {
    PoolWrapper::Instance()->Init();
    KXPlayerManager::RegisterCharacterTemplates();
    KXPlayerManager* roster = InRoomOfFour();
    ASSERT_NE(roster, nullptr);
    KickManager* kick = KickManager::Instance();
    ASSERT_NE(kick, nullptr);
    const int32_t target = kHost + 2;
    // Read now, while the target is still in the roster.
    const int32_t actor = roster->GetPlayerByAuthID(target)->playerID;

    ASSERT_TRUE(kick->InitVote(target, static_cast<uint8_t>(KickReason::Cheating)));
    ASSERT_TRUE(All([&] { return kick->State() == KickVoteState::Progress; }));
    EXPECT_EQ(kick->KickedAuthID(), target);
    EXPECT_EQ(kick->KickedName(), roster->GetPlayerByAuthID(target)->Name());
    EXPECT_EQ(kick->KickStarterName(), roster->LocalPlayer()->Name());
    EXPECT_EQ(kick->VoteReason(), KickReason::Cheating);
    EXPECT_EQ(kick->VoteYes(), 1);
    EXPECT_FALSE(kick->CanStartVote());

    // One guest says no, the host yes: two of three is the majority.
    guests[0]->Raise(
        70, rt::Value(rt::Table{{uint8_t{1}, target}, {uint8_t{5}, actor}, {uint8_t{2}, false}}));
    ASSERT_TRUE(All([&] { return kick->VoteNo() == 1; }));
    // 1 to 1 of three voters decides nothing yet; the target has no vote. The host's yes makes 2
    // of 3.
    EXPECT_EQ(kick->State(), KickVoteState::Progress);
    host->Raise(
        70, rt::Value(rt::Table{{uint8_t{1}, target}, {uint8_t{5}, actor}, {uint8_t{2}, true}}));
    ASSERT_TRUE(All([&] { return kick->State() == KickVoteState::Result; }));
    EXPECT_TRUE(kick->VoteResult());
    EXPECT_EQ(kick->VoteYes(), 2);
    ASSERT_TRUE(All([&] { return roster->GetPlayerByAuthID(target) == nullptr; }));
    EXPECT_NE(roster->GetPlayerByAuthID(kHost + 1), nullptr);
    EXPECT_NE(roster->GetPlayerByAuthID(kHost), nullptr);
    NoRefusals();
}

TEST_F(BattleTalkRoomTest, AVoteAnotherStartedTakesOurKeyAndPasses) {
    PoolWrapper::Instance()->Init();
    KXPlayerManager::RegisterCharacterTemplates();
    KXPlayerManager* roster = InRoomOfFour();
    ASSERT_NE(roster, nullptr);
    KickManager* kick = KickManager::Instance();
    ASSERT_NE(kick, nullptr);
    const int32_t target = kHost;
    const int32_t actor = roster->GetPlayerByAuthID(target)->playerID;

    // Key 9 with a reason makes event 70 a start, where key 2 with a yes or no casts a vote.
    // Reason 2 is Threats.
    guests[0]->Raise(70, rt::Value(rt::Table{
                             {uint8_t{1}, target}, {uint8_t{5}, actor}, {uint8_t{9}, uint8_t{2}}}));
    ASSERT_TRUE(All([&] { return kick->State() == KickVoteState::Progress; }));
    EXPECT_EQ(kick->KickStarterName(), roster->GetPlayerByAuthID(kHost + 1)->Name());
    EXPECT_EQ(kick->VoteReason(), KickReason::Threats);
    // A start of our own waits for the running vote.
    EXPECT_FALSE(kick->InitVote(kHost + 2, 1));
    // Pressing Y votes yes. With the starter's own that makes 2 of 3, and the key is released once
    // the result is there.
    engine::Input::InjectKeyDown(engine::KeyCode::Y);
    ASSERT_TRUE(All([&] { return kick->State() == KickVoteState::Result; }));
    engine::Input::InjectKeyUp(engine::KeyCode::Y);
    EXPECT_TRUE(kick->VoteResult());
    EXPECT_EQ(kick->VoteYes(), 2);
    ASSERT_TRUE(All([&] { return roster->GetPlayerByAuthID(target) == nullptr; }));
    NoRefusals();
}

}  // namespace
