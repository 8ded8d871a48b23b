/*
 * Checks that endpoint text parses into a host and a port or gives nullopt, and that the transport
 * registry keeps its entries by kind until the statics are reset.
 */
#include "engine/realtime/transport.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/realtime/loopback.h"
#include "tests/support/fresh_engine.h"

namespace engine::realtime {
namespace {

TEST(EndpointTest, ParsesHostAndPortOrRefuses) {
    struct Case {
        const char* text;
        std::optional<Endpoint> expected;
    };
    // A port is plain digits from 1 to 65535, so a sign or trailing letters refuse the whole text.
    // A host with colons needs brackets: "::1:5055" could just as well be an address with no port.
    const Case cases[] = {
        {"127.0.0.1:5055", Endpoint{"127.0.0.1", 5055}},
        {"game.example:1", Endpoint{"game.example", 1}},
        {"[::1]:65535", Endpoint{"::1", 65535}},
        {"[2001:db8::7]:4530", Endpoint{"2001:db8::7", 4530}},
        {"nohost", std::nullopt},
        {"host:", std::nullopt},
        {":5055", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:12ab", std::nullopt},
        {"host:-1", std::nullopt},
        {"host:+80", std::nullopt},
        {"::1:5055", std::nullopt},
        {"[::1]5055", std::nullopt},
        {"[]:5055", std::nullopt},
        {"my host:5055", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Endpoint::Parse(c.text), c.expected);
    }
    // Port 0 is refused in the table above and accepted only with this flag, for callers that want
    // any free port to listen on.
    EXPECT_EQ(Endpoint::Parse("host:0", /*allowAnyPort=*/true), (Endpoint{"host", 0}));
    // The brackets come back for an IPv6 host, so that the text can be parsed again.
    EXPECT_EQ((Endpoint{"::1", 80}).ToString(), "[::1]:80");
    EXPECT_EQ((Endpoint{"a.b", 80}).ToString(), "a.b:80");
}

class TransportsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
};

TEST_F(TransportsTest, RegistryHoldsOneTransportPerKindUntilReset) {
    ManualClock clock;
    auto net = std::make_shared<LoopbackNetwork>(clock);
    Transports::Set(TransportKind::Tcp, net);
    EXPECT_EQ(Transports::Get(TransportKind::Tcp), net);
    EXPECT_EQ(Transports::Get(TransportKind::Udp), nullptr);
    // The registry is among the statics this clears, so the lookup that found net before now gives
    // null.
    Statics::ResetAll();
    EXPECT_EQ(Transports::Get(TransportKind::Tcp), nullptr);
}

}  // namespace
}  // namespace engine::realtime
