#pragma once
// The seven fixed scenes; battle maps are further scenes named by the map's
// system name.

#include <string_view>

class ScenesNames {
public:
    static constexpr std::string_view FirstLoadingPerfomance = "FirstLoadingPerfomance";
    static constexpr std::string_view FirstLoadingAuth = "FirstLoadingAuth";
    static constexpr std::string_view FirstLoadingMain = "FirstLoadingMain";
    static constexpr std::string_view Menu = "Menu";
    static constexpr std::string_view LoadingBattle = "LoadingBattle";
    static constexpr std::string_view Training = "Training_camp";
    static constexpr std::string_view UnloadBattle = "UnloadBattleScene";
};
