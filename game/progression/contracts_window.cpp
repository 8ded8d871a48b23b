// [SECTION] rows        contract row, all-three row, timer row
// [SECTION] daily tab   fill, timer, claim and replace
// [SECTION] chests tab
// [SECTION] window and replacement popup

#include "game/progression/contracts_window.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_table.h"
#include "game/platform/ads_manager.h"
#include "game/progression/profile_rewards.h"
#include "game/progression/quests_manager.h"
#include "game/shop/shop_chests_manager.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/shop_window.h"
#include "game/ui/gui_helper.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/windows_manager.h"

namespace GameUI {

using Quests::QuestsManager;

namespace {

// A reference that is unset, or whose object is gone, is skipped, so a row that lacks one of its
// state objects can still be filled.
void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (engine::GameObject* o = go.Get())
        o->SetActive(active);
}

}  // namespace

// [SECTION] rows

void ContractWindowDailyTabItemBase::ShowProgress(int32_t current, int32_t total, bool complete) {
    // A total of 0 gives an empty slider instead of a division by zero. With 2 of 3 the slider
    // gets about 0.67 and the label reads "2/3".
    if (auto* slider = _progressSlider.Get())
        slider->SetValue(total != 0 ? static_cast<float>(current) / static_cast<float>(total)
                                    : 0.0f);
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp does
    // not allow. With current 5 and total 3 the label reads "3/3".
    if (auto* label = _progressLabel.Get())
        label->SetText(fmt::format("{}/{}", std::clamp(current, 0, std::max(total, 0)), total));
    // The two state objects share one place in the row, so exactly one of them must be on: the
    // claim button or the in-progress text.
    SetActive(_activeState, complete);
    SetActive(_inactiveState, !complete);
}

// Copied references still name the parts of the object that was cloned; each has to be pointed at
// the clone's own part, or filling the clone would write into the source row. A reference added to
// the class needs its line here.
void ContractWindowDailyTabItemBase::OnCloned(const engine::CloneMap& map) {
    RemapRef(_chestSprite, map);
    RemapRef(_taskLabel, map);
    RemapRef(_progressSlider, map);
    RemapRef(_progressLabel, map);
    RemapRef(_activeState, map);
    RemapRef(_inactiveState, map);
}

void ContractWindowDailyTabTaskItem::Fill(const Quests::Quest* quest) {
    if (auto* sprite = _chestSprite.Get())
        sprite->SetSpriteName(ContractsWindowDailyTab::CONTRACT_REWARD_CHEST_TYPE_SPRITE_NAME);
    // Cleared before the null check, so a row filled with null holds no contract and its claim and
    // replace handlers are not called.
    _quest.reset();
    if (!quest)
        return;
    // The row keeps its own copy, because the tab replaces its _quests vector on every fill and a
    // pointer into the old one would dangle.
    _quest = *quest;
    if (auto* label = _taskLabel.Get())
        label->SetTerm(quest->Description);
    ShowProgress(quest->CurrentValue(), quest->MaxValue, quest->IsCompleted());
    // Three conditions must hold together: the manager allows a change now, this contract may be
    // cancelled, and an ad of the ChangeContract kind is available. The button depends on the
    // state at fill time and is not looked at again until the next fill.
    const bool replaceable = QuestsManager::Instance()->AllowCancel() && quest->AllowCancel &&
                             ADSManager::HaveAds(Torva::ADS::ADSType::ChangeContract);
    SetActive(_replaceBtnObj, replaceable);
}

// Stores what the two buttons will call. The daily tab sets both before it fills the row, and
// until then a press only plays its sound.
void ContractWindowDailyTabTaskItem::InitCallbacsks(Handler claim, Handler replace) {
    _claim = std::move(claim);
    _replace = std::move(replace);
}

void ContractWindowDailyTabTaskItem::OnChestIconClicked() {
    // The chest information popup comes with the shop's interface.
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
}

void ContractWindowDailyTabTaskItem::OnGetBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (_claim && _quest)
        _claim(*_quest);
}

// Replacing takes two steps: the popup asks, then the ad plays. Only a finished ad reaches the
// _replace handler, through OnAdShown; closing the popup ends the chain with nothing changed.
void ContractWindowDailyTabTaskItem::OnReplaceBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    if (!_replace)
        return;
    auto* popup = PopupManager::Instance()->ShowPopup<ContractReplacementPopup>(
        PopupType::ContractReplacementPopup);
    if (!popup)
        return;
    // The popup and the ad can outlive this row, so the callbacks hold a Ref and look it up when
    // they run, instead of capturing a bare pointer to the row.
    engine::Ref<ContractWindowDailyTabTaskItem> self(this);
    popup->AddDestroyEventListener([self](const std::string& result) {
        if (result != ContractReplacementPopup::PLAY_ADS_BTN_CLICKED)
            return;
        ADSManager::Show(Torva::ADS::ADSType::ChangeContract,
                         [self](Torva::ADS::ShowResult shown, const std::string& source) {
                             if (auto* row = self.Get())
                                 row->OnAdShown(shown, source);
                         });
    });
}

void ContractWindowDailyTabTaskItem::OnAdShown(Torva::ADS::ShowResult result, const std::string&) {
    // The contract is checked again here because the row may have been refilled with nothing while
    // the popup or the ad was open.
    if (result == Torva::ADS::ShowResult::Finished && _replace && _quest)
        _replace(*_quest);
}

void ContractWindowDailyTabTaskItem::OnCloned(const engine::CloneMap& map) {
    ContractWindowDailyTabItemBase::OnCloned(map);
    RemapRef(_replaceBtnObj, map);
    RemapRef(_takeRewardBtn, map);
}

void ContractWindowDailyTabCountableItem::OnEnable() {
    auto* manager = QuestsManager::Instance();
    // Both subscriptions collect in _manager, so the single Clear in OnDisable ends them together.
    // The handlers capture this, and the row therefore must not stay subscribed after it is
    // disabled.
    _manager += manager->OnTodayQuestDataUpdatedEvent.Subscribe([this] { Fill(); });
    _manager += manager->OnQuestProgressChangedEvent.Subscribe([this](Quests::Quest&) { Fill(); });
    Fill();
}

void ContractWindowDailyTabCountableItem::OnDisable() {
    _manager.Clear();
    Fill();
}

void ContractWindowDailyTabCountableItem::Fill() {
    if (auto* sprite = _chestSprite.Get())
        sprite->SetSpriteName(
            ContractsWindowDailyTab::CONTRACT_TOTAL_REWARD_CHEST_TYPE_SPRITE_NAME);
    const auto* manager = QuestsManager::Instance();
    // Both numbers come from the manager, not from the tab's rows, so the row can refresh itself
    // without the tab. With 2 of 3 contracts completed it shows "2/3" and the inactive state; the
    // third turns on the claim button.
    const int32_t current = manager->CompletedQuestsCount();
    const auto total = static_cast<int32_t>(manager->GetTodayQuests().size());
    ShowProgress(current, total, current >= total);
}

void ContractWindowDailyTabCountableItem::OnGetBtnClicked() {
    // ClaimOrPrompt is static, so this row uses the same chest slot check as the contract rows
    // without needing a reference to the tab.
    ContractsWindowDailyTab::ClaimOrPrompt([] { QuestsManager::Instance()->TotalComplete(); });
}

void ContractWindowDailyTabTimerItem::SetState(bool show) {
    gameObject()->SetActive(show);
}

void ContractWindowDailyTabTimerItem::Fill(TimeUtils::TimeSpan time) {
    // The cast drops the fraction: 61.9 seconds are shown as 61.
    TimeUtils::SetTimeLocalization(std::chrono::duration_cast<std::chrono::seconds>(time).count(),
                                   _label.Get(), _params.Get());
}

void ContractWindowDailyTabTimerItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_label, map);
    RemapRef(_params, map);
}

// [SECTION] daily tab

void ContractsWindowDailyTab::Fill(const std::vector<Quests::Quest>& quests) {
    _items.clear();
    // The new list is complete before _quests is replaced, and entries with id 0 are left out, so
    // _quests, the row count and the row indexes all agree.
    std::vector<Quests::Quest> listed;
    for (const Quests::Quest& q : quests)
        if (q.ID != 0)
            listed.push_back(q);
    _quests = std::move(listed);
    engine::ui::UITable* table = _tasksTable.Get();
    if (table) {
        GUIHelper::FillComplicatedGUIList<ContractWindowDailyTabTaskItem>(
            table->transform(), static_cast<int32_t>(_quests.size()), true,
            [this](int32_t i, ContractWindowDailyTabTaskItem* row) {
                row->InitCallbacsks([this](const Quests::Quest& q) { OnClaim(q); },
                                    [this](const Quests::Quest& q) { OnReplace(q); });
                row->Fill(&_quests[static_cast<size_t>(i)]);
                // Moving each row to the end as it is filled puts the rows in list order; the
                // timer is moved after them below, so it stays last in the table.
                row->transform()->SetAsLastSibling();
                _items.emplace_back(row);
            });
    }
    const bool allowCancel = QuestsManager::Instance()->AllowCancel();
    // Update counts down only while the manager refuses a change. This is independent of whether
    // the timer row is visible: with three contracts listed the row is hidden, yet the countdown
    // still runs and triggers the refill.
    _updateTimer = !allowCancel;
    // No real countdown has this value, so the next Update writes the text even if the seconds
    // have not changed since the last fill.
    _shownSeconds = INT64_MIN;
    if (auto* timer = _timerItem.Get()) {
        // An empty place waits for a new contract: show when it comes.
        timer->SetState(!allowCancel && static_cast<int32_t>(_quests.size()) < MAX_TASTS_COUNT);
        timer->transform()->SetAsLastSibling();
    }
    // Runs last, once the rows and the timer have their final order and visibility, because the
    // layout depends on both.
    if (table)
        table->Reposition();
}

void ContractsWindowDailyTab::Update() {
    if (!_updateTimer)
        return;
    const TimeUtils::TimeSpan left = QuestsManager::Instance()->GetNextContractTime();
    // The text changes once a second at most: the frames between write nothing.
    const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(left).count();
    if (auto* timer = _timerItem.Get(); timer && seconds != _shownSeconds) {
        _shownSeconds = seconds;
        timer->Fill(left);
    }
    // Tested on the full time and not on the whole seconds: with 0.4 seconds left the text already
    // shows 0, but the refill waits. The refill reads AllowCancel again, which stops the countdown
    // and updates the replace buttons once a change is allowed.
    if (left.count() <= 0) {
        // Fill replaces _quests, so it is given a copy and not a reference to the member it is
        // about to overwrite.
        const std::vector<Quests::Quest> own = _quests;
        Fill(own);
    }
}

// Searches the rows of the last fill. Rows that are gone or hold no contract are passed over, and
// the result is null when no row has the id, so callers must check it.
ContractWindowDailyTabTaskItem* ContractsWindowDailyTab::GetQuestItemByQuestID(int16_t id) const {
    for (const auto& item : _items)
        if (auto* row = item.Get(); row && row->Quest() && row->Quest()->ID == id)
            return row;
    return nullptr;
}

void ContractsWindowDailyTab::ClaimOrPrompt(const std::function<void()>& claim) {
    // The value -1 means that no slot is free; slot 0 is a valid free slot. The claim runs at
    // once, before this method returns.
    if (ProfileRewards::FirstEmptyChestSlot() != -1) {
        claim();
        return;
    }
    auto* prompt = PopupManager::Instance()->ShowPopup<PromptPopup>(PopupType::PromptPopup);
    if (!prompt)
        return;
    prompt->FillWithLocalization(ContractsWindow::NO_EMPTY_SLOT_POPUP_TITLE_TERM,
                                 ContractsWindow::NO_EMPTY_SLOT_POPUP_MSG_TERM);
    prompt->AddDestroyEventListener([](const std::string& result) {
        if (result != PromptPopup::YES_BTN_CLICKED)
            return;
        ContractsWindow::ShowChestsTab();
    });
}

void ContractsWindowDailyTab::OnClaim(const Quests::Quest& quest) {
    // The claim works on its own copy, because the argument refers to the row's contract, which a
    // refill resets.
    const Quests::Quest claimed = quest;
    ClaimOrPrompt([claimed] { QuestsManager::Instance()->CompleteQuest(claimed); });
}

void ContractsWindowDailyTab::OnReplace(const Quests::Quest& quest) {
    QuestsManager::Instance()->CancelQuest(quest);
}

void ContractsWindowDailyTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_tasksTable, map);
    RemapRef(_timerItem, map);
    RemapRef(_countableItem, map);
}

// [SECTION] chests tab

void ContractsWindowChestsTab::OnEnable() {
    TabView::OnEnable();
    _chestErrors = ShopManager::Instance()->ChestsManager()->OnChestErrorEvent.Subscribe(
        [](ErrorInfo::CODE code, const std::string&) {
            // Chest errors are shown only while this tab is enabled: the subscription starts here
            // and is dropped in OnDisable.
            PopupManager::Instance()->ShowErrorPopup(code);
        });
}

void ContractsWindowChestsTab::OnDisable() {
    TabView::OnDisable();
    _chestErrors = {};
}

void ContractsWindowChestsTab::OnAddChestBtnClicked() {
    OpenShop(ShopTab::Chests);
}

// [SECTION] window and replacement popup

void ContractsWindow::OnEnable() {
    TabsWindowBase::OnEnable();
    // The window passes each change of today's list to the daily tab, and the direct Fill below
    // covers whatever changed while the window was off and not subscribed.
    _todayUpdated = QuestsManager::Instance()->OnTodayQuestDataUpdatedEvent.Subscribe([this] {
        if (auto* daily = _dailyTab.Get())
            daily->Fill(QuestsManager::Instance()->GetTodayQuests());
    });
    Fill();
}

void ContractsWindow::OnDisable() {
    TabsWindowBase::OnDisable();
    _todayUpdated = {};
}

void ContractsWindow::Fill() {
    if (auto* daily = _dailyTab.Get())
        daily->Fill(QuestsManager::Instance()->GetTodayQuests());
}

void ContractsWindow::FillTab(TabViewBase* tab) {
    if (tab && tab == _dailyTab.Get())
        _dailyTab->Fill(QuestsManager::Instance()->GetTodayQuests());
}

void ContractsWindow::ShowChestsTab() {
    auto* wm = WindowsManager::Instance();
    // Without a windows manager or a contracts window in it there is nothing to switch to, and the
    // call does nothing.
    if (!wm || !wm->FindWindowBase(WindowType::Contracts))
        return;
    if (auto* window = dynamic_cast<ContractsWindow*>(wm->FadeOutShow(WindowType::Contracts)))
        window->ShowTabByType<ContractsWindowChestsTab>();
}

void ContractsWindow::ShowTab(TabViewBase* tab) {
    TabsWindowBase::ShowTab(tab);
    // The base switches the tab first, then the content is filled from the manager's current list.
    // FillTab ignores null and tabs other than the daily one, so both ways of showing a tab can
    // pass on whatever they have.
    FillTab(tab);
}

TabViewBase* ContractsWindow::ShowTabOfKind(const TabKind& kind) {
    TabViewBase* tab = TabsWindowBase::ShowTabOfKind(kind);
    FillTab(tab);
    return tab;
}

void ContractsWindow::OnCloned(const engine::CloneMap& map) {
    TabsWindowBase::OnCloned(map);
    RemapRef(_dailyTab, map);
    RemapRef(_chestsTab, map);
}

void ContractReplacementPopup::OnCloseBtnClicked() {
    // The result must be set before Destroy, since the destroy listener in OnReplaceBtnClicked
    // receives it and starts the ad only for PLAY_ADS_BTN_CLICKED.
    SetClosingResult(CLOSE_BTN_CLICKED);
    Destroy();
}

void ContractReplacementPopup::OnPlayAdsBtnClicked() {
    SetClosingResult(PLAY_ADS_BTN_CLICKED);
    Destroy();
}

}  // namespace GameUI
