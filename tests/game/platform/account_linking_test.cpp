/*
 * Runs the account linker against the local backend and a scripted platform, from the start of an
 * attempt to its completion, error or restart. The popups are replaced by hooks that store their
 * handlers, so a test plays the player by calling a handler or leaving it alone. Events are
 * recorded for each attempt, while the linker's step trail and the stored credentials live on
 * between attempts. Two tests go further and restart the client, to show that the stored
 * credentials sign in the expected profile.
 */
#include <gtest/gtest.h>

#include "backend/web_api/web_faults.h"
#include "engine/settings/protected_settings.h"
#include "game/net/auth_android_v2.h"
#include "game/platform/authorize_google.h"
#include "game/ui/popup_manager.h"
#include "tests/game/platform/platform_web_fixture.h"

namespace {

using engine::ProtectedSettings;
using SocialPlatformAuthorizations::AuthorizeGoogle;

class AccountLinkingTest : public test::PlatformWebTest {
protected:
    AccountLinkingTest() {
        // Records the offer instead of opening a popup. The parameter is kept because handing it
        // back through the handler means yes, while an empty std::any means no.
        PlatformHooks::ShowSwitchAccountPopupSlot() = [this](const std::string& name, int32_t level,
                                                             PlatformHooks::SwitchHandler handler,
                                                             std::any parameter) {
            offers.push_back(name + " " + std::to_string(level));
            offerHandler = std::move(handler);
            offerParameter = std::move(parameter);
        };
        // Only stores the confirmation, so a test can look at the state before the player agrees.
        PlatformHooks::ShowDisconnectPopupSlot() = [this](std::function<void()> confirm) {
            unlinkConfirm = std::move(confirm);
        };
    }

    // Starts a linking attempt and drives it until it ends or a restart is asked.
    void Link() {
        linker = AuthorizeGoogle::Instance();
        // Both recorders are made anew for each attempt, so their counts begin at 0 even when a
        // test links several times.
        completed.emplace(linker->OnCompleteEvent());
        failed.emplace(linker->OnErrorEvent());
        linker->StartAuthorize();
        // The progress flag has to be up as soon as the call returns; if it were not, the wait
        // below would end before anything had happened.
        EXPECT_TRUE(linker->InProgress());
        EXPECT_TRUE(web.Drive([&] { return !linker->InProgress(); }));
    }

    bool WaitingPopupOpen() const {
        // Asks for an existing manager only, so that the check itself does not create one.
        auto* popups = GameUI::PopupManager::InstanceIfExists();
        return popups && popups->IsContained(PopupType::WaitingPopup);
    }

    // Another account of the backend that owns the test's games player.
    uint32_t OtherOwner() {
        // The account is made at the backend without signing in on this device, so the games
        // player is taken by someone the client knows nothing about.
        auto& accounts = server.local.Api().Account();
        const uint32_t other = accounts.Register({}).account.userId;
        EXPECT_TRUE(accounts.LinkPlayerId(other, player.id));
        return other;
    }

    AuthorizeGoogle* linker = nullptr;
    // Optional so that a test can drop them before a restart destroys the events they listen to.
    std::optional<test::EventRecorder<>> completed;
    std::optional<test::EventRecorder<const std::string&>> failed;
    std::vector<std::string> offers;
    PlatformHooks::SwitchHandler offerHandler;
    std::any offerParameter;
    std::function<void()> unlinkConfirm;
};

TEST_F(AccountLinkingTest, AFreeGamesAccountLinksToThisProfileWithoutARestart) {
    const uint32_t me = SignIn();
    ASSERT_TRUE(Auth::IsGuest());
    Link();
    EXPECT_EQ(completed->count(), 1u);
    EXPECT_TRUE(failed->empty());
    EXPECT_FALSE(Auth::IsGuest());
    EXPECT_TRUE(restarts.empty());
    EXPECT_TRUE(offers.empty());
    EXPECT_FALSE(WaitingPopupOpen());
    // The link is checked at the backend too, since the local guest flag alone would not show that
    // the request arrived.
    EXPECT_EQ(server.local.Api().Account().Find(me)->playerId, player.id);
    // The trail lists the steps taken in order, each closed by a bar; it also becomes part of
    // error messages.
    EXPECT_EQ(linker->GetDebugAction(), "S1|S2|S25|S26|");
    EXPECT_FALSE(log.Contains(platform.games->serverAuthCode)) << "the code reached the log";
}

TEST_F(AccountLinkingTest, ConfirmedSwitchStoresTheOtherProfilesCredentialsAndRestartsIntoIt) {
    const uint32_t other = OtherOwner();
    const uint32_t me = SignIn();
    ASSERT_NE(me, other);
    Link();
    // The text is joined by the hook as name, space, level: an owner with id 8 would be recorded
    // as "Player8 1".
    ASSERT_EQ(offers, std::vector<std::string>{"Player" + std::to_string(other) + " 1"});
    EXPECT_EQ(completed->count(), 1u) << "the attempt completes as the offer opens";
    EXPECT_FALSE(linker->IsTimeToShowWaitPopup());
    EXPECT_TRUE(restarts.empty());

    // Returning the stored parameter confirms the switch. Unlike a refusal it sends no second
    // completion, so the count stays at 1.
    offerHandler(offerParameter);
    EXPECT_EQ(restarts, std::vector<bool>{false});
    EXPECT_TRUE(linker->IsTimeToShowWaitPopup());
    EXPECT_EQ(completed->count(), 1u);
    const std::string uid = ProtectedSettings::GetString(AuthBase::REG_UID_KEY);
    EXPECT_FALSE(uid.empty());
    EXPECT_FALSE(ProtectedSettings::GetString(AuthBase::REG_TOKEN_KEY).empty());
    EXPECT_FALSE(log.Contains(uid)) << "the other profile's credentials reached the log";

    // The restarted client signs in with what was stored: the other profile.
    completed.reset();  // their events go with the restart
    failed.reset();
    // The stored settings outlive this restart, which is what the next sign-in depends on. The
    // scripted platform has to be installed again afterwards, and the fixture's handle with it.
    web.Restart(fresh);
    platform = engine::platform::ScriptedPlatform::Install();
    EXPECT_EQ(SignIn(), other);
}

TEST_F(AccountLinkingTest, ADeclinedSwitchSignsThePlatformOutAndCompletesAgain) {
    OtherOwner();
    SignIn();
    const std::string uidBefore = ProtectedSettings::GetString(AuthBase::REG_UID_KEY);
    Link();
    ASSERT_EQ(offers.size(), 1u);
    // An empty parameter declines. The platform is signed out and a second completion follows,
    // while the stored credentials remain those of the current profile.
    offerHandler(std::any());
    EXPECT_EQ(completed->count(), 2u);
    EXPECT_EQ(platform.games->signOuts, 1);
    EXPECT_TRUE(linker->IsTimeToShowWaitPopup());
    EXPECT_TRUE(restarts.empty());
    EXPECT_EQ(ProtectedSettings::GetString(AuthBase::REG_UID_KEY), uidBefore);
}

TEST_F(AccountLinkingTest, TheSameAccountStoresItsCredentialsAndRestartsAfterTheAttemptEnded) {
    const uint32_t me = SignIn();
    // The games player already belongs to this very account, so there is no one to switch to: no
    // offer appears, but the client still restarts.
    ASSERT_TRUE(server.local.Api().Account().LinkPlayerId(me, player.id));
    // Replaces the fixture's restart hook so that the linker's state is checked at the moment of
    // the call. It still records the argument for the checks below.
    PlatformHooks::RestartGameSlot() = [this](bool full) {
        EXPECT_FALSE(AuthorizeGoogle::Instance()->InProgress()) << "restarted mid-attempt";
        restarts.push_back(full);
    };
    Link();
    EXPECT_TRUE(offers.empty());
    EXPECT_EQ(restarts, std::vector<bool>{false});
    EXPECT_EQ(completed->count(), 1u);
    EXPECT_TRUE(failed->empty());
    EXPECT_TRUE(linker->IsTimeToShowWaitPopup());

    completed.reset();
    failed.reset();
    web.Restart(fresh);
    platform = engine::platform::ScriptedPlatform::Install();
    EXPECT_EQ(SignIn(), me);
}

TEST_F(AccountLinkingTest, RefusedUnreadableOrLostAnswersEndTheAttemptAtOnceWithWhy) {
    // One way for the link request to go wrong: arrange sets it up, and ending is the last part of
    // the error expected from it.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string ending;
    };
    const Case cases[] = {
        {"a code the backend does not take",
         [this] {
             std::string code = player.Code();
             // Changes one character to another that is sure to differ: '0' becomes '1' and
             // anything else becomes '0'. The code keeps its length, and it must have at least 11
             // characters.
             code[10] = code[10] == '0' ? '1' : '0';
             platform.games->serverAuthCode = code;
         },
         " Link refused, code 1101 (NO_GOOGLE_CONNECTION)"},
        {"an answer that is not JSON",
         [this] {
             server.local.Api().Faults().Add("account", "cg", backend::WebFault::Body("<html>"));
         },
         " Response is null"},
        {"no answer at all",
         [this] {
             // The drop applies to every request, so a repeated one is lost as well and the
             // attempt has to give up.
             server.local.Api().Faults().Add("account", "cg", backend::WebFault::Drop(),
                                             backend::WebFaults::kAlways);
         },
         " Link request failed"},
    };
    SignIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults and code are reset for each case, because the lasting drop or the altered code
        // would otherwise spill into the next one.
        server.local.Api().Faults().Clear();
        platform.games->serverAuthCode = player.Code();
        c.arrange();
        const double started = engine::Time::realtimeSinceStartup();
        Link();
        ASSERT_EQ(failed->count(), 1u);
        const std::string& error = std::get<0>(failed->calls[0]);
        // Only the end is compared, because the trail of steps stands in front of it and grows
        // with each case.
        EXPECT_TRUE(error.ends_with(c.ending)) << error;
        // The attempt must end by its own failure and not by waiting for the general deadline.
        EXPECT_LT(engine::Time::realtimeSinceStartup() - started, AuthorizeGoogle::MAX_TIMEOUT);
        EXPECT_TRUE(completed->empty());
        EXPECT_FALSE(WaitingPopupOpen());
        EXPECT_TRUE(Auth::IsGuest());
    }
    // The trail keeps every attempt's steps.
    EXPECT_EQ(linker->GetDebugAction(), "S1|S2|S25|S26|S1|S3|S25|S26|S1|S3|S25|S26|");
}

TEST_F(AccountLinkingTest, APlatformThatNeverAnswersEndsAtTheDeadlineWithTheTrail) {
    SignIn();
    platform.games->authenticateAnswer = engine::platform::ScriptedAnswer::Never;
    linker = AuthorizeGoogle::Instance();
    failed.emplace(linker->OnErrorEvent());
    linker->StartAuthorize();
    EXPECT_TRUE(WaitingPopupOpen());
    // The two runs close in on a deadline of 60 seconds: nothing may have failed at 59.9, and the
    // error must be there at 60.1.
    runtime.RunFor(59.9);
    EXPECT_TRUE(failed->empty());
    runtime.RunFor(0.2);
    ASSERT_EQ(failed->count(), 1u);
    EXPECT_EQ(std::get<0>(failed->calls[0]), "S1|S2| Timeout");
    EXPECT_FALSE(WaitingPopupOpen());
}

TEST_F(AccountLinkingTest, AnEmptyCodeAsksForAFreshOne) {
    SignIn();
    platform.games->serverAuthCode = "";
    platform.games->anotherServerAuthCode = player.Code();
    Link();
    EXPECT_EQ(completed->count(), 1u);
    // Exactly one request for another code was made, with the argument true, and its answer
    // carried the attempt to completion.
    EXPECT_EQ(platform.games->anotherCodeCalls, std::vector<bool>{true});
    EXPECT_EQ(linker->GetDebugAction(), "S1|S2|S25|E9|S26|");

    // With both sources empty there is nothing left to send, so the attempt fails instead of
    // asking again.
    platform.games->serverAuthCode = "";
    platform.games->anotherServerAuthCode = "";
    Link();
    ASSERT_EQ(failed->count(), 1u);
    EXPECT_EQ(std::get<0>(failed->calls[0]), "Google another token is null or empty");
}

TEST_F(AccountLinkingTest, AConfirmedUnlinkDeletesTheDeviceCredentialsAndRestarts) {
    SignIn();
    Link();
    ASSERT_FALSE(Auth::IsGuest());
    ASSERT_TRUE(ProtectedSettings::HasKey(AuthBase::REG_TOKEN_KEY));

    // Only asks for confirmation; the restart and the deletion wait for the stored handler to be
    // called.
    AuthorizeGoogle::Instance()->Disconnect();
    ASSERT_TRUE(unlinkConfirm);
    EXPECT_TRUE(restarts.empty()) << "restarted before the player confirmed";
    unlinkConfirm();
    EXPECT_TRUE(Auth::IsGuest());
    EXPECT_EQ(restarts, std::vector<bool>{false});
    // All three keys must be gone, not merely blank, so that the next start finds no registration
    // on the device.
    for (auto key : {AuthBase::REG_UID_KEY, AuthBase::REG_TOKEN_KEY, AuthBase::REG_PLAYER_ID_KEY})
        EXPECT_FALSE(ProtectedSettings::HasKey(key)) << key;
    EXPECT_EQ(platform.games->signOuts, 1);
    // The running client's copy of the token has to be cleared along with the stored one.
    EXPECT_EQ(AuthAndroidV2::Instance()->RegisterToken(), "");
}

}  // namespace
