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

void AccountLinking::SetClock(std::function<int64_t()> now) {
    std::lock_guard lock(mutex_);
    now_ = std::move(now);
}

std::string AccountLinking::TakeCode(std::string_view text, std::string_view playerId) {
    auto code = engine::platform::ParseLocalAuthCode(text);
    if (!code || !engine::platform::VerifyLocalAuthCode(*code) ||
        engine::platform::LocalPlayerId(code->publicKey) != playerId)
        return {};
    std::lock_guard lock(mutex_);
    const int64_t now = now_ ? now_() : SystemNow();
    if (code->issuedAt > now + 60 || now - code->issuedAt > CODE_MAX_AGE)
        return {};
    std::erase_if(usedNonces_, [now](const auto& used) { return used.second < now; });
    // One-time: a code seen before proves nothing.
    if (!usedNonces_.emplace(engine::platform::LocalAuthCodeNonce(*code), now + 2 * CODE_MAX_AGE)
             .second)
        return {};
    return std::string(playerId);
}

Json AccountLinking::Link(const WebRequest& request) {
    const std::string playerId =
        TakeCode(request.Form("data[googleToken]"), request.Form("data[playerId]"));
    if (playerId.empty()) {
        engine::Log::Info("[AccountLinking] user {}: the games-service code proves nothing",
                          request.userId);
        return Envelope(false, request.page, kNoGoogleConnection);
    }
    if (auto owner = accounts_.FindByPlayerId(playerId)) {
        auto issued = accounts_.IssueCredentials(owner->userId);
        if (!issued)
            return Envelope(false, request.page, web_code::kSystemError);
        engine::Log::Info("[AccountLinking] user {}: the games account belongs to user {}",
                          request.userId, owner->userId);
        Json answer = Envelope(true, request.page);
        answer["reg"] = {{"reguid", issued->account.reguid}, {"regtoken", issued->regtoken}};
        // The account store keeps no profile figures yet: a first-level profile.
        answer["uinfo"] = {
            {"u_id", owner->userId}, {"un", owner->name}, {"lvl", 1}, {"vcur", 0}, {"rcur", 0},
            {"isP", false},          {"pE", 0},           {"dN", 0},  {"dT", 0}};
        return answer;
    }
    if (!accounts_.LinkPlayerId(request.userId, playerId)) {
        engine::Log::Info("[AccountLinking] user {} is linked to another games account",
                          request.userId);
        return Envelope(false, request.page, web_code::kSystemError);
    }
    engine::Log::Info("[AccountLinking] user {} linked to a games account", request.userId);
    return Envelope(true, request.page);
}

}  // namespace backend
