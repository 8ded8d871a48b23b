/*
 * Registers draws with PostRender, steps a runtime by hand and reads back the quads that GL
 * recorded for that frame. A draw is tied to an owning component: it runs once per step while the
 * owner is active and goes away when the owner is destroyed. GL's state is global, so the tests
 * also check that one draw's leftovers do not reach the next draw or the next frame.
 */
#include "engine/render/immediate.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "tests/support/fresh_engine.h"

namespace {

class ImmediateTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    // The runtime is given the clock's address, so the clock has to be declared before it; members
    // are built in this order and destroyed in reverse.
    engine::Runtime runtime{&clock};

    // One quad of `material` with its corners at x = 0..3.
    static void Quad(const engine::Material& material) {
        engine::GL::Begin(engine::GL::Mode::Quads);
        engine::GL::SetPass(material, 0);
        // Colour and texture coordinate are set before each Vertex call, which takes them as the
        // corner's values. Corner i gets x = i and u = i, so a swapped corner would show.
        for (int i = 0; i < 4; ++i) {
            engine::GL::Color({1, 0, 0, 1});
            engine::GL::TexCoord({static_cast<float>(i), 0, 0});
            engine::GL::Vertex({static_cast<float>(i), 0, 0});
        }
        engine::GL::End();
    }
};

TEST_F(ImmediateTest, DrawsRunAfterTheFrameForLiveOwnersAndTheirQuadsLastAFrame) {
    engine::GameObject* camera = engine::GameObject::Create("Camera");
    const engine::Component* owner = camera->AddComponent<engine::Camera>();
    const engine::Material red("Red");
    int runs = 0;
    // The draw captures locals by reference, so runs and red must outlive each step that may call
    // it.
    engine::PostRender::Add(owner, [&] {
        ++runs;
        engine::GL::PushMatrix();
        engine::GL::LoadOrtho();
        Quad(red);
        engine::GL::PopMatrix();
    });
    runtime.Step(0.02);
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(engine::GL::Drawn().size(), 1u);
    // This refers into the recorded list, which the next step replaces, so it is read in full
    // before then.
    const engine::GL::Quad& q = engine::GL::Drawn()[0];
    EXPECT_EQ(q.material, "Red");
    EXPECT_TRUE(q.ortho);
    EXPECT_EQ(q.corners[3].vertex.x, 3.0f);
    EXPECT_EQ(q.corners[2].uv.x, 2.0f);
    EXPECT_EQ(q.corners[0].color, glm::vec4(1, 0, 0, 1));

    // An inactive owner draws nothing, and the last frame's quads are gone.
    camera->SetActive(false);
    runtime.Step(0.02);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(engine::GL::Drawn().empty());
    camera->SetActive(true);
    runtime.Step(0.02);
    EXPECT_EQ(runs, 2);
    // A destroyed owner's draw is dropped.
    engine::DestroyImmediate(camera);
    // The count stays at 2 and the registration itself is gone too, not merely skipped.
    runtime.Step(0.02);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(engine::PostRender::Count(), 0u);
}

TEST_F(ImmediateTest, StrayCallsChangeNothingAndAnUnbalancedPushIsUndone) {
    engine::GameObject* go = engine::GameObject::Create("Camera");
    const engine::Component* owner = go->AddComponent<engine::Camera>();
    const engine::Material m("M");
    const auto id = engine::PostRender::Add(owner, [&] {
        // Nothing has been pushed yet, so the pop reports false instead of going below depth zero.
        EXPECT_FALSE(engine::GL::PopMatrix());
        engine::GL::Vertex({1, 1, 1});  // outside Begin and End
        engine::GL::Begin(engine::GL::Mode::Quads);
        engine::GL::Vertex({1, 1, 1});  // three corners: no quad
        engine::GL::Vertex({1, 1, 1});
        engine::GL::Vertex({1, 1, 1});
        engine::GL::End();
        // The material is accepted with pass 0 in Quad; pass 1 is refused.
        EXPECT_FALSE(engine::GL::SetPass(m, 1));
        engine::GL::PushMatrix();
        engine::GL::LoadOrtho();
    });
    engine::PostRender::Add(owner, [&] {
        // The draw before left its matrix pushed: this one starts clean.
        EXPECT_EQ(engine::GL::MatrixDepth(), 0u);
        Quad(m);
    });
    runtime.Step(0.02);
    // The single quad is the second draw's. The stray vertex and the three-cornered shape of the
    // first left nothing behind.
    ASSERT_EQ(engine::GL::Drawn().size(), 1u);
    // The first draw's LoadOrtho was undone along with its unmatched push.
    EXPECT_FALSE(engine::GL::Drawn()[0].ortho);
    EXPECT_TRUE(log.Contains("matrices pushed"));
    engine::PostRender::Remove(id);
    EXPECT_EQ(engine::PostRender::Count(), 1u);
}

}  // namespace
