/*
 * Checks the rule that admits, retries or drops a new client while handshakes are pending. Each
 * case fills a new gate through Count with handshakes from the deciding host or from others,
 * marked validated or not, and then asks Decide for a verdict. A pile of unvalidated handshakes
 * makes clients without a token retry; too many from one host drop the client, token or not.
 */
#include "engine/transport/detail/handshake_gate.h"

#include <gtest/gtest.h>

namespace {

using namespace engine::transport;
using detail::HandshakeGate;
using Verdict = HandshakeGate::Verdict;

detail::SocketAddress At(const char* host, uint16_t port) {
    auto address = detail::ResolveHost(HostPort{host, port}, nullptr);
    EXPECT_TRUE(address);
    return *address;
}

TEST(HandshakeGate, RetriesOnceUnvalidatedHandshakesPileUpAndCapsEachAddress) {
    struct Case {
        const char* what;
        size_t unvalidatedElsewhere;  // from other addresses
        size_t validatedHere;         // from the deciding address
        size_t unvalidatedHere;
        bool validated;  // the new client came back with a token
        Verdict expected;
    };
    constexpr size_t kRetry = HandshakeGate::kRetryAbove;
    constexpr size_t kCap = HandshakeGate::kMaxPerAddress;
    // These rows need kCap to be above kRetry. If it were smaller, kCap - kRetry would wrap around
    // as a size_t; if equal, the pile from the same address would already be at the cap.
    const Case cases[] = {
        {"a quiet server admits", 0, 0, 0, false, Verdict::Admit},
        {"just below the pile", kRetry - 1, 0, 0, false, Verdict::Admit},
        {"a pile elsewhere: retry", kRetry, 0, 0, false, Verdict::Retry},
        {"a pile from the same address: retry", 0, 0, kRetry, false, Verdict::Retry},
        {"a token passes the pile", kRetry * 3, 0, 0, true, Verdict::Admit},
        {"the address at its cap: drop", 0, kCap, 0, true, Verdict::Drop},
        {"the cap counts both kinds", 0, kCap - kRetry, kRetry, true, Verdict::Drop},
        {"just below the cap", 0, kCap - 1, 0, true, Verdict::Admit},
        {"a capped address without token: drop", 0, kCap, 0, false, Verdict::Drop},
    };
    const detail::SocketAddress here = At("192.0.2.7", 4433);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandshakeGate gate;
        for (size_t i = 0; i < c.unvalidatedElsewhere; ++i)
            gate.Count(At(("198.51.100." + std::to_string(i % 250 + 1)).c_str(), 5000), false);
        // The ports differ from each other and from 4433 above, so a drop shows that the cap
        // counts by host and ignores the port.
        for (size_t i = 0; i < c.validatedHere; ++i)
            gate.Count(At("192.0.2.7", static_cast<uint16_t>(6000 + i)), true);
        for (size_t i = 0; i < c.unvalidatedHere; ++i)
            gate.Count(At("192.0.2.7", static_cast<uint16_t>(7000 + i)), false);
        EXPECT_EQ(gate.Decide(here, c.validated), c.expected);
    }
}

TEST(HandshakeGate, AddressesAreHostsOfEitherFamilyAndClearStartsAgain) {
    HandshakeGate gate;
    for (size_t i = 0; i < HandshakeGate::kMaxPerAddress; ++i)
        gate.Count(At("::1", static_cast<uint16_t>(1000 + i)), true);
    EXPECT_EQ(gate.Decide(At("::1", 9), true), Verdict::Drop);
    EXPECT_EQ(gate.Decide(At("::2", 9), true), Verdict::Admit);
    EXPECT_EQ(gate.Decide(At("127.0.0.1", 9), true), Verdict::Admit);
    gate.Clear();
    EXPECT_EQ(gate.Decide(At("::1", 9), true), Verdict::Admit);
    EXPECT_EQ(gate.unvalidated(), 0u);
}

}  // namespace
