/*
 * Turns one press of the back key into a chain of popups, where each step goes on from the destroy
 * listener of the popup before it. OnBackKey settles from the active scene's name whether this is
 * a game scene, and the answer travels with the prompt's listener to OnPromptClosed. A yes there
 * closes the application, leaves the battle, or opens a second popup whose result ends up in
 * OnLeaveBattleClosed. The battle is read only through ServiceHooks, and when that reading fails
 * the battle is left at once.
 */
#include "game/scenes/back_key_handler.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/scenes.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/service_hooks.h"
#include "game/foundation/utils.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"

namespace {

// A name that is not listed counts as a game scene, so a new menu-like scene must be added here or
// its back key will offer to leave a battle.
constexpr std::string_view kNonGameScenes[] = {
    ScenesNames::Menu, ScenesNames::LoadingBattle, ScenesNames::FirstLoadingPerfomance,
    ScenesNames::FirstLoadingAuth, ScenesNames::FirstLoadingMain};

constexpr const char* kLeaveBtnClicked = "LeaveBtnClicked";

void Leave() {
    if (CustomSceneManager* scenes = CustomSceneManager::Instance())
        scenes->ForceBattleLeaveByPlayer();
}

int32_t HudState() {
    // An unset hook throws, but a hook that returns no value gives 0, which is neither 3 nor 4, so
    // the round counts as still running.
    if (!ServiceHooks::battleHudState)
        throw std::runtime_error("no battle HUD");
    return ServiceHooks::battleHudState().value_or(0);
}

// The steps the handling has reached, for the failure report.
struct Progress {
    int32_t step = 0;
};

void OnLeaveBattleClosed(const std::string& result) {
    int32_t state = 0;
    try {
        // Read again, since the round may have ended while the popup was open: a leave click in
        // state 0 leaves, the same click in state 4 does nothing.
        state = HudState();
    } catch (...) {
        Leave();
        return;
    }
    if (state == BackKeyHandler::TimeOver)
        return;
    if (state != BackKeyHandler::TimeOverReady && result == kLeaveBtnClicked)
        Leave();
}

void OnPromptClosed(const std::shared_ptr<Progress>& progress, bool gameScene,
                    const std::string& result) {
    progress->step = 5;
    if (result != GameUI::PromptPopup::YES_BTN_CLICKED)
        return;
    if (!gameScene) {
        Utils::CloseApplication();
        return;
    }
    int32_t earned = 0;
    int32_t state = 0;
    try {
        if (!ServiceHooks::battleEarnedExp)
            throw std::runtime_error("no battle score");
        earned = ServiceHooks::battleEarnedExp().value_or(0);
        state = HudState();
    } catch (...) {
        Leave();
        return;
    }
    progress->step = 6;
    if (earned < 1 || state == BackKeyHandler::TimeOver || state == BackKeyHandler::TimeOverReady) {
        Leave();
        return;
    }
    GameUI::PopupManager* popups = GameUI::PopupManager::Instance();
    GameUI::PopupInfo* popup = popups->ShowPopup(PopupType::LeaveBattlePopup);
    if (!popup) {
        // Without its template the choice cannot be offered; the player
        // already said yes to leaving.
        Leave();
        return;
    }
    popup->AddDestroyEventListener(&OnLeaveBattleClosed);
}

}  // namespace

bool BackKeyHandler::IsGameScene(std::string_view sceneName) {
    for (std::string_view s : kNonGameScenes)
        if (s == sceneName)
            return false;
    return true;
}

void BackKeyHandler::Install() {
    CustomSceneManager::backKeyHandler = &BackKeyHandler::OnBackKey;
}

void BackKeyHandler::OnBackKey() {
    auto progress = std::make_shared<Progress>();
    try {
        // Each number marks what is about to run: a prompt without a template is reported with
        // debugLine 2.
        progress->step = 1;
        const bool gameScene = IsGameScene(engine::Scenes::ActiveSceneName());
        progress->step = 2;
        auto* prompt = GameUI::PopupManager::Instance()->ShowPopup<GameUI::PromptPopup>(
            PopupType::PromptPopup);
        if (!prompt)
            throw std::runtime_error("the prompt popup has no template");
        progress->step = 3;
        prompt->SetMainBtn(false);
        prompt->FillWithLocalization("Popups/titleAttention", gameScene
                                                                  ? "Popups/txtExitToMenuPopup"
                                                                  : "Popups/txtExitPopup");
        prompt->FillButtonsWithLocalization("Gui/btnOk", "Gui/btnCancel");
        progress->step = 4;
        // The scene kind is copied into the listener, so the answer fits the question that was
        // shown even if the active scene has changed since.
        prompt->AddDestroyEventListener([progress, gameScene](const std::string& result) {
            OnPromptClosed(progress, gameScene, result);
        });
    } catch (const std::exception& e) {
        ExceptionAnalytic::Instance()->AddException("[KXM-857] debugLine:{0} message:{1}",
                                                    progress->step, std::string(e.what()));
    }
}
