/*
 * Turns an address text into a host and a port, and back, without looking the host up. Parse
 * splits by one of two routes, chosen by whether the text opens with a bracket, then puts both
 * results through the same host and port checks; the first failed check ends it with an empty
 * optional.
 */
#include "engine/core/host_port.h"

#include <charconv>

namespace engine {

std::optional<HostPort> HostPort::Parse(std::string_view text, bool allowAnyPort) {
    std::string_view host;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return std::nullopt;
        // In "[::1]:80" the closing bracket is at 4, so the host is the 3 characters from 1 and
        // the port starts at 6.
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
        if (host.find(':') == std::string_view::npos)
            return std::nullopt;  // "[name]:port"
    } else {
        const size_t colon = text.rfind(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        // More than one colon outside brackets: an IPv6 literal whose port
        // cannot be told apart.
        if (host.find(':') != std::string_view::npos)
            return std::nullopt;
    }
    // Five digits at most keep the value under 100000, so the conversion below cannot overflow.
    if (host.empty() || port.empty() || port.size() > 5)
        return std::nullopt;
    for (char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '[' || c == ']')
            return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // A port such as "80x" converts to 80 but stops early, so the end must be reached too.
    if (ec != std::errc{} || end != port.data() + port.size())
        return std::nullopt;
    if (value > 65535 || (value == 0 && !allowAnyPort))
        return std::nullopt;
    return HostPort{std::string(host), static_cast<uint16_t>(value)};
}

std::string HostPort::ToString() const {
    const std::string portText = std::to_string(port);
    return IsIpv6Literal() ? "[" + host + "]:" + portText : host + ":" + portText;
}

}  // namespace engine
