/*
 * Passes datagrams between a client and a server through two non-blocking sockets, losing some and
 * delaying the rest. Pump reads both sockets, Hold decides each packet's fate and queues the
 * survivors with a due time, and Release sends those whose time has come. Nothing moves between
 * calls to Pump, so a packet leaves at the first Pump at or after its due time.
 */
#include "tests/support/lossy_relay.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace test {

LossyRelay::LossyRelay(uint16_t serverPort, Conditions conditions)
    : conditions_(conditions),
      toServer_(conditions.seed),
      toClient_(conditions.seed ^ 0x9e3779b9u) {
    front_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    back_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof any;
    // Copied while the port in any is still 0; getsockname later overwrites any with the port the
    // system chose.
    sockaddr_in server = any;
    server.sin_port = htons(serverPort);
    if (front_ < 0 || back_ < 0 || ::bind(front_, reinterpret_cast<sockaddr*>(&any), sizeof any) ||
        ::getsockname(front_, reinterpret_cast<sockaddr*>(&any), &length) ||
        ::connect(back_, reinterpret_cast<sockaddr*>(&server), sizeof server)) {
        // The destructor does not run when the constructor throws, so the sockets are closed here.
        Close();
        throw std::runtime_error("relay sockets");
    }
    port_ = ntohs(any.sin_port);
}

LossyRelay::~LossyRelay() {
    Close();
}

void LossyRelay::Close() {
    if (front_ >= 0)
        ::close(front_);
    if (back_ >= 0)
        ::close(back_);
    front_ = back_ = -1;
}

void LossyRelay::Pump() {
    uint8_t buffer[65536];
    // One time for the whole round: with no delay, a packet read now is due now and leaves in this
    // same call.
    Clock::time_point now = Clock::now();
    for (;;) {
        socklen_t length = sizeof client_;
        // Each datagram overwrites client_, so replies go to whoever sent last.
        ssize_t n = ::recvfrom(front_, buffer, sizeof buffer, 0,
                               reinterpret_cast<sockaddr*>(&client_), &length);
        if (n < 0)
            break;
        haveClient_ = true;
        Hold(toServer_, buffer, static_cast<size_t>(n), now);
    }
    for (;;) {
        ssize_t n = ::recv(back_, buffer, sizeof buffer, 0);
        if (n < 0)
            break;
        // Without a known client there is nowhere to send a reply, so it is discarded and not
        // counted.
        if (haveClient_)
            Hold(toClient_, buffer, static_cast<size_t>(n), now);
    }
    Release(toServer_, true, now);
    Release(toClient_, false, now);
}

LossyRelay::Clock::time_point LossyRelay::NextRelease() const {
    Clock::time_point next = Clock::time_point::max();
    // Each queue is in due order, so comparing the two fronts is enough.
    for (const Direction* d : {&toServer_, &toClient_})
        if (!d->held.empty())
            next = std::min(next, d->held.front().due);
    return next;
}

bool LossyRelay::Drop(Direction& direction) {
    bool drop =
        std::uniform_real_distribution<double>(0, 1)(direction.random) < conditions_.dropRate;
    ++(drop ? dropped_ : forwarded_);
    return drop;
}

void LossyRelay::Hold(Direction& direction, const uint8_t* data, size_t size,
                      Clock::time_point now) {
    if (Drop(direction))
        return;
    // One delay for all: the queue stays in arrival order.
    direction.held.push_back({now + conditions_.delay, std::vector<uint8_t>(data, data + size)});
}

void LossyRelay::Release(Direction& direction, bool toServer, Clock::time_point now) {
    // With a 20 ms delay, a packet read at 100 ms is due at 120: a Pump at 115 leaves it queued,
    // one at 121 sends it.
    while (!direction.held.empty() && direction.held.front().due <= now) {
        const std::vector<uint8_t>& bytes = direction.held.front().bytes;
        if (toServer)
            ::send(back_, bytes.data(), bytes.size(), 0);
        else
            ::sendto(front_, bytes.data(), bytes.size(), 0,
                     reinterpret_cast<const sockaddr*>(&client_), sizeof client_);
        direction.held.pop_front();
    }
}

}  // namespace test
