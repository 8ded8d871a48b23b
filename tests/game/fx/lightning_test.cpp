/*
 * Checks the lightning effects by looking at the geometry they produce: points of a line for the
 * beam, vertices of a mesh strip for the bolts. A test fires at a target, steps the runtime on a
 * manual clock, then reads the line, the mesh or the renderer's switch. The noise that bends the
 * bolts is not predicted; its effect is held within bounds worked out from the distance. The noise
 * function has its own test at the end, which needs no runtime.
 */
#include "game/fx/lightning.h"

#include <cmath>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/core/clock.h"
#include "engine/core/perlin.h"
#include "engine/core/runtime.h"
#include "engine/render/renderer.h"
#include "game/fx/fx_hooks.h"
#include "tests/support/fresh_engine.h"

namespace {

class LightningTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    // A strip of 21 vertices from x = -5 to 5, two rows in y.
    static engine::MeshPtr Strip() {
        auto mesh = std::make_shared<engine::Mesh>();
        std::vector<glm::vec3> v;
        // Twenty steps of 0.5 run from -5 to 5, which gives 21 positions in each row. Each
        // position adds both rows before the next, so the strip has 42 vertices, and its ends are
        // the first and last pairs.
        for (int i = 0; i <= 20; ++i)
            for (float y : {-0.1f, 0.1f})
                v.push_back({-5 + static_cast<float>(i) * 0.5f, y, 0});
        mesh->SetVertices(v);
        return mesh;
    }
    template <class T>
    T* Bolt(const char* name) {
        engine::GameObject* o = engine::GameObject::Create(name);
        // The mesh and the renderer go on before the bolt component, so both are there when it
        // looks for them.
        o->AddComponent<engine::MeshFilter>()->SetMesh(Strip());
        o->AddComponent<engine::MeshRenderer>();
        return o->AddComponent<T>();
    }
};

TEST_F(LightningTest, ABeamStaysOnWhileFiredAndGoesOffHalfASecondAfterTheLast) {
    engine::GameObject* beam = engine::GameObject::Create("Beam");
    engine::GameObject* line = engine::GameObject::Create("Line", beam->transform());
    // The line and the glow sit on children and are in place before the charger is added, because
    // it works with both.
    line->AddComponent<engine::LineRenderer>();
    engine::GameObject::Create("Glow", beam->transform())->AddComponent<engine::ParticleSystem>();
    auto* charger = beam->AddComponent<MegaCharger>();
    engine::Transform* target = engine::GameObject::Create("Target")->transform();
    target->SetPosition({10, 0, 0});
    runtime.Step();
    EXPECT_FALSE(charger->on);
    // A beam that is off keeps a single point, which draws nothing.
    EXPECT_EQ(charger->Source()->positionCount(), 1);

    double last = 0;
    // Each gap of 0.3 s is shorter than the half second, but the four together last 1.2 s. The
    // beam stays on only if every shot starts the time afresh.
    for (int i = 0; i < 4; ++i) {
        charger->fire(target);
        last = engine::Time::time();
        ASSERT_TRUE(runtime.RunUntil([&] { return engine::Time::time() - last >= 0.3; }, 1));
        EXPECT_TRUE(charger->on) << i;
    }
    EXPECT_EQ(charger->pointCount, 5) << "10 units at a step of 2";
    // Five segments have six points, numbered 0 to 5, so point 5 is the one at the target.
    EXPECT_EQ(charger->Source()->positionCount(), 6);
    EXPECT_NEAR(glm::distance(charger->Source()->GetPosition(5), glm::vec3(10, 0, 0)), 0, 1e-4);
    EXPECT_EQ(charger->Source()->GetPosition(0), glm::vec3(0));
    EXPECT_TRUE(charger->Glow()->emissionEnabled());
    ASSERT_TRUE(runtime.RunUntil([&] { return !charger->on; }, 2));
    // The lower limit is eased by 0.011 s because the switch happens on a frame, not at an exact
    // moment.
    EXPECT_GE(engine::Time::time() - last, 0.5 - 0.011);
    EXPECT_LT(engine::Time::time() - last, 0.55);
    EXPECT_EQ(charger->Source()->positionCount(), 1);
    EXPECT_FALSE(charger->Glow()->emissionEnabled());

    // At 150 units a step of 2 would need 75 segments, which is above the limit of 50.
    target->SetPosition({150, 0, 0});
    charger->fire(target);
    runtime.Step();
    EXPECT_EQ(charger->pointCount, 50) << "capped";
    charger->fire(nullptr);
    EXPECT_TRUE(charger->target) << "a missing target is ignored";
}

TEST_F(LightningTest, BoltsBendOnlyWithinTheirBoundsAndKeepTheirEnds) {
    auto* bolt = Bolt<DoubleLightning>("Bolt");
    engine::Transform* target = engine::GameObject::Create("Target")->transform();
    target->SetPosition({0, 0, 40});
    runtime.Step();
    bolt->fire(target);
    // A copy of the unbent strip, against which every later frame is compared.
    const std::vector<glm::vec3> base = bolt->baseVertices;
    ASSERT_EQ(base.size(), 42u);
    EXPECT_FLOAT_EQ(bolt->length, 10);
    int drawn = 0;
    float bent = 0;
    std::vector<glm::vec3> previous;
    // Eighteen frames make two rounds of nine, so about ten are drawn. The limits of 8 and 12
    // allow for where in a round the test begins.
    for (int frame = 0; frame < 18; ++frame) {
        runtime.Step();
        const std::vector<glm::vec3>& now = bolt->mesh()->vertices();
        // A changed mesh is the sign of a drawn frame. The first frame counts too, since there is
        // nothing before it.
        if (now != previous)
            ++drawn;
        previous = now;
        const float dist = 40;
        // Each axis moves by at most the tent weight times both noise terms.
        for (size_t i = 0; i < base.size(); ++i) {
            // The weight is 0 at both ends and 0.5 in the middle. At distance 40 the noise terms
            // add up to 2 + 10 = 12, so the middle may move by at most about 6. The small extras
            // absorb rounding.
            const float o = std::min(base[i].x + 5, 5 - base[i].x) / 10;
            const float bound = o * (dist / 20 + 5 * dist / 20) * 1.01f + 1e-5f;
            EXPECT_LE(std::fabs(now[i].y - base[i].y), bound) << i;
            EXPECT_LE(std::fabs(now[i].z - base[i].z), bound) << i;
            EXPECT_FLOAT_EQ(now[i].x, base[i].x);
            bent = std::max(bent, std::fabs(now[i].y - base[i].y));
        }
        EXPECT_EQ(now.front(), base.front()) << "the ends stay put";
        EXPECT_EQ(now.back(), base.back());
    }
    EXPECT_GT(bent, 0.1f) << "it does bend";
    EXPECT_GE(drawn, 8) << "drawn on five frames of nine";
    EXPECT_LE(drawn, 12);
    // The strip is 10 long and the target 40 away, so the scale along x is 4.
    EXPECT_NEAR(bolt->transform()->localScale().x, 4.0f, 1e-4) << "stretched to the target";
}

TEST_F(LightningTest, AStaticBoltWithoutATargetShowsTheStraightStripSmall) {
    auto* bolt = Bolt<DoubleLightning>("Still");
    bolt->statical = true;
    engine::GameObject* lamp = engine::GameObject::Create("Lamp");
    bolt->llight = lamp->AddComponent<engine::Light>();
    bolt->transform()->SetPosition({3, 0, 0});
    runtime.Step();
    runtime.Step();
    EXPECT_EQ(bolt->mesh()->vertices(), bolt->baseVertices);
    EXPECT_EQ(bolt->transform()->localScale(), glm::vec3(0.01f, 0.2f, 0.2f));
    EXPECT_TRUE(bolt->renderer()->enabled());
    EXPECT_TRUE(bolt->llight->enabled());
    // The middle of the strip lies at x = 0 in the bolt's own space, which is 3 in the world
    // because the bolt stands there. The lamp was created at the origin, so it has been moved.
    EXPECT_NEAR(lamp->transform()->position().x, 3.0f, 1e-4) << "at the middle vertex";

    // With neither a target nor the static flag there is nothing to show, and the renderer must go
    // off.
    bolt->statical = false;
    runtime.Step();
    EXPECT_FALSE(bolt->renderer()->enabled());
}

TEST_F(LightningTest, SetsSwitchTheirBoltsOffAfterTheirTime) {
    engine::GameObject* set = engine::GameObject::Create("Set");
    auto* element = Bolt<DoubleLightning>("Element");
    // The element becomes a child before the set gets its component, so the set finds it when it
    // gathers its bolts.
    element->transform()->SetParent(set->transform());
    auto* lighter = set->AddComponent<DoubleLighter>();
    engine::Transform* target = engine::GameObject::Create("Target")->transform();
    target->SetPosition({0, 0, 20});
    runtime.Step();
    lighter->fire(target);
    const double fired = engine::Time::time();
    EXPECT_EQ(element->target.Get(), target);
    ASSERT_TRUE(runtime.RunUntil([&] { return !element->target; }, 1));
    EXPECT_GE(engine::Time::time() - fired, 0.2 - 0.011);
    // Clearing the target does not hide the bolt by itself. The element needs another frame to see
    // that it has none.
    runtime.Step();
    EXPECT_FALSE(element->renderer()->enabled());

    // This bolt runs on network time, which the test holds in its own variable. Launched at 1000
    // with a delay of 300, it is still off at 1299 and comes on at exactly 1300.
    int64_t now = 1000;
    FxHooks::networkTimeMs = [&] { return now; };
    auto* chain = Bolt<MomentChainLightning>("Chain");
    chain->target = target;
    runtime.Step();
    chain->Launch(300, nullptr);
    now = 1299;
    runtime.Step();
    EXPECT_FALSE(chain->renderer()->enabled());
    EXPECT_FALSE(chain->active);
    now = 1300;
    runtime.Step();
    EXPECT_TRUE(chain->active);
    EXPECT_TRUE(chain->renderer()->enabled());
}

TEST(Perlin, NoiseIsZeroOnTheLatticeBoundedAndRepeatable) {
    // Gradient noise vanishes at whole-number points, and the negative coordinate checks that this
    // holds below zero as well.
    EXPECT_FLOAT_EQ(engine::Perlin::Noise(3, -2, 7), 0.0f);
    float lo = 0, hi = 0;
    for (int i = 0; i < 2000; ++i) {
        // The third coordinate stays at 1.3, so no sample falls on a lattice point, where the
        // result would be zero.
        const float x = static_cast<float>(i) * 0.137f;
        const float n = engine::Perlin::Noise(x, x * 0.5f, 1.3f);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
        // Exact equality is right here: the same input must give the same bits.
        EXPECT_EQ(n, engine::Perlin::Noise(x, x * 0.5f, 1.3f));
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
    // Without these two limits a function that returned zero everywhere would pass.
    EXPECT_LT(lo, -0.2f) << "it varies";
    EXPECT_GT(hi, 0.2f);
}

}  // namespace
