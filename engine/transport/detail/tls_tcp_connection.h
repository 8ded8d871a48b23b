#pragma once
// One TLS 1.3 connection over TCP (GnuTLS), client or server side, carrying
// whole messages in frames (frame_reader.h). TCP gives no keep-alive or
// application close that the program sees, so frames carry them: pings keep
// a quiet link alive (and show a dead one), and a close frame carries the
// application code and reason before the TLS close.

#include <gnutls/gnutls.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/transport/detail/frame_reader.h"
#include "engine/transport/detail/inbound_queue.h"
#include "engine/transport/detail/socket_address.h"
#include "engine/transport/detail/tls_credentials.h"
#include "engine/transport/key_pin.h"
#include "engine/transport/message_link.h"

namespace engine::transport::detail {

inline constexpr char kTlsTcpAlpn[] = "rtmsg-tls/1";

class TlsTcpConnection {
public:
    // `fd` is connecting (connect() gave EINPROGRESS); `connectError` is an
    // error connect() already returned that still counts as "nobody answered"
    // (reported by the first Service, not by Connect).
    // `alpn` is the protocol offered (none if empty).
    static std::unique_ptr<TlsTcpConnection> ForClient(UniqueFd fd, const SocketAddress& remote,
                                                       const ClientSettings& settings, KeyPin pin,
                                                       int connectError, std::string_view alpn,
                                                       std::string* error);
    static std::unique_ptr<TlsTcpConnection> ForServer(UniqueFd fd, const SocketAddress& remote,
                                                       const LinkSettings& settings,
                                                       std::shared_ptr<TlsCredentials> credentials,
                                                       std::string* error);
    // An open connection says goodbye with a close frame, as far as the
    // socket takes it at once.
    ~TlsTcpConnection();
    TlsTcpConnection(const TlsTcpConnection&) = delete;
    TlsTcpConnection& operator=(const TlsTcpConnection&) = delete;

    void Service(uint64_t now);
    uint64_t NextDeadline() const;
    // For poll(): whether the socket's writability matters now.
    bool WantsWrite() const;
    int fd() const { return fd_.get(); }
    bool HandshakeDone() const { return handshakeDone_; }

    LinkState State() const;
    const CloseInfo& CloseDetails() const { return close_; }
    std::string RemoteAddress() const { return remote_.ToString(); }
    double SmoothedRttMs() const;
    LinkStats Stats() const;
    bool Send(std::span<const uint8_t> message, bool reliable, uint8_t channel);
    bool Receive(ReceivedMessage& out);
    void Close(uint64_t code, std::string_view reason);

private:
    // TcpConnect: waiting for connect(). ShutdownWait: our close went out;
    // reading until the other side closes too.
    enum class Phase : uint8_t { TcpConnect, Handshake, Open, Flushing, ShutdownWait, Closed };

    TlsTcpConnection(UniqueFd fd, const SocketAddress& remote, const LinkSettings& settings,
                     bool server);
    bool SetUpTls(std::shared_ptr<TlsCredentials> credentials, std::string_view alpn,
                  std::string* error);
    static int Verify(gnutls_session_t session);
    static ssize_t Push(gnutls_transport_ptr_t self, const void* data, size_t size);
    static ssize_t Pull(gnutls_transport_ptr_t self, void* data, size_t size);

    void StepConnect(uint64_t now);
    void StepHandshake(uint64_t now);
    void ReadRecords(uint64_t now);
    void OnFrame(FrameType type, uint8_t channel, std::span<const uint8_t> payload);
    void KeepTime(uint64_t now);
    void WriteOut(uint64_t now);
    void QueueFrame(FrameType type, uint8_t channel, std::span<const uint8_t> payload);
    void QueueClose(uint64_t code, std::string_view reason);
    size_t Backlog() const { return out_.size() - outPos_; }
    // Reading pauses while the output is this far behind (message_link.h).
    bool OutputFull() const {
        return Backlog() >= std::max<size_t>(settings_.maxQueuedBytes / 2, 1);
    }
    void StartShutdown(uint64_t now);
    void Finish(CloseReason reason, uint64_t code, std::string text);

    UniqueFd fd_;
    SocketAddress remote_;
    LinkSettings settings_;
    bool server_;
    gnutls_session_t session_ = nullptr;
    std::shared_ptr<TlsCredentials> credentials_;
    KeyPin pin_;
    PinCheck pinCheck_;

    Phase phase_;
    CloseInfo close_;
    bool handshakeDone_ = false;
    int connectError_ = 0;
    uint64_t deadline_ = 0;  // connect, flush or shutdown deadline by phase
    uint64_t lastReceived_ = 0;
    uint64_t nextPing_ = 0;
    // The last time the socket took output, or the output was not full.
    uint64_t lastOutputProgress_ = 0;
    // A Ping waits for its Pong until the output is drained: Pongs carry
    // nothing, one answers any number of Pings, and a peer that pings without
    // reading cannot make them pile up.
    bool pongOwed_ = false;
    mutable double lastRttMs_ = 0;  // kept once the socket is gone

    std::vector<uint8_t> out_;  // framed bytes not yet handed to TLS
    size_t outPos_ = 0;
    size_t pendingRecord_ = 0;  // a record TLS took but could not send yet
    FrameReader reader_;
    InboundQueue inbound_;
    LinkStats stats_;
    std::array<uint8_t, 16 * 1024 + 256> rx_{};
};

}  // namespace engine::transport::detail
