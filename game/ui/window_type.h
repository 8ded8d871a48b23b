#pragma once
// The kinds of menu window. The numbers are fixed (8, 12 and 24 have no
// member); the names appear in log lines and failure texts.

#include <cstdint>
#include <string>

namespace GameUI {

#define GAMEUI_WINDOW_TYPES(X) \
    X(Home, 0)                 \
    X(Settings, 1)             \
    X(Modes, 2)                \
    X(Wears, 3)                \
    X(Weapons, 4)              \
    X(Boosts, 5)               \
    X(Contracts, 6)            \
    X(InfoStats, 7)            \
    X(Leadersboard, 9)         \
    X(Shop, 10)                \
    X(Game_GameMenu, 11)       \
    X(HUDLayout, 13)           \
    X(ChestShop, 14)           \
    X(WeaponViewer, 15)        \
    X(WeaponUpgradeWindow, 16) \
    X(WearUpgradeWindow, 17)   \
    X(BattleSettingsWindow, 18) \
    X(FriendsWindow, 19)       \
    X(WeaponCraftWindow, 20)   \
    X(WearCraftWindow, 21)     \
    X(WeaponPartWindow, 22)    \
    X(ClanSearchWindow, 23)    \
    X(ClanTopListWindow, 25)   \
    X(ClanCreateWindow, 26)    \
    X(ClanWindow, 27)          \
    X(ClanInfoWindow, 28)      \
    X(RatingSelection, 29)

enum class WindowType : int32_t {
#define GAMEUI_WINDOW_MEMBER(name, number) name = number,
    GAMEUI_WINDOW_TYPES(GAMEUI_WINDOW_MEMBER)
#undef GAMEUI_WINDOW_MEMBER
};

// The member's name, or the number for a value without a member.
std::string WindowTypeName(WindowType type);

}  // namespace GameUI
