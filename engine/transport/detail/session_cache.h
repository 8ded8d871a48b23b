#pragma once
// TLS sessions a client may resume: each resumption skips the server's
// signature and the certificate check, the bulk of a handshake's cost. A
// ticket comes only from a session whose server passed the pin check (or
// resumed one that did), so the key includes the pin, and each is used once:
// the resumed session brings the next.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/transport/key_pin.h"

namespace engine::transport::detail {

class SessionCache {
public:
    static constexpr size_t kMaxEntries = 64;

    // The one cache of the process, emptied with the engine's statics.
    static SessionCache& Shared();

    static std::string KeyFor(std::string_view address, std::string_view alpn, const KeyPin& pin);

    // The session stored for `key`, removed from the cache.
    std::optional<std::vector<uint8_t>> Take(const std::string& key);
    // Replaces what `key` held; the oldest entry goes when the cache is full.
    void Put(const std::string& key, std::vector<uint8_t> session);
    void Clear();
    size_t Size() const;

private:
    struct Entry {
        std::vector<uint8_t> session;
        uint64_t order = 0;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    uint64_t next_ = 0;
};

}  // namespace engine::transport::detail
