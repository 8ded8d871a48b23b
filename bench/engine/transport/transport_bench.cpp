// Loopback figures of the network links: the round trip of a small reliable
// message (client sends, a server thread echoes), the same through the
// realtime layer's peer and host (one thread services both, over real
// sockets or the in-process loopback network), the bytes on the wire per
// small unreliable message, and what a client that floods Pings without
// reading costs the TLS server in memory. The Ratio cases time QUIC and
// TLS/TCP in turns within one run, for the figure of one against the other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/engine/transport/bench_identity.h"
#include "engine/core/clock.h"
#include "engine/realtime/host.h"
#include "engine/realtime/loopback.h"
#include "engine/realtime/peer.h"
#include "engine/realtime_net/realtime_transport.h"
#include "engine/transport/message_link.h"
#include "tests/engine/transport/raw_tls_client.h"

namespace {

using namespace engine::transport;
using Clock = std::chrono::steady_clock;

using bench::Identity;

// A server on its own thread that echoes every message back the way it came.
class EchoServer {
public:
    explicit EchoServer(LinkKind kind, KeyKind key = KeyKind::Ed25519) : server_(MakeServer(kind)) {
        ServerSettings settings;
        settings.certificatePem = Identity(key).certificatePem;
        settings.privateKeyPem = Identity(key).privateKeyPem;
        if (!server_->Listen("127.0.0.1:0", settings))
            throw std::runtime_error("listen");
        address_ = server_->LocalAddress();
        thread_ = std::thread([this] { Run(); });
    }
    ~EchoServer() {
        stop_ = true;
        thread_.join();
    }
    const std::string& address() const { return address_; }
    bool echo = true;

private:
    void Run() {
        std::vector<std::unique_ptr<MessageLink>> links;
        ReceivedMessage message;
        while (!stop_) {
            server_->Service();
            while (auto link = server_->Accept())
                links.push_back(std::move(link));
            for (auto& link : links) {
                while (link->Receive(message))
                    if (echo)
                        link->Send(message.bytes, message.reliable);
                link->Service();
            }
            server_->Wait(1);
        }
    }

    std::unique_ptr<MessageServer> server_;
    std::string address_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::unique_ptr<ClientLink> ConnectTo(LinkKind kind, const std::string& address) {
    auto client = MakeClientLink(kind);
    ClientSettings settings;
    settings.pinnedKeyHex = Identity().pinnedKeyHex;
    if (!client->Connect(address, settings))
        throw std::runtime_error("connect");
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (client->State() == LinkState::Connecting && Clock::now() < deadline) {
        client->Service();
        client->Wait(1);
    }
    if (client->State() != LinkState::Open)
        throw std::runtime_error("no connection");
    return client;
}

bool AwaitMessage(ClientLink& client, ReceivedMessage& message) {
    auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        client.Service();
        if (client.Receive(message))
            return true;
        if (Clock::now() > deadline)
            return false;
        client.Wait(1);
    }
}

// Times one round trip (`once`, false when no answer came) per iteration and
// reports the median and the 99th percentile: the mean hides the tail.
template <class Once>
void TimeRoundTrips(benchmark::State& state, Once&& once) {
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        auto start = Clock::now();
        if (!once()) {
            state.SkipWithError("no answer");
            break;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
}

void RoundTrip(benchmark::State& state, LinkKind kind) {
    EchoServer server(kind);
    auto client = ConnectTo(kind, server.address());
    std::vector<uint8_t> payload(32, 0x5a);
    ReceivedMessage reply;
    // Warm up past slow start and the first RTT samples.
    for (int i = 0; i < 50; ++i) {
        client->Send(payload, true);
        AwaitMessage(*client, reply);
    }
    LinkStats before = client->Stats();
    TimeRoundTrips(state, [&] {
        client->Send(payload, true);
        return AwaitMessage(*client, reply);
    });
    LinkStats after = client->Stats();
    // Packets (TLS: reads and writes of records) per round trip, acks included.
    double trips = static_cast<double>(state.iterations());
    state.counters["packets_out"] =
        static_cast<double>(after.packetsSent - before.packetsSent) / trips;
    state.counters["packets_in"] =
        static_cast<double>(after.packetsReceived - before.packetsReceived) / trips;
    state.counters["srtt_ms"] = client->SmoothedRttMs();
}

// Connect, handshake and the first message's round trip, as a peer does when
// it joins a server: pacing before the first RTT sample would show here.
// QUIC resumes the session of the connect before unless `resume` is off.
// The realtime servers' Ed25519 key unless `key` says otherwise (the web
// API's RSA-2048, for comparison).
void FirstRoundTrip(benchmark::State& state, LinkKind kind, bool resume,
                    KeyKind key = KeyKind::Ed25519) {
    EchoServer server(kind, key);
    std::vector<uint8_t> payload(32, 0x5a);
    ReceivedMessage reply;
    ClientSettings settings;
    settings.pinnedKeyHex = Identity(key).pinnedKeyHex;
    settings.resumeSessions = resume;
    uint64_t packetsOut = 0, packetsIn = 0;
    TimeRoundTrips(state, [&] {
        auto client = MakeClientLink(kind);
        if (!client->Connect(server.address(), settings))
            return false;
        client->Send(payload, true);  // queued until the handshake is done
        bool answered = AwaitMessage(*client, reply);
        packetsOut += client->Stats().packetsSent;
        packetsIn += client->Stats().packetsReceived;
        return answered;
    });
    // Per connect, up to the answer (the close is not counted).
    double connects = static_cast<double>(state.iterations());
    state.counters["packets_out"] = static_cast<double>(packetsOut) / connects;
    state.counters["packets_in"] = static_cast<double>(packetsIn) / connects;
}

double Median(std::vector<double>& samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// QUIC and TLS/TCP against each other in one run, in turns of kTurn
// iterations so that both see the same load, each turn long enough to keep
// its server warm: the medians and QUIC's figure over TLS's.
constexpr int64_t kTurn = 20;

void SideBySide(benchmark::State& state, const std::function<bool(LinkKind)>& once,
                std::string_view unit, double perUs) {
    std::vector<double> quic, tls;
    int64_t n = 0;
    for (auto _ : state) {
        LinkKind kind = (n++ / kTurn) % 2 == 0 ? LinkKind::Quic : LinkKind::TlsTcp;
        auto start = Clock::now();
        if (!once(kind)) {
            state.SkipWithError("no answer");
            return;
        }
        double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        (kind == LinkKind::Quic ? quic : tls).push_back(us);
    }
    if (quic.empty() || tls.empty())
        return;
    double q = Median(quic), t = Median(tls);
    state.counters[std::string("quic_median_") + std::string(unit)] = q / perUs;
    state.counters[std::string("tls_median_") + std::string(unit)] = t / perUs;
    state.counters["quic_over_tls"] = q / t;
}

void FirstRoundTripRatio(benchmark::State& state, bool resume) {
    EchoServer quicServer(LinkKind::Quic), tlsServer(LinkKind::TlsTcp);
    std::vector<uint8_t> payload(32, 0x5a);
    ReceivedMessage reply;
    ClientSettings settings;
    settings.pinnedKeyHex = Identity().pinnedKeyHex;
    settings.resumeSessions = resume;
    SideBySide(
        state,
        [&](LinkKind kind) {
            auto client = MakeClientLink(kind);
            const EchoServer& server = kind == LinkKind::Quic ? quicServer : tlsServer;
            if (!client->Connect(server.address(), settings))
                return false;
            client->Send(payload, true);
            return AwaitMessage(*client, reply);
        },
        "ms", 1000);
}

void RoundTripRatio(benchmark::State& state) {
    EchoServer quicServer(LinkKind::Quic), tlsServer(LinkKind::TlsTcp);
    auto quic = ConnectTo(LinkKind::Quic, quicServer.address());
    auto tls = ConnectTo(LinkKind::TlsTcp, tlsServer.address());
    std::vector<uint8_t> payload(32, 0x5a);
    ReceivedMessage reply;
    auto once = [&](LinkKind kind) {
        ClientLink& client = kind == LinkKind::Quic ? *quic : *tls;
        client.Send(payload, true);
        return AwaitMessage(client, reply);
    };
    for (int i = 0; i < 50; ++i)  // past slow start and the first RTT samples
        if (!once(LinkKind::Quic) || !once(LinkKind::TlsTcp))
            break;
    SideBySide(state, once, "us", 1);
}

// One small unreliable message per client Service, as a game sends a state
// update per tick. Bytes are UDP payloads (QUIC) or TLS record bytes (TCP);
// the IP and UDP/TCP headers are added per packet for the wire figure.
void BytesPerSmallMessage(benchmark::State& state, LinkKind kind) {
    EchoServer server(kind);
    server.echo = false;
    auto client = ConnectTo(kind, server.address());
    std::vector<uint8_t> payload(60, 0x33);
    for (int i = 0; i < 20; ++i) {  // settle acknowledgements of the handshake
        client->Service();
        client->Wait(1);
    }
    LinkStats before = client->Stats();
    int64_t messages = 0;
    for (auto _ : state) {
        client->Send(payload, false);
        client->Service();
        ++messages;
    }
    for (int i = 0; i < 20; ++i)
        client->Service();
    LinkStats after = client->Stats();
    double sent = static_cast<double>(after.bytesSent - before.bytesSent);
    double packets = static_cast<double>(after.packetsSent - before.packetsSent);
    double received = static_cast<double>(after.bytesReceived - before.bytesReceived);
    double packetsIn = static_cast<double>(after.packetsReceived - before.packetsReceived);
    double headers = kind == LinkKind::Quic ? 28 : 52;  // IPv4 + UDP, or IPv4 + TCP with timestamps
    double n = static_cast<double>(messages);
    state.counters["payload_B_per_msg"] = sent / n;
    state.counters["wire_B_per_msg"] = (sent + headers * packets) / n;
    // TCP's acknowledgements stay in the kernel; QUIC's are packets of ours.
    if (kind == LinkKind::Quic)
        state.counters["acks_wire_B_per_msg"] = (received + headers * packetsIn) / n;
    state.counters["datagram_share"] =
        static_cast<double>(after.datagramsSent - before.datagramsSent) / n;
}

// An operation answered by a host: the road a game message takes, with the
// codec and the handshake messages of the realtime layer on top of the link.
class EchoHost : public engine::realtime::HostListener {
public:
    void OnOperationRequest(engine::realtime::PeerId peer,
                            const engine::realtime::OperationRequest& request,
                            engine::realtime::Delivery, uint8_t) override {
        host->SendOperationResponse(peer, {request.code, 0, {}, request.parameters});
    }
    engine::realtime::Host* host = nullptr;
};

class CountingPeer : public engine::realtime::PeerListener {
public:
    void OnOperationResponse(const engine::realtime::OperationResponse&) override { ++answers; }
    int answers = 0;
};

void RealtimeRoundTrip(benchmark::State& state,
                       std::shared_ptr<engine::realtime::Transport> transport,
                       engine::realtime::TransportKind kind) {
    using namespace engine::realtime;
    EchoHost echo;
    Host host(echo, transport);
    echo.host = &host;
    if (!host.Listen("127.0.0.1:0")) {
        state.SkipWithError("listen");
        return;
    }
    CountingPeer counter;
    Peer peer(counter, kind, PeerSettings{.transport = transport});
    auto pump = [&](auto done) {
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!done() && Clock::now() < deadline) {
            peer.Service();
            host.Service();
        }
        return done();
    };
    if (!peer.Connect(host.LocalEndpoint()->ToString(), "Bench") ||
        !pump([&] { return peer.State() == PeerState::Connected; })) {
        state.SkipWithError("no connection");
        return;
    }
    Table parameters{{uint8_t{1}, int32_t{42}}, {uint8_t{2}, std::string("sixteen bytes...")}};
    TimeRoundTrips(state, [&] {
        int before = counter.answers;
        peer.SendOperation(1, parameters, true);
        return pump([&] { return counter.answers > before; });
    });
}

void RealtimeRoundTripNetwork(benchmark::State& state, engine::realtime::TransportKind kind) {
    RealtimeTransportSettings settings;
    settings.client.pinnedKeyHex = Identity().pinnedKeyHex;
    settings.server.certificatePem = Identity().certificatePem;
    settings.server.privateKeyPem = Identity().privateKeyPem;
    RealtimeRoundTrip(state, std::make_shared<RealtimeTransport>(kind, settings), kind);
}

void RealtimeRoundTripLoopback(benchmark::State& state) {
    static engine::SystemClock clock;
    RealtimeRoundTrip(state, std::make_shared<engine::realtime::LoopbackNetwork>(clock),
                      engine::realtime::TransportKind::Udp);
}

double ResidentMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// A client floods Ping frames and never reads, against a TLS server with the
// default settings serviced on this thread: the server's queued bytes and the
// growth of this process's resident memory while `flood_MiB` of Pings arrive.
void PingFlood(benchmark::State& state) {
    auto server = MakeServer(LinkKind::TlsTcp);
    ServerSettings settings;
    settings.certificatePem = Identity().certificatePem;
    settings.privateKeyPem = Identity().privateKeyPem;
    if (!server->Listen("127.0.0.1:0", settings)) {
        state.SkipWithError("listen");
        return;
    }
    test::RawTlsClient client;
    std::string error;
    if (!client.Connect(server->LocalAddress(), {.alpn = "rtmsg-tls/1"}, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::unique_ptr<MessageLink> link;
    auto handshake = test::RawTlsClient::Handshake::Pending;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while ((handshake == test::RawTlsClient::Handshake::Pending || !link) &&
           Clock::now() < deadline) {
        if (handshake == test::RawTlsClient::Handshake::Pending)
            handshake = client.Step();
        server->Service();
        if (!link)
            link = server->Accept();
    }
    if (handshake != test::RawTlsClient::Handshake::Done || !link) {
        state.SkipWithError("no connection");
        return;
    }
    const std::vector<uint8_t> pings = test::PingFrames(16 * 1024);
    const uint64_t flood = static_cast<uint64_t>(state.range(0)) << 20;
    double rssBefore = ResidentMiB();
    uint64_t maxQueued = 0;
    uint64_t sent = 0;
    for (auto _ : state) {
        sent = 0;
        deadline = Clock::now() + std::chrono::seconds(120);
        while (sent < flood && link->State() == LinkState::Open && Clock::now() < deadline) {
            int64_t n = client.WriteRepeated(pings, std::min<uint64_t>(flood - sent, 1u << 20));
            if (n > 0)
                sent += static_cast<uint64_t>(n);
            server->Service();
            link->Service();
            maxQueued = std::max(maxQueued, link->Stats().queuedBytes);
        }
    }
    state.counters["flood_MiB"] = static_cast<double>(sent) / (1024.0 * 1024.0);
    state.counters["server_queued_max_KiB"] = static_cast<double>(maxQueued) / 1024.0;
    state.counters["rss_growth_MiB"] = ResidentMiB() - rssBefore;
    state.counters["link_open"] = link->State() == LinkState::Open ? 1 : 0;
}

BENCHMARK_CAPTURE(RoundTrip, Quic, LinkKind::Quic)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RoundTrip, TlsTcp, LinkKind::TlsTcp)
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FirstRoundTrip, Quic, LinkKind::Quic, true)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstRoundTrip, QuicFullHandshake, LinkKind::Quic, false)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstRoundTrip, TlsTcp, LinkKind::TlsTcp, false)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstRoundTrip, QuicFullHandshakeRsa, LinkKind::Quic, false, KeyKind::Rsa2048)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstRoundTrip, TlsTcpRsa, LinkKind::TlsTcp, false, KeyKind::Rsa2048)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RoundTripRatio)->Iterations(6000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FirstRoundTripRatio, Quic, true)->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstRoundTripRatio, QuicFullHandshake, false)
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RealtimeRoundTripNetwork, Udp, engine::realtime::TransportKind::Udp)
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RealtimeRoundTripNetwork, Tcp, engine::realtime::TransportKind::Tcp)
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(RealtimeRoundTripLoopback)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BytesPerSmallMessage, Quic, LinkKind::Quic)->Iterations(2000);
BENCHMARK_CAPTURE(BytesPerSmallMessage, TlsTcp, LinkKind::TlsTcp)->Iterations(2000);
BENCHMARK(PingFlood)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
