#pragma once
// The battle-server session as matchmaking reaches it. The session is a
// layer up (the battle code); when it is installed it fills the session
// slot and raises the two events here on every listener state change and
// every refused room operation. Discovery hands it a server, the room
// connectors a room to join or a setting to create, and both follow its
// state. Reaching an empty slot reports it and does nothing.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/event.h"
#include "game/foundation/error_info.h"

namespace Torva::Network::Config::ServerConf {
class ServerConfig;
}
class ResponseRoom;
class MyRoomSetting;

class BattleConnection {
public:
    using ServerPtr = std::shared_ptr<Torva::Network::Config::ServerConf::ServerConfig>;

    // The session's listener state, by its numbers.
    enum class State : int32_t {
        Disconnected = 0,
        Connecting = 1,
        Connected = 3,
        Disconnecting = 4,
        JoiningToLobby = 5,
        JoinedToLobby = 6,
        JoiningToGame = 7,
        JoinedToGame = 8,
        ServerConnectionError = 9,
    };

    struct Session {
        std::function<void(const ServerPtr&)> connect;
        std::function<void()> joinLobby;
        std::function<void()> disconnect;
        std::function<State()> state;
        // The server of the current or last connection; null before one.
        std::function<ServerPtr()> server;
        // False when refused at once (the session queued its popup where
        // the room's entry asks for one).
        std::function<bool(const std::shared_ptr<ResponseRoom>&, bool isGuest)> joinRoom;
        std::function<void(const std::shared_ptr<MyRoomSetting>&)> createRoom;
    };
    static Session& SessionSlot();

    // Raised by the session: (server, new state) and (error, additional error).
    static engine::Event<const ServerPtr&, State>& OnListenerStateChangedEvent();
    static engine::Event<ErrorInfo::CODE, ErrorInfo::CODE>& OnListenerOperationErrorEvent();

    // [SECTION] Calls through the slot.
    static void Connect(const ServerPtr& server);
    static void JoinLobby();
    static void Disconnect();
    // Disconnected when the slot is empty.
    static State ListenerState();
    static ServerPtr Server();
    static bool IsConnected();
    static bool JoinRoom(const std::shared_ptr<ResponseRoom>& room, bool isGuest);
    static void CreateRoom(const std::shared_ptr<MyRoomSetting>& settings);
};
