#pragma once
// The fixed tables that name the clips of battle events and taunts. Each
// lookup returns the table's folder followed by the clip name, the form the
// sound player loads ("Sounds/" + that text). A key without an entry fails
// with std::out_of_range; nothing is played for it.

#include <cstdint>
#include <string>

// Owned by the battle code: the kill and end-of-battle reward kinds.
enum class ZarvoRewardType : int32_t;

enum class BattleEventTypes : int32_t {
    BattleAlert = 0,
    BattleDominate = 1,
    BattleEnter = 2,
    BattleRevenge = 3,
    BattleRoundEnd = 4,
    BattleZombiBoss = 5,
    Death = 6,
    GetHit = 7,
    ImpactBlood = 8,
    ImpactFire = 9,
    ImpactFreeze = 10,
    ImpactPoison = 11,
    KillGroin = 12,
    KillHeadshot = 13,
};

enum class OldBattleEventTypes : int32_t {
    BulletImpact = 0,
    DoubleKill = 1,
    FallDown = 2,
    FirstBlood = 3,
    HeadShot = 4,
    Noo = 5,
    NutShot = 6,
    PickUpAmmoContainer = 7,
    PickUpEnergyContainer = 8,
    PickUpFlag = 9,
};

class BattleEventSounds {
public:
    static constexpr const char* _folderPath = "BattleEventSounds/";
    // The reward kinds with a sound of their own.
    static constexpr int32_t KillRevenge = 4;
    static constexpr int32_t KillDomination = 5;

    static const std::string& GetSoundByType(BattleEventTypes soundType);
    // Revenge and domination have their own clips; every other reward
    // kind sounds as a death.
    static const std::string& GetSoundByType(ZarvoRewardType rewType);
};

class OldBattleEventSounds {
public:
    static constexpr const char* _folderPath = "OldBattleEventSounds/";
    static const std::string& GetSoundByType(OldBattleEventTypes soundType);
};

class TauntsSounds {
public:
    static constexpr const char* _folderPath = "Taunts/";
    // The same taunts as the ids of the table; lookups use the id.
    enum class TauntTypes : int32_t {
        Taunt1 = 0,
        Taunt3 = 1,
        Taunt4 = 2,
        Taunt5 = 3,
        Taunt7 = 4,
        Taunt8 = 5,
        Taunt9 = 6,
    };
    static const std::string& GetSound(int32_t tauntId);
};
