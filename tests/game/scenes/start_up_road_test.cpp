/*
 * Walks the start-up scenes on a manual clock, from FirstLoadingPerfomance through
 * FirstLoadingAuth to FirstLoadingMain, and checks the recorded scene order. The cold start begins
 * without stored settings and so meets the consent panel and the calibration. The sign-in and
 * watchdog tests store both results beforehand and get to the second scene quickly. From there one
 * group controls when the silent sign-in ends, and the other swaps the second scene for one that
 * leaves the watchdog armed. Hooks, replaced scenes and permissions must be set before the step
 * that uses them.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/device/native_dialog.h"
#include "engine/settings/settings.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/options_manager.h"
#include "game/scenes/android_preload_scene_loader.h"
#include "game/scenes/first_loading_auth_manager.h"
#include "tests/game/scenes/start_up_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class StartUpRoadTest : public test::StartUpTest {};

TEST_F(StartUpRoadTest, ColdStartAsksForConsentCalibratesAndReachesTheMainLoadingScene) {
    // Overrides the 512 set by the fixture, so that this run does not take the cheap memory test.
    engine::Device::SetSystemMemorySize(2048);
    Start();
    runtime.RunFrames(30);
    EXPECT_TRUE(TermsShown());
    EXPECT_EQ(adsStarts, 1) << "the ads start while the panel is shown";
    EXPECT_EQ(order, Strings{"FirstLoadingPerfomance"}) << "nothing else before the consent";
    // The calibration result is not stored yet, so the calibration waits for the consent as the
    // scenes do.
    EXPECT_FALSE(engine::Settings::HasKey("MAX_ALLOW_LEVEL2"));

    ASSERT_NE(driver.Tap("UI Root/TermsPopup/AgreeBtn"), nullptr);
    EXPECT_EQ(engine::Settings::GetInt("AgreeTerms"), 1);
    EXPECT_FALSE(TermsShown());
    ASSERT_TRUE(RunUntilScene("FirstLoadingMain", 30.0));
    EXPECT_EQ(order, (Strings{"FirstLoadingPerfomance", "FirstLoadingAuth", "FirstLoadingMain"}));
    // The default of -1 keeps a missing key apart from a stored level.
    EXPECT_EQ(engine::Settings::GetInt("MAX_ALLOW_LEVEL2", -1), 4) << "calibrated";
    EXPECT_EQ(OptionsManager::FrameRate(), 30);

    // The second start: no panel, no calibration.
    NewProcess();
    // Read after NewProcess, so the 0.2 s limit covers the second run alone. NewProcess also
    // clears order and adsStarts, so the checks below count from zero again.
    const double begin = engine::Time::time();
    Start();
    ASSERT_TRUE(RunUntilScene("FirstLoadingMain", 1.0));
    EXPECT_LT(engine::Time::time() - begin, 0.2);
    EXPECT_EQ(order, (Strings{"FirstLoadingPerfomance", "FirstLoadingAuth", "FirstLoadingMain"}));
    EXPECT_EQ(adsStarts, 1);
    // This fixture installs no silent sign-in, so the second scene logs the missing helper and
    // still goes on to the main scene.
    EXPECT_TRUE(log.Contains("[FLAM] authHelper is null"));
}

class SignInTest : public test::StartUpTest {
protected:
    SignInTest() {
        // A stored consent and level skip the panel and the calibration, which keeps the road to
        // the second scene within the 2 s of ToSecondScene.
        engine::Settings::SetInt("AgreeTerms", 1);
        engine::Settings::SetInt("MAX_ALLOW_LEVEL2", 3);
        // The hook reads the fields when it is called, not when it is set, so a test may still
        // change them until Start.
        ServiceHooks::createSilentSignIn = [this]() -> SilentSignInHelper* {
            auto* h = engine::GameObject::Create("AuthAndroidHelper")
                          ->AddComponent<test::ScriptedSignIn>();
            h->endAtOnce = endAtOnce;
            h->destroyFirst = destroyFirst;
            h->error = error;
            helper = h;
            return h;
        };
    }
    // Runs until the second scene is up.
    void ToSecondScene() {
        Start();
        // A failed ASSERT here leaves only this function; the calling test runs on.
        ASSERT_TRUE(RunUntilScene("FirstLoadingAuth", 2.0));
    }
    // A Ref turns false once its object is destroyed, which lets a test see that the helper is
    // gone.
    engine::Ref<test::ScriptedSignIn> helper;
    bool endAtOnce = false;
    bool destroyFirst = false;
    std::string error;
};

TEST_F(SignInTest, AnEarlySignInEndWaitsForThePreloadEvenWhenTheHelperIsGone) {
    // With both flags set, AuthorizeLite destroys the helper's object and then reports completion,
    // all inside the one call. The scene must take that result from a helper that no longer
    // exists.
    endAtOnce = true;
    destroyFirst = true;
    ToSecondScene();
    EXPECT_FALSE(helper) << "the helper is gone";
    // One more step gives the scene a chance to move on too early; it must stay until the preload
    // has finished as well.
    runtime.Step();
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "FirstLoadingAuth")
        << "a gone helper adds no points of its own";
    ASSERT_TRUE(RunUntilScene("FirstLoadingMain", 1.0));
}

TEST_F(SignInTest, APreloadThatIsReadyFirstWaitsForTheSignInWhateverItsEnd) {
    for (const char* failure : {"", "Login failed Timeout"}) {
        NewProcess();
        engine::Settings::SetInt("AgreeTerms", 1);
        engine::Settings::SetInt("MAX_ALLOW_LEVEL2", 3);
        // Replaces the hook from the constructor. It never sets endAtOnce, so the sign-in stays
        // open until the test calls Finish, with this pass's error text deciding between OnError
        // and OnComplete.
        ServiceHooks::createSilentSignIn = [this, failure]() -> SilentSignInHelper* {
            auto* h = engine::GameObject::Create("AuthAndroidHelper")
                          ->AddComponent<test::ScriptedSignIn>();
            h->error = failure;
            helper = h;
            return h;
        };
        ToSecondScene();
        // The test above gives the preload 1 s to finish, so after 3 s only the open sign-in can
        // be holding the scene.
        runtime.RunFor(3.0);
        EXPECT_EQ(engine::Scenes::ActiveSceneName(), "FirstLoadingAuth") << failure;
        ASSERT_TRUE(helper);
        EXPECT_EQ(helper->started, 1);
        helper->Finish();
        ASSERT_TRUE(RunUntilScene("FirstLoadingMain", 1.0)) << failure;
        if (*failure) {
            runtime.RunFrames(3);
            EXPECT_TRUE(log.Contains("[AuthLite]Login failed Timeout"));
        }
    }
}

class WatchdogTest : public test::StartUpTest {
protected:
    WatchdogTest() {
        engine::Settings::SetInt("AgreeTerms", 1);
        engine::Settings::SetInt("MAX_ALLOW_LEVEL2", 3);
    }
    // A second scene that never disarms the watchdog.
    void SecondSceneNeverComesUp() {
        // Registering under the same name puts this scene in place of the real one. It must come
        // after the fixture's own registration and before Start.
        engine::Scenes::Register("FirstLoadingAuth", [] { engine::GameObject::Create("Stuck"); });
    }
};

TEST_F(WatchdogTest, ASecondSceneThatWakesInTimeEndsTheWatchdog) {
    Start();
    ASSERT_TRUE(RunUntilScene("FirstLoadingMain", 1.0));
    // Runs past the 5 s limit, so a watchdog that was still armed would have loaded the first
    // scene a second time.
    runtime.RunFor(6.0);
    EXPECT_EQ(AndroidPreloadSceneLoader::InstanceIfExists(), nullptr);
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "FirstLoadingMain");
    EXPECT_EQ(std::count(order.begin(), order.end(), "FirstLoadingPerfomance"), 1);
}

TEST_F(WatchdogTest, AStuckHandOverStartsTheRoadOverAfterFiveSeconds) {
    SecondSceneNeverComesUp();
    Start();
    ASSERT_TRUE(RunUntilScene("FirstLoadingAuth", 1.0));
    runtime.RunFor(4.8);
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "FirstLoadingAuth");
    // 4.8 s and 0.4 s make 5.2 s, just past the limit of 5 s. The rest of that time is enough for
    // both scenes to load again, which gives four entries in order.
    runtime.RunFor(0.4);
    EXPECT_EQ(order, (Strings{"FirstLoadingPerfomance", "FirstLoadingAuth",
                              "FirstLoadingPerfomance", "FirstLoadingAuth"}))
        << "the permission is held, so the first scene loads again and arms it again";
    ASSERT_NE(AndroidPreloadSceneLoader::InstanceIfExists(), nullptr);
    EXPECT_TRUE(AndroidPreloadSceneLoader::InstanceIfExists()->armed());
}

TEST_F(WatchdogTest, APlayerWhoRefusesIsAskedAgain) {
    SecondSceneNeverComesUp();
    const std::string permission = AndroidPreloadSceneLoader::kPermission;
    // Two separate settings: the state is what the watchdog finds when it fires, and the answer is
    // what the system request will return.
    engine::Device::SetPermissionState(permission, engine::PermissionState::Denied);
    engine::Device::SetPermissionAnswer(permission, engine::PermissionState::Denied);
    Start();
    ASSERT_TRUE(RunUntilScene("FirstLoadingAuth", 1.0));
    runtime.RunFor(5.2);
    auto open = engine::NativeDialogs::Open();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->buttons().size(), 1u) << "the information dialog";
    EXPECT_EQ(open[0]->title(), "Permission needed");
    // Button 0 closes the information dialog and leads to the system request, which needs a few
    // frames to be answered.
    engine::NativeDialogs::Press(open[0], 0);
    runtime.RunFrames(3);  // the system request is refused
    open = engine::NativeDialogs::Open();
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(open[0]->buttons().size(), 2u) << "the yes/no dialog";
    engine::NativeDialogs::Press(open[0], 1);  // no
    // The list is fetched again after each press, since the earlier one holds the dialog just
    // closed. No frame runs in between, so the information dialog must come back during the press
    // itself.
    open = engine::NativeDialogs::Open();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->buttons().size(), 1u) << "the information dialog again";

    // Granted at last: the road starts over.
    engine::Device::SetPermissionAnswer(permission, engine::PermissionState::Granted);
    // The answer was changed before this press, so the request it leads to is granted. The first
    // scene then loads a second time, which makes the count 2.
    engine::NativeDialogs::Press(open[0], 0);
    runtime.RunFrames(3);
    EXPECT_EQ(std::count(order.begin(), order.end(), "FirstLoadingPerfomance"), 2);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[AndroidPreloadSceneLoader] User say no"));
}

TEST_F(WatchdogTest, ArmingTwiceKeepsTheLaterTime) {
    AndroidPreloadSceneLoader* watchdog = AndroidPreloadSceneLoader::Instance();
    // Loads the main scene directly, so no start-up scene runs that could disarm the watchdog and
    // order holds no first scene yet.
    engine::Scenes::Load("FirstLoadingMain");
    runtime.Step();
    watchdog->TryFix();
    runtime.RunFor(3.0);
    // Arms again at 3 s, which moves the end from 5 s to 8 s. At 6 s nothing has fired, although
    // the first arming would have; at 8.5 s it has fired exactly once.
    watchdog->TryFix();
    runtime.RunFor(3.0);
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "FirstLoadingMain");
    EXPECT_EQ(std::count(order.begin(), order.end(), "FirstLoadingPerfomance"), 0);
    runtime.RunFor(2.5);
    EXPECT_EQ(std::count(order.begin(), order.end(), "FirstLoadingPerfomance"), 1)
        << "fired once, 5 s after the later arming";
}

}  // namespace
