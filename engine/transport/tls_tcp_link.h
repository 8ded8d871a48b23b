#pragma once
// TLS 1.3 over TCP (GnuTLS): every message reliable, framed on the stream.
// See message_link.h for the shared behaviour.
//
// Each connection owns its socket, so accepted links outlive their server.
// The server's Service() also services every link it accepted that is still
// alive, and lets a dropped link finish closing; a link's own Service() does
// the same work for that link alone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/transport/message_link.h"

namespace engine::transport {

class TlsTcpClientLink final : public ClientLink {
public:
    TlsTcpClientLink();
    // An open connection sends a close frame (code 0) as far as the socket
    // takes it at once.
    ~TlsTcpClientLink() override;
    TlsTcpClientLink(const TlsTcpClientLink&) = delete;
    TlsTcpClientLink& operator=(const TlsTcpClientLink&) = delete;

    bool Connect(std::string_view address, const ClientSettings& settings,
                 std::string* error = nullptr) override;

    LinkState State() const override;
    const CloseInfo& CloseDetails() const override;
    std::string RemoteAddress() const override;
    double SmoothedRttMs() const override;
    LinkStats Stats() const override;
    bool Send(std::span<const uint8_t> message, bool reliable, uint8_t channel = 0) override;
    bool Receive(ReceivedMessage& out) override;
    void Service() override;
    void Wait(int32_t maxMs) override;
    void Close(uint64_t code, std::string_view reason) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class TlsTcpServer final : public MessageServer {
public:
    TlsTcpServer();
    ~TlsTcpServer() override;  // Stop()
    TlsTcpServer(const TlsTcpServer&) = delete;
    TlsTcpServer& operator=(const TlsTcpServer&) = delete;

    bool Listen(std::string_view address, const ServerSettings& settings,
                std::string* error = nullptr) override;
    bool Listening() const override;
    std::string LocalAddress() const override;
    uint16_t LocalPort() const override;
    void Service() override;
    void Wait(int32_t maxMs) override;
    std::unique_ptr<MessageLink> Accept() override;
    void Stop() override;

    size_t ConnectionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::transport
