#pragma once
// The link calls that pass straight through to a connection (QUIC or TLS;
// both have the same calls), so each kind writes only what differs: how a
// client connects and reads, and how a server accepts.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/transport/detail/connection_set.h"
#include "engine/transport/detail/socket_address.h"
#include "engine/transport/detail/tls_credentials.h"
#include "engine/transport/message_link.h"

namespace engine::transport::detail {

inline const CloseInfo kNotClosed{};

// Waits on one connection's socket until it is readable (or writable when it
// has something waiting) or its next timer is due.
template <class Connection>
void WaitOn(const Connection& c, int32_t maxMs) {
    if (c.State() == LinkState::Closed)
        return;
    PollEntry entry{c.fd(), c.WantsWrite()};
    PollFor(&entry, 1, MsUntil(c.NextDeadline(), maxMs));
}

// `current_` is the connection of the moment, null before the first connect.
template <class Connection, class Interface>
class ConnectionLink : public Interface {
public:
    LinkState State() const override { return current_ ? current_->State() : LinkState::Closed; }
    const CloseInfo& CloseDetails() const override {
        return current_ ? current_->CloseDetails() : kNotClosed;
    }
    std::string RemoteAddress() const override {
        return current_ ? current_->RemoteAddress() : std::string();
    }
    double SmoothedRttMs() const override { return current_ ? current_->SmoothedRttMs() : 0; }
    LinkStats Stats() const override { return current_ ? current_->Stats() : LinkStats{}; }
    bool Send(std::span<const uint8_t> message, bool reliable, uint8_t channel) override {
        return current_ && current_->Send(message, reliable, channel);
    }
    bool Receive(ReceivedMessage& out) override { return current_ && current_->Receive(out); }
    void Close(uint64_t code, std::string_view reason) override {
        if (current_)
            current_->Close(code, reason);
    }
    void Wait(int32_t maxMs) override {
        if (current_)
            WaitOn(*current_, maxMs);
    }

protected:
    Connection* current_ = nullptr;
};

// A connection a server accepted. The server keeps servicing it; dropping
// the link closes it gracefully, and the server lets it go once closed.
template <class Connection>
class AcceptedLink final : public ConnectionLink<Connection, MessageLink> {
public:
    explicit AcceptedLink(std::shared_ptr<Connection> connection) : held_(std::move(connection)) {
        this->current_ = held_.get();
    }
    ~AcceptedLink() override { held_->Close(0, {}); }
    void Service() override { held_->Service(NowNs()); }

private:
    std::shared_ptr<Connection> held_;
};

// A listening socket bound for a server, with its credentials.
struct ServerSocket {
    UniqueFd fd;
    SocketAddress local;
    std::shared_ptr<TlsCredentials> credentials;
};
// `type` SOCK_DGRAM or SOCK_STREAM (which also listens); null with a reason.
std::optional<ServerSocket> OpenServerSocket(std::string_view address,
                                             const ServerSettings& settings, int type,
                                             std::string* error);

// What servers of both kinds share: the socket, the connections, Accept.
template <class Connection>
class ServerBase : public MessageServer {
public:
    bool Listening() const override { return static_cast<bool>(socket_.fd); }
    std::string LocalAddress() const override {
        return Listening() ? socket_.local.ToString() : std::string();
    }
    uint16_t LocalPort() const override { return Listening() ? socket_.local.port() : 0; }
    std::unique_ptr<MessageLink> Accept() override {
        auto connection = connections_.NextReady();
        if (!connection)
            return nullptr;
        return std::make_unique<AcceptedLink<Connection>>(std::move(connection));
    }
    size_t ConnectionCount() const override { return connections_.OpenCount(); }

protected:
    bool Open(std::string_view address, const ServerSettings& settings, int type,
              std::string* error) {
        if (Listening()) {
            if (error)
                *error = "already listening";
            return false;
        }
        auto socket = OpenServerSocket(address, settings, type, error);
        if (!socket)
            return false;
        socket_ = std::move(*socket);
        settings_ = settings;
        return true;
    }
    // The earliest timer of any connection.
    uint64_t NextDeadline() const {
        uint64_t deadline = UINT64_MAX;
        connections_.ForEach(
            [&](Connection& c) { deadline = std::min(deadline, c.NextDeadline()); });
        return deadline;
    }

    ServerSocket socket_;
    ServerSettings settings_;
    ConnectionSet<Connection> connections_;
};

}  // namespace engine::transport::detail
