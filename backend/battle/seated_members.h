#pragma once
// Members the battle servers seat in their rooms themselves, with no
// connection behind them (the bots). Their actors are ordinary room actors:
// they are added and removed with BattleRoom::Add and Remove and act through
// BattleRoom::OnEvent, the calls a connection's join and raised events make,
// so every check the room applies to a player applies to them. Their peer
// keys carry kSeatedTransport, which no host serves; whatever a room sends
// comes through Deliver too, with all its receivers, for the seated ones
// among them. Called under the servers' lock.

#include <cstddef>
#include <cstdint>
#include <span>

#include "backend/battle/battle_room.h"

namespace backend::battle {

inline constexpr engine::realtime::TransportKind kSeatedTransport =
    static_cast<engine::realtime::TransportKind>(255);

class SeatedMembers {
public:
    virtual ~SeatedMembers() = default;
    // A room was made on a server with the seed of its random draws.
    virtual void RoomMade(size_t server, BattleRoom& room, uint32_t seed) = 0;
    // The room will hold this many humans (one who is about to join counted):
    // seat or unseat members so the room keeps its fill and never overflows.
    virtual void Balance(BattleRoom& room, int32_t humans) = 0;
    // The room is about to be dropped.
    virtual void RoomGone(BattleRoom& room) = 0;
    // Before the room's own tick.
    virtual void Tick(BattleRoom& room) = 0;
    virtual void Deliver(std::span<const PeerKey> to, const engine::realtime::EventData& event) = 0;
};

}  // namespace backend::battle
