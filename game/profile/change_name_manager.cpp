/*
 * Sends a rename request and applies the server's verdict to the local profile. ChangeName marks
 * the state as Checking and ties the name and kind to the request; OnChangeNameCallback reads the
 * answer, stores the verdict and error, and branches into the paid or free path. Both paths raise
 * _onCheckCallback, the paid one after updating the profile and the free one before.
 */
#include "game/profile/change_name_manager.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/json/json_read.h"
#include "game/foundation/configuration.h"
#include "game/net/ajax.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"
#include "game/profile/local_user.h"

namespace {

// What a request carries to its answer: the name and the kind of rename.
struct NameRequest {
    std::string name;
    bool paid = false;
};

// Cuts whitespace at both ends and keeps it inside: "  Al Bo " gives "Al Bo", and text of
// whitespace alone gives an empty string.
std::string Trimmed(const std::string& text) {
    constexpr const char* kSpace = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A player who has a name now may join the game-logic server, which reads
// the name at the join; a connect under way refuses the second one.
void ConnectGameLogic(GMNetworkManager& gm) {
    // Caught here so that a failed connect does not break out of the handling of an accepted
    // rename.
    try {
        gm.Connect();
    } catch (const std::exception& e) {
        engine::Log::Error("[ChangeNameManager] {}", e.what());
    }
}

}  // namespace

ChangeNameManager* ChangeNameManager::Instance() {
    return engine::LazyInstance<ChangeNameManager>();
}

void ChangeNameManager::SetUserName(std::string name) {
    if (_currentNameState == NameState::Checking)
        return;
    _userName = std::move(name);
}

void ChangeNameManager::ChangeName(const std::string& newName, bool isPaid) {
    const std::string name = Trimmed(newName);
    // Returns before any state changes, so the last verdict and error stay readable after blank
    // input.
    if (name.empty())
        return;
    _currentNameState = NameState::Checking;
    _isPaidChange = isPaid;
    // Both copies escaped: no character of a name can end its value.
    const std::string url =
        (isPaid ? WebUrls::CHANGE_NAME_PAYED_URL() : WebUrls::CHANGE_NAME_URL()) +
        RequestKeys::Param("&v=", name) + RequestKeys::Param("&ve=", name);
    auto request = std::make_shared<AjaxRequest>(url, std::any(NameRequest{name, isPaid}));
    // The handler holds a plain `this`, so the manager must outlive the request.
    request->OnComplete +=
        [this](const AjaxResult& answer, AjaxRequest& r) { OnChangeNameCallback(answer, r); };
    Ajax::Request(request);
}

void ChangeNameManager::OnChangeNameCallback(const AjaxResult& answer, AjaxRequest& request) {
    // The pointer form of any_cast gives null, not an exception, when the tag holds another type.
    const auto* tag = std::any_cast<NameRequest>(&request.Tag());
    const std::string name = tag ? tag->name : std::string();
    // Each answer by its own request's kind, also when another one went out since.
    const bool paid = tag ? tag->paid : _isPaidChange;
    // Parsed as JSON first: the reader decodes escapes itself, so a name
    // holding an escaped quote stays one member.
    const std::string* text = answer.text();
    const std::optional<nlohmann::json> parsed =
        text ? engine::json::TryParseObject(*text) : std::nullopt;
    // A missing or unparsable answer is handled as an empty object: NotValid, no alternatives and
    // error NONE, and listeners are still called.
    const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json& doc = parsed ? *parsed : empty;

    const auto result = doc.find("result");
    // Only a JSON true accepts the name; a missing member, 1 or "true" all count as a refusal.
    const NameState state = result != doc.end() && result->is_boolean() && result->get<bool>()
                                ? NameState::Valid
                                : NameState::NotValid;
    std::vector<std::string> alternatives;
    if (const auto names = doc.find(_namesField); names != doc.end() && names->is_array())
        for (const auto& n : *names) {
            if (n.is_null())
                continue;
            // Entries that are not strings are kept as their JSON text, so 12 becomes "12".
            alternatives.push_back(n.is_string() ? n.get<std::string>() : n.dump());
        }
    // Cleared first so that an earlier refusal's code does not survive. Only the first element of
    // the array is read, and only when it is an integer.
    _currentLastError = ErrorInfo::CODE::NONE;
    if (const auto err = doc.find(_errorField);
        err != doc.end() && err->is_array() && !err->empty() && (*err)[0].is_number_integer())
        _currentLastError = static_cast<ErrorInfo::CODE>((*err)[0].get<int32_t>());
    // Stored before the branches below, because listeners may read the state and CurrentLastError
    // from inside the callback.
    _currentNameState = state;
    _currentCheckingName = name;
    if (paid)
        CheckPaidResult(state, name);
    else
        CheckFreeResult(state, name, std::move(alternatives));
}

void ChangeNameManager::CheckPaidResult(NameState state, const std::string& name) {
    if (state == NameState::Valid) {
        LocalUser::SetMoney(LocalUser::Money() - Configuration::CHANGE_NAME_COST());
        LocalUser::SetName(name);
        if (GMNetworkManager* gm = ConnectionManager::GMNetworkManager())
            gm->SendChange(GameLogicChangeType::ChangeName);
    }
    // Raised for a refusal too. Passing nullopt tells listeners that a paid rename has no list of
    // alternatives, unlike the free path, whose list may be empty.
    _onCheckCallback(state, name, std::nullopt);
}

void ChangeNameManager::CheckFreeResult(NameState state, const std::string& name,
                                        std::vector<std::string> alternameName) {
    _onCheckCallback(state, name, std::optional(std::move(alternameName)));
    if (state != NameState::Valid)
        return;
    // Must come before ConnectGameLogic, since the join uses the name.
    LocalUser::SetName(name);
    GMNetworkManager* gm = ConnectionManager::GMNetworkManager();
    if (gm && gm->Connected())
        gm->SendChange(GameLogicChangeType::ChangeName);
    else if (gm)
        ConnectGameLogic(*gm);
}
