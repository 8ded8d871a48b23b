#pragma once
// The platform half of the backend sign-in: it keeps the device's
// registration credentials (issued by the web API) and the platform
// games-service identity, decides between registering and signing in, and
// supplies the fields that identify the device. The uid and token live in
// the protected store (encrypted at rest) and are never logged or shown.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "game/foundation/error_info.h"

namespace GameLogic::JSON {
class JSON_Auth;
}

class AuthBase {
public:
    // Field name and value, in the order they are sent.
    using DeviceInfo = std::vector<std::pair<std::string, std::string>>;

    static constexpr std::string_view REG_UID_KEY = "reguid";
    static constexpr std::string_view REG_TOKEN_KEY = "regtoken";
    static constexpr std::string_view REG_PLAYER_ID_KEY = "regPlayerId";

    virtual ~AuthBase() = default;

    // The sign-in request to make: URL and fields.
    engine::Event<const std::string&, const DeviceInfo&> OnInitialized;
    // A failure of the provider; sign-in treats it as its own.
    engine::Event<ErrorInfo::CODE> AuthError;

    // [SECTION] Operations, in slot order.
    virtual void Initialize() {}
    // Sees the sign-in answer (to store newly issued credentials).
    virtual void OnRequest(const GameLogic::JSON::JSON_Auth& /*answer*/) {}
    virtual void Clear() { ClearSavedData(); }
    // Loads each stored credential that exists.
    virtual void Read();
    // Writes the three stored credentials and flushes the store.
    virtual void Save();
    // Empties the credentials in memory.
    virtual void ClearSavedData();
    virtual DeviceInfo GetDeviceInfo() { return {}; }

    // [SECTION] Credentials.
    const std::string& RegisterUID() const { return _registerUID; }
    void SetRegisterUID(std::string uid) { _registerUID = std::move(uid); }
    const std::string& RegisterToken() const { return _registerToken; }
    void SetRegisterToken(std::string token) { _registerToken = std::move(token); }
    const std::string& PlayerId() const { return _playerId; }
    // A new, different, non-empty id first drops the credentials in memory
    // (they belong to the previous games account); the store keeps them
    // until the next Save.
    void SetPlayerId(std::string_view playerId);

    // The sign-in URL last built.
    const std::string& Url() const { return _url; }

protected:
    AuthBase() = default;
    // Empties the registration uid, token and player id.
    void ClearCredentials();
    // Registration without both credentials, else sign-in; "&type=" and the
    // platform; then OnInitialized with the URL and the device's fields.
    void RaiseInitialized(std::string_view platformType);
    // Takes credentials the answer issued (both present and not empty) and
    // saves them; otherwise nothing changes.
    void TakeIssuedCredentials(const GameLogic::JSON::JSON_Auth& answer);

    std::string _url;
    std::string _registerUID;
    std::string _registerToken;
    std::string _playerId;
};
