#pragma once
// The head bar above the menu windows: player name, level and experience
// bar, the soft and hard currency counters that count to new values, their
// plus buttons that open the shop, the settings button and a back button.
// The window stack shows and hides it for each window.

#include <cstdint>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/ui/ui_event_handler.h"
#include "game/ui/ui_hover.h"
#include "game/ui/windows_manager.h"

namespace engine::ui {
class UIAnchor;
class UILabel;
class UISprite;
}  // namespace engine::ui

namespace GameUI {

// One currency counter. A change counts to the new value in about ten
// steps of 0.1 s, one unit per step when the change is below 20.
class MainMenuHeadItem : public engine::Component {
public:
    static constexpr float fullCoroutineSteps = 10.0f;
    static constexpr double STEP_SECONDS = 0.1;

    MainMenuHeadItem() = default;
    // A copy starts without a running count.
    MainMenuHeadItem(const MainMenuHeadItem& other)
        : Component(other), itemLabel(other.itemLabel) {}

    engine::Ref<engine::ui::UILabel> itemLabel;

    // Shows the value at once.
    void Fill(int32_t value);
    // Counts from the value shown now to `value`.
    void StartAmountChanging(int32_t value);
    void SetState(bool state);

    int32_t ShownValue() const { return oldItemValue; }
    int32_t TargetValue() const { return newItemyValue; }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Task Count();
    void Show(int32_t value);

    int32_t oldItemValue = 0;
    int32_t newItemyValue = 0;
    float itemCoroutDelay = 1.0f;
    engine::TaskHandle _countTask;
};

class MainMenuHead : public engine::Component, public IWindowHead {
public:
    MainMenuHead() = default;
    // A copy starts unsubscribed.
    MainMenuHead(const MainMenuHead& other);

    engine::Ref<engine::GameObject> _leftPanelObj;
    engine::Ref<engine::GameObject> _backBtnObj;
    engine::Ref<engine::ui::UISprite> _expProgressBar;
    engine::Ref<engine::ui::UILabel> _levelLabel;
    engine::Ref<engine::ui::UILabel> _playerNameLabel;
    engine::Ref<MainMenuHeadItem> _goldCountItem;
    engine::Ref<MainMenuHeadItem> _gemsCountItem;
    engine::Ref<engine::GameObject> _settingsBtnObj;
    engine::Ref<engine::ui::UIAnchor> _anchors;

    // [SECTION] What the window stacks ask of it.
    void SetState(bool state, bool showBackBtn) override;
    void SetShopButtonsStates(bool state);
    void SetSettingsBtnState(bool active);
    // Runs instead of going back; none restores going back.
    void SetBackBtnClickHandler(std::function<void()> handler) {
        _backBtnClickHandler = std::move(handler);
    }

    // [SECTION] Buttons.
    void OnBackBtnClicked();
    void OnMoneyPlusButtonClicked();
    void OnGemsPlusButtonClicked();
    void OnSettingsBtnClicked();

    void Fill();
    void UpdateExpBar();

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void OnMoneyChanged();
    void OnGemsChanged();
    void OnNameChanged();
    void OnLevelChanged();

    std::function<void()> _backBtnClickHandler;
    engine::Subscriptions _profileEvents;
};

// The experience hover: "exp/max" while shown, the window stack blocked.
class MainMenuExperienceInfo : public UIHover {
public:
    MainMenuExperienceInfo() = default;
    MainMenuExperienceInfo(const MainMenuExperienceInfo&) = default;

    engine::Ref<engine::ui::UILabel> _valueLabel;

protected:
    void OnHoverEnabled() override;
    void OnHoverDisabled() override;
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI

// Catches clicks over the menu; a click runs ClickOnBlocker when set.
class MainMenuBlocker : public engine::Component, public engine::ui::UIEventHandler {
public:
    MainMenuBlocker() = default;
    MainMenuBlocker(const MainMenuBlocker&) = default;

    std::function<void()> ClickOnBlocker;

    void OnClick() override;
};
