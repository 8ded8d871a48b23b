/*
 * Drives the iOS sign-in helper against a scripted games bridge and checks which of its two events
 * ends an attempt. The bridge first answers the authentication and then the signature request,
 * each in a frame of its own, and a good signature ends up in the shared iOS credentials. Silence
 * from the bridge is bounded by a fixed number of timeout periods.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/scripted_platform.h"
#include "game/net/auth_ios.h"
#include "game/platform/auth_iosd_helper.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::platform::ScriptedAnswer;

class AuthIosdHelperTest : public ::testing::Test {
protected:
    // The recorders are attached before AuthorizeLite so that no outcome can be missed. Emplacing
    // them again drops the earlier ones, so counts start from zero at each call.
    void Start() {
        helper = AuthIosdHelper::CreateObject();
        completed.emplace(helper->OnComplete);
        failed.emplace(helper->OnError);
        helper->AuthorizeLite();
    }

    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
    AuthIosdHelper* helper = nullptr;
    std::optional<test::EventRecorder<>> completed;
    std::optional<test::EventRecorder<const std::string&>> failed;
};

TEST_F(AuthIosdHelperTest, TheIdentitySignatureGoesToTheCredentialsAsUpperCaseHex) {
    AuthIos::Instance()->SetPlayerId("G:1001");  // the same player: nothing is dropped
    AuthIos::Instance()->AuthSalt = "KEPT";
    // The empty salt and the zero time stamp count as absent and must not overwrite what is
    // stored. The byte 0x0a has to keep its leading zero: 0a ff 10 becomes "0AFF10".
    platform.gameCenter->signature = {
        {true, std::nullopt}, "https://keys.example/k.cer", {0x0a, 0xff, 0x10}, {}, 0};
    Start();
    runtime.RunFrames(2);
    EXPECT_EQ(completed->count(), 1u);
    AuthIos* ios = AuthIos::Instance();
    EXPECT_EQ(ios->PlayerId(), "G:1001");
    EXPECT_EQ(ios->PlayerName, "Tester");
    EXPECT_EQ(ios->AuthPublicKeyUrl, "https://keys.example/k.cer");
    EXPECT_EQ(ios->AuthSignature, "0AFF10");
    EXPECT_EQ(ios->AuthSalt, "KEPT") << "a signature without salt replaced the salt";
    EXPECT_EQ(ios->AuthTimestamp, "") << "a zero time stamp was stored";
}

TEST_F(AuthIosdHelperTest, ABridgeThatNeverAnswersEndsAfterTenPeriods) {
    platform.gameCenter->authenticationAnswer = ScriptedAnswer::Never;
    Start();
    // Stops one second before the last period ends, when one attempt fewer than the limit has been
    // counted; two seconds more bring the single error.
    runtime.RunFor(AuthIosdHelper::MAX_ATTEMPTS * AuthHelperBase::MAX_TIMEOUT - 1);
    EXPECT_TRUE(failed->empty());
    EXPECT_EQ(helper->AttemptsCount(), AuthIosdHelper::MAX_ATTEMPTS - 1);
    runtime.RunFor(2);
    ASSERT_EQ(failed->count(), 1u);
    EXPECT_EQ(std::get<0>(failed->calls[0]), "Timeout");
    EXPECT_EQ(platform.gameCenter->initCalls, 1) << "the bridge was asked again";
}

TEST_F(AuthIosdHelperTest, FailuresOfTheBridgeEndTheAttemptWithTheirReason) {
    platform.gameCenter->authenticationResult = {
        false, engine::platform::GameCenterError{3, "no account"}};
    Start();
    runtime.Step();
    ASSERT_EQ(failed->count(), 1u);
    EXPECT_EQ(std::get<0>(failed->calls[0]), "no account");
    ASSERT_EQ(platform.gameCenter->messages.size(), 1u) << "the offer to sign in";

    platform = engine::platform::ScriptedPlatform::Install();
    // The failure carries no error of its own, so the helper falls back to its fixed text, unlike
    // the refusal above, whose reason is passed on. This takes two frames, since authentication
    // has to succeed first.
    platform.gameCenter->signature.result = {false, std::nullopt};
    Start();
    runtime.RunFrames(2);
    ASSERT_EQ(failed->count(), 1u);
    EXPECT_EQ(std::get<0>(failed->calls[0]), "Cannot get signature");
}

}  // namespace
