#include "game/platform/platform_hooks.h"

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "game/net/auth.h"

// Each slot and event is forgotten by a fresh start, under its own name.
#define PLATFORM_SLOT(name, type)                                                    \
    type& PlatformHooks::name() {                                                    \
        static type slot;                                                            \
        static engine::StaticReset reset{"PlatformHooks." #name, [] { slot = {}; }}; \
        return slot;                                                                 \
    }
#define PLATFORM_EVENT(name)                                                             \
    engine::Event<>& PlatformHooks::name() {                                             \
        static engine::Event<> event;                                                    \
        static engine::StaticReset reset{"PlatformHooks." #name, [] { event.Clear(); }}; \
        return event;                                                                    \
    }

PLATFORM_SLOT(LocalUserIDSlot, std::function<int32_t()>)
PLATFORM_SLOT(LocalUserLevelSlot, std::function<int16_t()>)
PLATFORM_SLOT(LocalUserExpSlot, std::function<int32_t()>)
PLATFORM_SLOT(LocalUserTrophiesSlot, std::function<int32_t()>)
PLATFORM_SLOT(AddMoneySlot, std::function<void(int32_t)>)
PLATFORM_SLOT(AddGemsSlot, std::function<void(int32_t)>)
PLATFORM_SLOT(CompletedAchievementsSlot, std::function<std::vector<int32_t>()>)
PLATFORM_SLOT(CurrentUserKillsSlot, std::function<std::optional<int64_t>()>)
using SwitchPopup =
    std::function<void(const std::string&, int32_t, PlatformHooks::SwitchHandler, std::any)>;
PLATFORM_SLOT(ShowSwitchAccountPopupSlot, SwitchPopup)
using DisconnectPopup = std::function<void(std::function<void()>)>;
PLATFORM_SLOT(ShowDisconnectPopupSlot, DisconnectPopup)
PLATFORM_SLOT(RestartGameSlot, std::function<void(bool)>)
PLATFORM_EVENT(UserExpChanged)
PLATFORM_EVENT(UserTrophiesChanged)
PLATFORM_EVENT(AchievementsLoaded)
PLATFORM_EVENT(StatisticsChanged)

#undef PLATFORM_SLOT
#undef PLATFORM_EVENT

int32_t PlatformHooks::LocalUserID() {
    if (auto& slot = LocalUserIDSlot())
        return slot();
    return static_cast<int32_t>(Auth::UserID());
}

int16_t PlatformHooks::LocalUserLevel() {
    auto& slot = LocalUserLevelSlot();
    return slot ? slot() : int16_t{0};
}

bool PlatformHooks::RestartGame(bool fullRestart) {
    auto& slot = RestartGameSlot();
    if (!slot) {
        engine::Log::Error(
            "[PlatformHooks] a game restart was asked for, but no restart is "
            "installed");
        return false;
    }
    slot(fullRestart);
    return true;
}
