// The wear info base: the wear's modifiers go to the labels that suit its
// kind and their value type, the later of two of one type showing; a label
// with no wear kinds never matches; no wear or no modifiers hide them all.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/ui_label.h"
#include "game/equipment_ui/wear_info_base.h"
#include "game/profile/wear.h"
#include "tests/support/fresh_engine.h"

namespace {

using GameUI::Additional::AdditionalWearCharacteristicLabel;

class WearInfoBaseTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    GameUI::BaseWearInfo* info = nullptr;
    std::vector<AdditionalWearCharacteristicLabel*> labels;

    void SetUp() override {
        engine::GameObject* go = engine::GameObject::Create("WearInfo");
        info = go->AddComponent<GameUI::BaseWearInfo>();
        // Labels: defence of hats and masks, defence of no kind, speed of hats.
        Add(go, "DefenceHead", 1, {KXWearType::Hats, KXWearType::Masks});
        Add(go, "DefenceNone", 1, {});
        Add(go, "SpeedHats", 2, {KXWearType::Hats});
        Add(go, "DefenceAll", 1, {KXWearType::Hats, KXWearType::Pants});
    }
    void Add(engine::GameObject* parent, const char* name, int32_t valueType,
             std::vector<KXWearType> kinds) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        auto* label = go->AddComponent<AdditionalWearCharacteristicLabel>();
        label->_label = go->AddComponent<engine::ui::UILabel>();
        label->_valueType = static_cast<KXItemData::ValueType>(valueType);
        label->_wearTypes = std::move(kinds);
        info->_itemCharacteristicsLabels.emplace_back(label);
        labels.push_back(label);
    }
    static std::shared_ptr<Wear> MakeWear(KXWearType kind, const std::string& values) {
        GameLogic::JSON::JSON_Wear record;
        record.w_id = 7;
        record.wt = static_cast<int16_t>(kind);
        auto wear = std::make_shared<Wear>(record);
        if (!values.empty())
            wear->ParseValuesFromJsonStr(values);
        return wear;
    }
    std::vector<bool> ShownLabels() const {
        std::vector<bool> shown;
        for (const auto* label : labels)
            shown.push_back(label->gameObject()->activeSelf());
        return shown;
    }
};

TEST_F(WearInfoBaseTest, ModifiersGoToTheFirstLabelOfTheirKindAndValueType) {
    struct Case {
        KXWearType kind;
        std::string values;
        std::vector<bool> shown;
    };
    const Case cases[] = {
        {KXWearType::Hats, R"([{"vt":1,"t":1,"v":5}])", {true, false, false, false}},
        {KXWearType::Hats,
         R"([{"vt":1,"t":2,"v":3},{"vt":1,"t":1,"v":5}])",
         {true, false, true, false}},
        // Pants skip the head label and find the later one of their kind.
        {KXWearType::Pants, R"([{"vt":1,"t":1,"v":5}])", {false, false, false, true}},
        // No label of boots: nothing shows.
        {KXWearType::Boots, R"([{"vt":1,"t":1,"v":5}])", {false, false, false, false}},
        {KXWearType::Hats, "", {false, false, false, false}},
    };
    for (const Case& c : cases) {
        info->Init(MakeWear(c.kind, c.values));
        info->FillItemCharacteristics();
        EXPECT_EQ(ShownLabels(), c.shown) << c.values << " kind " << static_cast<int>(c.kind);
    }
    info->Init(nullptr);
    info->FillItemCharacteristics();
    EXPECT_EQ(ShownLabels(), std::vector<bool>(4, false));
}

TEST_F(WearInfoBaseTest, TheLaterOfTwoModifiersOfOneTypeIsWhatTheLabelShows) {
    info->Init(MakeWear(KXWearType::Masks, R"([{"vt":1,"t":1,"v":5},{"vt":1,"t":1,"v":9}])"));
    info->FillItemCharacteristics();
    ASSERT_TRUE(labels[0]->gameObject()->activeSelf());
    const std::string text = labels[0]->Label()->text();
    EXPECT_NE(text.find("9"), std::string::npos) << text;
    EXPECT_EQ(text.find("5"), std::string::npos) << text;
    EXPECT_EQ(info->GetAdditionalCharacteristicLabel(info->CurrentWear->Values()->List()[0]),
              labels[0]);
}

}  // namespace
