// [SECTION] instance and interface
// [SECTION] linking          sign-in, code, web call, answer, switch
// [SECTION] unlinking
// [SECTION] outcomes         completion, failure, deadline, waiting popup

#include "game/platform/authorize_google.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "engine/device/device.h"
#include "engine/http/form.h"
#include "engine/json/json_read.h"
#include "engine/platform/services.h"
#include "engine/settings/protected_settings.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/configuration.h"
#include "game/foundation/error_info.h"
#include "game/net/ajax.h"
#include "game/net/auth.h"
#include "game/net/auth_android_v2.h"
#include "game/net/web_urls.h"
#include "game/platform/authorize_game_center.h"
#include "game/platform/json_connect_social.h"
#include "game/platform/platform_hooks.h"
#include "game/ui/popup_manager.h"

namespace SocialPlatformAuthorizations {
namespace {

using GameLogic::JSON::JSON_ConnectSocial;

// Looked up afresh on every use, so no step holds on to a service object between callbacks.
engine::platform::GamesService& Games() {
    return engine::platform::Services::Games();
}

// Begin sets the deadline from this clock and Update compares against the same one, so the two
// values can be subtracted and compared directly. Both are seconds since startup.
float RealTime() {
    return static_cast<float>(engine::Time::realtimeSinceStartup());
}

// Keeps the number even when a term is found: code 12 with the term X reads "12 (X)", and without
// a term just "12".
std::string CodeText(int32_t code) {
    const auto name = ErrorInfoHelper::GetLocalizationTerm(code);
    return std::to_string(code) + (name ? " (" + std::string(*name) + ")" : std::string());
}

}  // namespace

// [SECTION] instance and interface

AuthorizeGoogle* AuthorizeGoogle::Instance() {
    return engine::LazyPersistentComponent<AuthorizeGoogle>("AuthorizeGoogle");
}

bool AuthorizeGoogle::IsReadyToUse() const {
    return Games().IsAuthenticated();
}

void AuthorizeGoogle::StartAuthorize() {
    // The server auth code has to be requested here, before Activate and the sign-in, because
    // RequestCode later reads it from the service. Debug logging is on only in Dev builds.
    Games().Configure({.requestServerAuthCode = true,
                       .forceRefresh = false,
                       .requestIdToken = true,
                       .debugLogging = Configuration::BuildType() == BuildType::Dev});
    Games().Activate();
    engine::Log::Info(game::FormatComposite("[AuthorizeGoogle] Authorize time:{0}",
                                            static_cast<float>(engine::Time::time())));
    Begin();
}

// [SECTION] linking

void AuthorizeGoogle::Begin() {
    // Set before any step runs: when the player is already signed in, OnSignedIn is called
    // directly from here, and its Current check would drop the call if the flag were still false.
    _inProgress = true;
    // A new number makes callbacks of earlier attempts stale. If attempt 1 times out and the
    // player retries as attempt 2, a late answer carrying 1 fails Current and changes nothing.
    const uint64_t attempt = ++_attempt;
    // An attempt begun at 100 s gets the deadline 160 s, which covers sign-in, code and web call
    // together; no later step extends it.
    _timeoutThowError = RealTime() + MAX_TIMEOUT;
    ShowWaitPopup();
    AddDebugAction("S1");
    if (Games().IsAuthenticated()) {
        AddDebugAction("S3");
        OnSignedIn(attempt, true);
        return;
    }
    AddDebugAction("S2");
    // The callback holds a Ref instead of a bare this, so a sign-in that finishes after the
    // component is gone finds null and does nothing.
    Games().Authenticate([self = engine::Ref<AuthorizeGoogle>(this), attempt](bool success) {
        if (AuthorizeGoogle* linker = self.Get())
            linker->OnSignedIn(attempt, success);
    });
}

void AuthorizeGoogle::OnSignedIn(uint64_t attempt, bool success) {
    if (!Current(attempt))
        return;
    auto user = Games().LocalUser();
    // A reported success is not enough, since the link needs the local user's id; the message
    // tells the two cases apart.
    if (!success || !user) {
        Fail(debug + (success ? " localUser is null" : " Authentication failed"));
        return;
    }
    engine::Log::Info("[AuthAndroid] Auth on {}", user->displayName);
    RequestCode(attempt);
}

// Uses the code already at hand if there is one and otherwise asks the service for another. Only
// that second path is asynchronous, so only its callback checks the component and the attempt
// again.
void AuthorizeGoogle::RequestCode(uint64_t attempt) {
    std::string code = Games().GetServerAuthCode();
    AddDebugAction("S25");
    if (!code.empty()) {
        Link(attempt, code);
        return;
    }
    AddDebugAction("E9");
    Games().GetAnotherServerAuthCode(
        true, [self = engine::Ref<AuthorizeGoogle>(this), attempt](std::string fresh) {
            AuthorizeGoogle* linker = self.Get();
            if (!linker || !linker->Current(attempt))
                return;
            if (fresh.empty()) {
                linker->AddDebugAction("E10");
                linker->Fail("Google another token is null or empty");
                return;
            }
            linker->Link(attempt, fresh);
        });
}

void AuthorizeGoogle::Link(uint64_t attempt, const std::string& code) {
    // Read again instead of passed on from OnSignedIn, because time may have gone by while a fresh
    // code was fetched and the player may no longer be signed in.
    auto user = Games().LocalUser();
    if (!user) {
        AddDebugAction("E11");
        Fail("Player is null");
        return;
    }
    AddDebugAction("S26");
    engine::http::Form form;
    form.AddField("data[googleToken]", code);
    form.AddField("data[playerId]", user->id);
    auto request = std::make_shared<AjaxRequest>(WebUrls::AUTH_CONNECT_GOOGLE(), std::move(form));
    auto self = engine::Ref<AuthorizeGoogle>(this);
    // Both handlers are attached before Ajax::Request sends the request, so neither outcome can be
    // missed. They carry the attempt number, which OnAnswer and OnLinkFailed check.
    request->OnComplete += [self, attempt](const AjaxResult& result, AjaxRequest&) {
        if (AuthorizeGoogle* linker = self.Get())
            linker->OnAnswer(attempt, result);
    };
    request->OnFail += [self, attempt](const AjaxResult&, AjaxRequest&) {
        if (AuthorizeGoogle* linker = self.Get())
            linker->OnLinkFailed(attempt);
    };
    Ajax::Request(request);
}

void AuthorizeGoogle::OnLinkFailed(uint64_t attempt) {
    if (Current(attempt))
        Fail(debug + " Link request failed");
}

void AuthorizeGoogle::OnAnswer(uint64_t attempt, const AjaxResult& result) {
    if (!Current(attempt))
        return;
    std::optional<JSON_ConnectSocial> answer;
    try {
        // A json::Error leaves the optional empty, so unreadable text ends the attempt through the
        // null check below instead of escaping into the request's callback.
        answer = JSON_ConnectSocial::FromText(result.ToString());
    } catch (const engine::json::Error& e) {
        engine::Log::Error("[AuthorizeGoogle] {}", e.what());
    }
    if (!answer) {
        engine::Log::Error("[AuthorizeGoogle] Response is null");
        Fail(debug + " Response is null");
        return;
    }
    // Tested before the plain result flag, so an answer naming an owning profile leads to the
    // switch, whatever that flag says. The uinfo reads below rely on this check.
    if (answer->OwnedByProfile()) {
        HideWaitPopup();
        // While the offer is open, a new attempt shows no waiting popup over it. OnSwitch sets the
        // flag back, as does the branch without an offer popup.
        isTimeToShowWaitPopup = false;
        if (answer->uinfo->u_id == static_cast<uint32_t>(PlatformHooks::LocalUserID())) {
            engine::Log::Info("[AuthorizeGoogle] The web API returned the same account");
            // The attempt ends before the restart the switch brings.
            Complete();
            OnSwitch(std::any(*answer));
            return;
        }
        // An empty slot means nobody can show the offer. The attempt still ends as completed, with
        // no credentials changed and the flag restored by hand because OnSwitch will not run.
        auto& popup = PlatformHooks::ShowSwitchAccountPopupSlot();
        if (!popup) {
            engine::Log::Error("[AuthorizeGoogle] no switch-account popup to offer the switch");
            isTimeToShowWaitPopup = true;
            Complete();
            return;
        }
        const std::string name = *answer->uinfo->un;
        const int32_t level = answer->uinfo->lvl;
        // Ends the attempt before the offer opens, so the deadline in Update cannot fail it while
        // the player is still deciding.
        Complete();
        popup(
            name, level,
            [self = engine::Ref<AuthorizeGoogle>(this)](const std::any& chosen) {
                if (AuthorizeGoogle* linker = self.Get())
                    linker->OnSwitch(chosen);
            },
            std::any(*answer));
        return;
    }
    if (answer->result) {
        HideWaitPopup();
        // Set before Complete, so subscribers to the completion event already see a linked
        // profile.
        Auth::SetIsGuest(false);
        Complete();
        return;
    }
    Fail(debug + " Link refused, code " + CodeText(answer->code));
}

void AuthorizeGoogle::OnSwitch(const std::any& chosen) {
    isTimeToShowWaitPopup = true;
    // The pointer form of any_cast gives null instead of throwing when the value is empty or of
    // another type. That is how a declined offer arrives: the player is signed out and completion
    // is raised again.
    const auto* answer = std::any_cast<JSON_ConnectSocial>(&chosen);
    if (!answer) {
        SignOutIfActive();
        Complete();
        return;
    }
    ApplySwitch(*answer);
}

void AuthorizeGoogle::ApplySwitch(const JSON_ConnectSocial& answer) {
    AuthAndroidV2* credentials = AuthAndroidV2::Instance();
    credentials->SetRegisterUID(answer.reg->reguid.value_or(std::string()));
    credentials->SetRegisterToken(answer.reg->regtoken);
    // Saved before the restart, which is meant to come up with the new profile's credentials. A
    // missing reguid is stored as an empty string.
    credentials->Save();
    PlatformHooks::RestartGame(false);
}

// [SECTION] unlinking

void AuthorizeGoogle::Disconnect() {
    // Only asks for confirmation; nothing is changed until the popup calls back into
    // OnUnlinkConfirmed.
    auto& popup = PlatformHooks::ShowDisconnectPopupSlot();
    if (!popup) {
        engine::Log::Error("[AuthorizeGoogle] no unlink popup to confirm the unlink");
        return;
    }
    popup([self = engine::Ref<AuthorizeGoogle>(this)] {
        if (AuthorizeGoogle* linker = self.Get())
            linker->OnUnlinkConfirmed();
    });
}

void AuthorizeGoogle::OnUnlinkConfirmed() {
    HideWaitPopup();
    Auth::SetIsGuest(true);
    AuthAndroidV2::Instance()->Clear();
    // A guest device keeps no credentials at all: the keys go, not only
    // their values.
    for (std::string_view key :
         {AuthBase::REG_UID_KEY, AuthBase::REG_TOKEN_KEY, AuthBase::REG_PLAYER_ID_KEY})
        engine::ProtectedSettings::DeleteKey(key);
    // The deletions are saved before sign-out and restart, so the restarted game does not find the
    // old keys.
    engine::ProtectedSettings::Save();
    SignOutIfActive();
    PlatformHooks::RestartGame(false);
}

// [SECTION] outcomes

void AuthorizeGoogle::Update() {
    // Runs every frame, so the idle case leaves first. A deadline of 0 means none is set.
    if (!_inProgress || _timeoutThowError <= 0 || RealTime() < _timeoutThowError)
        return;
    engine::Log::Info(game::FormatComposite("Now:{0} timeout:{1}", RealTime(), _timeoutThowError));
    _timeoutThowError = 0;
    Fail(debug + " Timeout");
}

// State is reset before the event is raised, here and in Fail. A subscriber may call
// StartAuthorize from its handler, and resetting afterwards would wipe out the attempt it had just
// begun.
void AuthorizeGoogle::Complete() {
    _inProgress = false;
    HideWaitPopup();
    _timeoutThowError = 0;
    if (!OnComplete.Empty())
        OnComplete();
}

void AuthorizeGoogle::Fail(const std::string& message) {
    engine::Log::Warning("[AuthorizeGoogle] ThrowError message: {}", message);
    _inProgress = false;
    HideWaitPopup();
    _timeoutThowError = 0;
    if (!OnError.Empty())
        OnError(message);
}

void AuthorizeGoogle::AddDebugAction(std::string_view action) {
    debug += action;
    debug += '|';
    engine::Log::Info("[AuthorizeGoogle] AddDebugAction: {}", action);
}

void AuthorizeGoogle::ShowWaitPopup() {
    if (_waitingPopup || !isTimeToShowWaitPopup)
        return;
    if (auto* manager = GameUI::PopupManager::Instance())
        _waitingPopup = manager->ShowWaitPopup(PopupType::WaitingPopup);
}

// The popup may already have been destroyed elsewhere, in which case Get gives null. The reference
// is reset either way, so ShowWaitPopup can open a new one.
void AuthorizeGoogle::HideWaitPopup() {
    if (GameUI::PopupInfo* popup = _waitingPopup.Get()) {
        if (auto* manager = GameUI::PopupManager::InstanceIfExists())
            manager->DestroyPopup(popup);
    }
    _waitingPopup.Reset();
}

void AuthorizeGoogle::SignOutIfActive() {
    if (Games().IsActivePlatform())
        Games().SignOut();
}

}  // namespace SocialPlatformAuthorizations

// Every platform other than iOS gets the Google linker.
SocialPlatformAuthorizations::ISocialPlatformAuthorizer* AuthorizerByButtonFactory::Get() {
    if (engine::Device::GetPlatform() == engine::Platform::iOS)
        return SocialPlatformAuthorizations::AuthorizeGameCenter::Instance();
    return SocialPlatformAuthorizations::AuthorizeGoogle::Instance();
}
