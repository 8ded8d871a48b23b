// The wears window built from its template over the seed shop catalogue:
// the tabs of a catalogue with wears of kinds 9, 1 and 4 only, the
// without-item entry heading each list, the defence per weapon slot with
// tried values, and the slot-value rule.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_root.h"
#include "game/equipment_ui/characteristic_labels.h"
#include "game/equipment_ui/equipment_windows_template.h"
#include "game/equipment_ui/wears_window.h"
#include "game/profile/character_summary_manager.h"
#include "game/shop/shop_manager.h"

namespace {

using GameUI::Additional::CharacteristicLabel;
using GameUI::Wears::WearInfoPanel;
using GameUI::Wears::WearsWindow;
using VT = KXItemData::ValueType;
using ET = KXItemData::EstimateType;

// The seed catalogue, its wears kept only where `keep` says.
bool LoadCatalogue(const std::function<bool(int32_t kind)>& keep) {
    std::ifstream file(engine::Resources::DataFolder() / "backend" / "catalogues" / "shop.json");
    nlohmann::json body = nlohmann::json::parse(file, nullptr, false);
    if (body.is_discarded())
        return false;
    auto& wears = body["wear"]["items"];
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& wear : wears)
        if (keep(wear["wt"].get<int32_t>()))
            kept.push_back(wear);
    wears = kept;
    body["result"] = true;
    body["page"] = "shop";
    body["code"] = 0;
    return ShopManager::Instance()->OnLoadItems(body.dump());
}

class WearsWindowTest : public ::testing::Test {
protected:
    WearsWindowTest() { engine::Statics::ResetAll(); }
    ~WearsWindowTest() override { engine::Statics::ResetAll(); }

    // The window shown and its first tab filled at the end of the frame.
    WearsWindow* Show() {
        engine::GameObject* root = engine::GameObject::Create("Menu");
        root->AddComponent<engine::ui::UIRoot>();
        WearsWindow* window = GameUI::BuildWearsWindow(root);
        window->gameObject()->SetActive(true);
        runtime.Step(0.0);
        runtime.Step(0.02);
        return window;
    }
    // A weapon type the catalogue puts in the weapon slot.
    static ::WeaponType TypeOfSlot(int32_t slot) {
        for (const auto& [type, s] : ShopManager::Instance()->WpnSlotToTypeBindDict())
            if (s == slot)
                return type;
        return ::WeaponType::NONE;
    }
    static KXItemData::AdditionalValue Defence(int32_t value, int32_t slot) {
        return {ET(0), VT::CharacterDefense, value, TypeOfSlot(slot)};
    }

    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(WearsWindowTest, WearsOfKindsNineOneAndFourGiveHatsShirtsAndHeadsTabsInThatOrder) {
    ASSERT_TRUE(LoadCatalogue([](int32_t kind) { return kind == 9 || kind == 1 || kind == 4; }));
    WearsWindow* w = Show();
    std::vector<KXWearType> kinds;
    std::vector<std::string> terms;
    for (const auto& ref : w->_tabs) {
        kinds.push_back(ref->Type());
        terms.push_back(ref->_textLocalize->term());
    }
    EXPECT_EQ(kinds,
              (std::vector<KXWearType>{KXWearType::Hats, KXWearType::Shirts, KXWearType::Heads}));
    EXPECT_EQ(terms, (std::vector<std::string>{"Gui/equipmentTab_Hats", "Gui/equipmentTab_Shirts",
                                               "Gui/equipmentTab_Heads"}));
    // Only three tab objects are shown; the first tab's list is filled.
    size_t shown = 0;
    for (auto* tab :
         w->_tabsGrid->gameObject()->GetComponentsInChildren<GameUI::Wears::WearsTab>(false))
        shown += tab->gameObject()->activeInHierarchy() ? 1 : 0;
    EXPECT_EQ(shown, 3u);
    EXPECT_EQ(w->CurrentTab(), w->_tabs[0].Get());
    EXPECT_EQ(w->SelectedType(), KXWearType::Hats);
    ASSERT_FALSE(w->_viewsItems.empty());
    EXPECT_EQ(w->_noArmorItem->transform()->GetSiblingIndex(), 0u);
    EXPECT_EQ(w->_noArmorItem->_nameLocLabel->term(), "Gui/txtWithoutItem_Hats");
    for (const auto& ref : w->_viewsItems)
        EXPECT_EQ(ref->ItemData()->WearType(), KXWearType::Hats);
    // A kind the catalogue lacks has no tab and selects nothing.
    EXPECT_EQ(w->GetTabByType(KXWearType::Masks), nullptr);
    EXPECT_FALSE(w->SelectItemByID(KXWearType::Hats, 9999));
}

// The slot value of a list: the largest gain, else the deepest loss, else 0.
TEST_F(WearsWindowTest, ASlotsDefenceIsTheLargestGainElseTheDeepestLossElseZero) {
    ASSERT_TRUE(LoadCatalogue([](int32_t) { return true; }));
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> entries;  // value, weapon slot
        float slots[3];
    };
    const Case cases[] = {{{}, {0, 0, 0}},
                          {{{3, 1}, {5, 1}, {-7, 1}}, {5, 0, 0}},
                          {{{-2, 2}, {-4, 2}}, {0, -4, 0}},
                          {{{4, 1}, {-3, 2}, {6, 3}, {2, 3}}, {4, -3, 6}}};
    for (size_t c = 0; c < std::size(cases); ++c) {
        std::vector<KXItemData::AdditionalValue> list;
        for (const auto& [value, slot] : cases[c].entries)
            list.push_back(Defence(value, slot));
        for (int32_t slot = 1; slot <= 3; ++slot)
            EXPECT_EQ(WearInfoPanel::GetDefenceBySlot(list, slot), cases[c].slots[slot - 1])
                << "case " << c << ", slot " << slot;
    }
}

TEST_F(WearsWindowTest, TheDefencePanelShowsEachSlotsValueWithTheTriedChange) {
    ASSERT_TRUE(LoadCatalogue([](int32_t) { return true; }));
    WearsWindow* w = Show();
    // The character has defence against slots 1 and 3; the tried wear
    // would add 4 against slot 2 and take 2 against slot 3.
    auto* summary = CharacterSummary::CharacterSummaryManager::Instance();
    summary->AdditionalValuesSummary =
        std::make_shared<CharacterSummary::CharacterAdditionalValuesSummary>();
    summary->AdditionalValuesSummary->AddValue(Defence(10, 1));
    summary->AdditionalValuesSummary->AddValue(Defence(6, 3));
    CharacterSummary::SummaryList tried;
    tried.emplace_back(Defence(4, 2));
    tried.emplace_back(Defence(-2, 3));
    tried.emplace_back(KXItemData::AdditionalValue{ET(0), VT::CharacterArmor, 7});
    summary->AdditionalValuesSummary->SetTriedValues(tried);
    summary->BaseInfo[CharacterSummary::BaseCharacterSummaryManager::Base::Armor] = 20;

    WearInfoPanel* info = w->_infoPanel.Get();
    info->FillWithItem(ShopManager::Instance()->Wears().front(), summary);
    auto* defence = info->_wpnCharacteristics.Get();
    EXPECT_EQ(defence->_mainDefenceLabel->Label()->text(),
              CharacteristicLabel::Format(10, 0, false));
    EXPECT_EQ(defence->_specDefenceLabel->Label()->text(),
              CharacteristicLabel::Format(0, 4, false));
    EXPECT_EQ(defence->_sidearmDefenceLabel->Label()->text(),
              CharacteristicLabel::Format(6, -2, false));
    EXPECT_EQ(info->_armorValueLabel->Label()->text(), CharacteristicLabel::Format(20, 7, false));
    const float health = static_cast<float>(
        summary->BaseInfo.at(CharacterSummary::BaseCharacterSummaryManager::Base::Health));
    EXPECT_EQ(info->_healthValueLabel->Label()->text(),
              CharacteristicLabel::Format(health, 0, false));
}

// The tried value of a character type: the first entry of the type, only
// for the five character types.
TEST(WearTriedValues, TheFirstEntryOfACharacterTypeCountsOthersNever) {
    CharacterSummary::SummaryList tried;
    tried.emplace_back(KXItemData::AdditionalValue{ET(0), VT::CharacterSpeed, 3});
    tried.emplace_back(KXItemData::AdditionalValue{ET(0), VT::CharacterSpeed, 9});
    tried.emplace_back(KXItemData::AdditionalValue{ET(0), VT::WeaponDamageAll, 5});
    EXPECT_EQ(WearInfoPanel::GetTriedValueByType(tried, VT::CharacterSpeed), 3);
    EXPECT_EQ(WearInfoPanel::GetTriedValueByType(tried, VT::CharacterHealth), 0);
    EXPECT_EQ(WearInfoPanel::GetTriedValueByType(tried, VT::WeaponDamageAll), 0);
}

}  // namespace
