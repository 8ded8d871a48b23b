// A round against the local battle server and its bots on a network that
// loses a fifth of the packets and holds others back so that later ones
// overtake them: the round reaches its end, and what the client shows of it
// is what the server counted.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/scenes.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/service_hooks.h"
#include "game/matchmaking/response_room.h"
#include "game/net/json_srv_item.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/support/recording_client.h"

namespace {

namespace rt = engine::realtime;
using State = ServerListenerState;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

// The user of the client under test, whose score table is compared with the server's.
constexpr uint32_t kPlayer = 611;
// A second user, driven by the recording client. He creates the room before the player joins it.
constexpr int32_t kHost = 89;
constexpr const char* kRoom = "Slate Crow Delta";
constexpr const char* kMap = "Bit_map_02";

// A team deathmatch of a minute that ends sooner at the frag limit.
rt::Table CreateTable(int16_t fragLimit) {
    // Key 4 carries the frag limit, 9 the map and 1 the room name. The name has to be kRoom,
    // because the player joins by it and ServerRoom() searches for it.
    return rt::Table{{uint8_t{3}, int16_t{1}},   {uint8_t{4}, fragLimit},
                     {uint8_t{5}, false},        {uint8_t{6}, int16_t{0}},
                     {uint8_t{7}, int16_t{0}},   {uint8_t{13}, int16_t{1}},
                     {uint8_t{8}, uint8_t{2}},   {uint8_t{9}, std::string(kMap)},
                     {uint8_t{10}, int16_t{10}}, {uint8_t{1}, std::string(kRoom)}};
}

class LossyBattleTest : public test::GameLogicTest {
protected:
    // Asks the fixture for a battle server with bots. The test waits for at least nine players,
    // which two clients alone could never make up.
    LossyBattleTest() : GameLogicTest(WithBots{}) {}

    void SetUp() override {
        // The steps below need the running local servers. A fatal failure in SetUp also keeps the
        // test body from running.
        ASSERT_TRUE(started);
        BattleServerConnectionController::Install();
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        // The loader is empty: the map's name has to be known, but its content is not built.
        engine::Scenes::Register(kMap, [] {});
        ASSERT_TRUE(SignInAs(kPlayer));
        ASSERT_TRUE(ConnectHub());
        battle = BattleServerConnectionController::Instance();
        ASSERT_NE(battle, nullptr);
        // This hook is global state, so TearDown clears it again for later tests.
        ServiceHooks::battleHudState = []() -> std::optional<int32_t> {
            return BattleNetworkManager::HUD_PLAY;
        };
    }
    void TearDown() override {
        // The faults are lifted before the host disconnects, so his goodbye travels over a wire
        // that loses nothing.
        server.network->SetFaults({});
        ServiceHooks::battleHudState = nullptr;
        if (host)
            host->peer.Disconnect();
    }

    std::string Endpoint() {
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::Battle && e.index == 0 &&
                e.transport == rt::TransportKind::Udp)
                return e.address;
        return {};
    }
    std::shared_ptr<ServerConfig> Server() {
        const std::string address = Endpoint();
        // Splits "host:port" at the last colon. With no matching endpoint the address is empty,
        // and std::stoi throws on the empty text.
        const size_t colon = address.rfind(':');
        GameLogic::JSON::JSON_SrvItem item;
        item.i = 1;
        item.t = static_cast<int32_t>(ServerNetworkType::Battle);
        item.h = address.substr(0, colon);
        item.udp = std::stoi(address.substr(colon + 1));
        return std::make_shared<ServerConfig>(item, "eu", ServerNetworkType::Battle);
    }
    bool Until(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return web.Drive(
            [&] {
                // The host is not part of the game client, so he has to be serviced on each turn
                // of the wait or his messages would not move.
                if (host)
                    host->Service();
                return done();
            },
            limit);
    }

    // The room as the server holds it.
    std::optional<backend::battle::BattleServers::RoomView> ServerRoom() {
        for (auto& view : local.Battles().Rooms())
            if (view.settings.name == kRoom)
                return view;
        return std::nullopt;
    }

    BattleServerConnectionController* battle = nullptr;
    std::unique_ptr<test::RecordingClient> host;
};

TEST_F(LossyBattleTest, ARoundOnALossyReorderingNetworkEndsWithTheServersScores) {
    // Every message crosses the faulty wire; the reliable ones are delivered
    // anyway, the others may be lost or come late.
    server.network->SetFaults({.dropRate = 0.2,
                               .duplicateRate = 0.05,
                               .reorderRate = 0.2,
                               .reorderDelayMs = 40,
                               .lossyReliable = true,
                               .resendAfterMs = 40});

    // The session has to be open before the host connects with the same id and key.
    local.Web().Sessions().Open(kHost, "host-key");
    host = std::make_unique<test::RecordingClient>(server.clock, server.network, kHost, "host-key");
    ASSERT_TRUE(host->Connect(Endpoint()));
    ASSERT_TRUE(Until([&] { return host->Connected(); }));
    host->JoinLobby();
    // The host's answers are counted, one for the lobby and a second for the room, so each request
    // is answered before the next step relies on it.
    ASSERT_TRUE(Until([&] { return host->answers.size() == 1; }));
    host->JoinRoom(kRoom, CreateTable(12));
    ASSERT_TRUE(Until([&] { return host->answers.size() == 2; }));
    ASSERT_EQ(host->answers.back().returnCode, 0);

    battle->Connect(Server());
    ASSERT_TRUE(Until([&] { return battle->ListenerState() == State::JoinedToLobby; }));
    auto room = std::make_shared<ResponseRoom>();
    room->SetName(kRoom);
    room->SetMapSystemName(kMap);
    // The host has already made the room, so the player joins it instead of creating it.
    room->RoomMode = RoomMode::Join;
    room->UserMax = 10;
    ASSERT_TRUE(battle->JoinRoom(room, false));
    // The roster may not exist yet while the room is being entered, hence the null checks before
    // its score and players are read.
    ASSERT_TRUE(Until([&] {
        KXPlayerManager* roster = PlayerManager::Instance();
        return roster && roster->LocalPlayer() && roster->GameScore() &&
               roster->Players().size() >= 9;
    }));
    BattleNetworkManager* hub = BattleNetworkManager::Instance();
    ASSERT_NE(hub, nullptr);
    int roundsOver = 0;
    // Subscribed before the spawn request, so the end of the round cannot slip by unheard.
    const engine::Subscription over =
        hub->OnIncomingEvent.Subscribe([&](ZarvoEventCode code, int32_t, const rt::Table&) {
            if (code == ZarvoEventCode::TimeOver)
                ++roundsOver;
        });
    hub->SendSpawnRequest(1);

    // The bots fight it out to the frag limit or the minute's end.
    ASSERT_TRUE(Until([&] { return roundsOver > 0; }, std::chrono::seconds(180)))
        << "state " << static_cast<int>(battle->ListenerState());
    // Taken once, after the client has heard of the end. The check that the room is paused
    // matters, since numbers still changing on the server could not be compared fairly.
    const auto view = ServerRoom();
    ASSERT_TRUE(view.has_value());
    ASSERT_TRUE(view->paused) << "the server's round is over too";
    const rt::LoopbackStats faults = server.network->Stats();
    // Without these two checks the test could pass on a wire that happened to lose and reorder
    // nothing.
    EXPECT_GT(faults.dropped, 0u);
    EXPECT_GT(faults.reordered, 0u);

    // Nobody lost the connection on the way.
    EXPECT_EQ(battle->ListenerState(), State::JoinedToGame);
    EXPECT_TRUE(host->Connected());
    EXPECT_TRUE(ShownErrors().empty());
    GameScore* score = PlayerManager::Instance()->GameScore();
    ASSERT_NE(score, nullptr);
    int32_t kills = 0;
    std::ostringstream rows;
    for (const auto& actor : view->actors) {
        // An actor with a negative team is in no team, so no row is asked of him.
        if (actor.team < 0)
            continue;
        kills += actor.kills;
        const auto id = static_cast<int32_t>(actor.userId);
        // Fatal on purpose: Item() throws for a user without a row.
        ASSERT_TRUE(score->ContainsUser(id)) << id;
        const ScorePlayer& shown = score->Item(id);
        // Both sides of each row are collected, so a failed check on the totals prints the whole
        // table.
        rows << id << ": server " << actor.kills << "/" << actor.deaths << "/" << actor.points
             << " client " << shown.Kill() << "/" << shown.Death() << "/" << shown.Point() << "\n";
        EXPECT_EQ(shown.Kill(), actor.kills) << id;
        EXPECT_EQ(shown.Death(), actor.deaths) << id;
        EXPECT_EQ(shown.Point(), actor.points) << id;
        EXPECT_EQ(shown.TeamNum(), actor.team) << id;
    }
    // Guards against an empty round, in which zeros would match zeros.
    EXPECT_GT(kills, 0) << "the round saw no fight\n" << rows.str();
    // The server's pair holds Red's points first and Blue's second.
    EXPECT_EQ(score->GetTeamPoints(ScoreTeam::TeamColor::Red), view->teamPoints.first)
        << rows.str();
    EXPECT_EQ(score->GetTeamPoints(ScoreTeam::TeamColor::Blue), view->teamPoints.second)
        << rows.str();
}

}  // namespace
