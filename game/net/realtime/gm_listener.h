#pragma once
// The listener of the game-logic connection. On connect it raises
// OnConnectedEvent first (the session's handler sends the queued change
// reports inside it) and then sends the lobby join; it turns the join answer,
// server errors, saves and statistics into events.
//
// An ended connection is reported once: the peer reports the cause (1040,
// 1041-1043, 1023 ...) and then always 1025, and only 1025 raises
// OnDisconnectedEvent. Events meant for another player (key 241) are ignored.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "engine/realtime/value.h"
#include "game/net/realtime/game_logic_codes.h"
#include "game/net/realtime/listener.h"

namespace Torva::Network::Netlink {

// One incoming game-logic event: the player it is for and its data.
struct GameLogicEvent {
    int32_t PlayerAuthID = 0;      // event key 241
    engine::realtime::Table Data;  // event key 213

    // Nothing when the event lacks either key or holds another type there.
    static std::optional<GameLogicEvent> From(const engine::realtime::EventData& event);
};

class GMListener : public Listener {
public:
    static constexpr const char* _lobbyName = "ZarvoApplication_lobby";

    explicit GMListener(engine::realtime::TransportKind transport,
                        engine::realtime::PeerSettings settings = {});

    // [SECTION] Server side.
    engine::Event<GameLogicErrorType, const std::string&> OnError;
    engine::Event<const engine::realtime::Table&> OnSave;
    engine::Event<const engine::realtime::Table&> OnServerStats;
    // Declared by the protocol; nothing raises them.
    engine::Event<const engine::realtime::Table&> OnUserCloneAlert;
    engine::Event<const engine::realtime::Table&> OnServerConnectionError;

    // The parameters of the last answer to operation 10.
    engine::realtime::Table DebugStats;

    void OnStatusChanged(int32_t statusCode) override;
    void OnOperationResponse(const engine::realtime::OperationResponse& response) override;
    void OnEvent(const engine::realtime::EventData& event) override;

    // {255: lobby name, 249: {241: user id, 240: session key}}; the key is
    // marked secret so no log shows it.
    static engine::realtime::Table LobbyJoinParameters(int32_t userId, const std::string& key);

private:
    bool SendLobbyJoin();
};

}  // namespace Torva::Network::Netlink
