/*
 * Supplies the Android side of sign-in on top of AuthBase, which chooses the URL and stores the
 * credentials. This class adds the device ids and the Google token, which is held in memory and
 * sent only when set.
 */
#include "game/net/auth_android_v2.h"

#include "engine/core/singleton.h"
#include "engine/device/device.h"
#include "engine/settings/protected_settings.h"

AuthAndroidV2* AuthAndroidV2::Instance() {
    return engine::LazyInstance<AuthAndroidV2>([] { return new AuthAndroidV2(); });
}

// The qualified calls name this class's versions: during construction a virtual call would not
// reach a derived override anyway.
AuthAndroidV2::AuthAndroidV2() {
    AuthAndroidV2::ClearSavedData();
    AuthAndroidV2::Read();
}

void AuthAndroidV2::Initialize() {
    RaiseInitialized("android");
}

void AuthAndroidV2::OnRequest(const GameLogic::JSON::JSON_Auth& answer) {
    TakeIssuedCredentials(answer);
}

void AuthAndroidV2::Clear() {
    ClearSavedData();
    Save();
}

void AuthAndroidV2::ClearSavedData() {
    ClearCredentials();
    _googleToken.clear();
}

AuthBase::DeviceInfo AuthAndroidV2::GetDeviceInfo() {
    DeviceInfo info = {{"did", engine::Device::AndroidId()},
                       {"dui", engine::Device::UniqueIdentifier()},
                       {"reguid", _registerUID},
                       {"regtoken", _registerToken}};
    if (!_googleToken.empty())
        info.emplace_back("googleToken", _googleToken);
    if (!_playerId.empty())
        info.emplace_back("playerId", _playerId);
    return info;
}

bool AuthAndroidV2::HasStoredPlatformCredentials() {
    // Reads the store, not the fields, so unsaved changes do not count.
    return !engine::ProtectedSettings::GetString(REG_TOKEN_KEY).empty() &&
           !engine::ProtectedSettings::GetString(REG_PLAYER_ID_KEY).empty();
}
