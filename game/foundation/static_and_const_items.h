#pragma once
// Constants shared by the menu, the shop and the battle UI.

#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

namespace detail_colors {
// A colour given as four bytes red, green, blue, alpha.
constexpr glm::vec4 Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}
}  // namespace detail_colors

class StaticAndConstItems {
public:
    // [SECTION] Currency sprites and terms.
    static constexpr std::string_view GoldSpriteName = "GoldIcon";
    static constexpr std::string_view GemSpriteName = "GemIcon";
    // Second variant, of reward hovers.
    static constexpr std::string_view PrevGoldSpriteName = "IconGoldWhiteMood";
    static constexpr std::string_view PrevGemSpriteName = "IconGemWhiteMood";
    // Of price views.
    static constexpr std::string_view GoldSpriteName3 = "IconContrabucks";
    static constexpr std::string_view GemSpriteName3 = "IconGem";
    static constexpr std::string_view GoldBuyBtnSpriteName = "BtnYellowBattle";
    static constexpr std::string_view GemsBuyBtnSpriteName = "BtnGreenBuy";
    static constexpr std::string_view GoldLocTerm = "Gui/btnGold";
    static constexpr std::string_view GemsLocTerm = "Gui/btnCrystals";

    // Start and end dates of bank packs, read culture-invariant; a date that
    // cannot be read counts as the earliest date.
    static constexpr std::string_view TimeFormat = "yyyy-MM-dd HH:mm:ss";

    // [SECTION] Stored keys.
    static constexpr std::string_view TimeOfPausePrefsKey = "TimeOfPause";
    static constexpr std::string_view FirstTimeLaunchPrefsKey = "FirstTimeLaunch";
    static constexpr std::string_view MaxAllowQuality = "MAX_ALLOW_LEVEL2";

    // The store's app-details page, ending in the query key "id="; the app's
    // own identifier is appended to open its page. A setting, since the
    // address depends on the store the build is made for.
    static const std::string& GoogleStoreGameLink();
    static void SetGoogleStoreGameLink(std::string link);

    // [SECTION] Time.
    static constexpr int32_t SecondsInMinute = 60;
    static constexpr int32_t SecondsInHour = 3600;
    static constexpr int32_t SecondsInDay = 86400;
    // The day term of a timed purchase: one day and one minute.
    static constexpr int32_t DayPlusMinuteDuration = 86460;

    // [SECTION] Battle.
    // Pooled character name of battle soldiers.
    static constexpr std::string_view EnemFighter = "Enemy_Fighter_locomotion";
    static constexpr int32_t DM_GAME_MODE_NEED_LVL = 3;
    static constexpr int32_t ZOMBIE_GAME_MODE_NEED_LVL = 10;
    static constexpr std::string_view MainCameraKey = "MainCamera";
    static constexpr std::string_view WeaponCameraKey = "WeaponCamera";
    static constexpr std::string_view MachineGunWeaponKey = "MachineGunWeapon";
    static constexpr std::string_view SniperRifleWeaponKey = "SniperRifleWeapon";
    static constexpr std::string_view ShotGunWeaponKey = "ShotGunWeapon";
    static constexpr std::string_view HandGunWeaponKey = "HandGunWeapon";
    static constexpr std::string_view RocketLauncherWeaponKey = "RocketLauncherWeapon";
    static constexpr std::string_view OneHandedColdArmsWeaponKey = "OneHandedColdArmsWeapon";
    static constexpr std::string_view TwoHandedColdArmsWeaponKey = "TwoHandedColdArmsWeapon";
    static constexpr std::string_view GrenadeKey = "Grenade";

    // Crosshair colours, RGBA with each byte divided by 255.
    // Mode Blocked (set without a colour tween).
    static constexpr glm::vec4 BlockedCrosshairColor = detail_colors::Color32(127, 127, 127, 255);
    // Mode Ready (set with a colour tween), and after a reset.
    static constexpr glm::vec4 ReadyCrosshairColor = detail_colors::Color32(255, 255, 255, 255);
    // Mode ReadyToFire (set without a colour tween).
    static constexpr glm::vec4 ReadyToFireCrosshairColor = detail_colors::Color32(255, 63, 63, 255);

    // [SECTION] Social and ranks.
    static constexpr std::string_view FriendOnlineMarkSpriteName = "BgOnlineMark";
    static constexpr std::string_view FriendInBattleMarkSpriteName = "BgGreenMark";
    static constexpr std::string_view RankActiveSpriteName = "SliderBlueBg";
    static constexpr std::string_view RankInactiveSpriteName = "BgRankInactive";
};
