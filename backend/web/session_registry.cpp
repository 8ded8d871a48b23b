/*
 * Maps each user id to one session key under a mutex, so opening a session again replaces the
 * earlier key and ends its use.
 */
#include "backend/web/session_registry.h"

#include <openssl/crypto.h>

namespace backend {

void SessionRegistry::Open(uint32_t userId, std::string key) {
    std::lock_guard lock(mutex_);
    keys_[userId] = std::move(key);
}

void SessionRegistry::Close(uint32_t userId) {
    std::lock_guard lock(mutex_);
    keys_.erase(userId);
}

void SessionRegistry::Clear() {
    std::lock_guard lock(mutex_);
    keys_.clear();
}

bool SessionRegistry::Check(uint32_t userId, std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = keys_.find(userId);
    // An empty stored key matches nothing, and the lengths must agree first because CRYPTO_memcmp
    // reads key.size() bytes from both sides.
    if (it == keys_.end() || it->second.empty() || it->second.size() != key.size())
        return false;
    // Constant time, so answer timing does not reveal how much of a key matched.
    return CRYPTO_memcmp(it->second.data(), key.data(), key.size()) == 0;
}

size_t SessionRegistry::Count() const {
    std::lock_guard lock(mutex_);
    return keys_.size();
}

}  // namespace backend
