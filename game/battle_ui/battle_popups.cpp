/*
 * Runs the smaller battle popups, the battle button's countdown and the data of a contract line. A
 * popup's outcome is a string set just before it is destroyed; acting on it is left to whoever
 * reads the result. The enter-battle popup watches the network clock and the HUD state each frame,
 * while the battle button runs a coroutine steered by callbacks from its caller. References copied
 * from a template are remapped in OnCloned, and most are checked for null at use, so a template
 * may leave parts out.
 */
#include "game/battle_ui/battle_popups.h"

#include <cstdio>

#include "engine/core/game_object.h"
#include "engine/ui/ui_event_listener.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_widget.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/foundation/configuration.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/progression/quest.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"

namespace GameUI {

// [SECTION] In-battle popup base

void BaseInGamePopup::Start() {
    // The handler captures this, so the subscription is kept in a member and must end before the
    // popup does; OnDestroy resets it. Without a blocking area nothing is subscribed.
    if (engine::GameObject* area = _blockingAreaObj.Get())
        *_blockingClick = engine::ui::UIEventListener::Get(area)->onClick.Subscribe(
            [this](engine::GameObject* go) { OnBlockingAreaClicked(go); });
}

void BaseInGamePopup::OnDestroy() {
    // Dropped before the base class tears down, so that no click reaches a popup that is already
    // half gone.
    _blockingClick->Reset();
    PopupInfo::OnDestroy();
}

void BaseInGamePopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    // A reference left out of this step would go on pointing at the object the popup was cloned
    // from, so a new Ref member needs its own line here.
    RemapRef(_blockingAreaObj, map);
}

// [SECTION] Enter-battle popup

void EnterBattlePopup::Fill(EnterBattlePopupState state) {
    if (engine::GameObject* go = _defaultState.Get())
        go->SetActive(state == EnterBattlePopupState::Default);
    if (engine::GameObject* go = _endRoundState.Get())
        go->SetActive(state == EnterBattlePopupState::EndRoundEnter);
    // Update reads this: EndRoundEnter turns on the countdown and the automatic close, and any
    // other state leaves the popup waiting for its other ways to close.
    _state = state;
}

void EnterBattlePopup::OnParentPanelSet() {
    engine::ui::UIWidget* container = _containerWidget.Get();
    if (!container)
        return;
    // The UI root is preferred as the anchor and the parent panel is the fallback. With neither,
    // the container keeps the anchor it has.
    GameUIManager* root = GameUIManager::Instance();
    if (root && root->UIRoot())
        container->SetAnchor(root->UIRoot()->gameObject());
    else if (engine::ui::UIPanel* panel = ParentPanel())
        container->SetAnchor(panel->gameObject());
}

void EnterBattlePopup::Update() {
    if (_state != EnterBattlePopupState::EndRoundEnter)
        return;
    TimeManager* clock = TimeManager::Instance();
    KXPlayerManager* roster = PlayerManager::Instance();
    const MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    if (clock && room) {
        // Whole seconds of both times before the difference.
        const int64_t elapsed = clock->NetworkTime() / 1000 - room->StartTime() / 1000;
        // With a pause of 10, a network time of 25100 and a start of 20900, elapsed is 25 - 20 = 5
        // although 4200 ms have passed, and the label shows 5. The cast drops any fraction of the
        // pause time.
        const auto seconds =
            static_cast<int32_t>(Configuration::GamePauseTime() - static_cast<float>(elapsed));
        // At zero or below the label keeps its last number. Running out does not close the popup;
        // the HUD state below decides that, even when the clock or room is missing.
        if (seconds >= 1)
            if (engine::ui::UILocalizeParams* params = _nextRoundTime.Get())
                params->SetParameterValue("value", std::to_string(seconds));
    }
    GameHUD* hud = GameHUD::Instance();
    if (!hud)
        return;
    const GameHUD::GameState state = hud->PlayerState();
    if (state == GameHUD::GameState::Load || state == GameHUD::GameState::DeadReady ||
        state == GameHUD::GameState::TimeOverReady) {
        // The result has to be in place before the popup is destroyed, and nothing in this method
        // touches the popup afterwards.
        SetClosingResult(TIMEOUT_CLOSE_RESULT);
        PopupManager::Instance()->DestroyPopup(this);
    }
}

void EnterBattlePopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    RemapRef(_containerWidget, map);
    RemapRef(_defaultState, map);
    RemapRef(_endRoundState, map);
    RemapRef(_nextRoundTime, map);
}

// [SECTION] Leave-battle popup

void LeaveBattlePopup::Fill(int32_t earnedExp, int32_t endingBattleExp) {
    if (auto* loc = _earnedLoc.Get())
        loc->SetTerm("Popups/txtYouEarn");
    // The parameter names must match the placeholders in the translated sentences; a renamed one
    // would leave its number out of the text.
    if (auto* params = _earnedParams.Get())
        params->SetParameterValue("EARNED_EXP", std::to_string(earnedExp));
    if (auto* loc = _willGetLoc.Get())
        loc->SetTerm("Popups/txtIfYouWaitBattleEnd");
    if (auto* params = _willGetParams.Get())
        params->SetParameterValue("WILL_EARNED_EXP", std::to_string(endingBattleExp));
}

void LeaveBattlePopup::OnLeaveBtnClicked() {
    SetClosingResult(LEAVE_BTN_CLICKED);
    Destroy();
}

void LeaveBattlePopup::OnFightBtnClicked() {
    SetClosingResult(FIGHT_BTN_CLICKED);
    Destroy();
}

void LeaveBattlePopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    RemapRef(_earnedLoc, map);
    RemapRef(_earnedParams, map);
    RemapRef(_willGetLoc, map);
    RemapRef(_willGetParams, map);
}

// [SECTION] Waiting popup with a menu button

WaitingPlayerPopup* WaitingPlayerPopup::ShowPopupWhile(std::function<bool()> condition,
                                                       bool showBlur) {
    // Ends the previous wait first, because _currentCoroutine has room for one task and is
    // overwritten below. If no popup can be shown, the old wait is already over and the caller
    // gets null.
    DoneLastCoroutineIfNeed();
    auto* popup = PopupManager::Instance()->ShowPopup<WaitingPlayerPopup>(
        PopupType::WaitingPlayerPopup, PopupPriority::Normal, showBlur, false);
    if (!popup)
        return nullptr;
    _currentCoroutine = popup->Show(std::move(condition));
    popup->StartTask(_currentCoroutine);
    return popup;
}

void WaitingPlayerPopup::ChangeMenuButtonState(bool state) {
    if (engine::GameObject* button = _menuButton.Get())
        button->SetActive(state);
}

void WaitingPlayerPopup::SetParameters(const std::vector<std::string>& prms) {
    engine::ui::UILocalizeParams* params = _currentParams.Get();
    // Values are matched to parameters by position. More values than parameters changes nothing,
    // while fewer fill the first ones: two values for three parameters leave the third as it was.
    // The last argument of the call is true just for the final value.
    if (!params || prms.empty() || static_cast<int32_t>(prms.size()) > params->count())
        return;
    for (size_t i = 0; i < prms.size(); ++i)
        params->SetParameterValue(params->parameters()[i].name, prms[i], i + 1 == prms.size());
}

void WaitingPlayerPopup::ChangeMessageType(CenterMessageType type) {
    if (engine::ui::UILocalize* text = _textLocalization.Get())
        text->SetTerm(MessagePanel::GetMessageTerm(type));
}

void WaitingPlayerPopup::OnMenuButtonClick() {
    SetClosingResult("ShowGameMenuWin");
    Destroy();
}

void WaitingPlayerPopup::OnCloned(const engine::CloneMap& map) {
    WaitingPopup::OnCloned(map);
    RemapRef(_currentParams, map);
    RemapRef(_textLocalization, map);
    RemapRef(_menuButton, map);
}

// [SECTION] Battle button

void UIStartBattleButton::SetBattleBtnState(bool state) {
    if (engine::GameObject* plain = _battleBtnObj.Get())
        plain->SetActive(state);
    if (engine::GameObject* timer = _battleBtnWithTimerObj.Get())
        timer->SetActive(!state);
}

void UIStartBattleButton::StartBattleBtnTimer(std::function<bool()> condition,
                                              std::function<int32_t()> seconds,
                                              std::function<void()> done) {
    // Stops a countdown still held here, so that two of them do not write to the same label in
    // turn.
    if (*_countdownTask)
        StopTask(*_countdownTask);
    *_countdownTask = Countdown(std::move(condition), std::move(seconds), std::move(done));
    StartTask(*_countdownTask);
}

engine::Task UIStartBattleButton::Countdown(std::function<bool()> condition,
                                            std::function<int32_t()> seconds,
                                            std::function<void()> done) {
    // The condition is tested before the text is written, so one that is false at the start goes
    // straight to done. The callbacks are taken by value because the coroutine outlives the call
    // that created it.
    while (condition()) {
        const std::string text = std::to_string(seconds());
        engine::GameObject* timer = _battleBtnWithTimerObj.Get();
        engine::GameObject* plain = _battleBtnObj.Get();
        // The visible variant is looked up again each frame, so SetBattleBtnState may switch it in
        // mid-countdown. The two labels use different parameter names, "time" and "value". With
        // neither variant active the countdown still runs, without text.
        if (timer && timer->activeSelf()) {
            if (auto* params = _battleBtnTimerLoc.Get())
                params->SetParameterValue("time", text);
        } else if (plain && plain->activeSelf()) {
            if (auto* params = _battleBtnLoc.Get())
                params->SetParameterValue("value", text);
        }
        co_await engine::NextFrame();
    }
    *_countdownTask = {};
    if (done)
        done();
}

void UIStartBattleButton::OnEnable() {
    // A countdown stopped with the object goes on from where it was.
    if (*_countdownTask && !_countdownTask->Done() && !_countdownTask->IsRunning())
        StartTask(*_countdownTask);
}

void UIStartBattleButton::OnCloned(const engine::CloneMap& map) {
    RemapRef(_battleBtnObj, map);
    RemapRef(_battleBtnWithTimerObj, map);
    RemapRef(_battleBtnTimerLoc, map);
    RemapRef(_battleBtnLoc, map);
}

// [SECTION] Contract line

FillingData::FillingData(const Quests::Quest& contract)
    : id(contract.ID), isCompleted(contract.IsCompleted()), isRewardTake(contract.IsRewardTaken()) {
    // A completed contract keeps its description and progress text empty, so check isCompleted
    // before using them. Otherwise a current value of 3 with a maximum of 10 gives "3/10".
    if (isCompleted)
        return;
    desc = contract.Description;
    progressText =
        std::to_string(contract.CurrentValue()) + "/" + std::to_string(contract.MaxValue);
}

}  // namespace GameUI
