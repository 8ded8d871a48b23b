#pragma once
// ContractsWindow: today's contracts (the daily tab: one row per contract
// with its progress, claim and ad-paid replace buttons, the timer to the next
// change and the row of the reward for all three) and the chests tab, where
// a player whose chest slots are full makes room. Every decision is the
// contracts manager's; the window shows its state and calls it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/foundation/time_utils.h"
#include "game/platform/ads_types.h"
#include "game/progression/quest.h"
#include "game/ui/popup_info.h"
#include "game/ui/tab_view.h"
#include "game/ui/tabs_window_base.h"

namespace engine::ui {
class UIButton;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UISlider;
class UISprite;
class UITable;
}  // namespace engine::ui

namespace GameUI {

// [SECTION] Rows

class ContractWindowDailyTabItemBase : public engine::Component {
public:
    ContractWindowDailyTabItemBase() = default;
    ContractWindowDailyTabItemBase(const ContractWindowDailyTabItemBase&) = default;

    engine::Ref<engine::ui::UISprite> _chestSprite;
    engine::Ref<engine::ui::UILocalize> _taskLabel;
    engine::Ref<engine::ui::UISlider> _progressSlider;
    engine::Ref<engine::ui::UILabel> _progressLabel;
    engine::Ref<engine::GameObject> _activeState;
    engine::Ref<engine::GameObject> _inactiveState;

    virtual void OnChestIconClicked() {}
    virtual void OnGetBtnClicked() {}

protected:
    // Slider current ÷ total, label "current/total" with current kept in
    // 0..total, the active state when complete.
    void ShowProgress(int32_t current, int32_t total, bool complete);
    void OnCloned(const engine::CloneMap& map) override;
};

class ContractWindowDailyTabTaskItem final : public ContractWindowDailyTabItemBase {
public:
    using Handler = std::function<void(const Quests::Quest&)>;

    ContractWindowDailyTabTaskItem() = default;
    ContractWindowDailyTabTaskItem(const ContractWindowDailyTabTaskItem&) = default;

    engine::Ref<engine::GameObject> _replaceBtnObj;
    engine::Ref<engine::ui::UIButton> _takeRewardBtn;

    void Fill(const Quests::Quest* quest);
    void InitCallbacsks(Handler claim, Handler replace);
    engine::ui::UIButton* TakeRewardBtn() const { return _takeRewardBtn.Get(); }
    const Quests::Quest* Quest() const { return _quest ? &*_quest : nullptr; }

    void OnChestIconClicked() override;
    void OnGetBtnClicked() override;
    void OnReplaceBtnClicked();
    void OnAdShown(Torva::ADS::ShowResult result, const std::string& source);

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::optional<Quests::Quest> _quest;
    Handler _claim;
    Handler _replace;
};

class ContractWindowDailyTabCountableItem final : public ContractWindowDailyTabItemBase {
public:
    ContractWindowDailyTabCountableItem() = default;
    ContractWindowDailyTabCountableItem(const ContractWindowDailyTabCountableItem& other)
        : ContractWindowDailyTabItemBase(other) {}

    void Fill();
    void OnGetBtnClicked() override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Subscriptions _manager;
};

class ContractWindowDailyTabTimerItem final : public engine::Component {
public:
    ContractWindowDailyTabTimerItem() = default;
    ContractWindowDailyTabTimerItem(const ContractWindowDailyTabTimerItem&) = default;

    engine::Ref<engine::ui::UILocalize> _label;
    engine::Ref<engine::ui::UILocalizeParams> _params;

    void SetState(bool show);
    void Fill(TimeUtils::TimeSpan time);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// [SECTION] Tabs

class ContractsWindowDailyTab final : public TabView {
public:
    static constexpr int32_t MAX_TASTS_COUNT = 3;
    static constexpr int32_t CONTRACT_REWARD_CHEST_TYPE = 2;        // IRON
    static constexpr int32_t CONTRACT_TOTAL_REWARD_CHEST_TYPE = 3;  // SILVER
    // "img_" and the chest type's member name.
    static constexpr const char* CONTRACT_REWARD_CHEST_TYPE_SPRITE_NAME = "img_IRON";
    static constexpr const char* CONTRACT_TOTAL_REWARD_CHEST_TYPE_SPRITE_NAME = "img_SILVER";

    ContractsWindowDailyTab() = default;
    ContractsWindowDailyTab(const ContractsWindowDailyTab&) = default;

    engine::Ref<engine::ui::UITable> _tasksTable;
    engine::Ref<ContractWindowDailyTabTimerItem> _timerItem;
    engine::Ref<ContractWindowDailyTabCountableItem> _countableItem;

    // Lists the contracts whose id is not 0.
    void Fill(const std::vector<Quests::Quest>& quests);
    ContractWindowDailyTabTaskItem* GetQuestItemByQuestID(int16_t id) const;
    bool UpdatesTimer() const { return _updateTimer; }

    void OnClaim(const Quests::Quest& quest);
    void OnReplace(const Quests::Quest& quest);
    // The claim when a chest slot is free, else the prompt that leads to the
    // chests tab.
    static void ClaimOrPrompt(const std::function<void()>& claim);

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    bool _updateTimer = false;
    int64_t _shownSeconds = INT64_MIN;
    std::vector<Quests::Quest> _quests;
    std::vector<engine::Ref<ContractWindowDailyTabTaskItem>> _items;
};

// The chest slots. Its slot views and the chest information popup belong
// to the shop's interface and come with it.
class ContractsWindowChestsTab final : public TabView {
public:
    ContractsWindowChestsTab() = default;
    ContractsWindowChestsTab(const ContractsWindowChestsTab& other) : TabView(other) {}

    void OnAddChestBtnClicked();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Subscription _chestErrors;
};

// [SECTION] Window and popup

class ContractsWindow final : public TabsWindowBase {
public:
    static constexpr const char* NO_EMPTY_SLOT_POPUP_TITLE_TERM = "Popups/txtNoEmptyChestSlotTitle";
    static constexpr const char* NO_EMPTY_SLOT_POPUP_MSG_TERM = "Popups/txtNoEmptyChestSlotMsg";

    ContractsWindow() = default;
    ContractsWindow(const ContractsWindow& other)
        : TabsWindowBase(other), _dailyTab(other._dailyTab), _chestsTab(other._chestsTab) {}

    engine::Ref<ContractsWindowDailyTab> _dailyTab;
    engine::Ref<ContractsWindowChestsTab> _chestsTab;

    void Fill();
    // The faded switch to this window, on its chest tab.
    static void ShowChestsTab();
    void ShowTab(TabViewBase* tab) override;
    TabViewBase* ShowTabOfKind(const TabKind& kind) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void FillTab(TabViewBase* tab);
    engine::Subscription _todayUpdated;
};

class ContractReplacementPopup final : public PopupInfo {
public:
    static constexpr const char* CLOSE_BTN_CLICKED = "CLOE_BTN_CLICKED";
    static constexpr const char* PLAY_ADS_BTN_CLICKED = "PLAY_ADS_BTN_CLICKED";

    ContractReplacementPopup() = default;
    ContractReplacementPopup(const ContractReplacementPopup&) = default;

    void OnCloseBtnClicked();
    void OnPlayAdsBtnClicked();
};

}  // namespace GameUI
