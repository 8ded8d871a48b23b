#pragma once
// The Android credential provider: the registration credentials, the games
// service player id and the server auth code of the last platform sign-in
// (never stored).

#include <string>

#include "game/net/auth_base.h"

class AuthAndroidV2 : public AuthBase {
public:
    // Created under a lock on first use, empty, then read from the store.
    static AuthAndroidV2* Instance();

    const std::string& GoogleToken() const { return _googleToken; }
    void SetGoogleToken(std::string token) { _googleToken = std::move(token); }

    // Builds the sign-in URL ("&type=android") and raises OnInitialized.
    void Initialize() override;
    void OnRequest(const GameLogic::JSON::JSON_Auth& answer) override;
    // Empties the credentials, then saves: the store keeps empty values.
    void Clear() override;
    void ClearSavedData() override;
    // "did", "dui", "reguid", "regtoken" (empty when none), then "googleToken"
    // and "playerId" when known.
    DeviceInfo GetDeviceInfo() override;

    // True when the store holds a registration token and a player id that
    // are not empty: the silent platform sign-in can then be skipped. Empty
    // values (written by Clear) do not count, or a cleared device would
    // never sign in to the platform again.
    static bool HasStoredPlatformCredentials();

protected:
    AuthAndroidV2();

    std::string _googleToken;
};
