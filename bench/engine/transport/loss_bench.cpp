// Reliable small messages over QUIC through a relay on loopback with a
// one-way delay, once without loss and then with random loss in both
// directions under three fixed seeds: the time from the first send until the
// server has read the last message, the loss-free figure, the median and the
// worst lossy one and their ratios, in one run. What a game's stream of
// reliable events costs on a bad mobile link. The connect is not timed (it
// takes seconds under this loss).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/engine/transport/bench_identity.h"
#include "engine/transport/message_link.h"
#include "tests/support/lossy_relay.h"

namespace {

using namespace engine::transport;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kOneWayDelay = 250ms;
constexpr double kLossRate = 0.20;
constexpr uint32_t kSeeds[] = {20240611, 7, 1234};
constexpr int kMessages = 1500;
constexpr size_t kMessageBytes = 70;  // 105 KB in all
// A handshake under this loss can take over the default 10 s.
constexpr int32_t kConnectTimeoutMs = 60000;

using bench::Identity;

struct Transfer {
    double seconds = 0;
    double connectSeconds = 0;
    uint64_t packetsSent = 0;      // by the client
    uint64_t packetsReceived = 0;  // by the client (acknowledgements)
    int dropped = 0;
};

// One client and server on this thread, serviced with the relay between
// them until `done` or a minute passes.
class RelayedPair {
public:
    explicit RelayedPair(test::LossyRelay::Conditions conditions) {
        ServerSettings settings;
        settings.certificatePem = Identity().certificatePem;
        settings.privateKeyPem = Identity().privateKeyPem;
        settings.connectTimeoutMs = kConnectTimeoutMs;
        if (!server_->Listen("127.0.0.1:0", settings))
            throw std::runtime_error("listen");
        relay_ = std::make_unique<test::LossyRelay>(server_->LocalPort(), conditions);
    }

    template <class Done>
    bool PumpUntil(Done&& done) {
        auto deadline = Clock::now() + 60s;
        while (!done()) {
            if (Clock::now() > deadline)
                return false;
            client_->Service();
            server_->Service();
            if (!accepted_)
                accepted_ = server_->Accept();
            if (accepted_)
                accepted_->Service();
            relay_->Pump();
            client_->Wait(1);
        }
        return true;
    }

    bool Connect() {
        ClientSettings settings;
        settings.pinnedKeyHex = Identity().pinnedKeyHex;
        settings.idleTimeoutMs = 30000;
        settings.connectTimeoutMs = kConnectTimeoutMs;
        if (!client_->Connect("127.0.0.1:" + std::to_string(relay_->port()), settings))
            return false;
        return PumpUntil([&] { return client_->State() == LinkState::Open && accepted_; });
    }

    ClientLink& client() { return *client_; }
    MessageLink& accepted() { return *accepted_; }
    const test::LossyRelay& relay() const { return *relay_; }

private:
    std::unique_ptr<MessageServer> server_ = MakeServer(LinkKind::Quic);
    std::unique_ptr<test::LossyRelay> relay_;
    std::unique_ptr<ClientLink> client_ = MakeClientLink(LinkKind::Quic);
    std::unique_ptr<MessageLink> accepted_;
};

// Sends the messages at once and waits for all of them, checking that each
// arrives once and in order. Throws on a failure.
Transfer Run(test::LossyRelay::Conditions conditions) {
    RelayedPair pair(conditions);
    Transfer t;
    auto connectStart = Clock::now();
    if (!pair.Connect())
        throw std::runtime_error("no connection");
    t.connectSeconds = std::chrono::duration<double>(Clock::now() - connectStart).count();
    LinkStats before = pair.client().Stats();

    auto start = Clock::now();
    std::vector<uint8_t> message(kMessageBytes, 0x5a);
    for (int i = 0; i < kMessages; ++i) {
        std::memcpy(message.data(), &i, sizeof i);
        if (!pair.client().Send(message, true))
            throw std::runtime_error("send refused");
    }
    int next = 0;
    bool ordered = true;
    ReceivedMessage m;
    bool all = pair.PumpUntil([&] {
        while (pair.accepted().Receive(m)) {
            int index = -1;
            if (m.bytes.size() == kMessageBytes)
                std::memcpy(&index, m.bytes.data(), sizeof index);
            ordered &= index == next;
            ++next;
        }
        return next >= kMessages;
    });
    if (!all)
        throw std::runtime_error("not everything arrived");
    if (!ordered || next != kMessages)
        throw std::runtime_error("messages out of order or repeated");
    t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    LinkStats after = pair.client().Stats();
    t.packetsSent = after.packetsSent - before.packetsSent;
    t.packetsReceived = after.packetsReceived - before.packetsReceived;
    t.dropped = pair.relay().dropped();
    return t;
}

void ReliableUnderLoss(benchmark::State& state) {
    Transfer clean;
    std::vector<Transfer> lossy;
    for (auto _ : state) {
        try {
            clean = Run({0, kOneWayDelay, kSeeds[0]});
            lossy.clear();
            for (uint32_t seed : kSeeds)
                lossy.push_back(Run({kLossRate, kOneWayDelay, seed}));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    std::sort(lossy.begin(), lossy.end(),
              [](const Transfer& a, const Transfer& b) { return a.seconds < b.seconds; });
    const Transfer& median = lossy[lossy.size() / 2];
    state.counters["lossfree_s"] = clean.seconds;
    state.counters["lossy_s"] = median.seconds;
    state.counters["lossy_worst_s"] = lossy.back().seconds;
    state.counters["ratio"] = median.seconds / clean.seconds;
    state.counters["ratio_worst"] = lossy.back().seconds / clean.seconds;
    state.counters["lossfree_pkts"] = static_cast<double>(clean.packetsSent);
    state.counters["lossy_pkts"] = static_cast<double>(median.packetsSent);
    state.counters["lossy_acks_in"] = static_cast<double>(median.packetsReceived);
    state.counters["lossy_dropped"] = median.dropped;
    double connect = 0;
    for (const Transfer& t : lossy)
        connect = std::max(connect, t.connectSeconds);
    state.counters["lossy_connect_worst_s"] = connect;
}

BENCHMARK(ReliableUnderLoss)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
