/*
 * Drives the silent Android sign-in against a scripted games service and checks that each attempt
 * ends in exactly one outcome, completion or error. Start creates the helper, attaches recorders
 * to its two events and begins the sign-in; stepping the runtime then delivers the platform's
 * answer or lets the deadline pass. On success the player id and code end up in the shared
 * AuthAndroidV2 credentials, which the tests read back. Tests with several cases install a new
 * scripted platform for each, so that counts and answers do not carry over.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/platform/scripted_platform.h"
#include "engine/settings/protected_settings.h"
#include "game/net/auth_android_v2.h"
#include "game/platform/auth_android_helper.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::ProtectedSettings;
using engine::platform::ScriptedAnswer;

class SilentSignInTest : public ::testing::Test {
protected:
    SilentSignInTest() { engine::Device::SetAppVersion("1.4.2"); }

    // Creates the component and starts the sign-in, recording its outcomes.
    void Start() {
        // The recorders are attached before AuthorizeLite because the sign-in can end within that
        // call, as it does for a user who is signed in already. Emplacing them anew also starts
        // the counts at zero on each Start.
        helper = AuthAndroidHelper::CreateObject();
        ASSERT_NE(helper, nullptr);
        completed.emplace(helper->OnComplete);
        failed.emplace(helper->OnError);
        helper->AuthorizeLite();
    }

    // Collects the error texts in the order they were raised. Start must have run first, since the
    // recorder does not exist until then.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& [text] : failed->calls)
            out.push_back(text);
        return out;
    }

    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
    // Start overwrites this pointer, so in tests with several attempts it refers to the latest
    // helper.
    AuthAndroidHelper* helper = nullptr;
    // Optional because the recorders need a helper to attach to, and because a test must be able
    // to drop them before an engine restart.
    std::optional<test::EventRecorder<>> completed;
    std::optional<test::EventRecorder<const std::string&>> failed;
};

TEST_F(SilentSignInTest, ASignInTheUserConfirmsHandsThePlayerIdAndCodeToTheCredentials) {
    platform.games->serverAuthCode = "one-time-code-77";
    Start();
    EXPECT_EQ(completed->count(), 0u) << "completed before the platform answered";
    runtime.Step();
    EXPECT_EQ(completed->count(), 1u);
    EXPECT_TRUE(failed->empty());
    // The trace names the steps taken: S1 then S2 when the platform had to be asked, S1 then S3
    // when the user was signed in already.
    EXPECT_EQ(helper->GetDebugAction(), "S1|S2|");
    EXPECT_EQ(AuthAndroidV2::Instance()->PlayerId(), "g-player-1");
    EXPECT_EQ(AuthAndroidV2::Instance()->GoogleToken(), "one-time-code-77");
    EXPECT_EQ(platform.games->gravities, std::vector<int32_t>{80});
    ASSERT_EQ(platform.games->configurations.size(), 1u);
    const auto& config = platform.games->configurations[0];
    EXPECT_TRUE(config.requestServerAuthCode);
    EXPECT_FALSE(config.forceRefresh);
    EXPECT_TRUE(config.requestIdToken);
    EXPECT_FALSE(config.debugLogging) << "the service's debug lines in a release build";
    EXPECT_EQ(platform.games->activations, 1);
    // The code and the player id are credentials, so neither may appear in the log; the display
    // name may.
    EXPECT_FALSE(log.Contains("one-time-code-77")) << "the code reached the log";
    EXPECT_FALSE(log.Contains("g-player-1")) << "the player id reached the log";
    EXPECT_TRUE(log.Contains("[AuthAndroid] Auth on Tester"));

    // Forty seconds pass the thirty second deadline, so a timer left running would show up here as
    // a second outcome.
    runtime.RunFor(40);
    EXPECT_EQ(completed->count() + failed->count(), 1u) << "a second outcome";
}

TEST_F(SilentSignInTest, DevelopmentBuildsTurnTheServicesDebugLinesOn) {
    // The trailing d in the version is what marks a development build; the fixture's 1.4.2 leaves
    // debug logging off.
    engine::Device::SetAppVersion("1.4.2d");
    Start();
    ASSERT_EQ(platform.games->configurations.size(), 1u);
    EXPECT_TRUE(platform.games->configurations[0].debugLogging);
}

TEST_F(SilentSignInTest, AUserSignedInAlreadyCompletesWithinTheCall) {
    platform.games->authenticated = true;
    Start();
    // No step of the runtime comes before this check, which shows that completion came from inside
    // AuthorizeLite.
    EXPECT_EQ(completed->count(), 1u);
    EXPECT_EQ(helper->GetDebugAction(), "S1|S3|");
    EXPECT_EQ(platform.games->authenticateCalls, 0);
    EXPECT_EQ(helper->TimeoutThowError(), 0.0f) << "the deadline stays armed";
}

TEST_F(SilentSignInTest, ARefusedOrSilentPlatformEndsAtTheDeadlineOnce) {
    for (bool refuses : {true, false}) {
        SCOPED_TRACE(refuses ? "refused" : "no answer");
        platform = engine::platform::ScriptedPlatform::Install();
        platform.games->authenticateSucceeds = !refuses;
        // Later delivers a refusal on a following frame, while Held keeps the answer back until
        // ReleaseHeld. A refusal does not fail the attempt at once: both cases wait for the same
        // deadline.
        platform.games->authenticateAnswer = refuses ? ScriptedAnswer::Later : ScriptedAnswer::Held;
        Start();
        // The two runs bracket the deadline of 30 seconds: 29.9 is just short of it, and 0.2 more
        // makes 30.1.
        runtime.RunFor(29.9);
        EXPECT_TRUE(failed->empty()) << "failed before the deadline";
        runtime.RunFor(0.2);
        EXPECT_EQ(Errors(), std::vector<std::string>{"S1|S2| Timeout"});
        EXPECT_TRUE(completed->empty());

        // A late answer still does the work, but gives no second outcome.
        platform.games->ReleaseHeld();
        // Another 31 seconds would reveal a second timeout as well as an outcome from the late
        // answer.
        runtime.RunFor(31);
        EXPECT_EQ(failed->count(), 1u);
        EXPECT_TRUE(completed->empty());
        // Only the held answer was a success, so only that case has a code to hand over after its
        // deadline.
        if (!refuses) {
            EXPECT_EQ(AuthAndroidV2::Instance()->GoogleToken(), "auth-code-1");
        }
    }
}

TEST_F(SilentSignInTest, WhatThePlatformLacksEndsTheAttemptWithItsReason) {
    struct Case {
        const char* name;
        bool authenticated;
        bool hasUser;
        const char* code;
        const char* error;
    };
    // The first two cases differ only in the trace, S2 against S3, depending on whether the
    // platform had to be asked. The third has a user but no code, and its message carries no
    // trace.
    const Case cases[] = {
        {"no local user after the sign-in", false, false, "c", "S1|S2| localUser is null"},
        {"no local user, signed in already", true, false, "c", "S1|S3| localUser is null"},
        {"an empty server auth code", true, true, "", "Google token is null or empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform = engine::platform::ScriptedPlatform::Install();
        platform.games->authenticated = c.authenticated;
        if (!c.hasUser)
            platform.games->user.reset();
        platform.games->serverAuthCode = c.code;
        Start();
        // One step is enough for either path: the error has been raised within Start or comes with
        // the platform's answer on this frame.
        runtime.Step();
        EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
        EXPECT_TRUE(completed->empty());
    }
}

TEST_F(SilentSignInTest, StoredCredentialsSkipThePlatformOnlyWhenTheyHoldValues) {
    struct Case {
        const char* name;
        std::optional<std::string> token;
        std::optional<std::string> playerId;
        bool asksPlatform;
    };
    // Platform sign-in is skipped only if both values are there and not empty. Empty strings count
    // as missing, so a store that holds the keys without values still asks the platform.
    const Case cases[] = {
        {"both stored", "tok", "pid", false},
        {"both stored empty (after an unlink of old)", "", "", true},
        {"only the token", "tok", std::nullopt, true},
        {"only the player id", std::nullopt, "pid", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        completed.reset();  // their events go with the restart
        failed.reset();
        // The restart gives each case an empty store, so a token from one case cannot make the
        // next look complete. The scripted platform is installed after it and the values are
        // stored before Start reads them.
        fresh.Restart();
        platform = engine::platform::ScriptedPlatform::Install();
        if (c.token)
            ProtectedSettings::SetString(AuthBase::REG_TOKEN_KEY, *c.token);
        if (c.playerId)
            ProtectedSettings::SetString(AuthBase::REG_PLAYER_ID_KEY, *c.playerId);
        // The counts below cover the whole log, so lines from the restart and setup are removed
        // first.
        log.Clear();
        Start();
        EXPECT_EQ(platform.games->configurations.empty(), !c.asksPlatform);
        if (c.asksPlatform) {
            EXPECT_EQ(platform.games->authenticateCalls, 1);
            continue;
        }
        // A returning player's normal start: done at once, said as information.
        EXPECT_EQ(completed->count(), 1u);
        EXPECT_TRUE(failed->empty());
        EXPECT_EQ(log.Count(engine::LogLevel::Error) + log.Count(engine::LogLevel::Warning), 0u);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "platform sign-in is skipped"));
    }
}

TEST_F(SilentSignInTest, AnotherPlatformPlayerDropsTheHeldCredentialsButNotTheStoredOnes) {
    ProtectedSettings::SetString(AuthBase::REG_UID_KEY, "uid-1");
    ProtectedSettings::SetString(AuthBase::REG_TOKEN_KEY, "token-1");
    ProtectedSettings::SetString(AuthBase::REG_PLAYER_ID_KEY, "g-player-1");
    // Removing the token leaves the stored pair incomplete, while the provider still holds token-1
    // in memory from the call below. That separates the held credentials from the stored ones.
    ProtectedSettings::DeleteKey(AuthBase::REG_TOKEN_KEY);  // the platform is asked
    AuthAndroidV2::Instance()->SetRegisterToken("token-1");

    // The scripted user is g-player-1, the same id as the stored one, so this first sign-in must
    // change nothing.
    Start();
    runtime.Step();
    EXPECT_EQ(AuthAndroidV2::Instance()->RegisterUID(), "uid-1") << "same player: kept";
    EXPECT_EQ(AuthAndroidV2::Instance()->RegisterToken(), "token-1");

    platform.games->user = engine::platform::GamesUser{"g-player-2", "Other"};
    Start();
    runtime.Step();
    EXPECT_EQ(AuthAndroidV2::Instance()->PlayerId(), "g-player-2");
    EXPECT_EQ(AuthAndroidV2::Instance()->RegisterUID(), "");
    EXPECT_EQ(AuthAndroidV2::Instance()->RegisterToken(), "");
    // Only the provider's copy is cleared for the new player. The stored uid stays as it was until
    // the provider itself saves.
    EXPECT_EQ(ProtectedSettings::GetString(AuthBase::REG_UID_KEY), "uid-1")
        << "the store changed before the provider saved";
}

}  // namespace
