/*
 * Checks how server records turn addresses into numbers and back, pick the host to connect to,
 * compare with each other, and are kept in one list per kind. JSON items built by one helper go
 * either straight into a ServerConfig or through ServerConfigManager::Update, and the results are
 * read back from there. The address family and the manager's lists are shared state outside the
 * records, so a record's host can change without the record being touched. The fixture sets up a
 * fresh engine, a log capture and a manual clock for each test.
 */
#include "game/net/server_config.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/net/available_ip_type.h"
#include "game/net/server_config_manager.h"
#include "tests/support/fresh_engine.h"

namespace {

using GameLogic::JSON::JSON_SrvItem;
using NetworkTypeChecker::IPType;
using Torva::Network::Config::ServerConfigManager;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

// Two items differ only in what a test passes in: the ports are fixed at 4530 and 5055, which the
// expected names and dumps below repeat. The kind is cast to a plain integer, so a value outside
// the enum, such as 7, can be passed too.
JSON_SrvItem Item(int32_t id, ServerNetworkType type, std::string h = "10.0.0.1",
                  std::string h6 = "fd00::1") {
    return {id, static_cast<int32_t>(type), std::move(h), std::move(h6), 4530, 5055};
}

class ServerConfigTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    // Holds a pointer to the clock, so the clock has to stay declared above it: members are built
    // in order and destroyed in reverse.
    engine::Runtime runtime{&clock};
};

struct PackCase {
    const char* text;
    uint32_t packed;
    bool logged;    // an error-log line
    bool reported;  // a problem report
    // GoogleTest finds this by argument-dependent lookup and prints the text in a failure message
    // instead of the raw bytes of the struct.
    friend void PrintTo(const PackCase& c, std::ostream* os) { *os << c.text; }
};

class ServerIPToIntTest : public ServerConfigTest,
                          public ::testing::WithParamInterface<PackCase> {};

TEST_P(ServerIPToIntTest, Packs) {
    const auto& c = GetParam();
    EXPECT_EQ(ServerConfig::ServerIPToInt(c.text), c.packed);
    // Frames run before the log is read, so a report that is handed over in a later frame is seen
    // as well.
    runtime.RunFrames(2);
    EXPECT_EQ(
        log.Contains(engine::LogLevel::Error, "[ServerConfig.ServerIPToInt(string)] serverIP"),
        c.logged);
    EXPECT_EQ(log.Contains("Exception! serverIP="), c.reported);
}

INSTANTIATE_TEST_SUITE_P(Texts, ServerIPToIntTest,
                         ::testing::Values(PackCase{"10.0.0.1", (10u << 24) + 1, false, false},
                                           PackCase{"10.0.0.1:5055", (10u << 24) + 1, true, false},
                                           PackCase{"192.168.1.20.7", 0xC0A80114u, false, false},
                                           PackCase{"localhost", 0, true, false},
                                           PackCase{"", 0, true, false},
                                           PackCase{"10.0", 0, false, true},
                                           PackCase{"10.0.x.1", 0, false, true}));

TEST_F(ServerConfigTest, UnpackingGivesTheDottedTextAndNothingForZero) {
    EXPECT_EQ(ServerConfig::ServerIPToString((10u << 24) + 1), "10.0.0.1");
    EXPECT_EQ(ServerConfig::ServerIPToString(0xC0A80114u), "192.168.1.20");
    EXPECT_EQ(ServerConfig::ServerIPToString(0), std::nullopt);
}

TEST_F(ServerConfigTest, HostFollowsTheAddressFamilyOfTheCheck) {
    ServerConfig s(Item(3, ServerNetworkType::Master), "EU", ServerNetworkType::Master);
    EXPECT_EQ(s.Host(), "10.0.0.1");  // before any check
    // The record already exists here, so the host must be chosen at each call and not stored at
    // construction.
    NetworkTypeChecker::SetAvailableIPType(IPType::IPV6);
    EXPECT_EQ(s.Host(), "fd00::1");
    EXPECT_EQ(s.Name(), "Srv 3 Master fd00::1:[4530/5055]");
    NetworkTypeChecker::SetAvailableIPType(IPType::IPV4);
    EXPECT_EQ(s.Host(), "10.0.0.1");
    // Matching a host looks at both addresses, so the IPv6 one matches although IPv4 is in use.
    EXPECT_TRUE(s.IsEqualsHost("fd00::1"));
    EXPECT_EQ(s.ToString(),
              "[ServerConfig] ID=3, Type=Master, Host=10.0.0.1, TcpPort=4530, UdpPort=5055, "
              "Region=EU, AdditionalInfo=[ServerAdditionalInfo] CapacityMin=-1, "
              "CapacityMax=1000, Lag=0, NetlinkPing=0, AveragePing=0, Memory=0, CPU=0");
}

TEST_F(ServerConfigTest, RecordsAreEqualByKindIdHostAndPortsAndServeAsKeys) {
    ServerConfig a(Item(1, ServerNetworkType::Battle), "EU", ServerNetworkType::Battle);
    ServerConfig sameInOtherRegion(Item(1, ServerNetworkType::Battle), "NA",
                                   ServerNetworkType::Battle);
    ServerConfig otherKind(Item(1, ServerNetworkType::Master), "EU", ServerNetworkType::Master);
    auto port = Item(1, ServerNetworkType::Battle);
    // One differing port is enough to make two records unequal, even with the same id, kind and
    // hosts.
    port.udp = 1;
    ServerConfig otherPort(port, "EU", ServerNetworkType::Battle);
    EXPECT_EQ(a, sameInOtherRegion);
    EXPECT_FALSE(a == otherKind);
    EXPECT_FALSE(a == otherPort);
    // The region takes no part in equality, so the first two records collapse into one key and
    // three entries give a size of 2. The hash has to agree with equality for this to hold.
    std::unordered_set<ServerConfig> rooms{a, sameInOtherRegion, otherKind};
    EXPECT_EQ(rooms.size(), 2u);
}

TEST_F(ServerConfigTest, ListsPerKindAreReplacedByEachUpdate) {
    auto* lists = ServerConfigManager::Instance();
    EXPECT_EQ(lists->GetServers(ServerNetworkType::Battle), nullptr);
    EXPECT_EQ(lists->GetAnyServer(), nullptr);

    const JSON_SrvItem first[] = {
        Item(1, ServerNetworkType::Battle), Item(2, ServerNetworkType::Battle),
        Item(9, static_cast<ServerNetworkType>(7)), Item(3, ServerNetworkType::Clan)};
    lists->Update(first, "EU");
    ASSERT_NE(lists->GetServers(ServerNetworkType::Battle), nullptr);
    EXPECT_EQ(lists->GetServerCount(ServerNetworkType::Battle), 2u);
    // The entry of kind 7 sits in the middle of the batch and gets no list, while the battle
    // servers before it are kept.
    EXPECT_EQ(lists->GetServerCount(static_cast<ServerNetworkType>(7)), 0u);
    // No master and no game-logic server: the first battle server.
    auto kept = lists->GetAnyServer();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->ID, 1);
    EXPECT_EQ(kept->Region, "EU");

    const JSON_SrvItem second[] = {Item(5, ServerNetworkType::GameLogic),
                                   Item(6, ServerNetworkType::Master)};
    lists->Update(second, "AS");
    // Kinds missing from the new batch return null, not an empty list, so callers must test the
    // pointer.
    EXPECT_EQ(lists->GetServers(ServerNetworkType::Battle), nullptr);
    EXPECT_EQ(lists->GetServers(ServerNetworkType::Clan), nullptr);
    // The master wins although the game-logic server comes first in the batch.
    EXPECT_EQ(lists->GetAnyServer()->ID, 6);
    EXPECT_EQ(lists->GetServer(ServerNetworkType::GameLogic)->ID, 5);
    EXPECT_EQ(kept->ID, 1);  // an old record stays a valid object
}

}  // namespace
