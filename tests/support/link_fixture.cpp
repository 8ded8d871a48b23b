/*
 * Runs one client and one server link over loopback sockets from a single thread. Listen binds the
 * server to a port the system picks, Connect reads that port back through Address, and PumpOnce
 * then moves both ends forward and takes in the server's side of the connection. Nothing
 * progresses between pumps, so a condition about either end has to be waited for through
 * PumpUntil. Listen must come before Connect, because the port is not known earlier.
 */
#include "tests/support/link_fixture.h"

#include "engine/transport/address.h"

namespace test {

using namespace engine::transport;

const ServerIdentity& TestIdentity() {
    // Generated on the first call and kept for the process. If generation throws, the static stays
    // uninitialised and the next call tries again.
    static const ServerIdentity identity = [] {
        std::string error;
        auto generated = GenerateServerIdentity(&error);
        if (!generated)
            throw std::runtime_error("identity: " + error);
        return *generated;
    }();
    return identity;
}

ServerSettings ServerSettingsFor(const ServerIdentity& identity) {
    ServerSettings settings;
    settings.certificatePem = identity.certificatePem;
    settings.privateKeyPem = identity.privateKeyPem;
    return settings;
}

ClientSettings ClientSettingsFor(const ServerIdentity& identity) {
    ClientSettings settings;
    settings.pinnedKeyHex = identity.pinnedKeyHex;
    settings.connectTimeoutMs = 5000;
    return settings;
}

std::vector<uint8_t> Bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

LinkPair::LinkPair(LinkKind kind, std::string host)
    : kind(kind), host(std::move(host)), server(MakeServer(kind)), client(MakeClientLink(kind)) {}

std::string LinkPair::Address() const {
    return HostPort{host, server->LocalPort()}.ToString();
}

bool LinkPair::Listen(const ServerSettings& settings) {
    std::string error;
    // Port 0 asks the system for a free port, so tests running side by side don't collide.
    bool ok = server->Listen(HostPort{host, 0}.ToString(), settings, &error);
    if (!ok)
        ADD_FAILURE() << "listen: " << error;
    return ok;
}

bool LinkPair::Connect(const ClientSettings& settings, std::string* error) {
    return client->Connect(Address(), settings, error);
}

bool LinkPair::Establish() {
    return Establish(ServerSettingsFor(TestIdentity()), ClientSettingsFor(TestIdentity()));
}

bool LinkPair::Establish(const ServerSettings& serverSettings,
                         const ClientSettings& clientSettings) {
    if (!Listen(serverSettings))
        return false;
    std::string error;
    if (!Connect(clientSettings, &error)) {
        ADD_FAILURE() << "connect: " << error;
        return false;
    }
    // An open client is not enough: the server may not have handed over its end yet, and tests use
    // accepted right after this. A client that closes early still waits out the full limit before
    // its close reason is reported.
    bool ok = PumpUntil([&] { return accepted != nullptr && client->State() == LinkState::Open; });
    if (!ok)
        ADD_FAILURE() << "no connection: " << ToString(client->CloseDetails().reason) << " "
                      << client->CloseDetails().text;
    return ok;
}

void LinkPair::PumpOnce() {
    client->Service();
    if (serviceServer) {
        server->Service();
        // Accepts only while no link is held, so a second client's connection is never taken here.
        // A newly accepted link is serviced in the same round.
        if (!accepted)
            accepted = server->Accept();
        if (accepted)
            accepted->Service();
    }
}

bool LinkPair::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        PumpOnce();
        if (done())
            return true;
        // The wait watches the client only, so it is kept short to let the server's side run again
        // soon.
        client->Wait(1);
    }
    // One last check without pumping; with a zero limit it is the only one.
    return done();
}

const std::vector<LinkCase>& AllLinkCases() {
    static const std::vector<LinkCase> cases = {
        {LinkKind::Quic, "127.0.0.1", "QuicIpv4"},
        {LinkKind::Quic, "::1", "QuicIpv6"},
        {LinkKind::TlsTcp, "127.0.0.1", "TlsTcpIpv4"},
        {LinkKind::TlsTcp, "::1", "TlsTcpIpv6"},
    };
    return cases;
}

bool Ipv6LoopbackMissingFor(std::string_view host) {
    return host.find(':') != std::string_view::npos && !Ipv6LoopbackAvailable();
}

}  // namespace test
