/*
 * Measures how long a particle system stays alive and what playing, stopping and switching
 * emission off do to it and its children. Time comes from a manual clock stepped at a fixed 60
 * frames a second, so the measured times repeat from run to run. The tests build systems through a
 * shared fixture, start them by hand and run the engine until a condition holds.
 */
#include "engine/particles/particle_system.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::ParticleSystem;

// The order of the members matters: they are built from the top down and destroyed from the bottom
// up, so the runtime, which holds the clock's address, goes before the clock does.
class ParticleSystemTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    static constexpr double kFrame = 1.0 / 60;

    ParticleSystem* System(const char* name, engine::GameObject* parent = nullptr) {
        engine::GameObject* o =
            engine::GameObject::Create(name, parent ? parent->transform() : nullptr);
        auto* p = o->AddComponent<ParticleSystem>();
        // Playing on awake is turned off so that the test's own Play call marks the start of the
        // measured time.
        p->SetPlayOnAwake(false);
        return p;
    }
    // Seconds from now until the system and its children are no longer alive.
    double AliveFor(ParticleSystem* p) {
        const double start = engine::Time::time();
        // RunUntil's result tells whether the condition came true, so a system that outlives the
        // limit fails here and does not just return a long time.
        EXPECT_TRUE(runtime.RunUntil([&] { return !p->IsAlive(); }, 30, kFrame));
        return engine::Time::time() - start;
    }
};

struct AliveCase {
    const char* name;
    float duration;
    bool loop;
    float lifetime;
    float rate;
    float stopAfter;  // < 0: not stopped
    double aliveFor;  // seconds after play, to within two frames
};

TEST_F(ParticleSystemTest, TheAliveTimeAfterPlayIsDeterministic) {
    // One cycle emits for 0.5 s and its last particles live 1 s more: 1.5. The looping one is
    // stopped at 2.0 and its newest particles live another 0.8: 2.8. The burst comes at the start,
    // so its particles' 0.6 s decide and not the 0.2 s duration.
    const AliveCase cases[] = {
        {"one cycle, then its last particles' lifetime", 0.5f, false, 1.0f, 20, -1, 1.5},
        {"a looping system stopped lives out its particles", 1.0f, true, 0.8f, 20, 2.0f, 2.8},
        {"a burst only", 0.2f, false, 0.6f, 0, -1, 0.6},
    };
    for (const AliveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* p = System(c.name);
        p->SetDuration(c.duration);
        p->SetLoop(c.loop);
        p->SetStartLifetime(c.lifetime);
        p->SetRateOverTime(c.rate);
        // With a rate of 0 nothing would be emitted over time, so the burst is the sole source of
        // particles.
        if (c.rate == 0)
            p->SetBursts({{0, 5}});
        runtime.Step(kFrame);
        p->Play();
        const double start = engine::Time::time();
        if (c.stopAfter >= 0) {
            ASSERT_TRUE(runtime.RunUntil(
                [&] { return engine::Time::time() - start >= c.stopAfter; }, 30, kFrame));
            // At 2 s the system is past its 1 s duration; still being alive shows that it looped.
            EXPECT_TRUE(p->IsAlive());
            p->Stop();
        }
        ASSERT_TRUE(runtime.RunUntil([&] { return !p->IsAlive(); }, 30, kFrame));
        const double lived = engine::Time::time() - start;
        // Emission and death fall on whole frames, so two frames either way, about 0.033 s, are
        // allowed.
        EXPECT_GE(lived, c.aliveFor - 2 * kFrame);
        EXPECT_LE(lived, c.aliveFor + 2 * kFrame);
    }
}

TEST_F(ParticleSystemTest, PlayAndStopTakeTheChildrenInactiveOnesIncluded) {
    ParticleSystem* root = System("Rocket");
    ParticleSystem* smoke = System("Smoke", root->gameObject());
    ParticleSystem* sparks = System("Sparks", smoke->gameObject());
    // Sparks is a grandchild and inactive, so the checks below cover both depth and inactive
    // objects.
    sparks->gameObject()->SetActive(false);
    root->Play();
    EXPECT_TRUE(root->isPlaying() && smoke->isPlaying() && sparks->isPlaying());
    root->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    // No frame has run since the stop, so the clearing has to take effect at once.
    EXPECT_FALSE(root->IsAlive());
    EXPECT_FALSE(smoke->isPlaying() || sparks->isPlaying());
    // With false the call stays with this one system: neither the parent nor Sparks is started.
    smoke->Play(false);
    EXPECT_TRUE(smoke->isPlaying());
    EXPECT_FALSE(root->isPlaying());
    EXPECT_TRUE(root->IsAlive());  // a child still emits
    // Without its children the root has neither emission nor particles of its own left.
    EXPECT_FALSE(root->IsAlive(false));
}

TEST_F(ParticleSystemTest, EmissionOffEmitsNothingAndLetsTheLivingLiveOut) {
    ParticleSystem* p = System("Flame");
    p->SetStartLifetime(0.5f);
    p->SetEmissionEnabled(false);
    p->Play();
    runtime.RunFor(0.2, kFrame);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(p->particleCount(), 0);
    // Playing and being alive are separate: the system still plays, but with emission off and no
    // particles there is nothing left to wait for.
    EXPECT_FALSE(p->IsAlive());
    p->SetEmissionEnabled(true);
    runtime.RunFor(0.5, kFrame);
    EXPECT_GT(p->particleCount(), 0);
    p->SetEmissionEnabled(false);
    // The newest particle was emitted about when emission went off, so the wait is close to the
    // full 0.5 s lifetime.
    const double lived = AliveFor(p);
    EXPECT_LE(lived, 0.5 + 2 * kFrame);
    EXPECT_GE(lived, 0.5 - 2 * kFrame);
    EXPECT_TRUE(p->isPlaying());
}

}  // namespace
