#pragma once
// The local backend in one object: the web API server and the realtime
// servers (game logic, master, clan, battle) on loopback, serviced on the
// backend's own threads. Tests and the client program start it in-process;
// apps/backend runs it standalone.
//
//   backend::LocalBackend local;
//   local.Start({}, &error);
//   engine::http::SetPinnedKey(local.PinnedKeyHex());
//   ... local.BaseUrl(), local.Endpoints() ...

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/battle/battle_server.h"
#include "backend/bots/bot_director.h"
#include "backend/clan/clan_server.h"
#include "backend/game_logic/game_logic_server.h"
#include "backend/master/master_server.h"
#include "backend/web/web_server.h"
#include "backend/web_api/web_api.h"
#include "engine/realtime/host.h"
#include "engine/realtime/transport.h"
#include "engine/transport/server_identity.h"

namespace backend {

enum class ServerRole : uint8_t { GameLogic, Master, Clan, Battle };
const char* ServerRoleName(ServerRole role);

// One realtime server as the sign-in answer lists it.
struct RealtimeEndpoint {
    ServerRole role;
    engine::realtime::TransportKind transport;
    std::string address;  // "host:port"
    size_t index = 0;     // among the servers of the role, in list order
};

struct LocalBackendOptions {
    WebServerOptions web;
    std::filesystem::path dataFolder;     // seed data; empty: <data folder>/backend
    std::filesystem::path bundlesFolder;  // asset bundles served; empty: <data folder>/bundles
    std::filesystem::path mapsFolder;  // battle maps, served as bundles; empty: <data folder>/maps
    // The state store's file (accounts' chests and balances); empty keeps
    // the state in memory, as tests do.
    std::filesystem::path storeFile;
    // Realtime transports to serve on; each kind that has one gets a server
    // per role. By default QUIC (UDP) and TLS over TCP on real sockets,
    // presenting the web server's key, so one pinned key covers both.
    std::shared_ptr<engine::realtime::Transport> udp;
    std::shared_ptr<engine::realtime::Transport> tcp;
    bool networkTransports = true;  // false: fall back to engine::realtime::Transports
    std::string realtimeHost = "127.0.0.1";
    // The realtime servers' key; a fresh one when empty. Backends of one
    // process serving several regions share one, so one pin covers them.
    std::optional<engine::transport::ServerIdentity> realtimeIdentity;
    // Game-logic servers in the lists (at least one), so clients spread and
    // a reconnect can move on to the next one.
    size_t gameLogicServers = 3;
    // Battle servers in the lists (at least one), and the seed of their rooms.
    size_t battleServers = 3;
    uint32_t battleSeed = 1;
    // The longest round in minutes: -1 the seed data's ("battles" of
    // web_api.json), 0 each room's own time limit.
    int16_t roundMinutes = -1;
    // Bot players fill the rooms humans make (seed data "bots.json"); off
    // for tests that need rooms holding only the players they bring.
    bool bots = true;
    // Battle rooms hold moves to the soldier's speed and the map. The
    // programs turn it on; tests that place soldiers where they need them
    // leave it off.
    bool checkMoves = false;
    engine::ClockSource* clock = nullptr;  // the servers' time; system clock when null
    // The time the hosts judge a client's silence on; `clock` when null.
    engine::ClockSource* silenceClock = nullptr;
    // False: no service thread; the caller services the realtime hosts with
    // Service(), for tests that step client and servers in one thread.
    bool serviceThread = true;
};

class LocalBackend {
public:
    LocalBackend();
    ~LocalBackend();  // stops
    LocalBackend(const LocalBackend&) = delete;
    LocalBackend& operator=(const LocalBackend&) = delete;

    // Handlers are set before Start; a role without one accepts every
    // connect and ignores operations until its handler is written.
    void SetHandler(ServerRole role, std::shared_ptr<engine::realtime::HostListener> handler);

    bool Start(const LocalBackendOptions& options, std::string* error = nullptr);
    void Stop();
    bool Running() const;
    // Services every realtime host once; nothing while the service thread runs.
    void Service();
    // Stops one server of a role on every transport, as when its process
    // dies: its hosts close, its rooms and sessions are gone and its load is
    // no longer reported; the other servers run on. The sign-in lists still
    // name it. False when no such server is running.
    bool StopServer(ServerRole role, size_t index);

    WebServer& Web();
    // The web API's routes, seed data and test controls.
    WebApi& Api();
    // The game-logic servers' state and test controls.
    GameLogicServer& GameLogic();
    // The clan server (one, on each transport).
    ClanServer& Clan();
    MasterServer& Master();
    // The battle servers; valid while running.
    battle::BattleServers& Battles();
    // The bots; null when started without them.
    bots::BotDirector* Bots();
    std::string BaseUrl() const;
    // Where the asset bundles are served: "https://host:port/bundles/".
    std::string BundlesUrl() const;
    // What clients pin: the web API's RSA key, and the realtime servers'
    // Ed25519 key (empty when the realtime servers use given transports).
    std::string PinnedKeyHex() const;
    std::string RealtimePinnedKeyHex() const;
    // The keys themselves, for another backend of this process to share:
    // the web API's certificate and key as PEM, and the realtime servers'.
    std::pair<std::string, std::string> WebIdentityPem() const;
    const std::optional<engine::transport::ServerIdentity>& RealtimeIdentity() const;
    const std::filesystem::path& DataFolder() const;

    std::vector<RealtimeEndpoint> Endpoints() const;
    // The host of a role on a transport (the `index`th game-logic server);
    // null when not served.
    engine::realtime::Host* RealtimeHost(ServerRole role, engine::realtime::TransportKind kind,
                                         size_t index = 0);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace backend
