/*
 * Chooses which modifier icons an info panel shows and builds the text behind each of them. Fill
 * and FillCSM first hide all the icons, then look up the first matching modifier for each one and
 * lay the table out again. An icon keeps its own copies of up to two modifiers, and ShowHover
 * later turns these into a localized term and its parameters. The icons for the impact kinds are
 * matched to modifiers by array position.
 */
#include "game/equipment_ui/additional_values_panel.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_table.h"
#include "game/equipment_ui/kx_item_ui_utils.h"
#include "game/profile/character_additional_values_summary.h"
#include "game/profile/character_summary_manager.h"
#include "game/ui/ref_remap.h"

namespace GameUI {

using KXItemData::AdditionalValue;
using KXItemData::ValueType;
using KXItemData::ValueTypeHelper;

namespace {

// Position i here belongs to position i in _buff_impacts and _antiImpacts, so the order and the
// count of seven must match those arrays; otherwise an icon would show another kind's modifier.
constexpr ImpactType kKinds[] = {ImpactType::Fire,    ImpactType::Blood, ImpactType::Poison,
                                 ImpactType::Electro, ImpactType::Frost, ImpactType::Biohazard,
                                 ImpactType::Stunning};

// Returns a pointer into the list, valid as long as the list is unchanged; later modifiers of the
// same type are ignored.
const AdditionalValue* FirstOfType(const AdditionalValuesPanel::Values& list, ValueType type) {
    for (const AdditionalValue& v : list)
        if (v.ValueType() == type)
            return &v;
    return nullptr;
}

// Both the kind and the type test must hold. The test is a plain function pointer, so a lambda
// passed here cannot capture anything.
const AdditionalValue* FirstOf(const AdditionalValuesPanel::Values& list, ImpactType kind,
                               bool (*typeMatches)(ValueType)) {
    for (const AdditionalValue& v : list)
        if (v.ImpactType() == kind && typeMatches(v.ValueType()))
            return &v;
    return nullptr;
}

}  // namespace

// [SECTION] AdditionalValueItem

void AdditionalValueItem::SetActive(bool shown, const AdditionalValue* first,
                                    const AdditionalValue* second) {
    gameObject()->SetActive(shown);
    // The values are copied, so the icon does not depend on the item or summary list after
    // filling. A null pointer empties its slot.
    _value1 = first ? std::optional(*first) : std::nullopt;
    _value2 = second ? std::optional(*second) : std::nullopt;
}

void AdditionalValueItem::Set(const AdditionalValue* modifier) {
    SetActive(modifier != nullptr, modifier, nullptr);
}

// Either modifier may be missing. A lone second one moves into the first slot, so a shown icon has
// _value1 set, which ShowHover relies on.
void AdditionalValueItem::Set(const AdditionalValue* first, const AdditionalValue* second) {
    if (!first && !second)
        SetActive(false, nullptr, nullptr);
    else if (first)
        SetActive(true, first, second);
    else
        SetActive(true, second, nullptr);
}

void AdditionalValueItem::ShowHover(engine::GameObject* clicked) {
    UIHoverController::ShowHover(clicked);
    // An icon without a modifier has nothing to describe, so the hover that the base call has just
    // opened is closed again.
    if (!_value1) {
        HideHover(clicked);
        return;
    }
    const AdditionalValue& first = *_value1;
    const ValueType type = first.ValueType();
    engine::ui::UILocalize* loc = _locLabel.Get();
    engine::ui::UILocalizeParams* params = _params.Get();
    const bool impact = ValueTypeHelper::IsImpactValueType(type);
    const bool anti = ValueTypeHelper::IsAntiImpactValueType(type);
    // Modifiers that neither deal nor resist an impact need just a term made from their type, with
    // no kind suffix and no parameters.
    if (!impact && !anti) {
        if (loc)
            loc->SetTerm("AddValues/" + KXItemData::ValueTypeName(type));
        return;
    }
    if (loc)
        loc->SetTerm(fmt::format("AddValues/{}_{}", KXItemData::ValueTypeName(type),
                                 ImpactTypeName(first.ImpactType())));
    if (!params)
        return;
    if (impact && _value2) {
        // The two modifiers may come in either order, so the first one's type decides which is the
        // damage and which the time.
        const AdditionalValue& damage = type == ValueType::ImpactDamage ? first : *_value2;
        const AdditionalValue& time = type == ValueType::ImpactDamage ? *_value2 : first;
        // The time is stored in milliseconds and the total counts damage twice per second. With
        // 3000 ms and damage 5, TIME is 3 and DAM is 3 * 2 * 5 = 30.
        const float seconds = static_cast<float>(time.Value()) / 1000.0f;
        const float total = seconds * 2.0f * static_cast<float>(damage.Value());
        params->SetParameterValue("TIME", KXItemUIUtils::General(seconds), false);
        params->SetParameterValue("DAM", KXItemUIUtils::General(total));
    } else if (type == ValueType::AntiImpactTime) {
        params->SetParameterValue(
            "TIME",
            fmt::format("{}{}", first.Value(),
                        first.EstimateType() == KXItemData::EstimateType::Percent ? "%" : ""));
    }
    // Runs last, when both the term and the parameters hold their new values.
    if (loc)
        loc->OnLocalize();
}

void AdditionalValueItem::OnCloned(const engine::CloneMap& map) {
    UIHoverController::OnCloned(map);
    RemapRef(_locLabel, map);
    RemapRef(_params, map);
}

// [SECTION] AdditionalValuesPanel

std::vector<AdditionalValueItem*> AdditionalValuesPanel::Icons() const {
    // Holds 2 + 7 + 7 = 16 entries. An unset reference stays in as null to keep the positions, so
    // callers must test each pointer.
    std::vector<AdditionalValueItem*> icons{_buff_effectOptic.Get(), _buff_effectNoOptic.Get()};
    for (const auto& icon : _buff_impacts)
        icons.push_back(icon.Get());
    for (const auto& icon : _antiImpacts)
        icons.push_back(icon.Get());
    return icons;
}

void AdditionalValuesPanel::HideAll() {
    for (AdditionalValueItem* icon : Icons())
        if (icon)
            icon->SetActive(false, nullptr, nullptr);
}

void AdditionalValuesPanel::Fill(const KXItemData::AdditionalValues* values) {
    // Hiding comes first, so a null value set or a modifier the item lacks leaves no icon from the
    // previous item.
    HideAll();
    if (values) {
        const Values& list = values->List();
        if (auto* icon = _buff_effectOptic.Get())
            icon->Set(FirstOfType(list, ValueType::WeaponOptic));
        if (auto* icon = _buff_effectNoOptic.Get())
            icon->Set(FirstOfType(list, ValueType::WeaponNoOptic));
        for (size_t i = 0; i < std::size(kKinds); ++i) {
            if (auto* icon = _buff_impacts[i].Get())
                icon->Set(FindImpactDamage(list, kKinds[i]), FindImpactTime(list, kKinds[i]));
            // Resisted damage and resisted time share one icon; whichever comes first in the list
            // is the one shown.
            if (auto* icon = _antiImpacts[i].Get())
                icon->Set(FirstOf(list, kKinds[i], &ValueTypeHelper::IsAntiImpactValueType));
        }
    }
    Reposition();
}

// Fills just the resistance icons from the character's summary; the optic and dealt-impact icons
// stay hidden.
void AdditionalValuesPanel::FillCSM(const CharacterSummary::CharacterSummaryManager* summary) {
    HideAll();
    if (summary && summary->AdditionalValuesSummary) {
        // The lambda returns a reference, so the fallback for a missing type has to outlive the
        // call; hence a static empty list.
        static const CharacterSummary::SummaryList _tmpCsmEmptyList;
        const auto& table = summary->AdditionalValuesSummary->Values();
        auto listOf = [&](ValueType type) -> const CharacterSummary::SummaryList& {
            const auto it = table.find(type);
            return it == table.end() ? _tmpCsmEmptyList : it->second;
        };
        const auto& times = listOf(ValueType::AntiImpactTime);
        const auto& damages = listOf(ValueType::AntiImpactDamage);
        for (size_t i = 0; i < std::size(kKinds); ++i)
            if (auto* icon = _antiImpacts[i].Get())
                icon->Set(FindImpact(damages, kKinds[i]), FindImpact(times, kKinds[i]));
    }
    // Showing and hiding icons changes what the table has to arrange, so the layout runs even when
    // no icon was shown.
    Reposition();
}

const AdditionalValue* AdditionalValuesPanel::FindImpactDamage(const Values& list,
                                                               ImpactType kind) {
    return FirstOf(list, kind, [](ValueType t) { return t == ValueType::ImpactDamage; });
}

const AdditionalValue* AdditionalValuesPanel::FindImpactTime(const Values& list, ImpactType kind) {
    return FirstOf(list, kind, [](ValueType t) { return t == ValueType::ImpactTime; });
}

void AdditionalValuesPanel::Reposition() {
    if (auto* table = _buff_table.Get())
        table->Reposition();
}

void AdditionalValuesPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_buff_table, map);
    RemapRef(_buff_effectOptic, map);
    RemapRef(_buff_effectNoOptic, map);
    for (auto& icon : _buff_impacts)
        RemapRef(icon, map);
    for (auto& icon : _antiImpacts)
        RemapRef(icon, map);
}

}  // namespace GameUI
