#pragma once
// Every characteristic modifier of the dressed item sets, worn wears and
// equipped weapons, combined per kind, and the difference that trying on a
// wear or a set in the menu preview would make. Entries are copies, so the
// catalogue's modifiers never change.

#include <map>
#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "game/profile/additional_values.h"

class Assemblage;
class Wear;
class Weapon;

namespace CharacterSummary {

// A modifier copy whose value the summary adds to.
class AdditionalValuesForSummary final : public KXItemData::AdditionalValue {
public:
    explicit AdditionalValuesForSummary(const KXItemData::AdditionalValue& v)
        : KXItemData::AdditionalValue(v), _value(v.Value()) {}

    int32_t Value() const override { return _value; }
    void AddValue(int32_t value) { _value += value; }

    // Orders by weapon type.
    struct Comparer {
        bool operator()(const AdditionalValuesForSummary& a,
                        const AdditionalValuesForSummary& b) const {
            return static_cast<int32_t>(a.WeaponType()) < static_cast<int32_t>(b.WeaponType());
        }
    };

private:
    int32_t _value = 0;
};

using SummaryList = std::vector<AdditionalValuesForSummary>;

// What the preview tells the summary when it changes.
class IAdditionalValuesController {
public:
    virtual ~IAdditionalValuesController() = default;
    virtual void OnDefaultViewSettedEvent() = 0;
    virtual void OnAdditionalViewDressedUpEvent(
        const Wear& newWear, const std::vector<KXItemData::AdditionalValue>& oldValues) = 0;
    virtual void OnAdditionalViewDressedUpAssemblageEvent(
        const Assemblage& assemblage,
        const std::vector<KXItemData::AdditionalValue>& oldValues) = 0;
};

class CharacterAdditionalValuesSummary : public IAdditionalValuesController {
public:
    engine::Event<> TriedValueChangedEvent;

    // One list per value type, each sorted by weapon type. Keys once added
    // stay; clearing empties their lists.
    const std::map<KXItemData::ValueType, SummaryList>& Values() const { return _values; }
    // The try-on difference; empty when nothing is tried.
    const SummaryList& TriedValues() const { return _triedValues; }

    void UpdateCache(const std::vector<std::shared_ptr<Assemblage>>& assemblages,
                     const std::vector<std::shared_ptr<Wear>>& wears,
                     const std::vector<std::shared_ptr<Weapon>>& weapons);
    void ClearValuesDict();
    void CollectValues(const BaseItemWithAdditionalValues& item);
    void AddValue(const KXItemData::AdditionalValue& v);
    void SetTriedValues(SummaryList values);
    void ClearTriedValues() { SetTriedValues({}); }

    // Same kinds combined, in first-seen order (not sorted).
    static SummaryList ConvertAndCombineByType(
        const std::vector<KXItemData::AdditionalValue>& values);
    // Subtracts each old entry from the current one of its kind; an old kind
    // the current list lacks is appended negated.
    static void SubtractOldValues(SummaryList& currentValues, SummaryList oldValues);
    // The modifiers of every item of the set (wears, then weapons), then the
    // set's own.
    static void CollectAllAssemblageValuesWithSelf(
        const Assemblage& assemblage, std::vector<KXItemData::AdditionalValue>& outList);

    void OnDefaultViewSettedEvent() override;
    void OnAdditionalViewDressedUpEvent(
        const Wear& newWear, const std::vector<KXItemData::AdditionalValue>& oldValues) override;
    void OnAdditionalViewDressedUpAssemblageEvent(
        const Assemblage& assemblage,
        const std::vector<KXItemData::AdditionalValue>& oldValues) override;

private:
    void SetTriedAgainst(const std::vector<KXItemData::AdditionalValue>& newValues,
                         const std::vector<KXItemData::AdditionalValue>& oldValues);

    std::map<KXItemData::ValueType, SummaryList> _values;
    SummaryList _triedValues;
};

}  // namespace CharacterSummary
