#pragma once
// The one place that decides which maps, game modes and window tabs a
// player may use at a level, and asks for the hover that explains why
// something is closed.
//
// The hover panel is a menu hover ("Gui/Prefabs/Other/AccessLimiterUIHover"
// under the normal popup layer), shown by the limiter itself with the needed
// level (-1 for "coming soon") at the world position it is asked for.

#include <cstdint>
#include <functional>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/event.h"
#include "game/matchmaking/map_mode.h"
#include "game/ui/window_type.h"

class Map;
namespace GameUI {
class TabViewBase;
class GameErrorPopup;
}  // namespace GameUI

class AccessLimiter {
public:
    static constexpr std::string_view HOVER_RES_PATH = "Gui/Prefabs/Other/AccessLimiterUIHover";
    // The level a mode reports when it is not open at any level yet.
    static constexpr int32_t COMING_SOON = -1;

    // [SECTION] Maps: open from the map's NeedLvl on; the admin flag
    // changes nothing.
    static bool IsMapAccessible(const Map& map, int32_t playerLevel, bool isAdmin);
    static bool IsMapAccessible(const Map& map, int32_t playerLevel, bool isAdmin, bool showHover,
                                const glm::vec3& hoverWorldPosition);

    // [SECTION] Modes: team deathmatch (and NONE) always, deathmatch from
    // level 3, zombie from level 10; flag capture and control points are
    // coming soon; every other value (combinations too) is closed with
    // needed level 0.
    static bool IsGameModeAccessible(MapMode::MODE mode, int32_t playerLevel);
    static bool IsGameModeAccessible(MapMode::MODE mode, int32_t playerLevel, int32_t& needLevel);
    static bool IsGameModeAccessible(MapMode::MODE mode, int32_t playerLevel, bool showHover,
                                     const glm::vec3& hoverWorldPosition);

    // [SECTION] Tabs. The level is not used.
    static bool IsTabAccessible(GameUI::WindowType windowType, const GameUI::TabViewBase* tab,
                                int32_t playerLevel);
    // The tabs of the home, settings and modes windows open to everyone are
    // the quick-battle tab and the friends' rooms tab ("FastConnectTab",
    // "ConnectToFriendTab"). Each registers its type test here under its
    // class name; an unknown name is refused.
    using TabTest = std::function<bool(const GameUI::TabViewBase&)>;
    static bool SetOpenTabTest(std::string_view tabClass, TabTest test);

    // [SECTION] Hover and popup.
    static void ShowHaveNoAccessHover(int32_t needLevel, const glm::vec3& worldPosition);
    // The error popup of YOUR_LEVEL_IS_NOT_ENOUGH; the level is not used.
    static GameUI::GameErrorPopup* OpenHaveNoAccessPopup(int32_t needLevel);
};
