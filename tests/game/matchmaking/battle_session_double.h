/*
 * Runs a real Peer behind the functions it installs in BattleConnection's SessionSlot, so code
 * under test reaches it through the slot and never by name. Calls from that side are recorded,
 * move the state on and go out as operation 255; the peer's callbacks bring the answers back and
 * raise the shared events. Lobby, join and create use the same operation code, so an answer is
 * told apart by the current state alone, and the state has to be set before sending. Service must
 * be called again and again, as it pumps the peer and lets a held join go.
 */
#pragma once
// The battle session's side of the room connectors for their tests, since
// the session itself is a layer up: it fills the session slot and speaks
// the battle servers' protocol on the loopback network (connect, lobby,
// join, create), raising the state and error events as the session does.
// A refused quick-battle join goes back to the lobby. A test can hold a
// join back until something else has reached the server first.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/realtime/peer.h"
#include "game/matchmaking/battle_connection.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/net/auth.h"
#include "game/net/realtime/listener.h"
#include "game/net/server_config.h"

namespace test {

class BattleSessionDouble : public engine::realtime::PeerListener {
public:
    using State = BattleConnection::State;

    BattleSessionDouble(engine::ClockSource& clock,
                        std::shared_ptr<engine::realtime::Transport> net)
        : peer(*this, engine::realtime::TransportKind::Udp,
               engine::realtime::PeerSettings{.clock = &clock, .transport = std::move(net)}) {
        auto& s = BattleConnection::SessionSlot();
        s.connect = [this](const BattleConnection::ServerPtr& server) { Connect(server); };
        s.joinLobby = [this] { JoinLobby(); };
        s.disconnect = [this] { peer.Disconnect(); };
        s.state = [this] { return state; };
        s.server = [this] { return server; };
        // The slot's bool argument is dropped, so both values lead to the same join.
        s.joinRoom = [this](const std::shared_ptr<ResponseRoom>& room, bool) {
            return JoinRoom(room);
        };
        s.createRoom = [this](const std::shared_ptr<MyRoomSetting>& settings) {
            creates.push_back(settings);
            // The created room is kept just like a joined one, so a refusal of either finds its
            // RoomMode here. Creation ignores holdJoinUntil and is sent at once.
            room = settings;
            Set(State::JoiningToGame);
            peer.SendOperation(255,
                               engine::realtime::Table{{uint8_t{255}, settings->Name()},
                                                       {uint8_t{248}, settings->ToHashtable()}},
                               true, 0);
        };
    }
    // The slot's functions hold a raw this, so they must go before the object does. The whole slot
    // is emptied whoever filled it last, so two doubles must not overlap.
    ~BattleSessionDouble() override { BattleConnection::SessionSlot() = {}; }

    void Service() {
        peer.Service();
        // Checked after the peer is serviced, so whatever arrived in this turn already counts.
        // Emptying holdJoinUntil also releases a waiting join.
        if (held && (!holdJoinUntil || holdJoinUntil())) {
            held = false;
            SendJoin(room->Name());
        }
    }

    void Connect(const BattleConnection::ServerPtr& to) {
        connects.push_back(to);
        server = to;
        using engine::realtime::Table;
        using engine::realtime::Value;
        const Table data{{uint8_t{241}, static_cast<int32_t>(Auth::UserID())},
                         {uint8_t{240}, Value::Secret(Auth::Key())}};
        // The attempt and its server are recorded even when the peer refuses to start; only the
        // Connecting state depends on its answer.
        if (peer.Connect(to->Host() + ":" + std::to_string(to->UdpPort), "ZarvoApplication",
                         Value(data)))
            Set(State::Connecting);
    }
    void JoinLobby() {
        Set(State::JoiningToLobby);
        peer.SendOperation(255, engine::realtime::Table{{uint8_t{255}, "ZarvoApplication_lobby"}},
                           true, 0);
    }
    bool JoinRoom(const std::shared_ptr<ResponseRoom>& r) {
        // Recorded before any refusal, so joins also counts attempts that were turned down.
        joins.push_back(r->Name());
        if (beforeJoin)
            beforeJoin(*r);
        // An immediate refusal leaves state and room as they were and sends nothing.
        if (refuseAtOnce.count(r->Name()))
            return false;
        room = r;
        Set(State::JoiningToGame);
        // A held join already shows JoiningToGame and returns true, so the caller can't tell it
        // from one that was sent.
        if (holdJoinUntil && !holdJoinUntil())
            held = true;
        else
            SendJoin(r->Name());
        return true;
    }
    void SendJoin(const std::string& name) {
        peer.SendOperation(
            255,
            engine::realtime::Table{{uint8_t{255}, name},
                                    {uint8_t{248}, engine::realtime::Table{{uint8_t{1}, name}}}},
            true, 0);
    }

    void OnStatusChanged(int32_t status) override {
        if (status == engine::realtime::StatusCode::Connect) {
            Set(State::Connected);
            JoinLobby();
        } else if (status == engine::realtime::StatusCode::Disconnect) {
            room.reset();
            Set(State::Disconnected);
        }
    }
    void OnOperationResponse(const engine::realtime::OperationResponse& r) override {
        if (r.code != 255)
            return;
        // A refused lobby join stays in JoiningToLobby and raises no event; returning here keeps
        // it out of refusals.
        if (state == State::JoiningToLobby) {
            if (r.returnCode == 0)
                Set(State::JoinedToLobby);
            return;
        }
        if (r.returnCode == 0) {
            Set(State::JoinedToGame);
            return;
        }
        refusals.push_back(r.returnCode);
        // Only -11 maps to a full room; -1, for example, becomes SERVER_UNKNOWN_ERROR.
        const auto error = r.returnCode == -11 ? ErrorInfo::CODE::ROOM_IS_FULL
                                               : ErrorInfo::CODE::SERVER_UNKNOWN_ERROR;
        // Read before the reset below, which drops the room that holds the mode.
        const bool fast = room && room->RoomMode == RoomMode::Fast;
        room.reset();
        BattleConnection::OnListenerOperationErrorEvent()(error, ErrorInfo::CODE::NONE);
        if (fast)
            JoinLobby();
        else
            peer.Disconnect();
    }

    void Set(State s) {
        // The state and its history are updated before the event, so a handler that asks the slot
        // for the state gets the new one.
        state = s;
        states.push_back(s);
        BattleConnection::OnListenerStateChangedEvent()(server, s);
    }

    engine::realtime::Peer peer;
    State state = State::Disconnected;
    BattleConnection::ServerPtr server;
    std::shared_ptr<ResponseRoom> room;
    std::vector<BattleConnection::ServerPtr> connects;
    std::vector<std::string> joins;
    std::vector<std::shared_ptr<MyRoomSetting>> creates;
    std::vector<int16_t> refusals;
    std::vector<State> states;
    std::set<std::string> refuseAtOnce;
    std::function<void(const ResponseRoom&)> beforeJoin;
    // A join is sent only once this holds (checked at each service).
    std::function<bool()> holdJoinUntil;
    bool held = false;
};

}  // namespace test
