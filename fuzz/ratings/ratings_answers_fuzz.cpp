// Feeds any text to the readers of achievement templates, stored progress
// and claim answers, of the statistics answer and of the leagues and rating
// answers. They read or fail with engine::json::Error (a statistics list
// element of an unknown form with StatisticFormatError); what reads keeps
// the invariants below.

#include <cmath>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/json/json_read.h"
#include "fuzz/fuzz_check.h"
#include "game/progression/achievement.h"
#include "game/progression/league_manager.h"
#include "game/progression/user_rating_advanced.h"

using namespace GameLogic::JSON;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto doc = engine::json::TryParseObject(text);
    if (!doc)
        return 0;
    const engine::json::Context ctx("fuzz");
    try {
        const Achievement level(JSON_AchievementBase::Read(*doc, ctx));
        FUZZ_CHECK(level.AchievementID() >= 0);
        FUZZ_CHECK(level.Level() == level.AchievementID() % 100);
        FUZZ_CHECK(level.AchievementSubID() == level.AchievementID() / 100);
        FUZZ_CHECK(level.Value() == 0 && !level.IsComplete() && !level.HasTakenReward());
    } catch (const engine::json::Error&) {
    }
    try {
        (void)JSON_BaseDataAchievement::Read(*doc, ctx);
    } catch (const engine::json::Error&) {
    }
    try {
        (void)JSON_AchievementReward::Read(*doc, ctx);
    } catch (const engine::json::Error&) {
    }
    try {
        UserRatingAdvanced record;
        record.Update(*doc, false);
        FUZZ_CHECK(record.Ready());
        FUZZ_CHECK(std::isfinite(record.Accuracy()) && std::isfinite(record.KD()));
        for (const auto& weapon : record.WeaponStat())
            FUZZ_CHECK(std::isfinite(weapon.Accuracy()));
    } catch (const engine::json::Error&) {
    } catch (const StatisticFormatError&) {
    }
    try {
        const auto leagues = JSON_Leagues::Read(*doc, ctx);
        for (int k = 0; k < 5; ++k) {
            League league(leagues.l[k], leagues.v[k] ? &*leagues.v[k] : nullptr, leagues.c[k]);
            league.Sort(true);
            for (size_t i = 0; i < league.Users.size(); ++i)
                FUZZ_CHECK(league.Users[i]->Place() == static_cast<int32_t>(i) + 1);
        }
    } catch (const engine::json::Error&) {
    }
    const UserRating row(*doc);
    FUZZ_CHECK(row.PlaceStr().empty() || row.PlaceStr() == std::to_string(row.Place()));
    return 0;
}
