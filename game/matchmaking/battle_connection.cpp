/*
 * Forwards matchmaking's calls to whichever battle session has filled the slot, and owns the two
 * events that session raises. The orders report an empty slot by naming what was being attempted;
 * the two queries answer quietly with Disconnected or null instead.
 */
#include "game/matchmaking/battle_connection.h"

#include "engine/core/statics.h"
#include "game/foundation/wiring.h"

namespace {

constexpr const char* kSlot = "BattleConnection::SessionSlot";

// Exists for its initializer, which declares the slot during static initialization. The check
// wants all seven functions; a function added to Session has to be added here as well, or its
// absence goes unnoticed.
[[maybe_unused]] const bool kDeclared = Wiring::DeclareSlot(kSlot, "battle", [] {
    const auto& s = BattleConnection::SessionSlot();
    return s.connect && s.joinLobby && s.disconnect && s.state && s.server && s.joinRoom &&
           s.createRoom;
});

}  // namespace

BattleConnection::Session& BattleConnection::SessionSlot() {
    static Session session;
    // Registered on the first call, after the session exists; assigning {} empties all the
    // functions at once.
    static engine::StaticReset reset("BattleConnection.SessionSlot", [] { session = {}; });
    return session;
}

engine::Event<const BattleConnection::ServerPtr&, BattleConnection::State>&
BattleConnection::OnListenerStateChangedEvent() {
    static engine::Event<const ServerPtr&, State> event;
    return event;
}

engine::Event<ErrorInfo::CODE, ErrorInfo::CODE>& BattleConnection::OnListenerOperationErrorEvent() {
    static engine::Event<ErrorInfo::CODE, ErrorInfo::CODE> event;
    return event;
}

void BattleConnection::Connect(const ServerPtr& server) {
    if (auto& f = SessionSlot().connect)
        f(server);
    else
        Wiring::ReportEmpty(kSlot, "connecting to a battle server");
}

void BattleConnection::JoinLobby() {
    if (auto& f = SessionSlot().joinLobby)
        f();
    else
        Wiring::ReportEmpty(kSlot, "joining a battle server's lobby");
}

void BattleConnection::Disconnect() {
    if (auto& f = SessionSlot().disconnect)
        f();
    else
        Wiring::ReportEmpty(kSlot, "disconnecting from a battle server");
}

BattleConnection::State BattleConnection::ListenerState() {
    auto& f = SessionSlot().state;
    return f ? f() : State::Disconnected;
}

BattleConnection::ServerPtr BattleConnection::Server() {
    auto& f = SessionSlot().server;
    return f ? f() : nullptr;
}

// Lists the states that do not count, so joining a lobby or a game already counts as connected,
// and an empty slot gives false through Disconnected.
bool BattleConnection::IsConnected() {
    const State s = ListenerState();
    return s != State::Disconnected && s != State::Connecting && s != State::Disconnecting &&
           s != State::ServerConnectionError;
}

bool BattleConnection::JoinRoom(const std::shared_ptr<ResponseRoom>& room, bool isGuest) {
    if (auto& f = SessionSlot().joinRoom)
        return f(room, isGuest);
    Wiring::ReportEmpty(kSlot, "joining a battle room");
    return false;
}

void BattleConnection::CreateRoom(const std::shared_ptr<MyRoomSetting>& settings) {
    if (auto& f = SessionSlot().createRoom)
        f(settings);
    else
        Wiring::ReportEmpty(kSlot, "creating a battle room");
}
