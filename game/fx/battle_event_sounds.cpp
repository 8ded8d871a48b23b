/*
 * Turns battle event types, kill reward kinds and taunt ids into clip paths for the sound player.
 * Fixed tables pair a key with a bare clip name; Paths joins the names to a folder, and the lookup
 * methods keep the joined map in a function-local static built at the first call. The references
 * they return point into those maps, so they stay valid between calls and callers need not copy
 * them.
 */
#include "game/fx/battle_event_sounds.h"

#include <map>
#include <string>

namespace {

const std::map<BattleEventTypes, const char*>& BattleTable() {
    static const std::map<BattleEventTypes, const char*> table = {
        {BattleEventTypes::BattleAlert, "battle_alert"},
        {BattleEventTypes::BattleDominate, "battle_dominate"},
        {BattleEventTypes::BattleEnter, "battle_enter"},
        {BattleEventTypes::BattleRevenge, "battle_revenge"},
        {BattleEventTypes::BattleRoundEnd, "battle_round_end"},
        {BattleEventTypes::BattleZombiBoss, "battle_zombi_boss"},
        {BattleEventTypes::Death, "death_A"},
        {BattleEventTypes::GetHit, "gethit_A"},
        {BattleEventTypes::ImpactBlood, "impact_blood"},
        {BattleEventTypes::ImpactFire, "impact_fire"},
        {BattleEventTypes::ImpactFreeze, "impact_freeze"},
        {BattleEventTypes::ImpactPoison, "impact_poison"},
        {BattleEventTypes::KillGroin, "kill_groin_B"},
        {BattleEventTypes::KillHeadshot, "kill_headshot_A"},
    };
    return table;
}

const std::map<OldBattleEventTypes, const char*>& OldTable() {
    static const std::map<OldBattleEventTypes, const char*> table = {
        {OldBattleEventTypes::BulletImpact, "BulletImpact"},
        {OldBattleEventTypes::DoubleKill, "DoubleKill"},
        {OldBattleEventTypes::FallDown, "FallDown"},
        {OldBattleEventTypes::FirstBlood, "FirstBlood"},
        {OldBattleEventTypes::HeadShot, "HeadShot"},
        {OldBattleEventTypes::Noo, "Noo"},
        {OldBattleEventTypes::NutShot, "NutShot"},
        {OldBattleEventTypes::PickUpAmmoContainer, "pick up ammo container"},
        {OldBattleEventTypes::PickUpEnergyContainer, "pick up energy container"},
        {OldBattleEventTypes::PickUpFlag, "pick up flag"},
    };
    return table;
}

// Ids 2 and 6 have no taunt sound.
const std::map<int32_t, const char*>& TauntTable() {
    static const std::map<int32_t, const char*> table = {
        {1, "Taunt1"}, {3, "Taunt3"}, {4, "Taunt4"}, {5, "Taunt5"},
        {7, "Taunt7"}, {8, "Taunt8"}, {9, "Taunt9"},
    };
    return table;
}

// Each table's names with their folder, made once: a sound is asked for
// as it plays, and a battle plays many.
template <class K>
std::map<K, std::string> Paths(const std::map<K, const char*>& names, const char* folder) {
    // With the folder "Taunts/", the entry 1 to "Taunt1" becomes 1 to "Taunts/Taunt1".
    std::map<K, std::string> out;
    for (const auto& [key, name] : names)
        out.emplace(key, std::string(folder) + name);
    return out;
}

}  // namespace

const std::string& BattleEventSounds::GetSoundByType(BattleEventTypes soundType) {
    static const auto paths = Paths(BattleTable(), _folderPath);
    // at() throws for a missing key, where operator[] would need a mutable map and would add an
    // empty path.
    return paths.at(soundType);
}

const std::string& BattleEventSounds::GetSoundByType(ZarvoRewardType rewType) {
    // The enum is only declared in the header, without its enumerators, so the value is compared
    // as a number: 4 is revenge and 5 is domination.
    switch (static_cast<int32_t>(rewType)) {
        case KillRevenge:
            return GetSoundByType(BattleEventTypes::BattleRevenge);
        case KillDomination:
            return GetSoundByType(BattleEventTypes::BattleDominate);
        // Unknown or newly added reward kinds land here too, so this overload does not throw for
        // them.
        default:
            return GetSoundByType(BattleEventTypes::Death);
    }
}

const std::string& OldBattleEventSounds::GetSoundByType(OldBattleEventTypes soundType) {
    static const auto paths = Paths(OldTable(), _folderPath);
    return paths.at(soundType);
}

const std::string& TauntsSounds::GetSound(int32_t tauntId) {
    static const auto paths = Paths(TauntTable(), _folderPath);
    // The key is the taunt's own id, not the TauntTypes value: id 3 gives "Taunts/Taunt3", while
    // TauntTypes::Taunt3 is 1. Ids 2 and 6 throw.
    return paths.at(tauntId);
}
