#pragma once
// The connection hub: the one owner of the long-lived realtime connections
// and the one queue through which connection and server errors reach the
// player. A component on the persistent object "ConnectionManager", made on
// first use with its five clients (game logic, clan, battle-server list,
// battle session, master), which it connects, restarts and disconnects
// together.
//
// The game-logic session is this layer's; the other four live in higher
// layers and take their slot through RegisterClient when their subsystem
// starts. The hub connects each client that exists, and an error of one
// (an empty server list) does not keep the others from connecting.
//
// Queued error codes are shown 1 s after the last AddError, in arrival
// order, one error popup per frame; the player's OK acts on the code: leave
// the battle room, restart the game or quit. Silence mode (during a game
// restart) drops the queue.

#include <any>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/task.h"
#include "game/foundation/error_info.h"
#include "game/net/realtime/realtime_client.h"

class GMNetworkManager;

class ConnectionManager : public engine::Component {
public:
    static constexpr float WAIT_BEFORE_SHOW_ERRORS_SEC = 1.0f;

    // The clients in the order they are added to the hub's object.
    enum class ClientSlot : uint8_t {
        GMNetworkManager,
        ClanNetworkManager,
        BattleServersManager,
        BattleServerConnectionController,
        MasterServerNetworkController,
    };
    static constexpr size_t CLIENT_SLOTS = 5;
    // Adds a client component to the hub's object and returns it.
    using ClientFactory = std::function<RealtimeClient*(engine::GameObject&)>;

    ConnectionManager() = default;
    ConnectionManager(const ConnectionManager&) = delete;

    // [SECTION] The instance and its clients.
    static ConnectionManager* Instance();
    static ::GMNetworkManager* GMNetworkManager();
    // The client in a slot; null while its subsystem has not registered one.
    static RealtimeClient* Client(ClientSlot slot);
    // A subsystem's client for its slot: added when the hub is made, or at
    // once (and initialised) when the hub exists already.
    static void RegisterClient(ClientSlot slot, ClientFactory make);

    // [SECTION] Connections.
    // Creates each client's listener; run once by the creation.
    void Init();
    // Master, game logic, clan: each that is not connected connects.
    void Connect();
    // Disposes every client; also when the application quits.
    void Disconnect();
    // When flagged: restarts the clients and connects them, then clears the flag.
    void Restart();
    void SetRestart() { _needRestart = true; }
    bool NeedRestart() const { return _needRestart; }

    // [SECTION] Errors.
    void SetSilenceMode(bool active);
    static void AddError(ErrorInfo::CODE code);
    void StopShowErrorsTask();
    // The OK action of a shown error.
    void ProcessErrorPopupCallback(ErrorInfo::CODE code);
    // The codes waiting to be shown, oldest first.
    const std::deque<ErrorInfo::CODE>& QueuedErrors() const { return _errors; }

    bool IsSilenceActive = false;

    // [SECTION] Hooks that higher layers fill.
    // The OK of GM_AUTH: a game restart, not full.
    static engine::Event<>& OnGameRestartRequested();
    // The OK of a battle error: leave the battle room.
    static engine::Event<>& OnLeaveBattleRoomRequested();
    // Every frame while someone listens and the battle client has a
    // listener: half its return-trip time in ms, for the frame-rate display.
    static engine::Event<int32_t>& OnBattlePing();

    void Awake() override;
    void LateUpdate() override;
    void OnApplicationQuit() override;

private:
    engine::Task ShowErrors();
    RealtimeClient* ClientAt(ClientSlot slot) const;
    void Add(ClientSlot slot, const ClientFactory& make);

    std::deque<ErrorInfo::CODE> _errors;
    engine::TaskHandle _showErrorsTask;
    bool _needRestart = true;
    std::array<engine::Ref<RealtimeClient>, CLIENT_SLOTS> _clients;
};
