/*
 * Keeps two tallies of handshakes in progress, one of unvalidated clients and one per host
 * address, and turns them into a verdict on a new client. Clear and Count rebuild the tallies;
 * Decide only reads them.
 */
#include "engine/transport/detail/handshake_gate.h"

namespace engine::transport::detail {

std::string HandshakeGate::Key(const SocketAddress& address) {
    if (address.family() == AF_INET) {
        auto* v4 = reinterpret_cast<const sockaddr_in*>(&address.storage);
        return std::string(reinterpret_cast<const char*>(&v4->sin_addr), sizeof v4->sin_addr);
    }
    if (address.family() == AF_INET6) {
        auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address.storage);
        return std::string(reinterpret_cast<const char*>(&v6->sin6_addr), sizeof v6->sin6_addr);
    }
    return {};
}

void HandshakeGate::Clear() {
    unvalidated_ = 0;
    perAddress_.clear();
}

void HandshakeGate::Count(const SocketAddress& from, bool validated) {
    if (!validated)
        ++unvalidated_;
    ++perAddress_[Key(from)];
}

HandshakeGate::Verdict HandshakeGate::Decide(const SocketAddress& from, bool validated) const {
    auto it = perAddress_.find(Key(from));
    // The address limit comes first, so a validated client meets it too: with 32 counted, the next
    // is dropped, token or not.
    if (it != perAddress_.end() && it->second >= kMaxPerAddress)
        return Verdict::Drop;
    if (!validated && unvalidated_ >= kRetryAbove)
        return Verdict::Retry;
    return Verdict::Admit;
}

}  // namespace engine::transport::detail
