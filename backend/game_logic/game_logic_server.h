#pragma once
// The local backend's game-logic server: one service behind several listed
// servers, each a host on every realtime transport. It admits a connection
// whose connect data {241: user id, 240: session key} matches a session of
// the web API, answers the lobby join (-2 for a wrong pair), takes change
// reports, the statistics refresh and the set-clan operation, and sends its
// events (204 errors, 205 saves, 210 statistics) to a player when a test or
// a battle server asks it to.
//
// Change reports are recorded per player, in order. The equipment reports
// (weapon, taunt, grenade or booster, weapon part) are applied to the
// account's equipment in the store when the account owns what they name,
// so the web API's next profile answer shows them. Statistics, a name
// change (no data) and the signed inventory requests (the web API applied
// them itself) are only recorded: a client's own figures never reach the
// store. A save's experience and soft-currency gains go into the account's
// wallet, its statistics into the account's statistics record (so the rating
// rows that are worked out from it follow) and its used grenades out of the
// inventory, all in one transaction before the save event leaves, so the web
// API's next answers show them. A battle's save is applied once: a repeat
// of its key is refused.
//
// Hosts call the handlers on the backend's service thread; the test controls
// may be called from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "backend/store/store.h"
#include "backend/web/session_registry.h"
#include "engine/realtime/host.h"
#include "engine/realtime/value.h"

namespace backend {

// One connect request as a server saw it.
struct GameLogicConnect {
    size_t server = 0;  // index in the game-logic list
    engine::realtime::TransportKind transport = engine::realtime::TransportKind::Udp;
    std::string appId;
    std::optional<engine::realtime::Value> connectData;  // the key inside stays marked secret
    uint32_t userId = 0;
    bool validSession = false;
    bool admitted = false;
};

// One change report of a player.
struct GameLogicChange {
    uint8_t kind = 0;
    engine::realtime::Value data;  // null when the report had none
};

// What a player's connection sent, in arrival order.
// What the servers keep of each player's requests, changes and signatures,
// and of the connects, for the read-outs: the latest this many (older
// halves go first).
inline constexpr size_t kKeptPerSession = 256;
// A larger request is served but not kept.
inline constexpr size_t kKeptRequestBytes = 4096;
// Operations the servers do not serve are refused and not kept.

struct GameLogicReceived {
    size_t server = 0;
    engine::realtime::OperationRequest request;
    // The event code of a raised event (operation 253), else 0.
    uint8_t EventCode() const;
};

class GameLogicServer {
public:
    static constexpr const char* kAppId = "ZarvoApplication";
    static constexpr const char* kLobbyName = "ZarvoApplication_lobby";
    // The key of a save event's data under which each save carries its identity.
    static constexpr uint8_t kSaveIdKey = 55;

    // The wallets a save's gains go into; none: gains are only sent.
    explicit GameLogicServer(const SessionRegistry& sessions, Store* accounts = nullptr);
    ~GameLogicServer();
    GameLogicServer(const GameLogicServer&) = delete;
    GameLogicServer& operator=(const GameLogicServer&) = delete;

    // [SECTION] Serving (the local backend).
    // The listener for the host of one listed server on one transport.
    std::shared_ptr<engine::realtime::HostListener> Handler(size_t server,
                                                            engine::realtime::TransportKind kind);
    // The host behind a handler, once it listens; null to forget it.
    void Attach(size_t server, engine::realtime::TransportKind kind, engine::realtime::Host* host);

    // [SECTION] Events to a player (every admitted connection of the user).
    // Event 204 {53: type, 54: message}. False when the player has no connection.
    bool SendError(uint32_t userId, uint8_t errorType, const std::string& message);
    // Event 205 {52: save, 55: a new identity}, with an error type and
    // message when given, after adding the save's MainStat experience and
    // soft currency to the wallet of an account that has state. The
    // identity, or nothing when nobody got it.
    std::optional<int64_t> SendSave(uint32_t userId, engine::realtime::Table save,
                                    std::optional<uint8_t> errorType = std::nullopt,
                                    const std::string& message = {});
    // A battle server's save of one player's round, named by a key unique
    // to that round: applied and sent as SendSave, or nothing when the key
    // was applied before.
    std::optional<int64_t> SendBattleSave(uint32_t userId, const std::string& key,
                                          engine::realtime::Table save);
    // Applies a save to the account without sending it, under its key when
    // it has one; the save becomes what was applied (the levels reached, the
    // rating's figures before, the grenades taken). False for a key applied
    // before: nothing changes then.
    bool ApplyBattleSave(uint32_t userId, const std::string& key, engine::realtime::Table& save);
    // Any event with this data, as it stands.
    bool SendEvent(uint32_t userId, uint8_t code, engine::realtime::Table data);
    // Event 210 with the peer count (6) and the per-server figures (7).
    bool SendServerStats(uint32_t userId);

    // Told of every save whose experience raised an account's level: the
    // account, the level before and the level now.
    using LevelsReached = std::function<void(uint32_t userId, int32_t from, int32_t to)>;
    void SetOnLevelsReached(LevelsReached handler) { onLevelsReached_ = std::move(handler); }

    // The accounts whose staff right lets them ask for the servers'
    // statistics (event 210); every other session is refused them.
    void SetStaff(uint32_t userId, bool staff);

    // [SECTION] Test controls.
    // A refusing server turns every connect away (the client sees 1043).
    void SetRefusing(size_t server, bool refusing);
    // Ends every connection of the player by the server's logic.
    size_t DisconnectUser(uint32_t userId);

    // [SECTION] What the servers saw.
    std::vector<GameLogicConnect> Connects() const;
    std::vector<GameLogicChange> Changes(uint32_t userId) const;
    std::vector<GameLogicReceived> Received(uint32_t userId) const;
    // The signatures of the set-clan operations of a player.
    std::vector<std::string> ClanSignatures(uint32_t userId) const;
    // Admitted connections with a valid session, over every server.
    size_t LivePlayers() const;
    // Requests refused as operations the servers do not serve.
    uint64_t Refused() const;

private:
    class Handle;
    struct Peer {
        uint32_t userId = 0;
        std::string key;
        bool validSession = false;
    };
    using PeerKey = std::tuple<size_t, engine::realtime::TransportKind, engine::realtime::PeerId>;

    engine::realtime::Admission OnConnectRequest(const PeerKey& key,
                                                 const engine::realtime::ConnectRequest& request);
    void OnOperation(const PeerKey& key, const engine::realtime::OperationRequest& request);
    void OnRaisedEvent(uint32_t userId, const engine::realtime::OperationRequest& request);
    void OnDisconnected(const PeerKey& key);
    engine::realtime::Host* HostOf(const PeerKey& key) const;
    void Answer(const PeerKey& key, uint8_t code, int16_t returnCode, std::string message,
                engine::realtime::Table parameters = {});
    engine::realtime::Table StatsTable() const;

    // Adds the gains to the account and the levels they reach to the save.
    void ApplyGains(uint32_t userId, engine::realtime::Table& save);
    std::optional<int64_t> SendPrepared(uint32_t userId, engine::realtime::Table save,
                                        std::optional<uint8_t> errorType,
                                        const std::string& message);
    // A weapon, taunt, grenade or booster, or weapon-part report written to
    // the account's equipment, when the account owns what it names.
    void ApplyEquipment(uint32_t userId, uint8_t kind, const engine::realtime::Value& data);
    bool Owns(uint32_t userId, const std::string& kind, int32_t id, bool counted,
              int64_t now) const;

    const SessionRegistry& sessions_;
    Store* accounts_;
    LevelsReached onLevelsReached_;
    mutable std::mutex mutex_;
    std::map<std::pair<size_t, engine::realtime::TransportKind>, engine::realtime::Host*> hosts_;
    std::map<PeerKey, Peer> peers_;
    std::map<size_t, bool> refusing_;
    std::vector<GameLogicConnect> connects_;
    std::map<uint32_t, std::vector<GameLogicChange>> changes_;
    std::map<uint32_t, std::vector<GameLogicReceived>> received_;
    std::map<uint32_t, std::vector<std::string>> clanSignatures_;
    int64_t nextSaveId_ = 1;
    uint64_t refused_ = 0;
    std::set<uint32_t> staff_;
    // Per server: operations handled and their handling times in µs.
    struct OperationFigures {
        int32_t count = 0;
        int64_t maxMicros = 0;
        int64_t minMicros = 0;
        int64_t totalMicros = 0;
    };
    std::map<size_t, OperationFigures> operations_;
};

}  // namespace backend
