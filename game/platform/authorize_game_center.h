#pragma once
// The iOS counterpart of the games-service linker (authorize_google.h): it
// proves the player to the web API with the games bridge's identity
// signature, offers the switch to a game profile that owns the bridge's
// player, and unlinks. One persistent component for the whole run.
//
// A failed signature is asked for again after a growing pause, at most
// MAX_SIGNATURE_ATTEMPTS times; only the asked-for result is used and the
// subscription goes with it, so a late or unasked result never sends the
// link again. A refusal, an unreadable or a lost answer and the end of the
// retries raise the error event, so the account button stops waiting.
// Unlinking makes the device a guest, deletes its stored credentials and
// restarts the game, so the session does not go on as the linked profile.
// Neither the signature, the salt nor the answer reaches the log.

#include <any>
#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "game/platform/social_platform_authorizer.h"

class AjaxResult;
namespace engine::platform {
struct GameCenterResult;
struct IdentitySignature;
}  // namespace engine::platform

namespace SocialPlatformAuthorizations {

class AuthorizeGameCenter final : public engine::Component, public ISocialPlatformAuthorizer {
public:
    static constexpr int32_t MAX_SIGNATURE_ATTEMPTS = 4;
    static constexpr float FIRST_RETRY_PAUSE = 0.5f;  // seconds, doubled per retry

    // Made on first use on a persistent object "AuthorizeGameCenter".
    static AuthorizeGameCenter* Instance();

    // [SECTION] ISocialPlatformAuthorizer
    bool IsReadyToUse() const override;
    engine::Event<>& OnCompleteEvent() override { return OnComplete; }
    engine::Event<const std::string&>& OnErrorEvent() override { return OnError; }
    void StartAuthorize() override;
    void Disconnect() override;

    // [SECTION] State, for the menu and tests.
    bool InProgress() const { return _inProgress; }

    void Update() override;

private:
    void OnAuthenticated(const engine::platform::GameCenterResult& result);
    void RequestSignature();
    void OnSignature(const engine::platform::IdentitySignature& signature);
    void Link(const engine::platform::IdentitySignature& signature);
    void OnAnswer(uint64_t attempt, const AjaxResult& result);
    void OnSwitch(const std::any& chosen);
    void OnUnlinkConfirmed();
    void ThrowOk();
    void ThrowError(const std::string& message);

    engine::Event<> OnComplete;
    engine::Event<const std::string&> OnError;
    engine::Subscription _onAuthentication;
    engine::Subscription _onSignature;
    bool _inProgress = false;
    uint64_t _attempt = 0;  // answers of an ended attempt are dropped
    int32_t _signatureAttempts = 0;
    float _retryAt = 0;  // real time of the next signature request; 0 none
};

}  // namespace SocialPlatformAuthorizations
