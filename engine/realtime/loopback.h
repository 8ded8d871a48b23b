#pragma once
// An in-process network for tests: a Host listens on any "name:port" text and
// peers in the same process connect to it. Time comes from the given clock,
// so delays and time-outs are driven by the test without sleeping.
//
// Faults act on the simulated wire. By default only unreliable messages
// suffer them, and reliable ones are only delayed, as a transport with its
// own reliability would behave. With `lossyReliable` the reliable messages
// cross the same faulty wire and a small reliability layer (sequence numbers,
// cumulative and selective acks, resend after a fixed interval) delivers them
// once and in order anyway. A cut link loses everything until it is mended;
// reliable traffic then resumes.
//
// Thread-safe: a host may be serviced on another thread than its peers.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/clock.h"
#include "engine/realtime/transport.h"

namespace engine::realtime {

struct LoopbackFaults {
    double dropRate = 0;       // share of packets lost
    double duplicateRate = 0;  // share of packets delivered twice
    double reorderRate = 0;    // share held back by reorderDelayMs, so later ones overtake
    int32_t reorderDelayMs = 30;
    int32_t unreliableDelayMs = 0;
    int32_t reliableDelayMs = 0;
    bool lossyReliable = false;
    int32_t resendAfterMs = 50;  // lossyReliable: resend what is unacknowledged this long
};

struct LoopbackStats {
    uint64_t packets = 0;  // put on the wire, resends and acks included
    uint64_t dropped = 0;
    uint64_t duplicated = 0;
    uint64_t reordered = 0;
    uint64_t resent = 0;
};

class LoopbackNetwork final : public Transport {
public:
    explicit LoopbackNetwork(ClockSource& clock, uint32_t seed = 1);
    ~LoopbackNetwork() override;

    std::unique_ptr<Link> Connect(const Endpoint& remote, std::string& error) override;
    std::unique_ptr<Acceptor> Listen(const Endpoint& local, std::string& error) override;

    void SetFaults(const LoopbackFaults& faults);
    LoopbackFaults Faults() const;
    // Cuts (or mends) every link of this network in both directions.
    void SetCut(bool cut);
    // Cuts (or mends) only the links to one listening "name:port", as a host
    // that fell silent without a word while the others go on.
    void SetCut(const std::string& address, bool cut);
    bool IsCut() const;
    LoopbackStats Stats() const;
    // Links whose two ends have not both closed yet.
    size_t OpenConnections() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace engine::realtime
