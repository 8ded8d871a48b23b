/*
 * Checks how the quality calibration picks a graphics level for a device. A manual clock feeds it
 * frames whose length depends on the current quality level, so a device that slows down at some
 * level can be played without real rendering. The memory size is judged first, and a weak device
 * ends there. Otherwise the frame-rate test climbs through the levels in laps, and its result is
 * kept under the settings key MAX_ALLOW_LEVEL2, which makes a later calibration end at once.
 * Engine state is shared by all of this, so table-driven tests restart the engine before each row.
 */
#include "game/scenes/quality_test_manager.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/render/quality_settings.h"
#include "engine/render/screen.h"
#include "engine/settings/settings.h"
#include "game/foundation/configuration.h"
#include "game/foundation/options_manager.h"
#include "tests/support/fresh_engine.h"

namespace {

using FrameRates = std::function<double(int32_t level)>;

class QualityTestManagerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    // Runs the calibration with frames as fast as `fps` says for the
    // engine's current level; true when it ended within the limit.
    bool Calibrate(int32_t memoryMb, const FrameRates& fps, double limit = 60.0) {
        // The memory size has to be set before StartTest, which bases its first decision on it.
        engine::Device::SetSystemMemorySize(memoryMb);
        engine::GameObject* root = engine::GameObject::Create("FirstLoadingPerfomance");
        auto* manager = root->AddComponent<QualityTestManager>();
        auto* test = engine::GameObject::Create("Test")->AddComponent<BaseQualityTestObject>();
        // The frame-rate object is wired to the manager by hand and must be in place before the
        // test starts.
        manager->_baseQualityTestObject = test;
        frameTest = test;
        manager->QualityTestEnded += [this] { ++ended; };
        manager->StartTest();
        const double end = engine::Time::time() + limit;
        // The frame length is worked out anew for each step: at 20 fps a step lasts 0.05 s, and it
        // changes as soon as the calibration moves to another level. With a limit of 0 the loop
        // does not run, and the end must come from StartTest or the three frames below.
        while (ended == 0 && engine::Time::time() < end)
            runtime.Step(1.0 / fps(engine::QualitySettings::GetQualityLevel()));
        runtime.RunFrames(3);
        return ended > 0;
    }
    // Gives -1 when nothing is stored, which keeps that case apart from a stored level 0.
    static int32_t Stored() { return engine::Settings::GetInt("MAX_ALLOW_LEVEL2", -1); }

    // Calibrate does not reset this counter, so a test that calibrates more than once must set it
    // to 0 itself, or the loop would stop before its first step.
    int ended = 0;
    engine::Ref<BaseQualityTestObject> frameTest;
};

TEST_F(QualityTestManagerTest, TheMemoryTestCapsWeakDevicesWithoutStoringAnything) {
    struct Case {
        int32_t memory;
        int32_t quality;
        bool runtimeTextures;
    };
    // The values sit on the borders: 767 gives quality 0 without runtime textures, 768 gives
    // quality 1 with them, and 1023 is still treated as weak.
    for (const Case& c : {Case{767, 0, false}, Case{768, 1, true}, Case{1023, 1, true}}) {
        fresh.Restart();
        ended = 0;
        // A limit of 0.1 s is about six frames at 60 fps, too short for the laps of a frame-rate
        // test.
        ASSERT_TRUE(Calibrate(
            c.memory, [](int32_t) { return 60.0; }, 0.1))
            << c.memory;
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(QualityTestManager::MaxAllowedQuality, 1) << c.memory;
        EXPECT_FALSE(QualityTestManager::IsRAMTestSuccess);
        EXPECT_EQ(OptionsManager::QualityLevelIndex(), c.quality) << c.memory;
        EXPECT_EQ(Configuration::EnableRuntimeTextures(), c.runtimeTextures) << c.memory;
        EXPECT_FALSE(engine::Settings::HasKey("MAX_ALLOW_LEVEL2")) << c.memory;
        EXPECT_EQ(frameTest->capsuleCount(), 0u) << "no frame-rate test";
    }
}

TEST_F(QualityTestManagerTest, ACalibratedDeviceEndsAtOnceAndChangesNothing) {
    // The stored key marks the device as calibrated. Level 5 and rate 45 are values the
    // calibration would have changed, so finding them again shows that it did not run.
    engine::Settings::SetInt("MAX_ALLOW_LEVEL2", 2);
    engine::QualitySettings::SetQualityLevel(5);
    engine::Application::SetTargetFrameRate(45);
    ASSERT_TRUE(Calibrate(
        4096, [](int32_t) { return 60.0; }, 0.0));
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 5);
    EXPECT_EQ(engine::Application::targetFrameRate(), 45);
    EXPECT_EQ(Stored(), 2);
    EXPECT_EQ(QualityTestManager::MaxAllowedQuality, 10);
}

TEST_F(QualityTestManagerTest, TheFrameRateTestDecidesByTheFirstDropAndTheLevelList) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        FrameRates fps;
        int32_t stored;
        int32_t quality;
        bool fullScreen;
    };
    const std::vector<std::string> six = {"Fastest", "Fast",      "Simple",
                                          "Good",    "Beautiful", "Fantastic"};
    // In each row the chosen quality is one below the stored level, for example 4 and 3. A drop to
    // 32 fps from 60 already counts, and a drop at level 2 stores 1, the level before it. Level 0
    // at 20 fps changes nothing.
    const Case cases[] = {
        {"never drops: ends at Beautiful", six, [](int32_t) { return 60.0; }, 4, 3, false},
        {"level 0 is never judged", six, [](int32_t l) { return l == 0 ? 20.0 : 60.0; }, 4, 3,
         false},
        {"drop to 32 at level 2", six, [](int32_t l) { return l >= 2 ? 32.0 : 60.0; }, 1, 0, false},
        {"drop to 29 at level 2", six, [](int32_t l) { return l >= 2 ? 29.0 : 60.0; }, 1, 0, false},
        {"drop at Beautiful", six, [](int32_t l) { return l >= 4 ? 25.0 : 60.0; }, 4, 3, false},
        {"drop at level 1: lower level 0", six, [](int32_t l) { return l >= 1 ? 20.0 : 60.0; }, 1,
         0, true},
        {"drop at level 4 of six without Beautiful there",
         {"L0", "L1", "L2", "L3", "L4", "Beautiful"},
         [](int32_t l) { return l >= 4 ? 30.0 : 60.0; },
         4,
         3,
         true},
        {"a list without Beautiful ends at its last level",
         {"A", "B", "C"},
         [](int32_t) { return 60.0; },
         2,
         1,
         false},
    };
    for (const Case& c : cases) {
        // Without the restart, the level stored by the previous row would end this row's
        // calibration at once.
        fresh.Restart();
        engine::QualitySettings::SetNames(c.names);
        // Starts windowed, so that the rows expecting full screen can see the calibration switch
        // it on.
        engine::Screen::SetFullScreen(false);
        ended = 0;
        ASSERT_TRUE(Calibrate(2048, c.fps)) << c.what;
        EXPECT_EQ(ended, 1) << c.what;
        EXPECT_EQ(Stored(), c.stored) << c.what;
        EXPECT_EQ(QualityTestManager::MaxAllowedQuality, c.stored) << c.what;
        EXPECT_EQ(OptionsManager::QualityLevelIndex(), c.quality) << c.what;
        EXPECT_EQ(engine::Screen::fullScreen(), c.fullScreen) << c.what;
        EXPECT_TRUE(QualityTestManager::IsRAMTestSuccess) << c.what;
    }
}

TEST_F(QualityTestManagerTest, LapsSampleTheFrameRateUnderAGrowingLoad) {
    engine::QualitySettings::SetNames({"Fastest", "Fast", "Beautiful"});
    engine::Device::SetSystemMemorySize(2048);
    engine::GameObject* root = engine::GameObject::Create("FirstLoadingPerfomance");
    auto* manager = root->AddComponent<QualityTestManager>();
    auto* test = engine::GameObject::Create("Test")->AddComponent<BaseQualityTestObject>();
    manager->_baseQualityTestObject = test;
    // Started by hand instead of through Calibrate, which would run on to the end; this test stops
    // inside the laps to look at them.
    manager->StartTest();
    EXPECT_EQ(engine::Application::targetFrameRate(), -1) << "the cap is lifted";
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(test->capsuleCount(), 85u);
    // One second at 50 fps gives about 16 cubes (1 / 0.06 = 16.7); the bounds leave room for where
    // the frames fall.
    runtime.RunFor(1.0, 1.0 / 50.0);
    EXPECT_GE(test->cubeCount(), 14u) << "one cube per 0.06 s";
    EXPECT_LE(test->cubeCount(), 17u);
    ASSERT_GE(test->samples().size(), 9u);
    EXPECT_NEAR(test->samples().back(), 50.0f, 0.5f);
    runtime.RunFor(0.25, 1.0 / 50.0);  // the lap has ended; the next waits 0.3 s
    EXPECT_LE(test->cubeCount(), 1u) << "the cubes went with the lap";
    EXPECT_TRUE(test->samples().empty());
    // The next level is already set during the pause between laps, before any new sample is taken.
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 1);
    EXPECT_NEAR(test->fpsAverage(), 50.0f, 1.0f);
}

}  // namespace
