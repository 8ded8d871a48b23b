#pragma once
// What the platform services read of, and ask of, code above them: the
// achievements and statistics, the account-linking popups of the menu, and
// the game restart. Each is a slot that its owner fills in its install
// function, or an event that its owner raises. The profile sits below and is
// read directly.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"

class PlatformHooks {
public:
    // [SECTION] The player's profile.
    // The profile's user id; until the profile has loaded, the account of
    // the backend sign-in (the same account).
    static int32_t LocalUserID();

    // [SECTION] Achievements and statistics.
    // Raised by the achievements model when the player's achievements loaded.
    static engine::Event<>& AchievementsLoaded();
    // The server ids of the achievements whose completion flag is set.
    static std::function<std::vector<int32_t>()>& CompletedAchievementsSlot();
    // The signed-in player's total kills; nothing before the statistics loaded.
    static std::function<std::optional<int64_t>()>& CurrentUserKillsSlot();
    // Raised by the statistics when they change.
    static engine::Event<>& StatisticsChanged();

    // [SECTION] The account-linking popups of the menu.
    // Offers a switch to the game profile (name, level) that owns the
    // platform account; the handler gets `parameter` when the player
    // confirms, an empty value when the player declines.
    using SwitchHandler = std::function<void(const std::any&)>;
    static std::function<void(const std::string& name, int32_t level, SwitchHandler handler,
                              std::any parameter)>&
    ShowSwitchAccountPopupSlot();
    // Asks the player to confirm an unlink; the handler runs only on confirm.
    static std::function<void(std::function<void()> onConfirm)>& ShowDisconnectPopupSlot();

    // [SECTION] The game restart (full: from the first scene).
    static std::function<void(bool fullRestart)>& RestartGameSlot();
    // Asks for a restart through the slot; false (with an error line) when
    // nobody filled it.
    static bool RestartGame(bool fullRestart);
};
