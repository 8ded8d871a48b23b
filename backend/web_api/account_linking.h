#pragma once
// Linking an account to the platform's games account ("page=account&act=cg"):
// the device sends the games service's one-time server auth code and the
// platform player id. The code must be a local games-service code that
// proves that player id, issued within the last CODE_MAX_AGE seconds and
// not taken before. Then:
//   - the player id belongs to an account (this one or another): the answer
//     carries that account ("uinfo") and fresh device credentials for it
//     ("reg"), so the device can switch to it;
//   - it belongs to none and this account is a guest: it is linked here;
//   - otherwise the answer is false with the code of why.
// The iOS variant ("page=account&act=cgc") proves the player id with the
// local games bridge's identity signature instead: it must be the player
// key's signature for this app, made within the last CODE_MAX_AGE seconds
// and not sent before (its salt is remembered).
// Safe from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "backend/web/web_route.h"
#include "backend/web_api/accounts.h"

namespace backend {

class AccountLinking {
public:
    static constexpr int64_t CODE_MAX_AGE = 600;
    static constexpr int32_t kNoGoogleConnection = 1101;

    explicit AccountLinking(Accounts& accounts) : accounts_(accounts) {}

    static constexpr std::string_view kAppIdentifier = "org.shooter.client";

    Json Link(const WebRequest& request);
    Json LinkGameCenter(const WebRequest& request);
    // Tests move the clock; unix seconds.
    void SetClock(std::function<int64_t()> now);
    // The player id when the code proves it (and takes the code); empty
    // otherwise. What registration and sign-in ask before linking an id.
    std::string TakeCode(std::string_view code, std::string_view playerId);

private:
    Json LinkProven(const WebRequest& request, const std::string& playerId);
    // True when `nonce` was not seen within the window around `issuedAt`
    // (unix seconds) and is now remembered.
    bool TakeFresh(int64_t issuedAt, const std::string& nonce);

    Accounts& accounts_;
    std::mutex mutex_;
    std::map<std::string, int64_t> usedNonces_;  // nonce to when it can be forgotten
    std::function<int64_t()> now_;
};

}  // namespace backend
