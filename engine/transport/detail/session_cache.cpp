/*
 * Holds TLS session data in memory between connections. A client builds a key with KeyFor, takes
 * out what is stored under it before a handshake, and puts back what the new session brings. One
 * mutex guards the map and the counter that dates entries, so threads may share the cache.
 */
#include "engine/transport/detail/session_cache.h"

#include <algorithm>

#include "engine/core/statics.h"

namespace engine::transport::detail {

SessionCache& SessionCache::Shared() {
    static SessionCache cache;
    static StaticReset reset("engine.transport.SessionCache", [] { cache.Clear(); });
    return cache;
}

std::string SessionCache::KeyFor(std::string_view address, std::string_view alpn,
                                 const KeyPin& pin) {
    std::string key;
    key.append(address).append("|").append(alpn).append("|");
    key.append(pin.form() == KeyPin::Form::Pkcs1 ? "pkcs1:" : "spki:");
    key.append(ToUpperHex(pin.der()));
    return key;
}

std::optional<std::vector<uint8_t>> SessionCache::Take(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end())
        return std::nullopt;
    std::vector<uint8_t> session = std::move(it->second.session);
    entries_.erase(it);
    return session;
}

void SessionCache::Put(const std::string& key, std::vector<uint8_t> session) {
    std::lock_guard lock(mutex_);
    // Replacing an existing key does not grow the map, so it evicts nothing even at kMaxEntries.
    if (!entries_.contains(key) && entries_.size() >= kMaxEntries) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
            return a.second.order < b.second.order;
        });
        entries_.erase(oldest);
    }
    // A replaced entry gets a new number as well and becomes the newest. With orders 3, 7 and 9
    // stored, a full cache drops 3.
    entries_[key] = Entry{std::move(session), next_++};
}

void SessionCache::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

size_t SessionCache::Size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace engine::transport::detail
