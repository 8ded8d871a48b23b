#pragma once
// LossyRelay: a UDP relay on IPv4 loopback between one client and a server
// that drops a share of the packets in each direction and holds the others
// back for a one-way delay. Drops come from a seeded generator per direction,
// so a run is repeatable as far as the packets' order is. Pumped from the
// caller's thread (Pump forwards what is due); shared by the transport tests
// and benchmarks (link test_lossy_relay).

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace test {

class LossyRelay {
public:
    using Clock = std::chrono::steady_clock;

    struct Conditions {
        double dropRate = 0;                 // in each direction
        std::chrono::microseconds delay{0};  // one way
        uint32_t seed = 1;
    };

    LossyRelay(uint16_t serverPort, Conditions conditions);
    LossyRelay(uint16_t serverPort, double dropRate, uint32_t seed)
        : LossyRelay(serverPort, Conditions{dropRate, {}, seed}) {}
    ~LossyRelay();
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    // Where the client sends to.
    uint16_t port() const { return port_; }
    int forwarded() const { return forwarded_; }
    int dropped() const { return dropped_; }

    // Reads what arrived on both sides and forwards what is due.
    void Pump();
    // When the next held packet is due; Clock::time_point::max() for none.
    Clock::time_point NextRelease() const;

private:
    struct Held {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
    };
    struct Direction {
        explicit Direction(uint32_t seed) : random(seed) {}
        std::mt19937 random;
        std::deque<Held> held;
    };

    void Close();
    bool Drop(Direction& direction);
    void Hold(Direction& direction, const uint8_t* data, size_t size, Clock::time_point now);
    void Release(Direction& direction, bool toServer, Clock::time_point now);

    Conditions conditions_;
    int front_ = -1;  // the client's side
    int back_ = -1;   // connected to the server
    uint16_t port_ = 0;
    sockaddr_in client_{};
    bool haveClient_ = false;
    Direction toServer_;
    Direction toClient_;
    int forwarded_ = 0;
    int dropped_ = 0;
};

}  // namespace test
