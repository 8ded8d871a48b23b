/*
 * Checks which game modes, maps and tabs are open to a player, and what is shown when one is
 * refused. The gates take the player's level and, depending on the kind, an admin flag or the
 * window that holds the tab. A refused mode or map can also place a hover that names the level
 * needed, and the tests find it by searching the live objects. That hover stays up between calls,
 * so a test must disable it before it can tell whether the next call showed one.
 */
#include "game/matchmaking/access_limiter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_test_driver.h"
#include "game/matchmaking/acces_limiter_ui_hover.h"
#include "game/matchmaking/map.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"
#include "game/ui/tab_view.h"
#include "tests/game/matchmaking/matchmaking_fixture.h"

namespace {

using GameUI::WindowType;
using MODE = MapMode::MODE;

class AccessLimiterTest : public test::MatchmakingTest {
protected:
    // The limiter's hover while it shows: the level it names and its place.
    static std::optional<std::pair<int32_t, glm::vec3>> ShownHover() {
        if (auto* hover = engine::FindObjectOfType<GameUI::AccesLimiterUIHover>())
            return std::pair{hover->Level(), hover->transform()->position()};
        return std::nullopt;
    }
    // Does nothing when no hover is showing, so it can be called before the first case too.
    static void HideHover() {
        if (auto* hover = engine::FindObjectOfType<GameUI::AccesLimiterUIHover>())
            hover->Disable();
    }
};

// [SECTION] Modes

struct ModeCase {
    MODE mode;
    int32_t level;
    bool open;
    // The value the out-parameter must hold. It is also filled for open modes, and it is 0 for
    // closed modes that no level unlocks.
    int32_t needLevel;
};

TEST_F(AccessLimiterTest, ModeGates) {
    const glm::vec3 at{1.0f, 2.0f, 0.0f};
    // The pairs on either side of a limit show that it is inclusive: deathmatch is closed at 2 and
    // open at 3, zombie closed at 9 and open at 10. Two modes combined are refused even at level
    // 100, although each of them alone would be open there.
    for (const ModeCase& c : {
             ModeCase{MODE::NONE, 0, true, 0},
             {MODE::TEAM_DEATHMATCH, 0, true, 0},
             {MODE::DEATHMATCH, 2, false, 3},
             {MODE::DEATHMATCH, 3, true, 3},
             {MODE::ZOMBIE, 9, false, 10},
             {MODE::ZOMBIE, 10, true, 10},
             {MODE::CAPTURE_THE_FLAG, 100, false, AccessLimiter::COMING_SOON},
             {MODE::CONTROL_POINTS, 100, false, AccessLimiter::COMING_SOON},
             {MODE::TOWER_DEFENSE, 100, false, 0},
             {MODE::ESCORT, 100, false, 0},
             {MODE::DEATHMATCH | MODE::TEAM_DEATHMATCH, 100, false, 0},
         }) {
        SCOPED_TRACE(MapMode::Name(c.mode) + " at level " + std::to_string(c.level));
        // Starts at a number that no case lists as its level, so a call that left the parameter
        // untouched would be noticed.
        int32_t needLevel = -7;
        EXPECT_EQ(AccessLimiter::IsGameModeAccessible(c.mode, c.level, needLevel), c.open);
        EXPECT_EQ(needLevel, c.needLevel);
        EXPECT_EQ(AccessLimiter::IsGameModeAccessible(c.mode, c.level), c.open);

        // The hover of an earlier refusal would still be up. With it hidden, the quiet call must
        // leave the screen empty, and only the call that asks for a hover may bring it back.
        HideHover();
        EXPECT_EQ(AccessLimiter::IsGameModeAccessible(c.mode, c.level, false, at), c.open);
        EXPECT_FALSE(ShownHover());
        EXPECT_EQ(AccessLimiter::IsGameModeAccessible(c.mode, c.level, true, at), c.open);
        if (c.open) {
            EXPECT_FALSE(ShownHover());
        } else {
            const auto hover = ShownHover();
            ASSERT_TRUE(hover);
            EXPECT_EQ(hover->first, c.needLevel);
            EXPECT_NEAR(glm::distance(hover->second, at), 0.0f, 1e-5f);
        }
    }
}

// [SECTION] Maps

TEST_F(AccessLimiterTest, MapsOpenFromTheirLevelForAdminsToo) {
    Map map("Factory", "n", "d", 3);
    map.SetNeedLvl(5);
    // The map's level is inclusive, so 5 is enough for a map that needs 5. At level 4 the admin
    // flag in the last argument makes no difference.
    EXPECT_TRUE(AccessLimiter::IsMapAccessible(map, 5, false));
    EXPECT_FALSE(AccessLimiter::IsMapAccessible(map, 4, false));
    EXPECT_FALSE(AccessLimiter::IsMapAccessible(map, 4, true));

    EXPECT_TRUE(AccessLimiter::IsMapAccessible(map, 6, false, true, {}));
    EXPECT_FALSE(ShownHover());
    EXPECT_FALSE(AccessLimiter::IsMapAccessible(map, 4, false, true, {3.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(ShownHover());
    // The hover names the map's level and not the player's 4.
    EXPECT_EQ(ShownHover()->first, 5);
}

// [SECTION] Tabs

class QuickBattleTab : public GameUI::TabView {};
class FriendsRoomsTab : public GameUI::TabView {};
// Registered as the quick tab below to show that a test based on dynamic_cast accepts subclasses
// as well.
class DerivedQuickBattleTab : public QuickBattleTab {};

TEST_F(AccessLimiterTest, TabGatesByWindow) {
    engine::GameObject* go = engine::GameObject::Create("Tabs");
    const auto* plain = go->AddComponent<GameUI::TabView>();
    const auto* quick = go->AddComponent<DerivedQuickBattleTab>();
    const auto* friends = go->AddComponent<FriendsRoomsTab>();
    // Attaches a type test to a tab name that the limiter knows. The call returns true when the
    // name is accepted, while a name it does not take, such as the one tried last, returns false.
    ASSERT_TRUE(AccessLimiter::SetOpenTabTest("FastConnectTab", [](const GameUI::TabViewBase& t) {
        return dynamic_cast<const QuickBattleTab*>(&t) != nullptr;
    }));
    ASSERT_TRUE(
        AccessLimiter::SetOpenTabTest("ConnectToFriendTab", [](const GameUI::TabViewBase& t) {
            return dynamic_cast<const FriendsRoomsTab*>(&t) != nullptr;
        }));
    EXPECT_FALSE(AccessLimiter::SetOpenTabTest("RoomsTab", [](const auto&) { return true; }));

    // In these windows even a plain tab is open at level 1. The loop has to run before the next
    // one, which turns the admin flag on and leaves it on.
    for (int32_t w : {3, 4, 5, 6, 7, 9, 10, 11, 13, 14, 19}) {
        const auto window = static_cast<WindowType>(w);
        EXPECT_TRUE(AccessLimiter::IsTabAccessible(window, plain, 1)) << w;
    }
    // These windows refuse every tab tried, for admins too, and a registered tab type does not
    // help either.
    for (int32_t w : {8, 12, 15, 16, 17, 18, 20, 27, 40}) {
        SetAdmin(true);
        const auto window = static_cast<WindowType>(w);
        EXPECT_FALSE(AccessLimiter::IsTabAccessible(window, quick, 1)) << w;
        EXPECT_FALSE(AccessLimiter::IsTabAccessible(window, plain, 1)) << w;
    }
    // In these windows the registered tab types are open to everyone, while a plain tab is refused
    // even at level 99 and opens only for an admin. A null tab is refused without being
    // dereferenced.
    for (WindowType window : {WindowType::Home, WindowType::Settings, WindowType::Modes}) {
        SetAdmin(false);
        EXPECT_TRUE(AccessLimiter::IsTabAccessible(window, quick, 1));
        EXPECT_TRUE(AccessLimiter::IsTabAccessible(window, friends, 1));
        EXPECT_FALSE(AccessLimiter::IsTabAccessible(window, plain, 99));
        EXPECT_FALSE(AccessLimiter::IsTabAccessible(window, nullptr, 99));
        SetAdmin(true);
        EXPECT_TRUE(AccessLimiter::IsTabAccessible(window, plain, 1));
    }
}

// [SECTION] Popup

class AccessLimiterPopupTest : public test::MatchmakingTest {
protected:
    // Declared ahead of the runtime, which takes its address, so the clock is also destroyed after
    // it.
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(AccessLimiterPopupTest, NoAccessPopupIsTheLevelError) {
    GameUI::GameErrorPopup* popup = AccessLimiter::OpenHaveNoAccessPopup(12);
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->_titleLocLabel);
    EXPECT_EQ(popup->_titleLocLabel->term(), "ErrorsInfoTitles/YOUR_LEVEL_IS_NOT_ENOUGH");
}

TEST_F(AccessLimiterPopupTest, TheHoverSaysWhatIsNeededUnderTheNormalPopupLayer) {
    engine::Localization::SetText("English", "Gui/txtComingSoonHover", "Coming soon");
    // The marker in braces is replaced by the level needed, so deathmatch reads "Needs level 3".
    engine::Localization::SetText("English", "Gui/hoverTxtLevelNotEnoughForAction",
                                  "Needs level {[LEVEL]}");
    const engine::ui::UITestDriver driver(&runtime);
    // The path also checks the hover's place in the popup tree. It ends at the text child, which
    // is why the component is fetched from the parent.
    const std::string text = "PopupManager/Normal/AccessLimiterUIHover/Text";
    struct Case {
        MODE mode;
        int32_t level;
        const char* shown;
    };
    const glm::vec3 at{0.25f, -0.5f, 0.0f};
    GameUI::AccesLimiterUIHover* first = nullptr;
    // Both kinds of text alternate on one reused hover, so wording left over from the case before
    // would be caught.
    for (const Case& c : {Case{MODE::CAPTURE_THE_FLAG, 100, "Coming soon"},
                          Case{MODE::DEATHMATCH, 2, "Needs level 3"},
                          Case{MODE::TOWER_DEFENSE, 100, "Needs level 0"},
                          Case{MODE::CONTROL_POINTS, 1, "Coming soon"}}) {
        SCOPED_TRACE(c.shown);
        EXPECT_FALSE(AccessLimiter::IsGameModeAccessible(c.mode, c.level, true, at));
        ASSERT_NE(driver.Find(text), nullptr);
        EXPECT_EQ(driver.Text(text), c.shown);
        auto* hover =
            driver.Find(text)->transform()->parent()->GetComponent<GameUI::AccesLimiterUIHover>();
        ASSERT_NE(hover, nullptr);
        EXPECT_TRUE(hover->gameObject()->activeInHierarchy());
        EXPECT_NEAR(glm::distance(hover->transform()->position(), at), 0.0f, 1e-5f);
        if (!first)
            first = hover;
        EXPECT_EQ(hover, first) << "one hover for the run of its layer";
    }
    // An open mode shows nothing.
    first->Disable();
    EXPECT_TRUE(AccessLimiter::IsGameModeAccessible(MODE::TEAM_DEATHMATCH, 1, true, at));
    EXPECT_FALSE(first->gameObject()->activeSelf());

    // The layer gone (a scene change), the next hover is made again.
    engine::DestroyImmediate(GameUI::PopupManager::Instance()->gameObject());
    AccessLimiter::ShowHaveNoAccessHover(7, at);
    EXPECT_EQ(driver.Text(text), "Needs level 7");
}

}  // namespace
