#pragma once
// Address texts of network connections: "host:port" and "[v6 address]:port".
// The host is kept as text; resolving it is the transport's job.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct HostPort {
    std::string host;  // without the brackets of an IPv6 literal
    uint16_t port = 0;

    // Null for a malformed text: no colon, an empty host or one with blanks,
    // slashes or stray brackets, a port that is not 1..65535 (0 is allowed
    // with `allowAnyPort`, for listening), an IPv6 literal without brackets,
    // a bracketed host that is not an IPv6 literal, or text after the closing
    // bracket other than ":port".
    static std::optional<HostPort> Parse(std::string_view text, bool allowAnyPort = false);
    // Brackets an IPv6 literal again.
    std::string ToString() const;
    bool IsIpv6Literal() const { return host.find(':') != std::string::npos; }
    bool operator==(const HostPort&) const = default;
};

}  // namespace engine
