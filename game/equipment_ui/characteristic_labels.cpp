/*
 * Turns item values and their changes into colour-marked text and puts it on a UI label. The
 * Format functions only build strings, and SetText writes them to the label. A modifier is reduced
 * to its value with no change and then takes the same path as a plain number. The wear defence
 * panel instead picks one of three child labels by weapon slot and fills that one.
 */
#include "game/equipment_ui/characteristic_labels.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_label.h"
#include "game/equipment_ui/kx_item_ui_utils.h"
#include "game/shop/shop_manager.h"
#include "game/ui/ref_remap.h"

namespace GameUI::Additional {

namespace {

using U = KXItemUIUtils;

}  // namespace

// [SECTION] CharacteristicLabel

void CharacteristicLabel::Fill(const KXItemData::AdditionalValue* modifier) {
    // Without a modifier the text already shown stays. The inner call is virtual, so a unit label
    // filled this way still adds its unit.
    if (modifier)
        Fill(static_cast<float>(modifier->Value()), 0.0f);
}

void CharacteristicLabel::Fill(float value, float change) {
    SetText(Format(value, change, _usePercents));
}

void CharacteristicLabel::SetActiveState(bool shown) {
    gameObject()->SetActive(shown);
}

std::string CharacteristicLabel::Format(float value, float change, bool percents) {
    const char* pct = percents ? "%" : "";
    // A change of exactly zero drops the bracket; otherwise the bracket gets its own colour inside
    // bold tags, and the percent sign follows both numbers.
    if (change == 0)
        return fmt::format("[{}]{}{}[-]", U::TEXT_BB_COLOR, U::General(value), pct);
    return fmt::format("[{}]{}{}[-] [b][{}]({}{})[-][/b]", U::TEXT_BB_COLOR, U::General(value), pct,
                       U::GetNumBBColor(change), U::AddNumSign(change), pct);
}

std::string CharacteristicLabel::FormatWithUnit(float value, float change, bool percents,
                                                const std::string& unit) {
    const char* pct = percents ? "%" : "";
    if (change == 0)
        return fmt::format("[{}]{}{}{}[-]", U::TEXT_BB_COLOR, U::General(value), pct, unit);
    // The unit stands after the bracket, not after the value, so the value colour is closed for
    // the change and opened again for the unit.
    return fmt::format("[{}]{}{}[-][{}] ({}{})[-][{}]{}[-]", U::TEXT_BB_COLOR, U::General(value),
                       pct, U::GetNumBBColor(change), U::AddNumSign(change), pct, U::TEXT_BB_COLOR,
                       unit);
}

void CharacteristicLabel::SetText(const std::string& text) {
    if (engine::ui::UILabel* label = _label.Get())
        label->SetText(text);
}

void CharacteristicLabel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_label, map);
}

// [SECTION] AmmoCharacteristicLabel

void AmmoCharacteristicLabel::Fill(int32_t ammo, int32_t ammoDiff, int32_t ammoTotal,
                                   int32_t ammoTotalDiff) {
    SetText(Format(ammo, ammoDiff, ammoTotal, ammoTotalDiff));
}

std::string AmmoCharacteristicLabel::Format(int32_t ammo, int32_t ammoDiff, int32_t ammoTotal,
                                            int32_t ammoTotalDiff) {
    const char* c = U::TEXT_BB_COLOR;
    // Both sides must be unchanged for the short form: 30 over 90 gives 30/90 in one colour span.
    if (ammoDiff == 0 && ammoTotalDiff == 0)
        return fmt::format("[{}]{}/{}[-]", c, ammo, ammoTotal);
    const std::string k1 = U::GetNumBBColor(static_cast<float>(ammoDiff));
    const std::string s1 = U::AddNumSign(ammoDiff);
    const std::string k2 = U::GetNumBBColor(static_cast<float>(ammoTotalDiff));
    const std::string s2 = U::AddNumSign(ammoTotalDiff);
    // A side without a change keeps its coloured span, empty and unbracketed.
    const std::string first =
        ammoDiff != 0 ? fmt::format("[{}] ({})[-]", k1, s1) : fmt::format("[{}]{}[-]", k1, s1);
    const std::string second =
        ammoTotalDiff != 0 ? fmt::format("[{}] ({})[-]", k2, s2) : fmt::format("[{}]{}[-]", k2, s2);
    // Ammo 30 with difference 5 and total 90 with none gives 30, the bracketed 5, the slash, 90
    // and an empty span. The slash has its own span because the value colour was closed before the
    // change.
    return fmt::format("[{}]{}[-]{}[{}]/[-][{}]{}[-]{}", c, ammo, first, c, c, ammoTotal, second);
}

// [SECTION] Labels with a unit

void UnitCharacteristicLabel::Fill(float value, float change) {
    // The term is translated at each fill, so the text keeps the language of the last fill.
    SetText(FormatWithUnit(value, change, _usePercents, engine::Localization::GetText(UnitTerm())));
}

// [SECTION] Wear labels

bool AdditionalWearCharacteristicLabel::IsSuitFor(KXWearType wearType) const {
    // An empty list suits no kind.
    for (KXWearType t : _wearTypes)
        if (t == wearType)
            return true;
    return false;
}

CharacteristicLabel* WearWeaponsDefenceCharacteristicsPanel::GetLabelByWpnSlot(int32_t slot) const {
    switch (slot) {
        case 1:
            return _mainDefenceLabel.Get();
        case 2:
            return _specDefenceLabel.Get();
        case 3:
            return _sidearmDefenceLabel.Get();
        default:
            engine::Log::Error("Have no label for wpn slot {}", slot);
            return nullptr;
    }
}

CharacteristicLabel* WearWeaponsDefenceCharacteristicsPanel::GetLabelByWpnSlot(
    ::WeaponType type) const {
    const auto& bind = ShopManager::Instance()->WpnSlotToTypeBindDict();
    const auto it = bind.find(type);
    // A type with no binding becomes slot 0, which the other overload logs as an error and answers
    // with null.
    return GetLabelByWpnSlot(it == bind.end() ? 0 : it->second);
}

void WearWeaponsDefenceCharacteristicsPanel::Fill(int32_t wpnSlot, float value, float change) {
    if (CharacteristicLabel* label = GetLabelByWpnSlot(wpnSlot))
        label->Fill(value, change);
}

void WearWeaponsDefenceCharacteristicsPanel::Fill(::WeaponType type, float value, float change) {
    if (CharacteristicLabel* label = GetLabelByWpnSlot(type))
        label->Fill(value, change);
}

void WearWeaponsDefenceCharacteristicsPanel::Fill(const KXItemData::AdditionalValue* modifier) {
    if (modifier)
        Fill(modifier->WeaponType(), static_cast<float>(modifier->Value()), 0.0f);
}

// Through a base pointer this is the two-number Fill, yet here the second number is not a change:
// Fill(15, 2) puts the value 15 on the spec label. A fraction in the slot is cut off.
void WearWeaponsDefenceCharacteristicsPanel::Fill(float value, float slot) {
    Fill(static_cast<int32_t>(slot), value, 0.0f);
}

void WearWeaponsDefenceCharacteristicsPanel::OnCloned(const engine::CloneMap& map) {
    AdditionalWearCharacteristicLabel::OnCloned(map);
    RemapRef(_mainDefenceLabel, map);
    RemapRef(_specDefenceLabel, map);
    RemapRef(_sidearmDefenceLabel, map);
}

}  // namespace GameUI::Additional
