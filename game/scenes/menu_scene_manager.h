#pragma once
// The scene component of "Menu": when the scene starts it brings the
// realtime connections up (when they were marked for a restart) and walks
// the pre-home popup chain, one popup after the other: battle chests
// confirmed silently, chests with drops not taken, the daily bonus, a new
// level, the rewards of the achievements completed in the last battle, and
// the one-time sign-in offer for guests. A popup that closes in any way
// (also by the system) lets the chain go on; a kind without a template is
// skipped.

#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/task.h"

namespace GameUI {
class PopupInfo;
}

class MenuSceneManager : public engine::Component {
public:
    MenuSceneManager() = default;
    MenuSceneManager(const MenuSceneManager&) = default;

    // Runs the chain; `onDoneHandler` (may be empty) once after the last step.
    void ProcessPreHomeUISequence(std::function<void()> onDoneHandler);

    // [SECTION] The steps.
    void ConfirmBattleChestAddition();
    engine::Task TryToCompleteUncompletedChest();
    engine::Task ProcessDailyBonusesPopups();
    engine::Task ProcessLevelUpdatePopups();
    engine::Task ProcessAchievementsRewardPopups();
    engine::Task ProcessBannerPopups();

protected:
    void Start() override;

private:
    engine::Task Sequence(std::function<void()> onDoneHandler);
    // True until the popup has closed (false at once for no popup).
    static std::shared_ptr<bool> OpenFlag(GameUI::PopupInfo* popup);
    // The wait on a flag the task keeps alive. g++ 12 destroys an awaited
    // predicate twice, so it holds a plain pointer, never a shared one.
    static engine::detail::WaitAwaiter WhileOpen(const bool* open);
};
