#pragma once
// The road of a battle as a player at a headless client walks it: from an
// idle menu the home window's battle button (or the modes window's quick
// battle with a chosen mode and map), the loading scene, the map scene,
// the team choice and every spawn through the respawn popup, the results,
// the in-battle menu's leave button and the exit scene back to the menu.
// Only taps move it; what happens on the way is told on the console. Popups
// in the menu take their natural choice.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/frame_hooks.h"
#include "engine/ui/ui_test_driver.h"
#include "game/matchmaking/map_mode.h"
#include "game/ui/popup_type.h"

namespace engine {
class GameObject;
}
class GameScore;
namespace MenuTutorial {
class MenuTutorialController;
}

namespace client {

class ClientConsole;

struct BattleRoadOptions {
    int32_t battles = 1;  // played in a row; 0 plays none
    // NONE: the home window's battle button; else the quick battle of the
    // modes window in that mode.
    MapMode::MODE mode = MapMode::MODE::NONE;
    std::string map;  // with the modes window: the map chosen there
};

// "TEAM_DEATHMATCH", "team-deathmatch", "tdm"...: nullopt for no mode.
std::optional<MapMode::MODE> ParseMode(std::string text);

class BattleRoad {
public:
    BattleRoad(ClientConsole& console, BattleRoadOptions options);
    ~BattleRoad();
    BattleRoad(const BattleRoad&) = delete;
    BattleRoad& operator=(const BattleRoad&) = delete;

    // Every battle played and the menu idle again with the save arrived.
    bool Finished() const { return phase_ == Phase::Done; }
    // The road cannot go on (a mode or map not offered, no room or no menu
    // within its bound); the reason.
    const std::string& Failure() const { return failure_; }
    int32_t Played() const { return played_; }
    // Why each battle played that did not reach its results ended: an error
    // the player was shown (a server's error, a kick), or leaving early.
    const std::vector<std::string>& Incomplete() const { return incomplete_; }
    // The wall-clock bounds of the steps without a room: from the battle
    // button to the room, and from leaving the room to the idle menu.
    static constexpr double kJoinLimitSeconds = 180.0;
    static constexpr double kMenuLimitSeconds = 600.0;

private:
    enum class Phase { Menu, Modes, Starting, Battle, Leaving, Done };
    struct Wallet {
        int32_t level = 0, exp = 0, money = 0, gems = 0;
        bool operator==(const Wallet&) const = default;
    };

    void Poll();
    void InMenu();
    // While the menu tutorial runs, presses the copies it lays above its dim
    // and tells its steps; true while it holds the menu.
    bool FollowMenuTutorial();
    void TellMenuTutorial(const MenuTutorial::MenuTutorialController& tutorial);
    // The bookkeeping of a battle button pressed.
    void BattleTapped(bool viaModes);
    void InModesWindow();
    void InBattle();
    bool MenuIdle();
    bool DismissMenuPopup();
    // Taps the object unless it was tapped within the last second of game
    // time; true when the tap reached it.
    bool TapOnce(engine::GameObject* go);
    void Fail(const std::string& why);
    // Taps a locked mode or map item, then fails with what its hover says.
    void ExplainLocked(engine::GameObject* item, const std::string& what);
    void Enter(Phase phase);
    // Seconds of wall time in the current phase.
    double InPhase() const;
    // Taps the button of the popup of that type while it shows; false when
    // it does not show.
    bool TapShown(PopupType type, std::string_view button);
    // The battle's error popup answered with its OK; false when none shows.
    bool AnswerError();
    // After the results: every state of the battle's screens leads to the
    // in-battle menu's leave.
    void LeaveAfterResults();
    void CountBattle();

    void WatchScore();
    void ReportScore();
    void ReportResults();
    static Wallet Current();
    std::string WalletText(const Wallet& w) const;

    ClientConsole& console_;
    BattleRoadOptions options_;
    engine::ui::UITestDriver player_;
    engine::FrameHookId hook_ = 0;
    Phase phase_ = Phase::Menu;
    int32_t played_ = 0;
    std::string failure_;
    const engine::GameObject* lastTapped_ = nullptr;
    double lastTapAt_ = -1e9;
    const engine::GameObject* missed_ = nullptr;
    const engine::GameObject* lockedTapped_ = nullptr;
    // The battle on the way.
    Wallet before_;
    // The results showed gains: the save must reach the profile.
    bool gained_ = false;
    bool profileTold_ = false;
    bool joinedTold_ = false;
    bool resultsTold_ = false;
    double nextScoreAt_ = 0;
    double menuSince_ = -1;
    GameScore* watched_ = nullptr;
    engine::Subscription frags_;
    engine::Subscription probes_;
    std::string lastUnknownPopup_;
    // The battle on the way ended early: the error the player was shown.
    std::string ending_;
    std::vector<std::string> incomplete_;
    bool seenLoading_ = false;
    std::chrono::steady_clock::time_point phaseSince_ = std::chrono::steady_clock::now();
    // The last popup answered, by its instance id.
    int64_t answered_ = 0;
    // The menu tutorial followed: its controller, the steps told.
    const void* tutorial_ = nullptr;
    int32_t tutorialStep_ = -1;
    size_t tutorialFinishedTold_ = 0;
    bool tutorialEndTold_ = false;
};

}  // namespace client
