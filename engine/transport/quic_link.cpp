// QUIC client link and server. Sections:
//   [sockets]  UDP socket set-up shared by both sides
//   [client]   QuicClientLink
//   [server]   QuicServer and the links it hands out
#include "engine/transport/quic_link.h"

#include <sys/socket.h>

#include <cerrno>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/transport/detail/connect_target.h"
#include "engine/transport/detail/connection_set.h"
#include "engine/transport/detail/quic_connection.h"
#include "engine/transport/detail/socket_address.h"

namespace engine::transport {

using detail::NowNs;
using detail::SetError;
using detail::SocketFailure;
using detail::QuicConnection;
using detail::SocketAddress;
using detail::UniqueFd;

namespace {

// [sockets] --------------------------------------------------------------------

constexpr size_t kMaxUdpPayload = 65536;
// 4 << 20 is 4,194,304 bytes, asked for separately for receiving and for sending.
constexpr int kSocketBuffer = 4 << 20;  // the kernel caps it at its maximum
// Bounds one Service() call, so that a steady stream of packets cannot keep the loop from reaching
// the flush after it. What is left over waits in the socket buffer for the next call.
constexpr int kMaxReadsPerService = 4096;
// At this size Dispatch drops a new client's packet without an answer; packets for known
// connections still get through.
constexpr size_t kMaxServerConnections = 4096;

// CloseDetails() returns a reference, so a link that never connected needs an object that outlives
// the call.
const CloseInfo kNotClosed{};

// The results are not checked, because a socket with smaller buffers still works and only has less
// room for bursts.
void GrowBuffers(int fd) {
    int size = kSocketBuffer;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

}  // namespace

// [client] ---------------------------------------------------------------------

struct QuicClientLink::Impl {
    // Declared before the connection, which is given this descriptor: members are destroyed in
    // reverse order, so the connection goes while the socket is still open.
    UniqueFd fd;
    std::unique_ptr<QuicConnection> connection;
    SocketAddress remote;
    std::vector<uint8_t> rx;
};

QuicClientLink::QuicClientLink() : impl_(std::make_unique<Impl>()) {}

QuicClientLink::~QuicClientLink() {
    // Abort rather than Close, because nobody can call Service() afterwards to carry a graceful
    // close through.
    if (impl_->connection) impl_->connection->Abort(0, {});
}

bool QuicClientLink::Connect(std::string_view address, const ClientSettings& settings,
                             std::string* error) {
    // A link in Closing is refused too; its owner has to go on calling Service() until it is
    // Closed.
    if (impl_->connection && impl_->connection->State() != LinkState::Closed) {
        SetError(error, "already connected");
        return false;
    }
    auto target = detail::PrepareConnect(address, settings, error);
    if (!target) return false;
    const SocketAddress* remote = &target->remote;
    // The new socket stays in a local until everything has succeeded. An early return closes it
    // and leaves the previous connection, with its close details and unread messages, as it was.
    UniqueFd fd = detail::OpenSocket(remote->family(), SOCK_DGRAM);
    if (!fd) {
        SetError(error, SocketFailure("UDP socket", remote->family(), errno));
        return false;
    }
    // A connected socket hears ICMP errors, so a closed port fails fast.
    if (::connect(fd.get(), remote->sockaddr(), remote->length) != 0) {
        SetError(error, SocketFailure("UDP connect", remote->family(), errno));
        return false;
    }
    GrowBuffers(fd.get());
    // Only after connect() has the kernel settled the source address and port, so this cannot be
    // asked earlier.
    auto local = SocketAddress::LocalOf(fd.get());
    if (!local) {
        SetError(error, "no local address");
        return false;
    }
    auto connection =
        QuicConnection::Connect(fd.get(), *local, *remote, settings, std::move(target->pin), error);
    if (!connection) return false;
    // The old connection goes first, because it was given the old socket, which the next
    // assignment closes.
    impl_->connection.reset();
    impl_->fd = std::move(fd);
    impl_->connection = std::move(connection);
    impl_->remote = *remote;
    if (impl_->rx.empty()) impl_->rx.resize(kMaxUdpPayload);
    impl_->connection->Flush(NowNs());  // the first Initial goes out now
    return true;
}

LinkState QuicClientLink::State() const {
    // A link that never connected reads as Closed, the same state from which Connect() may be
    // called again.
    return impl_->connection ? impl_->connection->State() : LinkState::Closed;
}

const CloseInfo& QuicClientLink::CloseDetails() const {
    return impl_->connection ? impl_->connection->CloseDetails() : kNotClosed;
}

std::string QuicClientLink::RemoteAddress() const {
    return impl_->connection ? impl_->remote.ToString() : std::string();
}

double QuicClientLink::SmoothedRttMs() const {
    return impl_->connection ? impl_->connection->SmoothedRttMs() : 0;
}

LinkStats QuicClientLink::Stats() const {
    return impl_->connection ? impl_->connection->Stats() : LinkStats{};
}

bool QuicClientLink::Send(std::span<const uint8_t> message, bool reliable, uint8_t channel) {
    return impl_->connection && impl_->connection->Send(message, reliable, channel);
}

bool QuicClientLink::Receive(ReceivedMessage& out) {
    // The state is not checked here, so messages that arrived before the close can still be
    // fetched from the connection.
    return impl_->connection && impl_->connection->Receive(out);
}

void QuicClientLink::Service() {
    QuicConnection* c = impl_->connection.get();
    if (!c || c->State() == LinkState::Closed) return;
    uint64_t now = NowNs();
    // An interrupted call or a socket error also uses up a turn, so an error that keeps coming
    // back cannot hold the loop for ever.
    for (int i = 0; i < kMaxReadsPerService; ++i) {
        ssize_t n = ::recv(impl_->fd.get(), impl_->rx.data(), impl_->rx.size(), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The socket never blocks, so this means that everything waiting has been read.
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            c->OnSocketError(errno);  // a pending ICMP error is reported once
            // Goes on reading, since packets may be queued behind the reported error.
            continue;
        }
        // The socket is connected, so the kernel delivers packets from this one address only and
        // recv need not report a sender.
        c->OnPacket(impl_->remote, std::span<const uint8_t>(impl_->rx.data(), static_cast<size_t>(n)),
                    now);
    }
    // Uses a fresh clock reading, because handling the batch takes time. Flushing once after the
    // loop lets one round of writing answer everything that was read.
    c->Flush(NowNs());
}

void QuicClientLink::Wait(int32_t maxMs) {
    QuicConnection* c = impl_->connection.get();
    if (!c || c->State() == LinkState::Closed) return;
    detail::PollEntry entry{impl_->fd.get(), false};
    // Ends early when a packet arrives or the connection's next timer falls due. Nothing is read
    // or sent here, so Service() has to follow.
    detail::PollFor(&entry, 1, detail::MsUntil(c->NextDeadline(), maxMs));
}

void QuicClientLink::Close(uint64_t code, std::string_view reason) {
    if (impl_->connection) impl_->connection->Close(code, reason);
}

// [server] ---------------------------------------------------------------------

namespace {

// A connection the server accepted. Reading happens in the server's Service;
// dropping the link closes the connection gracefully, and the server lets it
// go once closed.
class QuicServerLink final : public MessageLink {
public:
    explicit QuicServerLink(std::shared_ptr<QuicConnection> connection)
        : connection_(std::move(connection)) {}
    // The server's set shares ownership of the connection, so it outlives this object and the
    // server's Service() can still deliver queued data and finish the close.
    ~QuicServerLink() override { connection_->Close(0, {}); }

    LinkState State() const override { return connection_->State(); }
    const CloseInfo& CloseDetails() const override { return connection_->CloseDetails(); }
    std::string RemoteAddress() const override { return connection_->RemoteAddress(); }
    double SmoothedRttMs() const override { return connection_->SmoothedRttMs(); }
    LinkStats Stats() const override { return connection_->Stats(); }
    bool Send(std::span<const uint8_t> message, bool reliable, uint8_t channel) override {
        return connection_->Send(message, reliable, channel);
    }
    bool Receive(ReceivedMessage& out) override { return connection_->Receive(out); }
    // Only writes: the socket is shared, so a packet read here could belong to another connection,
    // and only the server's Dispatch can route it.
    void Service() override { connection_->Flush(NowNs()); }
    void Wait(int32_t maxMs) override {
        // This is the shared socket, so the wait can also end because of a packet for a different
        // connection.
        detail::PollEntry entry{connection_->fd(), false};
        detail::PollFor(&entry, 1, detail::MsUntil(connection_->NextDeadline(), maxMs));
    }
    void Close(uint64_t code, std::string_view reason) override {
        connection_->Close(code, reason);
    }

private:
    std::shared_ptr<QuicConnection> connection_;
};

}  // namespace

// Connections receive this object as their ConnectionIdMap and report through it which ids lead to
// them, which keeps byId current without the server following id changes itself.
struct QuicServer::Impl final : detail::ConnectionIdMap {
    UniqueFd fd;
    SocketAddress local;
    ServerSettings settings;
    std::shared_ptr<detail::TlsCredentials> credentials;
    detail::ConnectionSet<QuicConnection> connections;
    // Several ids may lead to one connection. The pointers do not own it, so its entries must be
    // gone before the set lets it go.
    std::unordered_map<std::string, QuicConnection*> byId;
    std::vector<uint8_t> rx;

    // Built from pointer and length because an id is binary: the two bytes 00 1f give a key of
    // length 2, where a C string would end at once.
    static std::string Key(const uint8_t* data, size_t length) {
        return std::string(reinterpret_cast<const char*>(data), length);
    }
    void Associate(const ngtcp2_cid& cid, QuicConnection* connection) override {
        byId[Key(cid.data, cid.datalen)] = connection;
    }
    void Dissociate(const ngtcp2_cid& cid) override { byId.erase(Key(cid.data, cid.datalen)); }

    void Dispatch(const SocketAddress& from, std::span<const uint8_t> packet, uint64_t now);
    void Stop();
};

void QuicServer::Impl::Dispatch(const SocketAddress& from, std::span<const uint8_t> packet,
                                uint64_t now) {
    ngtcp2_version_cid vc;
    // Version negotiation is not offered: our clients speak version 1.
    if (ngtcp2_pkt_decode_version_cid(&vc, packet.data(), packet.size(),
                                      detail::kServerCidLength) != 0)
        return;
    // Looked up by destination id and not by sender address, so packets still find their
    // connection after the client's address changes.
    auto it = byId.find(Key(vc.dcid, vc.dcidlen));
    if (it != byId.end()) {
        it->second->OnPacket(from, packet, now);
        return;
    }
    ngtcp2_pkt_hd header;
    // Tried only for unknown ids: ngtcp2_accept checks whether the packet can open a connection,
    // so late packets for forgotten connections end here.
    if (ngtcp2_accept(&header, packet.data(), packet.size()) != 0) return;  // not a new client
    if (connections.size() >= kMaxServerConnections) return;
    std::string error;
    std::shared_ptr<QuicConnection> connection = QuicConnection::Accept(
        fd.get(), local, from, header, settings, credentials, this, &error);
    if (!connection) {
        Log::Warning("[Transport] QUIC accept failed: {}", error);
        return;
    }
    // The set takes its share first, then the connection is fed the very packet that opened it,
    // which carries the start of the client's handshake.
    connections.Add(connection);
    connection->OnPacket(from, packet, now);
}

void QuicServer::Impl::Stop() {
    // Connections are detached while the socket is still open, so that each can send its close
    // packet. Links handed out by Accept() hold their own share, so their connection objects stay
    // valid after Clear(). A second call, as from the destructor after an explicit Stop(), finds
    // nothing left to do.
    connections.ForEach([](QuicConnection& c) { c.Detach("server stopped"); });
    connections.Clear();
    byId.clear();
    fd.Reset();
    credentials.reset();
}

QuicServer::QuicServer() : impl_(std::make_unique<Impl>()) {}

QuicServer::~QuicServer() { impl_->Stop(); }

bool QuicServer::Listen(std::string_view address, const ServerSettings& settings,
                        std::string* error) {
    if (impl_->fd) {
        SetError(error, "already listening");
        return false;
    }
    auto local = detail::PrepareListen(address, error);
    if (!local) return false;
    // Loaded before a socket is opened, so a bad certificate or key never occupies the port.
    auto credentials =
        detail::TlsCredentials::ForServer(settings.certificatePem, settings.privateKeyPem, error);
    if (!credentials) return false;
    UniqueFd fd = detail::OpenSocket(local->family(), SOCK_DGRAM);
    if (!fd) {
        SetError(error, SocketFailure("UDP socket", local->family(), errno));
        return false;
    }
    if (::bind(fd.get(), local->sockaddr(), local->length) != 0) {
        SetError(error, SocketFailure("UDP bind " + local->ToString(), local->family(), errno));
        return false;
    }
    GrowBuffers(fd.get());
    // Reads the address back from the socket: after a request for port 0 this holds the port the
    // kernel picked.
    auto bound = SocketAddress::LocalOf(fd.get());
    if (!bound) {
        SetError(error, "no local address");
        return false;
    }
    // Members change only from here on, so a failed Listen() leaves the server not listening and
    // free to try again.
    impl_->fd = std::move(fd);
    impl_->local = *bound;
    // Kept as a copy, because Dispatch needs the settings for each connection it accepts later.
    impl_->settings = settings;
    impl_->credentials = std::move(credentials);
    if (impl_->rx.empty()) impl_->rx.resize(kMaxUdpPayload);
    return true;
}

bool QuicServer::Listening() const { return static_cast<bool>(impl_->fd); }

std::string QuicServer::LocalAddress() const {
    return impl_->fd ? impl_->local.ToString() : std::string();
}

uint16_t QuicServer::LocalPort() const { return impl_->fd ? impl_->local.port() : 0; }

void QuicServer::Service() {
    Impl& s = *impl_;
    if (!s.fd) return;
    uint64_t now = NowNs();
    for (int i = 0; i < kMaxReadsPerService; ++i) {
        SocketAddress from;
        // recvfrom overwrites the length with the sender's, so it must be set to the full capacity
        // before each call.
        from.length = sizeof from.storage;
        ssize_t n = ::recvfrom(s.fd.get(), s.rx.data(), s.rx.size(), 0, from.sockaddr(),
                               &from.length);
        if (n < 0) {
            if (errno == EINTR) continue;
            // An empty socket and a real error both end the batch. Unlike in the client, there is
            // no single connection to charge an error to.
            break;
        }
        s.Dispatch(from, std::span<const uint8_t>(s.rx.data(), static_cast<size_t>(n)), now);
    }
    now = NowNs();
    // The second callback removes a connection's ids from byId as the set lets it go; otherwise a
    // later packet could be dispatched through a dangling pointer.
    s.connections.Update([now](QuicConnection& c) { c.Flush(now); },
                         [](QuicConnection& c) { c.ForgetIds(); });
}

void QuicServer::Wait(int32_t maxMs) {
    if (!impl_->fd) return;
    // Stays at the maximum without connections, leaving maxMs as the only limit. With timers due
    // in 40 ms and 15 ms and maxMs at 100, the wait lasts at most 15 ms.
    uint64_t deadline = UINT64_MAX;
    impl_->connections.ForEach(
        [&](QuicConnection& c) { deadline = std::min(deadline, c.NextDeadline()); });
    detail::PollEntry entry{impl_->fd.get(), false};
    detail::PollFor(&entry, 1, detail::MsUntil(deadline, maxMs));
}

std::unique_ptr<MessageLink> QuicServer::Accept() {
    // The link gets a share of the connection, while the server's set goes on driving it.
    auto connection = impl_->connections.NextReady();
    if (!connection) return nullptr;
    return std::make_unique<QuicServerLink>(std::move(connection));
}

void QuicServer::Stop() { impl_->Stop(); }

size_t QuicServer::ConnectionCount() const { return impl_->connections.OpenCount(); }

}  // namespace engine::transport
