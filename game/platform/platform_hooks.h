#pragma once
// What the platform services read of, and ask of, code above them or not
// built here: the player's profile, the achievements and statistics, the
// account-linking popups of the menu, and the game restart. Each is a slot that its owner fills
// when it starts, or an event that its owner raises; until then a slot reads as empty and the
// services say so in the log where that matters.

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
    static std::function<int32_t()>& LocalUserIDSlot();
    static std::function<int16_t()>& LocalUserLevelSlot();
    static std::function<int32_t()>& LocalUserExpSlot();
    static std::function<int32_t()>& LocalUserTrophiesSlot();
    // Adds to the soft or hard currency balance (each raises its change event).
    static std::function<void(int32_t)>& AddMoneySlot();
    static std::function<void(int32_t)>& AddGemsSlot();
    // Raised by the profile when the experience or the trophies change.
    static engine::Event<>& UserExpChanged();
    static engine::Event<>& UserTrophiesChanged();

    // The profile's user id; until the profile fills its slot, the account
    // of the backend sign-in (the same account).
    static int32_t LocalUserID();
    static int16_t LocalUserLevel();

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
