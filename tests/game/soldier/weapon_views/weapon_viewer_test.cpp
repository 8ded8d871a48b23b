// The authoring previews: a clip sampled from its start to its end on real
// time, a frame asked for, the model gone when the preview is, the type
// marker of the edited name, the shop pose and the third-person bend pose.

#include "game/soldier/weapon_views/weapon_viewer.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/resources/resources.h"
#include "tests/support/fresh_engine.h"

namespace {

using namespace WeaponsData;

// Holds a template model with a one-second "Shot" clip, from which each preview makes its own
// instance.
class WeaponViewerTest : public ::testing::Test {
protected:
    WeaponViewerTest() {
        model = engine::GameObject::Create("SG_Test");
        model->SetActive(false);
        auto* clips = model->AddComponent<engine::Animation>();
        clips->SetPlayAutomatically(false);
        clips->AddClip(std::make_shared<engine::AnimationClip>("Shot", 1.0f));
        // Body has to be created before Target, because the shop test reaches it as child 0.
        engine::GameObject::Create("Body", model->transform());
        engine::GameObject::Create("Target", model->transform());
    }
    template <class T>
    T* Preview() {
        engine::GameObject* go = engine::GameObject::Create("Preview");
        // The preview is switched off while it is put together, so that the template is already
        // set when the component becomes active and needs it.
        go->SetActive(false);
        auto* preview = go->AddComponent<T>();
        preview->_template = model;
        go->SetActive(true);
        return preview;
    }
    float ShotTime(WeaponViewer* v) const { return v->Clips()->GetState("Shot")->time(); }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::GameObject* model = nullptr;
};

// Counts the calls to the two overridable hooks, so a test can tell that each ran once.
struct CountingViewer final : WeaponViewer {
    int ended = 0;
    int sounds = 0;
    void PlayAudioClip() override { ++sounds; }
    void AnimationEnded() override { ++ended; }
};

TEST_F(WeaponViewerTest, PlaysTheCurrentClipToItsEndAndSamplesAFrame) {
    auto* preview = Preview<CountingViewer>();
    ASSERT_NE(preview->Instance(), nullptr);
    ASSERT_NE(preview->Target(), nullptr);
    // OnPlayAnimation takes no clip name; it reads this shared state, which therefore must be set
    // first.
    WeaponDataHelper::Editing().CurrentAnimClip = "Shot";
    preview->OnPlayAnimation();
    EXPECT_EQ(preview->sounds, 1);
    runtime.Step(0.25);
    // Playback follows the runtime's time one to one: a step of 0.25 puts the clip at 0.25.
    EXPECT_NEAR(ShotTime(preview), 0.25f, 1e-4f);
    ASSERT_TRUE(runtime.RunUntil([&] { return !preview->Playing(); }, 3.0));
    EXPECT_EQ(preview->ended, 1);
    // Frame 12 of 24 is half of the one-second clip, so the state lands at 0.5. This works after
    // playback has stopped.
    preview->OnSetNeededAnimationFrameAction(12, 24);
    EXPECT_FLOAT_EQ(ShotTime(preview), 0.5f);

    // The Ref tests false once its object is destroyed, which a plain pointer could not show.
    engine::Ref<engine::GameObject> instance = preview->Instance();
    preview->SetEnabled(false);
    EXPECT_FALSE(instance) << "the model goes with the preview";
}

TEST_F(WeaponViewerTest, FindsTheMarkerOfTheEditedName) {
    auto* preview = Preview<CountingViewer>();
    // The wanted marker is created second, so simply returning the first one found would fail.
    for (WeaponType type : {WeaponType::SHOT_GUN, WeaponType::SNIPER_RIFLE}) {
        auto* mark = engine::GameObject::Create("Mark")->AddComponent<WeaponTypeMark>();
        mark->_weaponType = type;
        mark->Setup();
    }
    EXPECT_EQ(preview->GetTypeMark(), nullptr) << "no weapon edited";
    WeaponDataNewWrapper form;
    // Only the name is set, so the match comes from its "SR_" prefix and not from a chosen type.
    form.SystemName = "SR_Steyr";
    WeaponDataHelper::Editing().CurrentEditingWeapon = form;
    ASSERT_NE(preview->GetTypeMark(), nullptr);
    EXPECT_EQ(preview->GetTypeMark()->GetWeaponType(), WeaponType::SNIPER_RIFLE);
}

TEST_F(WeaponViewerTest, TheShopPoseFollowsTheEditingState) {
    auto* shop = Preview<WeaponShopView>();
    auto& editing = WeaponDataHelper::Editing();
    // The edited position and scale go to the first child, Body, while the instance itself stays
    // at kModelPosition. The single scale number applies to all three axes.
    editing.Position = {1, 2, 3};
    editing.Scale = 2;
    runtime.RunFrames(2);
    EXPECT_EQ(shop->Instance()->transform()->localPosition(), WeaponShopView::kModelPosition);
    engine::Transform* body = shop->Instance()->transform()->GetChild(0);
    EXPECT_EQ(body->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(body->localScale(), glm::vec3(2));
    EXPECT_EQ(WeaponShakeView::FireRate(WeaponType::GATLING_GUN), 850);
    EXPECT_EQ(WeaponShakeView::DefaultModel(WeaponType::HAND_GUN), "HG_TT");
    // A type without a fire rate gives 0, so a caller must not divide by the result unchecked.
    EXPECT_EQ(WeaponShakeView::FireRate(WeaponType::FLAMER), 0);
}

TEST_F(WeaponViewerTest, TheThirdPersonPreviewTakesTheCharactersClipsAndEndsOnTheBend) {
    // The character must be registered before the preview is created, as the preview loads it by
    // this name.
    engine::Resources::RegisterPrefab(WeaponEnemyView::kCharacter, [] {
        engine::GameObject* fighter = engine::GameObject::Create("Enemy_Fighter_locomotion");
        auto* clips = fighter->AddComponent<engine::Animation>();
        clips->AddClip(std::make_shared<engine::AnimationClip>("Run", 0.8f));
        clips->AddClip(std::make_shared<engine::AnimationClip>("MG_Bend", 2.0f));
        return fighter;
    });
    auto* enemy = Preview<WeaponEnemyView>();
    runtime.RunFrames(1);
    // The template has only "Shot", so finding "MG_Bend" here proves that the clip came from the
    // character.
    ASSERT_NE(enemy->Clips()->GetState("MG_Bend"), nullptr);
    enemy->AnimationEnded();
    // The pose is held at 1.0 within a clip 2.0 long, not at its last frame.
    EXPECT_FLOAT_EQ(enemy->Clips()->GetState("MG_Bend")->time(), 1.0f);
}

}  // namespace
