/*
 * Builds on the iOS provider's fields and overwrites some of them with emulated values. Storage
 * runs through one key table that both Read and Save use, so a field added there is loaded and
 * saved alike.
 */
#include "game/net/auth_editor_ios.h"

#include "engine/core/singleton.h"

AuthEditorIos* AuthEditorIos::Instance() {
    return engine::LazyInstance<AuthEditorIos>([] { return new AuthEditorIos(); });
}

AuthEditorIos::AuthEditorIos() {
    ClearSavedData();
    // Reading skips keys that are not stored, so a name left here would survive it.
    PlayerName.clear();
    AuthEditorIos::Read();
}

std::array<auth_editor::StoredKey, 10> AuthEditorIos::Keys() {
    return {{{"aei_did", &EmulatedDeviceId, false},
             {"aei_dui", &EmulatedUniqueId, false},
             {"aei_pid", &EmulatedPlayerId, false},
             {"aei_pname", &PlayerName, false},
             {"aei_pku", &AuthPublicKeyUrl, false},
             {"aei_sig", &AuthSignature, true},
             {"aei_slt", &AuthSalt, true},
             {"aei_tst", &AuthTimestamp, false},
             {"aei_ruid", &_registerUID, true},
             {"aei_rtok", &_registerToken, true}}};
}

void AuthEditorIos::Read() {
    auth_editor::ReadKeys(Keys(), "aei_ena", EmulationEnabled);
}

void AuthEditorIos::Save() {
    auth_editor::SaveKeys(Keys(), "aei_ena", EmulationEnabled);
}

AuthBase::DeviceInfo AuthEditorIos::GetDeviceInfo() {
    DeviceInfo info = AuthIos::GetDeviceInfo();
    // Overwrites the first field of that name in place, keeping the sending order, or appends it
    // when absent. Returning after the match prevents a duplicate.
    auto replace = [&info](const char* name, const std::string& value) {
        for (auto& [field, text] : info) {
            if (field == name) {
                text = value;
                return;
            }
        }
        info.emplace_back(name, value);
    };
    if (EmulationEnabled && !EmulatedDeviceId.empty())
        replace("did", EmulatedDeviceId);
    if (EmulationEnabled && !EmulatedUniqueId.empty())
        replace("dui", EmulatedUniqueId);
    if (EmulationEnabled && !EmulatedPlayerId.empty())
        replace("playerId", EmulatedPlayerId);
    // Not tied to the switch: this object's credentials are sent even with emulation off, and even
    // when empty.
    replace("reguid", _registerUID);
    replace("regtoken", _registerToken);
    return info;
}
