// The save a player's round leaves: the gains, the statistics increments in
// the statistics record's own keys, the rating figures and the grenades
// thrown. The battle server is the only source of these figures; nothing a
// client reports about itself goes into them.

#include <algorithm>

#include "backend/battle/battle_room.h"

namespace backend::battle {

namespace rt = engine::realtime;
using rt::ObjectArray;
using rt::Table;
using rt::Value;

namespace {

// The save's keys.
constexpr uint8_t kMainStat = 1;
constexpr uint8_t kLevels = 2;
constexpr uint8_t kExp = 3;
constexpr uint8_t kMoney = 4;
constexpr uint8_t kWeaponStats = 10;
constexpr uint8_t kPlayerTotal = 11;
constexpr uint8_t kModeStats = 12;
constexpr uint8_t kMapStats = 13;
constexpr uint8_t kRating = 30;
constexpr uint8_t kRatingExp = 33;
constexpr uint8_t kRatingKills = 34;
constexpr uint8_t kRatingDeaths = 35;
constexpr uint8_t kRatingMinutes = 36;
constexpr uint8_t kUsedGrenades = 81;

}  // namespace

Table BattleRoom::RoundSave(const Actor& a, bool won, bool lost) const {
    // Minutes in the round, a part of one counting whole: a round played
    // always shows in the played time.
    const int64_t since = std::max(startMs_, a.joinedAtMs);
    const int32_t minutes =
        static_cast<int32_t>(std::max<int64_t>(1, (Now() - since + 59999) / 60000));
    const int32_t wins = won ? 1 : 0, losses = lost ? 1 : 0;
    int32_t shots = 0, hits = 0;
    ObjectArray weapons;
    for (const auto& [id, w] : a.weaponRound) {
        shots += w.shots;
        hits += w.hits;
        weapons.push_back(Value(Table{{"wid", id},
                                      {"wt", static_cast<int32_t>(w.type)},
                                      {"sn", w.systemName},
                                      {"k", w.kills},
                                      {"hs", w.headShots},
                                      {"ns", w.nutsShots},
                                      {"sh", w.shots},
                                      {"hi", w.hits}}));
    }
    Table totals{{"k", a.kills},
                 {"d", a.deaths},
                 {"ka", a.assists},
                 {"hs", a.headShots},
                 {"ns", a.nutsShots},
                 {"pt", minutes},
                 {"w", wins},
                 {"l", losses},
                 {"dhs", a.deathHeadShots},
                 {"dns", a.deathNutsShots},
                 {"do", a.dominations},
                 {"re", a.revenges},
                 {"mdo", a.maxDomination},
                 {"mre", a.revenges},
                 {"sh", shots},
                 {"hi", hits}};
    Table save{
        {kMainStat, Table{{kLevels, int32_t{0}}, {kExp, a.points}, {kMoney, a.points / 10}}},
        {kWeaponStats, std::move(weapons)},
        {kPlayerTotal, std::move(totals)},
        {kModeStats, ObjectArray{Value(Table{{"m", static_cast<int32_t>(settings_.mode)},
                                             {"w", wins},
                                             {"l", losses},
                                             {"pt", minutes}})}},
        {kMapStats, ObjectArray{Value(
                        Table{{"n", settings_.map}, {"w", wins}, {"l", losses}, {"pt", minutes}})}},
        {kRating, Table{{kRatingExp, a.points},
                        {kRatingKills, a.kills},
                        {kRatingDeaths, a.deaths},
                        {kRatingMinutes, minutes}}}};
    if (a.grenadesUsed > 0 && a.profile.grenade)
        save.Set(kUsedGrenades,
                 Table{{static_cast<int16_t>(a.profile.grenade->id),
                        static_cast<int16_t>(std::min<int32_t>(a.grenadesUsed, INT16_MAX))}});
    return save;
}

}  // namespace backend::battle
