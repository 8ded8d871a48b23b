#pragma once
// The silent sign-in of the iOS client (auth_helper_base.h) through the iOS
// games bridge: sign-in of the local player, then its identity signature,
// which goes to the backend sign-in with the player id and alias. It waits
// up to MAX_ATTEMPTS periods of MAX_TIMEOUT for the bridge's answers.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "game/platform/auth_helper_base.h"

namespace engine::platform {
struct GameCenterResult;
struct IdentitySignature;
}  // namespace engine::platform

// The identity signature's bytes as the web API takes them: each byte as two
// upper-case hex digits, in order, without separators.
std::string IdentityHex(const std::vector<uint8_t>& bytes);

class AuthIosdHelper final : public AuthHelperBase {
public:
    static constexpr int32_t MAX_ATTEMPTS = 10;

    // A new object "AuthIosdHelper" of the current scene with the component.
    static AuthIosdHelper* CreateObject();

    void AuthorizeLite() override;
    void ThrowTimeout() override;
    void ThrowError(const std::string& message) override;
    void ThrowOk() override;
    void OnDisable() override;

    int32_t AttemptsCount() const { return _attemptsCount; }

private:
    void OnAuthenticationFinished(const engine::platform::GameCenterResult& result);
    void OnSignatureRetrieved(const engine::platform::IdentitySignature& signature);

    int32_t _attemptsCount = 0;
    engine::Subscription _onAuthentication;
    engine::Subscription _onSignature;
};
