#pragma once
// The messages a realtime connection carries. Operations, their answers and
// events are what the application sees; the rest is the connection's own
// traffic between Peer and Host (handshake, disconnect notice, time sync).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "engine/realtime/value.h"

namespace engine::realtime {

struct OperationRequest {
    uint8_t code = 0;
    Table parameters;
    bool operator==(const OperationRequest&) const = default;
};

struct OperationResponse {
    uint8_t code = 0;
    int16_t returnCode = 0;
    std::string debugMessage;
    Table parameters;
    bool operator==(const OperationResponse&) const = default;
};

struct EventData {
    uint8_t code = 0;
    Table parameters;
    bool operator==(const EventData&) const = default;
};

// Why the server ends a connection; the client reports 1041, 1042 or 1043.
enum class DisconnectReason : uint8_t {
    ByServer = 1,
    ServerUserLimit = 2,
    ServerLogic = 3,
};

// The first message of every connection, client to server. It travels over
// the transport's reliable (and, for network transports, encrypted) channel.
struct ConnectRequest {
    uint8_t protocolVersion = 0;
    std::string appId;
    std::optional<Value> connectData;
    int64_t clientTimeMs = 0;
    bool operator==(const ConnectRequest&) const = default;
};

// The server admitted the client; carries the first time-sync sample.
struct ConnectAccept {
    int64_t clientTimeMs = 0;
    int64_t serverTimeMs = 0;
    bool operator==(const ConnectAccept&) const = default;
};

// The server is closing the connection (also its answer to a refused connect).
struct DisconnectNotice {
    DisconnectReason reason = DisconnectReason::ByServer;
    std::string message;
    bool operator==(const DisconnectNotice&) const = default;
};

// Time sync and keep-alive: the client sends its clock, the server echoes it
// with its own.
struct Ping {
    int64_t clientTimeMs = 0;
    bool operator==(const Ping&) const = default;
};

struct Pong {
    int64_t clientTimeMs = 0;
    int64_t serverTimeMs = 0;
    bool operator==(const Pong&) const = default;
};

using Message = std::variant<ConnectRequest, ConnectAccept, DisconnectNotice, OperationRequest,
                             OperationResponse, EventData, Ping, Pong>;

}  // namespace engine::realtime
