/*
 * Holds the process-wide settings in one lazily made object and fills them from server data. The
 * JSON form of Update turns an array into id and text pairs, then hands them to the span form,
 * which passes each pair to Apply; Apply finds the field for the id and writes it. The static
 * getters and setters work on that same object, so a front item and a direct setter for one field
 * overwrite each other and the last write wins. The build kind is worked out from the app version
 * and kept until the version text changes. Nothing here locks.
 */
#include "game/foundation/configuration.h"

#include <cctype>
#include <charconv>

#include "engine/core/log.h"
#include "engine/core/log_routing.h"
#include "engine/core/singleton.h"
#include "engine/device/device.h"
#include "engine/json/json_read.h"
#include "game/foundation/exception_analytic.h"

// Sections: instance, front configuration, build kind, properties.

namespace {

// A fixed set of six characters, so the result does not depend on the locale, and a negative char
// is harmless, which it would not be for std::isspace.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A decimal int32 with optional blanks around and a leading sign; a text
// that does not parse (or overflows) gives 0.
int32_t ParseInt32OrZero(std::string_view text) {
    // The text is a view, so trimming only moves its ends; the caller's string stays as it was.
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    // std::from_chars accepts a leading minus but not a plus, so the plus is removed by hand. A
    // second sign is refused here, otherwise "+-5" would be read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return 0;
    }
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: " 42 " gives 42, while "42x" stops at the x and gives 0.
    // Callers cannot tell such a 0 from a real "0".
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        return 0;
    return value;
}

}  // namespace

namespace GameLogic::JSON {

// The value is kept as text because its meaning depends on the id, which only Apply looks at. A
// string is taken without its quotes; other kinds are written back as JSON, so 500 becomes "500"
// and an object becomes a text that FromJsonText can parse again.
JSON_FrontConfig JSON_FrontConfig::FromJson(const nlohmann::json& item,
                                            const engine::json::Context& ctx) {
    namespace json = engine::json;
    // Called for its check alone: an item that is not an object fails here, before its members are
    // looked up.
    json::AsObject(item, ctx);
    JSON_FrontConfig out;
    out.i = json::ReadOr<int32_t>(item, "i", 0, ctx);
    if (const auto it = item.find("v"); it != item.end() && !it->is_null())
        out.v = it->is_string() ? it->get<std::string>() : it->dump();
    return out;
}

}  // namespace GameLogic::JSON

std::optional<Configuration::JSON_ClanActionCost> Configuration::JSON_ClanActionCost::FromJsonText(
    std::string_view text) {
    namespace json = engine::json;
    // Leading blanks are dropped so that a text of blanks alone counts as empty and gives nothing
    // instead of reaching the parser.
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    const json::Context ctx("the clan action cost");
    const auto cost = json::Parse(text, ctx);
    if (cost.is_null())
        return std::nullopt;
    json::AsObject(cost, ctx);
    // A missing member counts as 0, so {"vcur": 100} gives a price of 100 and 0.
    return JSON_ClanActionCost{json::ReadOr<int32_t>(cost, "vcur", 0, ctx),
                               json::ReadOr<int32_t>(cost, "rcur", 0, ctx)};
}

// [SECTION] Instance.

Configuration* Configuration::Instance() {
    // The constructor is private; the lambda may call it because it is written inside a member
    // function.
    return engine::LazyInstance<Configuration>([] { return new Configuration(); });
}

// [SECTION] Front configuration.

void Configuration::Apply(const GameLogic::JSON::JSON_FrontConfig& item) {
    // Numeric items: id, the value it sets, and whether a 0 leaves it as it was.
    struct NumberRule {
        int32_t id;
        // A pointer to member lets one loop write whichever field the row names. It fits only
        // int32_t fields, so a setting of another type needs its own branch, as the clan prices
        // have.
        int32_t Configuration::*field;
        bool zeroKeeps;
    };
    // An id without a row here, other than 110 and 111, is ignored without a report. The search
    // stops at the first match, so each id should have a single row.
    static constexpr NumberRule kRules[] = {
        {10, &Configuration::clearStatsCost_, true},
        {20, &Configuration::changeNameCost_, true},
        {30, &Configuration::levelUpReward_, true},
        {50, &Configuration::gameSrvMaxPing_, true},
        {SETTING_ADS_TIMEOUT_REFRESH, &Configuration::adsTimeoutRefresh_, false},
        {SETTING_ADS_VIDEO_MAX_COUNT, &Configuration::adsVideoMaxCount_, false},
        {SETTING_ADS_CNT_VIDEO_CHEST, &Configuration::adsPlaceVideoChest_, false},
        {SETTING_ADS_CNT_VIDEO_SUPPLY_CHEST, &Configuration::adsPlaceVideoSupplyChest_, false},
        {SETTING_ADS_CNT_CHANGE_CONTRACT, &Configuration::adsPlaceChangeContract_, false},
        {SETTING_ADS_CNT_LEAVE_BATTLE, &Configuration::adsPlaceLeaveBattle_, false},
        {SETTING_ADS_CNT_FREE_GOLD, &Configuration::adsPlaceFreeGold_, false},
        {SETTING_ADS_CNT_OPEN_CHEST_TIME, &Configuration::adsPlaceOpenChestTime_, false},
        {SETTING_ADS_CNT_DAILY_BONUS, &Configuration::adsPlaceDailyBonus_, false},
        {112, &Configuration::minLevelToCreateClan_, false},
        {113, &Configuration::minLevelToEnterClan_, false},
        {114, &Configuration::minSecBetweenBlueprintsRequestsInClan_, false},
        {115, &Configuration::blueprintsCountByOneRequest_, false},
        {116, &Configuration::maxBlueprintDonationCount_, false},
    };
    Configuration* self = Instance();
    // These two ids carry a JSON object rather than a number, so they are handled before the
    // table.
    if (item.i == 110 || item.i == 111) {
        // Parsed before anything changes, so a bad text keeps the old price.
        auto cost = JSON_ClanActionCost::FromJsonText(item.v);
        // An empty text or JSON null leaves the present price, so a front item can replace a price
        // but not remove one.
        if (!cost)
            return;
        (item.i == 110 ? self->clanCreationCost_ : self->clanNameTagChangingCost_) = *cost;
        return;
    }
    for (const NumberRule& rule : kRules) {
        if (rule.id != item.i)
            continue;
        const int32_t value = ParseInt32OrZero(item.v);
        // For id 20, "700" sets the cost to 700, while "0" leaves it at its present value. For id
        // 81, "0" is a real setting and is stored.
        if (value == 0 && rule.zeroKeeps)
            return;
        self->*rule.field = value;
        return;
    }
}

void Configuration::Update(std::span<const GameLogic::JSON::JSON_FrontConfig> cnf) {
    for (const auto& item : cnf) {
        // The try block sits inside the loop, so a price text that fails to parse ends only its
        // own item and the later ones still run.
        try {
            Apply(item);
        } catch (const std::exception& e) {
            // One bad server item must not fail the whole pass: the start-up
            // loader would retry the same answer for ever.
            ExceptionAnalytic::Instance()->AddException(
                "[Configuration.Update] item {0} kept its old value: {1} (v={2})", item.i, e.what(),
                item.v);
        }
    }
    const Configuration* c = Instance();
    // Written after every pass, even one that changed nothing, and shows the values now in force.
    // The arguments follow the placeholder numbers, so a new value needs both at the same
    // position.
    engine::LogRouting::ExpectedError(
        "[Configuration.Update] CLEAR_STATS_COST={0} CHANGE_NAME_COST={1} LEVEL_UP_REWARD={2} "
        "GAME_SRV_MAX_PING={3}, MinLevelToCreateClan={4}, MinLevelToEnterToClan={5}, "
        "MinSecBetweenBlueprintsRequestsInClan={6}, BlueprintsCountByOneRequest={7}, "
        "MaxBlueprintDonationCount={8}",
        c->clearStatsCost_, c->changeNameCost_, c->levelUpReward_, c->gameSrvMaxPing_,
        c->minLevelToCreateClan_, c->minLevelToEnterClan_,
        c->minSecBetweenBlueprintsRequestsInClan_, c->blueprintsCountByOneRequest_,
        c->maxBlueprintDonationCount_);
}

void Configuration::Update(const nlohmann::json& cnf) {
    // Returns before the span form is called, so no setting changes and the summary is not logged.
    // An empty array does go through and logs it.
    if (!cnf.is_array()) {
        ExceptionAnalytic::Instance()->AddException(
            "[Configuration.Update] cnf is not an array: {0}", cnf.dump());
        return;
    }
    // All items are read before the first is applied. Skipped items leave no gap here, so reports
    // from this step name the array index, while those from the span form name the item's id.
    std::vector<GameLogic::JSON::JSON_FrontConfig> items;
    items.reserve(cnf.size());
    const engine::json::Context ctx("the front configuration", "cnf");
    for (size_t index = 0; index < cnf.size(); ++index) {
        try {
            items.push_back(
                GameLogic::JSON::JSON_FrontConfig::FromJson(cnf[index], ctx.Element(index)));
        } catch (const engine::json::Error& e) {
            ExceptionAnalytic::Instance()->AddException(
                "[Configuration.Update] item {0} cannot be read and is skipped: {1}", index,
                e.what());
        }
    }
    Update(std::span<const GameLogic::JSON::JSON_FrontConfig>(items));
}

// [SECTION] Build kind.

BuildType Configuration::GetBuildType(std::string_view version) {
    // Needed before back(), which must not be called on an empty view.
    if (version.empty())
        return ::BuildType::Release;
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char. "1.4.2B" gives Beta, and "1.4.2" ends in a digit and gives Release.
    switch (std::tolower(static_cast<unsigned char>(version.back()))) {
        case 'a':
            // The leading :: is required, since inside the class the plain name means the member
            // function BuildType.
            return ::BuildType::Alpha;
        case 'b':
            return ::BuildType::Beta;
        case 'd':
            return ::BuildType::Dev;
        default:
            return ::BuildType::Release;
    }
}

BuildType Configuration::BuildType() {
    Configuration* self = Instance();
    std::string version = engine::Device::AppVersion();
    // The empty cache makes the first call compute the kind, which replaces the initial None.
    // Later calls still read the version but work out the kind again only when the text differs.
    if (!self->_cacheAppVersion || *self->_cacheAppVersion != version) {
        self->bType = GetBuildType(version);
        // Must come after GetBuildType, because the move leaves version without a dependable
        // content.
        self->_cacheAppVersion = std::move(version);
    }
    return self->bType;
}

// [SECTION] Properties.

void Configuration::SetRespawnDelayFromRoom(int32_t gameMode, std::optional<int16_t> key95,
                                            std::optional<int16_t> key96) {
    Configuration* self = Instance();
    // Both keys are required although just one is used, so a room that sends only the key for its
    // own mode still keeps the old delay.
    if (!key95 || !key96) {
        engine::Log::Error("Configuration Respawn Delay DEFAULT: {0}", self->respawnDelay_);
        return;
    }
    constexpr int32_t kDeathmatch = 1;
    // With key 95 at 4 and key 96 at 8, mode 1 gives 8 and another mode gives 4.
    self->respawnDelay_ = gameMode == kDeathmatch ? *key96 : *key95;
}

// Returns the live map, not a copy, so kinds added later show up through a reference already held.
const std::map<ZarvoRewardType, int32_t>& Configuration::rewardCostData() {
    return Instance()->rewardCostData_;
}

void Configuration::AddRewardCostData(ZarvoRewardType kind, int32_t value) {
    // try_emplace does nothing when the kind is present: adding 10 and then 20 for one kind leaves
    // 10. Assigning through operator[] would break that rule.
    Instance()->rewardCostData_.try_emplace(kind, value);
}

const std::optional<Configuration::JSON_ClanActionCost>& Configuration::ClanCreationCost() {
    return Instance()->clanCreationCost_;
}
void Configuration::SetClanCreationCost(std::optional<JSON_ClanActionCost> value) {
    // Unlike a front item, this can clear the price, by passing an empty optional.
    Instance()->clanCreationCost_ = value;
}
const std::optional<Configuration::JSON_ClanActionCost>& Configuration::ClanNameTagChangingCost() {
    return Instance()->clanNameTagChangingCost_;
}
void Configuration::SetClanNameTagChangingCost(std::optional<JSON_ClanActionCost> value) {
    Instance()->clanNameTagChangingCost_ = value;
}
// The reference is to the stored pointer itself, which the setter replaces. A caller that must
// keep one record across a later set should copy the shared_ptr.
const std::shared_ptr<const ZombieModeConfig>& Configuration::ZombieModeConfig() {
    return Instance()->zombieModeConfig_;
}
// The parameter needs ::ZombieModeConfig because names after "Configuration::" are looked up in
// the class first, where this one is the getter.
void Configuration::SetZombieModeConfig(std::shared_ptr<const ::ZombieModeConfig> value) {
    Instance()->zombieModeConfig_ = std::move(value);
}

// Plain values: a getter, and a setter where something overwrites the value.
#define CONFIGURATION_GET(type, name, field) \
    type Configuration::name() {             \
        return Instance()->field;            \
    }
// Pastes "Set" before the name, so MinLevelToCreateClan also defines SetMinLevelToCreateClan. Each
// use must match its declarations in the class.
#define CONFIGURATION_GET_SET(type, name, field) \
    CONFIGURATION_GET(type, name, field)         \
    void Configuration::Set##name(type value) {  \
        Instance()->field = value;               \
    }

// These setters store what they are given, with no range check and without the zero rule of Apply:
// SetCLEAR_STATS_COST(0) does store 0. Entries made with CONFIGURATION_GET have no setter.
CONFIGURATION_GET_SET(int32_t, MinLevelToCreateClan, minLevelToCreateClan_)
CONFIGURATION_GET_SET(int32_t, MinLevelToEnterClan, minLevelToEnterClan_)
CONFIGURATION_GET_SET(int32_t, MinSecBetweenBlueprintsRequestsInClan,
                      minSecBetweenBlueprintsRequestsInClan_)
CONFIGURATION_GET_SET(int32_t, BlueprintsCountByOneRequest, blueprintsCountByOneRequest_)
CONFIGURATION_GET_SET(int32_t, MaxBlueprintDonationCount, maxBlueprintDonationCount_)
CONFIGURATION_GET_SET(bool, EnableGates, enableGates_)
CONFIGURATION_GET_SET(float, GrenadeAngle, grenadeAngle_)
CONFIGURATION_GET_SET(bool, IsJumpingAllowed, isJumpingAllowed_)
CONFIGURATION_GET_SET(bool, IsCrouchingAllowed, isCrouchingAllowed_)
CONFIGURATION_GET_SET(bool, EnableRadar, enableRadar_)
CONFIGURATION_GET_SET(float, PremiumExpKoef, premiumExpKoef_)
CONFIGURATION_GET_SET(float, PremiumPointKoef, premiumPointKoef_)
CONFIGURATION_GET_SET(float, PremiumVCurKoef, premiumVCurKoef_)
CONFIGURATION_GET_SET(int16_t, RespawnPremim, respawnPremim_)
CONFIGURATION_GET_SET(int16_t, RespawnNormal, respawnNormal_)
CONFIGURATION_GET_SET(int32_t, RespawnDelay, respawnDelay_)
CONFIGURATION_GET(float, GamePauseTime, gamePauseTime_)
CONFIGURATION_GET_SET(int32_t, CLEAR_STATS_COST, clearStatsCost_)
CONFIGURATION_GET_SET(int32_t, CHANGE_NAME_COST, changeNameCost_)
CONFIGURATION_GET_SET(int32_t, LEVEL_UP_REWARD, levelUpReward_)
CONFIGURATION_GET_SET(int32_t, GAME_SRV_MAX_PING, gameSrvMaxPing_)
CONFIGURATION_GET_SET(int32_t, AdsTimeoutRefresh, adsTimeoutRefresh_)
CONFIGURATION_GET_SET(int32_t, AdsVideoMaxCount, adsVideoMaxCount_)
CONFIGURATION_GET_SET(int32_t, AdsPlaceVideoChest, adsPlaceVideoChest_)
CONFIGURATION_GET_SET(int32_t, AdsPlaceVideoSupplyChest, adsPlaceVideoSupplyChest_)
CONFIGURATION_GET_SET(int32_t, AdsPlaceChangeContract, adsPlaceChangeContract_)
CONFIGURATION_GET_SET(int32_t, AdsPlaceLeaveBattle, adsPlaceLeaveBattle_)
CONFIGURATION_GET_SET(int32_t, AdsPlaceFreeGold, adsPlaceFreeGold_)
CONFIGURATION_GET_SET(int32_t, AdsPlaceOpenChestTime, adsPlaceOpenChestTime_)
CONFIGURATION_GET_SET(int32_t, AdsPlaceDailyBonus, adsPlaceDailyBonus_)
CONFIGURATION_GET_SET(bool, EnableRuntimeTextures, enableRuntimeTextures_)
CONFIGURATION_GET_SET(ServerType, SType, sType_)
CONFIGURATION_GET_SET(bool, LoadLevelFromStreamingAssets, loadLevelFromStreamingAssets_)
CONFIGURATION_GET_SET(bool, EnableExternal, enableExternal_)
CONFIGURATION_GET(bool, DebugVersion, debugVersion_)
CONFIGURATION_GET_SET(bool, EnableMasterRL, enableMasterRL_)
CONFIGURATION_GET_SET(bool, DebugEnableFps, debugEnableFps_)
CONFIGURATION_GET_SET(bool, DebugLoadManager, debugLoadManager_)
CONFIGURATION_GET_SET(int32_t, ENABLE_GOOGLE_SIGNUP_BANNER, enableGoogleSignupBanner_)
CONFIGURATION_GET(int32_t, ENABLE_BLOOD_OVERLAY, enableBloodOverlay_)
CONFIGURATION_GET_SET(int32_t, ENABLE_HEALTH_HIT, enableHealthHit_)
CONFIGURATION_GET(float, AimOverlayRecoilAdd, aimOverlayRecoilAdd_)
CONFIGURATION_GET(float, AimOverlayReturnSpeed, aimOverlayReturnSpeed_)
CONFIGURATION_GET(float, AimOverlayRecoilSpeed, aimOverlayRecoilSpeed_)
CONFIGURATION_GET(float, FaderInDuration, faderInDuration_)
CONFIGURATION_GET(float, FaderOutDuration, faderOutDuration_)
CONFIGURATION_GET_SET(bool, ShakeCameraOnShotMe, shakeCameraOnShotMe_)
CONFIGURATION_GET(bool, ShakeCameraOnShot, shakeCameraOnShot_)
CONFIGURATION_GET(CameraOrbitMode, MouseMode, mouseMode_)

#undef CONFIGURATION_GET_SET
#undef CONFIGURATION_GET
