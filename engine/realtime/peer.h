#pragma once
// The client side of a realtime connection. A peer connects to one server at a
// time and can connect again after a disconnect. It does nothing on its own:
// Service() sends what is queued, reads what arrived and delivers every
// callback, so callbacks run only inside Service, on the caller's thread.
//
// Connection road: Connect() sends the application id and connect data as the
// first reliable message and enters Connecting; the server's admission gives
// status 1024 and Connected. Every connection ends with status 1025 (state
// Disconnected); when it ended for another reason than Disconnect(), that
// reason's status comes first, while the state is still Disconnecting:
//
//   cause                                      statuses
//   Disconnect()                               1025
//   nobody answers at the address              1023, 1025
//   the server's key was refused               1022, 1025
//   server refused or ended it (reason 1-3)    1041 / 1042 / 1043, 1025
//   the link broke after admission             1026, 1025
//   nothing heard for DisconnectTimeout        1040, 1025
//
// A time sync message goes out every ping interval (reliably, so it doubles
// as the keep-alive the time-out watches) and gives the round-trip time and
// the server time estimate.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/clock.h"
#include "engine/realtime/message.h"
#include "engine/realtime/peer_listener.h"
#include "engine/realtime/transport.h"
#include "engine/realtime/value.h"

namespace engine::realtime {

struct PeerSettings {
    // Time source of pings and the time estimates; the default clock
    // (Peer::SetDefaultClock) when null.
    ClockSource* clock = nullptr;
    // The time the server's silence is judged on: `clock` when that is set,
    // else the default silence clock, else the default clock.
    ClockSource* silenceClock = nullptr;
    // The network to use; when null, Transports::Get of the peer's kind at
    // each Connect.
    std::shared_ptr<Transport> transport;
    int32_t disconnectTimeoutMs = 10000;
    int32_t pingIntervalMs = 1000;
    DebugLevel debugOut = DebugLevel::Error;
};

class Peer {
public:
    Peer(PeerListener& listener, TransportKind transport, PeerSettings settings = {});
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // The clock of peers made from now on whose settings name none; null for
    // the system clock. A process whose servers run on a faster clock gives
    // its peers the same one, so that their time estimates keep the servers'
    // time, and judges silence on `silence` (the system clock, as the
    // servers do), so that a stall of a few wall seconds is no time-out. The
    // caller keeps the clocks alive while such peers live.
    static void SetDefaultClock(ClockSource* clock, ClockSource* silence = nullptr);

    // [SECTION] Connection
    // False when refused at once: not disconnected, a malformed "host:port",
    // no transport, or connect data that cannot be encoded. The outcome of an
    // accepted request arrives later as a status.
    bool Connect(std::string_view address, std::string_view appId,
                 std::optional<Value> connectData = std::nullopt);
    void Disconnect();
    void Service();

    // [SECTION] Operations
    // False when not connected or the message cannot be encoded or queued.
    bool SendOperation(uint8_t code, const Table& parameters, bool reliable, uint8_t channel = 0);

    // [SECTION] Read-outs
    PeerState State() const;
    // The round trip in ms of wall time (the silence clock), updated at
    // each time sync: the transport's own estimate when it keeps one, else
    // the time sync's samples smoothed; 0 before the first sample.
    int32_t RoundTripTime() const;
    int32_t RoundTripTimeVariance() const;
    // The server's clock in ms as estimated from time sync (wraps like an
    // int); 0 before the first sample.
    int32_t ServerTimeInMilliSeconds() const;
    // This peer's clock in ms.
    int32_t LocalTimeInMilliSeconds() const;
    // The address given to the last Connect.
    const std::string& ServerAddress() const;
    TransportKind UsedTransport() const;
    PeerListener& Listener() const;

    // [SECTION] Settings
    DebugLevel DebugOut() const;
    void SetDebugOut(DebugLevel level);
    int32_t DisconnectTimeout() const;
    void SetDisconnectTimeout(int32_t ms);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::realtime
