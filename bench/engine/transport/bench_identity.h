#pragma once
// The server key the transport benchmarks share: one per process, made on
// first use.

#include <stdexcept>

#include "engine/transport/server_identity.h"

namespace bench {

inline const engine::transport::ServerIdentity& Identity() {
    static const engine::transport::ServerIdentity identity = [] {
        auto generated = engine::transport::GenerateServerIdentity();
        if (!generated)
            throw std::runtime_error("no identity");
        return *generated;
    }();
    return identity;
}

}  // namespace bench
