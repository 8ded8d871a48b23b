/*
 * Shows one message at a time by giving a text object a localisation term and switching it on. A
 * message may come with a callback for its end and, if it is conditional or timed, with a task
 * that polls a condition frame by frame. It ends either through that task or through an explicit
 * hide, and both take the callback out of its slot before running it. Parameters can be filled in
 * only after the initialisation step has found the text's binding component.
 */
#include "game/battle_ui/message_panel.h"

#include <exception>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_localize.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/windows_manager.h"

namespace GameUI {

// Without this call, or without the component on the text object, _params stays empty and
// SetParameters does nothing.
void MessagePanel::Init() {
    if (auto* text = _messageTextLocalization.Get())
        _params = text->gameObject()->GetComponent<engine::ui::UILocalizeParams>();
}

std::string MessagePanel::GetMessageTerm(CenterMessageType type) {
    switch (type) {
        case CenterMessageType::WaitingPlayers:
            return "Battlescreens/txtWaitingPlayers";
        case CenterMessageType::WaitingTeamPlayers:
            return "Battlescreens/txtWaitingAnotherTeamPlayers";
        case CenterMessageType::WaitingForNewRound:
            return "Battlescreens/txtWaitingForNewRound";
        case CenterMessageType::WaitnigForEndRound:
            return "Battlescreens/txtWaitingForEndround";
        case CenterMessageType::WaitingBossInfection:
            return "Battlescreens/txtWaitingBossIfection";
        case CenterMessageType::ZombieEndOfRoundInfo: {
            // Stays 0 when there is no manager, no score or no winner, so the term then ends in
            // "_0"; a winner with the value 2 gives "_2". Each of these numbers needs its own
            // localised text.
            int32_t winner = 0;
            KXPlayerManager* roster = PlayerManager::Instance();
            if (GameScore* score = roster ? roster->GameScore() : nullptr) {
                try {
                    winner = static_cast<int32_t>(score->GetTeamModeWinnerTeam());
                } catch (const std::exception&) {
                    // A score without both teams names no winner: a tie.
                }
            }
            return "Battlescreens/txtZombieEndOfRoundInfo_" + std::to_string(winner);
        }
    }
    // Reached only by a value outside the enum, as every listed type returns above.
    return "none";
}

void MessagePanel::ShowMessage(CenterMessageType type, OnHide onHide,
                               const std::vector<std::string>& prms) {
    // Replaces the stored callback without running it. The conditional and timed variants
    // therefore hide a running message first, which does run it.
    _onHideCurrentMessage = std::move(onHide);
    if (auto* text = _messageTextLocalization.Get()) {
        text->gameObject()->SetActive(true);
        text->SetTerm(GetMessageTerm(type));
    }
    // Comes after the term is set; an empty list leaves the earlier parameter values alone.
    SetParameters(prms);
}

void MessagePanel::ShowMessageConditionaly(CenterMessageType type, OnHide onHide,
                                           Condition condition) {
    // The old message must end before the new one is stored. In the other order HideMessage would
    // run the new callback and switch off the new text.
    if (IsTempMessageRuned())
        HideMessage();
    ShowMessage(type, std::move(onHide), {});
    *_messageRoutine = StartTask(MessageTask(std::move(condition)));
}

void MessagePanel::ShowMessageTemporary(CenterMessageType type, float showTime, OnHide onHide,
                                        bool setTimeAsParameter,
                                        const std::vector<std::string>& prms) {
    // Same order as in ShowMessageConditionaly: the running task and its callback are finished off
    // first.
    if (IsTempMessageRuned())
        HideMessage();
    ShowMessage(type, std::move(onHide), prms);
    // The countdown lives on the heap because the condition is a copyable std::function: all its
    // copies share one remaining time, and the const lambda can still change it.
    auto left = std::make_shared<float>(showTime);
    *_messageRoutine = StartTask(MessageTask([this, left, setTimeAsParameter] {
        *left -= engine::Time::deltaTime();
        // Cuts the fraction off, so 4.9 seconds shows "4" and the last second shows "0". This
        // overwrites the first of the given parameters.
        if (setTimeAsParameter)
            SetParameters({std::to_string(static_cast<int32_t>(*left))});
        // The message stands while time is left. With 3 seconds and frames of 0.5 the sixth check
        // reaches 0 and ends it.
        return *left > 0;
    }));
}

engine::Task MessagePanel::MessageTask(Condition condition) {
    // Checked once per frame. An empty condition counts as false, so such a message is taken down
    // at once.
    while (condition && condition())
        co_await engine::NextFrame();
    // The text goes off and the handle is cleared before the callback, so a message shown from
    // within the callback is not hidden again by this task.
    if (auto* text = _messageTextLocalization.Get())
        text->gameObject()->SetActive(false);
    *_messageRoutine = {};
    // Called once: a later hide must not run an old message's callback.
    if (OnHide onHide = std::exchange(_onHideCurrentMessage, nullptr))
        onHide();
}

void MessagePanel::HideMessage() {
    // Stops the task first, so that it cannot wake up later and hide a message that came after
    // this one. A plain message has no running task and skips this step.
    if (_messageRoutine->IsRunning())
        StopTask(*_messageRoutine);
    *_messageRoutine = {};
    // Called once: a later hide must not run an old message's callback.
    if (OnHide onHide = std::exchange(_onHideCurrentMessage, nullptr))
        onHide();
    if (auto* text = _messageTextLocalization.Get())
        text->gameObject()->SetActive(false);
}

// Swaps the wording only; a running task and the stored callback carry on as before.
void MessagePanel::ChangeMessageType(CenterMessageType type) {
    if (auto* text = _messageTextLocalization.Get())
        text->SetTerm(GetMessageTerm(type));
}

void MessagePanel::SetParameters(const std::vector<std::string>& prms) {
    engine::ui::UILocalizeParams* params = _params.Get();
    // All or nothing: with more values than the text has parameters, none is set. Fewer values are
    // fine and fill the first ones.
    if (!params || prms.empty() || params->count() < static_cast<int32_t>(prms.size()))
        return;
    // Values are matched to parameters by position, and the names come from the binding. The last
    // argument is true for the final value only: three values pass false, false, true.
    for (size_t i = 0; i < prms.size(); ++i)
        params->SetParameterValue(params->parameters()[i].name, prms[i], i + 1 == prms.size());
}

void MessagePanel::SetMenuButtonState(bool state) {
    if (engine::GameObject* button = mainMenuButton.Get())
        button->SetActive(state);
}

void MessagePanel::OnMenuButtonClick() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    // Without a windows manager the click just makes its sound.
    if (WindowsManager* windows = WindowsManager::Instance())
        windows->FadeOutShow(WindowType::Game_GameMenu);
}

void MessagePanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(mainMenuButton, map);
    RemapRef(_messageTextLocalization, map);
    RemapRef(_params, map);
}

bool MessagePanel::IsVisible() const {
    const auto* text = _messageTextLocalization.Get();
    // Looks at the text object's own switch, so the answer does not depend on whether a parent is
    // active.
    return text && text->gameObject()->activeSelf();
}

int32_t MessagePanel::paramCount() const {
    const auto* params = _params.Get();
    return params ? params->count() : 0;
}

}  // namespace GameUI
