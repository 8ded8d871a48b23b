// The foundation helpers that act on UI widgets: duration labels, the tip
// field, sprite fitting and atlas borders.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "game/foundation/advice_field.h"
#include "game/foundation/time_utils.h"
#include "game/foundation/tips_manager.h"
#include "game/foundation/utils.h"
#include "tests/support/data_folder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;

// Members are built in declaration order and destroyed in reverse. The clock must stay above the
// runtime, which holds its address.
class UiBoundHelpersTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    struct Label {
        engine::ui::UILabel* label;
        engine::ui::UILocalize* loc;
        engine::ui::UILocalizeParams* params;
    };
    // Puts the three components on one object, so that a term set on the localize component
    // reaches the label's text. The returned braces follow the order of the struct's fields, not
    // the order in which the components were added.
    Label MakeLabel() {
        GameObject* o = GameObject::Create("label");
        auto* label = o->AddComponent<engine::ui::UILabel>();
        auto* params = o->AddComponent<engine::ui::UILocalizeParams>();
        auto* loc = o->AddComponent<engine::ui::UILocalize>();
        return {label, loc, params};
    }
};

TEST_F(UiBoundHelpersTest, DurationLabelsGetTheirTermAndParameters) {
    Label l = MakeLabel();
    // 90 seconds is 1.5 minutes, which rounds to the even 2.
    TimeUtils::SetTimeLocalization(90, l.loc, l.params);
    EXPECT_EQ(l.loc->term(), "Timers/txtDurationInMin");
    EXPECT_EQ(l.params->GetParameterValue("VALUE"), "2");
    // The expected text is looked up instead of written out, so rewording the table doesn't break
    // the test.
    EXPECT_EQ(l.label->text(),
              engine::Localization::GetText("Timers/txtDurationInMin", {{"VALUE", "2"}}));

    // Reuses the same label, so the earlier term must be replaced and the three new parameters
    // set.
    TimeUtils::SetTimeLocalizationLongFormat(3725, l.loc, l.params);
    EXPECT_EQ(l.loc->term(), "Timers/txtDurationLongFormat");
    EXPECT_EQ(l.params->GetParameterValue("H"), "01");
    EXPECT_EQ(l.params->GetParameterValue("M"), "02");
    EXPECT_EQ(l.params->GetParameterValue("S"), "05");
}

TEST_F(UiBoundHelpersTest, AdviceFieldShowsANewTipOfItsCategoryEachTimeItIsShown) {
    test::DataFolder data;  // a table of the test's own: the shipped one has tips
    data.Write("localization/en.json", "{}");
    engine::Localization::Reload();
    engine::Localization::SetText("English", "Tips/HomeScreen_1", "first");
    engine::Localization::SetText("English", "Tips/HomeScreen_2", "second");
    Label l = MakeLabel();
    GameObject* field = GameObject::Create("advice");
    // The object is inactive while the component is added and its fields are filled. Otherwise the
    // field could pick its tip before it has a label and a category.
    field->SetActive(false);
    auto* advice = field->AddComponent<GameUI::Additional::AdviceField>();
    advice->_tipLoc = l.loc;
    advice->_category = TipsManager::Category::HomeScreen;
    field->SetActive(true);
    // The draw is random, so either tip of the category is right.
    EXPECT_TRUE(l.loc->term() == "Tips/HomeScreen_1" || l.loc->term() == "Tips/HomeScreen_2")
        << l.loc->term();
    // Overwrites the term so that the last check can pass only if showing the field again sets a
    // tip. Comparing the two tips wouldn't work, as the same one may be drawn twice.
    l.loc->SetTerm("other");
    field->SetActive(false);
    field->SetActive(true);
    EXPECT_TRUE(l.loc->term().starts_with("Tips/HomeScreen_")) << l.loc->term();
}

TEST_F(UiBoundHelpersTest, FitSpriteKeepsTheAtlasAspectRatio) {
    auto atlas = std::make_shared<engine::ui::UIAtlas>("Icons");
    atlas->AddSprite({.name = "wide", .width = 200, .height = 100});
    atlas->AddSprite({.name = "tall", .width = 100, .height = 300});
    struct Case {
        const char* sprite;
        glm::vec2 box;
        int32_t width, height;
    };
    // The sizes follow the smaller of the two ratios of box to sprite. For "wide" in 100 x 100
    // these are 0.5 and 1, giving 100 x 50; for "tall" in 100 x 150 they are 1 and 0.5, giving 50
    // x 150; for "wide" in 99 x 10 they are 0.495 and 0.1, giving 20 x 10.
    const Case cases[] = {
        {"wide", {100, 100}, 100, 50},  // limited by the width
        {"tall", {100, 150}, 50, 150},  // limited by the height
        {"wide", {99, 10}, 20, 10},     // truncated toward zero
    };
    GameObject* o = GameObject::Create("icon");
    auto* sprite = o->AddComponent<engine::ui::UISprite>();
    sprite->SetAtlas(atlas);
    for (const Case& c : cases) {
        sprite->SetSpriteName(c.sprite);
        Utils::FitSprite(sprite, c.box);
        EXPECT_EQ(sprite->width(), c.width) << c.sprite;
        EXPECT_EQ(sprite->height(), c.height) << c.sprite;
    }
    // A name the atlas doesn't have leaves no sprite data to take a ratio from, so the call is
    // expected to log an error and return.
    sprite->SetSpriteName("missing");
    Utils::FitSprite(sprite, {10, 10});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "spriteData is null"));
}

TEST_F(UiBoundHelpersTest, RemoveAllSpriteBordersClearsEveryBorder) {
    engine::ui::UIAtlas atlas("Frames");
    // The two sprites cover all four sides between them: left and top here, right and bottom in
    // the next. Clearing only some sides would leave one of them with a border.
    atlas.AddSprite({.name = "a", .width = 10, .height = 10, .borderLeft = 2, .borderTop = 3});
    atlas.AddSprite({.name = "b", .width = 10, .height = 10, .borderRight = 1, .borderBottom = 4});
    Utils::RemoveAllSpriteBorders(&atlas);
    // Makes sure the loop has sprites to check; over an empty list it would pass without testing
    // anything.
    ASSERT_EQ(atlas.spriteList().size(), 2u);
    for (const auto& s : atlas.spriteList())
        EXPECT_FALSE(s.hasBorder()) << s.name;
    // The sprite's size must survive, since only the borders are to be cleared.
    EXPECT_EQ(atlas.GetSprite("a")->width, 10);
}

}  // namespace
