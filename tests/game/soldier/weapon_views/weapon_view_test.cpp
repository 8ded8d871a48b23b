// Weapon views: models shown and hidden by name in a container, the view
// controllers' names, muzzles and map, and the first-person change that
// swaps the models only when the arms lower and raise them.

#include "game/soldier/weapon_views/weapon_view.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/animation/animation_assets.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/soldier/animation/weapon_animator.h"
#include "game/soldier/weapon_views/weapon_view_controller.h"
#include "tests/support/fresh_engine.h"

namespace {

// Seconds per simulated frame, at 60 frames a second.
constexpr double kFrame = 1.0 / 60;

// Builds a soldier with two weapon containers, one holding three rifles and one a single pistol.
// The models start hidden, so whatever a test finds active was shown by the view under test.
class WeaponViewTest : public ::testing::Test {
protected:
    WeaponViewTest() {
        // The constructor body runs after the members below are initialised, so the engine and
        // runtime already exist when the behaviour is registered and the objects are created.
        AnimatorEventBehavior::Register();
        soldier = engine::GameObject::Create("Soldier");
        rifles = Container("MachineGunWeapon", {"w_ak47", "w_m16", "w_g36"});
        pistols = Container("HandGunWeapon", {"w_glock"});
    }
    engine::Transform* Container(const char* name, std::initializer_list<const char*> models) {
        engine::GameObject* c = engine::GameObject::Create(name, soldier->transform());
        c->AddComponent<WeaponLook>();
        for (const char* m : models) {
            engine::GameObject* model = engine::GameObject::Create(m, c->transform());
            model->AddComponent<WeaponViewController>();
            // Switched off only after the controller has been added, so the component is attached
            // while the object is still active.
            model->SetActive(false);
        }
        return c->transform();
    }
    // The name must belong to a child of the container, as the result of Find is used without a
    // null check.
    bool Shown(engine::Transform* container, const char* name) {
        return container->Find(name)->gameObject()->activeSelf();
    }
    int ShownCount(engine::Transform* container) {
        int n = 0;
        // Each active flag adds 0 or 1 to the count.
        for (size_t i = 0; i < container->childCount(); ++i)
            n += container->GetChild(i)->gameObject()->activeSelf();
        return n;
    }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::GameObject* soldier = nullptr;
    engine::Transform* rifles = nullptr;
    engine::Transform* pistols = nullptr;
};

TEST_F(WeaponViewTest, AContainerShowsOnlyTheNamedModel) {
    struct Step {
        const char* name;
        bool visible;
        int shown;
    };
    // The steps run one after another on the same container. The last one asks for a name that is
    // not there while w_g36 is still shown, and ends with nothing visible: the other models are
    // hidden even when no match is found.
    for (const Step& s : {Step{"w_m16", true, 1}, Step{"w_m16", false, 0}, Step{"w_g36", true, 1},
                          Step{"w_none", true, 0}}) {
        BaseWeaponView::setWeaponVisibleInContainer(s.name, rifles, s.visible);
        EXPECT_EQ(ShownCount(rifles), s.shown) << s.name << " " << s.visible;
        // Skipped when nothing should be visible, which also keeps Shown() from being called with
        // the unknown name.
        if (s.shown) {
            EXPECT_TRUE(Shown(rifles, s.name));
        }
    }
}

TEST_F(WeaponViewTest, ViewControllersNamesMuzzlesAndTheFirstOfANameKept) {
    engine::GameObject* model = engine::GameObject::Create("w_ak47_old(Clone)");
    auto* c = model->AddComponent<WeaponViewController>();
    // Both the "_old" and the "(Clone)" endings are removed from the object's name.
    EXPECT_EQ(c->WeaponName(), "w_ak47");
    // No muzzle yet; one added later is found on the next read.
    EXPECT_EQ(c->TargetTransform(), nullptr);
    engine::GameObject* target = engine::GameObject::Create("Target", model->transform());
    EXPECT_EQ(c->TargetTransform(), target->transform());

    // A second "w_ak47" under the root: the first found stays.
    Container("Spare", {"w_ak47"});
    // The third argument is the root under which the controllers are collected. The rifle
    // container was created before "Spare", so its w_ak47 is met first and keeps the name.
    TPSWeaponView tps(rifles, "w_ak47", soldier->transform());
    EXPECT_EQ(tps.CurrentWeaponViewController(),
              rifles->Find("w_ak47")->gameObject()->GetComponent<WeaponViewController>());
    engine::LogCapture log;
    // On a view that already exists an unknown name is logged and gives null, while in the
    // constructor, checked last, it throws.
    EXPECT_EQ(tps.GetCurrentViewController("w_unknown"), nullptr);
    EXPECT_TRUE(log.Contains("WEAPON_VIEW_CONTROLLER NOT FOUND! systemName: w_unknown"));
    EXPECT_THROW(TPSWeaponView(rifles, "w_unknown", soldier->transform()), std::out_of_range);
}

TEST_F(WeaponViewTest, TheThirdPersonViewSwapsAtOnce) {
    TPSWeaponView tps(rifles, "w_ak47", soldier->transform());
    EXPECT_TRUE(Shown(rifles, "w_ak47"));
    int updates = 0, rose = 0;
    engine::Subscription s = tps.OnViewUpdate.Subscribe([&] { ++updates; });
    tps.ChangeView(
        "w_glock", pistols, [&] { ++rose; }, 0.3f);
    // No frame has been run since ChangeView, so hiding, showing, the update event and the
    // callback all happened inside the call. The 0.3 passed to it delays nothing here.
    EXPECT_EQ(ShownCount(rifles), 0);
    EXPECT_TRUE(Shown(pistols, "w_glock"));
    EXPECT_EQ(tps.currentView(), pistols);
    EXPECT_EQ(tps.CurrentWeaponViewController()->WeaponName(), "w_glock");
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(rose, 1);
}

TEST_F(WeaponViewTest, TheFirstPersonViewSwapsWhenTheArmsLowerAndRaise) {
    engine::GameObject* arms =
        engine::AnimationAssets::BuildModel("Animation/Models/FirstPersonArms");
    arms->transform()->SetParent(soldier->transform(), false);
    auto* animator = arms->AddComponent<WeaponAnimator>();
    // One frame passes between adding the animator and building the view that relies on it.
    runtime.Step(kFrame);
    FPSWeaponView fps("w_ak47", rifles, animator, soldier->transform());
    // The constructor only starts the change. The model is not shown until the animation has run,
    // so callers have to wait for IsViewReady().
    EXPECT_FALSE(fps.IsViewReady());
    EXPECT_EQ(ShownCount(rifles), 0);
    // The wait is bounded, so an animation that never finishes fails the test instead of hanging
    // it.
    ASSERT_TRUE(runtime.RunUntil([&] { return fps.IsViewReady(); }, 5, kFrame));
    EXPECT_TRUE(Shown(rifles, "w_ak47"));

    int rose = 0;
    bool hiddenBeforeRaise = false;
    // Subscribed once the first rifle is up, so only the coming change is observed. At the end of
    // the lowering both containers must be empty: the old model is already hidden and the new one
    // not yet shown.
    engine::Subscription s = animator->OnWeaponDownEvent.Subscribe([&](StateEventType kind) {
        if (kind == StateEventType::End)
            hiddenBeforeRaise = ShownCount(rifles) == 0 && ShownCount(pistols) == 0;
    });
    fps.ChangeView(
        "w_glock", pistols, [&] { ++rose; }, 0.3f);
    // No frame has run yet, so the view is already not ready while the rifle is still visible.
    EXPECT_FALSE(fps.IsViewReady());
    // Until the arms are down the old model stays.
    EXPECT_TRUE(Shown(rifles, "w_ak47"));
    ASSERT_TRUE(runtime.RunUntil([&] { return fps.IsViewReady(); }, 5, kFrame));
    EXPECT_TRUE(hiddenBeforeRaise);
    EXPECT_TRUE(Shown(pistols, "w_glock"));
    EXPECT_EQ(ShownCount(rifles), 0);
    EXPECT_EQ(fps.currentView(), pistols);
    // The callback fires once for the whole change, not once for lowering and again for raising.
    EXPECT_EQ(rose, 1);
}

}  // namespace
