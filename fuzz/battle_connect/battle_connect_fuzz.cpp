// Arbitrary bytes as a connect's data to a battle server: decoded as a
// value, read as an account, and offered to a server's admission. The reader
// takes only a user id above 0 with a text key; the server admits only the
// open session's pair and, for one account, no more than its connections'
// limit.

#include <cstdint>
#include <memory>
#include <span>

#include "backend/battle/battle_server.h"
#include "backend/battle/battle_tables.h"
#include "engine/core/log.h"
#include "engine/realtime/codec.h"
#include "fuzz/fuzz_check.h"

namespace rt = engine::realtime;
using namespace backend::battle;

namespace {

constexpr int32_t kUser = 7;
const char* kKey = "fuzz-key";

struct World {
    World() {
        sessions.Open(kUser, kKey);
        handler = servers.Handler(0, rt::TransportKind::Udp);
    }
    backend::SessionRegistry sessions;
    BattleServers servers{sessions, nullptr};
    std::shared_ptr<rt::HostListener> handler;
    rt::PeerId next = 1;
};

World& TheWorld() {
    static World world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    TheWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rt::Value value;
    if (!rt::DecodeValue(std::span<const uint8_t>(data, size), value))
        return 0;
    const auto account = ReadConnectData(&value);
    if (account)
        FUZZ_CHECK(account->first > 0);
    World& w = TheWorld();
    const rt::PeerId peer = w.next++;
    rt::ConnectRequest connect;
    connect.appId = "ZarvoApplication";
    connect.connectData = value;
    const bool admitted =
        w.handler->OnConnectRequest(peer, connect).verdict == rt::Admission::Verdict::Accept;
    const bool open =
        account && account->first == static_cast<uint32_t>(kUser) && account->second == kKey;
    FUZZ_CHECK(admitted == open);
    if (admitted)
        w.handler->OnPeerDisconnected(peer, rt::PeerEndCause::Left);
    return 0;
}
