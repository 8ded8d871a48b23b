/*
 * Signs the Android player in to the games service and hands the player id and server auth code to
 * AuthAndroidV2. AuthorizeLite arms the deadline, then either finishes at once on stored
 * credentials or goes on through BeginAuth, OnAuthenticate and TryLoadToken. These steps end in
 * ThrowOk or ThrowError, and the base class lets just the first outcome of an attempt reach the
 * listeners. A sign-in that is refused or never answered is ended by the deadline.
 */
#include "game/platform/auth_android_helper.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/services.h"
#include "game/foundation/configuration.h"
#include "game/net/auth_android_v2.h"

namespace {

engine::platform::GamesService& Games() {
    return engine::platform::Services::Games();
}

}  // namespace

AuthAndroidHelper* AuthAndroidHelper::CreateObject() {
    engine::GameObject* object = engine::GameObject::Create("AuthAndroidHelper");
    return object ? object->AddComponent<AuthAndroidHelper>() : nullptr;
}

// Steps are only appended, so the text shows the path taken: an attempt whose sign-in request got
// no answer reports "S1|S2| Timeout".
void AuthAndroidHelper::AddDebugAction(std::string_view action) {
    debug += action;
    debug += '|';
}

void AuthAndroidHelper::AuthorizeLite() {
    // Must come first: it opens the attempt, and without it the ThrowOk below would find the
    // outcome already given and raise nothing.
    AuthHelperBase::AuthorizeLite();
    engine::Log::Info("[AuthAndroidHelper] AuthorizeLite");
    // A returning player: the backend sign-in uses the stored credentials,
    // and the platform is not asked. That is the normal start, not a fault.
    if (AuthAndroidV2::HasStoredPlatformCredentials()) {
        engine::Log::Info(
            "[AuthAndroidHelper] Stored credentials: the platform sign-in is "
            "skipped");
        ThrowOk();
        return;
    }
    Games().Configure({.requestServerAuthCode = true,
                       .forceRefresh = false,
                       .requestIdToken = true,
                       .debugLogging = Configuration::BuildType() == BuildType::Dev});
    Games().Activate();
    BeginAuth();
}

void AuthAndroidHelper::BeginAuth() {
    AddDebugAction("S1");
    if (Games().IsAuthenticated()) {
        AddDebugAction("S3");
        OnAuthenticate();
        return;
    }
    AddDebugAction("S2");
    // A refusal does nothing: the attempt ends at its deadline. An answer
    // after the object is gone touches nothing.
    Games().Authenticate([self = engine::Ref<AuthAndroidHelper>(this)](bool success) {
        // The weak reference gives null once the component is gone, so it is tested before any
        // use.
        AuthAndroidHelper* helper = self.Get();
        if (!helper || !success)
            return;
        Games().SetGravityForPopups(POPUPS_GRAVITY);
        helper->OnAuthenticate();
    });
}

void AuthAndroidHelper::OnAuthenticate() {
    auto user = Games().LocalUser();
    if (!user) {
        ThrowError(GetDebugAction() + " localUser is null");
        return;
    }
    engine::Log::Info("[AuthAndroid] Auth on {}", user->displayName);
    TryLoadToken();
}

void AuthAndroidHelper::TryLoadToken() {
    auto user = Games().LocalUser();
    if (!user) {
        ThrowError("PlayGamesLocalUser is null");
        return;
    }
    AuthAndroidV2* credentials = AuthAndroidV2::Instance();
    credentials->SetPlayerId(user->id);
    // The player id is already stored at this point, so an empty code ends in an error but leaves
    // the new id in the credentials.
    std::string code = Games().GetServerAuthCode();
    if (code.empty()) {
        ThrowError("Google token is null or empty");
        return;
    }
    credentials->SetGoogleToken(std::move(code));
    ThrowOk();
}

void AuthAndroidHelper::ThrowTimeout() {
    // The base call only logs and disarms; the error that listeners receive comes from the next
    // line.
    AuthHelperBase::ThrowTimeout();
    ThrowError(GetDebugAction() + " Timeout");
}

void AuthAndroidHelper::ThrowError(const std::string& message) {
    engine::Log::Warning("[AuthAndroidHelper] ThrowError: {}", message);
    AuthHelperBase::ThrowError(message);
}

void AuthAndroidHelper::ThrowOk() {
    engine::Log::Info("[AuthAndroidHelper] ThrowOk");
    Disarm();
    RaiseComplete();
}

void AuthAndroidHelper::OnDisable() {
    engine::Log::Info("[AuthAndroidHelper] OnDisable");
}
