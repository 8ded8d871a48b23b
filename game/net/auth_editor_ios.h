#pragma once
// Development variant of the iOS provider: the iOS fields with the device
// ids and the player id replaced by emulated values when set. It keeps its
// own stored keys ("aei_*"). No part of the running client creates it.

#include <array>
#include <string>

#include "game/net/auth_editor_stored_keys.h"
#include "game/net/auth_ios.h"

class AuthEditorIos final : public AuthIos {
public:
    static AuthEditorIos* Instance();

    bool EmulationEnabled = false;
    std::string EmulatedDeviceId;
    std::string EmulatedUniqueId;
    std::string EmulatedPlayerId;

    void Read() override;
    void Save() override;
    DeviceInfo GetDeviceInfo() override;

private:
    AuthEditorIos();
    // The stored keys with the fields they hold.
    std::array<auth_editor::StoredKey, 10> Keys();
};
