#pragma once
// The backend sign-in: asks the platform's credential provider whether to
// register or sign in, posts its fields, reads the answer (refusing an app
// older than the server's version), hands the realtime servers to the
// server lists, lets the provider store newly issued credentials, and keeps
// the session (user id, key, guest flag, server time). The session key
// travels in every later web call's query; it is never logged or shown.
//
//   Auth::OnValid() += onValid;   // the Auth object
//   Auth::OnError() += onError;   // the ErrorInfo::CODE
//   Auth::Check();
//
// When every transfer of a sign-in failed, sign-in starts over with the
// same credentials, at most MAX_SIGN_IN_ROUNDS rounds in all; then OnError
// gets NO_NETWORK_CONNECTION.

#include <any>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "game/foundation/error_info.h"
#include "game/net/auth_base.h"

class AjaxResult;
class AjaxRequest;

class Auth {
public:
    using AuthEventHandler = engine::Event<const std::any&>;

    static constexpr int32_t MAX_SIGN_IN_ROUNDS = 3;

    static Auth* Instance();

    // Starts a sign-in; the outcome comes later through OnValid or OnError,
    // or as the update popup.
    static void Check();
    // Raised once per successful sign-in, with the Auth object.
    static AuthEventHandler& OnValid();
    // Raised with the failure's ErrorInfo::CODE.
    static AuthEventHandler& OnError();

    static uint32_t UserID();
    static const std::string& Key();
    static uint32_t ServerTime();
    bool IsIPV6() const { return _isIPV6; }
    void SetIsIPV6(bool value) { _isIPV6 = value; }
    static bool IsGuest();
    static void SetIsGuest(bool value);

    // Clears the provider's credentials in memory and in the store, and
    // forgets the signed-in user id and session key.
    static void Clear();
    static void Drop() {}
    // True until Check has run.
    static bool IsConnectionWrong();
    // False when the given version is newer than the app's; an empty one is
    // up to date.
    bool IsLastVersion(std::string_view version) const;

    // [SECTION] Steps.
    void RequestAuth(const std::string& url, const AuthBase::DeviceInfo& fields);
    void OnCheck(const AjaxResult& result, AjaxRequest& request);
    void OnRequestFail(const AjaxResult& result, AjaxRequest& request);
    void OnAuthError(ErrorInfo::CODE code);

    // The provider in use; null before the first Check.
    AuthBase* CurrentAuth() const { return _currentAuth; }

private:
    Auth() = default;
    void Start();
    void ReadAnswer(const std::string& text);
    static void ShowUpdatePopup();

    uint32_t _userId = 0;
    std::string _key;
    bool _isIPV6 = false;
    bool _isGuest = false;
    AuthEventHandler _onValid;
    AuthEventHandler _onError;
    uint32_t _serverTime = 0;
    AuthBase* _currentAuth = nullptr;
    int32_t _rounds = 0;  // sign-in rounds since the caller's Check
};
