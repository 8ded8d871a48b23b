#pragma once
// TLS-over-TCP client link and server (made through MakeClientLink /
// MakeServer). Each connection owns its socket, so accepted links outlive
// their server. The server's Service() also services every link it accepted
// that is still alive, and lets a dropped link finish closing; a link's own
// Service() does the same work for that link alone.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/transport/detail/connection_link.h"
#include "engine/transport/detail/tls_tcp_connection.h"

namespace engine::transport::detail {

class TlsTcpClientLink final : public ConnectionLink<TlsTcpConnection, ClientLink> {
public:
    // `alpn` other than ours (or empty: none) only for tests of the refusal.
    explicit TlsTcpClientLink(std::string alpn = kTlsTcpAlpn) : alpn_(std::move(alpn)) {}
    // An open connection sends a close frame (code 0) as far as the socket
    // takes it at once.
    ~TlsTcpClientLink() override = default;

    bool Connect(std::string_view address, const ClientSettings& settings,
                 std::string* error) override;
    void Service() override;

private:
    std::string alpn_;
    std::unique_ptr<TlsTcpConnection> connection_;
};

class TlsTcpServer final : public ServerBase<TlsTcpConnection> {
public:
    ~TlsTcpServer() override;  // Stop()

    bool Listen(std::string_view address, const ServerSettings& settings,
                std::string* error) override;
    void Service() override;
    void Wait(int32_t maxMs) override;
    void Stop() override;

private:
    void AcceptNew();

    std::vector<PollEntry> pollList_;
};

}  // namespace engine::transport::detail
