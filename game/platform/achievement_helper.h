#pragma once
// Mirrors the game's achievements to the platform: each game achievement
// whose completion flag is set unlocks its platform achievement, found
// through the map asset "android_achievements" (one line per achievement:
// the server id in decimal, a TAB, the platform id to the end of the line;
// LF, CR or CRLF line ends). The achievements model tells it through the
// platform hooks when it has loaded; the model's completion flag calls
// UnlockPlatformAchievement.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/event.h"

class AchievementHelper {
public:
    static constexpr std::string_view MAP_ASSET = "android_achievements";

    // Made on first use; reads the map once.
    static AchievementHelper* Instance();

    // Waits for the achievements model to load, then loads the platform's
    // achievements and unlocks every completed one.
    void Init();
    void UnlockPlatformAchievement(int32_t serverAchievementID);
    std::optional<std::string> GetSocialIDByServerID(int32_t serverAchievementID) const;
    void ShowAchievementsUI();

    // Reads the map text. Lines without a TAB, with a server id that is not
    // a decimal 32-bit number, or with an id already read are skipped, with a
    // warning each.
    static std::map<int32_t, std::string> ParseMap(std::string_view text);

    size_t MappedCount() const { return _mobileReference.size(); }
    // Waiting for the model, or followed it once it loaded.
    bool FollowsModel() const { return static_cast<bool>(_modelLoaded) || _modelSeen; }

private:
    AchievementHelper();
    void OnModelLoaded();
    void OnPlatformLoaded();

    std::map<int32_t, std::string> _mobileReference;
    engine::Subscription _modelLoaded;
    engine::Subscription _platformLoaded;
    bool _modelSeen = false;
};
