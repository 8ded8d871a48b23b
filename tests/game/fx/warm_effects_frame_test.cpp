// Once the pools are warm, a frame of a battle's effects allocates nothing:
// every spark, flash, tracer, bullet hole and damage number is a returned
// object reused. A program of its own, since it replaces the allocation
// functions.

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "game/foundation/options_manager.h"
#include "tests/game/fx/effects_battle.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/fresh_engine.h"

namespace {

class WarmEffectsFrame : public ::testing::TestWithParam<test::EffectsBattle::Templates> {};

// On plain timed templates and on the program's own (particle sparks,
// muzzle quads with a light, a 3D text).
INSTANTIATE_TEST_SUITE_P(Templates, WarmEffectsFrame,
                         ::testing::Values(test::EffectsBattle::Templates::Own,
                                           test::EffectsBattle::Templates::Program));

TEST_P(WarmEffectsFrame, SixteenSoldiersFiringAllocateNothingOnceThePoolsAreWarm) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime(&clock);
    test::EffectsBattle battle(runtime, GetParam());
    // The effects' own objects are what is counted: the headless audio keeps
    // a record of every sound that plays, which grows by design.
    OptionsManager::SetSoundIsMute(true);
    // Warm: long enough for tracers, sparks and numbers to come back and
    // the lists to reach their steady sizes.
    for (int i = 0; i < 240; ++i)
        battle.Frame();
    const size_t made = engine::FindObjectsOfType<WeaponsEffectsPool::BasePoolObject>(true).size();
    const int64_t before = test::AllocationCount();
    for (int i = 0; i < 60; ++i)
        battle.Frame();
    EXPECT_EQ(test::AllocationCount() - before, 0);
    EXPECT_EQ(engine::FindObjectsOfType<WeaponsEffectsPool::BasePoolObject>(true).size(), made)
        << "no new copies once warm";
    // Full, but for the one that may just have expired.
    EXPECT_GE(battle.manager->decalManager()->CurrentDecalsCount(), 9);
    EXPECT_LE(battle.manager->decalManager()->CurrentDecalsCount(), 10);
}

}  // namespace
