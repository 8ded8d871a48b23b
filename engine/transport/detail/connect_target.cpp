/*
 * Does the setup that comes before a client connects or a server accepts. PrepareConnect yields
 * address, pin and unconnected socket; OpenServerSocket builds on PrepareListen and yields
 * credentials with a bound socket. Each step returns empty at the first failure, with the reason
 * in `error`, and UniqueFd closes a socket already opened.
 */
#include "engine/transport/detail/connect_target.h"

#include <cerrno>

#include "engine/transport/address.h"
#include "engine/transport/detail/connection_link.h"

namespace engine::transport::detail {

// The socket comes last, so a bad address or pin fails before a descriptor is opened.
std::optional<ConnectTarget> PrepareConnect(bool busy, std::string_view address,
                                            const ClientSettings& settings, int type,
                                            std::string* error) {
    if (busy) {
        SetError(error, "already connected");
        return std::nullopt;
    }
    auto host = HostPort::Parse(address);
    if (!host) {
        SetError(error, "malformed address: " + std::string(address));
        return std::nullopt;
    }
    auto remote = ResolveHost(*host, error);
    if (!remote)
        return std::nullopt;
    // There is no fallback without a pin: a key text that does not parse ends the connect here.
    auto pin = KeyPin::FromHex(settings.pinnedKeyHex);
    if (!pin) {
        SetError(error, "no valid pinned server key");
        return std::nullopt;
    }
    UniqueFd fd = OpenSocket(remote->family(), type);
    if (!fd) {
        SetError(error, SocketFailure(type == SOCK_STREAM ? "TCP socket" : "UDP socket",
                                      remote->family(), errno));
        return std::nullopt;
    }
    return ConnectTarget{*remote, std::move(*pin), std::move(fd)};
}

std::optional<SocketAddress> PrepareListen(std::string_view address, std::string* error) {
    auto host = HostPort::Parse(address, true);
    if (!host) {
        SetError(error, "malformed address: " + std::string(address));
        return std::nullopt;
    }
    return ResolveHost(*host, error);
}

// Takes the error code as a value because building the text could change errno. The IPv6 hint is
// added for three codes only; a port in use, for example, gets the plain text.
std::string SocketFailure(std::string_view what, int family, int error) {
    std::string text = std::string(what) + ": " + ErrnoText(error);
    if (family == AF_INET6 &&
        (error == EAFNOSUPPORT || error == EADDRNOTAVAIL || error == ENETUNREACH))
        text += " (no IPv6 on this machine?)";
    return text;
}

std::optional<ServerSocket> OpenServerSocket(std::string_view address,
                                             const ServerSettings& settings, int type,
                                             std::string* error) {
    auto local = PrepareListen(address, error);
    if (!local)
        return std::nullopt;
    ServerSocket socket;
    // Loaded before the socket exists, so bad credentials never leave a port bound.
    socket.credentials =
        TlsCredentials::ForServer(settings.certificatePem, settings.privateKeyPem, error);
    if (!socket.credentials)
        return std::nullopt;
    bool stream = type == SOCK_STREAM;
    const char* kind = stream ? "TCP" : "UDP";
    socket.fd = OpenSocket(local->family(), type);
    if (!socket.fd) {
        SetError(error, SocketFailure(std::string(kind) + " socket", local->family(), errno));
        return std::nullopt;
    }
    int on = 1;
    // Must precede bind. It lets a restarted TCP server take its port again while old connections
    // linger in TIME_WAIT.
    if (stream)
        ::setsockopt(socket.fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Datagram sockets skip listen, and a failed bind skips it too, so errno belongs to the call
    // that failed.
    if (::bind(socket.fd.get(), local->sockaddr(), local->length) != 0 ||
        (stream && ::listen(socket.fd.get(), 128) != 0)) {
        SetError(error, SocketFailure(std::string(kind) + " listen on " + local->ToString(),
                                      local->family(), errno));
        return std::nullopt;
    }
    // Asked for after bind because a requested port 0 is replaced by the system's choice, which
    // `local` must report.
    auto bound = SocketAddress::LocalOf(socket.fd.get());
    if (!bound) {
        SetError(error, "no local address");
        return std::nullopt;
    }
    socket.local = *bound;
    return socket;
}

}  // namespace engine::transport::detail
