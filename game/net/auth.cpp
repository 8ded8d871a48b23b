/*
 * Runs the backend sign-in as a chain of events on one shared Auth object. Check starts round one;
 * Start picks the platform's provider and initializes it, and the provider's event leads to
 * RequestAuth, which sends the web request. An answer goes through OnCheck to ReadAnswer, which
 * fills the session and raises the valid event. A request that used up its attempts goes to
 * OnRequestFail, which starts another round or gives up. Failures from the provider, the answer
 * and the network all leave through OnAuthError.
 */
#include "game/net/auth.h"

#include <memory>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/device/device.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/utils.h"
#include "game/net/ajax.h"
#include "game/net/auth_android_v2.h"
#include "game/net/auth_exception.h"
#include "game/net/auth_ios.h"
#include "game/net/json_auth.h"
#include "game/net/server_config_manager.h"
#include "game/net/web_urls.h"
#include "game/ui/popup_manager.h"

namespace {

// Every platform other than iOS gets the Android provider.
AuthBase* PlatformProvider() {
    if (engine::Device::GetPlatform() == engine::Platform::iOS)
        return AuthIos::Instance();
    return AuthAndroidV2::Instance();
}

}  // namespace

Auth* Auth::Instance() {
    return engine::LazyInstance<Auth>([] { return new Auth(); });
}

Auth::AuthEventHandler& Auth::OnValid() {
    return Instance()->_onValid;
}

Auth::AuthEventHandler& Auth::OnError() {
    return Instance()->_onError;
}

uint32_t Auth::UserID() {
    return Instance()->_userId;
}

const std::string& Auth::Key() {
    return Instance()->_key;
}

uint32_t Auth::ServerTime() {
    return Instance()->_serverTime;
}

bool Auth::IsGuest() {
    return Instance()->_isGuest;
}

void Auth::SetIsGuest(bool value) {
    Instance()->_isGuest = value;
}

bool Auth::IsConnectionWrong() {
    // Making the singleton here changes nothing: a new one has no provider.
    return Instance()->_currentAuth == nullptr;
}

void Auth::Clear() {
    Auth* auth = Instance();
    // Before the first Check no provider is chosen yet, so the platform's own is cleared instead.
    AuthBase* provider = auth->_currentAuth ? auth->_currentAuth : PlatformProvider();
    provider->Clear();
    // Nothing of the old session outlives it (a region change signs in anew).
    auth->_userId = 0;
    auth->_key.clear();
}

void Auth::Check() {
    Auth* auth = Instance();
    auth->_rounds = 0;
    auth->Start();
}

void Auth::Start() {
    // Check set the count to 0, so the first round is 1; OnRequestFail compares this number with
    // the limit.
    ++_rounds;
    _currentAuth = PlatformProvider();
    // Detached and attached again, so repeated calls never stack them.
    _currentAuth->OnInitialized -= engine::Bind(this, &Auth::RequestAuth);
    _currentAuth->AuthError -= engine::Bind(this, &Auth::OnAuthError);
    _currentAuth->OnInitialized += engine::Bind(this, &Auth::RequestAuth);
    _currentAuth->AuthError += engine::Bind(this, &Auth::OnAuthError);
    // Must come last: the Android provider raises OnInitialized inside this call, and raises
    // nothing when no handler is attached.
    _currentAuth->Initialize();
}

void Auth::RequestAuth(const std::string& url, const AuthBase::DeviceInfo& fields) {
    // One request per Check.
    _currentAuth->OnInitialized -= engine::Bind(this, &Auth::RequestAuth);
    std::shared_ptr<AjaxRequest> request;
    // Without fields the request has no form and goes out as a GET; with them it is a POST with
    // names such as "data[did]".
    if (fields.empty()) {
        request = std::make_shared<AjaxRequest>(url);
    } else {
        engine::http::Form form;
        for (const auto& [name, value] : fields)
            form.AddField("data[" + name + "]", value);
        request = std::make_shared<AjaxRequest>(url, std::move(form));
    }
    request->OnComplete += engine::Bind(this, &Auth::OnCheck);
    // OnFail comes once the request's own retries are used up, so a single failed transfer does
    // not cost a sign-in round.
    request->OnFail += engine::Bind(this, &Auth::OnRequestFail);
    Ajax::Request(request);
}

// Turns whatever ReadAnswer throws into an error code for OnAuthError. AuthException derives from
// std::runtime_error, so its handler has to stand first or its code would be lost to the general
// one.
void Auth::OnCheck(const AjaxResult& result, AjaxRequest&) {
    try {
        ReadAnswer(result.ToString());
    } catch (const AuthException& e) {
        ExceptionAnalytic::Instance()->AddException(std::string("[Auth] Catch: ") + e.what());
        OnAuthError(e.Code());
    } catch (const std::exception& e) {
        ExceptionAnalytic::Instance()->AddException(std::string("[Auth] Catch: ") + e.what());
        OnAuthError(ErrorInfo::CODE::SERVER_UNKNOWN_ERROR);
    }
}

void Auth::ReadAnswer(const std::string& text) {
    // An empty text or JSON null reads as no record; any other text that is
    // not an object is unreadable. The answer's text never goes into the
    // message: it holds the session key.
    const size_t first = text.find_first_not_of(" \t\r\n");
    const bool noRecord =
        first == std::string::npos || text.compare(first, std::string::npos, "null") == 0;
    const auto answer = GameLogic::JSON::JSON_Auth::FromText(text);
    // The two cases end in different codes: unreadable text becomes SERVER_UNKNOWN_ERROR in
    // OnCheck, while a missing record or result gives SYSTEM_ERROR.
    if (!answer && !noRecord)
        throw std::runtime_error("[Auth] the answer is not a JSON object");
    if (!answer || !answer->result)
        throw AuthException(ErrorInfo::CODE::SYSTEM_ERROR, "[Auth] result is null or false");

    // Taken before the checks below, so these three change even when the answer is then refused.
    _isIPV6 = answer->ipv6;
    _isGuest = answer->ig;
    _serverTime = answer->st;

    if (!IsLastVersion(answer->v)) {
        ShowUpdatePopup();
        // Neither event is raised on this path, and the user id and key stay as they were.
        return;
    }
    if (answer->srvs.empty())
        throw AuthException(ErrorInfo::CODE::SYSTEM_ERROR, "[Auth] srvs is null or empty");

    Torva::Network::Config::ServerConfigManager::Instance()->Update(answer->srvs,
                                                                    WebUrls::CurrentRegion());
    // Comes before the user id check, so credentials issued in an answer without a session are
    // still stored.
    _currentAuth->OnRequest(*answer);

    // The answer's error code is looked at only when the user id or the key is missing.
    if (answer->user_id == 0 || answer->key.empty()) {
        if (answer->error != 0)
            throw AuthException(static_cast<ErrorInfo::CODE>(answer->error), "Server error");
        throw AuthException(ErrorInfo::CODE::SERVER_UNKNOWN_ERROR, "[Auth] no user id or key");
    }
    _userId = answer->user_id;
    _key = answer->key;
    // The session fragment has to be in place before the valid event, so that web calls made by
    // its listeners carry the new key.
    WebUrls::SetSessionKey(WebUrls::SessionFragment(_userId, _key));
    _rounds = 0;
    _onValid(std::any(this));
}

void Auth::OnRequestFail(const AjaxResult& result, AjaxRequest&) {
    engine::Log::Warning("[Auth] OnRequestFail: {}", result.ToString());
    // With a limit of 3, failures in rounds 1 and 2 start again, and the failure in round 3
    // reports NO_NETWORK_CONNECTION.
    if (_rounds >= MAX_SIGN_IN_ROUNDS) {
        ExceptionAnalytic::Instance()->AddException(game::FormatComposite(
            "[Auth] OnRequestFail: no answer in {0} sign-in rounds", _rounds));
        OnAuthError(ErrorInfo::CODE::NO_NETWORK_CONNECTION);
        return;
    }
    Start();
}

void Auth::OnAuthError(ErrorInfo::CODE code) {
    // The std::any holds an ErrorInfo::CODE, so listeners must cast to exactly that type.
    _onError(std::any(code));
}

bool Auth::IsLastVersion(std::string_view version) const {
    if (version.empty()) {
        engine::Log::Info("Unkown server version");
        return true;
    }
    // Equal versions pass: a server at 1.2.0 accepts an app at 1.2.0 or 1.3.0 and refuses one at
    // 1.1.0.
    return Utils::CompareVersion(version, engine::Device::AppVersion()) <= 0;
}

void Auth::ShowUpdatePopup() {
    // Its proceed button leads to the app's store page; the start-up waits.
    GameUI::PopupManager::Instance()->ShowPopup(PopupType::UpdateGamePopup);
}
