#pragma once
// The checks every client connect and server listen start with.

#include <optional>
#include <string>
#include <string_view>

#include "engine/transport/detail/socket_address.h"
#include "engine/transport/key_pin.h"
#include "engine/transport/message_link.h"

namespace engine::transport::detail {

struct ConnectTarget {
    SocketAddress remote;
    KeyPin pin;
    UniqueFd fd;  // a fresh socket of the address's family, not connected yet
};

// The parsed and resolved address, the parsed pin and a socket of `type`;
// null with a reason (also while `busy`: a link still connected).
std::optional<ConnectTarget> PrepareConnect(bool busy, std::string_view address,
                                            const ClientSettings& settings, int type,
                                            std::string* error);
// The address to bind for listening ("host:port", port 0 allowed).
std::optional<SocketAddress> PrepareListen(std::string_view address, std::string* error);

// Text for a socket call that failed for an address of `family`.
std::string SocketFailure(std::string_view what, int family, int error);

inline void SetError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

}  // namespace engine::transport::detail
