// The main job's battle road (the program's BattleRoad and autopilot) on the
// program's set-up against the local backend's bots on the fast clock: a
// battle that ends by a server's error or the "too slow" kick is told as not
// completed,
// with the error the player was shown, and the road goes back to the menu;
// a battle played to its results leaves through the in-battle menu to the
// menu whatever the results are followed by, on a long round trip too.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "apps/client/autopilot.h"
#include "apps/client/battle_road.h"
#include "apps/client/client_console.h"
#include "game/battle/battle_server_connection_controller.h"
#include "tests/support/battle_road.h"

namespace {

using namespace std::chrono_literals;

constexpr double kSpeed = 10.0;

test::BattleRoad::Options RoadOptions(int roundMinutes) {
    test::BattleRoad::Options o;
    o.speed = kSpeed;
    o.players = 4;
    o.roundMinutes = roundMinutes;
    return o;
}

// The program's road and fingers over the test's frames, printing to a file.
class ProgramRoad {
public:
    ProgramRoad(int32_t battles, bool autopilot)
        : out_(std::tmpfile()), console_(out_, false), road_(console_, Battles(battles)) {
        if (autopilot)
            autopilot_.emplace(console_);
    }
    ~ProgramRoad() {
        autopilot_.reset();
        std::fclose(out_);
    }
    client::BattleRoad& Road() { return road_; }
    bool Joined() const {
        BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
        return battle && battle->ListenerState() == ServerListenerState::JoinedToGame &&
               battle->CurrentRoom();
    }
    std::string Output() {
        std::fflush(out_);
        std::rewind(out_);
        std::string text;
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, out_))
            text.append(buffer, n);
        return text;
    }

private:
    static client::BattleRoadOptions Battles(int32_t n) {
        client::BattleRoadOptions o;
        o.battles = n;
        return o;
    }
    std::FILE* out_;
    client::ClientConsole console_;
    client::BattleRoad road_;
    std::optional<client::Autopilot> autopilot_;
};

// One way of ending a battle before its results, done once the room is
// joined.
struct EndCase {
    const char* name;
    std::function<void(test::BattleRoad&)> end;
    friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

// The battle server the session plays on, by its index in the backend.
std::optional<size_t> PlayingServer(backend::LocalBackend& local) {
    BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
    if (!battle || !battle->ServerConfig())
        return std::nullopt;
    const std::string port = ":" + std::to_string(battle->ServerConfig()->UdpPort);
    for (const auto& e : local.Endpoints())
        if (e.role == backend::ServerRole::Battle &&
            e.transport == engine::realtime::TransportKind::Udp && e.address.ends_with(port))
            return e.index;
    return std::nullopt;
}

class ClientBattleOutcomeTest : public ::testing::TestWithParam<EndCase> {
protected:
    // Rounds longer than the test: only the case's fault ends the battle.
    test::BattleRoad battle{RoadOptions(30)};
};

TEST_P(ClientBattleOutcomeTest, ABattleEndedBeforeItsResultsIsToldAsNotCompleted) {
    ASSERT_TRUE(battle.Started()) << battle.Error();
    ASSERT_TRUE(battle.ToMenu());
    ProgramRoad program(1, false);
    bool ended = false;
    ASSERT_TRUE(battle.Until(
        [&] {
            if (!ended && program.Joined()) {
                ended = true;
                GetParam().end(battle);
            }
            return program.Road().Played() == 1 || !program.Road().Failure().empty();
        },
        240s))
        << program.Output();
    EXPECT_TRUE(ended) << program.Output();
    EXPECT_TRUE(program.Road().Failure().empty()) << program.Output();
    ASSERT_EQ(program.Road().Incomplete().size(), 1u) << program.Output();
    EXPECT_EQ(program.Road().Incomplete()[0].rfind("the error \"", 0), 0u)
        << program.Road().Incomplete()[0];
    const std::string out = program.Output();
    EXPECT_NE(out.find("road: battle 1 did not complete: the error \""), std::string::npos) << out;
    EXPECT_NE(out.find("road: 1 battle(s) played, 1 did not complete"), std::string::npos) << out;
    EXPECT_EQ(out.find("results:"), std::string::npos) << out;
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Menu");
}

INSTANTIATE_TEST_SUITE_P(Ends, ClientBattleOutcomeTest,
                         ::testing::Values(
                             // The battle server goes away under the room.
                             EndCase{"ServerError",
                                     [](test::BattleRoad& b) {
                                         if (auto server = PlayingServer(b.Backend()))
                                             b.Backend().StopServer(backend::ServerRole::Battle,
                                                                    *server);
                                     }},
                             // 400 ms each way: the server's "too slow" notice.
                             EndCase{"TooSlowKick",
                                     [](test::BattleRoad& b) {
                                         const int32_t oneWay = static_cast<int32_t>(400 * kSpeed);
                                         b.Network().SetFaults({.unreliableDelayMs = oneWay,
                                                                .reliableDelayMs = oneWay});
                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TripCase {
    const char* name;
    int32_t roundTripMs;  // of wall time
    friend void PrintTo(const TripCase& c, std::ostream* os) { *os << c.name; }
};

class ClientLeaveAfterResultsTest : public ::testing::TestWithParam<TripCase> {
protected:
    // One-minute rounds: six seconds of wall time.
    test::BattleRoad battle{RoadOptions(1)};
};

TEST_P(ClientLeaveAfterResultsTest, EveryBattleLeavesAfterItsResultsToTheMenu) {
    ASSERT_TRUE(battle.Started()) << battle.Error();
    // The delays are on the shared fast clock.
    const int32_t oneWay = static_cast<int32_t>(GetParam().roundTripMs / 2 * kSpeed);
    battle.Network().SetFaults({.unreliableDelayMs = oneWay, .reliableDelayMs = oneWay});
    ASSERT_TRUE(battle.ToMenu());
    ProgramRoad program(2, true);
    ASSERT_TRUE(battle.Until(
        [&] { return program.Road().Finished() || !program.Road().Failure().empty(); }, 300s))
        << program.Output();
    EXPECT_TRUE(program.Road().Failure().empty()) << program.Output();
    EXPECT_TRUE(program.Road().Incomplete().empty()) << program.Output();
    const std::string out = program.Output();
    EXPECT_NE(out.find("road: battle 1 completed"), std::string::npos) << out;
    EXPECT_NE(out.find("road: battle 2 completed"), std::string::npos) << out;
    EXPECT_NE(out.find("road: 2 battle(s) played"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Trips, ClientLeaveAfterResultsTest,
                         ::testing::Values(TripCase{"Loopback", 0},
                                           TripCase{"RoundTrip250Ms", 250}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
