#include "game/platform/ads_reward_manager.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/http/url_mask.h"
#include "engine/json/json_read.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/unix_time.h"
#include "game/net/ajax.h"
#include "game/net/json_response.h"
#include "game/net/web_urls.h"
#include "game/platform/free_gems_popup.h"
#include "game/platform/json_ads_rewards.h"
#include "game/platform/platform_hooks.h"
#include "game/profile/duration.h"
#include "game/profile/local_user.h"
#include "game/shop/chest.h"
#include "game/shop/shop_manager.h"
#include "game/ui/popup_manager.h"

namespace AdsReward {
namespace {

using GameLogic::JSON::JSON_FREE_GEMS_VIDEO;
using GameLogic::JSON::JSON_OPEN_CHEST_TIME;
using GameLogic::JSON::JSON_Response;

// The three calls share these; their texts say "Chest" for all of them.
// URLs are reported without the session's user id and key.
void OnError(const AjaxResult& result, AjaxRequest& request) {
    // A failed transfer's text is not an answer envelope: the code and page
    // are then reported empty, and the runner goes on with its retry.
    std::optional<JSON_Response> envelope;
    try {
        envelope = JSON_Response::FromText(result.ToString());
    } catch (const engine::json::Error&) {
    }
    ExceptionAnalytic::Instance()->AddException(
        "Chest error. Code={0}, Page={1}, RequestURL={2}", envelope ? envelope->code : 0,
        envelope ? envelope->page : std::string(), engine::http::MaskUrl(request.Url()));
}

void OnFail(const AjaxResult& result, AjaxRequest& request) {
    const std::string text = result.ToString();
    const std::string url = engine::http::MaskUrl(request.Url());
    std::string why = "the text is not a JSON object";
    try {
        if (const auto envelope = JSON_Response::FromText(text)) {
            ExceptionAnalytic::Instance()->AddException(
                "Chest ajax error. response={0}, request.Url={1}, request.Attempt={2}",
                envelope->ToString(), url, request.Attempt);
            return;
        }
    } catch (const engine::json::Error& e) {
        why = e.what();
    }
    ExceptionAnalytic::Instance()->AddException(
        "Chest ajax error. result={0}, request.Attempt={1}, request.Url={2}. Exception: "
        "Message={3}, StackTrace={4}",
        engine::http::MaskUrl(text), request.Attempt, url, why, "");
}

void Send(std::string url, AjaxRequest::AjaxHandler::Handler onComplete) {
    auto request = std::make_shared<AjaxRequest>(std::move(url));
    request->OnComplete += std::move(onComplete);
    request->OnError += &OnError;
    request->OnFail += &OnFail;
    Ajax::Request(request);
}

void AddBalances(const JSON_FREE_GEMS_VIDEO& answer) {
    LocalUser::SetMoney(LocalUser::Money() + answer.money.vcur);
    LocalUser::SetGems(LocalUser::Gems() + answer.money.rcur);
}

// The answer's record; nothing (with an error line) when it cannot be read.
template <class Record>
std::optional<Record> Read(const AjaxResult& result) {
    try {
        return Record::FromText(result.ToString());
    } catch (const engine::json::Error& e) {
        engine::Log::Error("[AdsRewardManager] {}", e.what());
        return std::nullopt;
    }
}

void OnFreeGold(const AjaxResult& result, AjaxRequest&) {
    const auto answer = Read<JSON_FREE_GEMS_VIDEO>(result);
    if (!answer || !answer->result)
        return;
    GameUI::FreeGemsPopup::RegisterTemplate();
    auto* manager = GameUI::PopupManager::Instance();
    auto* popup =
        manager ? manager->ShowPopup<GameUI::FreeGemsPopup>(PopupType::FreeGemsPopup) : nullptr;
    if (!popup) {
        // The server has granted: the balances follow even without a popup.
        AddBalances(*answer);
        return;
    }
    popup->Fill(*answer);
    // However the popup closes, the grant stands on the server; the local
    // balances follow it.
    popup->AddDestroyEventListener(
        [granted = *answer](const std::string&) { AddBalances(granted); });
}

}  // namespace

AdsRewardManager* AdsRewardManager::GetInstance() {
    return engine::LazyInstance<AdsRewardManager>([] { return new AdsRewardManager(); });
}

bool AdsRewardManager::OpenFreeGoldChest(const std::string&) {
    Send(WebUrls::FREE_GEMS_VIDEO_OPEN_URL(), &OnFreeGold);
    return true;
}

bool AdsRewardManager::OpenChestTime(int32_t chestId, int32_t slot) {
    Send(WebUrls::CHEST_VIDEO_OPEN_TIME_URL() + "&id=" + std::to_string(chestId) +
             "&sl=" + std::to_string(slot) + "&ads=6",
         [chestId](const AjaxResult& result, AjaxRequest&) {
             const auto answer = Read<JSON_OPEN_CHEST_TIME>(result);
             if (!answer || !answer->result)
                 return;
             // The first chest of the shop's list with the id; its other
             // fields stay as they are.
             for (const auto& chest : ShopManager::Instance()->Chests()) {
                 if (chest->ID != chestId)
                     continue;
                 chest->SetDuration(std::make_shared<Duration>(
                     answer->opTime - UnixTime::CurrentTime(), answer->opTime));
                 return;
             }
         });
    return true;
}

bool AdsRewardManager::LeaveBattle() {
    Send(WebUrls::LEAVE_BATTLE_VIDEO_URL(), [](const AjaxResult&, AjaxRequest&) {});
    return true;
}

}  // namespace AdsReward
