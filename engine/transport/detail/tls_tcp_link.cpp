// TLS-over-TCP client link and server. Sections:
//   [client]   TlsTcpClientLink
//   [server]   TlsTcpServer
#include "engine/transport/detail/tls_tcp_link.h"

#include <sys/socket.h>

#include <cerrno>

#include "engine/core/log.h"
#include "engine/transport/detail/connect_target.h"

namespace engine::transport::detail {

namespace {
constexpr int kMaxAcceptsPerService = 64;
constexpr size_t kMaxServerConnections = 4096;
}  // namespace

// [SECTION] Client

bool TlsTcpClientLink::Connect(std::string_view address, const ClientSettings& settings,
                               std::string* error) {
    auto target = PrepareConnect(connection_ && connection_->State() != LinkState::Closed, address,
                                 settings, SOCK_STREAM, error);
    if (!target)
        return false;
    int family = target->remote.family();
    UniqueFd& fd = target->fd;
    int connect_error = 0;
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
    auto connection =
        TlsTcpConnection::ForClient(std::move(fd), target->remote, settings, std::move(target->pin),
                                    connect_error, alpn_, error);
    if (!connection)
        return false;
    // Not serviced yet: whatever connect() found is reported by the first
    // Service, so that the caller can still queue its first messages.
    connection_ = std::move(connection);
    current_ = connection_.get();
    return true;
}

void TlsTcpClientLink::Service() {
    if (connection_)
        connection_->Service(NowNs());
}

// [SECTION] Server

TlsTcpServer::~TlsTcpServer() {
    Stop();
}

bool TlsTcpServer::Listen(std::string_view address, const ServerSettings& settings,
                          std::string* error) {
    return Open(address, settings, SOCK_STREAM, error);
}

void TlsTcpServer::AcceptNew() {
    for (int i = 0; i < kMaxAcceptsPerService; ++i) {
        SocketAddress from;
        from.length = sizeof from.storage;
        UniqueFd client(::accept4(socket_.fd.get(), from.sockaddr(), &from.length,
                                  SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!client) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (connections_.size() >= kMaxServerConnections)
            continue;  // closes it
        std::string error;
        auto connection = TlsTcpConnection::ForServer(std::move(client), from, settings_,
                                                      socket_.credentials, &error);
        if (!connection) {
            Log::Warning("[Transport] TLS accept failed: {}", error);
            continue;
        }
        connections_.Add(std::move(connection));
    }
}

void TlsTcpServer::Service() {
    if (Listening())
        AcceptNew();
    uint64_t now = NowNs();
    connections_.Update([now](TlsTcpConnection& c) { c.Service(now); }, [](TlsTcpConnection&) {});
}

void TlsTcpServer::Wait(int32_t maxMs) {
    pollList_.clear();
    pollList_.push_back({socket_.fd.get(), false});
    connections_.ForEach([&](TlsTcpConnection& c) {
        if (c.State() != LinkState::Closed)
            pollList_.push_back({c.fd(), c.WantsWrite()});
    });
    PollFor(pollList_.data(), pollList_.size(), MsUntil(NextDeadline(), maxMs));
}

// Accepted links own their sockets and stay; only the listening socket and
// the connections nobody took go.
void TlsTcpServer::Stop() {
    connections_.Clear();
    socket_ = ServerSocket{};
}

}  // namespace engine::transport::detail
