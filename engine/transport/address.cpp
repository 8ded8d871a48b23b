/*
 * Probes for IPv6 by binding a short-lived UDP socket to the loopback address; port 0 lets the
 * system choose a free port.
 */
#include "engine/transport/address.h"

#include "engine/transport/detail/socket_address.h"

namespace engine::transport {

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
