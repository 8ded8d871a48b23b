// List filling over reused, hidden and cloned item views; updates by model;
// carousel and scroll positions; sprites fitted into a box.

#include "game/ui/gui_helper.h"

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/spring_panel.h"
#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::UITools;

// An item view that remembers what it was last asked to show.
class ItemView : public engine::Component, public GUIHelper::IGUIListItem {
public:
    // The dash remains when a fill never hands the view to its callback, which tells an untouched
    // view from one given index 0.
    std::string shown = "-";
    int32_t modelId = 0;
    int refills = 0;
    int cleans = 0;

    int32_t ModelID() const override { return modelId; }
    // Refill and Clean just count and leave the active flag alone, so a view found hidden after an
    // update was hidden by the helper.
    void Refill() override { ++refills; }
    void Clean() override { ++cleans; }
};

class GUIHelperTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    // Built from the clock's address, so it must stay below the clock.
    engine::Runtime runtime{&clock};
    GameObject* content = GameObject::Create("Content");

    // Views "V0".."Vn" under the content, active as given.
    void AddViews(const std::vector<bool>& active) {
        // V0 comes first and is therefore the view that fills clone from, whether it is active or
        // not.
        for (size_t i = 0; i < active.size(); ++i) {
            GameObject* go = UITools::AddChild(content, "V" + std::to_string(i));
            go->AddComponent<ItemView>();
            go->SetActive(active[i]);
        }
    }

    // "name:shown:on|off" per child, in sibling order.
    std::vector<std::string> Children() const {
        std::vector<std::string> out;
        // Visits direct children and expects an ItemView on each, which holds for the views of
        // AddViews and for their clones.
        for (const engine::Transform* child : content->transform()->children()) {
            const GameObject* go = child->gameObject();
            out.push_back(go->name() + ":" + go->GetComponent<ItemView>()->shown + ":" +
                          (go->activeSelf() ? "on" : "off"));
        }
        return out;
    }
};

struct FillCase {
    const char* name;
    std::vector<bool> active;  // the views before the fill
    // How many views the fill should hand out, not how many end up active: without forced reuse,
    // views already shown come on top.
    int32_t count;
    bool forceReuse;
    std::vector<std::string> children;  // after it
    // GoogleTest finds this through argument-dependent lookup and prints the case name; otherwise
    // a failure would show the struct as raw bytes.
    friend void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }
};

class FillTest : public GUIHelperTest, public ::testing::WithParamInterface<FillCase> {};

// Hidden views are handed out in sibling order first, and clones make up the rest. A clone is put
// directly after the last original view, so later clones stand before earlier ones: with two views
// and a count of 4, index 2 is placed third, then index 3 takes that place and pushes it on.
TEST_P(FillTest, ShowsCountViewsReusingHiddenOnesAndCloningTheFirst) {
    const FillCase& c = GetParam();
    AddViews(c.active);
    int calls = 0;
    GUIHelper::FillComplicatedGUIList<ItemView>(content->transform(), c.count, c.forceReuse,
                                                [&](int32_t index, ItemView* view) {
                                                    ++calls;
                                                    view->shown = std::to_string(index);
                                                });
    EXPECT_EQ(Children(), c.children);
    // The callback runs once per requested index, whether the view was reused or cloned. With no
    // view there is nothing to clone, so a count of 3 gives no calls, and a count of -1 is treated
    // as zero.
    EXPECT_EQ(calls, std::max(c.active.empty() ? 0 : c.count, 0));
}

// Without forced reuse, active views are passed over and keep their content, so a count of 2
// beside three shown views leaves five active. With it, shown views are taken first and the
// surplus is hidden. A count of zero or less hides them all in either mode.
INSTANTIATE_TEST_SUITE_P(
    Mixes, FillTest,
    ::testing::Values(FillCase{"InactiveTemplateOnly",
                               {false},
                               3,
                               false,
                               {"V0:0:on", "V0(Clone):2:on", "V0(Clone):1:on"}},
                      FillCase{"CountZeroHidesEveryView",
                               {true, true, false},
                               0,
                               false,
                               {"V0:-:off", "V1:-:off", "V2:-:off"}},
                      FillCase{"NegativeCountHidesEveryView", {true}, -1, true, {"V0:-:off"}},
                      FillCase{"NoItemViewNoTemplate", {}, 3, false, {}},
                      FillCase{"ShownViewsStayUntouched",
                               {true, true, true, false},
                               2,
                               false,
                               {"V0:-:on", "V1:-:on", "V2:-:on", "V3:0:on", "V0(Clone):1:on"}},
                      FillCase{"ForcedReuseTakesShownViewsFirst",
                               {true, true, true, false},
                               2,
                               true,
                               {"V0:0:on", "V1:1:on", "V2:-:off", "V3:-:off"}},
                      FillCase{"SurplusHiddenViewsStayHidden",
                               {false, false, false},
                               1,
                               false,
                               {"V0:0:on", "V1:-:off", "V2:-:off"}},
                      FillCase{"ClonesGoAfterTheLastView",
                               {true, false},
                               4,
                               true,
                               {"V0:0:on", "V1:1:on", "V0(Clone):3:on", "V0(Clone):2:on"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GUIHelperTest, DictionaryFillHandsEachViewItsKeyInMapOrder) {
    // The map iterates AS, EU, NA. AS goes to V0, EU to the first clone and NA to the second,
    // which is inserted before the first, hence the order AS, NA, EU among the children.
    AddViews({false});
    const std::map<std::string, int> regions{{"AS", 3}, {"EU", 1}, {"NA", 2}};
    GUIHelper::FillComplicatedGUIList<ItemView>(
        content->transform(), regions, false,
        [](const std::string& key, ItemView* view) { view->shown = key; });
    EXPECT_EQ(Children(),
              (std::vector<std::string>{"V0:AS:on", "V0(Clone):NA:on", "V0(Clone):EU:on"}));

    // An empty map hides them all.
    GUIHelper::FillComplicatedGUIList<ItemView>(content->transform(), std::map<std::string, int>{},
                                                true, {});
    // The fill above got an empty callback, which is enough because an empty map has no key to
    // hand over.
    for (const engine::Transform* child : content->transform()->children())
        EXPECT_FALSE(child->gameObject()->activeSelf());
}

TEST_F(GUIHelperTest, HideItemsReachesNestedAndInactiveViews) {
    AddViews({true, false});
    GameObject* nested = UITools::AddChild(content->transform()->GetChild(0)->gameObject(), "N");
    nested->AddComponent<ItemView>();
    GUIHelper::HideItems<ItemView>(content->transform());
    EXPECT_FALSE(content->transform()->GetChild(0)->gameObject()->activeSelf());
    // activeSelf is the object's own flag. Hiding just the parent V0 would leave it true here, so
    // this shows that the nested view was switched off itself.
    EXPECT_FALSE(nested->activeSelf());
    // The root passed in carries no ItemView and must stay active, or the list could not be shown
    // again by activating its items.
    EXPECT_TRUE(content->activeSelf());
}

// [SECTION] Updates by model

struct Model {
    int32_t id;
    std::string name;
};

class RecordingController : public GUIHelper::IScrollListController<ItemView, Model> {
public:
    bool CompareItems(ItemView* view, const Model& model) override {
        // The id alone decides a match; a changed name still counts as the same model and leads to
        // a refill.
        return view->modelId == model.id;
    }
    // Records the id without creating a view, so added lists exactly the models for which the
    // update found no view.
    void AddSingleViewItem(const Model& model) override { added.push_back(model.id); }
    std::vector<int32_t> added;
};

class UpdateTest : public GUIHelperTest {
protected:
    // The views are active and carry the given ids, in the given order, so tests can address them
    // by position.
    std::vector<ItemView*> MakeViews(std::initializer_list<int32_t> ids) {
        std::vector<ItemView*> views;
        for (int32_t id : ids) {
            GameObject* go = UITools::AddChild(content, "M" + std::to_string(id));
            views.push_back(go->AddComponent<ItemView>());
            views.back()->modelId = id;
        }
        return views;
    }
    // Expects views for models 1, 2 and 3, updated with models 1, 3 and 4. Views 1 and 3 are
    // refilled, view 2 is cleaned and hidden without a refill, and model 4 is reported to the
    // controller once.
    void ExpectLostOneGainedOne(const std::vector<ItemView*>& views) {
        EXPECT_EQ(views[0]->refills, 1);
        EXPECT_TRUE(views[0]->gameObject()->activeSelf());
        EXPECT_EQ(views[1]->cleans, 1);
        EXPECT_EQ(views[1]->refills, 0);
        EXPECT_FALSE(views[1]->gameObject()->activeSelf());
        EXPECT_EQ(views[2]->refills, 1);
        EXPECT_EQ(controller.added, std::vector<int32_t>{4});
    }
    RecordingController controller;
};

TEST_F(UpdateTest, ByIdRefillsKeptCleansLostAddsGained) {
    const std::vector<ItemView*> views = MakeViews({1, 2, 3});
    // Each key equals its model's id, so a view's ModelID can be looked up directly.
    const std::map<int32_t, Model> models{{1, {1, "a"}}, {3, {3, "c"}}, {4, {4, "d"}}};
    GUIHelper::UpdateGUIList(models, views, &controller);
    ExpectLostOneGainedOne(views);
}

TEST_F(UpdateTest, ByComparisonMatchesEachModelOnce) {
    const std::vector<ItemView*> views = MakeViews({1, 2, 3});
    // The models come in another order than the views, so pairing them by position would fail.
    GUIHelper::UpdateGUIList(std::vector<Model>{{3, "c"}, {4, "d"}, {1, "a"}}, views, &controller);
    ExpectLostOneGainedOne(views);

    // Two views of one model: the second finds the model taken.
    RecordingController again;
    // The first twin takes model 7 and is refilled. The second finds no model left and is cleaned,
    // and as the model has been used it is not added either. The earlier views share the parent
    // but are not in the vector, so they play no part.
    const std::vector<ItemView*> twins = MakeViews({7, 7});
    GUIHelper::UpdateGUIList(std::vector<Model>{{7, "x"}}, twins, &again);
    EXPECT_EQ(twins[0]->refills, 1);
    EXPECT_EQ(twins[1]->cleans, 1);
    EXPECT_TRUE(again.added.empty());
}

// [SECTION] Scrolling

// A clipped list scrolling sideways in two rows, as the equipment windows
// have: its grid starts at the clip region's left, below the panel's place.
class SpringToTest : public GUIHelperTest {
protected:
    GameObject* list = GameObject::Create("List");
    engine::ui::UIPanel* panel = list->AddComponent<engine::ui::UIPanel>();
    // Null until Build has run, so a test has to call Build before it springs to anything.
    engine::ui::UIScrollView* scroll = nullptr;
    std::vector<ItemView*> views;

    void Build(int count) {
        list->transform()->SetLocalPosition({0.0f, -330.0f, 0.0f});
        panel->SetClipping(engine::ui::UIPanel::Clipping::SoftClip);
        panel->SetBaseClipRegion({0.0f, 0.0f, 1200.0f, 400.0f});
        scroll = list->AddComponent<engine::ui::UIScrollView>();
        scroll->movement = engine::ui::UIScrollView::Movement::Horizontal;
        GameObject* gridObject = UITools::AddChild(list, "Grid");
        // Items are 280 wide, so the first column, centred at -460, has its left edge at -600,
        // exactly the left end of a region 1200 wide around zero.
        gridObject->transform()->SetLocalPosition({-460.0f, 100.0f, 0.0f});
        auto* grid = gridObject->AddComponent<engine::ui::UIGrid>();
        // Filling runs down first, two to a column: index i lands in column i / 2, whose centre is
        // at -460 + 300 * (i / 2).
        grid->arrangement = engine::ui::UIGrid::Arrangement::Vertical;
        grid->maxPerLine = 2;
        grid->cellWidth = 300.0f;
        grid->cellHeight = 200.0f;
        for (int i = 0; i < count; ++i) {
            GameObject* go = UITools::AddChild(gridObject, "I" + std::to_string(i));
            go->AddComponent<engine::ui::UISprite>()->SetDimensions(280, 180);
            views.push_back(go->AddComponent<ItemView>());
        }
        // Places the items at once, so SpringTo measures their final positions without a frame
        // having to pass.
        grid->Reposition();
    }
    // Springs to the view and lets the spring arrive.
    glm::vec3 RestingPlaceFor(int index) {
        GUIHelper::SpringTo(views, views[static_cast<size_t>(index)], scroll, 5);
        // Five seconds is ample for the spring, which switches itself off on arrival; the next
        // line relies on that to know the position is final.
        runtime.RunFor(5.0);
        EXPECT_FALSE(list->GetComponent<engine::ui::SpringPanel>()->enabled());
        EXPECT_TRUE(panel->IsVisible(views[static_cast<size_t>(index)]->transform()->position()));
        return list->transform()->localPosition();
    }
};

TEST_F(SpringToTest, TheViewStandsInTheMiddleAndTheEndsStayWithinTheClipRegion) {
    Build(10);  // five columns, wider than the region
    struct Case {
        int index;
        float x;  // the panel's resting place
    };
    // The first column keeps the list's start at the soft edge, the last its end.
    for (const Case& c : {Case{1, 4.0f}, Case{5, -140.0f}, Case{9, -284.0f}, Case{0, 4.0f}}) {
        SCOPED_TRACE(c.index);
        const glm::vec3 at = RestingPlaceFor(c.index);
        EXPECT_NEAR(at.x, c.x, 0.01f);
        EXPECT_EQ(at.y, -330.0f);  // a sideways list does not move up or down
    }
    // A view not in the list moves nothing.
    ItemView* other = UITools::AddChild(list, "Other")->AddComponent<ItemView>();
    GUIHelper::SpringTo(views, other, scroll, 5);
    // The spring component exists because the cases above created it, and it is still switched off
    // from the last arrival.
    EXPECT_FALSE(list->GetComponent<engine::ui::SpringPanel>()->enabled());
}

TEST_F(SpringToTest, AListShorterThanTheRegionKeepsItsStart) {
    // Four views make two columns from -600 to -20, which is 580 wide in a region of 1200.
    // Centring index 3, at -160, would pull the list's start inward by 160; the start wins and
    // stays at 4.
    Build(4);
    const glm::vec3 at = RestingPlaceFor(3);
    EXPECT_NEAR(at.x, 4.0f, 0.01f);
    EXPECT_EQ(at.y, -330.0f);
}

TEST_F(GUIHelperTest, ScrollItemToBottomStopsTheScrollAndSpringsFromTheClipCentre) {
    GameObject* panelObject = GameObject::Create("Scroll");
    auto* panel = panelObject->AddComponent<engine::ui::UIPanel>();
    panel->SetClipping(engine::ui::UIPanel::Clipping::SoftClip);
    panel->SetBaseClipRegion({0.0f, 0.0f, 400.0f, 300.0f});
    auto* scroll = panelObject->AddComponent<engine::ui::UIScrollView>();
    scroll->movement = engine::ui::UIScrollView::Movement::Vertical;
    // A momentum other than zero, so that finding zero afterwards proves the scroll was stopped.
    scroll->SetCurrentMomentum({0.0f, 12.0f, 0.0f});
    GameObject* item = UITools::AddChild(panelObject, "Item");
    item->transform()->SetLocalPosition({0.0f, -500.0f, 0.0f});
    item->AddComponent<engine::ui::UISprite>()->SetDimensions(300, 60);

    // The spring takes over the 8 as its strength. The true at the end goes with the finish
    // callback checked below.
    GUIHelper::ScrollItemToBottom(scroll, panel, item->transform(), 8.0f, true);

    EXPECT_EQ(scroll->currentMomentum(), glm::vec3(0.0f));
    auto* spring = panelObject->GetComponent<engine::ui::SpringPanel>();
    ASSERT_NE(spring, nullptr);
    // d = -500 - 0, c = 300, h = 60: the panel goes up by 500 - (150 - 60).
    EXPECT_EQ(spring->target, glm::vec3(0.0f, 410.0f, 0.0f));
    EXPECT_FLOAT_EQ(spring->strength, 8.0f);
    ASSERT_TRUE(spring->onFinished);
    runtime.RunFor(3.0);
    // The item fits the region there, so keeping within bounds leaves it.
    EXPECT_EQ(panelObject->transform()->localPosition(), spring->target);
    // The callback is cleared once it has run, so a later spring on the same panel does not fire
    // it again.
    EXPECT_FALSE(spring->onFinished);
}

// [SECTION] Sprites

struct FitCase {
    const char* name;
    // The size stored in the atlas, from which the proportions are taken; the last two fields are
    // the widget size expected after fitting.
    int32_t spriteWidth, spriteHeight;
    glm::vec2 box;
    int32_t width, height;
    friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
};

class FitSpriteTest : public GUIHelperTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitSpriteTest, FillsTheBoxAlongTheLongerSide) {
    const FitCase& c = GetParam();
    auto atlas = std::make_shared<engine::ui::UIAtlas>("Icons");
    engine::ui::UISpriteData data;
    data.name = "icon";
    data.width = c.spriteWidth;
    data.height = c.spriteHeight;
    atlas->AddSprite(data);
    auto* sprite = content->AddComponent<engine::ui::UISprite>();
    // The atlas has to be set before the fit, because the sprite's proportions are looked up in it
    // by name.
    sprite->SetAtlas(atlas);

    GUIHelper::SetAndFitSprite(sprite, "icon", c.box);
    EXPECT_EQ(sprite->spriteName(), "icon");
    EXPECT_EQ(sprite->width(), c.width);
    EXPECT_EQ(sprite->height(), c.height);
}

// The sprite's longer side takes the box's length and the other follows in proportion: 200 x 100
// in a 150 box gives 150 by 150 * 100 / 200 = 75. Equal sides go by height, so 64 x 64 in 100 x 50
// becomes 50 x 50. The last case gives 100 * 200 / 300 = 66.67, cut to 66.
INSTANTIATE_TEST_SUITE_P(Shapes, FitSpriteTest,
                         ::testing::Values(FitCase{"Landscape", 200, 100, {150, 150}, 150, 75},
                                           FitCase{"Portrait", 100, 300, {90, 120}, 40, 120},
                                           FitCase{"SquareByHeight", 64, 64, {100, 50}, 50, 50},
                                           FitCase{
                                               "RoundedTowardZero", 300, 200, {100, 80}, 100, 66}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
