#pragma once
// QUIC client link and server (made through MakeClientLink / MakeServer).
//
// A client link owns a connected UDP socket and does everything inside its
// Service(). A server owns one UDP socket for all its connections: its
// Service() reads every packet and writes for every connection, so the links
// it accepted need no Service() of their own (calling it only writes sooner),
// and they end when the server stops.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/transport/detail/connection_link.h"
#include "engine/transport/detail/handshake_gate.h"
#include "engine/transport/detail/quic_connection.h"

namespace engine::transport::detail {

class QuicClientLink final : public ConnectionLink<QuicConnection, ClientLink> {
public:
    // `alpn` other than ours (or empty: none) only for tests of the refusal.
    explicit QuicClientLink(std::string alpn = kQuicAlpn);
    // An open connection ends with one close packet, without a closing period.
    ~QuicClientLink() override;

    bool Connect(std::string_view address, const ClientSettings& settings,
                 std::string* error) override;
    void Service() override;

private:
    std::string alpn_;
    UniqueFd fd_;
    std::unique_ptr<QuicConnection> connection_;
    SocketAddress remote_;
    std::vector<uint8_t> rx_;
};

class QuicServer final : public ServerBase<QuicConnection>, private ConnectionIdMap {
public:
    QuicServer() = default;
    ~QuicServer() override;  // Stop()

    bool Listen(std::string_view address, const ServerSettings& settings,
                std::string* error) override;
    void Service() override;
    void Wait(int32_t maxMs) override;
    void Stop() override;

private:
    void Associate(const ngtcp2_cid& cid, QuicConnection* connection) override;
    void Dissociate(const ngtcp2_cid& cid) override;
    void Dispatch(const SocketAddress& from, std::span<const uint8_t> packet, uint64_t now);
    void AcceptNew(const SocketAddress& from, std::span<const uint8_t> packet, uint64_t now);
    // Answers that keep no state: Version Negotiation, Retry, and the close
    // of an Initial whose token is not ours.
    void SendVersionNegotiation(const SocketAddress& to, const ngtcp2_version_cid& vc);
    void SendRetry(const SocketAddress& to, const ngtcp2_pkt_hd& header, uint64_t now);
    void SendInvalidToken(const SocketAddress& to, const ngtcp2_pkt_hd& header);
    void SendStateless(const SocketAddress& to, const uint8_t* data, ngtcp2_ssize size);

    std::unordered_map<std::string, QuicConnection*> byId_;
    std::vector<uint8_t> rx_;
    HandshakeGate gate_;
    uint8_t tokenSecret_[32] = {};  // Retry tokens: new with every Listen
};

}  // namespace engine::transport::detail
