#pragma once
// The local backend's battle servers: several listed servers, each a host on
// every realtime transport, serving their lobby, room lists, load figures
// and rooms. A server admits a connection whose connect data is an open web
// session ({241: user id, 240: session key}, application
// "ZarvoApplication"), answers the lobby join without room properties and
// then sends its room list (252), answers the actor-count request (83) with
// its load figures, and joins or creates rooms (join operation with the
// room properties under 248), answering with the actor number (254), the
// room settings (248) and the room's actors (249).
//
// Inside a room the server is the authority (battle_room.h): spawns, shots
// and their damage, kills, score, rounds. Every event it relays carries the
// sender's actor number as the server knows it, never one the sender wrote,
// and only the keys the protocol gives the event, so a session key a
// client puts in a table never reaches another player.
//
// Time comes from the injected clock (the hosts' clock, so stamps are the
// peers' server time) and each room's random draws from a seed, so a test
// can run a whole battle faster than real time with a repeatable result.
// Safe from any thread; hosts call the handlers on the backend's thread and
// Tick runs there too.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "backend/battle/battle_map.h"
#include "backend/battle/battle_room.h"
#include "backend/battle/room_tables.h"
#include "backend/battle/seated_members.h"
#include "backend/battle/weapon_rules.h"
#include "backend/master/master_server.h"
#include "backend/store/store.h"
#include "backend/web/session_registry.h"
#include "engine/core/clock.h"
#include "engine/realtime/host.h"

namespace backend {

class GameLogicServer;

namespace battle {

// Connections one account may hold to one server: the room's, a probe's
// and a reconnect's overlap.
inline constexpr int32_t kConnectionsPerAccount = 4;
// Refusals: the last kKeptRefusals are kept for the read-outs and all are
// counted; a log line goes out at most every kRefusalLogEveryMs, with the
// count of those it stands for; a connection refused kDropAfterRefusals
// times within kRefusalWindowMs for what no client of the protocol sends
// (no such operation or event, malformed tables) is dropped. Refusals by the
// rules (a shot too early, out of reach) never drop anyone: lag makes them.
inline constexpr size_t kKeptRefusals = 16384;
inline constexpr int64_t kRefusalLogEveryMs = 1000;
inline constexpr int32_t kDropAfterRefusals = 200;
inline constexpr int64_t kRefusalWindowMs = 10000;
// The longest game-logic host an actor may name.
inline constexpr size_t kMaxHostBytes = 64;

struct BattleServerSettings {
    engine::ClockSource* clock = nullptr;  // a system clock when null
    uint32_t seed = 1;                     // room n of a server draws from seed, server, n
    int32_t capacity = 256;                // actors per server
    int32_t intermissionMs = 10000;        // from time over to the next round
    int16_t roundMinutes = 0;              // the longest round; 0: as each room asks
    GameParameters game;
};

// One refused request, for the logs and tests.
struct Refusal {
    uint32_t userId = 0;
    uint8_t code = 0;  // event or operation
    std::string why;
};

class BattleServers {
public:
    BattleServers(const SessionRegistry& sessions, Store* store,
                  BattleServerSettings settings = {});
    ~BattleServers();
    BattleServers(const BattleServers&) = delete;
    BattleServers& operator=(const BattleServers&) = delete;

    // [SECTION] Wiring (before serving)
    // The shop catalogue (weapons and grenades) and the base lists (maps).
    bool Configure(const nlohmann::ordered_json& shop, const nlohmann::ordered_json& base,
                   std::string* error = nullptr);
    void SetMaps(MapProvider maps);
    // Round results go to the game-logic server, which credits the store and
    // pushes the save; friends hear where a player fights through the master.
    void SetGameLogic(GameLogicServer* gameLogic);
    void SetMaster(MasterServer* master);
    // Members seated without a connection (bots); null seats none.
    void SetSeatedMembers(SeatedMembers* members);

    // [SECTION] Serving
    std::shared_ptr<engine::realtime::HostListener> Handler(size_t server,
                                                            engine::realtime::TransportKind kind);
    // The host of a server on a transport; null forgets it. The address is
    // the server's "host:port" as the sign-in lists it (the UDP port).
    void Attach(size_t server, engine::realtime::TransportKind kind, engine::realtime::Host* host,
                const std::string& address = {});
    // Round clocks, respawns, results. The backend's service loop calls it.
    void Tick();

    // [SECTION] Read-outs
    std::vector<BattleServerLoad> Loads() const;
    struct RoomView {
        size_t server = 0;
        RoomSettings settings;
        std::vector<uint32_t> users;
        bool paused = false;
        int64_t startTimeMs = 0;
        int32_t round = 0;
        // The scores as the room keeps them.
        std::vector<BattleRoom::ActorView> actors;
        std::pair<int32_t, int32_t> teamPoints;
    };
    std::vector<RoomView> Rooms() const;
    // The last refusals, oldest first, and how many there were in all.
    std::vector<Refusal> Refusals() const;
    uint64_t RefusalCount() const;
    int64_t NowMs() const;

    // [SECTION] Test controls
    // Lays the catalogue's first weapon of a type at the player's feet in his
    // room; the drop's id, 0 when there is no such weapon or player in play.
    int32_t LayWeaponAt(uint32_t userId, uint8_t weaponType);

private:
    class Handle;
    using PeerKey = battle::PeerKey;
    struct Connection {
        uint32_t userId = 0;
        std::string key;
        bool inLobby = false;
        std::string room;   // empty: in no room
        int32_t actor = 0;  // the actor number in that room
        int64_t refusalsSinceMs = 0;
        int32_t refusals = 0;  // since then
        bool dropped = false;
    };
    struct Server {
        std::map<engine::realtime::TransportKind, engine::realtime::Host*> hosts;
        std::string address;
        std::map<std::string, std::unique_ptr<BattleRoom>> rooms;
        uint32_t roomsMade = 0;
    };

    engine::realtime::Admission OnConnectRequest(const PeerKey& key,
                                                 const engine::realtime::ConnectRequest& request);
    void OnOperation(const PeerKey& key, const engine::realtime::OperationRequest& request,
                     bool reliable);
    void OnDisconnected(const PeerKey& key);

    void JoinLocked(const PeerKey& key, Connection& c, const engine::realtime::OperationRequest& r);
    void LeaveLocked(const PeerKey& key, Connection& c);
    // Takes the players a room's vote kicked out of it.
    void KickedOutLocked(size_t server, std::string roomName);
    void RaiseLocked(const PeerKey& key, Connection& c, const engine::realtime::OperationRequest& r,
                     bool reliable);
    void AnswerLocked(const PeerKey& key, uint8_t code, int16_t returnCode, std::string message,
                      engine::realtime::Table parameters = {});
    void SendLocked(const PeerKey& key, const engine::realtime::EventData& event, bool reliable);
    void RoomListLocked(const PeerKey& key, size_t server);
    void RoomChangedLocked(size_t server, const std::string& room);
    engine::realtime::Table ActorCountLocked(size_t server) const;
    void RefuseLocked(uint32_t userId, uint8_t code, std::string why);
    // Counts a refusal of garbage against the connection being served and
    // drops one that keeps sending it.
    void GarbageLocked();
    ActorProfile ProfileOf(uint32_t userId, bool guest) const;
    // The room is the server's room'th; with the round it names a save.
    RoomHost MakeRoomHost(size_t server, uint32_t room);
    int32_t PeersOfLocked(size_t server) const;
    int32_t ConnectionsOfLocked(size_t server, uint32_t userId) const;
    int32_t HumansInLocked(size_t server, const std::string& room) const;

    const SessionRegistry& sessions_;
    Store* store_;
    // Drawn at start: the saves of this run's rooms are told from another
    // run's, whose room numbers and rounds repeat.
    std::string runId_;
    BattleServerSettings settings_;
    engine::SystemClock systemClock_;
    engine::ClockSource* clock_;
    WeaponCatalogue weapons_;
    struct MapEntry {
        uint8_t modes = 0;
        bool enabled = false;
    };
    std::map<std::string, MapEntry> mapList_;
    MapProvider maps_;
    GameLogicServer* gameLogic_ = nullptr;
    MasterServer* master_ = nullptr;
    SeatedMembers* seated_ = nullptr;

    mutable std::mutex mutex_;
    std::map<size_t, Server> servers_;
    std::map<PeerKey, Connection> connections_;
    std::deque<Refusal> refusals_;
    uint64_t refusalCount_ = 0;
    uint64_t unlogged_ = 0;
    int64_t refusalLoggedMs_ = INT64_MIN / 2;
    // The connection whose request is being served: its refusals are its own.
    const PeerKey* serving_ = nullptr;
    // Whereabouts changes, told to the master after the lock is released.
    std::vector<std::pair<uint32_t, std::optional<PlayerWhereabouts>>> whereabouts_;
    // Wrong room passwords per account: after a few, each further try waits
    // twice as long as the one before, so a short password is not guessed.
    struct PasswordTries {
        int32_t wrong = 0;
        int64_t untilMs = 0;
    };
    std::map<uint32_t, PasswordTries> passwordTries_;

public:
    static constexpr int32_t kFreePasswordTries = 3;
    static constexpr int64_t kPasswordWaitMs = 1000;
    static constexpr int64_t kMaxPasswordWaitMs = 60000;
};

}  // namespace battle
}  // namespace backend
