#include "engine/transport/detail/connect_target.h"

#include <cerrno>

#include "engine/transport/address.h"

namespace engine::transport::detail {

std::optional<ConnectTarget> PrepareConnect(std::string_view address,
                                            const ClientSettings& settings, std::string* error) {
    auto host = HostPort::Parse(address);
    if (!host) {
        SetError(error, "malformed address: " + std::string(address));
        return std::nullopt;
    }
    auto remote = ResolveHost(*host, error);
    if (!remote) return std::nullopt;
    auto pin = KeyPin::FromHex(settings.pinnedKeyHex);
    if (!pin) {
        SetError(error, "no valid pinned server key");
        return std::nullopt;
    }
    return ConnectTarget{*remote, std::move(*pin)};
}

std::optional<SocketAddress> PrepareListen(std::string_view address, std::string* error) {
    auto host = HostPort::Parse(address, true);
    if (!host) {
        SetError(error, "malformed address: " + std::string(address));
        return std::nullopt;
    }
    return ResolveHost(*host, error);
}

std::string SocketFailure(std::string_view what, int family, int error) {
    std::string text = std::string(what) + ": " + ErrnoText(error);
    if (family == AF_INET6 &&
        (error == EAFNOSUPPORT || error == EADDRNOTAVAIL || error == ENETUNREACH))
        text += " (no IPv6 on this machine?)";
    return text;
}

}  // namespace engine::transport::detail
