#pragma once
// Links that carry whole binary messages over a real network, and the servers
// that accept them. Two kinds share these interfaces (MakeClientLink,
// MakeServer):
//
// - QUIC over UDP (ngtcp2): reliable messages in order on one bidirectional
//   stream, unreliable ones as QUIC datagrams. An unreliable message goes on
//   the stream instead when the other side takes no datagrams or the message
//   does not fit in one. A QUIC server has one socket for all its
//   connections: its Service() reads and writes for every accepted link, and
//   stopping it ends them.
// - TLS over TCP: every message reliable, same framing. Each connection owns
//   its socket, so accepted links outlive their server; the server's
//   Service() services them too while they live, and finishes the close of a
//   dropped one.
//
// Both use TLS 1.3; a client accepts the server exactly when the server's
// public key is the pinned one (key_pin.h). Nothing here runs on its own: a
// client does its I/O and timers inside Service(), a server inside its
// Service() (and each accepted link's). Sockets never block.
//
// Threads: a link or server is used by one thread at a time. A server and the
// links it accepted count as one object for this rule (QUIC links share the
// server's socket), so a backend may run a server and its links on a thread
// of their own while clients run on the main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::transport {

enum class LinkKind : uint8_t { Quic = 0, TlsTcp = 1 };

// Connecting: until the TLS handshake is done (client side only).
// Closing: Close() was called; sent data is being delivered, then the close
// itself. Service() must go on being called until Closed.
enum class LinkState : uint8_t { Connecting, Open, Closing, Closed };

enum class CloseReason : uint8_t {
    None,         // not closed (or never connected)
    Local,        // Close() on this side
    Remote,       // the other side closed; code and text are what it gave
    IdleTimeout,  // nothing heard from the other side for the idle time-out
    Security,     // TLS failed: the server's key is not the pinned one, or TLS was refused
    Unreachable,  // nobody answered: refused, no route, or no handshake in time
    Failed,       // a protocol or socket error on an established link
};

const char* ToString(CloseReason reason);

struct CloseInfo {
    CloseReason reason = CloseReason::None;
    // The application code and reason text of a Local or Remote close; for
    // the other reasons `text` says what failed.
    uint64_t code = 0;
    std::string text;
};

struct ReceivedMessage {
    // Swapped with the link's buffer, so a caller that reuses one message
    // object lets the link reuse its capacity.
    std::vector<uint8_t> bytes;
    // How it travelled: an unreliable message sent on the stream reads true.
    bool reliable = true;
    uint8_t channel = 0;
};

struct LinkStats {
    // UDP payloads (QUIC) or TCP stream bytes (TLS records), resends and
    // acknowledgements included; IP and UDP/TCP headers are not counted.
    uint64_t packetsSent = 0;
    uint64_t bytesSent = 0;
    uint64_t packetsReceived = 0;
    uint64_t bytesReceived = 0;
    uint64_t datagramsSent = 0;  // unreliable messages that went as datagrams
    uint64_t datagramsReceived = 0;
    // Now, not a count: bytes waiting to go out, control frames included
    // (TLS: not yet taken by the socket; QUIC: not yet acknowledged).
    uint64_t queuedBytes = 0;
    // QUIC: the handshake resumed an earlier session (no certificate sent).
    bool resumed = false;
};

struct LinkSettings {
    // The link closes with IdleTimeout when nothing arrives for this long.
    // QUIC takes the smaller of the two sides' values.
    int32_t idleTimeoutMs = 10000;
    // Something is sent at least this often so that a quiet link stays open;
    // 0 picks a third of the idle time-out, at most one second.
    int32_t keepAliveMs = 0;
    // A client gives up with Unreachable when the handshake takes longer; a
    // server drops half-open connections after it.
    int32_t connectTimeoutMs = 10000;
    // How long Close() waits for sent reliable data to be acknowledged.
    int32_t closeTimeoutMs = 2000;
    // QUIC: the round-trip time assumed before the first sample; it sets the
    // first retransmission time-outs.
    int32_t initialRttMs = 100;
    // A bigger incoming message fails the link; Send refuses a bigger one.
    size_t maxMessageBytes = 16u << 20;
    // Send refuses new messages while this much is queued and unacknowledged.
    // Over half of it, the link stops reading (what was read can still be
    // answered), so a peer that reads nothing cannot make this side read and
    // answer without bound; one that stays so, taking nothing of what is
    // sent for the idle time-out, is dropped as Failed.
    size_t maxQueuedBytes = 64u << 20;
    // QUIC: offer to receive datagrams (off: the other side sends its
    // unreliable messages on the stream).
    bool datagrams = true;
};

struct ClientSettings : LinkSettings {
    // The server's RSA public key as uppercase hex of its DER form, PKCS#1
    // RSAPublicKey (as the web API pins it) or SubjectPublicKeyInfo. Required:
    // a connect without a valid pin is refused.
    std::string pinnedKeyHex;
    // QUIC: resume the last session with the same server and pin when this
    // process holds its ticket, skipping the server's signature and the
    // certificate check (off: every connect is a full handshake).
    bool resumeSessions = true;
};

struct ServerSettings : LinkSettings {
    std::string certificatePem;
    std::string privateKeyPem;
};

class MessageLink {
public:
    virtual ~MessageLink() = default;

    // [SECTION] State
    virtual LinkState State() const = 0;
    // Why the link closed (reason None while it is open).
    virtual const CloseInfo& CloseDetails() const = 0;
    // The other side's address as "host:port" or "[v6]:port".
    virtual std::string RemoteAddress() const = 0;
    // Smoothed round-trip time in ms; 0 before the first sample.
    virtual double SmoothedRttMs() const = 0;
    virtual LinkStats Stats() const = 0;

    // [SECTION] Messages
    // Queues one whole message. Allowed while connecting; false once closing,
    // for a message over the size limit, or while the queue is over its limit.
    virtual bool Send(std::span<const uint8_t> message, bool reliable, uint8_t channel = 0) = 0;
    // The next message that arrived, false when there is none. Messages that
    // arrived before the link closed stay readable after it.
    virtual bool Receive(ReceivedMessage& out) = 0;

    // [SECTION] Driving
    // Reads what arrived, writes what is due, handles timers. Never blocks.
    virtual void Service() = 0;
    // Waits at most maxMs for something to arrive or a timer to fall due.
    virtual void Wait(int32_t maxMs) = 0;

    // [SECTION] Closing
    // Delivers what was already sent reliably (within closeTimeoutMs), then
    // closes with this code and reason, which the other side receives.
    virtual void Close(uint64_t code, std::string_view reason) = 0;
};

// The client side: one connection at a time; Connect again once Closed.
class ClientLink : public MessageLink {
public:
    // Starts connecting to "host:port" or "[v6]:port". The host must be a
    // numeric address or "localhost": other names are refused rather than
    // resolved, so that a connect never blocks the frame on a name lookup.
    // False when refused at once: a malformed address, a name, no socket of
    // that family (no IPv6 on this machine), no route, a missing or malformed
    // pin, or a link that is not closed. An address nobody answers at gives a
    // link that closes later with Unreachable.
    virtual bool Connect(std::string_view address, const ClientSettings& settings,
                         std::string* error = nullptr) = 0;
};

class MessageServer {
public:
    virtual ~MessageServer() = default;
    // "host:port" with a numeric host ("0.0.0.0", "[::]", "127.0.0.1",
    // "[::1]") or "localhost"; port 0 picks a free one.
    virtual bool Listen(std::string_view address, const ServerSettings& settings,
                        std::string* error = nullptr) = 0;
    virtual bool Listening() const = 0;
    // The address listened on, with the real port.
    virtual std::string LocalAddress() const = 0;
    virtual uint16_t LocalPort() const = 0;
    // Accepts, runs handshakes, and (QUIC) does every connection's I/O.
    virtual void Service() = 0;
    virtual void Wait(int32_t maxMs) = 0;
    // The next connection whose handshake is done, or null. Dropping the
    // link closes the connection gracefully.
    virtual std::unique_ptr<MessageLink> Accept() = 0;
    // Connections not closed yet, accepted or not.
    virtual size_t ConnectionCount() const = 0;
    // Stops listening. QUIC links end with it (they share its socket: each
    // gets one close packet); TLS links own their sockets and live on.
    virtual void Stop() = 0;
};

std::unique_ptr<ClientLink> MakeClientLink(LinkKind kind);
std::unique_ptr<MessageServer> MakeServer(LinkKind kind);

}  // namespace engine::transport
