#pragma once
// Every web operation on chests: buying one in the shop, starting and
// buying off the unlock countdown, opening (the backend draws the drops),
// rolling (drawing again for a price) and completing (collecting the
// drops). Each answer is applied to the chest first, then one event per
// outcome is raised; a failed answer takes the error road (a report and
// OnChestErrorEvent) and changes nothing.
//
// Reports name a request by its page and action only: the session
// fragment of the URL and the signed "req" texts never reach a report.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/event.h"
#include "game/foundation/ads_type.h"
#include "game/foundation/error_info.h"
#include "game/profile/kx_item.h"
#include "game/shop/chest.h"

class AjaxRequest;
class AjaxResult;

// What the chest screens need of the ads service, which sits above the
// shop; it fills the slots when it starts. An empty slot means no video.
struct ChestServices {
    // Whether a rewarded video of the place can be shown now.
    std::function<bool(Torva::ADS::ADSType place)> HaveAds;
    // Shows a video of the place; false when none can start. `done` gets
    // whether it was watched to its end.
    std::function<bool(Torva::ADS::ADSType place, std::function<void(bool finished)> done)> ShowAds;
    // Asks the backend to shorten a chest's countdown for a watched video.
    std::function<void(int32_t chestId, int32_t slot)> OpenChestTimeReward;
};

class ShopChestsManager {
public:
    static constexpr std::string_view LAST_SIMPLE_CHEST_TYPE_PREFS_KEY =
        "LAST_SIMPLE_CHEST_TYPE_PREFS_KEY";
    static constexpr std::string_view LAST_SIMPLE_CHEST_OPENING_RESULT_PREFS_KEY =
        "LAST_SIMPLE_CHEST_OPENING_RESULT_PREFS_KEY";
    static constexpr int32_t PURCHASABLE_CHESTS_SLOT = 99;
    static constexpr int32_t SLOT_COUNT = 5;

    using ChestPtr = std::shared_ptr<Chest>;
    using ResultPtr = std::shared_ptr<ChestResult>;

    engine::Event<const ResultPtr&, const ChestPtr&> OnChestOpenedEvent;
    engine::Event<const ResultPtr&, const ChestPtr&> OnChestRolledEvent;
    engine::Event<const ChestPtr&> OnChestUnlockedEvent;
    engine::Event<const ChestPtr&> OnChestCompletedEvent;
    engine::Event<int32_t, const ChestPtr&> OnChestForceUnlockedEvent;
    engine::Event<int32_t, const std::string&, const ChestPtr&> OnChestBoughtEvent;
    engine::Event<ErrorInfo::CODE, const std::string&> OnChestErrorEvent;

    // The slots the ads service fills.
    static ChestServices& Services();

    // [SECTION] Operations.
    void OpenChest(const ChestPtr& chest, int32_t slot, Torva::ADS::ADSType adPlace);
    void CompleteChest(const ChestPtr& chest, int32_t slot);
    // False (with the no-money popup) when the roll price is not affordable.
    bool RollChest(const ChestPtr& chest, int32_t slot);
    void UnlockChest(const ChestPtr& chest);
    bool ForceUnlockChest(const ChestPtr& chest);
    void BuyChest(const ChestPtr& chest, std::function<void(bool)> onComplete);

    // 5 below 600 s left, else the seconds times 0.017 in single precision,
    // truncated.
    static int16_t CalcForceUnlockGemPrice(int64_t secondsLeft);
    // The last simple open stored on the device: its type (-1 for none) and drops.
    std::pair<int32_t, ResultPtr> GetSimpleChestLastResult() const;
    const ResultPtr& LastChestResult() const { return _lastChestResult; }
    void AddItemsFromResult(const ChestResult* result);
    bool IsBusy() const { return _isBusy; }

    // The page and action of a request's URL ("page=ch&act=op"): what a
    // report may name of it.
    static std::string RequestPlace(std::string_view url);

private:
    void OpenSimpleChest(const ChestPtr& chest, int32_t slot);
    void OpenVideoChest(const ChestPtr& chest, Torva::ADS::ADSType adPlace);
    void CompleteSimpleChest(const ChestPtr& chest, int32_t slot);
    void CompleteVideoChest(const ChestPtr& chest);

    void OnSimpleOpened(const std::string& text, const AjaxRequest& request);
    void OnVideoOpened(const std::string& text, const AjaxRequest& request);
    void OnSimpleCompleted(const std::string& text, const AjaxRequest& request);
    void OnVideoCompleted(const std::string& text, const AjaxRequest& request);
    void OnRolled(const std::string& text, const AjaxRequest& request);
    void OnUnlocked(const std::string& text, const AjaxRequest& request);
    void OnForceUnlocked(const std::string& text, const AjaxRequest& request);
    void OnBought(const std::string& text, const AjaxRequest& request);

    using AnswerHandler = void (ShopChestsManager::*)(const std::string&, const AjaxRequest&);
    void Send(std::string url, const ChestPtr& chest, AnswerHandler handler, bool purchase = false);
    // The error road of an answer whose "result" is false.
    void OnError(int32_t code, const std::string& page, const AjaxRequest* request);
    void OnRequestFailed(const AjaxResult& reason, const AjaxRequest& request, bool purchase);

    bool _isBusy = false;
    ResultPtr _lastChestResult;
    // Answers that arrive after the manager is gone are dropped.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
