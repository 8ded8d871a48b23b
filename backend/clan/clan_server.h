#pragma once
// The local backend's clan server: admits a connection whose connect data
// is an open web session ({241: user id, 240: session key}, application
// "Clan"), keeps one room per clan, and relays what happens in a clan to
// its members online. A changing operation carries the web API's signed
// text ({1: clan id, 2: signature}); the server checks that the text was
// signed by this backend for that operation, clan and user, and not used
// before, then raises the text's event to the clan's room, the sender
// included. Chat lines, whereabouts and the online states need the room.
// Safe from any thread; the backend services its hosts on its own thread.
//
//   backend::ClanServer clan(web.Sessions(), api.Clans());
//   local.SetHandler(ServerRole::Clan, clan.Handler(TransportKind::Udp));

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "backend/web/session_registry.h"
#include "backend/web_api/clans.h"
#include "engine/realtime/host.h"

namespace backend {

class ClanServer {
public:
    static constexpr std::string_view kAppId = "Clan";

    ClanServer(const SessionRegistry& sessions, Clans& clans);
    ~ClanServer();
    ClanServer(const ClanServer&) = delete;
    ClanServer& operator=(const ClanServer&) = delete;

    // The handler of the host serving one transport, and that host once it
    // listens (null when it closes).
    std::shared_ptr<engine::realtime::HostListener> Handler(engine::realtime::TransportKind kind);
    void Attach(engine::realtime::TransportKind kind, engine::realtime::Host* host);

    // [SECTION] Read-outs for tests.
    // The users in a clan's room.
    std::set<uint32_t> Room(int32_t clanId) const;
    size_t Connections() const;
    // Refused relays so far (bad, replayed or foreign signatures).
    size_t Refused() const;

private:
    class Handle;
    using PeerKey = std::pair<engine::realtime::TransportKind, engine::realtime::PeerId>;
    struct Connection {
        uint32_t userId = 0;
        int32_t room = 0;  // clan id; 0 in no room
        int32_t battleRoom = 0;
        int32_t battleServer = 0;
    };

    engine::realtime::Admission OnConnectRequest(const PeerKey& key,
                                                 const engine::realtime::ConnectRequest& request);
    void OnConnected(const PeerKey& key);
    void OnOperation(const PeerKey& key, const engine::realtime::OperationRequest& request);
    void OnDisconnected(const PeerKey& key);

    void Relay(const PeerKey& key, const engine::realtime::OperationRequest& request);
    // Raises the event to every connection in the room; the lock is held.
    void RaiseLocked(int32_t clanId, uint8_t code, const engine::realtime::Table& data);
    void AnswerLocked(const PeerKey& key, uint8_t code, int16_t returnCode,
                      engine::realtime::Table parameters = {});
    engine::realtime::Table EventOf(uint32_t userId, int64_t time) const;

    const SessionRegistry& sessions_;
    Clans& clans_;
    mutable std::mutex mutex_;
    std::map<engine::realtime::TransportKind, engine::realtime::Host*> hosts_;
    std::map<PeerKey, Connection> pending_;
    std::map<PeerKey, Connection> connections_;
    size_t refused_ = 0;
};

}  // namespace backend
