#include "game/battle/battle_server_connection_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "game/battle/battle_network_manager.h"
#include "game/foundation/service_hooks.h"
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

constexpr uint32_t kPlayer = 501;
constexpr int32_t kHost = 77;

// A room table as the room settings of its creator write it.
rt::Table CreateTable(const std::string& name, int16_t capacity, const std::string& password) {
    rt::Table t{{uint8_t{3}, int16_t{5}}, {uint8_t{4}, int16_t{30}}, {uint8_t{5}, false},
                {uint8_t{6}, int16_t{0}}, {uint8_t{7}, int16_t{0}},  {uint8_t{13}, int16_t{1}},
                {uint8_t{8}, uint8_t{1}}, {uint8_t{9}, "Harbour"},   {uint8_t{10}, capacity},
                {uint8_t{1}, name}};
    if (!password.empty())
        t.Set(uint8_t{12}, password);
    return t;
}

class BattleConnectionTest : public test::GameLogicTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(started);
        BattleServerConnectionController::Install();
        ASSERT_TRUE(SignInAs(kPlayer));
        ASSERT_TRUE(ConnectHub());
        battle = BattleServerConnectionController::Instance();
        ASSERT_NE(battle, nullptr);
        stateSub = battle->OnListenerStateChangedEvent.Subscribe(
            [this](const auto&, State s) { states.push_back(s); });
        errorSub = battle->OnListenerOperationErrorEvent.Subscribe(
            [this](Code e, Code a) { operationErrors.emplace_back(e, a); });
        engine::Scenes::Register("Harbour", [] {});
    }
    void TearDown() override {
        if (host)
            host->peer.Disconnect();
        if (guest)
            guest->peer.Disconnect();
    }

    std::string Endpoint(size_t index) {
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::Battle && e.index == index &&
                e.transport == rt::TransportKind::Udp)
                return e.address;
        return {};
    }
    std::shared_ptr<ServerConfig> Server(size_t index = 0) {
        const std::string address = Endpoint(index);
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
        return Drive([&] {
            if (host)
                host->Service();
            if (guest)
                guest->Service();
            return done();
        });
    }

    // Another player creates a room on the first server and stays in it.
    void HostRoom(const std::string& name, int16_t capacity, const std::string& password = {}) {
        local.Web().Sessions().Open(kHost, "host-key");
        host = std::make_unique<test::RecordingClient>(server.clock, server.network, kHost,
                                                       "host-key");
        ASSERT_TRUE(host->Connect(Endpoint(0)));
        ASSERT_TRUE(Until([&] { return host->Connected(); }));
        host->JoinLobby();
        ASSERT_TRUE(Until([&] { return host->answers.size() == 1; }));
        host->JoinRoom(name, CreateTable(name, capacity, password));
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
        guest->JoinRoom(name, rt::Table{{uint8_t{1}, name}});
        ASSERT_TRUE(Until([&] { return guest->answers.size() == 2; }));
        ASSERT_EQ(guest->answers.back().returnCode, 0);
    }

    std::shared_ptr<ResponseRoom> Room(const std::string& name, RoomMode mode) {
        auto room = std::make_shared<ResponseRoom>();
        room->SetName(name);
        room->SetMapSystemName("Harbour");
        room->RoomMode = mode;
        room->UserMax = 16;
        return room;
    }

    bool InLobby() {
        battle->Connect(Server());
        return Until([&] { return battle->ListenerState() == State::JoinedToLobby; });
    }

    // Queued and shown error popups, by title term.
    std::vector<std::string> Errors() {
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
    EXPECT_FALSE(battle->IsUserNowInBattle());
    ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::Disconnected; }));
    // The host saw the player leave.
    ASSERT_TRUE(Until([&] { return host->Count(254) == 1; }));
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(ClanNetworkManager::BattleWhereaboutsSlot()());

    // An unexpected end of the next connection is shown.
    ASSERT_TRUE(InLobby());
    battle->BattleListener()->Peer->Disconnect();
    ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::Disconnected; }));
    EXPECT_EQ(Errors(), std::vector<std::string>{test::ErrorTerm(Code::SERVER_DISCONNECTED)});
}

TEST_F(BattleConnectionTest, ChecksBeforeJoiningAndDisposeEndsDisconnected) {
    // Not in the lobby yet.
    EXPECT_EQ(battle->IsJoiningValid(Room("X", RoomMode::Join).get(), false),
              Code::SERVER_DISCONNECTED);
    ASSERT_TRUE(InLobby());
    EXPECT_EQ(battle->IsJoiningValid(nullptr, false), Code::ROOM_IS_FULL);
    auto friends = Room("F", RoomMode::Friend);
    friends->UserLvlMin = 0;
    friends->UserLvlMax = 99;
    friends->UserMax = 8;
    friends->UserOnline = 8;
    EXPECT_EQ(battle->IsJoiningValid(friends.get(), false), Code::ROOM_IS_FULL);
    EXPECT_EQ(battle->IsJoiningValid(friends.get(), true), Code::NONE);
    friends->UserOnline = 9;  // more than the seats is full too
    EXPECT_EQ(battle->IsJoiningValid(friends.get(), false), Code::ROOM_IS_FULL);
    friends->UserOnline = 0;
    friends->UserLvlMin = 120;
    friends->UserLvlMax = 130;
    EXPECT_EQ(battle->IsJoiningValid(friends.get(), false), Code::YOUR_LEVEL_IS_TOO_LOW);
    // Only a friend's room is checked here; a listed one goes to the server.
    auto listed = Room("L", RoomMode::Join);
    listed->UserOnline = listed->UserMax;
    EXPECT_EQ(battle->IsJoiningValid(listed.get(), false), Code::NONE);

    battle->Dispose();
    EXPECT_EQ(battle->ListenerState(), State::Disconnected);
    ASSERT_TRUE(Until([&] { return battle->PeerState() == rt::PeerState::Disconnected; }));
    EXPECT_EQ(battle->ListenerState(), State::Disconnected);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace

namespace {

class BattleHubTest : public BattleConnectionTest {
protected:
    // In the host's room with the map loaded and the game state received.
    BattleNetworkManager* InBattle() {
        HostRoom("Blue Owl Gamma", 8);
        // The host asks for the game state too, and so hears the battle.
        host->Raise(84, std::nullopt);
        EXPECT_TRUE(Until([&] { return host->Count(84) == 1; }));
        EXPECT_TRUE(InLobby());
        EXPECT_TRUE(battle->JoinRoom(Room("Blue Owl Gamma", RoomMode::Join), false));
        EXPECT_TRUE(Until([&] { return BattleNetworkManager::Instance() != nullptr; }));
        BattleNetworkManager* hub = BattleNetworkManager::Instance();
        if (!hub)
            return nullptr;
        incoming = hub->OnIncomingEvent.Subscribe(
            [this](ZarvoEventCode code, int32_t, const rt::Table&) { codes.push_back(code); });
        EXPECT_TRUE(Until([&] {
            return std::count(codes.begin(), codes.end(), ZarvoEventCode::GameStateRequest) == 1;
        }));
        return hub;
    }
    const rt::Table* LastMove() {
        const rt::EventData* e = host->Last(99);
        return e ? e->parameters.GetIf<rt::Table>(uint8_t{245}) : nullptr;
    }

    std::vector<ZarvoEventCode> codes;
    engine::Subscription incoming;
};

TEST_F(BattleHubTest, TheHubAsksForTheGameStateAndSendsTransformsOnlyInPlay) {
    BattleNetworkManager* hub = InBattle();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(codes.front(), ZarvoEventCode::JoinRoomSettings);
    hub->SendSpawnRequest(0);
    const bool spawned = Until([&] { return host->Count(100) == 1; });
    for (const auto& r : local.Battles().Refusals())
        ADD_FAILURE() << "refused " << int(r.code) << ": " << r.why;
    ASSERT_TRUE(spawned);

    int32_t hud = 2;  // DeadReady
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
    ++t.timeStamp;
    ASSERT_TRUE(hub->SendTransform(t, false));
    ASSERT_TRUE(Until([&] { return host->Count(99) == 3; }));
    EXPECT_FALSE(LastMove()->Contains(uint8_t{81}));
    ServiceHooks::battleHudState = nullptr;
}

TEST_F(BattleHubTest, AHubWithoutAConnectedPeerTellsThePlayerAndLeaves) {
    ASSERT_TRUE(InLobby());
    battle->SetCurrentRoom(Room("Blue Owl Gamma", RoomMode::Join));
    battle->BattleListener()->Peer->Disconnect();
    ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::Disconnected; }));
    ASSERT_EQ(Errors(), std::vector<std::string>{test::ErrorTerm(Code::SERVER_DISCONNECTED)});
    engine::GameObject* object = engine::GameObject::Create("BattleNetworkManager");
    object->AddComponent<TimeManager>();
    object->AddComponent<BattleNetworkManager>();
    ASSERT_TRUE(Until([&] { return Errors().size() == 2; }));
    EXPECT_FALSE(battle->IsUserNowInBattle());
}

}  // namespace
