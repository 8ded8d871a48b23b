#pragma once
// The battle's small popups and widgets: the base of in-battle popups that
// react to taps beside their content, the enter-battle popup that covers the
// screen until the room's state arrives or the next round begins, the
// leave-battle confirmation, the waiting popup with a menu button, the
// battle button with its countdown, and the record of one contract line of
// the results screen.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/battle_ui/fresh.h"
#include "game/battle_ui/message_panel.h"
#include "game/ui/popup_info.h"
#include "game/ui/waiting_popup.h"

namespace engine::ui {
class UIWidget;
class UILocalize;
class UILocalizeParams;
}  // namespace engine::ui

namespace Quests {
class Quest;
}

namespace GameUI {

class BaseInGamePopup : public PopupInfo {
public:
    BaseInGamePopup() = default;
    BaseInGamePopup(const BaseInGamePopup&) = default;

    // The full-screen object behind the content.
    engine::Ref<engine::GameObject> _blockingAreaObj;

protected:
    void Start() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;
    virtual void OnBlockingAreaClicked(engine::GameObject*) {}

private:
    Fresh<engine::Subscription> _blockingClick;
};

enum class EnterBattlePopupState : int32_t { Default = 0, EndRoundEnter = 1 };

class EnterBattlePopup final : public PopupInfo {
public:
    static constexpr const char* TIMEOUT_CLOSE_RESULT = "TimeoutCloseResult";

    EnterBattlePopup() = default;
    EnterBattlePopup(const EnterBattlePopup&) = default;

    engine::Ref<engine::ui::UIWidget> _containerWidget;
    engine::Ref<engine::GameObject> _defaultState;
    engine::Ref<engine::GameObject> _endRoundState;
    engine::Ref<engine::ui::UILocalizeParams> _nextRoundTime;

    void Fill(EnterBattlePopupState state);
    EnterBattlePopupState State() const { return _state; }
    void OnParentPanelSet() override;

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    EnterBattlePopupState _state = EnterBattlePopupState::Default;
};

class LeaveBattlePopup final : public PopupInfo {
public:
    static constexpr const char* LEAVE_BTN_CLICKED = "LeaveBtnClicked";
    static constexpr const char* FIGHT_BTN_CLICKED = "FightBtnClicked";

    LeaveBattlePopup() = default;
    LeaveBattlePopup(const LeaveBattlePopup&) = default;

    engine::Ref<engine::ui::UILocalize> _earnedLoc;
    engine::Ref<engine::ui::UILocalizeParams> _earnedParams;
    engine::Ref<engine::ui::UILocalize> _willGetLoc;
    engine::Ref<engine::ui::UILocalizeParams> _willGetParams;

    void Fill(int32_t earnedExp, int32_t endingBattleExp);
    void OnLeaveBtnClicked();
    void OnFightBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class WaitingPlayerPopup final : public WaitingPopup {
public:
    WaitingPlayerPopup() = default;
    WaitingPlayerPopup(const WaitingPlayerPopup&) = default;

    engine::Ref<engine::ui::UILocalizeParams> _currentParams;
    engine::Ref<engine::ui::UILocalize> _textLocalization;
    engine::Ref<engine::GameObject> _menuButton;

    // The popup held open while `condition` holds; none when the popup
    // manager shows none.
    static WaitingPlayerPopup* ShowPopupWhile(std::function<bool()> condition, bool showBlur);
    void ChangeMenuButtonState(bool state);
    // Only with 1 to as many strings as the text has parameters.
    void SetParameters(const std::vector<std::string>& prms);
    void ChangeMessageType(CenterMessageType type);
    void OnMenuButtonClick();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// The battle button of the respawn and results popups: a plain form and a
// countdown form.
class UIStartBattleButton final : public engine::Component {
public:
    UIStartBattleButton() = default;
    UIStartBattleButton(const UIStartBattleButton&) = default;

    engine::Ref<engine::GameObject> _battleBtnObj;
    engine::Ref<engine::GameObject> _battleBtnWithTimerObj;
    engine::Ref<engine::ui::UILocalizeParams> _battleBtnTimerLoc;
    engine::Ref<engine::ui::UILocalizeParams> _battleBtnLoc;

    // True: the plain form; false: the countdown form.
    void SetBattleBtnState(bool state);
    // While `condition` holds, the shown form shows `seconds()`; then `done`.
    void StartBattleBtnTimer(std::function<bool()> condition, std::function<int32_t()> seconds,
                             std::function<void()> done);
    bool CountdownRunning() const { return static_cast<bool>(*_countdownTask); }

protected:
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Task Countdown(std::function<bool()> condition, std::function<int32_t()> seconds,
                           std::function<void()> done);
    Fresh<engine::Task> _countdownTask;
};

// One daily contract line of the results screen.
struct FillingData {
    explicit FillingData(const Quests::Quest& contract);
    int32_t id = 0;
    std::optional<std::string> desc;
    std::optional<std::string> progressText;
    bool isCompleted = false;
    bool isRewardTake = false;
};

template <class Item>
using ItemAction = std::function<void(Item)>;

}  // namespace GameUI
