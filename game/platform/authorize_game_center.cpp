// [SECTION] instance and interface
// [SECTION] linking          sign-in, signature with retries, web call, answer, switch
// [SECTION] unlinking
// [SECTION] outcomes

#include "game/platform/authorize_game_center.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "engine/device/device.h"
#include "engine/http/form.h"
#include "engine/json/json_read.h"
#include "engine/localization/localization.h"
#include "engine/platform/services.h"
#include "engine/settings/protected_settings.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/ajax.h"
#include "game/net/auth.h"
#include "game/net/auth_ios.h"
#include "game/net/web_urls.h"
#include "game/platform/auth_iosd_helper.h"
#include "game/platform/json_connect_social.h"
#include "game/platform/platform_hooks.h"

namespace SocialPlatformAuthorizations {
namespace {

using GameLogic::JSON::JSON_ConnectSocial;

engine::platform::GameCenter& Bridge() {
    return engine::platform::Services::GameCenterBridge();
}

float RealTime() {
    return static_cast<float>(engine::Time::realtimeSinceStartup());
}

std::string ErrorText(const engine::platform::GameCenterResult& result) {
    return result.error ? result.error->message : std::string("null");
}

void ShowMessage(std::string_view title, std::string_view text) {
    Bridge().ShowMessage(engine::Localization::GetText(title), engine::Localization::GetText(text));
}

}  // namespace

// [SECTION] instance and interface

AuthorizeGameCenter* AuthorizeGameCenter::Instance() {
    return engine::LazyPersistentComponent<AuthorizeGameCenter>("AuthorizeGameCenter");
}

// Both conditions are needed: the bridge may have been started without a player being signed in.
bool AuthorizeGameCenter::IsReadyToUse() const {
    return Bridge().IsInitialized() && Bridge().IsPlayerAuthenticated();
}

void AuthorizeGameCenter::StartAuthorize() {
    engine::Log::Info("[AuthorizeGameCenter.StartAuthorize()]");
    // The new number makes web answers to earlier attempts stale: OnAnswer and the failure handler
    // compare it with the number they were sent under.
    ++_attempt;
    _signatureAttempts = 0;
    _retryAt = 0;
    if (Bridge().IsInitialized()) {
        // An initialized bridge is not started again, so no sign-in answer would be waited for
        // here. The player is told and the attempt ends before it is marked as in progress.
        if (!Bridge().IsPlayerAuthenticated()) {
            ShowMessage("IOSNativePopups/CANT_LOGIN_TO_GC_TITLE",
                        "IOSNativePopups/CANT_LOGIN_TO_GC_DESC");
            ThrowError("The local player is not signed in");
            return;
        }
        engine::Log::Info(
            "[AuthorizeGameCenter.StartAuthorize()] Is already initialized. Try to retrieve "
            "signature");
        _inProgress = true;
        RequestSignature();
        return;
    }
    _inProgress = true;
    // Subscribed before Init, so an answer given during the call still arrives.
    _onAuthentication = Bridge().AuthenticationFinished.Subscribe(
        engine::Bind(this, &AuthorizeGameCenter::OnAuthenticated));
    Bridge().Init();
}

// [SECTION] linking

void AuthorizeGameCenter::OnAuthenticated(const engine::platform::GameCenterResult& result) {
    _onAuthentication.Reset();
    // The attempt may have ended while the bridge was working; a late sign-in must not start a
    // signature request.
    if (!_inProgress)
        return;
    if (!result.success) {
        engine::Log::Warning("[AuthorizeGameCenter.OnAuthenticated(...)] {}", ErrorText(result));
        ThrowError("Authentication failed");
        return;
    }
    RequestSignature();
}

void AuthorizeGameCenter::RequestSignature() {
    ++_signatureAttempts;
    // Clearing the retry time stops Update from sending another request on the next frame while
    // this one is awaited.
    _retryAt = 0;
    _onSignature = Bridge().SignatureRetrieved.Subscribe(
        engine::Bind(this, &AuthorizeGameCenter::OnSignature));
    Bridge().RetrieveIdentitySignature();
}

void AuthorizeGameCenter::OnSignature(const engine::platform::IdentitySignature& signature) {
    // One result per request: a later one must not send the link again.
    _onSignature.Reset();
    if (!_inProgress)
        return;
    if (signature.result.success) {
        Link(signature);
        return;
    }
    engine::Log::Warning("[AuthorizeGameCenter.OnSignature(...)] attempt {} of {}: {}",
                         _signatureAttempts, MAX_SIGNATURE_ATTEMPTS, ErrorText(signature.result));
    if (_signatureAttempts >= MAX_SIGNATURE_ATTEMPTS) {
        ThrowError("Cannot get signature");
        return;
    }
    // The pause doubles with each failure: the shift gives 1, 2 and 4 after the first, second and
    // third attempts, each multiplied by FIRST_RETRY_PAUSE. The counter is at least 1 here because
    // RequestSignature raised it, so the shift is never negative.
    _retryAt = RealTime() + FIRST_RETRY_PAUSE * static_cast<float>(1 << (_signatureAttempts - 1));
}

// Sends the device id, the player id and the signature parts to the web API. The handlers hold a
// weak reference and the attempt number, so an answer that outlives this object or its attempt
// changes nothing.
void AuthorizeGameCenter::Link(const engine::platform::IdentitySignature& signature) {
    engine::http::Form form;
    form.AddField("data[did]", engine::Device::UniqueIdentifier());
    form.AddField("data[playerId]", Bridge().PlayerId());
    // An absent part goes as an empty field, which the web API refuses.
    form.AddField("data[sig]", IdentityHex(signature.signature));
    form.AddField("data[slt]", IdentityHex(signature.salt));
    form.AddField("data[pku]", signature.publicKeyUrl);
    // A timestamp of 0 counts as absent and goes as an empty field, not as "0".
    form.AddField("data[tst]",
                  signature.timestamp != 0 ? std::to_string(signature.timestamp) : std::string());
    auto request =
        std::make_shared<AjaxRequest>(WebUrls::AUTH_CONNECT_GAME_CENTER(), std::move(form));
    auto self = engine::Ref<AuthorizeGameCenter>(this);
    const uint64_t attempt = _attempt;
    request->OnComplete += [self, attempt](const AjaxResult& result, AjaxRequest&) {
        if (AuthorizeGameCenter* linker = self.Get())
            linker->OnAnswer(attempt, result);
    };
    request->OnFail += [self, attempt](const AjaxResult&, AjaxRequest&) {
        AuthorizeGameCenter* linker = self.Get();
        // A failed request does not pass through OnAnswer, so the same two staleness tests are
        // made here.
        if (linker && linker->_inProgress && attempt == linker->_attempt)
            linker->ThrowError("Link request failed");
    };
    Ajax::Request(request);
}

void AuthorizeGameCenter::OnAnswer(uint64_t attempt, const AjaxResult& result) {
    // Guards the whole answer: without it, a late reply could raise a second outcome or mark the
    // session as linked after the attempt had failed.
    if (!_inProgress || attempt != _attempt)
        return;
    std::optional<JSON_ConnectSocial> answer;
    // A parse error is swallowed on purpose: the answer stays empty and takes the same path as a
    // missing one.
    try {
        answer = JSON_ConnectSocial::FromText(result.ToString());
    } catch (const engine::json::Error&) {
    }
    if (!answer) {
        // Neither the answer (it may carry credentials) nor the signed-in
        // address (it carries the user's key) goes into the report.
        ExceptionAnalytic::Instance()->AddException(
            "[AuthorizeGameCenter.OnConnect(...)] Error! Response is null! result={0}, "
            "request.Url={1}",
            fmt::format("<{} characters>", result.ToString().size()),
            std::string_view("page=account&act=cgc"));
        ThrowError("Response is null");
        return;
    }
    // Tested before the result flag, so an account owned by another profile leads to the switch
    // offer whatever the flag says. The lines below read uinfo and un without a test of their own
    // and rely on OwnedByProfile to vouch for them.
    if (answer->OwnedByProfile()) {
        engine::Log::Info(
            "[AuthorizeGameCenter.OnConnect(...)] We have game account on this game center "
            "account. un={0}, lvl={1}",
            *answer->uinfo->un, answer->uinfo->lvl);
        auto& popup = PlatformHooks::ShowSwitchAccountPopupSlot();
        const std::string name = *answer->uinfo->un;
        const int32_t level = answer->uinfo->lvl;
        // The attempt ends before the popup opens, so OnComplete does not wait for the player's
        // choice and means here that the question was answered, not that the accounts were linked.
        ThrowOk();
        if (!popup) {
            engine::Log::Error("[AuthorizeGameCenter] no switch-account popup to offer the switch");
            return;
        }
        // The whole answer travels through the popup as a std::any and comes back to OnSwitch, so
        // this object need not keep it while the player decides.
        popup(
            name, level,
            [self = engine::Ref<AuthorizeGameCenter>(this)](const std::any& chosen) {
                if (AuthorizeGameCenter* linker = self.Get())
                    linker->OnSwitch(chosen);
            },
            std::any(*answer));
        return;
    }
    if (answer->result) {
        engine::Log::Info("[AuthorizeGameCenter.OnConnect(...)] Account connected.");
        // Set before ThrowOk, so that OnComplete handlers already find the account marked as
        // linked.
        Auth::SetIsGuest(false);
        ThrowOk();
        return;
    }
    ThrowError("Link refused, code " + std::to_string(answer->code));
}

void AuthorizeGameCenter::OnSwitch(const std::any& chosen) {
    // The pointer form of any_cast gives null for an empty value or another type instead of
    // throwing, and then nothing is switched.
    const auto* answer = std::any_cast<JSON_ConnectSocial>(&chosen);
    if (!answer)
        return;
    AuthIos* credentials = AuthIos::Instance();
    // A missing reguid is stored as an empty string, replacing the old one, so the new token is
    // never paired with the previous account's id.
    credentials->SetRegisterUID(answer->reg->reguid.value_or(std::string()));
    credentials->SetRegisterToken(answer->reg->regtoken);
    // Saved before the restart, which has to find the new account's credentials in storage.
    credentials->Save();
    PlatformHooks::RestartGame(false);
}

// [SECTION] unlinking

void AuthorizeGameCenter::Disconnect() {
    engine::Log::Info("[AuthorizeGameCenter.OnDisconnect()]");
    auto& popup = PlatformHooks::ShowDisconnectPopupSlot();
    if (!popup) {
        engine::Log::Error("[AuthorizeGameCenter] no unlink popup to confirm the unlink");
        return;
    }
    // Nothing is unlinked until the popup calls back, and the weak reference makes a confirmation
    // that comes after this object is gone do nothing.
    popup([self = engine::Ref<AuthorizeGameCenter>(this)] {
        if (AuthorizeGameCenter* linker = self.Get())
            linker->OnUnlinkConfirmed();
    });
}

void AuthorizeGameCenter::OnUnlinkConfirmed() {
    // The guest flag and the credentials change together, and both are settled before the restart
    // at the end.
    Auth::SetIsGuest(true);
    AuthIos::Instance()->Clear();
    // A guest device keeps no credentials at all: the keys go, not only
    // their values.
    for (std::string_view key :
         {AuthBase::REG_UID_KEY, AuthBase::REG_TOKEN_KEY, AuthBase::REG_PLAYER_ID_KEY})
        engine::ProtectedSettings::DeleteKey(key);
    // The deletions are saved before the message and the restart, so that the removed keys do not
    // come back in the next session.
    engine::ProtectedSettings::Save();
    ShowMessage("IOSNativePopups/DISCONNECT_GC_TITLE", "IOSNativePopups/DISCONNECT_GC_DESC");
    // The session must not go on as the linked profile while it counts as a
    // guest.
    PlatformHooks::RestartGame(false);
}

// [SECTION] outcomes

void AuthorizeGameCenter::Update() {
    // A retry time of 0 means that no retry is waiting. Once the time has come, RequestSignature
    // sets it back to 0, so each pause leads to one request.
    if (!_inProgress || _retryAt <= 0 || RealTime() < _retryAt)
        return;
    RequestSignature();
}

void AuthorizeGameCenter::ThrowOk() {
    engine::Log::Info("[AuthorizeGameCenter.ThrowOk()]");
    // State is cleared before the event, so a handler may call StartAuthorize at once without
    // having its new attempt cancelled here.
    _inProgress = false;
    _retryAt = 0;
    if (!OnComplete.Empty())
        OnComplete();
}

void AuthorizeGameCenter::ThrowError(const std::string& message) {
    engine::Log::Warning("[AuthorizeGameCenter.ThrowError(...)] {}", message);
    _inProgress = false;
    _retryAt = 0;
    // Drops a signature answer still awaited from the ended attempt. A late sign-in answer is
    // instead stopped by the progress test in OnAuthenticated.
    _onSignature.Reset();
    if (!OnError.Empty())
        OnError(message);
}

}  // namespace SocialPlatformAuthorizations
