/*
 * Holds the registration credentials shared by the platform providers and moves them between
 * memory and the protected store. RaiseInitialized turns their state into the sign-in request, and
 * TakeIssuedCredentials saves what the answer brings, so the next sign-in no longer registers.
 */
#include "game/net/auth_base.h"

#include "engine/settings/protected_settings.h"
#include "game/net/json_auth.h"
#include "game/net/web_urls.h"

void AuthBase::Read() {
    using engine::ProtectedSettings;
    // A missing key leaves the field as it is.
    if (ProtectedSettings::HasKey(REG_UID_KEY))
        _registerUID = ProtectedSettings::GetString(REG_UID_KEY);
    if (ProtectedSettings::HasKey(REG_TOKEN_KEY))
        _registerToken = ProtectedSettings::GetString(REG_TOKEN_KEY);
    if (ProtectedSettings::HasKey(REG_PLAYER_ID_KEY))
        _playerId = ProtectedSettings::GetString(REG_PLAYER_ID_KEY);
}

void AuthBase::Save() {
    using engine::ProtectedSettings;
    ProtectedSettings::SetString(REG_UID_KEY, _registerUID);
    ProtectedSettings::SetString(REG_TOKEN_KEY, _registerToken);
    ProtectedSettings::SetString(REG_PLAYER_ID_KEY, _playerId);
    ProtectedSettings::Save();
}

void AuthBase::ClearCredentials() {
    _registerUID.clear();
    _registerToken.clear();
    _playerId.clear();
}

void AuthBase::ClearSavedData() {
    ClearCredentials();
}

void AuthBase::SetPlayerId(std::string_view playerId) {
    if (playerId.empty() || playerId == _playerId)
        return;
    // Has to precede the assignment, since it also empties the player id. The call is virtual, so
    // the Android provider drops its Google token too, and the next RaiseInitialized registers.
    ClearSavedData();
    _playerId = std::string(playerId);
}

void AuthBase::RaiseInitialized(std::string_view platformType) {
    // One missing credential is enough: a uid without a token still registers.
    const bool registering = _registerUID.empty() || _registerToken.empty();
    _url = (registering ? WebUrls::REGISTER_URL() : WebUrls::AUTH_URL()) +
           "&type=" + std::string(platformType);
    if (!OnInitialized.Empty())
        OnInitialized(_url, GetDeviceInfo());
}

void AuthBase::TakeIssuedCredentials(const GameLogic::JSON::JSON_Auth& answer) {
    // Empty values would wipe working credentials and force a registration.
    if (!answer.reguid || !answer.regtoken || answer.reguid->empty() || answer.regtoken->empty())
        return;
    _registerUID = *answer.reguid;
    _registerToken = *answer.regtoken;
    Save();
}
