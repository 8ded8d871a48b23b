#pragma once
// The callback receiver of a Peer, and the numbers the system tests by value:
// status codes, debug levels and peer states.

#include <cstdint>
#include <string>

#include "engine/realtime/message.h"

namespace engine::realtime {

// Status codes passed to OnStatusChanged. Plain numbers, because listeners
// compare them as such.
struct StatusCode {
    static constexpr int32_t SecurityExceptionOnConnect = 1022;
    static constexpr int32_t ExceptionOnConnect = 1023;
    static constexpr int32_t Connect = 1024;
    static constexpr int32_t Disconnect = 1025;
    static constexpr int32_t Exception = 1026;
    static constexpr int32_t SendError = 1030;
    static constexpr int32_t TimeoutDisconnect = 1040;
    static constexpr int32_t DisconnectByServer = 1041;
    static constexpr int32_t DisconnectByServerUserLimit = 1042;
    static constexpr int32_t DisconnectByServerLogic = 1043;
};

enum class DebugLevel : uint8_t { Off = 0, Error = 1, Warning = 2, Info = 3, All = 5 };

enum class PeerState : uint8_t {
    Disconnected = 0,
    Connecting = 1,
    Connected = 3,
    Disconnecting = 4,
    InitializingApplication = 10,  // never entered: the handshake is part of Connecting
};

// Every callback runs inside Peer::Service, on the thread that calls it.
class PeerListener {
public:
    virtual ~PeerListener() = default;
    virtual void DebugReturn(DebugLevel level, const std::string& message) {
        (void)level;
        (void)message;
    }
    virtual void OnOperationResponse(const OperationResponse& response) { (void)response; }
    virtual void OnStatusChanged(int32_t statusCode) { (void)statusCode; }
    virtual void OnEvent(const EventData& event) { (void)event; }
};

}  // namespace engine::realtime
