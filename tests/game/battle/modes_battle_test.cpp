// One round of each mode with objectives against the local battle servers
// and their bots: the client's mode controller follows what the bots do to
// the flags, the points or the infection until the round ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scenes.h"
#include "engine/maps/map_data.h"
#include "engine/resources/resources.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/control_point_mode.h"
#include "game/battle/flag_capture_mode.h"
#include "game/battle/game_mode.h"
#include "game/battle/gates.h"
#include "game/battle/network_transform_sync.h"
#include "game/battle/player_manager.h"
#include "game/battle/zombie_game_mode.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/service_hooks.h"
#include "game/matchmaking/response_room.h"
#include "game/net/json_srv_item.h"
#include "game/net/realtime/game_logic_codes.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/support/recording_client.h"

namespace {

namespace rt = engine::realtime;
using State = ServerListenerState;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

// The client under test signs in as kPlayer. kHost is a second account whose only job is to create
// the room, so the tested client can take the join path.
constexpr uint32_t kPlayer = 601;
constexpr int32_t kHost = 88;
// CreateTable and the join request in IntoRoundOf must use the same name, since the client finds
// the host's room by it.
constexpr const char* kRoom = "Grey Wolf Omega";

// Builds the host's room request. Key 3 takes the round length in minutes, 8 the mode, 9 the map
// and 1 the room name. The numbers are wrapped in explicit widths because a bare literal would
// enter the table as a plain int.
rt::Table CreateTable(uint8_t mode, const std::string& map, int16_t minutes = 1) {
    return rt::Table{{uint8_t{3}, minutes},      {uint8_t{4}, int16_t{3}},
                     {uint8_t{5}, false},        {uint8_t{6}, int16_t{0}},
                     {uint8_t{7}, int16_t{0}},   {uint8_t{13}, int16_t{1}},
                     {uint8_t{8}, mode},         {uint8_t{9}, map},
                     {uint8_t{10}, int16_t{10}}, {uint8_t{1}, std::string(kRoom)}};
}

// What the mode showed, as the battle UI would hear it.
struct Shown {
    // Rows are kept in the order the hook reported them, repeats included, so a state that was
    // later replaced can still be found after the round.
    std::vector<std::pair<FlagState, int32_t>> flagRows;
    std::vector<std::pair<std::string, int32_t>> pointTeams;
    // Order matters here: the zombie test compares the positions of two codes.
    std::vector<uint8_t> zombiePhases;
};

class ModesBattleTest : public test::GameLogicTest {
protected:
    ModesBattleTest() : GameLogicTest(WithBots{}) {}

    // The controller is installed and the templates and HUD hooks are in place before sign-in, so
    // nothing the servers send afterwards can arrive ahead of them.
    void SetUp() override {
        ASSERT_TRUE(started);
        BattleServerConnectionController::Install();
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        RegisterModeTemplates();
        ModeHud& h = ModeHud::Hooks();
        h.setTeamFlagState = [this](FlagState s, int32_t row) {
            shown.flagRows.emplace_back(s, row);
        };
        h.setPointTeam = [this](const std::string& l, int32_t t) {
            shown.pointTeams.emplace_back(l, t);
        };
        h.setZombieMode = [this](uint8_t code) { shown.zombiePhases.push_back(code); };
        ASSERT_TRUE(SignInAs(kPlayer));
        ASSERT_TRUE(ConnectHub());
        battle = BattleServerConnectionController::Instance();
        ASSERT_NE(battle, nullptr);
        // No battle UI runs here, so the hook answers that the HUD is in play. It is static and
        // outlives the fixture, which is why TearDown clears it.
        ServiceHooks::battleHudState = []() -> std::optional<int32_t> {
            return BattleNetworkManager::HUD_PLAY;
        };
    }
    void TearDown() override {
        ServiceHooks::battleHudState = nullptr;
        // host is still null when setup fails before IntoRoundOf has run.
        if (host)
            host->peer.Disconnect();
    }

    // Picks the UDP address of the battle server with index 0, or an empty string if there is
    // none.
    std::string Endpoint() {
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::Battle && e.index == 0 &&
                e.transport == rt::TransportKind::Udp)
                return e.address;
        return {};
    }
    std::shared_ptr<ServerConfig> Server() {
        const std::string address = Endpoint();
        // Splits at the last colon: "battle:5055" has it at 6, giving host "battle" and port 5055.
        const size_t colon = address.rfind(':');
        GameLogic::JSON::JSON_SrvItem item;
        item.i = 1;
        item.t = static_cast<int32_t>(ServerNetworkType::Battle);
        item.h = address.substr(0, colon);
        item.udp = std::stoi(address.substr(colon + 1));
        return std::make_shared<ServerConfig>(item, "eu", ServerNetworkType::Battle);
    }
    // Drives the client until done() holds or the limit passes. Callers must wait through this
    // rather than sleep, because both connections advance only while it loops.
    bool Until(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return web.Drive(
            [&] {
                // The recording client has its own connection outside the fixture's loop. Unless
                // it is serviced here, its answers would not come in and the waits on them would
                // time out.
                if (host)
                    host->Service();
                return done();
            },
            limit);
    }

    // A player makes the room, the bots fill it, and we join and spawn.
    KXPlayerManager* IntoRoundOf(uint8_t mode, const std::string& map, int16_t minutes = 1) {
        // The map name is registered as a scene with an empty builder, so the client can enter it
        // by name. The checks here are EXPECT because ASSERT macros cannot be used in a function
        // that returns a value.
        engine::Scenes::Register(map, [] {});
        // The session key opened here must equal the one the recording client presents below.
        local.Web().Sessions().Open(kHost, "host-key");
        host = std::make_unique<test::RecordingClient>(server.clock, server.network, kHost,
                                                       "host-key");
        EXPECT_TRUE(host->Connect(Endpoint()));
        EXPECT_TRUE(Until([&] { return host->Connected(); }));
        host->JoinLobby();
        // Answers are counted in total: the lobby join brings the first and the room request the
        // second. Waiting for each in turn ensures the room exists before our client asks to join
        // it.
        EXPECT_TRUE(Until([&] { return host->answers.size() == 1; }));
        host->JoinRoom(kRoom, CreateTable(mode, map, minutes));
        EXPECT_TRUE(Until([&] { return host->answers.size() == 2; }));
        battle->Connect(Server());
        EXPECT_TRUE(Until([&] { return battle->ListenerState() == State::JoinedToLobby; }));
        auto room = std::make_shared<ResponseRoom>();
        room->SetName(kRoom);
        room->SetMapSystemName(map);
        room->RoomMode = RoomMode::Join;
        room->UserMax = 10;
        EXPECT_TRUE(battle->JoinRoom(room, false));
        // The player manager and the local player appear some time after the join, so both are
        // tested for null on each pass before the roster is counted.
        EXPECT_TRUE(Until([&] {
            KXPlayerManager* roster = PlayerManager::Instance();
            return roster && roster->LocalPlayer() && roster->Players().size() >= 9;
        }));
        BattleNetworkManager* hub = BattleNetworkManager::Instance();
        if (!hub)
            return nullptr;
        // Subscribed before the spawn request, so the end of the round cannot be missed. The
        // subscription is kept in a member because the handler must stay connected after this
        // function returns.
        overSub =
            hub->OnIncomingEvent.Subscribe([this](ZarvoEventCode code, int32_t, const rt::Table&) {
                if (code == ZarvoEventCode::TimeOver)
                    ++roundsOver;
            });
        hub->SendSpawnRequest(1);
        return PlayerManager::Instance();
    }
    // Until the round is over; the objective is checked after every frame.
    bool RoundWith(const std::function<bool()>& objective, bool& seen) {
        // The result latches in seen: if the objective holds on one frame and fails on the next,
        // seen stays true. Once it is set, the objective is no longer called, so any side effects
        // it has stop too. It runs before the round-over check and so gets a look at the final
        // frame as well.
        const bool over = Until(
            [&] {
                seen = seen || objective();
                return roundsOver > 0;
            },
            std::chrono::seconds(240));
        // A timeout alone says little, so the failure message records how far the client and the
        // server got.
        if (!over) {
            KXPlayerManager* roster = PlayerManager::Instance();
            ADD_FAILURE() << "the round did not end; state "
                          << static_cast<int>(battle->ListenerState()) << " roster "
                          << (roster ? roster->Players().size() : 0) << " phases "
                          << shown.zombiePhases.size() << " rows " << shown.flagRows.size()
                          << " server rooms " << local.Battles().Rooms().size();
        }
        return over;
    }
    // Refusals for the respawn delay are tolerated, since the flag test repeats its spawn request
    // while dead and may ask too early. Any other reason fails the test.
    void NoRefusals() {
        for (const auto& r : local.Battles().Refusals())
            if (r.why != "respawn delay")
                ADD_FAILURE() << "refused " << int(r.code) << ": " << r.why;
    }
    // Counts the gates straight from the map file, giving the test a figure independent of what
    // the client built. An unreadable map counts as 0.
    size_t MapGates(const std::string& map) {
        auto data = engine::maps::ReadMapFile(
            engine::maps::MapFile(engine::Resources::DataFolder() / "maps", map));
        return data ? data->gates.size() : 0;
    }

    BattleServerConnectionController* battle = nullptr;
    std::unique_ptr<test::RecordingClient> host;
    engine::Subscription overSub;
    int roundsOver = 0;
    Shown shown;
};

TEST_F(ModesBattleTest, WeTakeTheOtherFlagInARoundOfFlagCaptureAgainstBotsThatReachesItsEnd) {
    KXPlayerManager* roster = IntoRoundOf(4, "OilPlant_02");
    ASSERT_NE(roster, nullptr);
    // After the game state the game-logic server hears that a chest won in
    // this battle finds a free slot (the player owns none).
    const uint8_t kChestEmptySlots = static_cast<uint8_t>(GameLogicChangeType::ChestEmptySlots);
    ASSERT_TRUE(Until([&] {
        for (const auto& [kind, data] : Reports())
            if (kind == kChestEmptySlots)
                return true;
        return false;
    }));
    for (const auto& [kind, data] : Reports()) {
        if (kind == kChestEmptySlots) {
            EXPECT_TRUE(data.As<bool>());
        }
    }
    auto* mode = dynamic_cast<FlagCaptureMode*>(roster->GameMode());
    ASSERT_NE(mode, nullptr);
    CombatPlayer* me = roster->LocalPlayer();
    // Both conditions are needed before going on: the flag items are looked up next, and walking
    // onto a flag requires a living player.
    ASSERT_TRUE(Until([&] { return mode->ModeIsInit() && !me->IsDead(); }));
    // The map's team gates stand under the roster.
    ASSERT_NE(roster->Gates(), nullptr);
    EXPECT_EQ(roster->Gates()->Gates().size(), MapGates("OilPlant_02"));
    // Items are indexed from 0 and teams from 1, so team 1 goes for item 1 and team 2 for item 0.
    FlagPoint* theirs = mode->Item(me->Team() == 1 ? 1 : 0);
    ASSERT_NE(theirs, nullptr);
    // The position is copied now because the flag later hangs from its bearer, and reading it live
    // would give the bearer's place instead.
    const glm::vec3 spot = theirs->flagObject->transform()->position();

    // We walk onto their flag (coming back after a death) until the server
    // gives it to us; then the round runs out.
    bool carrying = false;
    auto lastSpawn = std::chrono::steady_clock::now();
    ASSERT_TRUE(RoundWith(
        [&] {
            // Limits spawn requests to about one a second; without the pause every frame spent
            // dead would send another.
            if (me->IsDead() &&
                std::chrono::steady_clock::now() - lastSpawn > std::chrono::seconds(1)) {
                lastSpawn = std::chrono::steady_clock::now();
                BattleNetworkManager::Instance()->SendSpawnRequest(me->Team());
            }
            // The position is set again on each frame until the server names us as bearer, which
            // also brings us back to the flag after a respawn.
            if (!me->IsDead() && theirs->bearerID != me->playerID)
                me->transform()->SetPosition(spot);
            // The server's bearer id, the flag's state, our transform sender and the scene
            // hierarchy must all agree in the same frame.
            return theirs->bearerID == me->playerID && theirs->State() == FlagState::Captured &&
                   me->networkTransformSender()->FlagBearer() &&
                   theirs->flagObject->transform()->IsChildOf(me->transform());
        },
        carrying));
    EXPECT_TRUE(carrying) << "the server never gave us their flag";
    EXPECT_TRUE(std::any_of(shown.flagRows.begin(), shown.flagRows.end(),
                            [](const auto& r) { return r.first == FlagState::Captured; }));
    NoRefusals();
}

TEST_F(ModesBattleTest, BotsTakeAPointInARoundOfControlPointsThatReachesItsEnd) {
    KXPlayerManager* roster = IntoRoundOf(8, "Factory");
    ASSERT_NE(roster, nullptr);
    auto* mode = dynamic_cast<ControllPointGameMode*>(roster->GameMode());
    ASSERT_NE(mode, nullptr);
    // Points may arrive after the roster is ready, and indexing the first one below needs a
    // non-empty list.
    ASSERT_TRUE(Until([&] { return !mode->Points().empty(); }));
    EXPECT_EQ(mode->Points()[0]->letter(), "A");
    bool taken = false;
    ASSERT_TRUE(RoundWith(
        [&] {
            // A point counts as taken when either team 1 or team 2 holds it; any other value means
            // it is not held.
            for (const auto& p : mode->Points())
                if (p && (p->Team() == 1 || p->Team() == 2))
                    return true;
            return false;
        },
        taken));
    EXPECT_TRUE(taken) << "no point was seen held";
    EXPECT_FALSE(shown.pointTeams.empty());
    NoRefusals();
}

TEST_F(ModesBattleTest, BotsInfectHumansInAZombieRoundThatReachesItsEnd) {
    KXPlayerManager* roster = IntoRoundOf(64, "Desert");
    ASSERT_NE(roster, nullptr);
    auto* mode = dynamic_cast<ZombieGameMode*>(roster->GameMode());
    ASSERT_NE(mode, nullptr);
    bool infected = false;
    ASSERT_TRUE(RoundWith(
        [&] {
            GameScore* score = roster->GameScore();
            if (!score)
                return false;
            // The first "Zombie" entry in the feed decides the frame's answer. If its victim is
            // not yet in the roster or not yet on team 1, the result is false and the next frame
            // tries again.
            for (const FragPtr& f : score->Frags())
                if (f->WeaponSystemName() == "Zombie") {
                    CombatPlayer* victim = roster->GetPlayerByAuthID(f->KilledID());
                    return victim && victim->Team() == 1;
                }
            return false;
        },
        infected));
    EXPECT_TRUE(infected) << "no infection was seen in the feed";
    // The phases as the server moved them: the boss infection before the hunt.
    const auto at = [&](uint8_t code) {
        // Finds the first time a phase was shown. With phases 2, 3, 4 recorded, code 3 is at
        // position 1 and code 4 at position 2, so the order check holds.
        return std::find(shown.zombiePhases.begin(), shown.zombiePhases.end(), code);
    };
    EXPECT_NE(at(3), shown.zombiePhases.end());
    EXPECT_LT(at(3), at(4));
    // The time-over event and the last phase need not arrive in the same frame, so the phase is
    // awaited rather than read at once.
    ASSERT_TRUE(Until([&] { return mode->zombieMode() == 6; }));
    NoRefusals();
}

}  // namespace
