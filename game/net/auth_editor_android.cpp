/*
 * Replaces the Android provider's storage and device fields for emulated sign-ins. The inherited
 * Clear and the storing of issued credentials both end in the overridden Save, so they write the
 * "aea_*" keys.
 */
#include "game/net/auth_editor_android.h"

#include "engine/core/singleton.h"

AuthEditorAndroid* AuthEditorAndroid::Instance() {
    return engine::LazyInstance<AuthEditorAndroid>([] { return new AuthEditorAndroid(); });
}

AuthEditorAndroid::AuthEditorAndroid() {
    // The base read the device's credentials: this variant keeps its own.
    ClearSavedData();
    // Keys with no stored value leave their fields alone, which is why the fields are emptied
    // first.
    AuthEditorAndroid::Read();
}

// The entries point into this object, so the array must not outlive it. True sends a key to the
// protected store, false to the plain settings.
std::array<auth_editor::StoredKey, 6> AuthEditorAndroid::Keys() {
    return {{{"aea_did", &EmulatedDeviceId, false},
             {"aea_dui", &EmulatedUniqueId, false},
             {"aea_token", &_googleToken, true},
             {"aea_pid", &_playerId, false},
             {"aea_ruid", &_registerUID, true},
             {"aea_rtok", &_registerToken, true}}};
}

void AuthEditorAndroid::Read() {
    auth_editor::ReadKeys(Keys(), "aea_ena", EmulationEnabled);
}

void AuthEditorAndroid::Save() {
    auth_editor::SaveKeys(Keys(), "aea_ena", EmulationEnabled);
}

AuthBase::DeviceInfo AuthEditorAndroid::GetDeviceInfo() {
    DeviceInfo info;
    // With the switch off or the id empty, the field is left out instead of falling back to the
    // real device id.
    if (EmulationEnabled && !EmulatedDeviceId.empty())
        info.emplace_back("did", EmulatedDeviceId);
    if (EmulationEnabled && !EmulatedUniqueId.empty())
        info.emplace_back("dui", EmulatedUniqueId);
    if (!_googleToken.empty())
        info.emplace_back("googleToken", _googleToken);
    if (!_playerId.empty())
        info.emplace_back("playerId", _playerId);
    info.emplace_back("reguid", _registerUID);
    info.emplace_back("regtoken", _registerToken);
    return info;
}
