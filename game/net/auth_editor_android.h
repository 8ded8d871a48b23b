#pragma once
// Development variant of the Android provider: signs in as an emulated
// device. It keeps its own stored keys ("aea_*") and never touches the
// device's credentials. No part of the running client creates it.

#include <array>
#include <string>

#include "game/net/auth_android_v2.h"
#include "game/net/auth_editor_stored_keys.h"

class AuthEditorAndroid final : public AuthAndroidV2 {
public:
    static AuthEditorAndroid* Instance();

    // The emulation switch and the emulated ids; an emulated id is used when
    // the switch is on and the id is not empty.
    bool EmulationEnabled = false;
    std::string EmulatedDeviceId;
    std::string EmulatedUniqueId;

    void Read() override;
    void Save() override;
    // "did" and "dui" only when emulated, "googleToken" and "playerId" when
    // known, then "reguid" and "regtoken".
    DeviceInfo GetDeviceInfo() override;

private:
    AuthEditorAndroid();
    // The stored keys with the fields they hold.
    std::array<auth_editor::StoredKey, 6> Keys();
};
