#pragma once
// What a character amounts to with everything it has: armour, health and
// movement speed after its abilities and the modifiers of its equipped
// weapons, worn wears and fully worn item sets, plus every modifier
// combined per value type. CharacterSummaryManager is the signed-in
// player's, following every equipment, wear, set and ability change.
//
// The arithmetic is single-precision as the game computes it: a 53 % bonus
// on 100 adds 52 (0.53f * 100 falls just below 53).

#include <map>
#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "game/profile/ability.h"
#include "game/profile/character_additional_values_summary.h"

class Assemblage;
class IPartOfAssemblage;
class PlayerView;
class WeaponSlot;
class Wear;
class Weapon;

namespace CharacterSummary {

class BaseCharacterSummaryManager {
public:
    enum class Base : int32_t { Armor = 0, Health = 1, MovementSpeed = 2 };
    static constexpr int32_t DEFAULT_ARMOR = 0;
    static constexpr int32_t DEFAULT_HEALTH = 100;
    static constexpr int32_t DEFAULT_MOVEMENT_SPEED = 170;

    BaseCharacterSummaryManager();
    virtual ~BaseCharacterSummaryManager() = default;

    virtual void Init() = 0;
    virtual void CacheAllEquippedWeapons() = 0;
    virtual void CacheAdditionalValues(const PlayerView* view, const WeaponSlot* slot);
    virtual std::vector<std::shared_ptr<Assemblage>> GetDressedAssemblages(
        const PlayerView* view, const WeaponSlot* slot) = 0;

    void RecacheAndRecalculate(const PlayerView* view, const WeaponSlot* slot);
    void Recache(const PlayerView* view, const WeaponSlot* slot);
    void Recalculate();
    void CacheWears(const PlayerView* view);
    void CacheWeapons();
    void CacheAssemblagesReferences();
    static void CollectAssemblageRel(std::vector<std::shared_ptr<Assemblage>>& assemblageList,
                                     const IPartOfAssemblage& part);
    void ResetBaseInfo();

    void AddBaseInfoValue(Base ctype, KXItemData::EstimateType estimateType, int32_t value);
    static int32_t AddIntValue(KXItemData::EstimateType estimateType, int32_t currentValue,
                               int32_t valueToAdd);
    static void SortWeaponsBySlot(std::vector<std::shared_ptr<Weapon>>& weapons);

    std::map<Base, int32_t> BaseInfo;
    // The character's abilities at their owned levels.
    const std::vector<std::shared_ptr<GameLogic::Ability::Ability>>* Abilities = nullptr;
    std::vector<std::shared_ptr<Weapon>> AllEquippedWeapons;
    std::vector<std::shared_ptr<Weapon>> Weapons;
    std::vector<std::shared_ptr<Wear>> Wears;
    std::vector<std::shared_ptr<Assemblage>> AllAssemblagesReferences;
    std::shared_ptr<CharacterAdditionalValuesSummary> AdditionalValuesSummary;

protected:
    void CalculateAbilities();
    void AddKXItemAdditionalValues(const BaseItemWithAdditionalValues& item);
};

class CharacterSummaryManager final : public BaseCharacterSummaryManager {
public:
    static CharacterSummaryManager* Instance();

    engine::Event<> CharacteristicsChangedEvent;

    // Once at start-up, after the abilities loaded: a new per-type summary,
    // the ability manager's own owned list, a full recalculation, then the
    // subscriptions to the summary, the ability purchases, the local view
    // and weapon slot that exist now.
    void Init() override;
    void RecacheAndRecalculate();
    void CacheAllEquippedWeapons() override;
    std::vector<std::shared_ptr<Assemblage>> GetDressedAssemblages(const PlayerView* view,
                                                                   const WeaponSlot* slot) override;

    void ProcessWearChanges(const std::shared_ptr<Wear>& newWear,
                            const std::shared_ptr<Wear>& oldWear, bool forceRecacheAssemblages);
    void ProcessWeaponChanges(const std::shared_ptr<Weapon>& weapon);
    void ProcessWeaponChanges(const std::vector<std::shared_ptr<Weapon>>& weapons);
    void ResetTriedValues();
    void DispatchOnCharacteristicsChangedEvent() { CharacteristicsChangedEvent(); }

    static bool IsWearIncludedInAssemblage(const Wear* wear);
    static bool IsWeaponIncludedInAssemblage(const Weapon* weapon);
    static bool IsAnyWeaponIncludedInAssemblage(
        const std::vector<std::shared_ptr<Weapon>>& weapons);

    // The menu character previewer's events, once it exists.
    void CharacterPreviewer_DefaultViewSettedEvent() { ResetTriedValues(); }
    void CharacterPreviewer_AdditionalViewDressedUpEvent(const std::shared_ptr<Wear>& newWear);
    void CharacterPreviewer_AdditionalViewDressedUpAssemblageEvent(
        const std::shared_ptr<Assemblage>& assemblage);

    // Removes what Init subscribed.
    void Dispose() { _subscriptions.Clear(); }

private:
    IAdditionalValuesController* _characterPreviewerListener = nullptr;
    engine::Subscriptions _subscriptions;
};

}  // namespace CharacterSummary
