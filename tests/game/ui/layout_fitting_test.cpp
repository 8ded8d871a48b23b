// The centred grid, the content fitter and the bound attacher.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "engine/ui/ui_widget.h"
#include "game/ui/bound_attacher.h"
#include "game/ui/centered_ui_grid.h"
#include "game/ui/content_size_fitter.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::ui::UISprite;
using engine::ui::UITools;
using GameUI::Helper::AttachSideType;
using GameUI::Helper::BoundAttacher;
using GameUI::Helper::CalculateType;

class LayoutTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    // The position is local to the parent. Parents made with GameObject::Create and left at the
    // origin make it a world position too, which the expected numbers below rely on.
    static UISprite* Sprite(GameObject* parent, const char* name, glm::vec3 position, int32_t w,
                            int32_t h) {
        GameObject* go = UITools::AddChild(parent, name);
        go->transform()->SetLocalPosition(position);
        auto* sprite = go->AddComponent<UISprite>();
        sprite->SetDimensions(w, h);
        return sprite;
    }
};

TEST_F(LayoutTest, CenteredGridCentresEveryRowAndThePartialLastOne) {
    GameObject* go = GameObject::Create("Grid");
    auto* grid = go->AddComponent<CenteredUIGrid>();
    // columnsCount keeps its default here, which the expected rows show to be three.
    grid->cellSize = {100.0f, 80.0f};
    std::vector<GameObject*> children;
    for (int i = 0; i < 8; ++i)
        children.push_back(UITools::AddChild(go, "C" + std::to_string(i)));
    children[4]->SetActive(false);  // an inactive child takes no cell
    children[4]->transform()->SetLocalPosition({5.0f, 5.0f, 0.0f});

    grid->Reposition();

    // A row of n children is centred on zero, so column c stands at (c - (n - 1) / 2) * 100, and
    // each row is 80 lower. Three children give -100, 0 and 100; one alone gives 0.
    const std::vector<glm::vec3> expected{
        {-100, 0, 0},   {0, 0, 0},   {100, 0, 0},    // row 0
        {-100, -80, 0}, {0, -80, 0}, {100, -80, 0},  // row 1
        {0, -160, 0},                                // the seventh, alone and centred
    };
    std::vector<glm::vec3> placed;
    // Skips the inactive child, so child 5 is compared with the fifth cell.
    for (GameObject* child : children)
        if (child->activeSelf())
            placed.push_back(child->transform()->localPosition());
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(children[4]->transform()->localPosition(), glm::vec3(5.0f, 5.0f, 0.0f));

    // Two in a row of three: both centred around the middle.
    children[7]->SetActive(false);
    children[6]->SetActive(false);
    children[5]->SetActive(false);
    children[3]->SetActive(false);
    grid->Reposition();
    EXPECT_EQ(children[0]->transform()->localPosition(), glm::vec3(-100, 0, 0));
    EXPECT_EQ(children[2]->transform()->localPosition(), glm::vec3(100, 0, 0));
    // With two columns, children 2 and 3 form the second row, at (0 - 0.5) * 100 = -50 and at 50.
    grid->columnsCount = 2;
    children[3]->SetActive(true);
    grid->Reposition();
    EXPECT_EQ(children[2]->transform()->localPosition(), glm::vec3(-50, -80, 0));
    EXPECT_EQ(children[3]->transform()->localPosition(), glm::vec3(50, -80, 0));
}

TEST_F(LayoutTest, ContentFitterSizesTheWidgetToItsContentPlusOffset) {
    GameObject* go = GameObject::Create("Fitted");
    // Kept inactive while it is set up, because the fitter records its origin on waking and needs
    // the first row and its fields by then.
    go->SetActive(false);
    Sprite(go, "Row0", {0, 0, 0}, 300, 40);
    auto* fitter = go->AddComponent<ContentSizeFitter>();
    // The widget hangs under another object, so its own size does not count as content.
    UISprite* back = Sprite(GameObject::Create("Back"), "Widget", {0, 0, 0}, 320, 10);
    fitter->widgetToFit = back;
    fitter->offset = 12;
    go->SetActive(true);  // wakes: the origin is the first row
    EXPECT_EQ(fitter->origin.size(), glm::vec3(300, 40, 0));

    Sprite(go, "Row1", {0, -50, 0}, 300, 40);
    Sprite(go, "Row2", {0, -100.5f, 0}, 300, 40);
    // The rows reach from 20 down to -120.5, a height of 140.5. The difference is the growth since
    // the origin, 140.5 - 40 = 100.5, and the width has not changed.
    fitter->Fit();
    EXPECT_EQ(back->height(), 12 + 140);  // 140.5 rounded toward zero
    EXPECT_FLOAT_EQ(fitter->difference().y, 100.5f);
    EXPECT_FLOAT_EQ(fitter->difference().x, 0.0f);

    // At the end of the frame, then the callback.
    Sprite(go, "Row3", {0, -150.5f, 0}, 300, 40);
    int fitted = 0;
    // The check inside the callback shows that the new height is applied before the callback runs:
    // 20 down to -170.5 is 190.5, cut to 190.
    fitter->FitOnFrameEnd([&] {
        ++fitted;
        EXPECT_EQ(back->height(), 12 + 190);
    });
    EXPECT_EQ(fitted, 0);
    EXPECT_EQ(back->height(), 12 + 140);
    runtime.Step();
    EXPECT_EQ(fitted, 1);
}

TEST_F(LayoutTest, ContentFitterWithoutWidgetOnlyLogs) {
    auto* fitter = GameObject::Create("Fitted")->AddComponent<ContentSizeFitter>();
    int fitted = 0;
    fitter->Fit();
    fitter->FitOnFrameEnd([&] { ++fitted; });
    runtime.Step();
    EXPECT_EQ(fitted, 0);
    // Fit and FitOnFrameEnd log one error each, and the callback is dropped rather than called
    // without a fit.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "unassigned widget to fit"));
}

struct AttachCase {
    const char* name;
    AttachSideType side;
    glm::vec3 position;
    friend void PrintTo(const AttachCase& c, std::ostream* os) { *os << c.name; }
};

class AttachTest : public LayoutTest, public ::testing::WithParamInterface<AttachCase> {};

// A target of 200 x 100 centred at (0, 300); the attached object's content
// is 60 x 40 around its origin, and it starts at the world origin.
TEST_P(AttachTest, KeepsTheObjectAgainstTheTargetsSide) {
    GameObject* target =
        Sprite(GameObject::Create("Target"), "T", {0, 300, 0}, 200, 100)->gameObject();
    GameObject* parent = GameObject::Create("Parent");
    GameObject* go = UITools::AddChild(parent, "Attached");
    Sprite(go, "Content", {0, 0, 0}, 60, 40);
    auto* attacher = go->AddComponent<BoundAttacher>();
    attacher->_forSnapTransform = target->transform();
    attacher->_type = GetParam().side;

    // Called directly, so the result does not depend on the update mode or on a frame passing.
    attacher->UpdateSnap();
    // Without a grid the offset is half the content's size, 60 x 40.
    EXPECT_EQ(attacher->_initialOffset, glm::vec3(30, 20, 0));
    EXPECT_EQ(go->transform()->localPosition(), GetParam().position);
}

// Up is 300 + 50 + 20 = 370 and Down 300 - 50 - 20 = 230, so the content touches the target from
// outside. At x = 70 it covers 40 to 100 and ends level with the target's edge, and -70 mirrors
// that.
INSTANTIATE_TEST_SUITE_P(
    Sides, AttachTest,
    ::testing::Values(AttachCase{"Up", AttachSideType::HorizontalUpChange, {0, 370, 0}},
                      AttachCase{"Down", AttachSideType::HorizontalDownChange, {0, 230, 0}},
                      AttachCase{"Left", AttachSideType::VerticaLeftChange, {70, 300, 0}},
                      AttachCase{"Right", AttachSideType::VerticalRightChange, {-70, 300, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutTest, AttacherFollowsEveryFrameOnlyInUpdateMode) {
    UISprite* target = Sprite(GameObject::Create("Target"), "T", {0, 300, 0}, 200, 100);
    GameObject* parent = GameObject::Create("Parent");
    auto make = [&](const char* name, CalculateType mode) {
        GameObject* go = UITools::AddChild(parent, name);
        Sprite(go, "Content", {0, 0, 0}, 60, 40);
        auto* attacher = go->AddComponent<BoundAttacher>();
        attacher->_forSnapTransform = target->transform();
        attacher->_type = AttachSideType::HorizontalDownChange;
        // Set after the component was added but before the first frame, which is early enough for
        // the mode to take effect.
        attacher->_updateType = mode;
        return go;
    };
    GameObject* following = make("Following", CalculateType::Update);
    GameObject* still = make("Still", CalculateType::Start);
    runtime.Step();
    EXPECT_EQ(following->transform()->localPosition(), glm::vec3(0, 230, 0));
    EXPECT_EQ(still->transform()->localPosition(), glm::vec3(0, 0, 0));

    // The height grows around the centre, so the bottom goes from 250 to 150, and 150 - 20 gives
    // 130.
    target->SetHeight(300);  // the bottom moves down by 100
    runtime.Step();
    EXPECT_EQ(following->transform()->localPosition(), glm::vec3(0, 130, 0));
    EXPECT_EQ(still->transform()->localPosition(), glm::vec3(0, 0, 0));
}

TEST_F(LayoutTest, AttacherTakesTheGridsPivotAndUsesTheContentsTopForPivotTop) {
    GameObject* go = GameObject::Create("Attached");
    // The attacher copies the grid's pivot when it wakes, so the pivot must be set while the
    // object is inactive.
    go->SetActive(false);
    Sprite(go, "Content", {10, -20, 0}, 60, 40);
    auto* grid = go->AddComponent<engine::ui::UIGrid>();
    grid->pivot = engine::ui::UIWidget::Pivot::Top;
    auto* attacher = go->AddComponent<BoundAttacher>();
    go->SetActive(true);
    EXPECT_EQ(attacher->gridPivot, engine::ui::UIWidget::Pivot::Top);

    attacher->CalculateInitialOffset();
    // The content is centred at (10, -20) and 40 high, so its top is at -20 + 20 = 0; x stays at
    // the centre, 10.
    EXPECT_EQ(attacher->_initialOffset, glm::vec3(10, 0, 0));

    // Any other pivot keeps the last offset.
    attacher->gridPivot = engine::ui::UIWidget::Pivot::Left;
    // A marker that these bounds could not produce, so finding it again proves the offset was not
    // written. The grid itself still says Top, which shows that the attacher's own copy decides.
    attacher->_initialOffset = glm::vec3(1, 2, 3);
    attacher->CalculateInitialOffset();
    EXPECT_EQ(attacher->_initialOffset, glm::vec3(1, 2, 3));
}

}  // namespace
