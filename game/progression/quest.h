#pragma once
// One daily contract: a template's conditions packed in the decimal digits of
// its code id (TT WW NNNN MM BB GG: type, weapon or item type, number, map or
// extra, hit zone, game mode) and the progress the device counts for it. The
// server never sends progress; it only names today's templates.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/event.h"

namespace Quests {

enum class QuestType : uint8_t {
    None = 0,
    Kill = 1,
    GameMode = 2,
    Buy = 3,
    KillZombie = 4,
    Use = 5
};
enum class QuestGameType : uint8_t {
    None = 0,
    Win = 1,
    Lose = 2,
    PlayedMin = 3,
    CatchFlag = 4,
    ControllPoint = 5
};
enum class QuestRewardType : int32_t {
    NONE = 0,
    CONTRACT_REWARD_VCUR = 1,
    CONTEACT_REWARD_RCUR = 2,
    CONTRACT_REWARD_CHEST_TYPE = 3
};
enum class QuestSpendTypesRules : uint8_t { None = 0, WithinOneRound = 1 };
enum class QuestAdditional : uint8_t { None = 0, IsUpgrade = 1 };

// Hit zones of the killing hit; the weapon and item kinds are carried as
// their byte values.
namespace HitZone {
inline constexpr uint8_t BASE = 0;
inline constexpr uint8_t ENGINE = 16;
inline constexpr uint8_t CABIN = 32;
}  // namespace HitZone

// Ids from this one on can never be replaced; 250 is the tutorial contract.
inline constexpr int16_t FIRST_FIXED_ID = 250;
inline constexpr int16_t TUTORIAL_ID = 250;

class Quest {
public:
    // Throws std::invalid_argument for a code id text that is no decimal
    // number, a negative one or one whose type block is above 255.
    static int64_t ParseCodeId(const std::string& text);

    Quest(int16_t id, int64_t codeId, int16_t currentValue, int16_t maxValue,
          std::string description, QuestRewardType rewardType, int32_t rewardValue);
    Quest(const Quest& other) = default;
    Quest(const Quest& other, int16_t currentValue);
    Quest& operator=(const Quest&) = default;

    void Init(uint8_t index) { Index = index; }
    void AddValue(int16_t value) { _currentValue = static_cast<int16_t>(_currentValue + value); }
    void ResetValue() { _currentValue = 0; }
    bool IsCompleted() const { return _currentValue >= MaxValue; }
    bool IsRewardTaken() const { return ID == 0; }
    int16_t CurrentValue() const { return _currentValue; }
    void SetCurrentValue(int16_t value) { _currentValue = value; }

    bool CompareWeaponType(uint8_t weaponType) const;
    // The contract's weapon, or an upgraded version of it: a weapon of the
    // shop catalogue whose upgrade chain holds the contract's weapon below
    // its own level, with no disabled level between.
    bool CompareWeaponID(int16_t id) const;
    bool CompareWeapon(uint8_t weaponType, int16_t id) const;
    bool CompareMapID(int16_t id) const;
    bool CompareEnemyBodyPart(uint8_t hitZone) const;
    bool CompareGameMode(uint8_t mode) const;
    bool CompareGameType(QuestGameType type) const;
    bool CompareItemType(uint8_t itemType) const;
    bool CompareItemID(int32_t id) const;
    bool CompareItem(uint8_t itemType, int32_t id) const;
    bool CompareTeamNum(int16_t team) const;
    bool CompareSpendTypesRules(QuestSpendTypesRules rules) const;
    bool CompareAdditionalValue(QuestAdditional additional) const;

    std::string ToString() const;

    int16_t ID = 0;
    int64_t CodeID = 0;
    int16_t MaxValue = 0;
    QuestRewardType RewardType = QuestRewardType::NONE;
    int32_t RewardValue = 0;
    QuestType Type = QuestType::None;
    uint8_t WeaponType = 0;
    int16_t WeaponID = 0;
    int16_t MapID = 0;
    QuestSpendTypesRules SpendTypesRules = QuestSpendTypesRules::None;
    uint8_t EnemyBodyPart = 0;
    uint8_t GameMode = 0;
    QuestGameType GameType = QuestGameType::None;
    uint8_t ItemType = 0;
    QuestAdditional Additional = QuestAdditional::None;
    int16_t ItemID = 0;
    int16_t TeamNum = 0;
    uint8_t Index = 0;
    std::string Description;
    bool AllowCancel = false;

private:
    void Decode();
    int16_t _currentValue = 0;
};

// "DailyContract/DC" and the template id.
std::string DescriptionTerm(int32_t templateId);

}  // namespace Quests
