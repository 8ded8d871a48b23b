/*
 * Wraps the system's socket calls for the transports: addresses, descriptors, waiting and time.
 * ResolveHost turns a numeric host into a SocketAddress whose family selects how the other methods
 * read its storage. NowNs is the time base for deadlines, and MsUntil turns such a deadline into
 * the timeout PollFor takes.
 */
#include "engine/transport/detail/socket_address.h"

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace engine::transport::detail {

uint16_t SocketAddress::port() const {
    if (family() == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
    if (family() == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
    return 0;
}

std::string SocketAddress::ToString() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (family() == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr, text,
                  sizeof text);
        return std::string(text) + ":" + std::to_string(port());
    }
    if (family() == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr, text,
                  sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(port());
    }
    return "?";
}

// Compares address and port only; for IPv6 the flow label and scope id do not count. Addresses of
// any other family, an unset one included, equal nothing.
bool SocketAddress::operator==(const SocketAddress& other) const {
    if (family() != other.family())
        return false;
    if (family() == AF_INET) {
        auto* a = reinterpret_cast<const sockaddr_in*>(&storage);
        auto* b = reinterpret_cast<const sockaddr_in*>(&other.storage);
        return a->sin_port == b->sin_port && a->sin_addr.s_addr == b->sin_addr.s_addr;
    }
    if (family() == AF_INET6) {
        auto* a = reinterpret_cast<const sockaddr_in6*>(&storage);
        auto* b = reinterpret_cast<const sockaddr_in6*>(&other.storage);
        return a->sin6_port == b->sin6_port &&
               std::memcmp(&a->sin6_addr, &b->sin6_addr, sizeof a->sin6_addr) == 0;
    }
    return false;
}

std::optional<SocketAddress> SocketAddress::LocalOf(int fd) {
    SocketAddress address;
    // getsockname reads the available room from the length and then overwrites it with the real
    // size.
    address.length = sizeof address.storage;
    if (::getsockname(fd, address.sockaddr(), &address.length) != 0)
        return std::nullopt;
    return address;
}

std::optional<SocketAddress> ResolveHost(const HostPort& address, std::string* error) {
    SocketAddress result;
    std::string host = address.host == "localhost" ? "127.0.0.1" : address.host;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&result.storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&result.storage);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(address.port);
        result.length = sizeof(sockaddr_in);
        return result;
    }
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(address.port);
        result.length = sizeof(sockaddr_in6);
        return result;
    }
    if (error)
        *error = "not a numeric address: " + address.host;
    return std::nullopt;
}

void UniqueFd::Reset() {
    if (fd_ >= 0)
        ::close(fd_);
    // Marks the descriptor as gone, so a second Reset or the destructor cannot close a number the
    // system has since given to another file.
    fd_ = -1;
}

UniqueFd OpenSocket(int family, int type) {
    // The flags are part of the socket call itself, so there is no moment in which a child process
    // could inherit the descriptor. On failure the result is empty and errno is still that of
    // socket().
    UniqueFd fd(::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd && family == AF_INET6) {
        int on = 1;
        ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    return fd;
}

uint64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

void PollFor(const PollEntry* entries, size_t count, int32_t timeoutMs) {
    // Up to 16 entries stay on the stack; only a longer list allocates.
    pollfd fds[16];
    std::vector<pollfd> many;
    pollfd* list = fds;
    if (count > std::size(fds)) {
        many.resize(count);
        list = many.data();
    }
    nfds_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        if (entries[i].fd < 0)
            continue;
        list[used].fd = entries[i].fd;
        list[used].events = static_cast<short>(POLLIN | (entries[i].wantWrite ? POLLOUT : 0));
        list[used].revents = 0;
        ++used;
    }
    // poll would take a negative timeout as "wait forever"; here it means do not wait.
    if (timeoutMs < 0)
        timeoutMs = 0;
    ::poll(list, used, timeoutMs);
}

int32_t MsUntil(uint64_t deadlineNs, int32_t maxMs) {
    uint64_t now = NowNs();
    // Must come before the subtraction, which is unsigned and would wrap for a deadline in the
    // past.
    if (deadlineNs <= now)
        return 0;
    // With 1,500,000 ns left this gives 2 ms. Rounding down to 1 would wake the caller before the
    // deadline with nothing to do yet.
    uint64_t ms = (deadlineNs - now + 999999) / 1000000;
    return ms > static_cast<uint64_t>(maxMs) ? maxMs : static_cast<int32_t>(ms);
}

std::string ErrnoText(int error) {
    char buffer[128];
    // This is the GNU strerror_r, which may return a fixed string and leave the buffer untouched,
    // so the returned pointer is what counts.
    return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace engine::transport::detail
