// Sections: instance and clients, connections, errors, hooks.

#include "game/net/realtime/connection_manager.h"

#include <exception>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/log_routing.h"
#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/utils.h"
#include "game/foundation/wiring.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/net/realtime/listener.h"
#include "game/ui/popup_manager.h"

namespace {

using Slot = ConnectionManager::ClientSlot;

// The orders in which the hub walks its clients for each step.
constexpr Slot kInitOrder[] = {Slot::GMNetworkManager, Slot::MasterServerNetworkController,
                               Slot::BattleServerConnectionController, Slot::ClanNetworkManager};
// BattleServersManager is absent from the init, restart and connect orders; of these walks only
// the disposing one touches it.
constexpr Slot kRestartOrder[] = {Slot::GMNetworkManager, Slot::MasterServerNetworkController,
                                  Slot::BattleServerConnectionController, Slot::ClanNetworkManager};
// The master server goes before the GMNetworkManager here, the reverse of the other orders.
// Neither battle slot is listed, so Connect does not start them.
constexpr Slot kConnectOrder[] = {Slot::MasterServerNetworkController, Slot::GMNetworkManager,
                                  Slot::ClanNetworkManager};
constexpr Slot kDisposeOrder[] = {Slot::GMNetworkManager, Slot::MasterServerNetworkController,
                                  Slot::BattleServerConnectionController,
                                  Slot::BattleServersManager, Slot::ClanNetworkManager};

std::string_view SlotName(Slot slot) {
    switch (slot) {
        case Slot::GMNetworkManager:
            return "GMNetworkManager";
        case Slot::ClanNetworkManager:
            return "ClanNetworkManager";
        case Slot::BattleServersManager:
            return "BattleServersManager";
        case Slot::BattleServerConnectionController:
            return "BattleServerConnectionController";
        case Slot::MasterServerNetworkController:
            return "MasterServerNetworkController";
    }
    // Reached only by a value that is none of the named slots. With no default case, a compiler
    // can point out a new slot that is missing above.
    return "?";
}

using Factories = std::array<ConnectionManager::ClientFactory, ConnectionManager::CLIENT_SLOTS>;

// Only the GMNetworkManager has a built-in factory; the other slots stay empty until
// RegisterClient fills them.
Factories DefaultFactories() {
    Factories f;
    f[static_cast<size_t>(Slot::GMNetworkManager)] = [](engine::GameObject& object) {
        return object.AddComponent<GMNetworkManager>();
    };
    return f;
}

// The table is a local static so that RegisterClient also works when called during another file's
// static initialisation. A fresh start puts the defaults back, so other clients have to register
// again after it.
Factories& Registered() {
    static Factories factories = DefaultFactories();
    static engine::StaticReset reset("ConnectionManager.RegisterClient",
                                     [] { factories = DefaultFactories(); });
    return factories;
}

// The folder of game/ that registers each client: battle-server discovery
// and the master session are matchmaking's.
constexpr std::string_view kClientOwners[ConnectionManager::CLIENT_SLOTS] = {
    "net", "social", "matchmaking", "battle", "matchmaking"};

// Owners are looked up by slot number, so kClientOwners must follow the numbering of ClientSlot.
// The test reads the table when it is run and therefore sees clients registered after this
// declaration.
bool DeclareHooks() {
    for (size_t i = 0; i < ConnectionManager::CLIENT_SLOTS; ++i)
        Wiring::DeclareSlot(
            "ConnectionManager client " + std::string(SlotName(static_cast<Slot>(i))),
            std::string(kClientOwners[i]), [i] { return static_cast<bool>(Registered()[i]); });
    Wiring::DeclareEvent("ConnectionManager::OnGameRestartRequested", "net", "scenes",
                         [] { return !ConnectionManager::OnGameRestartRequested().Empty(); });
    Wiring::DeclareEvent("ConnectionManager::OnLeaveBattleRoomRequested", "net", "battle",
                         [] { return !ConnectionManager::OnLeaveBattleRoomRequested().Empty(); });
    // The developer frame-rate display shows it.
    Wiring::DeclareEvent("ConnectionManager::OnBattlePing", "net", "tools/overlays",
                         [] { return !ConnectionManager::OnBattlePing().Empty(); });
    return true;
}
[[maybe_unused]] const bool kDeclared = DeclareHooks();

// The OK action of each error code the player confirms.
enum class OkAction : uint8_t { CloseOnly, LeaveRoom, RestartGame, Quit };

// Named codes are decided first, then the range of operation errors, so GM_AUTH and GM_MULTIJOIN
// keep their own actions whatever their numbers are.
OkAction ActionOf(ErrorInfo::CODE code) {
    using C = ErrorInfo::CODE;
    const int32_t n = static_cast<int32_t>(code);
    switch (code) {
        case C::SERVER_DISCONNECTED:
        case C::SERVER_CONNECTION_ERROR:
        case C::ROOM_IS_FULL:
        case C::SERVER_CONNECTION_LOST_ERROR_105:
        case C::SERVER_HIGH_PING:
        case C::SERVER_AFK:
        case C::SERVER_INVALID_PASSWORD:
        case C::SERVER_MAP_NOT_ALLOWED:
        case C::NO_AVAILABLE_SERVERS:
        case C::SERVER_PLAYER_KICKED:
        case C::YOUR_LEVEL_IS_TOO_LOW_FOR_GM:
        case C::YOUR_LEVEL_IS_TOO_HIGH_FOR_GM:
        case C::YOUR_LEVEL_IS_TOO_LOW:
        case C::YOUR_LEVEL_IS_TOO_HIGH:
        case C::SERVER_UNKNOWN_ERROR:
        case C::SERVER_SERVERLOGIC_ERROR:
            return OkAction::LeaveRoom;
        case C::GM_AUTH:
            return OkAction::RestartGame;
        case C::GM_MULTIJOIN:
            return OkAction::Quit;
        default:
            break;
    }
    // The game-logic operation errors GM_QueueNoConnectionToGL .. GM_OperationDoesNotPair.
    if (n >= static_cast<int32_t>(C::GM_QueueNoConnectionToGL) &&
        n <= static_cast<int32_t>(C::GM_OperationDoesNotPair))
        return OkAction::LeaveRoom;
    // Codes not handled above, including numbers that have no name, just close the popup.
    return OkAction::CloseOnly;
}

}  // namespace

// [SECTION] Instance and clients

ConnectionManager* ConnectionManager::Instance() {
    return engine::LazyPersistentComponent<ConnectionManager>("ConnectionManager");
}

GMNetworkManager* ConnectionManager::GMNetworkManager() {
    // The cast gives null both for an empty slot and for a client of another class. The leading ::
    // is needed because this method hides the class of the same name.
    return dynamic_cast<::GMNetworkManager*>(Instance()->ClientAt(Slot::GMNetworkManager));
}

RealtimeClient* ConnectionManager::Client(ClientSlot slot) {
    return Instance()->ClientAt(slot);
}

RealtimeClient* ConnectionManager::ClientAt(ClientSlot slot) const {
    // Null for a slot without a client, so callers test the result.
    return _clients[static_cast<size_t>(slot)].Get();
}

void ConnectionManager::RegisterClient(ClientSlot slot, ClientFactory make) {
    Registered()[static_cast<size_t>(slot)] = make;
    // With no hub yet, storing the factory is enough, because Awake reads the table when the hub
    // is made.
    if (ConnectionManager* hub = engine::PersistentComponentIfExists<ConnectionManager>()) {
        // A client already in the slot is kept; the new factory then serves only a hub made later.
        if (!hub->ClientAt(slot)) {
            hub->Add(slot, make);
            // A client added late has missed the Init pass made in Awake, so it gets its own call.
            if (RealtimeClient* client = hub->ClientAt(slot))
                client->Init();
        }
    }
}

void ConnectionManager::Add(ClientSlot slot, const ClientFactory& make) {
    if (make)
        _clients[static_cast<size_t>(slot)] = make(*gameObject());
}

void ConnectionManager::Awake() {
    // Slots are filled before the first client's Init runs, so that pass starts with a complete
    // set of the registered clients.
    for (size_t i = 0; i < CLIENT_SLOTS; ++i)
        Add(static_cast<Slot>(i), Registered()[i]);
    Init();
}

// [SECTION] Connections

void ConnectionManager::Init() {
    engine::Log::Info("ConnectionManager Init");
    for (Slot slot : kInitOrder)
        if (RealtimeClient* client = ClientAt(slot))
            client->Init();
}

void ConnectionManager::Connect() {
    for (Slot slot : kConnectOrder) {
        RealtimeClient* client = ClientAt(slot);
        if (!client)
            continue;
        // A connected client is logged and left alone, and the walk goes on to the next slot.
        if (client->Connected()) {
            engine::Log::Error("[ConnectionManager] StartWork. {0} is already Connected",
                               SlotName(slot));
            continue;
        }
        // Each client connects on its own: an empty list of one stops no other.
        try {
            client->Connect();
        } catch (const std::exception& e) {
            // The failure is logged and reported, then the next slot is tried. Only a
            // std::exception is held back; anything else thrown ends the walk.
            engine::Log::Error(e.what());
            ExceptionAnalytic::Instance()->AddException("[ConnectionManager.Connect()] {0}: {1}",
                                                        SlotName(slot), std::string(e.what()));
        }
    }
}

void ConnectionManager::Disconnect() {
    engine::LogRouting::ExpectedError("ConnectionManager Disconnect");
    // Clients are disposed but stay in their slots, so ClientAt can still return them afterwards.
    for (Slot slot : kDisposeOrder)
        if (RealtimeClient* client = ClientAt(slot))
            client->Dispose();
}

void ConnectionManager::Restart() {
    if (!_needRestart)
        return;
    engine::LogRouting::ExpectedError("ConnectionManager Restart");
    for (Slot slot : kRestartOrder)
        if (RealtimeClient* client = ClientAt(slot))
            client->Restart();
    // Runs after the whole restart pass, so no client connects from here while another still waits
    // for its Restart.
    Connect();
    // Cleared last, so an exception from a client's Restart leaves the flag set and a later call
    // tries again. A std::exception from a client's Connect is caught inside Connect and does not
    // keep the flag set.
    _needRestart = false;
}

void ConnectionManager::OnApplicationQuit() {
    Disconnect();
}

// [SECTION] Errors

void ConnectionManager::SetSilenceMode(bool active) {
    // Asking for the current state changes nothing, so a second SetSilenceMode(true) does not drop
    // errors queued since the first.
    if (active == IsSilenceActive)
        return;
    engine::Log::Error("[ConnectionManager.SetSilenceMode(bool)] IsSilenceActive new state={0}",
                       active);
    IsSilenceActive = active;
    // Entering silence discards the queue and the waiting task; leaving it keeps both.
    if (active) {
        _errors.clear();
        StopShowErrorsTask();
    }
}

// Queues the code and starts the wait afresh, so a burst is shown together once no new error has
// come for WAIT_BEFORE_SHOW_ERRORS_SEC. For two codes A and B in quick succession, the call for B
// stops the task of A, and the new task shows A and then B.
void ConnectionManager::AddError(ErrorInfo::CODE code) {
    ConnectionManager* hub = Instance();
    engine::Log::Error("[ConnectionManager.AddError(error={0})] IsSilenceActive={1}",
                       static_cast<int32_t>(code), hub->IsSilenceActive);
    // Queued even during silence; ShowErrors decides after its wait what happens to it.
    hub->_errors.push_back(code);
    hub->StopShowErrorsTask();
    hub->_showErrorsTask = hub->StartTask(hub->ShowErrors());
}

void ConnectionManager::StopShowErrorsTask() {
    StopTask(_showErrorsTask);
    // The handle is emptied so that a later call does not stop the same task again.
    _showErrorsTask = {};
}

engine::Task ConnectionManager::ShowErrors() {
    co_await engine::Seconds(WAIT_BEFORE_SHOW_ERRORS_SEC);
    // The first task to finish its wait during silence ends the silence and shows nothing. Turning
    // silence off does not stop the task, so the coroutine is not stopping itself here.
    if (IsSilenceActive) {
        // What is queued waits for the task of the next AddError.
        SetSilenceMode(false);
        co_return;
    }
    while (!_errors.empty()) {
        co_await engine::NextFrame();
        // Tested again because other code runs during the frame wait and may empty the queue, and
        // front() needs an element.
        if (_errors.empty())
            break;
        const ErrorInfo::CODE code = _errors.front();
        // Removed before the popup is opened, so a task restarted by a new error does not show
        // this code twice.
        _errors.pop_front();
        // The popup may outlast the hub, so the callback holds a Ref and checks it before use. The
        // code given as the last argument comes back as `param`; any_cast throws for another type,
        // so both must stay ErrorInfo::CODE.
        engine::Ref<ConnectionManager> self(this);
        GameUI::PopupManager::Instance()->ShowErrorPopup(
            code,
            [self](const std::any& param) {
                if (ConnectionManager* hub = self.Get())
                    hub->ProcessErrorPopupCallback(std::any_cast<ErrorInfo::CODE>(param));
            },
            code);
    }
}

// Leaving the room and restarting are only requested through events, whose subscribers do the
// work; quitting is done directly.
void ConnectionManager::ProcessErrorPopupCallback(ErrorInfo::CODE code) {
    switch (ActionOf(code)) {
        case OkAction::LeaveRoom:
            OnLeaveBattleRoomRequested()();
            break;
        case OkAction::RestartGame:
            OnGameRestartRequested()();
            break;
        case OkAction::Quit:
            Utils::CloseApplication();
            break;
        case OkAction::CloseOnly:
            break;
    }
}

// [SECTION] Hooks

void ConnectionManager::LateUpdate() {
    engine::Event<int32_t>& ping = OnBattlePing();
    // Without a subscriber the frame ends here, before the battle client is looked up.
    if (ping.Empty())
        return;
    RealtimeClient* battle = ClientAt(Slot::BattleServerConnectionController);
    Torva::Network::Netlink::Listener* listener = battle ? battle->GetListener() : nullptr;
    // Half the round trip stands for one way: 80 is passed on as 40. Without a battle client,
    // listener or peer no event is raised, so subscribers get no new value for that frame.
    if (listener && listener->Peer)
        ping(listener->Peer->RoundTripTime() / 2);
}

// The event and its reset are made on the first call. A fresh start removes the subscribers but
// keeps the object, so they must subscribe again while the reference stays valid.
engine::Event<>& ConnectionManager::OnGameRestartRequested() {
    static engine::Event<> event;
    static engine::StaticReset reset("ConnectionManager.OnGameRestartRequested",
                                     [] { event.Clear(); });
    return event;
}

engine::Event<>& ConnectionManager::OnLeaveBattleRoomRequested() {
    static engine::Event<> event;
    static engine::StaticReset reset("ConnectionManager.OnLeaveBattleRoomRequested",
                                     [] { event.Clear(); });
    return event;
}

// Raised from LateUpdate on each frame that has a battle peer, so handlers should be cheap.
engine::Event<int32_t>& ConnectionManager::OnBattlePing() {
    static engine::Event<int32_t> event;
    static engine::StaticReset reset("ConnectionManager.OnBattlePing", [] { event.Clear(); });
    return event;
}
