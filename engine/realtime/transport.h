#pragma once
// What Peer and Host need from a network: links that carry whole messages,
// reliable ones once and in order, unreliable ones at most once and in any
// order. A transport knows nothing of the messages' content; the handshake
// (application id, connect data, admission) is Peer's and Host's first
// reliable message, so every transport carries it the same way:
//
// - QUIC over UDP: reliable messages length-prefixed on one bidirectional
//   stream, unreliable ones as datagrams; closing with an application error.
// - TCP with TLS: every message reliable, length-prefixed on the stream.
// - Loopback (loopback.h): in-process, with fault injection for tests.
//
// A link is used by one thread at a time (its owner's). Transports and their
// registry may be used from several threads.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/host_port.h"

namespace engine::realtime {

// The transport a peer is created for; the numbers are the system's.
enum class TransportKind : uint8_t { Udp = 0, Tcp = 1 };

enum class Delivery : uint8_t { Reliable, Unreliable };

// "host:port", "[v6 address]:port".
using Endpoint = engine::HostPort;

enum class LinkState : uint8_t { Open, Closed };

// Why a link closed; Peer turns these into status codes.
enum class LinkClose : uint8_t {
    None,
    Local,        // this side called Close()
    Remote,       // the other side closed
    Unreachable,  // nobody listens at the address, or it cannot be resolved
    Security,     // the server's key or certificate was refused
    Failed,       // the connection broke
    TimedOut,     // nothing heard from the other side for the link's idle time-out
};

struct ReceivedMessage {
    std::vector<uint8_t> bytes;  // reused between calls: capacity is kept
    Delivery delivery = Delivery::Reliable;
    uint8_t channel = 0;
};

class Link {
public:
    virtual ~Link() = default;

    virtual LinkState State() const = 0;
    virtual LinkClose CloseCause() const = 0;
    virtual std::string CloseDetail() const { return {}; }

    // Queues one whole message for the next Update. False when the link is
    // closed or refuses it (for example its queue is over its limit).
    virtual bool Send(std::span<const uint8_t> message, Delivery delivery, uint8_t channel) = 0;
    // Sends what is queued and takes in what arrived. Never blocks.
    virtual void Update() = 0;
    // The next message that arrived, false when there is none.
    virtual bool Receive(ReceivedMessage& out) = 0;
    // Closes after trying to deliver what was already sent reliably.
    virtual void Close() = 0;
    // The network's round trip in ms on wall time as the transport itself
    // estimates it from its acknowledgements (smoothed, resends left out);
    // nullopt when it keeps none or has no sample yet.
    virtual std::optional<int32_t> RoundTripMs() const { return std::nullopt; }
};

class Acceptor {
public:
    virtual ~Acceptor() = default;
    // The address actually listened on (a port 0 request gets a real port).
    virtual Endpoint LocalEndpoint() const = 0;
    // Reads what arrived for every link of this acceptor where they share one
    // socket (QUIC); nothing to do for transports with a socket per link.
    virtual void Update() {}
    // The next incoming link, or null.
    virtual std::unique_ptr<Link> Accept() = 0;
    virtual void Close() = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Starts a connection. Null only when it is refused at once; an address
    // nobody answers at gives a link that closes later.
    virtual std::unique_ptr<Link> Connect(const Endpoint& remote, std::string& error) = 0;
    virtual std::unique_ptr<Acceptor> Listen(const Endpoint& local, std::string& error) = 0;
};

// The process-wide transport for each kind, used by peers created without one
// of their own. Empty until the program or a test installs one.
class Transports {
public:
    static void Set(TransportKind kind, std::shared_ptr<Transport> transport);
    static std::shared_ptr<Transport> Get(TransportKind kind);
};

}  // namespace engine::realtime
