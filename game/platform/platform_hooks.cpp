#include "game/platform/platform_hooks.h"

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "game/foundation/wiring.h"
#include "game/net/auth.h"
#include "game/platform/achievement_helper.h"
#include "game/profile/local_user.h"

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

PLATFORM_SLOT(CompletedAchievementsSlot, std::function<std::vector<int32_t>()>)
PLATFORM_SLOT(CurrentUserKillsSlot, std::function<std::optional<int64_t>()>)
using SwitchPopup =
    std::function<void(const std::string&, int32_t, PlatformHooks::SwitchHandler, std::any)>;
PLATFORM_SLOT(ShowSwitchAccountPopupSlot, SwitchPopup)
using DisconnectPopup = std::function<void(std::function<void()>)>;
PLATFORM_SLOT(ShowDisconnectPopupSlot, DisconnectPopup)
PLATFORM_SLOT(RestartGameSlot, std::function<void(bool)>)
PLATFORM_EVENT(AchievementsLoaded)
PLATFORM_EVENT(StatisticsChanged)

#undef PLATFORM_SLOT
#undef PLATFORM_EVENT

namespace {
#define DECLARE_SLOT(name, owner)                       \
    Wiring::DeclareSlot("PlatformHooks::" #name, owner, \
                        [] { return static_cast<bool>(PlatformHooks::name()); })
#define DECLARE_EVENT(name, raiser, hearer)                       \
    Wiring::DeclareEvent("PlatformHooks::" #name, raiser, hearer, \
                         [] { return !PlatformHooks::name().Empty(); })
[[maybe_unused]] const bool kDeclared[] = {
    DECLARE_SLOT(CompletedAchievementsSlot, "progression"),
    DECLARE_SLOT(CurrentUserKillsSlot, "progression"),
    DECLARE_SLOT(ShowSwitchAccountPopupSlot, "platform"),
    DECLARE_SLOT(ShowDisconnectPopupSlot, "platform"),
    DECLARE_SLOT(RestartGameSlot, "scenes"),
    // The achievement helper hears the first load only.
    Wiring::DeclareEvent("PlatformHooks::AchievementsLoaded", "progression", "platform",
                         [] {
                             return !PlatformHooks::AchievementsLoaded().Empty() ||
                                    AchievementHelper::Instance()->FollowsModel();
                         }),
    DECLARE_EVENT(StatisticsChanged, "progression", "platform"),
};
#undef DECLARE_SLOT
#undef DECLARE_EVENT
}  // namespace

int32_t PlatformHooks::LocalUserID() {
    if (const int32_t id = LocalUser::UserID())
        return id;
    return static_cast<int32_t>(Auth::UserID());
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
