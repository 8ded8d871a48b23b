// [SECTION] loading   loads by user id and by social uid, the answer
// [SECTION] reset     the paid statistics reset, asked first
// [SECTION] save      the post-battle increments

#include "game/progression/statistic_manager.h"
#include "game/profile/local_user.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/wiring.h"
#include "game/net/ajax.h"
#include "game/net/json_helper.h"
#include "game/net/profile_changes.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"
#include "game/platform/platform_hooks.h"
#include "game/progression/profile_rewards.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"

namespace json = engine::json;

namespace {

// Turns web API answers into shared records in _userList and tells OnChange listeners which one is
// current. Init, Refresh and both View overloads go through Load, whose tag decides how OnAnswer
// files the result: an int32_t names an entry put in the map beforehand, a string is a social uid
// whose user id is learnt from the answer. The paid reset runs from ClearStatistic through the
// prompt to SendClear and OnClearStatistic, with _clearing held meanwhile so that a second one
// cannot start. Post-battle increments arrive through ProfileChanges and go straight into the
// signed-in player's cached record, without a request.
std::string ServerTypeName(ServerType type) {
    switch (type) {
        case ServerType::Default:
            return "Default";
        case ServerType::DEV_LOCAL:
            return "DEV_LOCAL";
        case ServerType::DEBUG_LOCAL:
            return "DEBUG_LOCAL";
        case ServerType::VK:
            return "VK";
        case ServerType::OD:
            return "OD";
        case ServerType::MM:
            return "MM";
        case ServerType::FACEBOOK:
            return "FACEBOOK";
        case ServerType::KONGREGATE:
            return "KONGREGATE";
        case ServerType::DEV:
            return "DEV";
    }
    return std::to_string(static_cast<int32_t>(type));
}

// The answer object when "result" is true.
std::optional<nlohmann::json> Accepted(const std::string& answer) {
    auto doc = json::TryParseObject(answer);
    // An answer that does not parse as an object and one the server refused end the same way, so
    // callers need a single check.
    if (!doc || !JSONHelper::IsResultTrue(*doc))
        return std::nullopt;
    return doc;
}

}  // namespace

StatisticManager* StatisticManager::Instance() {
    return engine::LazyInstance<StatisticManager>();
}

StatisticManager::StatisticEventHandler& StatisticManager::OnChange() {
    // Function-local, so the event is built on first use, whichever subscriber or raiser gets here
    // first.
    static StatisticEventHandler event;
    return event;
}

namespace {
// The progression install passes each change on to the platform's
// leaderboards; the player info window hears it while it is shown.
[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareEvent("StatisticManager::OnChange", "progression", "progression",
                         [] { return !StatisticManager::OnChange().Empty(); });
}  // namespace

StatisticManager::StatisticManager() {
    // The handlers capture this, so their subscriptions are kept in a member of the same object.
    _saveUpdates += ProfileChanges::OnWeaponStatsAdded().Subscribe(
        [this](const engine::realtime::ObjectArray& t) { UpdateWeaponLocal(t); });
    _saveUpdates += ProfileChanges::OnPlayerStatsAdded().Subscribe(
        [this](const engine::realtime::Table& t) { UpdatePlayerLocal(t); });
    _saveUpdates += ProfileChanges::OnGameModeStatsAdded().Subscribe(
        [this](const engine::realtime::ObjectArray& t) { UpdateGameModeLocal(t); });
    _saveUpdates += ProfileChanges::OnMapStatsAdded().Subscribe(
        [this](const engine::realtime::ObjectArray& t) { UpdateMapLocal(t); });
}

int32_t StatisticManager::LocalUserID() {
    return PlatformHooks::LocalUserID();
}

// [SECTION] loading

void StatisticManager::Init() {
    const int32_t id = LocalUserID();
    // The new entry must be in the map before the request goes out, because OnAnswer drops an
    // answer by id that finds no entry. Records still held by _currentUser or _localUser outlive
    // the clear, as ownership is shared.
    _userList.clear();
    _userList[id] = std::make_shared<UserRatingAdvanced>();
    Load(WebUrls::USER_INFO_VIEW_URL() + RequestKeys::Param(RequestKeys::UserIdKey, id), id, {});
}

void StatisticManager::Refresh() {
    // Does nothing until some record has become current. The load is for the signed-in player, and
    // its answer makes that record the current one even if another player's was.
    if (!_currentUser)
        return;
    const int32_t id = LocalUserID();
    // An entry already there is kept and refilled in place by OnAnswer, so pointers handed out by
    // Cached or GetLocalUser still point at the live record.
    if (!_userList.count(id))
        _userList[id] = std::make_shared<UserRatingAdvanced>();
    Load(WebUrls::USER_INFO_VIEW_URL() + RequestKeys::Param(RequestKeys::UserIdKey, id), id, {});
}

void StatisticManager::View(int32_t userId, std::function<void()> callback,
                            std::function<void()> onFail) {
    // A known id sends no request: the cached record becomes current, listeners hear of it, and
    // then the callback runs, all before View returns.
    if (const auto it = _userList.find(userId); it != _userList.end()) {
        _currentUser = it->second;
        OnChange()(_currentUser.get());
        if (callback)
            callback();
        return;
    }
    // Entered before the request goes out, so another View of the same id meanwhile takes the
    // branch above and sends no second request.
    _userList[userId] = std::make_shared<UserRatingAdvanced>();
    Load(WebUrls::USER_INFO_VIEW_URL() + RequestKeys::Param(RequestKeys::UserIdKey, userId), userId,
         std::move(callback), std::move(onFail));
}

void StatisticManager::View(const std::string& socialUid, ServerType serverType) {
    // A uid met in an earlier answer is turned into its user id and the overload by id takes over.
    // That one loads again if the record has gone, since Init empties _userList but not this map.
    if (const auto it = _socialUidList.find(socialUid); it != _socialUidList.end()) {
        View(it->second);
        return;
    }
    // No entry can be prepared here, as the user id is unknown until the answer comes; the uid
    // travels along as a string tag instead.
    Load(WebUrls::USER_INFO_VIEW_URL() + RequestKeys::Param(RequestKeys::UserIdsKey, socialUid) +
             RequestKeys::Param("&st=", ServerTypeName(serverType)),
         socialUid, {});
}

void StatisticManager::Load(const std::string& url, Tag tag, std::function<void()> callback,
                            std::function<void()> onFail) {
    auto request = std::make_shared<AjaxRequest>(url);
    request->OnComplete += [this, tag, callback](const AjaxResult& answer, AjaxRequest&) {
        // The manager may be gone or rebuilt by the time the answer comes. Only the value of this
        // is compared, so no member is touched unless this object is still the live instance.
        if (engine::LazyInstanceIfExists<StatisticManager>() != this)
            return;
        // Runs before the callback, which therefore finds the map and the current record as this
        // answer left them.
        OnAnswer(answer.ToString(), tag);
        if (callback)
            callback();
    };
    // Given up after the runner's retries: an entry never filled is dropped,
    // so the next look at that player loads it again.
    request->OnFail += [this, tag, onFail](const AjaxResult&, AjaxRequest&) {
        if (engine::LazyInstanceIfExists<StatisticManager>() != this)
            return;
        // Only a load by id has put an entry in the map; a load by social uid has nothing to take
        // back.
        if (const auto* id = std::get_if<int32_t>(&tag)) {
            const auto it = _userList.find(*id);
            if (it != _userList.end() && !it->second->Ready())
                _userList.erase(it);
        }
        engine::Log::Warning("[StatisticManager] statistics load failed for good");
        if (onFail)
            onFail();
    };
    Ajax::Request(request);
}

void StatisticManager::OnAnswer(const std::string& answer, const Tag& tag) {
    const auto doc = Accepted(answer);
    const auto* id = std::get_if<int32_t>(&tag);
    if (!doc) {
        // Sizes only: the answer holds another player's data.
        ExceptionAnalytic::Instance()->AddException(
            "KXM_598 LeaderListNotSeason 2nd error LocalUser not init: " +
            std::to_string(answer.size()) + " bytes");
        // A record filled by an earlier load survives a refused refresh; only an entry still
        // waiting for its first data is removed.
        if (id) {
            const auto it = _userList.find(*id);
            if (it != _userList.end() && !it->second->Ready())
                _userList.erase(it);
        }
        return;
    }
    const int32_t localId = LocalUserID();
    int32_t userId = 0;
    try {
        if (id) {
            const auto it = _userList.find(*id);
            // The entry can have gone since the request, for instance when Init cleared the map;
            // the late answer is then dropped.
            if (it == _userList.end())
                return;
            userId = *id;
            it->second->Update(*doc, userId == localId);
        } else {
            // Read with isLocal false so that the user id is the one in the answer's own info
            // block, which is needed to file the record.
            auto record = std::make_shared<UserRatingAdvanced>(*doc, false);
            userId = record->UserID();
            // A player already cached under that id keeps one record, filled anew.
            if (auto it = _userList.find(userId); it != _userList.end())
                it->second->Update(*doc, userId == localId);
            else
                _userList[userId] = record;
            // Stored only once the record is in the map, so an answer that throws above leaves no
            // uid mapped.
            _socialUidList[std::get<std::string>(tag)] = userId;
        }
    } catch (const std::exception& e) {
        engine::Log::Warning("[StatisticManager] unreadable statistics: {}", e.what());
        return;
    }
    const auto it = _userList.find(userId);
    if (it == _userList.end())
        return;
    _currentUser = it->second;
    // Shares the map's record, which lets SetLocal switch back to it without a lookup or a load.
    if (userId == localId)
        _localUser = it->second;
    OnChange()(_currentUser.get());
}

void StatisticManager::SetLocal() {
    _currentUser = _localUser;
    // Until an answer for the signed-in player has arrived _localUser is empty, so listeners must
    // accept a null pointer here.
    OnChange()(_currentUser.get());
}

UserRatingAdvanced* StatisticManager::GetLocalUser() const {
    return LocalRecord();
}

UserRatingAdvanced* StatisticManager::Cached(int32_t userId) const {
    const auto it = _userList.find(userId);
    return it == _userList.end() ? nullptr : it->second.get();
}

// Null while the map has no entry for the signed-in player; the Update...Local handlers then let
// the save pass without effect.
UserRatingAdvanced* StatisticManager::LocalRecord() const {
    return Cached(LocalUserID());
}

// [SECTION] reset

bool StatisticManager::CanClear(int32_t kind) const {
    const auto* current = _currentUser.get();
    if (!current)
        return false;
    // One total above zero is enough: 0 kills and 0 deaths with 3 shots still leaves something to
    // reset.
    if (kind == CLEAR_TOTALS)
        return current->Kill() > 0 || current->Death() > 0 || current->Shot() > 0 ||
               current->PlayedTime() > 0;
    if (kind == CLEAR_WEAPONS)
        for (const auto& w : current->WeaponStat())
            if (w.Accuracy() > 0)
                return true;
    // Reached when no weapon qualifies, and also for a kind that is neither of the two constants,
    // which is therefore refused.
    return false;
}

void StatisticManager::ClearStatistic(int32_t kind) {
    const int32_t cost = Configuration::CLEAR_STATS_COST();
    // Checked first, so a player short of gems gets the no-money popup even when there is nothing
    // to clear. A balance equal to the cost passes.
    if (LocalUser::Gems() < cost) {
        GameUI::PopupManager::Instance()->ShowNoMoneyPopup(false, false);
        return;
    }
    if (!CanClear(kind) || _clearing)
        return;
    auto* prompt =
        GameUI::PopupManager::Instance()->ShowPopup<GameUI::PromptPopup>(PopupType::PromptPopup);
    // Without the prompt the player could not agree to spend: nothing is sent.
    if (!prompt) {
        engine::Log::Warning("[StatisticManager] no prompt to ask before the reset");
        return;
    }
    prompt->FillWithLocalization("Popups/txtClearStatisticTitle", "Popups/txtClearStatisticMsg");
    // Held until one outcome gives it back: a prompt closed with any result but yes, a failed
    // request, or an answer of either kind.
    _clearing = true;
    prompt->AddDestroyEventListener([this, kind](const std::string& result) {
        if (engine::LazyInstanceIfExists<StatisticManager>() != this)
            return;
        if (result == GameUI::PromptPopup::YES_BTN_CLICKED)
            SendClear(kind);
        else
            _clearing = false;
    });
}

void StatisticManager::SendClear(int32_t kind) {
    auto request = std::make_shared<AjaxRequest>(WebUrls::STATISTIC_CLEAR_URL() +
                                                 RequestKeys::Param("&t=", kind));
    request->OnComplete += [this, kind](const AjaxResult& answer, AjaxRequest&) {
        if (engine::LazyInstanceIfExists<StatisticManager>() == this)
            OnClearStatistic(answer.ToString(), kind);
    };
    request->OnFail += [this](const AjaxResult&, AjaxRequest&) {
        if (engine::LazyInstanceIfExists<StatisticManager>() == this)
            _clearing = false;
    };
    Ajax::Request(request);
}

void StatisticManager::OnClearStatistic(const std::string& answer, int32_t kind) {
    // Released before the answer is judged, so a refused reset can be asked for again.
    _clearing = false;
    engine::Log::Info("[StatisticManager] OnClearStatistic: kind {}, {} bytes", kind,
                      answer.size());
    const auto doc = Accepted(answer);
    if (!doc) {
        ExceptionAnalytic::Instance()->AddException(
            "LocalUser not init: " + std::to_string(answer.size()) + " bytes");
        return;
    }
    // The gems leave the local balance only after the server has accepted. The cost is widened to
    // int64_t before the sign is turned.
    ProfileRewards::AddCurrency(0, -int64_t{Configuration::CLEAR_STATS_COST()});
    // Loads the figures again instead of zeroing them here, so the record shows what the server
    // now holds.
    Refresh();
    // Passed on as received; when req is missing, empty or not a text, an empty Value is sent in
    // its place.
    std::string req;
    if (const auto it = doc->find("req"); it != doc->end() && it->is_string())
        req = it->get<std::string>();
    // Without a network manager only this message is skipped; the charge and the refresh above
    // have already been made.
    if (GMNetworkManager* gm = ConnectionManager::GMNetworkManager())
        gm->SendChange(GameLogicChangeType::ClearStatistic,
                       req.empty() ? engine::realtime::Value() : engine::realtime::Value(req));
}

// [SECTION] save

void StatisticManager::UpdateWeaponLocal(const engine::realtime::ObjectArray& tables) {
    if (auto* local = LocalRecord())
        local->AddWeaponStat(&tables);
}

void StatisticManager::UpdatePlayerLocal(const engine::realtime::Table& table) {
    if (auto* local = LocalRecord())
        local->AddPlayerStat(table);
}

void StatisticManager::UpdateGameModeLocal(const engine::realtime::ObjectArray& tables) {
    if (auto* local = LocalRecord())
        local->AddGameModeStat(&tables);
}

void StatisticManager::UpdateMapLocal(const engine::realtime::ObjectArray& tables) {
    if (auto* local = LocalRecord())
        local->AddMapStat(&tables);
}
