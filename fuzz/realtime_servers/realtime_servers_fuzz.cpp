// Feeds any operation to the local backend's game-logic and clan servers
// from a signed-in player's admitted connection: the first byte picks the
// server (even: game logic, odd: clan), the second is the operation code,
// the rest the encoded parameter table. Their request readers see it as a
// client's connection would carry it; the sanitizers watch them (the
// servers run in this process, on their hosts' loopback network).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "backend/local/local_backend.h"
#include "engine/core/clock.h"
#include "engine/realtime/codec.h"
#include "engine/realtime/loopback.h"
#include "fuzz/fuzz_check.h"

namespace rt = engine::realtime;

namespace {

constexpr uint8_t kKeyAuthKey = 240;
constexpr uint8_t kKeyAuthId = 241;

struct Servers {
    engine::SystemClock clock;
    std::shared_ptr<rt::LoopbackNetwork> network = std::make_shared<rt::LoopbackNetwork>(clock);
    backend::LocalBackend local;
    std::shared_ptr<rt::HostListener> gameLogic, clan;
    rt::PeerId nextPeer = 100000;
    rt::Table credentials;

    Servers() {
        backend::LocalBackendOptions options;
        options.dataFolder = SHOOTER_SEED_DIR;
        options.udp = network;
        options.tcp = network;
        std::string error;
        if (!local.Start(options, &error)) {
            std::fprintf(stderr, "the local backend did not start: %s\n", error.c_str());
            std::abort();
        }
        const uint32_t user = local.Api().Account().Register({}).account.userId;
        local.Web().Sessions().Open(user, "fuzz-session");
        credentials = rt::Table{{kKeyAuthId, static_cast<int32_t>(user)},
                                {kKeyAuthKey, std::string("fuzz-session")}};
        gameLogic = local.GameLogic().Handler(0, rt::TransportKind::Udp);
        clan = local.Clan().Handler(rt::TransportKind::Udp);
    }

    // A fresh admitted connection of the player, so no input sees another's state.
    rt::PeerId Connect(rt::HostListener& server, const char* appId) {
        const rt::PeerId peer = nextPeer++;
        rt::ConnectRequest request;
        request.appId = appId;
        request.connectData = rt::Value(credentials);
        FUZZ_CHECK(server.OnConnectRequest(peer, request).verdict !=
                   rt::Admission::Verdict::Refuse);
        server.OnPeerConnected(peer);
        return peer;
    }
};

Servers& TheServers() {
    static Servers* s = new Servers;
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    rt::Value value;
    if (!rt::DecodeValue(std::span<const uint8_t>(data + 2, size - 2), value) ||
        !value.If<rt::Table>())
        return 0;
    Servers& s = TheServers();
    const bool clan = (data[0] & 1) != 0;
    rt::HostListener& server = clan ? *s.clan : *s.gameLogic;
    const rt::PeerId peer = s.Connect(server, clan ? "Clan" : "ZarvoApplication");
    server.OnOperationRequest(peer, rt::OperationRequest{data[1], *value.If<rt::Table>()},
                              rt::Delivery::Reliable, 0);
    server.OnPeerDisconnected(peer, rt::PeerEndCause::Left);
    return 0;
}
