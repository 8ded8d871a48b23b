/*
 * Unlocks platform achievements for the game achievements the player has completed, by turning
 * server ids into platform ids. The map is read once, in the constructor; Init then starts a chain
 * of two events, the game's model having loaded and after it the platform's achievements. The bulk
 * pass waits for the second event because an unlock looks at the platform's own record of the
 * achievement. Single unlocks go through the same lookup and state check.
 */
#include "game/platform/achievement_helper.h"

#include <charconv>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/resources/resources.h"
#include "game/foundation/composite_format.h"
#include "game/platform/base_social_platform.h"
#include "game/platform/platform_hooks.h"

AchievementHelper* AchievementHelper::Instance() {
    return engine::LazyInstance<AchievementHelper>([] { return new AchievementHelper(); });
}

AchievementHelper::AchievementHelper() {
    auto asset = engine::Resources::LoadText(MAP_ASSET);
    // Without the asset the map stays empty: lookups then log and return nothing, and no
    // achievement is unlocked.
    if (!asset)
        return;
    _mobileReference = ParseMap(asset->text());
}

// Works on views of the text and copies only the platform ids it stores. In "12 TAB abc" the part
// before the first TAB gives id 12 and the rest gives "abc"; a later TAB would belong to the
// platform id.
std::map<int32_t, std::string> AchievementHelper::ParseMap(std::string_view text) {
    std::map<int32_t, std::string> map;
    size_t number = 0;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        // Without this step the LF of a CR LF would count as an empty line of its own, and the
        // line numbers in the warnings would run ahead.
        if (end != std::string_view::npos && text[end] == '\r' && next < text.size() &&
            text[next] == '\n')
            ++next;  // CR LF ends one line
        text.remove_prefix(next);
        ++number;
        if (line.empty())
            continue;
        const size_t tab = line.find('\t');
        int32_t id = 0;
        const std::string_view digits = line.substr(0, tab);
        auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
        // A line without a TAB is taken whole as digits, so a bare "12" parses and only the TAB
        // check refuses it. "12x" fails because parsing stops at the x, before the end.
        if (tab == std::string_view::npos || digits.empty() || ec != std::errc() ||
            stop != digits.data() + digits.size()) {
            engine::Log::Warning(
                "[AchievementHelper] {} line {} is not an id, a TAB and a "
                "platform id",
                MAP_ASSET, number);
            continue;
        }
        // emplace leaves an existing entry alone, so the first line with an id wins.
        if (!map.emplace(id, std::string(line.substr(tab + 1))).second)
            engine::Log::Warning("[AchievementHelper] {} line {} maps id {} again", MAP_ASSET,
                                 number, id);
    }
    return map;
}

void AchievementHelper::Init() {
    _modelLoaded = PlatformHooks::AchievementsLoaded().Subscribe(
        engine::Bind(this, &AchievementHelper::OnModelLoaded));
}

void AchievementHelper::OnModelLoaded() {
    _modelLoaded.Reset();
    // Keeps FollowsModel true once the subscription above has been dropped.
    _modelSeen = true;
    auto* platform = SocialPlatforms::SocialPlatformFactory::Get();
    // Subscribed before the load is requested, so that a load finishing inside the call is still
    // heard.
    _platformLoaded = platform->OnAchievementsLoaded.Subscribe(
        engine::Bind(this, &AchievementHelper::OnPlatformLoaded));
    platform->LoadAchievements();
}

void AchievementHelper::OnPlatformLoaded() {
    _platformLoaded.Reset();
    auto& completed = PlatformHooks::CompletedAchievementsSlot();
    if (!completed)
        return;
    for (int32_t id : completed())
        UnlockPlatformAchievement(id);
}

std::optional<std::string> AchievementHelper::GetSocialIDByServerID(
    int32_t serverAchievementID) const {
    auto it = _mobileReference.find(serverAchievementID);
    if (it == _mobileReference.end()) {
        engine::Log::Info(game::FormatComposite(
            "[AchievementHelper] GetSocialIDByServerID serverAchievementID:{0} not contains",
            serverAchievementID));
        return std::nullopt;
    }
    return it->second;
}

void AchievementHelper::UnlockPlatformAchievement(int32_t serverAchievementID) {
    auto* platform = SocialPlatforms::SocialPlatformFactory::Get();
    const auto socialID = GetSocialIDByServerID(serverAchievementID);
    const auto achievement = socialID ? platform->GetAchievement(*socialID) : std::nullopt;
    // Only a revealed achievement is unlocked. An unmapped id, an achievement the platform does
    // not return and one in another state all end in the log line below.
    if (achievement && achievement->State == SocialPlatforms::AchievementState::STATE_REVEALED) {
        platform->UnlockAchievement(*socialID);
        return;
    }
    engine::Log::Info(game::FormatComposite(
        "[AchievementHelper.UnlockPlatformAchievement(serverAchievementID={0})] socialID={1}. "
        "Cant find platform achievement!",
        serverAchievementID, socialID.value_or(std::string())));
}

void AchievementHelper::ShowAchievementsUI() {
    SocialPlatforms::SocialPlatformFactory::Get()->ShowAchievementsUI();
}
