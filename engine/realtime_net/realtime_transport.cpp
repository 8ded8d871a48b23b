/*
 * Adapts message links and servers to the realtime layer's link, acceptor and transport
 * interfaces. A transport turns its kind into a link kind, makes a client link or a server, starts
 * it with the matching half of its settings and wraps it in an adapter only once that start
 * succeeded. The adapters own what they wrap and translate states, close reasons and messages on
 * each call. Nothing here runs on its own: the work of a link or server is driven through Update.
 * Accepted connections get the same wrapper as outgoing ones, so both sides behave alike.
 */
#include "engine/realtime_net/realtime_transport.h"

#include <cmath>

#include <utility>

#include "engine/transport/address.h"

namespace engine::transport {

namespace {

// Every kind other than Tcp becomes QUIC, so a new TransportKind would silently run over QUIC
// until it gets a case here.
LinkKind KindOf(realtime::TransportKind kind) {
    return kind == realtime::TransportKind::Tcp ? LinkKind::TlsTcp : LinkKind::Quic;
}

struct CloseCauseRow {
    CloseReason reason;
    realtime::LinkClose cause;
};
// CloseCause searches this table; a reason without a row is reported as Failed, so a new
// CloseReason needs a row to keep its meaning.
constexpr CloseCauseRow kCloseCauses[] = {
    {CloseReason::None, realtime::LinkClose::None},
    {CloseReason::Local, realtime::LinkClose::Local},
    {CloseReason::Remote, realtime::LinkClose::Remote},
    {CloseReason::IdleTimeout, realtime::LinkClose::TimedOut},
    {CloseReason::Security, realtime::LinkClose::Security},
    {CloseReason::Unreachable, realtime::LinkClose::Unreachable},
    {CloseReason::Failed, realtime::LinkClose::Failed},
};

// A message link seen as a realtime link. Realtime links know only open and
// closed: a link that is closing is no longer of use to them.
class LinkAdapter final : public realtime::Link {
public:
    explicit LinkAdapter(std::unique_ptr<MessageLink> link) : link_(std::move(link)) {}

    realtime::LinkState State() const override {
        // Connecting counts as Open, so a link fresh from Connect is not taken for a dead one
        // while its handshake is still running. Open therefore does not prove that the peer has
        // answered.
        LinkState s = link_->State();
        return s == LinkState::Connecting || s == LinkState::Open ? realtime::LinkState::Open
                                                                  : realtime::LinkState::Closed;
    }
    realtime::LinkClose CloseCause() const override {
        for (const CloseCauseRow& row : kCloseCauses)
            if (row.reason == link_->CloseDetails().reason)
                return row.cause;
        return realtime::LinkClose::Failed;
    }
    std::string CloseDetail() const override { return link_->CloseDetails().text; }
    bool Send(std::span<const uint8_t> message, realtime::Delivery delivery,
              uint8_t channel) override {
        return link_->Send(message, delivery == realtime::Delivery::Reliable, channel);
    }
    void Update() override { link_->Service(); }
    bool Receive(realtime::ReceivedMessage& out) override {
        // The buffers trade places, so capacity keeps going round.
        std::swap(incoming_.bytes, out.bytes);
        if (!link_->Receive(incoming_)) {
            // The swap is undone on failure too; without it the caller and the adapter would end
            // up with each other's buffers. The delivery and channel in out keep their old values.
            std::swap(incoming_.bytes, out.bytes);
            return false;
        }
        std::swap(incoming_.bytes, out.bytes);
        out.delivery =
            incoming_.reliable ? realtime::Delivery::Reliable : realtime::Delivery::Unreliable;
        out.channel = incoming_.channel;
        return true;
    }
    void Close() override { link_->Close(0, {}); }
    std::optional<int32_t> RoundTripMs() const override {
        const double rtt = link_->SmoothedRttMs();
        // Written as a negation so that NaN is turned away along with zero and negative values. A
        // measured 12.5 ms is reported as 13, and 0.4 ms as 0, which is still a value and not
        // nullopt.
        if (!(rtt > 0))
            return std::nullopt;
        return static_cast<int32_t>(std::lround(rtt));
    }

private:
    std::unique_ptr<MessageLink> link_;
    ReceivedMessage incoming_;
};

class AcceptorAdapter final : public realtime::Acceptor {
public:
    explicit AcceptorAdapter(std::unique_ptr<MessageServer> server) : server_(std::move(server)) {}

    realtime::Endpoint LocalEndpoint() const override {
        // An address that does not parse gives a default Endpoint, not an error.
        auto local = HostPort::Parse(server_->LocalAddress(), true);
        return local ? realtime::Endpoint{local->host, local->port} : realtime::Endpoint{};
    }
    // Accepts and handshakes; for QUIC also every connection's reading.
    void Update() override { server_->Service(); }
    std::unique_ptr<realtime::Link> Accept() override {
        auto link = server_->Accept();
        return link ? std::make_unique<LinkAdapter>(std::move(link)) : nullptr;
    }
    void Close() override { server_->Stop(); }

private:
    std::unique_ptr<MessageServer> server_;
};

}  // namespace

RealtimeTransport::RealtimeTransport(realtime::TransportKind kind,
                                     RealtimeTransportSettings settings)
    : kind_(kind), settings_(std::move(settings)) {}

std::unique_ptr<realtime::Link> RealtimeTransport::Connect(const realtime::Endpoint& remote,
                                                           std::string& error) {
    auto link = MakeClientLink(KindOf(kind_));
    // On failure the unwrapped link is destroyed on return and the caller gets null, with error
    // handed to the link to fill in.
    if (!link->Connect(remote.ToString(), settings_.client, &error))
        return nullptr;
    return std::make_unique<LinkAdapter>(std::move(link));
}

std::unique_ptr<realtime::Acceptor> RealtimeTransport::Listen(const realtime::Endpoint& local,
                                                              std::string& error) {
    auto server = MakeServer(KindOf(kind_));
    if (!server->Listen(local.ToString(), settings_.server, &error))
        return nullptr;
    return std::make_unique<AcceptorAdapter>(std::move(server));
}

void InstallRealtimeTransports(const RealtimeTransportSettings& settings) {
    for (realtime::TransportKind kind :
         {realtime::TransportKind::Udp, realtime::TransportKind::Tcp})
        realtime::Transports::Set(kind, std::make_shared<RealtimeTransport>(kind, settings));
}

}  // namespace engine::transport
