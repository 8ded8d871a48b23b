#pragma once
// Socket addresses, descriptors and the monotonic clock of the transports.
// Private to engine/transport: it pulls in the socket headers.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/transport/address.h"

namespace engine::transport::detail {

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    const ::sockaddr* sockaddr() const { return reinterpret_cast<const ::sockaddr*>(&storage); }
    ::sockaddr* sockaddr() { return reinterpret_cast<::sockaddr*>(&storage); }
    int family() const { return storage.ss_family; }
    uint16_t port() const;
    // "1.2.3.4:5" or "[::1]:5".
    std::string ToString() const;
    bool operator==(const SocketAddress& other) const;

    static std::optional<SocketAddress> LocalOf(int fd);
};

// Numeric hosts and "localhost" (127.0.0.1) only: no name lookup, so this
// never blocks. Null with a reason otherwise.
std::optional<SocketAddress> ResolveHost(const HostPort& address, std::string* error);

// Owns a socket descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = other.Release();
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset();

private:
    int fd_ = -1;
};

// A non-blocking, close-on-exec socket; IPv6 sockets take IPv6 only.
UniqueFd OpenSocket(int family, int type);

// Monotonic nanoseconds (the clock ngtcp2 is given too).
uint64_t NowNs();

// Waits up to timeoutMs (rounded to poll's milliseconds) for any descriptor to
// become readable, or writable where `wantWrite` is set.
struct PollEntry {
    int fd = -1;
    bool wantWrite = false;
};
void PollFor(const PollEntry* entries, size_t count, int32_t timeoutMs);

// Milliseconds from now until a deadline in NowNs() time, rounded up, capped
// at maxMs; 0 when already due.
int32_t MsUntil(uint64_t deadlineNs, int32_t maxMs);

std::string ErrnoText(int error);

}  // namespace engine::transport::detail
