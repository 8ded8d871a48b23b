/*
 * Signs the iOS player in through the Game Center bridge and stores the identity signature in
 * AuthIos for the backend sign-in. AuthorizeLite subscribes and starts the bridge,
 * OnAuthenticationFinished asks for the signature, and OnSignatureRetrieved fills the credentials
 * and reports success. Meanwhile the inherited deadline runs out period by period, and
 * ThrowTimeout counts the periods until it gives up.
 */
#include "game/platform/auth_iosd_helper.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/localization/localization.h"
#include "engine/platform/services.h"
#include "game/foundation/composite_format.h"
#include "game/net/auth_ios.h"

namespace {

engine::platform::GameCenter& Bridge() {
    return engine::platform::Services::GameCenterBridge();
}

std::string ErrorText(const engine::platform::GameCenterResult& result) {
    return result.error ? result.error->message : std::string("null");
}

}  // namespace

// The bytes 0x0A and 0xFF give "0AFF"; the padding to two digits keeps byte borders readable.
// Empty input gives an empty string.
std::string IdentityHex(const std::vector<uint8_t>& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes)
        out += fmt::format("{:02X}", b);
    return out;
}

AuthIosdHelper* AuthIosdHelper::CreateObject() {
    engine::GameObject* object = engine::GameObject::Create("AuthIosdHelper");
    return object ? object->AddComponent<AuthIosdHelper>() : nullptr;
}

void AuthIosdHelper::AuthorizeLite() {
    engine::Log::Info("[AuthIosdHelper.AuthorizeLite()]");
    AuthHelperBase::AuthorizeLite();
    _attemptsCount = 0;
    // Subscribed before Init, so an answer raised during that call is not missed.
    _onAuthentication = Bridge().AuthenticationFinished.Subscribe(
        engine::Bind(this, &AuthIosdHelper::OnAuthenticationFinished));
    Bridge().Init();
}

void AuthIosdHelper::OnAuthenticationFinished(const engine::platform::GameCenterResult& result) {
    // One answer is taken per attempt; a later sign-in event must not ask for another signature or
    // show the message again.
    _onAuthentication.Reset();
    if (result.success) {
        _onSignature = Bridge().SignatureRetrieved.Subscribe(
            engine::Bind(this, &AuthIosdHelper::OnSignatureRetrieved));
        Bridge().RetrieveIdentitySignature();
        return;
    }
    engine::Log::Warning("[AuthIosdHelper] authentication failed: {}", ErrorText(result));
    Bridge().ShowMessage(
        engine::Localization::GetText("IOSNativePopups/OFFER_TO_LOGIN_TP_GC_TITLE"),
        engine::Localization::GetText("IOSNativePopups/OFFER_TO_LOGIN_TP_GC_DESC"));
    ThrowError(ErrorText(result));
}

void AuthIosdHelper::OnSignatureRetrieved(const engine::platform::IdentitySignature& signature) {
    _onSignature.Reset();
    if (!signature.result.success) {
        engine::Log::Warning("[AuthIosdHelper] no identity signature: {}",
                             ErrorText(signature.result));
        ThrowError("Cannot get signature");
        return;
    }
    AuthIos* credentials = AuthIos::Instance();
    credentials->SetPlayerId(Bridge().PlayerId());
    credentials->PlayerName = Bridge().PlayerAlias();
    // An absent part, empty or with a timestamp of 0, leaves the value the credentials already had
    // instead of blanking it.
    if (!signature.publicKeyUrl.empty())
        credentials->AuthPublicKeyUrl = signature.publicKeyUrl;
    if (!signature.signature.empty())
        credentials->AuthSignature = IdentityHex(signature.signature);
    if (!signature.salt.empty())
        credentials->AuthSalt = IdentityHex(signature.salt);
    if (signature.timestamp != 0)
        credentials->AuthTimestamp = std::to_string(signature.timestamp);
    ThrowOk();
}

void AuthIosdHelper::ThrowTimeout() {
    engine::Log::Info(
        game::FormatComposite("[AuthIosdHelper.ThrowError()] _attemptsCount={0}, MAX_ATTEMPTS={1}",
                              _attemptsCount, MAX_ATTEMPTS));
    // The base call disarms the deadline and a new period is armed straight after. With 30 s
    // periods and ten attempts, the first nine time-outs only extend the wait, and the tenth,
    // about 300 s after the start, raises the error, which disarms the period just armed.
    AuthHelperBase::ThrowTimeout();
    // Nothing new is asked of the bridge: the answers already asked for
    // may still come.
    ArmDeadline();
    ++_attemptsCount;
    if (_attemptsCount >= MAX_ATTEMPTS)
        ThrowError("Timeout");
}

void AuthIosdHelper::ThrowError(const std::string& message) {
    engine::Log::Warning(
        game::FormatComposite("[AuthIosdHelper.ThrowError(...)] message={0}", message));
    // Cleared so that the next attempt has its full number of periods.
    _attemptsCount = 0;
    AuthHelperBase::ThrowError(message);
}

void AuthIosdHelper::ThrowOk() {
    engine::Log::Info("[AuthIosdHelper.ThrowOk()]");
    Disarm();
    _attemptsCount = 0;
    RaiseComplete();
}

void AuthIosdHelper::OnDisable() {
    _attemptsCount = 0;
    // Dropping both subscriptions means that bridge answers no longer reach this component once it
    // is disabled.
    _onAuthentication.Reset();
    _onSignature.Reset();
}
