// Feeds arbitrary bytes, decoded as a value table, to what applies a
// post-battle save: the save reader with the local user's figures, the
// statistics record's adds, the league row's adds and the achievements'
// update. Besides the sanitizers' checks (a counter that overflows is
// undefined behaviour) the figures keep their promise: a battle's gains
// never take a counter below where it started, so records that start at
// zero stay at zero or more.

#include <cstdint>
#include <span>

#include "engine/core/statics.h"
#include "engine/realtime/codec.h"
#include "fuzz/fuzz_check.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/profile/local_user.h"
#include "game/progression/achievement_manager.h"
#include "game/progression/league_manager.h"
#include "game/progression/user_rating_advanced.h"

namespace rt = engine::realtime;

namespace {

void ApplyToRecords(const rt::Table& save) {
    UserRatingAdvanced record;
    UserRating row;
    for (const auto& entry : save) {
        if (const auto* list = entry.value.If<rt::ObjectArray>()) {
            record.AddWeaponStat(list);
            record.AddGameModeStat(list);
            record.AddMapStat(list);
        }
        if (const auto* table = entry.value.If<rt::Table>()) {
            record.AddPlayerStat(*table);
            row.AddFromDictionary(*table);
        }
    }
    FUZZ_CHECK(record.Kill() >= 0 && record.Death() >= 0 && record.HeadShot() >= 0);
    FUZZ_CHECK(record.NutsShot() >= 0 && record.PlayedTime() >= 0 && record.Suicide() >= 0);
    FUZZ_CHECK(record.Shot() >= 0 && record.Hit() >= 0 && record.Domination() >= 0);
    FUZZ_CHECK(row.Level >= 0 && row.Kill >= 0 && row.PlayedTime >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rt::Value value;
    if (!rt::DecodeValue(std::span<const uint8_t>(data, size), value))
        return 0;
    const rt::Table* save = value.If<rt::Table>();
    if (!save)
        return 0;
    LocalUser::Instance();
    const int32_t money = LocalUser::Money(), exp = LocalUser::Exp();
    const int16_t level = LocalUser::Level();
    FUZZ_CHECK(GMNetworkManager::_ProcessSave(*save));
    FUZZ_CHECK(LocalUser::Money() >= money && LocalUser::Exp() >= exp &&
               LocalUser::Level() >= level);
    AchievementManager::Instance()->Update(*save);
    if (const rt::Table* achievements = save->GetIf<rt::Table>(uint8_t{50}))
        AchievementManager::Instance()->Update(*achievements);
    ApplyToRecords(*save);
    engine::Statics::ResetAll();
    return 0;
}
