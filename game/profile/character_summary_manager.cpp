/*
 * Works out the local player's armor, health and movement speed from defaults, abilities, weapons,
 * wears and dressed sets, and keeps modifier totals per kind beside them. Recache picks the items
 * that count, then Recalculate folds their modifiers into BaseInfo. Init does both once and
 * subscribes to ability, wear and weapon slot events, whose handlers refresh the caches they need,
 * recalculate and dispatch a change event. The CharacterPreviewer_ methods collect the modifiers a
 * tried item would displace and pass them to the summary, leaving BaseInfo alone.
 */
#include "game/profile/character_summary_manager.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "game/profile/ability_manager.h"
#include "game/profile/assemblage.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/player_view.h"
#include "game/profile/weapon.h"
#include "game/profile/weapon_slot.h"
#include "game/profile/wear.h"

namespace CharacterSummary {

namespace {

using Base = BaseCharacterSummaryManager::Base;

// Maps an ability's value type to the base characteristic it changes; CharacterDefense counts as
// Armor. Other types give nullopt, and CalculateAbilities skips them.
std::optional<Base> FromAbility(GameLogic::Ability::ValueType type) {
    switch (type) {
        case GameLogic::Ability::ValueType::CharacterDefense:
            return Base::Armor;
        case GameLogic::Ability::ValueType::CharacterHealth:
            return Base::Health;
        case GameLogic::Ability::ValueType::CharacterSpeed:
            return Base::MovementSpeed;
        default:
            return std::nullopt;
    }
}

// The same mapping for item modifiers, which have their own enum. Types that give nullopt do not
// reach BaseInfo but are still totalled in AdditionalValuesSummary.
std::optional<Base> FromItem(KXItemData::ValueType type) {
    switch (type) {
        case KXItemData::ValueType::CharacterHealth:
            return Base::Health;
        case KXItemData::ValueType::CharacterArmor:
            return Base::Armor;
        case KXItemData::ValueType::CharacterSpeed:
            return Base::MovementSpeed;
        default:
            return std::nullopt;
    }
}

// Appends to `out` without clearing it, so callers can gather several items; a null item or one
// without modifiers adds nothing.
void AppendValues(const BaseItemWithAdditionalValues* item,
                  std::vector<KXItemData::AdditionalValue>& out) {
    if (item && item->Values())
        for (const auto& v : item->Values()->List())
            out.push_back(v);
}

}  // namespace

// [SECTION] BaseCharacterSummaryManager

BaseCharacterSummaryManager::BaseCharacterSummaryManager()
    : AdditionalValuesSummary(std::make_shared<CharacterAdditionalValuesSummary>()) {
    // Gives BaseInfo its defaults, so it can be read before the first Recalculate.
    ResetBaseInfo();
}

void BaseCharacterSummaryManager::RecacheAndRecalculate(const PlayerView* view,
                                                        const WeaponSlot* slot) {
    Recache(view, slot);
    Recalculate();
}

void BaseCharacterSummaryManager::Recache(const PlayerView* view, const WeaponSlot* slot) {
    // The order matters: sets are found through the cached wears and weapons, and the modifier
    // totals need all three lists. Run earlier, a step would work on the previous outfit.
    CacheWears(view);
    CacheWeapons();
    CacheAssemblagesReferences();
    CacheAdditionalValues(view, slot);
}

void BaseCharacterSummaryManager::Recalculate() {
    // Modifiers are added onto the running values, so each pass must start from the defaults or it
    // would count them again. The order of the steps below also matters, because a percentage
    // applies to the value reached so far: 100 plus 20 points, then 25 percent, gives 150, but the
    // other way round gives 145.
    ResetBaseInfo();
    CalculateAbilities();
    for (const auto& weapon : Weapons)
        AddKXItemAdditionalValues(*weapon);
    for (const auto& wear : Wears)
        AddKXItemAdditionalValues(*wear);
    // The list names each set that a cached wear or weapon belongs to, dressed or not, so the test
    // is needed before its bonus counts.
    for (const auto& set : AllAssemblagesReferences)
        if (set->IsDressed())
            AddKXItemAdditionalValues(*set);
}

void BaseCharacterSummaryManager::CacheWears(const PlayerView* view) {
    // Cleared before the null check, so without a view or catalogue the list ends up empty and not
    // stale.
    Wears.clear();
    const IInventoryCatalogue* catalogue = Inventory::Catalogue();
    if (!view || !catalogue)
        return;
    // Wears holds only worn pieces that have modifiers, so it is not a full list of what the
    // player has on.
    for (const auto& wear : catalogue->Wears())
        if (wear && view->IsDressed(wear.get()) && wear->Values())
            Wears.push_back(wear);
}

void BaseCharacterSummaryManager::CacheWeapons() {
    // Fills AllEquippedWeapons, which must hold no null entries, since the loop below reads each
    // one unchecked. Weapons then takes those with modifiers, in the same order.
    CacheAllEquippedWeapons();
    Weapons.clear();
    for (const auto& weapon : AllEquippedWeapons)
        if (weapon->Values())
            Weapons.push_back(weapon);
}

void BaseCharacterSummaryManager::CacheAssemblagesReferences() {
    AllAssemblagesReferences.clear();
    for (const auto& wear : Wears)
        CollectAssemblageRel(AllAssemblagesReferences, *wear);
    for (const auto& weapon : Weapons)
        CollectAssemblageRel(AllAssemblagesReferences, *weapon);
}

void BaseCharacterSummaryManager::CollectAssemblageRel(
    std::vector<std::shared_ptr<Assemblage>>& assemblageList, const IPartOfAssemblage& part) {
    const auto set = part.AssemblageRel();
    // Compared by pointer: two pieces of one set give one entry, otherwise the set's bonus would
    // be added twice.
    if (set && std::find(assemblageList.begin(), assemblageList.end(), set) == assemblageList.end())
        assemblageList.push_back(set);
}

void BaseCharacterSummaryManager::CacheAdditionalValues(const PlayerView* view,
                                                        const WeaponSlot* slot) {
    // CharacterSummaryManager's GetDressedAssemblages reads AllAssemblagesReferences, so that list
    // must be up to date before this call.
    AdditionalValuesSummary->UpdateCache(GetDressedAssemblages(view, slot), Wears, Weapons);
}

void BaseCharacterSummaryManager::ResetBaseInfo() {
    BaseInfo[Base::Armor] = DEFAULT_ARMOR;
    BaseInfo[Base::Health] = DEFAULT_HEALTH;
    BaseInfo[Base::MovementSpeed] = DEFAULT_MOVEMENT_SPEED;
}

void BaseCharacterSummaryManager::CalculateAbilities() {
    // Null until Init sets it; until then only items change the defaults.
    if (!Abilities)
        return;
    for (const auto& ability : *Abilities)
        for (const auto& v : ability->Values().ValuesList())
            if (const auto base = FromAbility(v.ValueType()))
                AddBaseInfoValue(*base, v.EstimateType(), v.Value());
}

void BaseCharacterSummaryManager::AddKXItemAdditionalValues(
    const BaseItemWithAdditionalValues& item) {
    if (!item.Values())
        return;
    for (const auto& v : item.Values()->List())
        if (const auto base = FromItem(v.ValueType()))
            AddBaseInfoValue(*base, v.EstimateType(), v.Value());
}

void BaseCharacterSummaryManager::AddBaseInfoValue(Base ctype,
                                                   KXItemData::EstimateType estimateType,
                                                   int32_t value) {
    BaseInfo[ctype] = AddIntValue(estimateType, BaseInfo[ctype], value);
}

int32_t BaseCharacterSummaryManager::AddIntValue(KXItemData::EstimateType estimateType,
                                                 int32_t currentValue, int32_t valueToAdd) {
    switch (estimateType) {
        case KXItemData::EstimateType::Point:
            return currentValue + valueToAdd;
        case KXItemData::EstimateType::Percent: {
            // Single precision, left to right, truncated toward zero.
            const float share = static_cast<float>(valueToAdd) / 100.0f;
            // The share is taken from the current value, not the default: 110 with 15 percent
            // gains 16.5, cut to 16, and becomes 126; with -15 percent it loses 16 and becomes 94.
            const float added = share * static_cast<float>(currentValue);
            return currentValue + static_cast<int32_t>(added);
        }
        // Other estimate types leave the value as it is.
        default:
            return currentValue;
    }
}

void BaseCharacterSummaryManager::SortWeaponsBySlot(std::vector<std::shared_ptr<Weapon>>& weapons) {
    // Stable, so weapons that share a slot number keep the order in which they were collected.
    std::stable_sort(weapons.begin(), weapons.end(), [](const auto& a, const auto& b) {
        return a->WeaponSlot() < b->WeaponSlot();
    });
}

// [SECTION] CharacterSummaryManager

CharacterSummaryManager* CharacterSummaryManager::Instance() {
    return engine::LazyInstance<CharacterSummaryManager>();
}

void CharacterSummaryManager::Init() {
    try {
        AdditionalValuesSummary = std::make_shared<CharacterAdditionalValuesSummary>();
        // A plain pointer to the object that AdditionalValuesSummary owns. The two must be set
        // together, or this one could point to a summary that is already destroyed.
        _characterPreviewerListener = AdditionalValuesSummary.get();
        // Set before the first calculation, which reads it. It points to the manager's own list,
        // not a copy, so a later Recalculate sees what the list holds then.
        Abilities = &AbilityManager::Instance()->LocalUserAbilities();
        RecacheAndRecalculate();
        // Drops the handlers of an earlier Init, which would otherwise run beside the new ones.
        _subscriptions.Clear();
        // Trying something on changes nothing that is worn, so listeners are told without a
        // recalculation.
        _subscriptions += AdditionalValuesSummary->TriedValueChangedEvent.Subscribe(
            [this] { DispatchOnCharacteristicsChangedEvent(); });
        // An ability changes no item list, so the caches can stay and only BaseInfo is worked out
        // again.
        _subscriptions += AbilityManager::OnBuyAbility().Subscribe([this](const auto&) {
            Recalculate();
            DispatchOnCharacteristicsChangedEvent();
        });
        // Handlers attach to the view and slot that exist at this moment; one that is null now
        // gets none until Init runs again.
        if (const auto& view = LocalUser::View()) {
            _subscriptions +=
                view->LocalViewOnDressUp.Subscribe([this](const auto& n, const auto& o) {
                    ProcessWearChanges(n, o, false);
                    // The try-on difference was measured against the old outfit, so it is dropped.
                    // This raises TriedValueChangedEvent, so listeners get a second dispatch after
                    // the one from ProcessWearChanges.
                    ResetTriedValues();
                });
            _subscriptions += view->LocalViewOnUnDress.Subscribe([this](const auto& sender) {
                // The wear taken off goes in as `newWear`; the argument only serves to check
                // whether it belongs to a set.
                ProcessWearChanges(sender, nullptr, false);
                ResetTriedValues();
            });
            // Takes any arguments, so one handler fits all three events. No single wear is passed
            // on, hence the forced rebuild of the set list.
            const auto sets = [this](const auto&...) {
                ProcessWearChanges(nullptr, nullptr, true);
                ResetTriedValues();
            };
            _subscriptions += view->LocalViewOnAssemblageDressUp.Subscribe(sets);
            _subscriptions += view->LocalViewOnAssemblageUnressUp.Subscribe(sets);
            _subscriptions += view->LocalViewOnUndressUpAll.Subscribe(sets);
        }
        if (const auto& slot = LocalUser::WeaponSlot()) {
            _subscriptions += slot->OnSet.Subscribe(
                [this](const auto& newWpn, const auto&, bool) { ProcessWeaponChanges(newWpn); });
            _subscriptions += slot->OnUnset.Subscribe(
                [this](const auto& sender, bool) { ProcessWeaponChanges(sender); });
            _subscriptions += slot->OnSlotFullySet.Subscribe(
                [this](const auto& weapons, bool) { ProcessWeaponChanges(weapons); });
            _subscriptions += slot->OnSlotFullyUnset.Subscribe(
                [this](const auto& weapons, bool) { ProcessWeaponChanges(weapons); });
        }
    } catch (const std::exception& e) {
        // The exception stops here: Init returns normally, and the subscriptions made before the
        // failure stay in place.
        engine::Log::Error(std::string("[CharacterSummaryManager] Have Exception: ") + e.what());
    }
}

void CharacterSummaryManager::RecacheAndRecalculate() {
    BaseCharacterSummaryManager::RecacheAndRecalculate(LocalUser::View().get(),
                                                       LocalUser::WeaponSlot().get());
}

void CharacterSummaryManager::CacheAllEquippedWeapons() {
    AllEquippedWeapons.clear();
    for (const auto& weapon : Inventory::Instance()->Weapons())
        if (weapon && weapon->IsUsedByLocalUser())
            AllEquippedWeapons.push_back(weapon);
    // Default weapons in use may be missing from the inventory, so they are added from the
    // catalogue. The search keeps a weapon found in both places from counting twice.
    if (const IInventoryCatalogue* catalogue = Inventory::Catalogue())
        for (const auto& weapon : catalogue->Weapons())
            if (weapon && weapon->IsDefault() && weapon->IsUsedByLocalUser() &&
                std::find(AllEquippedWeapons.begin(), AllEquippedWeapons.end(), weapon) ==
                    AllEquippedWeapons.end())
                AllEquippedWeapons.push_back(weapon);
    SortWeaponsBySlot(AllEquippedWeapons);
}

std::vector<std::shared_ptr<Assemblage>> CharacterSummaryManager::GetDressedAssemblages(
    const PlayerView*, const WeaponSlot*) {
    // Ignores the view and slot and asks each referenced set itself, so a set with no cached wear
    // or weapon is not found.
    std::vector<std::shared_ptr<Assemblage>> dressed;
    for (const auto& set : AllAssemblagesReferences)
        if (set->IsDressed())
            dressed.push_back(set);
    return dressed;
}

void CharacterSummaryManager::ProcessWearChanges(const std::shared_ptr<Wear>& newWear,
                                                 const std::shared_ptr<Wear>& oldWear,
                                                 bool forceRecacheAssemblages) {
    CacheWears(LocalUser::View().get());
    // The list of sets is rebuilt only when a changed wear belongs to one or the caller forces it.
    // Null wears count as belonging to none, so either argument may be null.
    if (forceRecacheAssemblages || IsWearIncludedInAssemblage(newWear.get()) ||
        IsWearIncludedInAssemblage(oldWear.get()))
        CacheAssemblagesReferences();
    CacheAdditionalValues(LocalUser::View().get(), LocalUser::WeaponSlot().get());
    Recalculate();
    DispatchOnCharacteristicsChangedEvent();
}

void CharacterSummaryManager::ProcessWeaponChanges(const std::shared_ptr<Weapon>& weapon) {
    CacheWeapons();
    // Works for a weapon put in or taken out: CacheWeapons has already read the present state, and
    // `weapon` only decides whether the sets are looked up again.
    if (IsWeaponIncludedInAssemblage(weapon.get()))
        CacheAssemblagesReferences();
    CacheAdditionalValues(LocalUser::View().get(), LocalUser::WeaponSlot().get());
    Recalculate();
    DispatchOnCharacteristicsChangedEvent();
}

void CharacterSummaryManager::ProcessWeaponChanges(
    const std::vector<std::shared_ptr<Weapon>>& weapons) {
    CacheWeapons();
    // One weapon that belongs to a set is enough to rebuild the list; an empty vector leaves it
    // alone.
    if (IsAnyWeaponIncludedInAssemblage(weapons))
        CacheAssemblagesReferences();
    CacheAdditionalValues(LocalUser::View().get(), LocalUser::WeaponSlot().get());
    Recalculate();
    DispatchOnCharacteristicsChangedEvent();
}

void CharacterSummaryManager::ResetTriedValues() {
    // The listener is null until Init has run. The call empties the tried list, which in turn
    // dispatches the change event.
    if (_characterPreviewerListener)
        _characterPreviewerListener->OnDefaultViewSettedEvent();
}

bool CharacterSummaryManager::IsWearIncludedInAssemblage(const Wear* wear) {
    return wear && wear->AssemblageRel();
}

bool CharacterSummaryManager::IsWeaponIncludedInAssemblage(const Weapon* weapon) {
    return weapon && weapon->AssemblageRel();
}

bool CharacterSummaryManager::IsAnyWeaponIncludedInAssemblage(
    const std::vector<std::shared_ptr<Weapon>>& weapons) {
    return std::any_of(weapons.begin(), weapons.end(),
                       [](const auto& w) { return IsWeaponIncludedInAssemblage(w.get()); });
}

void CharacterSummaryManager::CharacterPreviewer_AdditionalViewDressedUpEvent(
    const std::shared_ptr<Wear>& newWear) {
    if (!newWear || !_characterPreviewerListener)
        return;
    // Collects what the player would give up: the worn wear of the same type and the bonus of each
    // dressed set it would break. If the worn piece gives 5 and its set 3 of one kind, a new piece
    // giving 10 shows a difference of 2.
    std::vector<KXItemData::AdditionalValue> taken;
    for (const auto& wear : Wears)
        if (wear->WearType() == newWear->WearType()) {
            AppendValues(wear.get(), taken);
            // Takes one worn wear per type; further matches would not be counted.
            break;
        }
    for (const auto& set : AllAssemblagesReferences) {
        if (!set->IsDressed() || !set->Values())
            continue;
        // A dressed set counts as broken when it has a wear of the tried type, since the new wear
        // would take that place.
        const bool conflicts =
            std::any_of(set->Wears().begin(), set->Wears().end(),
                        [&](const auto& w) { return w->WearType() == newWear->WearType(); });
        if (conflicts)
            AppendValues(set.get(), taken);
    }
    _characterPreviewerListener->OnAdditionalViewDressedUpEvent(*newWear, taken);
}

void CharacterSummaryManager::CharacterPreviewer_AdditionalViewDressedUpAssemblageEvent(
    const std::shared_ptr<Assemblage>& assemblage) {
    if (!assemblage || !_characterPreviewerListener)
        return;
    std::vector<KXItemData::AdditionalValue> taken;
    for (const auto& tried : assemblage->Wears())
        for (const auto& wear : Wears)
            if (wear->WearType() == tried->WearType()) {
                AppendValues(wear.get(), taken);
                // Leaves only the inner loop, so each wear of the tried set displaces at most one
                // worn wear.
                break;
            }
    // Here each dressed set with modifiers counts as given up, without the comparison of wear
    // types made for a single wear.
    for (const auto& set : AllAssemblagesReferences)
        if (set->IsDressed() && set->Values())
            AppendValues(set.get(), taken);
    _characterPreviewerListener->OnAdditionalViewDressedUpAssemblageEvent(*assemblage, taken);
}

}  // namespace CharacterSummary
