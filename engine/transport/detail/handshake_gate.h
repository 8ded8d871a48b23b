#pragma once
// Which new QUIC clients get a connection (and a TLS handshake, the costly
// part: a signature each) right away. Every Initial packet would otherwise
// make one, and Initials cost a sender nothing, not even its own address.
//
//   - While few handshakes are in progress, a client is admitted at once.
//   - Once unvalidated ones pile up, a client without an address-validation
//     token gets a Retry instead (stateless; a real client comes back with
//     the token in one round trip, a forged or one-shot sender never does).
//   - However validated, one address has only so many handshakes in progress;
//     further Initials from it are dropped (its client sends them again).

#include <cstddef>
#include <string>
#include <unordered_map>

#include "engine/transport/detail/socket_address.h"

namespace engine::transport::detail {

class HandshakeGate {
public:
    enum class Verdict { Admit, Retry, Drop };

    static constexpr size_t kRetryAbove = 16;     // unvalidated handshakes in progress
    static constexpr size_t kMaxPerAddress = 32;  // handshakes in progress per address

    // The counts start again from the handshakes still in progress.
    void Clear();
    // One handshake in progress from `from` (counted again after Clear).
    void Count(const SocketAddress& from, bool validated);
    Verdict Decide(const SocketAddress& from, bool validated) const;

    size_t unvalidated() const { return unvalidated_; }

private:
    static std::string Key(const SocketAddress& address);  // the host, not the port

    size_t unvalidated_ = 0;
    std::unordered_map<std::string, size_t> perAddress_;
};

}  // namespace engine::transport::detail
