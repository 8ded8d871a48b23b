#pragma once
// QUIC over UDP (ngtcp2 with GnuTLS, TLS 1.3): reliable messages on one
// bidirectional stream, unreliable ones as datagrams. See message_link.h for
// the shared behaviour.
//
// A client link owns a connected UDP socket and does everything inside
// Service(). A server owns one UDP socket for all its connections: its
// Service() reads every packet and writes for every connection, so the links
// it accepted need no Service() of their own (calling it only writes sooner).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/transport/message_link.h"

namespace engine::transport {

class QuicClientLink final : public ClientLink {
public:
    QuicClientLink();
    // An open connection ends with one close packet, without a closing period.
    ~QuicClientLink() override;
    QuicClientLink(const QuicClientLink&) = delete;
    QuicClientLink& operator=(const QuicClientLink&) = delete;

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

class QuicServer final : public MessageServer {
public:
    QuicServer();
    ~QuicServer() override;  // Stop()
    QuicServer(const QuicServer&) = delete;
    QuicServer& operator=(const QuicServer&) = delete;

    bool Listen(std::string_view address, const ServerSettings& settings,
                std::string* error = nullptr) override;
    bool Listening() const override;
    std::string LocalAddress() const override;
    uint16_t LocalPort() const override;
    void Service() override;
    void Wait(int32_t maxMs) override;
    std::unique_ptr<MessageLink> Accept() override;
    void Stop() override;

    // Connections not yet closed, accepted or not (for tests and limits).
    size_t ConnectionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::transport
