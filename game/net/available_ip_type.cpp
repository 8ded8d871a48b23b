/*
 * Holds one process-wide address family in an atomic, so that threads can set and read it without
 * a lock.
 */
#include "game/net/available_ip_type.h"

#include <atomic>

#include "engine/core/statics.h"

namespace NetworkTypeChecker {
namespace {

std::atomic<IPType> g_type{IPType::None};
engine::StaticReset g_reset("NetworkTypeChecker.AvailableIPType", [] { g_type = IPType::None; });

}  // namespace

IPType AvailableIPType() {
    // Relaxed order covers this value only; it doesn't make other data written before the store
    // visible.
    return g_type.load(std::memory_order_relaxed);
}

void SetAvailableIPType(IPType type) {
    g_type.store(type, std::memory_order_relaxed);
}

}  // namespace NetworkTypeChecker
