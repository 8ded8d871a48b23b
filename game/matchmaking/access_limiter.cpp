/*
 * Answers whether a map, mode or tab is open, and shows the hover when asked to. Maps compare the
 * player's level with their own needed level, modes and tabs are looked up in the two constant
 * tables, and a mode or window without a row is closed. The overloads with showHover decide
 * through the plain ones and then pass the needed level on to the one shared hover. That hover and
 * the type tests for open tabs live in the state behind S(), which the static reset brings back to
 * its start.
 */
#include "game/matchmaking/access_limiter.h"

#include <array>

#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/resources/resources.h"
#include "game/matchmaking/acces_limiter_ui_hover.h"
#include "game/matchmaking/local_user_access.h"
#include "game/matchmaking/map.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"

namespace {

using MODE = MapMode::MODE;
using GameUI::WindowType;

struct ModeGate {
    MODE mode;
    int32_t needLevel;  // open from this level; COMING_SOON never
};
constexpr ModeGate kModeGates[] = {
    {MODE::NONE, 0},
    {MODE::TEAM_DEATHMATCH, 0},
    {MODE::DEATHMATCH, 3},
    {MODE::ZOMBIE, 10},
    {MODE::CAPTURE_THE_FLAG, AccessLimiter::COMING_SOON},
    {MODE::CONTROL_POINTS, AccessLimiter::COMING_SOON},
};

enum class TabRule { All, OpenTabsOrAdmin, None };
struct TabGate {
    WindowType window;
    TabRule rule;
};
// Window types without a row (8, 12, 15 to 18, above 19) open no tab.
constexpr TabGate kTabGates[] = {
    {WindowType::Home, TabRule::OpenTabsOrAdmin},  {WindowType::Settings, TabRule::OpenTabsOrAdmin},
    {WindowType::Modes, TabRule::OpenTabsOrAdmin}, {WindowType::Wears, TabRule::All},
    {WindowType::Weapons, TabRule::All},           {WindowType::Boosts, TabRule::All},
    {WindowType::Contracts, TabRule::All},         {WindowType::InfoStats, TabRule::All},
    {WindowType::Leadersboard, TabRule::All},      {WindowType::Shop, TabRule::All},
    {WindowType::Game_GameMenu, TabRule::All},     {WindowType::HUDLayout, TabRule::All},
    {WindowType::ChestShop, TabRule::All},         {WindowType::FriendsWindow, TabRule::All},
};

struct OpenTab {
    std::string_view tabClass;
    AccessLimiter::TabTest test;
};

struct State {
    std::array<OpenTab, 2> openTabs{{{"FastConnectTab", {}}, {"ConnectToFriendTab", {}}}};
    engine::Ref<GameUI::AccesLimiterUIHover> uiHover;  // lives with its popup layer
};

// Built on the first call, so registrations made during static initialization find it ready
// whatever the order of the source files.
State& S() {
    static State s;
    return s;
}

const engine::StaticReset kReset{"AccessLimiter", [] {
                                     // The fresh table has the two names with empty tests, so each
                                     // tab must register its test again after a reset.
                                     S().openTabs = State{}.openTabs;
                                     S().uiHover = nullptr;
                                 }};

bool IsOpenToEveryone(const GameUI::TabViewBase* tab) {
    if (!tab)
        return false;
    for (const OpenTab& open : S().openTabs) {
        // A tab whose test was not registered is passed over; calling an empty std::function would
        // throw.
        if (open.test && open.test(*tab))
            return true;
    }
    return false;
}

}  // namespace

// [SECTION] Maps.

bool AccessLimiter::IsMapAccessible(const Map& map, int32_t playerLevel, bool /*isAdmin*/) {
    return playerLevel >= map.NeedLvl();
}

bool AccessLimiter::IsMapAccessible(const Map& map, int32_t playerLevel, bool isAdmin,
                                    bool showHover, const glm::vec3& hoverWorldPosition) {
    const bool open = IsMapAccessible(map, playerLevel, isAdmin);
    if (!open && showHover)
        ShowHaveNoAccessHover(map.NeedLvl(), hoverWorldPosition);
    return open;
}

// [SECTION] Modes.

bool AccessLimiter::IsGameModeAccessible(MapMode::MODE mode, int32_t playerLevel) {
    int32_t needLevel = 0;
    return IsGameModeAccessible(mode, playerLevel, needLevel);
}

bool AccessLimiter::IsGameModeAccessible(MapMode::MODE mode, int32_t playerLevel,
                                         int32_t& needLevel) {
    for (const ModeGate& gate : kModeGates) {
        if (gate.mode == mode) {
            needLevel = gate.needLevel;
            // The first test is needed because COMING_SOON is -1: level 5 >= -1 would hold and
            // open the mode. For deathmatch, which needs 3, level 2 is refused and level 3
            // accepted.
            return gate.needLevel != COMING_SOON && playerLevel >= gate.needLevel;
        }
    }
    needLevel = 0;
    return false;
}

bool AccessLimiter::IsGameModeAccessible(MapMode::MODE mode, int32_t playerLevel, bool showHover,
                                         const glm::vec3& hoverWorldPosition) {
    // Carries the reason on to the hover: 10 for zombie, or -1, which the hover turns into its
    // coming-soon text.
    int32_t needLevel = 0;
    const bool open = IsGameModeAccessible(mode, playerLevel, needLevel);
    if (!open && showHover)
        ShowHaveNoAccessHover(needLevel, hoverWorldPosition);
    return open;
}

// [SECTION] Tabs.

bool AccessLimiter::IsTabAccessible(GameUI::WindowType windowType, const GameUI::TabViewBase* tab,
                                    int32_t /*playerLevel*/) {
    for (const TabGate& gate : kTabGates) {
        if (gate.window != windowType)
            continue;
        if (gate.rule == TabRule::All)
            return true;
        // A null tab fails the first test, so then only an admin gets in.
        return IsOpenToEveryone(tab) || LocalUserAccess::IsAdmin();
    }
    return false;
}

// Replaces the earlier test of that name; an empty function takes the tab back from everyone but
// admins.
bool AccessLimiter::SetOpenTabTest(std::string_view tabClass, TabTest test) {
    for (OpenTab& open : S().openTabs) {
        if (open.tabClass == tabClass) {
            open.test = std::move(test);
            return true;
        }
    }
    return false;
}

// [SECTION] Hover and popup.

namespace {

// The one hover, made again when its layer (and so the hover) is gone.
GameUI::AccesLimiterUIHover* UiHover() {
    // The reference is empty once the hover has been destroyed, which leads to a new build below.
    if (GameUI::AccesLimiterUIHover* hover = S().uiHover.Get())
        return hover;
    GameUI::RegisterAccesLimiterUIHoverTemplate();
    engine::GameObject* built = engine::Resources::LoadPrefab(AccessLimiter::HOVER_RES_PATH);
    auto* hover = built ? built->GetComponent<GameUI::AccesLimiterUIHover>() : nullptr;
    if (!hover) {
        // A prefab without the hover component is of no use and is not kept in the scene.
        if (built)
            engine::DestroyImmediate(built);
        return nullptr;
    }
    // Without a layer the hover is still kept and returned, just with no parent set here.
    if (GameUI::PopupLayer* layer =
            GameUI::PopupManager::Instance()->GetLayer(PopupPriority::Normal))
        built->transform()->SetParent(layer->transform(), false);
    S().uiHover = hover;
    return hover;
}

}  // namespace

void AccessLimiter::ShowHaveNoAccessHover(int32_t needLevel, const glm::vec3& worldPosition) {
    if (GameUI::AccesLimiterUIHover* hover = UiHover()) {
        hover->Enable();
        hover->transform()->SetPosition(worldPosition);
        hover->SetLevel(needLevel);
    }
}

GameUI::GameErrorPopup* AccessLimiter::OpenHaveNoAccessPopup(int32_t /*needLevel*/) {
    return GameUI::PopupManager::Instance()->ShowErrorPopup(
        ErrorInfo::CODE::YOUR_LEVEL_IS_NOT_ENOUGH);
}
