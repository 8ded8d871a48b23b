#pragma once
// The open web sessions: user id to session key. Sign-in opens them; routes
// that need a session check the query's "kxid"/"kxkey" pair here. Safe from
// any thread (the server answers on several).

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace backend {

class SessionRegistry {
public:
    void Open(uint32_t userId, std::string key);
    void Close(uint32_t userId);
    void Clear();
    // True when the user has an open session with exactly this key.
    bool Check(uint32_t userId, std::string_view key) const;
    size_t Count() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<uint32_t, std::string> keys_;
};

}  // namespace backend
