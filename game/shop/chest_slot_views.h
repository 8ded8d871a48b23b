#pragma once
// The views of the chests the player owns: a chest slot (slots 1-4) with
// its four faces (empty, locked, unlocking with a countdown, unlocked), the
// video chest slot (slot 0) with its three (counting down, open, open
// without a video), the countdown label, the home window's chest panel
// (ready chests, the free video chest with its countdown, the button to the
// chest tab) and the badge that lights up when a new chest arrives. They
// follow the chest operations' events and the one-second ticker while
// enabled.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/foundation/ads_type.h"
#include "game/profile/timer_panel.h"
#include "game/shop/chest.h"
#include "game/ui/item_view_state_base.h"
#include "game/ui/small_notification_view.h"

namespace engine::ui {
class UIButton;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UISprite;
}  // namespace engine::ui

namespace GameUI {

namespace Additional {
// A chest's countdown in the chest time format.
class ChestTimerPanel : public TimerPanel {
public:
    ChestTimerPanel() = default;
    ChestTimerPanel(const ChestTimerPanel&) = default;
    void UpdateTimer() override;
};
}  // namespace Additional

// Tells the player no video can be shown now; every chest view that asks for
// one calls it when the ads service refuses to start one.
void ShowNoVideoInformation();

class ChestSlotViewBase : public engine::Component {
public:
    using ChestPtr = std::shared_ptr<Chest>;

    ChestSlotViewBase() = default;
    // A copy starts without a chest, unsubscribed.
    ChestSlotViewBase(const ChestSlotViewBase& other);

    engine::Ref<engine::ui::UILocalize> _nameLabel;  // optional
    engine::Ref<engine::ui::UISprite> _chestSprite;
    engine::Ref<Additional::ChestTimerPanel> _timerPanel;
    engine::Ref<engine::ui::UIButton> _openBtn;

    void InitCallbacks(std::function<void(const ChestPtr&)> onClicked) {
        _onChestItemClicked = std::move(onClicked);
    }
    void SetSlot(int32_t slot) { _slot = slot; }
    int32_t Slot() const { return _slot; }
    const ChestPtr& CurrentChest() const { return _chest; }
    engine::ui::UIButton* OpenBtn() const;
    bool IsWaiting() const { return _isWaiting; }

    // [SECTION] Virtual operations, in slot order.
    virtual void Fill(const ChestPtr& chest);
    virtual void ChestsManager_OnChestErrorEvent();
    virtual void OnChestItemClicked();

    void ShowWaitingPopup();
    void HideWaitingPopup() { _isWaiting = false; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

    ChestPtr _chest;
    engine::Subscriptions _enabledEvents;

private:
    int32_t _slot = 0;
    bool _isWaiting = false;
    std::function<void(const ChestPtr&)> _onChestItemClicked;
};

// The locked, unlocking and unlocked faces of a slot with a chest.
class ChestItemViewActiveState : public ItemViewStateBase {
public:
    ChestItemViewActiveState() = default;
    ChestItemViewActiveState(const ChestItemViewActiveState&) = default;

    engine::Ref<engine::GameObject> _timePanelObj;
    engine::Ref<engine::GameObject> _forceUnlockBtnObj;
    engine::Ref<engine::GameObject> _unlockBtnObj;
    engine::Ref<engine::GameObject> _openBtnObj;
    engine::Ref<engine::GameObject> _adsBtnObj;  // optional
    engine::Ref<engine::ui::UILabel> _unlockBtnLabel;
    engine::Ref<engine::ui::UILabel> _forceUnlockBtnLabel;
    engine::Ref<engine::ui::UILabel> _lockLabel;

    void FillAsLocked(const Chest& chest);
    void FillAsInUnlocking(const Chest& chest);
    void FillAsUnlocked(const Chest& chest);
    void UpdateForceUnlockPrice(const Chest& chest);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class ChestItemViewEmptyState : public ItemViewStateBase {
public:
    ChestItemViewEmptyState() = default;
    ChestItemViewEmptyState(const ChestItemViewEmptyState&) = default;
};

// One of the four chest slots.
class SimpleChestSlotView : public ChestSlotViewBase {
public:
    static constexpr float cCheckAds = 5.0f;

    SimpleChestSlotView() = default;
    SimpleChestSlotView(const SimpleChestSlotView&) = default;

    engine::Ref<ChestItemViewActiveState> _activeState;
    engine::Ref<ChestItemViewEmptyState> _emptyState;
    engine::Ref<engine::GameObject> _adsButton;
    engine::Ref<engine::GameObject> _timePanelObj;

    void Fill(const ChestPtr& chest) override;
    void OnUnlockBtnClicked();
    void OnForceUnlockBtnClicked();
    void OnOpenBtnClicked();
    void ShowChestAds();

protected:
    void OnEnable() override;
    void LateUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void OnChestTick(const std::shared_ptr<IItemWithDuration>& item);
    void OnChestUnlocked(const ChestPtr& chest);
    void OnChestForceUnlocked(int32_t slot, const ChestPtr& chest);

    float _delta = 0.0f;
};

// The video chest (slot 0): its countdown, or the chest offered for a video.
class VideoChestSlotView : public ChestSlotViewBase {
public:
    VideoChestSlotView() = default;
    VideoChestSlotView(const VideoChestSlotView&) = default;

    engine::Ref<engine::GameObject> _fullStateObj;
    engine::Ref<engine::GameObject> _emptyStateObj;

    void Fill(const ChestPtr& chest) override;
    void FillAsCanBeOpened();
    void FillAsCanBeOpenedButHaveNoADS();
    void FillAsInUnlocking();
    void OnOpenChestBtnClicked();
    void ADSManager_OnShow(Torva::ADS::ADSType place, bool success);

protected:
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void ShowFace(bool canOpen, bool counting);
    void OnChestCompleted(const ChestPtr& chest);
};

// The home window's chest panel.
class HomeChestsPanel : public engine::Component {
public:
    static constexpr float cCheckAds = 2.0f;

    HomeChestsPanel() = default;
    // A copy starts with a fresh poll, unsubscribed.
    HomeChestsPanel(const HomeChestsPanel& other);

    engine::Ref<engine::ui::UILabel> _progressLabel;
    engine::Ref<engine::GameObject> _timePanel;
    engine::Ref<engine::GameObject> _infoPanel;
    engine::Ref<engine::ui::UILocalize> _timeLocLabel;
    engine::Ref<engine::ui::UILocalizeParams> _timeParams;
    engine::Ref<engine::ui::UIButton> _freeChestBtn;

    void OnFreeChestBtnClicked();
    void OnChestBtnClicked();
    void ADSManager_OnShow(Torva::ADS::ADSType place, bool success);
    void FillProgressLabel();
    void FillTime(const std::shared_ptr<Chest>& videoChest);
    // Each slot view below the panel with the owned chest of its slot.
    void FillSlots();

    bool IsWaiting() const { return _isWaiting; }
    bool HaveAds() const { return haveAds; }
    bool EndAds() const { return endAds; }

    // Opens the chest tab of the contracts window; the contracts window
    // fills it when it is built.
    static std::function<void()>& ChestTabSlot();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    bool _isWaiting = false;
    std::shared_ptr<Chest> _vChest;
    bool haveAds = false;
    bool endAds = false;
    float _delta = 0.0f;
    engine::Subscriptions _enabledEvents;
};

// The menu badge of a newly arrived chest.
class ChestsSmallNotificationView : public SmallNotificationView {
public:
    ChestsSmallNotificationView() = default;
    ChestsSmallNotificationView(const ChestsSmallNotificationView& other)
        : SmallNotificationView(other) {}

    void OnNewChestAdded(const std::shared_ptr<Chest>& chest);
    void OnMenuClicked();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Task HideAtEndOfFrame();
    engine::Subscription _newChest;
};

}  // namespace GameUI
