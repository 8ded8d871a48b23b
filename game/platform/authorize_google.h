#pragma once
// Links the game profile to the platform's games account (and unlinks it),
// one persistent component for the whole run, game restarts included.
//
// Linking signs the player in to the games service, gets a one-time server
// auth code and sends it with the platform player id to the web API, which
// either links the account to the current profile, or answers that it
// belongs to a game profile. For another profile the player is offered a
// switch (that profile's device credentials are stored and the game
// restarts into it); for the current one the credentials are stored and the
// game restarts at once. Unlinking makes the device a guest again, deletes
// its stored credentials and restarts the game.
//
// Every attempt ends with the completion or the error event, before any
// restart; a false, unreadable or failed answer ends it at once with what
// went wrong, and only an attempt nothing answers waits out MAX_TIMEOUT.
// The switch path raises the completion event twice: when the offer opens
// and, if the player declines, again. The step trail (codes, each followed
// by "|") goes in front of error texts and never holds a credential:
//   S1 begun, S2 sign-in asked, S3 already signed in, S25 code asked,
//   E9 empty code, fresh one asked, E10 fresh one empty too,
//   S26 a local user to link, E11 none.

#include <any>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/platform/social_platform_authorizer.h"

class AjaxRequest;
class AjaxResult;
namespace GameUI {
class PopupInfo;
}
namespace GameLogic::JSON {
class JSON_ConnectSocial;
}

namespace SocialPlatformAuthorizations {

class AuthorizeGoogle final : public engine::Component, public ISocialPlatformAuthorizer {
public:
    static constexpr float MAX_TIMEOUT = 60.0f;

    // Made on first use on a persistent object "AuthorizeGoogle".
    static AuthorizeGoogle* Instance();

    // [SECTION] ISocialPlatformAuthorizer
    bool IsReadyToUse() const override;
    engine::Event<>& OnCompleteEvent() override { return OnComplete; }
    engine::Event<const std::string&>& OnErrorEvent() override { return OnError; }
    void StartAuthorize() override;
    void Disconnect() override;

    // [SECTION] State, for the menu and tests.
    bool InProgress() const { return _inProgress; }
    bool IsTimeToShowWaitPopup() const { return isTimeToShowWaitPopup; }
    const std::string& GetDebugAction() const { return debug; }
    // The switch offer was closed without an answer (by the system): the
    // next attempt shows its waiting popup again.
    void OnSwitchOfferDropped() { isTimeToShowWaitPopup = true; }

    void Update() override;

private:
    // [SECTION] Steps of an attempt.
    void Begin();
    void OnSignedIn(uint64_t attempt, bool success);
    void RequestCode(uint64_t attempt);
    void Link(uint64_t attempt, const std::string& code);
    void OnAnswer(uint64_t attempt, const AjaxResult& result);
    void OnLinkFailed(uint64_t attempt);
    void OnSwitch(const std::any& answer);
    void ApplySwitch(const GameLogic::JSON::JSON_ConnectSocial& answer);
    void OnUnlinkConfirmed();

    // [SECTION] Outcomes.
    bool Current(uint64_t attempt) const { return _inProgress && attempt == _attempt; }
    void Complete();
    void Fail(const std::string& message);
    void AddDebugAction(std::string_view action);
    void ShowWaitPopup();
    void HideWaitPopup();
    void SignOutIfActive();

    engine::Event<> OnComplete;
    engine::Event<const std::string&> OnError;
    engine::Ref<GameUI::PopupInfo> _waitingPopup;
    bool _inProgress = false;
    uint64_t _attempt = 0;  // answers of an ended attempt are dropped
    std::string debug;
    float _timeoutThowError = 0;
    bool isTimeToShowWaitPopup = true;
};

}  // namespace SocialPlatformAuthorizations
