/*
 * Runs the scene switcher inside an engine runtime on a manual clock and checks frame-rate caps,
 * load callbacks, resuming after a pause, the ordered restart, the back key and quitting. A load
 * is requested first and applied when a frame runs, so the tests call runtime.Step() before they
 * read the active scene. The base fixture registers the scenes and fetches the switcher; a derived
 * one fills the restart steps with recorders. Trouble inside a restart is looked for in the
 * captured log, since the restart carries on instead of throwing.
 */
#include "game/foundation/custom_scene_manager.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/settings/settings.h"
#include "game/foundation/dont_destroy_on_load_object.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/restart_steps.h"
#include "game/foundation/service_hooks.h"
#include "game/foundation/time_utils.h"
#include "tests/support/fresh_engine.h"

namespace {

class CustomSceneManagerTest : public ::testing::Test {
protected:
    // Members are built in declaration order and destroyed in reverse. The runtime keeps to the
    // end of this list because it takes the address of the clock, which has to exist first and
    // outlive it.
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    CustomSceneManagerTest() {
        // The scene builders are empty, so a load changes the active scene without adding objects
        // that could disturb a test.
        for (const char* name :
             {"FirstLoadingPerfomance", "FirstLoadingAuth", "FirstLoadingMain", "Menu",
              "LoadingBattle", "Training_camp", "UnloadBattleScene", "harbour"})
            engine::Scenes::Register(name, [] {});
        scenes = CustomSceneManager::Instance();
        runtime.Step();
    }

    // Loads through the engine and runs the frame that applies it.
    void LoadDirectly(const std::string& name) {
        engine::Scenes::Load(name);
        runtime.Step();
    }

    // Borrowed, not owned: destroying the switcher's game object ends its life.
    CustomSceneManager* scenes = nullptr;
};

TEST_F(CustomSceneManagerTest, EveryLoadedSceneGetsItsFrameRateCap) {
    struct Case {
        const char* scene;
        int32_t fps;
    };
    const Case cases[] = {
        {"FirstLoadingPerfomance", -1}, {"FirstLoadingAuth", 30},
        {"FirstLoadingMain", 30},       {"Menu", 30},
        {"LoadingBattle", 30},          {"UnloadBattleScene", 30},
        {"Training_camp", 60},          {"harbour", 60},
    };
    for (const Case& c : cases) {
        // 45 is none of the expected caps, so a load that leaves the rate untouched fails. For
        // Menu the value has to move from 45 to 30.
        OptionsManager::SetFrameRate(45);
        LoadDirectly(c.scene);
        EXPECT_EQ(OptionsManager::FrameRate(), c.fps) << c.scene;
    }
}

TEST_F(CustomSceneManagerTest, TheCallbackRunsOnlyForTheSceneAskedFor) {
    std::vector<std::string> calls;
    std::vector<std::string> fullyLoaded;
    std::vector<std::string> changes;
    // The handlers write to locals of this test by reference, so every load that can fire them has
    // to happen before the body ends.
    scenes->OnSceneFullyLoaded += [&](const std::string& s) { fullyLoaded.push_back(s); };
    scenes->OnSceneChange += [&](const std::string& s) { changes.push_back(s); };
    scenes->LoadScene(
        "Menu", [&](const engine::Scene& s) { calls.push_back(s.name); }, false);
    // The current name and the change notice follow the request at once, while the callback waits
    // for the frame.
    EXPECT_EQ(scenes->CurrentLoaded(), "Menu");
    EXPECT_EQ(changes, std::vector<std::string>{"Menu"});
    EXPECT_TRUE(calls.empty()) << "the load takes effect at the end of the frame";
    runtime.Step();
    EXPECT_EQ(calls, std::vector<std::string>{"Menu"});

    // A scene loaded past the switcher gets its cap and notice, no callback.
    LoadDirectly("harbour");
    EXPECT_EQ(calls.size(), 1u);
    // Both loads give the notice, whether they came through LoadScene or straight from the engine.
    EXPECT_EQ(fullyLoaded, (std::vector<std::string>{"Menu", "harbour"}));
    EXPECT_EQ(OptionsManager::FrameRate(), 60);

    // The callback stays until the next LoadScene; null clears it.
    LoadDirectly("Menu");
    // The callback given for Menu was skipped for harbour but is still held, so loading Menu
    // directly brings the count from 1 to 2.
    EXPECT_EQ(calls.size(), 2u);
    scenes->LoadScene("Menu", nullptr, true);
    runtime.Step();
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Menu");
}

using ResumeTest = CustomSceneManagerTest;

// A restart needs both conditions: more than 10 s of running and an absence longer than 600 s.
// Exactly 600 s away does not restart, 601 s does.
TEST_F(ResumeTest, ALongAbsenceRestartsOnlyOnceTheAppHasRunTenSeconds) {
    struct Case {
        double runningSeconds;  // when the pause comes
        int64_t awaySeconds;
        bool restarts;
    };
    const Case cases[] = {
        {5.0, 5000, false},  // within the first 10 s of running
        {11.0, 600, false},
        {11.0, 601, true},
    };
    for (const Case& c : cases) {
        LoadDirectly("Menu");
        // The cases share one runtime, so running time adds up. The second case runs only what is
        // missing up to 11 s, and the third finds nothing left to run, hence the check for a
        // positive remainder.
        const double left = c.runningSeconds - engine::Time::realtimeSinceStartup();
        if (left > 0)
            runtime.RunFor(left);
        runtime.Pause(true);
        // The manual clock does not move between the pause and this check, so the stored second
        // can be compared exactly.
        EXPECT_EQ(engine::Settings::GetInt("TimeOfPause", -1), TimeUtils::CurrentDateInSeconds());
        // Only the UTC clock is moved and no frames run, so the absence does not count as running
        // time: 5000 s away still leaves the first case inside its first 10 s.
        clock.SetUtcTicks(clock.UtcTicks() + c.awaySeconds * engine::kTicksPerSecond);
        runtime.Pause(false);
        // A restart only requests its scene, so one frame is needed before the active scene shows
        // the outcome.
        runtime.Step();
        EXPECT_EQ(engine::Scenes::ActiveSceneName() == "FirstLoadingMain", c.restarts)
            << c.runningSeconds << " s running, " << c.awaySeconds << " s away";
    }
}

TEST_F(ResumeTest, AResumeWithoutAStoredPauseDoesNothing) {
    LoadDirectly("Menu");
    runtime.RunFor(12);
    runtime.Pause(true);
    // With 12 s of running and 100000 s away both restart conditions hold, so the missing key
    // alone must prevent the restart.
    engine::Settings::DeleteKey("TimeOfPause");
    clock.SetUtcTicks(clock.UtcTicks() + 100000 * engine::kTicksPerSecond);
    runtime.Pause(false);
    runtime.Step();
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Menu");
}

// Fills the replaceable steps with recorders, so a restart leaves its order in `ran`. The
// recorders hold `this` and must not run once the fixture is gone.
class RestartTest : public CustomSceneManagerTest {
protected:
    RestartTest() {
        for (size_t i = 0; i < kRestartStepCount; ++i) {
            // The cast relies on the step values running from zero without gaps.
            const auto step = static_cast<RestartStep>(i);
            // The step is captured by value, so each recorder keeps its own. The result is ignored
            // because Set refuses the scene load.
            RestartSteps::Set(step, [this, step] { ran.push_back(step); });
        }
    }
    std::vector<RestartStep> ran;
};

TEST_F(RestartTest, StepsRunInTheirOrderWhateverOrderTheyWereFilledIn) {
    // Setting a step again replaces its recorder, so each step still shows up once. Profile is set
    // before Durations here yet has to run last.
    RestartSteps::Set(RestartStep::Profile, [this] { ran.push_back(RestartStep::Profile); });
    RestartSteps::Set(RestartStep::Durations, [this] { ran.push_back(RestartStep::Durations); });
    EXPECT_FALSE(RestartSteps::Set(RestartStep::LoadScene, [] {}))
        << "the scene load is the switcher's own";
    // The steps run inside this call, so no frame is needed before `ran` is compared.
    scenes->RestartGame(false);
    const std::vector<RestartStep> expected = {
        RestartStep::Durations,       RestartStep::Leagues,    RestartStep::NewItemMarkers,
        RestartStep::ConnectionHub,   RestartStep::Battle,     RestartStep::BankCatalogue,
        RestartStep::HubConnectAgain, RestartStep::GameEvents, RestartStep::Profile,
    };
    EXPECT_EQ(ran, expected);
}

TEST_F(RestartTest, NotFullRestartEndsInTheMainLoadingSceneWithMarkedObjectsGone) {
    LoadDirectly("Menu");
    engine::GameObject* marked = engine::GameObject::Create("Marked");
    engine::DontDestroyOnLoad(marked);
    marked->AddComponent<DontDestroyOnLoadObject>();
    // An inactive object is included because a search limited to active objects would leave it
    // behind after the restart.
    engine::GameObject* inactive = engine::GameObject::Create("InactiveMarked");
    engine::DontDestroyOnLoad(inactive);
    inactive->AddComponent<DontDestroyOnLoadObject>();
    inactive->SetActive(false);
    // The Refs turn false once their objects are destroyed, which a raw pointer could not show.
    engine::Ref<engine::GameObject> a(marked), b(inactive);
    // Logging is switched off first, so finding it enabled afterwards shows that it was turned
    // back on along the way.
    engine::Log::SetEnabled(false);

    scenes->RestartGame(false);
    runtime.Step();
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "FirstLoadingMain");
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(engine::Log::Enabled());
}

}  // namespace

namespace {

TEST_F(RestartTest, AFailingStepIsReportedAndTheLaterStepsStillRun) {
    RestartSteps::Set(RestartStep::ConnectionHub, [] { throw std::runtime_error("hub gone"); });
    // The describer supplies the text that follows the object's name in the report, here
    // "BankManager.Instance=bank".
    RestartSteps::SetDescriber(RestartObject::BankManager, [] { return std::string("bank"); });
    LoadDirectly("Menu");
    scenes->RestartGame(false);
    runtime.Step();
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "FirstLoadingMain");
    // Stops the test here if nothing ran, because back() on an empty vector is undefined.
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran.back(), RestartStep::Profile);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), RestartStep::Battle), 1);
    runtime.Step();  // the reporter hands its report on as an uncaught error
    EXPECT_TRUE(log.Contains("[CustomSceneManager.RestartGame()] KXM-904 Exception Msg=hub gone"));
    EXPECT_TRUE(log.Contains("BankManager.Instance=bank"));
}

// Profile is expected twice: once when the region change clears it, and again as the last step of
// the full restart. Steps not replaced here write to `ran`, so `order` holds only the three hooks
// of interest.
TEST_F(RestartTest, ARegionChangeClearsWeaponSlotsAndProfileThenRestartsFully) {
    std::vector<std::string> order;
    CustomSceneManager::cleanWeaponSlotPrefs = [&] { order.push_back("slots"); };
    RestartSteps::Set(RestartStep::Profile, [&] { order.push_back("profile"); });
    RestartSteps::Set(RestartStep::Durations, [&] { order.push_back("durations"); });
    LoadDirectly("Menu");
    scenes->OnRegionChanged();
    runtime.Step();
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "FirstLoadingPerfomance");
    EXPECT_EQ(order, (std::vector<std::string>{"slots", "profile", "durations", "profile"}));
}

// Uses the base fixture, which fills no restart steps. Reaching an empty slot logs an error with
// its name and goes on, so the final scene is still loaded.
TEST_F(CustomSceneManagerTest, AnEmptySlotReachedIsAnErrorNamingItNotASilentSkip) {
    LoadDirectly("Menu");
    scenes->OnRegionChanged();
    runtime.Step();
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "FirstLoadingPerfomance") << "the rest still ran";
    for (const char* slot : {"CustomSceneManager::cleanWeaponSlotPrefs", "RestartStep::Profile",
                             "RestartStep::Leagues", "RestartStep::Battle"})
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, std::string(slot) + " is empty")) << slot;
}

TEST_F(CustomSceneManagerTest, TheBackKeyIsHandledOnlyOnAndroid) {
    int handled = 0;
    CustomSceneManager::backKeyHandler = [&] { ++handled; };
    struct Case {
        engine::Platform platform;
        int expected;
    };
    for (const Case& c : {Case{engine::Platform::Linux, 0}, Case{engine::Platform::Android, 1}}) {
        handled = 0;
        engine::Device::SetPlatform(c.platform);
        engine::Input::InjectKeyDown(engine::KeyCode::Escape);
        // The key goes down for one frame, then up, then one idle frame follows. An exact count of
        // 1 means neither the release nor the later frames trigger the handler again.
        runtime.Step();
        engine::Input::InjectKeyUp(engine::KeyCode::Escape);
        runtime.Step();
        runtime.Step();
        EXPECT_EQ(handled, c.expected) << engine::PlatformName(c.platform);
    }
}

TEST_F(CustomSceneManagerTest, QuitSavesTheOptionsAndStoresTheComrades) {
    int stored = 0;
    CustomSceneManager::storeComrades = [&] { ++stored; };
    OptionsManager::SetEnableAutoshot(false);
    runtime.Quit();
    EXPECT_EQ(stored, 1);
    // The default of -1 tells a missing key apart from the stored 0 that stands for false.
    EXPECT_EQ(engine::Settings::GetInt("uautosh", -1), 0);
}

TEST_F(CustomSceneManagerTest, TheSwitcherIsGoneOnceDestroyed) {
    EXPECT_EQ(CustomSceneManager::Instance(), scenes);
    engine::DestroyImmediate(scenes->gameObject());
    // Instance() answers null after the destruction and does not make a replacement.
    EXPECT_EQ(CustomSceneManager::Instance(), nullptr);
}

}  // namespace
