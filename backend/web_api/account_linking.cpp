/*
 * Links an account to a platform games id once the device has proved that id. Link and
 * LinkGameCenter differ only in the kind of proof; both pass through TakeFresh, which checks the
 * age and remembers the nonce, and both end in LinkProven. TakeFresh uses the proof up before any
 * linking is tried, so a request that fails later needs a new proof. The remembered nonces live in
 * memory, guarded by the mutex together with the clock.
 */
#include "backend/web_api/account_linking.h"

#include <chrono>

#include "engine/core/log.h"
#include "engine/platform/local_auth_code.h"

namespace backend {
namespace {

int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// An empty function brings back the system clock, because TakeFresh falls back to SystemNow when
// now_ is not set.
void AccountLinking::SetClock(std::function<int64_t()> now) {
    std::lock_guard lock(mutex_);
    now_ = std::move(now);
}

// The checks go from the code itself to its owner and last to its freshness, so a code that fails
// verification or names another player never enters the nonce map.
std::string AccountLinking::TakeCode(std::string_view text, std::string_view playerId) {
    auto code = engine::platform::ParseLocalAuthCode(text);
    if (!code || !engine::platform::VerifyLocalAuthCode(*code) ||
        engine::platform::LocalPlayerId(code->publicKey) != playerId)
        return {};
    if (!TakeFresh(code->issuedAt, engine::platform::LocalAuthCodeNonce(*code)))
        return {};
    return std::string(playerId);
}

bool AccountLinking::TakeFresh(int64_t issuedAt, const std::string& nonce) {
    std::lock_guard lock(mutex_);
    const int64_t now = now_ ? now_() : SystemNow();
    // Allows a clock up to 60 seconds ahead. With now at 10000, issue times from 9400 to 10060
    // pass, while 9399 and 10061 are refused.
    if (issuedAt > now + 60 || now - issuedAt > CODE_MAX_AGE)
        return false;
    // Entries can go once their time has passed, because a proof that old fails the age check
    // anyway. A proof stamped 10060 and taken at 10000 is accepted until 10660, but its nonce
    // stays until 11200, so it cannot be forgotten while still usable.
    std::erase_if(usedNonces_, [now](const auto& used) { return used.second < now; });
    // One-time: a proof seen before proves nothing.
    return usedNonces_.emplace(nonce, now + 2 * CODE_MAX_AGE).second;
}

// The conditions run left to right, so only a verified signature is remembered. Its timestamp is
// divided by 1000 to give the seconds TakeFresh expects, and the "gc:" prefix keeps these keys
// apart from the code nonces in the same map.
Json AccountLinking::LinkGameCenter(const WebRequest& request) {
    const std::string playerId(request.Form("data[playerId]"));
    auto signature = engine::platform::ParseLocalIdentitySignature(
        request.Form("data[pku]"), request.Form("data[sig]"), request.Form("data[slt]"),
        request.Form("data[tst]"));
    // Each signature once: its bytes (not its text, whose case may vary) are
    // the remembered nonce.
    if (!signature ||
        !engine::platform::VerifyLocalIdentitySignature(*signature, playerId, kAppIdentifier) ||
        !TakeFresh(signature->timestamp / 1000,
                   "gc:" + std::string(signature->signature.begin(), signature->signature.end()))) {
        engine::Log::Info("[AccountLinking] user {}: the identity signature proves nothing",
                          request.userId);
        return Envelope(false, request.page, kNoGoogleConnection);
    }
    return LinkProven(request, playerId);
}

Json AccountLinking::Link(const WebRequest& request) {
    const std::string playerId =
        TakeCode(request.Form("data[googleToken]"), request.Form("data[playerId]"));
    if (playerId.empty()) {
        engine::Log::Info("[AccountLinking] user {}: the games-service code proves nothing",
                          request.userId);
        return Envelope(false, request.page, kNoGoogleConnection);
    }
    return LinkProven(request, playerId);
}

// Callers must have proved playerId already; nothing here checks it again.
Json AccountLinking::LinkProven(const WebRequest& request, const std::string& playerId) {
    // The owner may be the requesting account itself, which then also gets a new set of
    // credentials.
    if (auto owner = accounts_.FindByPlayerId(playerId)) {
        auto issued = accounts_.IssueCredentials(owner->userId);
        if (!issued)
            return Envelope(false, request.page, web_code::kSystemError);
        engine::Log::Info("[AccountLinking] user {}: the games account belongs to user {}",
                          request.userId, owner->userId);
        Json answer = Envelope(true, request.page);
        // This answer is where the device gets the clear token; the account store holds only its
        // hash, so it cannot be read back later.
        answer["reg"] = {{"reguid", issued->account.reguid}, {"regtoken", issued->regtoken}};
        // The account store keeps no profile figures yet: a first-level profile.
        answer["uinfo"] = {
            {"u_id", owner->userId}, {"un", owner->name}, {"lvl", 1}, {"vcur", 0}, {"rcur", 0},
            {"isP", false},          {"pE", 0},           {"dN", 0},  {"dT", 0}};
        return answer;
    }
    // Reached only when no account was found for the id, so false here means that this account is
    // unknown or already has a different one.
    if (!accounts_.LinkPlayerId(request.userId, playerId)) {
        engine::Log::Info("[AccountLinking] user {} is linked to another games account",
                          request.userId);
        return Envelope(false, request.page, web_code::kSystemError);
    }
    engine::Log::Info("[AccountLinking] user {} linked to a games account", request.userId);
    return Envelope(true, request.page);
}

}  // namespace backend
