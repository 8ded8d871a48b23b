/*
 * Runs the Checker against two loopback hosts, one on an IPv4 and one on an IPv6 address, and
 * checks which family it settles on, how much game time that takes and how many connects it makes.
 * The fixture registers the loopback network as the UDP transport, so the connects of the Checker
 * land on these hosts. Serve sets the answers and opens the addresses and has to come before
 * Check, which steps the runtime and the hosts in turn until the handler is called.
 */
#include "game/net/realtime/network_type_checker.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/realtime/host.h"
#include "engine/realtime/loopback.h"
#include "engine/realtime/transport.h"
#include "game/net/json_srv_item.h"
#include "game/net/server_config.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::realtime::Admission;
using NetworkTypeChecker::Checker;
using NetworkTypeChecker::IPType;

// How a test server answers a connect.
enum class Answer { Accept, Refuse, Silent, Absent };

// Counts a request before answering it, so refused and undecided connects count as well.
class TestServer : public engine::realtime::HostListener {
public:
    Admission OnConnectRequest(engine::realtime::PeerId,
                               const engine::realtime::ConnectRequest&) override {
        ++requests;
        switch (answer) {
            case Answer::Accept:
                return Admission::Accept();
            case Answer::Refuse:
                return Admission::Refuse(engine::realtime::DisconnectReason::ServerLogic, "no");
            // Silent ends up here. An Absent server does not, because Serve never lets its host
            // listen.
            default:
                return Admission::Defer();  // and never decided
        }
    }
    Answer answer = Answer::Accept;
    int requests = 0;
};

class CheckerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    // Declared after the clock it points to, so it is also destroyed before it.
    engine::Runtime runtime{&clock};

    static constexpr const char* kV4 = "10.0.0.1";
    static constexpr const char* kV6 = "fd00::1";

    void SetUp() override {
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, net);
        engine::Device::SetSupportsIPv6(true);
    }
    void TearDown() override {
        // The transport is registered outside the fixture and would otherwise stay in place after
        // the test.
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, nullptr);
    }

    // A failed assertion in here ends only this helper, not the test that called it.
    void Serve(Answer v4Answer, Answer v6Answer) {
        v4.answer = v4Answer;
        v6.answer = v6Answer;
        if (v4Answer != Answer::Absent) {
            ASSERT_TRUE(v4Host.Listen("10.0.0.1:5055"));
        }
        if (v6Answer != Answer::Absent) {
            ASSERT_TRUE(v6Host.Listen("[fd00::1]:5055"));
        }
    }

    // Runs the check to its end; the result and the game time it took.
    std::optional<std::pair<IPType, double>> Check(double limitSeconds = 120) {
        std::optional<IPType> result;
        int calls = 0;
        const double start = engine::Time::time();
        double end = start;
        Checker* checker = Checker::Instance();
        // The handler notes the time itself, so the extra second run below does not count towards
        // the duration.
        checker->Init(kV4, kV6, "5055", "ZarvoApplication", [&](IPType type) {
            result = type;
            end = engine::Time::time();
            ++calls;
        });
        checker->Try();
        // The runtime goes first and the hosts after it, so an answer is picked up in a later
        // step. The default limit of 120 seconds is twice the longest case, two silent families at
        // 30 seconds each.
        while (!result && engine::Time::time() - start < limitSeconds) {
            runtime.Step();
            v4Host.Service();
            v6Host.Service();
        }
        // One more second after the result, in which a second call of the handler would show up in
        // the count.
        runtime.RunFor(1.0);
        EXPECT_LE(calls, 1);
        EXPECT_FALSE(checker->Running());
        if (!result)
            return std::nullopt;
        return std::pair{*result, end - start};
    }

    size_t ConnectLines(const std::string& address) {
        size_t n = 0;
        // The sum and the comparison bind tighter than the question mark, so the whole line is
        // compared with the prefix plus the address, and only exact matches count.
        for (const auto& line : log.Lines())
            n += line.text == "[NetworkTypeChecker.Connect()] IP=" + address ? 1 : 0;
        return n;
    }

    // The network keeps system time while the runtime is given the manual clock; the durations in
    // Check are read from engine::Time.
    engine::SystemClock netClock;
    std::shared_ptr<engine::realtime::LoopbackNetwork> net =
        std::make_shared<engine::realtime::LoopbackNetwork>(netClock);
    TestServer v4;
    TestServer v6;
    engine::realtime::Host v4Host{v4, net};
    engine::realtime::Host v6Host{v6, net};
};

struct ProbeCase {
    const char* name;
    Answer v4;
    Answer v6;
    IPType result;
    double minSeconds;  // game time the check takes
    double maxSeconds;
    size_t v4Attempts;
    size_t v6Attempts;
    friend void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }
};

class ProbeTest : public CheckerTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, EachFamilyGetsThreeAttemptsOfTenSecondsAtMost) {
    const ProbeCase& c = GetParam();
    Serve(c.v4, c.v6);
    // The Checker is reached through Instance(), so this also shows that no result is left over
    // from an earlier case.
    EXPECT_EQ(Checker::Instance()->AvailableIPType(), IPType::None);
    const auto done = Check();
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->first, c.result);
    EXPECT_GE(done->second, c.minSeconds);
    EXPECT_LE(done->second, c.maxSeconds);
    EXPECT_EQ(Checker::Instance()->AvailableIPType(), c.result);
    // Each attempt is one connect, however many statuses its end brings.
    EXPECT_EQ(ConnectLines("10.0.0.1:5055"), c.v4Attempts);
    EXPECT_EQ(ConnectLines("[fd00::1]:5055"), c.v6Attempts);
    // An absent host cannot count requests, so there the log lines are the only evidence of the
    // attempts.
    if (c.v4 != Answer::Absent) {
        EXPECT_EQ(v4.requests, static_cast<int>(c.v4Attempts));
    }
    if (c.v6 != Answer::Absent) {
        EXPECT_EQ(v6.requests, static_cast<int>(c.v6Attempts));
    }
}

// A silent family uses up its three attempts of ten seconds, so IPv6 is reached after 30 seconds
// and two silent families take 60. A refusal or a missing host ends an attempt early, and six of
// them fit into half a second. If neither family answers, the result is IPV4.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ProbeTest,
    ::testing::Values(
        ProbeCase{"Ipv4Works", Answer::Accept, Answer::Accept, IPType::IPV4, 0, 0.2, 1, 0},
        ProbeCase{"Ipv4SilentIpv6Works", Answer::Silent, Answer::Accept, IPType::IPV6, 30, 30.5, 3,
                  1},
        ProbeCase{"BothSilent", Answer::Silent, Answer::Silent, IPType::IPV4, 60, 60.6, 3, 3},
        ProbeCase{"Ipv4RefusesIpv6Works", Answer::Refuse, Answer::Accept, IPType::IPV6, 0, 0.5, 3,
                  1},
        ProbeCase{"BothRefuse", Answer::Refuse, Answer::Refuse, IPType::IPV4, 0, 0.5, 3, 3},
        ProbeCase{"NobodyAnywhere", Answer::Absent, Answer::Absent, IPType::IPV4, 0, 0.5, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckerTest, EveryServerRecordFollowsTheResult) {
    GameLogic::JSON::JSON_SrvItem item;
    item.h = kV4;
    item.h6 = kV6;
    item.udp = 5055;
    // Built before the check and asked again after it: Host() follows the current result, not the
    // one at construction.
    const Torva::Network::Config::ServerConf::ServerConfig server(
        item, "EU", Torva::Network::Config::ServerConf::ServerNetworkType::Master);
    EXPECT_EQ(server.Host(), kV4);  // before any check
    Serve(Answer::Silent, Answer::Accept);
    ASSERT_EQ(Check()->first, IPType::IPV6);
    EXPECT_EQ(server.Host(), kV6);
}

TEST_F(CheckerTest, WithoutIpv6AnIpv4RequestRefusedAtOnceSettlesOnIpv4WithoutTraffic) {
    engine::Device::SetSupportsIPv6(false);
    Serve(Answer::Accept, Answer::Accept);
    std::optional<IPType> result;
    Checker* checker = Checker::Instance();
    checker->Init("", kV6, "5055", "ZarvoApplication", [&](IPType t) { result = t; });
    checker->Try();
    // The result is there as soon as Try returns, before any runtime step.
    EXPECT_EQ(result, IPType::IPV4);
    EXPECT_TRUE(log.Contains("System does not support IPV6. Using IPV4 now."));
    // A few frames and a turn for both hosts, so that a connect sent after all would be counted
    // below.
    runtime.RunFrames(5);
    v4Host.Service();
    v6Host.Service();
    EXPECT_EQ(v4.requests + v6.requests, 0);
    EXPECT_EQ(net->Stats().packets, 0u);
}

TEST_F(CheckerTest, AHandlerMayStartTheNextCheck) {
    Serve(Answer::Accept, Answer::Accept);
    std::vector<IPType> results;
    Checker* checker = Checker::Instance();
    // Init and Try are called again while this handler is still running. The second check has an
    // empty IPv4 address but IPv6 is supported, so it ends on IPV6. The inner handler refers to
    // the test's own results, which outlives both checks.
    checker->Init(kV4, kV6, "5055", "ZarvoApplication", [&](IPType t) {
        results.push_back(t);
        checker->Init("", kV6, "5055", "ZarvoApplication",
                      [&](IPType again) { results.push_back(again); });
        checker->Try();
    });
    checker->Try();
    for (int i = 0; i < 30 && results.size() < 2; ++i) {
        runtime.Step();
        v4Host.Service();
        v6Host.Service();
    }
    EXPECT_EQ(results, (std::vector<IPType>{IPType::IPV4, IPType::IPV6}));
}

}  // namespace
