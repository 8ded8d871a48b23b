#pragma once
// The realtime layer's transports on real sockets: UDP is QUIC, TCP is TLS
// over TCP (message_link.h). Peers connect with the client settings (the
// pinned server key); hosts listen with the server settings (certificate and
// key). Status codes follow from the link's close reason: a refused key is
// 1022, nobody answering 1023, a link idle time-out 1040, and a server that
// ends the connection sends its reason (1041-1043) before closing.
//
// A transport object is immutable once made, so peers and hosts on several
// threads may share it; each link and acceptor it makes is used by one thread
// at a time (Host and Peer lock around theirs).

#include <memory>
#include <string>

#include "engine/realtime/transport.h"
#include "engine/transport/message_link.h"

namespace engine::transport {

struct RealtimeTransportSettings {
    ClientSettings client;  // for Connect: pinnedKeyHex is required
    ServerSettings server;  // for Listen: certificate and key are required
};

class RealtimeTransport final : public realtime::Transport {
public:
    RealtimeTransport(realtime::TransportKind kind, RealtimeTransportSettings settings);

    std::unique_ptr<realtime::Link> Connect(const realtime::Endpoint& remote,
                                            std::string& error) override;
    std::unique_ptr<realtime::Acceptor> Listen(const realtime::Endpoint& local,
                                               std::string& error) override;

    realtime::TransportKind kind() const { return kind_; }

private:
    realtime::TransportKind kind_;
    RealtimeTransportSettings settings_;
};

// Installs a transport of each kind with these settings for the whole process
// (realtime::Transports), for peers and hosts made without one of their own.
void InstallRealtimeTransports(const RealtimeTransportSettings& settings);

}  // namespace engine::transport
