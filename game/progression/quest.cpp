/*
 * Turns a contract's packed number into typed conditions and tests reported values against them.
 * The main constructor checks the number's range and then decodes it once, so the Compare methods
 * work on plain fields afterwards. In those fields 0 means no condition, and a field also keeps 0
 * when the contract's type does not use its digits. A weapon check may go on to the shop
 * catalogue, so that a kill with an upgraded weapon still counts.
 */
#include "game/progression/quest.h"

#include <charconv>
#include <stdexcept>

#include "game/matchmaking/map_mode.h"
#include "game/profile/base_upgrade.h"
#include "game/profile/weapon.h"
#include "game/shop/shop_manager.h"

namespace Quests {

namespace {

// The wildcard works one way: a field of 0 accepts whatever was reported, but a field of 5 refuses
// a reported 0.
bool EqualOrAny(int64_t field, int64_t reported) {
    return field == 0 || field == reported;
}

// For flag fields one common bit is enough: 12 accepts a reported 4, since 12 & 4 is 4, and
// refuses 3, since 12 & 3 is 0.
bool SharesBitOrAny(uint8_t field, uint8_t reported) {
    return field == 0 || (field & reported) != 0 || field == reported;
}

// The walk gives up on its 1000th step, even if the wanted weapon was already found.
constexpr size_t kMaxUpgradeLevels = 1000;

// A kill with an upgraded version of the contract's weapon counts for it:
// the reported weapon's upgrade chain holds the wanted weapon at a level
// below the reported one's, with no disabled level from there up to it.
bool IsUpgradeOf(int16_t wanted, int16_t reported) {
    // The first catalogue weapon with the reported id decides. If there is none, or its upgrade
    // record is absent or disabled, the kill cannot count as one with an upgrade.
    std::shared_ptr<BaseUpgrade> own;
    for (const auto& weapon : ShopManager::Instance()->Weapons())
        if (weapon && weapon->ItemID() == reported) {
            own = weapon->Upgrade();
            break;
        }
    if (!own || !own->IsEnabled())
        return false;
    bool found = false;
    // A chain of bad data that loops still ends.
    size_t steps = kMaxUpgradeLevels;
    // Walks from the first level up to, but not including, the reported weapon's own. With levels
    // A, B, C and C reported, a wanted A or B is found; a wanted level above C is never reached.
    for (auto level = own->FirstLevel(); level && level != own; level = level->NextLevel()) {
        if (--steps == 0)
            return false;
        found = found || level->ItemID == wanted;
        // The check begins with the wanted level itself; disabled levels before it do not matter.
        if (found && !level->IsEnabled())
            return false;
    }
    return found;
}

// Lists the set flags from the lowest bit up: 5 gives the names of flags 1 and 4, joined by a
// comma.
std::string ModeNames(uint8_t modes) {
    if (modes == 0)
        return "NONE";
    std::string out;
    for (int bit = 0; bit < 8; ++bit) {
        const auto flag = static_cast<uint8_t>(1u << bit);
        if ((modes & flag) == 0)
            continue;
        if (!out.empty())
            out += ", ";
        out += MapMode::Name(static_cast<MapMode::MODE>(flag));
    }
    return out;
}

}  // namespace

std::string DescriptionTerm(int32_t templateId) {
    return "DailyContract/DC" + std::to_string(templateId);
}

int64_t Quest::ParseCodeId(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops without an error at the first character that is no digit, so "12x" is
    // caught by ptr falling short of the end; a number too large for int64_t is caught by ec. It
    // also accepts a minus sign, and only the look at the first character refuses "-0". The empty
    // test must stay first, as front() needs a character.
    if (text.empty() || ec != std::errc() || ptr != end || text.front() == '-')
        throw std::invalid_argument("contract code id is no decimal number");
    // Decode keeps the type in one byte, where 256 would wrap to 0 and read as None.
    if (value / 1'000'000'000'000 > 255)
        throw std::invalid_argument("contract type above 255");
    return value;
}

Quest::Quest(int16_t id, int64_t codeId, int16_t currentValue, int16_t maxValue,
             std::string description, QuestRewardType rewardType, int32_t rewardValue)
    : ID(id),
      CodeID(codeId),
      MaxValue(maxValue),
      RewardType(rewardType),
      RewardValue(rewardValue),
      Description(std::move(description)),
      _currentValue(currentValue) {
    // Repeats ParseCodeId's range check because a code id can be passed in here as a plain number.
    // It has to come before Decode, which narrows the blocks without checking them.
    if (codeId < 0 || codeId / 1'000'000'000'000 > 255)
        throw std::invalid_argument("contract code id out of range");
    Decode();
}

// Takes over the conditions already decoded in the other contract, so nothing is decoded or
// checked again; only the progress differs.
Quest::Quest(const Quest& other, int16_t currentValue) : Quest(other) {
    _currentValue = currentValue;
}

// Cuts the number into its digit blocks. 1020034051604 reads as 1 02 0034 05 16 04: a Kill
// contract with weapon type 2, weapon 34, map 5, hit zone 16 and game mode 4. CodeID must be set
// and in range by now, and fields the type does not use keep their defaults.
void Quest::Decode() {
    const auto block1 = static_cast<uint8_t>(CodeID / 1'000'000'000'000);
    const auto block2 = static_cast<uint8_t>((CodeID / 10'000'000'000) % 100);
    const auto block3 = static_cast<int16_t>((CodeID / 1'000'000) % 10'000);
    const auto block4 = static_cast<uint8_t>((CodeID / 10'000) % 100);
    const auto block5 = static_cast<uint8_t>((CodeID % 10'000) / 100);
    const auto block6 = static_cast<uint8_t>(CodeID % 100);
    Type = static_cast<QuestType>(block1);
    if (Type == QuestType::Kill || Type == QuestType::KillZombie) {
        WeaponType = block2;
        // The same four digits are a weapon for Kill and a team for KillZombie, so a zombie
        // contract leaves WeaponID at 0 and accepts any weapon.
        if (Type == QuestType::Kill)
            WeaponID = block3;
        else
            TeamNum = block3;
        MapID = block4;
        EnemyBodyPart = block5;
    }
    if (Type == QuestType::Buy)
        Additional = static_cast<QuestAdditional>(block4);
    if (Type == QuestType::Use)
        SpendTypesRules = static_cast<QuestSpendTypesRules>(block4);
    // Only the low byte of the four-digit block is used, since QuestGameType is one byte wide:
    // 0001 gives Win.
    if (Type == QuestType::GameMode)
        GameType = static_cast<QuestGameType>(block3 & 0xFF);
    // Buy and Use share the item digits; they differ in the fourth block, read above as Additional
    // for Buy and as SpendTypesRules for Use.
    if (Type == QuestType::Buy || Type == QuestType::Use) {
        ItemType = block2;
        ItemID = block3;
    }
    GameMode = block6;
    // Depends on the contract's id, not its code: 249 can be cancelled, 250 cannot.
    AllowCancel = ID < FIRST_FIXED_ID;
}

bool Quest::CompareWeaponType(uint8_t weaponType) const {
    return EqualOrAny(WeaponType, weaponType);
}

// The catalogue is searched only when the ids differ and the contract names a weapon, so
// IsUpgradeOf never gets a wanted id of 0 from here.
bool Quest::CompareWeaponID(int16_t id) const {
    return EqualOrAny(WeaponID, id) || IsUpgradeOf(WeaponID, id);
}

// The type is compared first, which spares the catalogue search for a weapon of the wrong kind.
bool Quest::CompareWeapon(uint8_t weaponType, int16_t id) const {
    return CompareWeaponType(weaponType) && CompareWeaponID(id);
}

bool Quest::CompareMapID(int16_t id) const {
    return EqualOrAny(MapID, id);
}
bool Quest::CompareEnemyBodyPart(uint8_t hitZone) const {
    return EqualOrAny(EnemyBodyPart, hitZone);
}
bool Quest::CompareGameMode(uint8_t mode) const {
    return SharesBitOrAny(GameMode, mode);
}
bool Quest::CompareGameType(QuestGameType type) const {
    return EqualOrAny(static_cast<int64_t>(GameType), static_cast<int64_t>(type));
}
bool Quest::CompareItemType(uint8_t itemType) const {
    return EqualOrAny(ItemType, itemType);
}
bool Quest::CompareItemID(int32_t id) const {
    return EqualOrAny(ItemID, id);
}
bool Quest::CompareItem(uint8_t itemType, int32_t id) const {
    return CompareItemType(itemType) && CompareItemID(id);
}
bool Quest::CompareTeamNum(int16_t) const {
    return true;
}
bool Quest::CompareSpendTypesRules(QuestSpendTypesRules rules) const {
    return SharesBitOrAny(static_cast<uint8_t>(SpendTypesRules), static_cast<uint8_t>(rules));
}
bool Quest::CompareAdditionalValue(QuestAdditional additional) const {
    return EqualOrAny(static_cast<int64_t>(Additional), static_cast<int64_t>(additional));
}

std::string Quest::ToString() const {
    const auto spend =
        SpendTypesRules == QuestSpendTypesRules::WithinOneRound ? "WithinOneRound" : "None";
    return "[Quest] ID=" + std::to_string(ID) + ", CodeID=" + std::to_string(CodeID) +
           ", Value=" + std::to_string(_currentValue) + "/" + std::to_string(MaxValue) +
           ", QuestType=" + std::to_string(static_cast<int>(Type)) +
           ", WeaponType=" + std::to_string(WeaponType) + ", WeaponID=" + std::to_string(WeaponID) +
           ", MapID=" + std::to_string(MapID) + ", SpendTypesRules=" + spend +
           ", EnemyBodyPart=" + std::to_string(EnemyBodyPart) +
           ", GameMode=" + ModeNames(GameMode) +
           ", GameType=" + std::to_string(static_cast<int>(GameType)) +
           ", ItemType=" + std::to_string(ItemType) + ", ItemID=" + std::to_string(ItemID) +
           ", TeamNum=" + std::to_string(TeamNum) + ", Index=" + std::to_string(Index) +
           ", AllowCancel=" + (AllowCancel ? "True" : "False");
}

}  // namespace Quests
