// QUIC client link and server. Sections:
//   [client]   QuicClientLink
//   [server]   QuicServer
#include "engine/transport/detail/quic_link.h"

#include <ngtcp2/ngtcp2_crypto.h>
#include <sys/socket.h>

#include <cerrno>

#include "engine/core/log.h"
#include "engine/transport/detail/connect_target.h"

namespace engine::transport::detail {

namespace {

// More than the 16-bit length field of UDP can state, so a read into a buffer of this size never
// cuts a datagram short.
constexpr size_t kMaxUdpPayload = 65536;
constexpr int kSocketBuffer = 4 << 20;  // the kernel caps it at its maximum
// Bounds one Service() call: under a steady flood the read loop still ends, and the timers and
// writes after it get their turn. Interrupted reads count too.
constexpr int kMaxReadsPerService = 4096;
constexpr size_t kMaxServerConnections = 4096;
// How long a Retry token is good for: one round trip is all it needs.
constexpr ngtcp2_duration kRetryTokenLifetime = 10 * NGTCP2_SECONDS;

// The results are ignored on purpose: a refused size leaves the socket working with the buffers it
// had.
void GrowBuffers(int fd) {
    int size = kSocketBuffer;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

}  // namespace

// [SECTION] Client

QuicClientLink::QuicClientLink(std::string alpn) : alpn_(std::move(alpn)) {}

// The body runs before the members are destroyed, so fd_ is still open for whatever Abort sends.
QuicClientLink::~QuicClientLink() {
    if (connection_)
        connection_->Abort(0, {});
}

// Works on locals and touches the members only after the last step that can fail, so a failed call
// leaves the earlier connection, its socket and remote_ as they were.
bool QuicClientLink::Connect(std::string_view address, const ClientSettings& settings,
                             std::string* error) {
    auto target = PrepareConnect(connection_ && connection_->State() != LinkState::Closed, address,
                                 settings, SOCK_DGRAM, error);
    if (!target)
        return false;
    const SocketAddress& remote = target->remote;
    UniqueFd& fd = target->fd;
    // A connected socket hears ICMP errors, so a closed port fails fast, and
    // a family without a route (no IPv6 here) fails at once.
    if (::connect(fd.get(), remote.sockaddr(), remote.length) != 0) {
        SetError(error, SocketFailure("UDP connect", remote.family(), errno));
        return false;
    }
    GrowBuffers(fd.get());
    auto local = SocketAddress::LocalOf(fd.get());
    if (!local) {
        SetError(error, "no local address");
        return false;
    }
    // The connection gets the bare descriptor number while `fd` keeps ownership. Moving `fd` into
    // fd_ below keeps the number the same, so the connection's copy stays valid.
    auto connection = QuicConnection::Connect(fd.get(), *local, remote, settings,
                                              std::move(target->pin), alpn_, error);
    if (!connection)
        return false;
    // The order matters. current_ points at the old connection, which the next line destroys, so
    // it is cleared first. The old connection then goes while its socket is still open, and only
    // the move into fd_ closes that one.
    current_ = nullptr;
    connection_ = std::move(connection);
    fd_ = std::move(fd);
    remote_ = remote;
    current_ = connection_.get();
    if (rx_.empty())
        rx_.resize(kMaxUdpPayload);
    connection_->Service(NowNs());  // the first Initial goes out now
    return true;
}

// Drains the socket first and lets the connection write and run its timers once at the end, so a
// single pass can answer the whole batch of packets.
void QuicClientLink::Service() {
    QuicConnection* c = connection_.get();
    if (!c || c->State() == LinkState::Closed)
        return;
    uint64_t now = NowNs();
    for (int i = 0; i < kMaxReadsPerService; ++i) {
        ssize_t n = ::recv(fd_.get(), rx_.data(), rx_.size(), 0);
        // Only a negative result is an error. Zero is an empty datagram here, not the end of a
        // stream as on TCP, and goes on to OnPacket like any other.
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            c->OnSocketError(errno);  // a pending ICMP error is reported once
            continue;
        }
        c->OnPacket(remote_, std::span<const uint8_t>(rx_.data(), static_cast<size_t>(n)), now);
    }
    // Takes the time again, since handling up to kMaxReadsPerService packets may have made `now`
    // stale for the timers.
    c->Service(NowNs());
}

// [SECTION] Server

QuicServer::~QuicServer() {
    Stop();
}

bool QuicServer::Listen(std::string_view address, const ServerSettings& settings,
                        std::string* error) {
    if (!Open(address, settings, SOCK_DGRAM, error))
        return false;
    RandomBytes(tokenSecret_, sizeof tokenSecret_);
    GrowBuffers(socket_.fd.get());
    if (rx_.empty())
        rx_.resize(kMaxUdpPayload);
    return true;
}

// The key is the id's raw bytes with their explicit length, so ids holding zero bytes stay
// distinct. Several ids may lead to one connection. The map does not own the pointer: an id must
// be dissociated before its connection is destroyed, or Dispatch would follow a dangling pointer.
void QuicServer::Associate(const ngtcp2_cid& cid, QuicConnection* connection) {
    byId_[std::string(reinterpret_cast<const char*>(cid.data), cid.datalen)] = connection;
}

void QuicServer::Dissociate(const ngtcp2_cid& cid) {
    byId_.erase(std::string(reinterpret_cast<const char*>(cid.data), cid.datalen));
}

// Routes one datagram: to the connection that owns its destination id, to a version answer, or to
// AcceptNew. Connections are found by id and not by sender address, so a packet from a client
// whose address changed still reaches its connection.
void QuicServer::Dispatch(const SocketAddress& from, std::span<const uint8_t> packet,
                          uint64_t now) {
    ngtcp2_version_cid vc;
    // Short-header packets do not carry the length of their id, so the decoder has to be told the
    // one length this server hands out. Long headers state theirs.
    int rv = ngtcp2_pkt_decode_version_cid(&vc, packet.data(), packet.size(), kServerCidLength);
    if (rv == NGTCP2_ERR_VERSION_NEGOTIATION) {
        // Only for a datagram as big as a client's first one must be, so that
        // the answer is never bigger than what provoked it.
        if (packet.size() >= NGTCP2_MAX_UDP_PAYLOAD_SIZE)
            SendVersionNegotiation(from, vc);
        return;
    }
    if (rv != 0)
        return;
    auto it = byId_.find(std::string(reinterpret_cast<const char*>(vc.dcid), vc.dcidlen));
    if (it != byId_.end()) {
        it->second->OnPacket(from, packet, now);
        return;
    }
    AcceptNew(from, packet, now);
}

// Goes from cheap checks to costly ones: parse, connection limit, token, gate. A connection is
// created only once all of them have passed; until then a client costs no memory here.
void QuicServer::AcceptNew(const SocketAddress& from, std::span<const uint8_t> packet,
                           uint64_t now) {
    ngtcp2_pkt_hd header;
    if (ngtcp2_accept(&header, packet.data(), packet.size()) != 0)
        return;  // not a new client
    if (connections_.size() >= kMaxServerConnections)
        return;
    // Tokens of our Retry validate the address; any other token (a NEW_TOKEN
    // of another server, say) counts as none.
    ngtcp2_cid retriedFrom;
    bool validated = false;
    // The length test must come first, since an Initial without a token has no first byte to look
    // at. That byte tells Retry tokens from other kinds.
    if (header.token.len > 0 && header.token.base[0] == NGTCP2_CRYPTO_TOKEN_MAGIC_RETRY) {
        // The token is tied to the version, the sender's address and the id SendRetry made up,
        // which the client now uses as its destination (header.dcid). On success retriedFrom
        // receives the id of the client's very first Initial, which the server did not store.
        if (ngtcp2_crypto_verify_retry_token(&retriedFrom, header.token.base, header.token.len,
                                             tokenSecret_, sizeof tokenSecret_, header.version,
                                             from.sockaddr(), from.length, &header.dcid,
                                             kRetryTokenLifetime, now) != 0) {
            SendInvalidToken(from, header);
            return;
        }
        validated = true;
    }
    switch (gate_.Decide(from, validated)) {
        case HandshakeGate::Verdict::Drop:
            return;
        case HandshakeGate::Verdict::Retry:
            SendRetry(from, header, now);
            return;
        case HandshakeGate::Verdict::Admit:
            break;
    }
    std::string error;
    // retriedFrom is filled only by a verified token, so it is passed only then. `this` goes in as
    // the ConnectionIdMap through which ids reach byId_.
    std::shared_ptr<QuicConnection> connection = QuicConnection::Accept(
        socket_.fd.get(), socket_.local, from, header, validated ? &retriedFrom : nullptr,
        settings_, socket_.credentials, this, &error);
    if (!connection) {
        Log::Warning("[Transport] QUIC accept failed: {}", error);
        return;
    }
    // Service() counts handshakes only at its start, so an admitted one is added here; otherwise
    // later packets of the same batch would be judged by stale numbers. A failed Accept counts for
    // nothing.
    gate_.Count(from, validated);
    connections_.Add(connection);
    // ngtcp2_accept only looked at the header; the packet itself is processed here, as the new
    // connection's first.
    connection->OnPacket(from, packet, now);
}

// Even with two ids of 255 bytes the packet fits: 1 first byte, 4 of version, 2 of id lengths, 510
// of ids and 4 for the one version offered make 521 bytes. The random byte fills header bits that
// carry no meaning.
void QuicServer::SendVersionNegotiation(const SocketAddress& to, const ngtcp2_version_cid& vc) {
    const uint32_t versions[] = {NGTCP2_PROTO_VER_V1};
    uint8_t unused = 0;
    RandomBytes(&unused, 1);
    // Ids of unknown versions may be up to 255 bytes each.
    uint8_t packet[NGTCP2_MAX_UDP_PAYLOAD_SIZE];
    // Ids swapped: the answer goes back to the sender's own id.
    SendStateless(
        to, packet,
        ngtcp2_pkt_write_version_negotiation(packet, sizeof packet, unused, vc.scid, vc.scidlen,
                                             vc.dcid, vc.dcidlen, versions, std::size(versions)));
}

// Asks the client to prove its address by coming back with a token. The token seals the client's
// original id, its address, the new id and the time, so AcceptNew can check all of it later with
// nothing but tokenSecret_.
void QuicServer::SendRetry(const SocketAddress& to, const ngtcp2_pkt_hd& header, uint64_t now) {
    uint8_t token[NGTCP2_CRYPTO_MAX_RETRY_TOKENLEN];
    ngtcp2_cid scid = RandomCid(kServerCidLength);
    ngtcp2_ssize tokenLength =
        ngtcp2_crypto_generate_retry_token(token, tokenSecret_, sizeof tokenSecret_, header.version,
                                           to.sockaddr(), to.length, &scid, &header.dcid, now);
    if (tokenLength < 0)
        return;
    uint8_t packet[NGTCP2_MAX_UDP_PAYLOAD_SIZE];
    SendStateless(
        to, packet,
        ngtcp2_crypto_write_retry(packet, sizeof packet, header.version, &header.scid, &scid,
                                  &header.dcid, token, static_cast<size_t>(tokenLength)));
}

// Answers a token marked as a Retry token that fails the check, for example one older than
// kRetryTokenLifetime or sent from another address. The close tells the client at once, where
// silence would leave it waiting for a timeout.
void QuicServer::SendInvalidToken(const SocketAddress& to, const ngtcp2_pkt_hd& header) {
    uint8_t packet[NGTCP2_MAX_UDP_PAYLOAD_SIZE];
    SendStateless(
        to, packet,
        ngtcp2_crypto_write_connection_close(packet, sizeof packet, header.version, &header.scid,
                                             &header.dcid, NGTCP2_INVALID_TOKEN, nullptr, 0));
}

// Callers pass the packet writer's result straight in, so a negative size is an ngtcp2 error code.
// It must be caught before the cast, which would turn it into a huge length.
void QuicServer::SendStateless(const SocketAddress& to, const uint8_t* data, ngtcp2_ssize size) {
    if (size <= 0)
        return;
    // Best effort: a full socket loses it, and the client sends again.
    ::sendto(socket_.fd.get(), data, static_cast<size_t>(size), 0, to.sockaddr(), to.length);
}

// Recounts the gate, reads, then writes. The gate is rebuilt from the connections on every call,
// so handshakes that finished or closed drop out without anyone having to count them down.
void QuicServer::Service() {
    if (!Listening())
        return;
    uint64_t now = NowNs();
    gate_.Clear();
    connections_.ForEach([this](QuicConnection& c) {
        if (!c.HandshakeDone() && c.State() != LinkState::Closed)
            gate_.Count(c.Remote(), c.AddressValidated());
    });
    for (int i = 0; i < kMaxReadsPerService; ++i) {
        SocketAddress from;
        // recvfrom takes the room available here and overwrites it with the address's real length,
        // so it has to be set anew for every read.
        from.length = sizeof from.storage;
        ssize_t n =
            ::recvfrom(socket_.fd.get(), rx_.data(), rx_.size(), 0, from.sockaddr(), &from.length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // An empty socket ends the loop here, and so does any other error: the socket is
            // shared, so an error cannot be pinned on one connection.
            break;
        }
        Dispatch(from, std::span<const uint8_t>(rx_.data(), static_cast<size_t>(n)), now);
    }
    now = NowNs();
    connections_.Update([now](QuicConnection& c) { c.Service(now); },
                        [](QuicConnection& c) { c.ForgetIds(); });
}

// One poll entry serves every connection, as they share the socket: it waits for room to write if
// at least one of them wants it. The wait ends by the next deadline or maxMs, whichever is sooner.
// Nothing is read here; that is left to Service().
void QuicServer::Wait(int32_t maxMs) {
    if (!Listening())
        return;
    PollEntry entry{socket_.fd.get(), false};
    connections_.ForEach([&](QuicConnection& c) { entry.wantWrite |= c.WantsWrite(); });
    PollFor(&entry, 1, MsUntil(NextDeadline(), maxMs));
}

// The links share the socket, so they end here (one close packet each).
void QuicServer::Stop() {
    // Must run before the socket is reset below, which closes the descriptor the connections write
    // to. Detach comes before Clear because connections are held by shared_ptr, and one that is
    // still held elsewhere lives on after leaving the list.
    connections_.ForEach([](QuicConnection& c) { c.Detach("server stopped"); });
    connections_.Clear();
    byId_.clear();
    gate_.Clear();
    socket_ = ServerSocket{};
}

}  // namespace engine::transport::detail
