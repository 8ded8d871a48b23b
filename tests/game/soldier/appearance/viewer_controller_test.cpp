// The item viewer: which items get a model and where, the zoom of double
// taps, the outline of the tapped weapon part, and the drag turn.

#include "game/soldier/appearance/viewer_controller.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/mesh.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_event_listener.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_tools.h"
#include "game/profile/weapon.h"
#include "game/profile/wear.h"
#include "tests/game/profile/record_parse.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/problem_reports.h"

namespace {

using WeaponViewer::ViewerController;
using WeaponViewer::WeaponView;

// A box of half size 1 around the part's origin.
engine::MeshPtr Box() {
    auto mesh = std::make_shared<engine::Mesh>();
    std::vector<glm::vec3> v;
    // The low three bits of i choose the signs of x, y and z, so i = 5 gives the corner (1, -1,
    // 1). The triangle indices below depend on this numbering.
    for (int i = 0; i < 8; ++i)
        v.push_back({i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1});
    mesh->SetVertices(v);
    // Two triangles per face, wound so that the cross product of the first two edges points out of
    // the box: 0, 2, 1 gives (0, 0, -4) on the face at z = -1.
    mesh->SetTriangles({0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5});
    return mesh;
}

// Builds a weapon of two separate parts. With the root's scale of 2 the barrel spans x from -2 to
// 2 and the stock from 4 to 8, so a ray through the middle can meet only the barrel.
engine::GameObject* WeaponModel() {
    engine::GameObject* root = engine::GameObject::Create("MG_Test");
    root->transform()->SetLocalScale({2, 2, 2});
    for (auto [name, x] : {std::pair{"Barrel", 0.0f}, std::pair{"Stock", 3.0f}}) {
        engine::GameObject* part = engine::GameObject::Create(name, root->transform());
        part->transform()->SetLocalPosition({x, 0, 0});
        auto* renderer = part->AddComponent<engine::MeshRenderer>();
        // The material and texture names carry the part's name, which lets the outline test tell a
        // part's own skin from the outline material and see which texture the outline took.
        auto material = std::make_shared<engine::Material>(std::string(name) + "Skin");
        material->SetMainTexture(
            std::make_shared<engine::Texture>(std::string(name), std::string(name), 4, 4));
        renderer->SetMaterial(material);
        part->AddComponent<engine::MeshFilter>()->SetMesh(Box());
    }
    return root;
}

// Sets up a viewport that receives taps and a stage with a camera and one slot per item kind. Taps
// made by the driver reach the viewer through the viewport's event listener, as they would from a
// player.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::SetResolution(1920, 1080, true);
        // Prefabs are registered as functions that build the object. The last part of the path is
        // the name that MakeWeapon puts in the item's "sn" field, so the two must agree.
        engine::Resources::RegisterPrefab("Weapons/WeaponView/MG_Test", WeaponModel);
        engine::Resources::RegisterPrefab("Wears/OtherCamo", [] {
            engine::GameObject* go = engine::GameObject::Create("OtherCamo");
            go->AddComponent<engine::MeshRenderer>();
            return go;
        });
        ui = engine::GameObject::Create("UI");
        ui->AddComponent<engine::ui::UIRoot>();
        ui->AddComponent<engine::ui::UIPanel>();
        viewport = engine::ui::UITools::AddChild(ui, "Viewport");
        // Far larger than the screen's 1920 by 1080, so that taps near a corner, such as (1900,
        // 60), also land on the viewport.
        viewport->AddComponent<engine::ui::UISprite>()->SetDimensions(4000, 4000);
        engine::ui::UITools::AddWidgetCollider(viewport, true);

        engine::GameObject* stage = engine::GameObject::Create("ItemViewer");
        // The stage stays inactive until the viewer has its camera, drag panels and slots, so that
        // anything it does on becoming active finds them filled in.
        stage->SetActive(false);
        engine::GameObject* eye = engine::GameObject::Create("ViewCamera", stage->transform());
        camera = eye->AddComponent<engine::Camera>();
        camera->fieldOfView = 25;
        weapons = engine::GameObject::Create("Weapons", stage->transform())->transform();
        weapons->SetLocalPosition({0, 0, 10});
        wears = engine::GameObject::Create("Wears", stage->transform())->transform();
        viewer = stage->AddComponent<ViewerController>();
        viewer->_viewCamera = camera;
        viewer->_dragPanels.emplace_back(viewport);
        // The wear slot must stay last, because the test for a missing slot removes it with
        // pop_back.
        viewer->_itemsData = {{KXItemType::WEAPON, weapons}, {KXItemType::WEAR, wears}};
        auto* taps = engine::ui::UIEventListener::Get(viewport);
        taps->onClick += engine::Bind(viewer, &ViewerController::OnClickHandler);
        taps->onDoubleClick += engine::Bind(viewer, &ViewerController::OnDoubleClickHandler);
        stage->SetActive(true);
        runtime.RunFrames(1);
    }

    std::shared_ptr<KXItem> MakeWeapon(const std::string& name) {
        return std::make_shared<Weapon>(test::ParseRecord<GameLogic::JSON::JSON_Weapon>(
            nlohmann::json{{"w_id", 41}, {"wt", 2}, {"sn", name}}.dump()));
    }
    std::shared_ptr<KXItem> MakeWear(KXWearType kind, const std::string& name) {
        return std::make_shared<Wear>(test::ParseRecord<GameLogic::JSON::JSON_Wear>(
            nlohmann::json{{"w_id", 83}, {"wt", static_cast<int>(kind)}, {"sn", name}}.dump()));
    }
    // Needs a view on show and a part of that name; nothing is checked on the way, so call it only
    // after InstantiateItem has succeeded with the test weapon.
    engine::Renderer* Part(const char* name) const {
        return viewer->CurrentView()
            ->transform->Find(name)
            ->gameObject()
            ->GetComponent<engine::Renderer>();
    }
    void DoubleTap() {
        driver.Tap(viewport);
        driver.Tap(viewport);
    }

    // Members are built in this order and destroyed in reverse. The clock must precede the runtime
    // and the runtime the driver, since each is handed the address of the one before; the fresh
    // engine outlives them all.
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::ui::UITestDriver driver{&runtime};
    // The fixture doesn't own the objects behind these pointers. They are created in SetUp and it
    // never deletes them.
    engine::GameObject* ui = nullptr;
    engine::GameObject* viewport = nullptr;
    engine::Camera* camera = nullptr;
    engine::Transform* weapons = nullptr;
    engine::Transform* wears = nullptr;
    ViewerController* viewer = nullptr;
};

TEST_F(ViewerTest, ShowsAModelOnlyForAnItemWithAModelAndASlot) {
    EXPECT_EQ(ViewerController::Instance(), viewer);
    const auto gun = MakeWeapon("MG_Test");
    ASSERT_TRUE(viewer->InstantiateItem(gun));
    engine::GameObject* model = viewer->CurrentView()->model.Get();
    EXPECT_EQ(model->transform()->parent(), weapons);
    EXPECT_EQ(model->transform()->localScale(), glm::vec3(2, 2, 2));
    // WeaponModel adds no WeaponView itself, so finding one here shows that it was put on while
    // the item was being shown.
    ASSERT_NE(viewer->WpnView(), nullptr);
    EXPECT_EQ(viewer->WpnView()->_systemName, "MG_Test");
    EXPECT_EQ(viewer->WpnView()->RenderersWithColliders().size(), 2u);

    // The turn serves as a mark: a model built anew, or one whose pose was reset, would not still
    // stand at 30 degrees after the second call.
    model->transform()->SetLocalEulerAngles({0, 30, 0});
    EXPECT_TRUE(viewer->InstantiateItem(gun)) << "the same item object keeps its model";
    EXPECT_EQ(viewer->CurrentView()->model.Get(), model);
    EXPECT_NEAR(model->transform()->localEulerAngles().y, 30, 1e-3);

    // The items are tried in this order while the gun is on show. Three refusals must yield a
    // single report, so the null item and the wear without a model path have to be refused
    // silently.
    const struct {
        std::shared_ptr<KXItem> item;
        const char* report;  // nullptr: none
    } refused[] = {
        {nullptr, nullptr},
        {MakeWear(KXWearType::Hats, "HatCamo"), nullptr},  // no model path
        {MakeWeapon("MG_Missing"),
         "[ViewerController.InstantiateItem(KXItem)] resObj is null. Path=Weapons/WeaponView/"
         "MG_Missing, Item=MG_Missing"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(viewer->InstantiateItem(c.item));
    }
    runtime.RunFrames(1);
    EXPECT_EQ(test::HandedOverReports(log), (std::vector<std::string>{refused[2].report}));
    EXPECT_FALSE(viewer->CurrentView()) << "a missing model ends the one shown before it";

    ASSERT_TRUE(viewer->InstantiateItem(MakeWear(KXWearType::Others, "OtherCamo")));
    EXPECT_EQ(viewer->CurrentView()->transform->parent(), wears);
    EXPECT_EQ(viewer->CurrentView()->model->GetComponent<WeaponView>(), nullptr);
    viewer->SetCurrentViewState(false);
    EXPECT_FALSE(viewer->CurrentView()->model->activeSelf());
}

TEST_F(ViewerTest, AnItemKindWithoutASlotIsReported) {
    // Leaves only the weapon slot, which is where the count=1 in the expected report comes from.
    viewer->_itemsData.pop_back();
    EXPECT_FALSE(viewer->InstantiateItem(MakeWear(KXWearType::Others, "OtherCamo")));
    runtime.RunFrames(1);
    EXPECT_EQ(test::HandedOverReports(log),
              (std::vector<std::string>{"[ViewerController.InstantiateItem(KXItem)] bindData "
                                        "doesn`t exist for item OtherCamo. _itemsData count=1"}));
}

TEST_F(ViewerTest, DoubleTapsZoomInAndOutAQuarterDegreeAFrame) {
    ASSERT_TRUE(viewer->InstantiateItem(MakeWeapon("MG_Test")));
    DoubleTap();
    float last = camera->fieldOfView;
    int frames = 0;
    // From 25 to 20 degrees in steps of 0.25 takes 20 frames. The cap of 100 only keeps a zoom
    // that never arrives from looping forever.
    while (camera->fieldOfView > 20 && frames < 100) {
        runtime.RunFrames(1);
        EXPECT_NEAR(last - camera->fieldOfView, 0.25f, 1e-4f);
        last = camera->fieldOfView;
        ++frames;
    }
    EXPECT_FLOAT_EQ(camera->fieldOfView, 20);
    // Three more steps would bring the view to 19.25 if the zoom didn't stop at 20.
    runtime.RunFrames(3);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 20) << "the zoom ended at its bound";

    // Out again; a double tap halfway turns it back in from where it is.
    DoubleTap();
    ASSERT_TRUE(runtime.RunUntil([&] { return camera->fieldOfView >= 22; }, 2.0));
    // Taken before the double tap, so the check below proves a change of direction from a point
    // between the bounds, not a restart from either of them.
    const float turnedAt = camera->fieldOfView;
    DoubleTap();
    runtime.RunFrames(1);
    EXPECT_LT(camera->fieldOfView, turnedAt);
    ASSERT_TRUE(runtime.RunUntil([&] { return camera->fieldOfView <= 20; }, 2.0));
}

TEST_F(ViewerTest, ATapOutlinesThePartUnderItAndAMissRestoresAll) {
    ASSERT_TRUE(viewer->InstantiateItem(MakeWeapon("MG_Test")));
    driver.TapAt({960, 540});  // the barrel, in the middle of the view
    // The pick doesn't come with the tap itself, which may still turn out to be half of a double
    // tap, so the test runs frames for up to a second until the material changes.
    ASSERT_TRUE(runtime.RunUntil(
        [&] { return Part("Barrel")->material()->name() == "ObjectOutline"; }, 1.0));
    EXPECT_FLOAT_EQ(Part("Barrel")->material()->GetFloat("_Outline"), 0.025f);
    // The outline material is given the part's own texture, so the part keeps its look inside the
    // outline.
    EXPECT_EQ(Part("Barrel")->material()->mainTexture()->name(), "Barrel");
    EXPECT_EQ(Part("Stock")->material()->name(), "StockSkin");

    driver.TapAt({1900, 60});  // nothing there
    ASSERT_TRUE(
        runtime.RunUntil([&] { return Part("Barrel")->material()->name() == "BarrelSkin"; }, 1.0));
    // A double tap cancels the picks of its taps.
    DoubleTap();
    // Long enough for a delayed pick to show up if the double tap had failed to cancel it.
    runtime.RunFor(0.5);
    EXPECT_EQ(Part("Barrel")->material()->name(), "BarrelSkin");
}

TEST_F(ViewerTest, AWearModelIsNeitherPickedNorZoomed) {
    ASSERT_TRUE(viewer->InstantiateItem(MakeWear(KXWearType::Others, "OtherCamo")));
    DoubleTap();
    runtime.RunFor(0.5);
    // 25 is the field of view set in SetUp, so the double tap left the zoom untouched.
    EXPECT_FLOAT_EQ(camera->fieldOfView, 25);
}

TEST_F(ViewerTest, ADragTurnsTheModelAboutItsDownAxis) {
    ASSERT_TRUE(viewer->InstantiateItem(MakeWeapon("MG_Test")));
    // Only the horizontal part counts: 10 units give 20 degrees, two per unit, and the vertical 7
    // must have no effect.
    viewer->OnDragHanler(viewport, {10, 7});
    const glm::quat expected = glm::angleAxis(glm::radians(20.0f), glm::vec3(0, -1, 0));
    const glm::quat got = viewer->CurrentView()->transform->localRotation();
    // A quaternion and its negative stand for the same rotation, so the absolute dot product is
    // compared with 1.
    EXPECT_NEAR(std::fabs(glm::dot(got, expected)), 1.0f, 1e-5f);
}

}  // namespace
