/*
 * Turns a close reason into display text and picks the QUIC or TLS-over-TCP class behind the
 * shared link and server interfaces, so callers need neither concrete header.
 */
#include "engine/transport/message_link.h"

#include "engine/transport/detail/quic_link.h"
#include "engine/transport/detail/tls_tcp_link.h"

namespace engine::transport {

const char* ToString(CloseReason reason) {
    switch (reason) {
        case CloseReason::None:
            return "none";
        case CloseReason::Local:
            return "closed here";
        case CloseReason::Remote:
            return "closed by the other side";
        case CloseReason::IdleTimeout:
            return "idle time-out";
        case CloseReason::Security:
            return "TLS failure";
        case CloseReason::Unreachable:
            return "unreachable";
        case CloseReason::Failed:
            return "connection failed";
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets a compiler
    // warn when a new reason has no text.
    return "?";
}

std::unique_ptr<ClientLink> MakeClientLink(LinkKind kind) {
    if (kind == LinkKind::Quic)
        return std::make_unique<detail::QuicClientLink>();
    return std::make_unique<detail::TlsTcpClientLink>();
}

std::unique_ptr<MessageServer> MakeServer(LinkKind kind) {
    if (kind == LinkKind::Quic)
        return std::make_unique<detail::QuicServer>();
    return std::make_unique<detail::TlsTcpServer>();
}

}  // namespace engine::transport
