#pragma once
// Process-wide settings and feature switches the server may tune. Every value
// starts at its built-in default; the front configuration of the base lists
// (Update) and the game parameters of a joined room overwrite them while the
// app runs. Nothing is stored on the device. The build kind comes from the
// last letter of the app version. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine::json {
class Context;
}

// Owned by the camera code; only the default mode's number is fixed here.
enum class CameraOrbitMode : int32_t;
// Owned by the battle code: the kill and end-of-battle reward kinds.
enum class ZarvoRewardType : int32_t;
// Owned by the battle code: the zombie-mode settings of a room.
class ZombieModeConfig;

enum class BuildType : int32_t { None = 0, Dev = 1, Alpha = 2, Beta = 3, Release = 4 };

// The platform a build is made for; only Default is ever set.
enum class ServerType : int32_t {
    Default = 1,
    DEV_LOCAL = 2,
    DEBUG_LOCAL = 3,
    VK = 4,
    OD = 5,
    MM = 6,
    FACEBOOK = 7,
    KONGREGATE = 8,
    DEV = 10,
};

namespace GameLogic::JSON {

// One item of the front configuration: {"i": id, "v": value text}.
struct JSON_FrontConfig {
    int32_t i = 0;
    std::string v;

    // Typed reading: a missing "i" reads as 0, a missing or null "v" as "",
    // a number in "v" as its text. An engine::json::Error when the item is
    // not an object or its "i" is not a whole 32-bit number.
    static JSON_FrontConfig FromJson(const nlohmann::json& item, const engine::json::Context& ctx);
};

}  // namespace GameLogic::JSON

class Configuration {
public:
    // The value of front ids 110 and 111, a JSON text {"vcur": n, "rcur": n}:
    // a clan action's price in soft and hard currency, permanent term only.
    struct JSON_ClanActionCost {
        int32_t vcur = 0;
        int32_t rcur = 0;
        bool operator==(const JSON_ClanActionCost&) const = default;
        // Nothing for an empty text or JSON null; fails with
        // engine::json::Error for a text that is not an object of numbers.
        static std::optional<JSON_ClanActionCost> FromJsonText(std::string_view text);
    };

    // Front-configuration ids of the ad settings.
    static constexpr int32_t SETTING_ADS_TIMEOUT_REFRESH = 80;
    static constexpr int32_t SETTING_ADS_VIDEO_MAX_COUNT = 81;
    static constexpr int32_t SETTING_ADS_CNT_VIDEO_CHEST = 91;
    static constexpr int32_t SETTING_ADS_CNT_VIDEO_SUPPLY_CHEST = 92;
    static constexpr int32_t SETTING_ADS_CNT_CHANGE_CONTRACT = 93;
    static constexpr int32_t SETTING_ADS_CNT_LEAVE_BATTLE = 94;
    static constexpr int32_t SETTING_ADS_CNT_FREE_GOLD = 95;
    static constexpr int32_t SETTING_ADS_CNT_OPEN_CHEST_TIME = 96;
    static constexpr int32_t SETTING_ADS_CNT_DAILY_BONUS = 97;

    // Created on first use, never replaced; a game restart keeps it.
    static Configuration* Instance();

    // [SECTION] Front configuration.
    // Applies the items in order (a later item with the same id wins). An
    // item whose value cannot be read keeps the old value and is reported to
    // the problem reporter; the other items still apply.
    static void Update(std::span<const GameLogic::JSON::JSON_FrontConfig> cnf);
    // The "cnf" array of the base lists; items that cannot be read are
    // skipped and reported.
    static void Update(const nlohmann::json& cnf);

    // [SECTION] Build kind.
    // Of the running app's version (engine::Device::AppVersion).
    static ::BuildType BuildType();
    // By the version's last letter, in any case: a Alpha, b Beta, d Dev,
    // anything else (an empty text too) Release.
    static ::BuildType GetBuildType(std::string_view version);

    // [SECTION] Clans.
    // Nothing until the front configuration gives a price.
    static const std::optional<JSON_ClanActionCost>& ClanCreationCost();
    static void SetClanCreationCost(std::optional<JSON_ClanActionCost> value);
    static const std::optional<JSON_ClanActionCost>& ClanNameTagChangingCost();
    static void SetClanNameTagChangingCost(std::optional<JSON_ClanActionCost> value);
    static int32_t MinLevelToCreateClan();
    static void SetMinLevelToCreateClan(int32_t value);
    static int32_t MinLevelToEnterClan();
    static void SetMinLevelToEnterClan(int32_t value);
    static int32_t MinSecBetweenBlueprintsRequestsInClan();
    static void SetMinSecBetweenBlueprintsRequestsInClan(int32_t value);
    static int32_t BlueprintsCountByOneRequest();
    static void SetBlueprintsCountByOneRequest(int32_t value);
    static int32_t MaxBlueprintDonationCount();
    static void SetMaxBlueprintDonationCount(int32_t value);

    // [SECTION] Room rules (written by the room's settings reader).
    static bool EnableGates();
    static void SetEnableGates(bool value);
    static float GrenadeAngle();  // degrees
    static void SetGrenadeAngle(float value);
    // Nothing until a zombie room has been read; then its last record.
    static const std::shared_ptr<const ::ZombieModeConfig>& ZombieModeConfig();
    static void SetZombieModeConfig(std::shared_ptr<const ::ZombieModeConfig> value);
    static bool IsJumpingAllowed();
    static void SetIsJumpingAllowed(bool value);
    static bool IsCrouchingAllowed();
    static void SetIsCrouchingAllowed(bool value);
    static bool EnableRadar();
    static void SetEnableRadar(bool value);
    static float PremiumExpKoef();
    static void SetPremiumExpKoef(float value);
    static float PremiumPointKoef();
    static void SetPremiumPointKoef(float value);
    static float PremiumVCurKoef();
    static void SetPremiumVCurKoef(float value);
    static int16_t RespawnPremim();  // seconds
    static void SetRespawnPremim(int16_t value);
    static int16_t RespawnNormal();  // seconds
    static void SetRespawnNormal(int16_t value);
    static int32_t RespawnDelay();  // seconds
    static void SetRespawnDelay(int32_t value);
    // The room rule: key 96 in a deathmatch room (mode 1), key 95 in any
    // other, and only when the room has both keys; otherwise the value stays
    // and the kept value is logged.
    static void SetRespawnDelayFromRoom(int32_t gameMode, std::optional<int16_t> key95,
                                        std::optional<int16_t> key96);
    static float GamePauseTime();  // seconds

    // Reward kind to value. A room adds the kinds not yet present; present
    // kinds keep their value and the map is never emptied.
    static const std::map<ZarvoRewardType, int32_t>& rewardCostData();
    static void AddRewardCostData(ZarvoRewardType kind, int32_t value);

    // [SECTION] Meta-game prices and limits.
    static int32_t CLEAR_STATS_COST();  // hard currency
    static void SetCLEAR_STATS_COST(int32_t value);
    static int32_t CHANGE_NAME_COST();  // soft currency
    static void SetCHANGE_NAME_COST(int32_t value);
    static int32_t LEVEL_UP_REWARD();  // soft currency
    static void SetLEVEL_UP_REWARD(int32_t value);
    static int32_t GAME_SRV_MAX_PING();  // milliseconds
    static void SetGAME_SRV_MAX_PING(int32_t value);

    // [SECTION] Ads.
    static int32_t AdsTimeoutRefresh();  // minutes
    static void SetAdsTimeoutRefresh(int32_t value);
    static int32_t AdsVideoMaxCount();
    static void SetAdsVideoMaxCount(int32_t value);
    static int32_t AdsPlaceVideoChest();
    static void SetAdsPlaceVideoChest(int32_t value);
    static int32_t AdsPlaceVideoSupplyChest();
    static void SetAdsPlaceVideoSupplyChest(int32_t value);
    static int32_t AdsPlaceChangeContract();
    static void SetAdsPlaceChangeContract(int32_t value);
    static int32_t AdsPlaceLeaveBattle();
    static void SetAdsPlaceLeaveBattle(int32_t value);
    static int32_t AdsPlaceFreeGold();
    static void SetAdsPlaceFreeGold(int32_t value);
    static int32_t AdsPlaceOpenChestTime();
    static void SetAdsPlaceOpenChestTime(int32_t value);
    static int32_t AdsPlaceDailyBonus();
    static void SetAdsPlaceDailyBonus(int32_t value);

    // [SECTION] Switches of the client and its debug builds.
    static bool EnableRuntimeTextures();
    static void SetEnableRuntimeTextures(bool value);
    static ServerType SType();
    static void SetSType(ServerType value);
    // Battle maps from asset bundles; off unless a build or a test sets it.
    static bool LoadLevelFromStreamingAssets();
    static void SetLoadLevelFromStreamingAssets(bool value);
    // Calls to a hosting web page are allowed (builds that run in a page).
    static bool EnableExternal();
    static void SetEnableExternal(bool value);
    static bool DebugVersion();
    static bool EnableMasterRL();
    static void SetEnableMasterRL(bool value);
    static bool DebugEnableFps();
    static void SetDebugEnableFps(bool value);
    static bool DebugLoadManager();
    static void SetDebugLoadManager(bool value);
    static int32_t ENABLE_GOOGLE_SIGNUP_BANNER();
    static void SetENABLE_GOOGLE_SIGNUP_BANNER(int32_t value);
    static int32_t ENABLE_BLOOD_OVERLAY();
    static int32_t ENABLE_HEALTH_HIT();
    static void SetENABLE_HEALTH_HIT(int32_t value);

    // [SECTION] Presentation constants.
    static float AimOverlayRecoilAdd();
    static float AimOverlayReturnSpeed();
    static float AimOverlayRecoilSpeed();
    static float FaderInDuration();   // seconds
    static float FaderOutDuration();  // seconds
    static bool ShakeCameraOnShotMe();
    static void SetShakeCameraOnShotMe(bool value);
    static bool ShakeCameraOnShot();
    static CameraOrbitMode MouseMode();

private:
    Configuration() = default;

    std::optional<JSON_ClanActionCost> clanCreationCost_;
    std::optional<JSON_ClanActionCost> clanNameTagChangingCost_;
    int32_t minLevelToCreateClan_ = 5;
    int32_t minLevelToEnterClan_ = 3;
    int32_t minSecBetweenBlueprintsRequestsInClan_ = 28800;
    int32_t blueprintsCountByOneRequest_ = 10;
    int32_t maxBlueprintDonationCount_ = 2;
    bool enableRuntimeTextures_ = true;
    bool enableGates_ = false;
    float grenadeAngle_ = 45.0f;
    std::shared_ptr<const ::ZombieModeConfig> zombieModeConfig_;
    ServerType sType_ = ServerType::Default;
    bool loadLevelFromStreamingAssets_ = false;
    bool enableExternal_ = false;
    bool debugVersion_ = false;
    bool enableMasterRL_ = true;
    bool debugEnableFps_ = false;
    bool debugLoadManager_ = false;
    bool isJumpingAllowed_ = false;
    bool isCrouchingAllowed_ = false;
    bool enableRadar_ = false;
    float gamePauseTime_ = 11.0f;
    float premiumExpKoef_ = 1.0f;
    float premiumPointKoef_ = 1.0f;
    float premiumVCurKoef_ = 1.0f;
    int16_t respawnPremim_ = 5;
    int16_t respawnNormal_ = 10;
    int32_t respawnDelay_ = 4;
    float aimOverlayRecoilAdd_ = 0.0f;
    float aimOverlayReturnSpeed_ = 2.5f;
    float aimOverlayRecoilSpeed_ = 10.0f;
    float faderInDuration_ = 0.2f;
    float faderOutDuration_ = 0.2f;
    bool shakeCameraOnShotMe_ = false;
    bool shakeCameraOnShot_ = true;
    CameraOrbitMode mouseMode_ = static_cast<CameraOrbitMode>(7);  // MobileSmoothAccurate
    int32_t clearStatsCost_ = 100;
    int32_t changeNameCost_ = 500;
    int32_t levelUpReward_ = 400;
    int32_t gameSrvMaxPing_ = 1000;
    int32_t enableGoogleSignupBanner_ = 1;
    int32_t enableBloodOverlay_ = 0;
    int32_t enableHealthHit_ = 0;
    std::map<ZarvoRewardType, int32_t> rewardCostData_;
    int32_t adsTimeoutRefresh_ = 60;
    int32_t adsVideoMaxCount_ = 5;
    int32_t adsPlaceVideoChest_ = 6;
    int32_t adsPlaceVideoSupplyChest_ = 6;
    int32_t adsPlaceChangeContract_ = 1;
    int32_t adsPlaceLeaveBattle_ = 1;
    int32_t adsPlaceFreeGold_ = 1;
    int32_t adsPlaceOpenChestTime_ = 1;
    int32_t adsPlaceDailyBonus_ = 1;

    // The build-kind cache: the version it was computed for.
    std::optional<std::string> _cacheAppVersion;
    ::BuildType bType = ::BuildType::None;

    static void Apply(const GameLogic::JSON::JSON_FrontConfig& item);
};
