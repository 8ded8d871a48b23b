#pragma once
// One QUIC connection (ngtcp2 with GnuTLS), client or server side, carrying
// whole messages. The socket belongs to the caller (the client link or the
// server); the caller reads packets and hands them to OnPacket, then calls
// Service, which handles timers and writes through the socket. The server
// gives each client a session ticket once the handshake is done; a client
// resumes with it on its next connect (session_cache.h).
//
// ngtcp2 0.12 rules kept here: no write call from inside a callback (they set
// flags that are acted on after read_pkt returns); stream data stays alive
// until acknowledged (the send queue drops a chunk only when it is acked);
// flow-control credit is given back as data is consumed; pacing starts only
// with the first RTT sample, since before it 0.12 paces with the 333 ms
// initial RTT and holds the first round trips back; an application close
// keeps a closing period and resends its close packet.

#include <gnutls/gnutls.h>
#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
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

class QuicConnection;

// The server's table from connection ids to connections.
class ConnectionIdMap {
public:
    virtual ~ConnectionIdMap() = default;
    virtual void Associate(const ngtcp2_cid& cid, QuicConnection* connection) = 0;
    virtual void Dissociate(const ngtcp2_cid& cid) = 0;
};

inline constexpr char kQuicAlpn[] = "rtmsg-quic/1";
// Length of the connection ids both sides issue. Short-header packets carry
// no length, so the server decodes them with this one. 8 random bytes tell
// connections apart well enough and keep 10 bytes per packet off the wire.
inline constexpr size_t kServerCidLength = 8;

void RandomBytes(uint8_t* data, size_t size);
ngtcp2_cid RandomCid(size_t length);

class QuicConnection {
public:
    // Client side on a connected UDP socket, offering `alpn` (none if empty).
    static std::unique_ptr<QuicConnection> Connect(int fd, const SocketAddress& local,
                                                   const SocketAddress& remote,
                                                   const ClientSettings& settings, KeyPin pin,
                                                   std::string_view alpn, std::string* error);
    // Server side, from a client's first Initial packet (`header` from
    // ngtcp2_accept). `retriedFrom` is the original destination id a valid
    // Retry token in it carried (the address is validated), else null. `ids`
    // learns every connection id the connection uses.
    static std::unique_ptr<QuicConnection> Accept(
        int fd, const SocketAddress& local, const SocketAddress& remote,
        const ngtcp2_pkt_hd& header, const ngtcp2_cid* retriedFrom, const LinkSettings& settings,
        std::shared_ptr<TlsCredentials> credentials, ConnectionIdMap* ids, std::string* error);
    ~QuicConnection();
    QuicConnection(const QuicConnection&) = delete;
    QuicConnection& operator=(const QuicConnection&) = delete;

    // [SECTION] Socket side
    void OnPacket(const SocketAddress& from, std::span<const uint8_t> packet, uint64_t now);
    // An error read from the client's connected socket (ICMP).
    void OnSocketError(int error);
    // Handles due timers and writes what may be written.
    void Service(uint64_t now);
    // When Service next has work (NowNs time); UINT64_MAX for none.
    uint64_t NextDeadline() const;
    // For poll(): a packet waits for room in the socket.
    bool WantsWrite() const { return !blocked_.empty(); }
    // The server is going away: one close packet if possible, then no more
    // use of the socket or the id table.
    void Detach(std::string_view reason);
    // Server: forget the id table (the connection is dropped from it).
    void ForgetIds();
    int fd() const { return fd_; }
    bool HandshakeDone() const { return handshakeDone_; }
    // Server: the client came back with a Retry token.
    bool AddressValidated() const { return addressValidated_; }
    const SocketAddress& Remote() const { return remote_; }

    // [SECTION] Link side
    LinkState State() const;
    const CloseInfo& CloseDetails() const { return close_; }
    std::string RemoteAddress() const { return remote_.ToString(); }
    double SmoothedRttMs() const;
    LinkStats Stats() const;
    bool Send(std::span<const uint8_t> message, bool reliable, uint8_t channel);
    bool Receive(ReceivedMessage& out);
    void Close(uint64_t code, std::string_view reason);
    // Ends at once with one close packet and no closing period.
    void Abort(uint64_t code, std::string_view reason);

private:
    struct Callbacks;
    friend struct Callbacks;

    // The phases behind LinkState: Flushing and ClosingPeriod read as Closing.
    enum class Phase : uint8_t { Handshake, Open, Flushing, ClosingPeriod, Closed };

    QuicConnection(int fd, const SocketAddress& local, const SocketAddress& remote,
                   const LinkSettings& settings, bool server);
    bool SetUpTls(std::shared_ptr<TlsCredentials> credentials, std::string_view alpn,
                  std::string* error);
    static ngtcp2_callbacks MakeCallbacks(bool server);
    void ApplyCommonSettings(ngtcp2_settings& settings, ngtcp2_transport_params& params,
                             uint64_t now) const;

    // Events (after read_pkt or handle_expiry returned).
    void AfterEvents();
    void OnReadError(int rv);
    void OnExpiryError(int rv);
    void OnRemoteClose();
    void FailWith(CloseReason reason, std::string text, const ngtcp2_connection_close_error* ccerr);
    void Finish(CloseReason reason, uint64_t code, std::string text);

    // Writing.
    void WritePackets(uint64_t now);
    bool Transmit(const ngtcp2_path& path, const uint8_t* data, size_t size);
    void StartClosingPeriod(uint64_t now);
    void SendClosePacket();
    size_t DatagramLimit() const;
    void QueueStreamFrame(std::span<const uint8_t> message, uint8_t channel);
    void AdvanceWritten(uint64_t bytes);
    size_t GatherStreamData(ngtcp2_vec* vecs, size_t max) const;
    bool AllDelivered() const;

    // Receiving.
    void OnStreamData(int64_t streamId, std::span<const uint8_t> data);
    void OnStreamAcked(int64_t streamId, uint64_t offset, uint64_t length);
    void GiveCredit(int64_t streamId, uint64_t bytes);
    // Reading the stream (giving credit) pauses while the app lags behind
    // what arrived or the other side behind what we sent (message_link.h).
    bool HoldingCredit() const;
    void ReleaseCredit();
    size_t Backlog() const { return static_cast<size_t>(queuedEnd_ - acked_) + datagramBytes_; }
    bool OutputFull() const {
        return Backlog() >= std::max<size_t>(settings_.maxQueuedBytes / 2, 1);
    }
    void WatchOutput(uint64_t now);

    // Identity and TLS.
    ngtcp2_conn* conn_ = nullptr;
    gnutls_session_t session_ = nullptr;
    std::shared_ptr<TlsCredentials> credentials_;
    ngtcp2_crypto_conn_ref connRef_{};
    KeyPin pin_;
    PinCheck pinCheck_;
    std::string sessionKey_;  // client: where its session tickets go (empty: none kept)
    bool server_;

    // Socket and paths.
    int fd_;
    SocketAddress local_;
    SocketAddress remote_;
    ConnectionIdMap* ids_ = nullptr;
    std::vector<ngtcp2_cid> ids_held_;
    std::vector<uint8_t> blocked_;  // a packet the socket refused (full); sent first next time
    SocketAddress blockedTo_;

    // State.
    LinkSettings settings_;
    Phase phase_ = Phase::Handshake;
    CloseInfo close_;
    bool handshakeDone_ = false;
    bool handshakeEvent_ = false;
    bool addressValidated_ = false;
    std::string pendingFailure_;  // set inside callbacks, acted on after them
    uint64_t flushDeadline_ = 0;
    std::string closeReason_;  // application close reason kept for ngtcp2
    uint64_t closeCode_ = 0;
    std::vector<uint8_t> closePacket_;
    SocketAddress closeTo_;
    uint64_t closingEnd_ = 0;
    uint64_t nextCloseRepeat_ = 0;
    uint64_t closeRepeatInterval_ = 0;
    int closeRepeatsLeft_ = 0;

    // Outgoing stream: chunks stay until acknowledged. Offsets are stream
    // offsets: chunksStart_ <= acked_ <= written_ <= queuedEnd_.
    int64_t streamId_ = -1;
    std::deque<std::vector<uint8_t>> chunks_;
    uint64_t chunksStart_ = 0;
    uint64_t acked_ = 0;
    uint64_t written_ = 0;
    uint64_t queuedEnd_ = 0;
    size_t writeIndex_ = 0;                       // the chunk holding written_
    uint64_t writeIndexStart_ = 0;                // its first offset
    std::deque<std::vector<uint8_t>> datagrams_;  // channel byte + message
    size_t datagramBytes_ = 0;
    // The last time the other side took output, or the output was not full.
    uint64_t lastOutputProgress_ = 0;

    // Incoming.
    FrameReader reader_;
    InboundQueue inbound_;
    uint64_t heldCredit_ = 0;  // flow-control credit kept back while the app lags
    int readsSinceWrite_ = 0;

    LinkStats stats_;
    std::array<uint8_t, 1500> tx_{};
};

}  // namespace engine::transport::detail
