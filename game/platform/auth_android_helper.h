#pragma once
// The silent sign-in of the Android client (auth_helper_base.h) through the
// games-service client. It keeps a step trail that goes in front of its
// time-out and error texts: "S1" begun, "S2" the platform is asked to sign
// the user in, "S3" the user was already signed in, each followed by "|".
// The trail never holds the player id or a code.

#include <string>
#include <string_view>

#include "game/platform/auth_helper_base.h"

class AuthAndroidHelper final : public AuthHelperBase {
public:
    // Android gravity value for the bottom of the screen.
    static constexpr int32_t POPUPS_GRAVITY = 80;

    // A new object "AuthAndroidHelper" of the current scene with the
    // component; it ends with that scene.
    static AuthAndroidHelper* CreateObject();

    void AuthorizeLite() override;
    void ThrowTimeout() override;
    void ThrowError(const std::string& message) override;
    void ThrowOk() override;
    void OnDisable() override;

    void AddDebugAction(std::string_view action);
    const std::string& GetDebugAction() const { return debug; }

private:
    void BeginAuth();
    void OnAuthenticate();
    void TryLoadToken();

    std::string debug;
};
