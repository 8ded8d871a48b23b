#pragma once
// Calls of start-up and scene code into subsystems above foundation (the
// platform's ads, analytics and silent sign-in, the connection hub, the
// battle). Each subsystem fills its hooks when it starts; an empty hook means
// the subsystem is not there, and each caller says what happens then.
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"

// The platform's silent sign-in helper: a behaviour on its own scene object
// that raises exactly one of its two events once AuthorizeLite has run.
class SilentSignInHelper : public engine::Component {
public:
    engine::Event<> OnComplete;
    engine::Event<const std::string&> OnError;
    virtual void AuthorizeLite() = 0;
};

// The ad places and results the start-up and exit scenes use.
enum class AdPlace : int32_t { LeaveBattle = 4 };
enum class AdShowResult : int32_t { Failed = 0, Skipped = 1, Finished = 2 };
// The first-entrance funnel steps the start-up scenes record.
enum class FirstEntranceStep : int32_t { PreLoadScene = 1, Complete = 6 };

struct ServiceHooks {
    // [SECTION] platform services
    // Starts the rewarded video ads service; returns at once.
    static std::function<void()> adsInitialize;
    // Whether an advert can be shown for the place now.
    static std::function<bool(AdPlace)> adsHave;
    // Starts an advert; false without calling back when none started.
    static std::function<bool(AdPlace, std::function<void(AdShowResult)>)> adsShow;
    // Reports a watched leave-battle video to the web API.
    static std::function<void()> adsRewardLeaveBattle;
    // Sends a first-entrance funnel step with its text.
    static std::function<void(FirstEntranceStep, const std::string&)> firstEntranceEvent;
    // Creates the platform's silent sign-in helper; null where the platform
    // has none.
    static std::function<SilentSignInHelper*()> createSilentSignIn;

    // [SECTION] connection hub
    static std::function<void(bool)> hubSilenceMode;

    // [SECTION] battle
    // Whether a battle is running (its roster exists).
    static std::function<bool()> battleRunning;
    // The player-chosen leave of the battle room, when a battle connection
    // exists (otherwise the hook does nothing).
    static std::function<void()> battleLeaveRoomByUser;
    // The local player's battle state (GameHUD.GameState as a number);
    // none outside a battle.
    static std::function<std::optional<int32_t>()> battleHudState;
    // The experience the local player has earned in the round so far; none
    // when the battle's score does not hold the local player. Throws when
    // the scene has no battle score.
    static std::function<std::optional<int32_t>()> battleEarnedExp;

    static void Reset();
};
