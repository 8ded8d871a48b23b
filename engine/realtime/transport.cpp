/*
 * Keeps one shared transport per kind in a process-wide table, under a mutex so that setting,
 * getting and resetting may happen on different threads.
 */
#include "engine/realtime/transport.h"

#include <array>
#include <charconv>
#include <mutex>

#include "engine/core/statics.h"

namespace engine::realtime {

namespace {
struct Registry {
    std::mutex mutex;
    std::array<std::shared_ptr<Transport>, 2> byKind;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

engine::StaticReset resetTransports{"engine::realtime::Transports", [] {
                                        auto& r = TheRegistry();
                                        std::lock_guard lock(r.mutex);
                                        r.byKind = {};
                                    }};
}  // namespace

void Transports::Set(TransportKind kind, std::shared_ptr<Transport> transport) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The mask keeps the index within the two slots: Udp is 0, Tcp is 1.
    r.byKind[static_cast<size_t>(kind) & 1] = std::move(transport);
}

std::shared_ptr<Transport> Transports::Get(TransportKind kind) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Returns a shared copy, so the caller's transport stays alive if Set replaces it meanwhile.
    return r.byKind[static_cast<size_t>(kind) & 1];
}

}  // namespace engine::realtime
