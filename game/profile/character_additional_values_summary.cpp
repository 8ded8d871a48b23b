/*
 * Sums item modifiers into one entry per kind, with EqualsByTypes deciding what a kind is, and
 * keeps the try-on difference beside them. UpdateCache rebuilds the worn totals through
 * CollectValues and AddValue. The dressed-up handlers gather the tried item's modifiers,
 * SetTriedAgainst takes off those it would replace, and SetTriedValues stores the result and
 * raises TriedValueChangedEvent. UpdateCache neither touches the tried list nor raises that event.
 */
#include "game/profile/character_additional_values_summary.h"

#include <algorithm>

#include "game/profile/assemblage.h"
#include "game/profile/kx_item.h"
#include "game/profile/weapon.h"
#include "game/profile/wear.h"

namespace CharacterSummary {

namespace {

template <class List, class V>
auto FindSameKind(List& list, const V& v) {
    return std::find_if(list.begin(), list.end(),
                        [&v](const AdditionalValuesForSummary& e) { return e.EqualsByTypes(&v); });
}

}  // namespace

void CharacterAdditionalValuesSummary::UpdateCache(
    const std::vector<std::shared_ptr<Assemblage>>& assemblages,
    const std::vector<std::shared_ptr<Wear>>& wears,
    const std::vector<std::shared_ptr<Weapon>>& weapons) {
    // Without this, a refresh would add the same items on top of the old sums.
    ClearValuesDict();
    for (const auto& set : assemblages)
        if (set)
            CollectValues(*set);
    for (const auto& wear : wears)
        if (wear)
            CollectValues(*wear);
    for (const auto& weapon : weapons)
        if (weapon)
            CollectValues(*weapon);
}

void CharacterAdditionalValuesSummary::ClearValuesDict() {
    for (auto& [type, list] : _values)
        list.clear();
}

void CharacterAdditionalValuesSummary::CollectValues(const BaseItemWithAdditionalValues& item) {
    if (const KXItemData::AdditionalValues* values = item.Values())
        for (const auto& v : values->List())
            AddValue(v);
}

void CharacterAdditionalValuesSummary::AddValue(const KXItemData::AdditionalValue& v) {
    SummaryList& list = _values[v.ValueType()];
    if (const auto found = FindSameKind(list, v); found != list.end()) {
        // Only the value changes, so the order by weapon type holds without a new sort.
        found->AddValue(v.Value());
        return;
    }
    list.emplace_back(v);
    // The stable sort keeps entries of the same weapon type in the order they were added.
    std::stable_sort(list.begin(), list.end(), AdditionalValuesForSummary::Comparer{});
}

void CharacterAdditionalValuesSummary::SetTriedValues(SummaryList values) {
    _triedValues = std::move(values);
    // Raised on each call, also when the new list is empty or equal to the old one.
    TriedValueChangedEvent();
}

SummaryList CharacterAdditionalValuesSummary::ConvertAndCombineByType(
    const std::vector<KXItemData::AdditionalValue>& values) {
    SummaryList combined;
    for (const auto& v : values) {
        if (const auto found = FindSameKind(combined, v); found != combined.end())
            found->AddValue(v.Value());
        else
            combined.emplace_back(v);
    }
    return combined;
}

void CharacterAdditionalValuesSummary::SubtractOldValues(SummaryList& currentValues,
                                                         SummaryList oldValues) {
    for (auto& old : oldValues) {
        if (const auto found = FindSameKind(currentValues, old); found != currentValues.end()) {
            // With 8 new and 5 old, 3 is left; equal values leave an entry of 0, which is not
            // removed.
            found->AddValue(-old.Value());
        } else {
            // Turns the value into its negative through AddValue: 5 plus -10 gives -5. `oldValues`
            // is a copy, so the caller's entries stay as they were.
            old.AddValue(-2 * old.Value());
            currentValues.push_back(old);
        }
    }
}

// Appends to `outList` without clearing it or combining kinds; SetTriedAgainst combines them
// later.
void CharacterAdditionalValuesSummary::CollectAllAssemblageValuesWithSelf(
    const Assemblage& assemblage, std::vector<KXItemData::AdditionalValue>& outList) {
    for (const auto& item : assemblage.Items())
        if (item && item->Values())
            for (const auto& v : item->Values()->List())
                outList.push_back(v);
    if (assemblage.Values())
        for (const auto& v : assemblage.Values()->List())
            outList.push_back(v);
}

void CharacterAdditionalValuesSummary::SetTriedAgainst(
    const std::vector<KXItemData::AdditionalValue>& newValues,
    const std::vector<KXItemData::AdditionalValue>& oldValues) {
    SummaryList current = ConvertAndCombineByType(newValues);
    if (!oldValues.empty())
        SubtractOldValues(current, ConvertAndCombineByType(oldValues));
    SetTriedValues(std::move(current));
}

void CharacterAdditionalValuesSummary::OnDefaultViewSettedEvent() {
    SetTriedValues({});
}

void CharacterAdditionalValuesSummary::OnAdditionalViewDressedUpEvent(
    const Wear& newWear, const std::vector<KXItemData::AdditionalValue>& oldValues) {
    static const std::vector<KXItemData::AdditionalValue> kNone;
    // A wear without modifiers is tried as an empty list, so what it would replace still shows as
    // a loss.
    SetTriedAgainst(newWear.Values() ? newWear.Values()->List() : kNone, oldValues);
}

void CharacterAdditionalValuesSummary::OnAdditionalViewDressedUpAssemblageEvent(
    const Assemblage& assemblage, const std::vector<KXItemData::AdditionalValue>& oldValues) {
    std::vector<KXItemData::AdditionalValue> values;
    CollectAllAssemblageValuesWithSelf(assemblage, values);
    SetTriedAgainst(values, oldValues);
}

}  // namespace CharacterSummary
