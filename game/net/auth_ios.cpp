/*
 * Keeps the iOS sign-in state and hands it out as name/value pairs for a request. ClearSavedData
 * empties the credentials and verification texts; the constructor follows it with Read, and Clear
 * follows it with Save, so in both cases the fields are emptied first.
 */
#include "game/net/auth_ios.h"

#include "engine/core/singleton.h"
#include "engine/device/device.h"
#include "game/foundation/utils.h"

AuthIos* AuthIos::Instance() {
    return engine::LazyInstance<AuthIos>([] { return new AuthIos(); });
}

AuthIos::AuthIos() {
    AuthIos::ClearSavedData();
    AuthIos::Read();
}

void AuthIos::Initialize() {
    RaiseInitialized("ios");
}

void AuthIos::OnRequest(const GameLogic::JSON::JSON_Auth& answer) {
    TakeIssuedCredentials(answer);
}

void AuthIos::Clear() {
    ClearSavedData();
    Save();
}

void AuthIos::ClearSavedData() {
    ClearCredentials();
    AuthPublicKeyUrl.clear();
    AuthSignature.clear();
    AuthSalt.clear();
    AuthTimestamp.clear();
}

AuthBase::DeviceInfo AuthIos::GetDeviceInfo() {
    DeviceInfo info = {{"did", Utils::GetDeviceID()},
                       {"dui", engine::Device::UniqueIdentifier()},
                       {"reguid", _registerUID},
                       {"regtoken", _registerToken}};
    const std::pair<const char*, const std::string*> optional[] = {
        {"playerId", &_playerId}, {"pname", &PlayerName}, {"pku", &AuthPublicKeyUrl},
        {"sig", &AuthSignature},  {"slt", &AuthSalt},     {"tst", &AuthTimestamp}};
    // Four pairs are present even when their value is empty; these six are left out instead, so a
    // receiver can't count on a fixed number of pairs.
    for (const auto& [name, value] : optional) {
        if (!value->empty())
            info.emplace_back(name, *value);
    }
    return info;
}
