#pragma once
// The iOS credential provider: like the Android one, with the games
// service's alias and the four texts of its identity verification.

#include <string>

#include "game/net/auth_base.h"

class AuthIos : public AuthBase {
public:
    static AuthIos* Instance();

    // Set by the iOS games-service sign-in.
    std::string PlayerName;
    std::string AuthPublicKeyUrl;
    std::string AuthSignature;  // hexadecimal
    std::string AuthSalt;       // hexadecimal
    std::string AuthTimestamp;

    // Builds the sign-in URL ("&type=ios") and raises OnInitialized.
    void Initialize() override;
    void OnRequest(const GameLogic::JSON::JSON_Auth& answer) override;
    void Clear() override;
    // Also empties the four verification texts; the alias stays.
    void ClearSavedData() override;
    // "did", "dui", "reguid", "regtoken", then each when known: "playerId",
    // "pname", "pku", "sig", "slt", "tst".
    DeviceInfo GetDeviceInfo() override;

protected:
    AuthIos();
};
