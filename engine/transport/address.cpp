#include "engine/transport/address.h"

#include <charconv>

#include "engine/transport/detail/socket_address.h"

namespace engine::transport {

std::optional<HostPort> HostPort::Parse(std::string_view text, bool allowAnyPort) {
    std::string_view host;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return std::nullopt;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
        if (host.find(':') == std::string_view::npos)
            return std::nullopt;  // "[name]:port"
    } else {
        size_t colon = text.rfind(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        // More than one colon outside brackets is an unbracketed IPv6 literal.
        if (host.find(':') != std::string_view::npos)
            return std::nullopt;
    }
    if (host.empty() || port.empty() || port.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc{} || end != port.data() + port.size())
        return std::nullopt;
    if (value > 65535 || (value == 0 && !allowAnyPort))
        return std::nullopt;
    return HostPort{std::string(host), static_cast<uint16_t>(value)};
}

bool HostPort::IsIpv6Literal() const {
    return host.find(':') != std::string::npos;
}

std::string HostPort::ToString() const {
    std::string port_text = std::to_string(port);
    return IsIpv6Literal() ? "[" + host + "]:" + port_text : host + ":" + port_text;
}

bool Ipv6LoopbackAvailable() {
    auto address = detail::ResolveHost(HostPort{"::1", 0}, nullptr);
    if (!address)
        return false;
    detail::UniqueFd fd = detail::OpenSocket(AF_INET6, SOCK_DGRAM);
    if (!fd)
        return false;
    return ::bind(fd.get(), address->sockaddr(), address->length) == 0;
}

}  // namespace engine::transport
