#pragma once
// LinkPair: real sockets on loopback, a server and a client of one kind,
// serviced together from the test's thread until a condition holds or a
// deadline passes. Waiting is on the client's socket with a 1 ms bound, never
// a sleep. Used by the transport tests and the realtime-over-network tests
// (link test_link_fixture).

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/transport/message_link.h"
#include "engine/transport/server_identity.h"

namespace test {

// One fresh key per test process.
const engine::transport::ServerIdentity& TestIdentity();
engine::transport::ServerSettings ServerSettingsFor(
    const engine::transport::ServerIdentity& identity);
engine::transport::ClientSettings ClientSettingsFor(
    const engine::transport::ServerIdentity& identity);

std::vector<uint8_t> Bytes(std::string_view text);
std::string Text(const std::vector<uint8_t>& bytes);

class LinkPair {
public:
    LinkPair(engine::transport::LinkKind kind, std::string host);

    bool Listen(const engine::transport::ServerSettings& settings);
    bool Connect(const engine::transport::ClientSettings& settings, std::string* error = nullptr);
    // Listen, connect and accept with the test identity's settings.
    bool Establish();
    bool Establish(const engine::transport::ServerSettings& server,
                   const engine::transport::ClientSettings& client);
    std::string Address() const;

    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Services both ends once.
    void PumpOnce();

    engine::transport::LinkKind kind;
    std::string host;
    std::unique_ptr<engine::transport::MessageServer> server;
    std::unique_ptr<engine::transport::ClientLink> client;
    std::unique_ptr<engine::transport::MessageLink> accepted;
    // Off: the server stops answering (its sockets are left alone).
    bool serviceServer = true;
};

// The table of link kinds and address families the link tests run over.
struct LinkCase {
    engine::transport::LinkKind kind;
    const char* host;
    const char* name;
};
const std::vector<LinkCase>& AllLinkCases();
inline void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

// True for an IPv6 host on a machine without IPv6 loopback: the test skips.
bool Ipv6LoopbackMissingFor(std::string_view host);

}  // namespace test
