#pragma once
// Address texts of the transports: "host:port" and "[v6 address]:port".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::transport {

struct HostPort {
    std::string host;  // without the brackets of an IPv6 literal
    uint16_t port = 0;

    // Null for a malformed text: no colon, an empty host, a port that is not
    // 1..65535 (0 is allowed with `allowAnyPort`, for listening), an IPv6
    // literal without brackets, or text after the closing bracket other than
    // ":port".
    static std::optional<HostPort> Parse(std::string_view text, bool allowAnyPort = false);
    // Brackets an IPv6 literal again.
    std::string ToString() const;
    bool IsIpv6Literal() const;
    bool operator==(const HostPort&) const = default;
};

// True when this machine can open an IPv6 socket on its loopback address.
bool Ipv6LoopbackAvailable();

}  // namespace engine::transport
