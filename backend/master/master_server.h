#pragma once
// The local backend's master server: the one realtime connection a player
// keeps for the whole run. It admits a connection whose connect data is an
// open web session ({241: user id, 240: session key}, application
// "ZarvoApplication"), answers the lobby join, then sends the player's
// friend list (224) and the lobby's users (214) and tells the lobby that
// the player came (213). It answers the battle-server list request (210)
// with the list and its load figures (223) and the state request (206)
// with its own state (206), relays friend requests, confirmations,
// declines and removals between online players (friendships live in the
// store), relays private chat lines to their addressee, and alerts an
// older connection of an account that connects again (75).
//
// The battle-server list is keyed by "host:port" (the server's UDP port),
// since the local backend runs several battle servers on one host.
// Safe from any thread; hosts call the handlers on the backend's thread.
//
//   backend::MasterServer master(web.Sessions(), &store);
//   master.SetBattleLoads([&] { return battles.Loads(); });
//   local.SetHandler(ServerRole::Master, master.Handler(TransportKind::Udp));

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend/store/store.h"
#include "backend/web/session_registry.h"
#include "engine/core/clock.h"
#include "engine/realtime/host.h"

namespace backend {

// One battle server's figures as the master lists them.
struct BattleServerLoad {
    std::string address;  // "host:udp port"
    int32_t players = 0;
    int32_t capacity = 0;
    int16_t lagMs = 0;
    int16_t pingMs = 0;
    int16_t memoryMb = 0;
    uint8_t cpuPercent = 0;
    int16_t reconnects = 0;
};

// One game-logic server's load as the staff's lists show it.
struct GameLogicLoad {
    std::string address;  // "host:udp port"
    float cpuPercent = 0;
    int16_t memoryMb = 0;
};

// Where a player is fighting, for the friends' lists.
struct PlayerWhereabouts {
    std::string server;  // "host:port" of the battle server
    std::string room;
    std::string map;
    int16_t levelMin = 0;
    int16_t levelMax = 0;
};

// The resident memory of this process in MB (the servers' memory figure).
int16_t ResidentMemoryMb();

class MasterServer {
public:
    static constexpr const char* kAppId = "ZarvoApplication";
    static constexpr const char* kLobbyName = "ZarvoApplication_lobby";
    // Private chat lines longer than this are refused.
    static constexpr size_t kMaxChatBytes = 1000;
    // Private lines one sender may send at once, and how often one more
    // comes free; friend links one account may hold, to existing accounts.
    static constexpr int32_t kChatBurst = 5;
    static constexpr int64_t kChatRefillMs = 1000;
    static constexpr size_t kMaxFriendLinks = 200;

    MasterServer(const SessionRegistry& sessions, Store* store,
                 engine::ClockSource* clock = nullptr);
    ~MasterServer();
    MasterServer(const MasterServer&) = delete;
    MasterServer& operator=(const MasterServer&) = delete;

    std::shared_ptr<engine::realtime::HostListener> Handler(engine::realtime::TransportKind kind);
    void Attach(engine::realtime::TransportKind kind, engine::realtime::Host* host);

    // [SECTION] Wiring
    void SetBattleLoads(std::function<std::vector<BattleServerLoad>()> loads);
    // The game-logic servers' loads; each battle server's row of a staff
    // session's list carries them (196).
    void SetGameLogicLoads(std::function<std::vector<GameLogicLoad>()> loads);
    // The accounts whose staff right lets them send commands ("/ban", "/vip")
    // and read the staff reports: the master's state (206) and the
    // game-logic loads in the list; other sessions are refused them.
    void SetStaff(uint32_t userId, bool staff);
    // A player entered a battle room (whereabouts) or left it (none); friends
    // online are told (211).
    void SetWhereabouts(uint32_t userId, std::optional<PlayerWhereabouts> where);

    // [SECTION] Read-outs for tests
    std::set<uint32_t> LobbyUsers() const;
    size_t Connections() const;
    // Requests refused so far (wrong sender, no such request, bad chat line).
    size_t Refused() const;

private:
    class Handle;
    using PeerKey = std::pair<engine::realtime::TransportKind, engine::realtime::PeerId>;
    struct Connection {
        uint32_t userId = 0;
        std::string key;
        bool inLobby = false;
        bool superseded = false;  // the account connected again elsewhere
    };

    engine::realtime::Admission OnConnectRequest(const PeerKey& key,
                                                 const engine::realtime::ConnectRequest& request);
    void OnOperation(const PeerKey& key, const engine::realtime::OperationRequest& request);
    void OnDisconnected(const PeerKey& key);

    void JoinLobbyLocked(const PeerKey& key, const engine::realtime::OperationRequest& request);
    void OnEventLocked(const PeerKey& key, uint32_t userId, uint8_t code,
                       const engine::realtime::Value* data);
    void FriendEventLocked(uint32_t userId, uint8_t code, const engine::realtime::Value* data);
    void ChatLocked(uint32_t userId, const engine::realtime::Value* data);

    void SendLocked(const PeerKey& key, uint8_t code, int32_t actor,
                    std::optional<engine::realtime::Value> data);
    // Every live (not superseded) connection of the user.
    void SendToUserLocked(uint32_t userId, uint8_t code, int32_t actor,
                          std::optional<engine::realtime::Value> data);
    engine::realtime::Table UserTableLocked(uint32_t userId, int32_t state, int64_t since) const;
    engine::realtime::Table FriendListLocked(uint32_t userId) const;
    // With the game-logic loads when given (a staff session's list).
    static engine::realtime::Table ServerList(const std::vector<BattleServerLoad>& loads,
                                              const std::vector<GameLogicLoad>* glLoads);
    bool OnlineLocked(uint32_t userId) const;
    int64_t UnixNow() const;

    const SessionRegistry& sessions_;
    Store* store_;
    engine::SystemClock systemClock_;
    engine::ClockSource* clock_;
    mutable std::mutex mutex_;
    std::map<engine::realtime::TransportKind, engine::realtime::Host*> hosts_;
    std::map<PeerKey, Connection> connections_;
    std::function<std::vector<BattleServerLoad>()> loads_;
    std::function<std::vector<GameLogicLoad>()> glLoads_;
    std::set<uint32_t> staff_;
    std::map<uint32_t, PlayerWhereabouts> whereabouts_;
    size_t refused_ = 0;
    struct ChatBudget {
        int32_t lines = kChatBurst;
        int64_t refilledMs = 0;
    };
    std::map<uint32_t, ChatBudget> chatBudget_;
};

}  // namespace backend
