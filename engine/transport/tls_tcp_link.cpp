// TLS-over-TCP client link and server. Sections:
//   [client]   TlsTcpClientLink
//   [server]   TlsTcpServer and the links it hands out
#include "engine/transport/tls_tcp_link.h"

#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "engine/core/log.h"
#include "engine/transport/detail/connect_target.h"
#include "engine/transport/detail/connection_set.h"
#include "engine/transport/detail/tls_tcp_connection.h"

namespace engine::transport {

using detail::NowNs;
using detail::SetError;
using detail::SocketAddress;
using detail::SocketFailure;
using detail::TlsTcpConnection;
using detail::UniqueFd;

namespace {
// CloseDetails returns a reference, so a link that has never connected needs an object that
// outlives the call to refer to.
const CloseInfo kNotClosed{};
// Caps the accept4 calls of one Service, so that a burst of arrivals cannot hold up the
// connections already open. With 100 clients waiting, one call takes up to 64 and the next takes
// the rest.
constexpr int kMaxAcceptsPerService = 64;
constexpr size_t kMaxServerConnections = 4096;
constexpr int kListenBacklog = 128;

// Sleeps until the socket is ready, the connection's next deadline comes or maxMs runs out. It
// does no work on the connection, so a Service call has to follow. Callers rule out a closed
// connection first.
void WaitOn(const TlsTcpConnection& c, int32_t maxMs) {
    detail::PollEntry entry{c.fd(), c.WantsWrite()};
    detail::PollFor(&entry, 1, detail::MsUntil(c.NextDeadline(), maxMs));
}
}  // namespace

// [client] ---------------------------------------------------------------------

struct TlsTcpClientLink::Impl {
    // Null until the first successful Connect. A connection that has closed stays here, so its
    // state and close details can be read until another Connect replaces it.
    std::unique_ptr<TlsTcpConnection> connection;
};

TlsTcpClientLink::TlsTcpClientLink() : impl_(std::make_unique<Impl>()) {}
// Defaulted here and not in the header, because unique_ptr can delete Impl only where the type is
// complete.
TlsTcpClientLink::~TlsTcpClientLink() = default;

// Starts a connection and returns without waiting for it to be established; the Service calls that
// follow carry it on. Every failure returns before impl_ is touched, so an earlier closed
// connection and its details survive a failed attempt.
bool TlsTcpClientLink::Connect(std::string_view address, const ClientSettings& settings,
                               std::string* error) {
    if (impl_->connection && impl_->connection->State() != LinkState::Closed) {
        SetError(error, "already connected");
        return false;
    }
    auto target = detail::PrepareConnect(address, settings, error);
    if (!target) return false;
    int family = target->remote.family();
    // UniqueFd closes the socket on each early return below, until ForClient takes it over.
    UniqueFd fd = detail::OpenSocket(family, SOCK_STREAM);
    if (!fd) {
        SetError(error, SocketFailure("TCP socket", family, errno));
        return false;
    }
    int connect_error = 0;
    // A non-blocking connect normally fails with EINPROGRESS while the TCP handshake goes on,
    // which counts as success here. ECONNREFUSED and ETIMEDOUT stay in connect_error and travel
    // into the connection, so Connect still returns true for them.
    if (::connect(fd.get(), target->remote.sockaddr(), target->remote.length) != 0) {
        connect_error = errno;
        // A refusal is the other side's answer, reported like any other
        // unreachable address; a local refusal (no route, no such address
        // family) fails the call.
        if (connect_error == EINPROGRESS) {
            connect_error = 0;
        } else if (connect_error != ECONNREFUSED && connect_error != ETIMEDOUT) {
            SetError(error, SocketFailure("TCP connect", family, connect_error));
            return false;
        }
    }
    auto connection = TlsTcpConnection::ForClient(std::move(fd), target->remote, settings,
                                                  std::move(target->pin), connect_error, error);
    if (!connection) return false;
    // Not serviced yet: whatever connect() found is reported by the first
    // Service, so that the caller can still queue its first messages.
    impl_->connection = std::move(connection);
    return true;
}

LinkState TlsTcpClientLink::State() const {
    // Before the first Connect a link reads as Closed, the same as one that has ended.
    return impl_->connection ? impl_->connection->State() : LinkState::Closed;
}

const CloseInfo& TlsTcpClientLink::CloseDetails() const {
    return impl_->connection ? impl_->connection->CloseDetails() : kNotClosed;
}

std::string TlsTcpClientLink::RemoteAddress() const {
    return impl_->connection ? impl_->connection->RemoteAddress() : std::string();
}

double TlsTcpClientLink::SmoothedRttMs() const {
    return impl_->connection ? impl_->connection->SmoothedRttMs() : 0;
}

LinkStats TlsTcpClientLink::Stats() const {
    return impl_->connection ? impl_->connection->Stats() : LinkStats{};
}

bool TlsTcpClientLink::Send(std::span<const uint8_t> message, bool reliable, uint8_t channel) {
    // False when there has never been a connection; the message is then dropped, not kept for a
    // later Connect.
    return impl_->connection && impl_->connection->Send(message, reliable, channel);
}

bool TlsTcpClientLink::Receive(ReceivedMessage& out) {
    return impl_->connection && impl_->connection->Receive(out);
}

void TlsTcpClientLink::Service() {
    if (impl_->connection) impl_->connection->Service(NowNs());
}

void TlsTcpClientLink::Wait(int32_t maxMs) {
    // With no open connection this returns at once without sleeping, so a loop that relies on it
    // for pacing would spin.
    if (impl_->connection && impl_->connection->State() != LinkState::Closed)
        WaitOn(*impl_->connection, maxMs);
}

void TlsTcpClientLink::Close(uint64_t code, std::string_view reason) {
    if (impl_->connection) impl_->connection->Close(code, reason);
}

// [server] ---------------------------------------------------------------------

namespace {

// The handle given to the application for one accepted connection. It forwards every call to a
// connection that it shares with the server's set, so the server's Service and the link's own both
// act on the same object.
class TlsTcpServerLink final : public MessageLink {
public:
    explicit TlsTcpServerLink(std::shared_ptr<TlsTcpConnection> connection)
        : connection_(std::move(connection)) {}
    // Closes gracefully; the server (while it lives) finishes the close.
    ~TlsTcpServerLink() override { connection_->Close(0, {}); }

    LinkState State() const override { return connection_->State(); }
    const CloseInfo& CloseDetails() const override { return connection_->CloseDetails(); }
    std::string RemoteAddress() const override { return connection_->RemoteAddress(); }
    double SmoothedRttMs() const override { return connection_->SmoothedRttMs(); }
    LinkStats Stats() const override { return connection_->Stats(); }
    bool Send(std::span<const uint8_t> message, bool reliable, uint8_t channel) override {
        return connection_->Send(message, reliable, channel);
    }
    bool Receive(ReceivedMessage& out) override { return connection_->Receive(out); }
    void Service() override { connection_->Service(NowNs()); }
    void Wait(int32_t maxMs) override {
        // A closed connection is not polled, so the call returns immediately.
        if (connection_->State() != LinkState::Closed) WaitOn(*connection_, maxMs);
    }
    void Close(uint64_t code, std::string_view reason) override {
        connection_->Close(code, reason);
    }

private:
    // Shared ownership keeps the connection usable after the server drops its set. It must not be
    // null, since every method and the destructor use it unchecked; Accept makes a link only from
    // a connection it has got.
    std::shared_ptr<TlsTcpConnection> connection_;
};

}  // namespace

struct TlsTcpServer::Impl {
    UniqueFd fd;
    // The address read back from the socket after bind, not the one that was asked for.
    SocketAddress local;
    ServerSettings settings;
    // Built once in Listen and handed to every accepted connection, so the certificate and key are
    // not parsed for each client.
    std::shared_ptr<detail::TlsCredentials> credentials;
    detail::ConnectionSet<TlsTcpConnection> connections;
    // A member only so that its storage is reused from one Wait to the next; the contents are
    // rebuilt each time.
    std::vector<detail::PollEntry> pollList;

    void AcceptNew();
};

// Drains the listening socket until accept4 reports an error other than the two retried ones,
// usually that nobody is waiting, or until the cap is reached. Retries, rejected clients and
// failed setups count towards the cap as well.
void TlsTcpServer::Impl::AcceptNew() {
    for (int i = 0; i < kMaxAcceptsPerService; ++i) {
        SocketAddress from;
        // accept4 reads this as the room available and overwrites it with the length of the peer's
        // address, so it is set anew for each client.
        from.length = sizeof from.storage;
        UniqueFd client(
            ::accept4(fd.get(), from.sockaddr(), &from.length, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!client) {
            // A signal, or a client that gave up while queued, says nothing about the clients
            // behind it, so the loop goes on.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        // The client is accepted before it is turned away; left in the backlog, it would keep the
        // listening socket readable and make every Wait return at once.
        if (connections.size() >= kMaxServerConnections) continue;  // closes it
        std::string error;
        auto connection =
            TlsTcpConnection::ForServer(std::move(client), from, settings, credentials, &error);
        if (!connection) {
            Log::Warning("[Transport] TLS accept failed: {}", error);
            continue;
        }
        connections.Add(std::move(connection));
    }
}

TlsTcpServer::TlsTcpServer() : impl_(std::make_unique<Impl>()) {}
TlsTcpServer::~TlsTcpServer() { Stop(); }

// Sets everything up in locals and stores it only once each step has worked, so a failed call
// leaves the server not listening and the socket closed.
bool TlsTcpServer::Listen(std::string_view address, const ServerSettings& settings,
                          std::string* error) {
    if (impl_->fd) {
        SetError(error, "already listening");
        return false;
    }
    auto local = detail::PrepareListen(address, error);
    if (!local) return false;
    // Loaded before the socket is opened, so a bad certificate or key fails without the port ever
    // being bound.
    auto credentials =
        detail::TlsCredentials::ForServer(settings.certificatePem, settings.privateKeyPem, error);
    if (!credentials) return false;
    UniqueFd fd = detail::OpenSocket(local->family(), SOCK_STREAM);
    if (!fd) {
        SetError(error, SocketFailure("TCP socket", local->family(), errno));
        return false;
    }
    // Lets a restarted server bind its port while connections of the previous run are still in
    // TIME_WAIT.
    int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd.get(), local->sockaddr(), local->length) != 0 ||
        ::listen(fd.get(), kListenBacklog) != 0) {
        SetError(error, SocketFailure("TCP listen " + local->ToString(), local->family(), errno));
        return false;
    }
    // Asked of the socket because binding to port 0 lets the kernel choose; LocalPort then gives
    // the chosen port and not 0.
    auto bound = SocketAddress::LocalOf(fd.get());
    if (!bound) {
        SetError(error, "no local address");
        return false;
    }
    impl_->fd = std::move(fd);
    impl_->local = *bound;
    impl_->settings = settings;
    impl_->credentials = std::move(credentials);
    return true;
}

bool TlsTcpServer::Listening() const { return static_cast<bool>(impl_->fd); }

std::string TlsTcpServer::LocalAddress() const {
    return impl_->fd ? impl_->local.ToString() : std::string();
}

uint16_t TlsTcpServer::LocalPort() const { return impl_->fd ? impl_->local.port() : 0; }

void TlsTcpServer::Service() {
    // Accepting comes first, so a new connection gets its first service within the same call.
    // After Stop this step is skipped, but the set is still updated.
    if (impl_->fd) impl_->AcceptNew();
    uint64_t now = NowNs();
    impl_->connections.Update([now](TlsTcpConnection& c) { c.Service(now); },
                              [](TlsTcpConnection&) {});
}

void TlsTcpServer::Wait(int32_t maxMs) {
    Impl& s = *impl_;
    s.pollList.clear();
    s.pollList.push_back({s.fd.get(), false});
    // Starts at the largest value, so that with no open connection only maxMs limits the wait.
    // Otherwise the earliest deadline wins: with deadlines 20 and 50 ms away and maxMs 100, the
    // poll ends after about 20 ms.
    uint64_t deadline = UINT64_MAX;
    s.connections.ForEach([&](TlsTcpConnection& c) {
        // A closed connection has nothing left to wait for, so neither its socket nor its deadline
        // may wake the poll.
        if (c.State() == LinkState::Closed) return;
        s.pollList.push_back({c.fd(), c.WantsWrite()});
        deadline = std::min(deadline, c.NextDeadline());
    });
    detail::PollFor(s.pollList.data(), s.pollList.size(), detail::MsUntil(deadline, maxMs));
}

// Hands out one ready connection per call and null when there is none, so callers loop until null.
std::unique_ptr<MessageLink> TlsTcpServer::Accept() {
    auto connection = impl_->connections.NextReady();
    if (!connection) return nullptr;
    return std::make_unique<TlsTcpServerLink>(std::move(connection));
}

// Accepted links own their sockets and stay; only the listening socket and
// the half-open connections go.
void TlsTcpServer::Stop() {
    impl_->connections.Clear();
    // Clearing the descriptor is also what makes Listening false and allows another Listen.
    impl_->fd.Reset();
}

size_t TlsTcpServer::ConnectionCount() const { return impl_->connections.OpenCount(); }

}  // namespace engine::transport
