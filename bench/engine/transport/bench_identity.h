#pragma once
// The server keys the transport benchmarks share: one of each kind per
// process, made on first use. Ed25519 is the realtime servers' kind.

#include <stdexcept>

#include "engine/transport/server_identity.h"

namespace bench {

inline const engine::transport::ServerIdentity& Identity(
    engine::transport::KeyKind kind = engine::transport::KeyKind::Ed25519) {
    auto make = [](engine::transport::KeyKind k) {
        auto generated = engine::transport::GenerateServerIdentity(k);
        if (!generated)
            throw std::runtime_error("no identity");
        return *generated;
    };
    static const engine::transport::ServerIdentity rsa = make(engine::transport::KeyKind::Rsa2048);
    static const engine::transport::ServerIdentity ed = make(engine::transport::KeyKind::Ed25519);
    return kind == engine::transport::KeyKind::Rsa2048 ? rsa : ed;
}

}  // namespace bench
