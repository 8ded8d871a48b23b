// The account button, the sign-up offer and the two confirmations of the
// linker, tapped through the UI against the local backend.

#include <gtest/gtest.h>

#include "engine/localization/localization.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_test_driver.h"
#include "game/net/auth.h"
#include "game/platform/account_linking_controls.h"
#include "game/platform/authorize_google.h"
#include "game/ui/popup_manager.h"
#include "tests/game/platform/platform_web_fixture.h"
#include "tests/support/small_menu.h"

namespace {

using SocialPlatformAuthorizations::AuthorizeGoogle;

// Each path ends in a slash so that a test can append the button's name and tap it.
const std::string kSignUp = "PopupManager/Normal/SignUpForGooglePlayPopup/";
const std::string kSwitch = "PopupManager/Normal/ConnectGoogleSwitchAccountPopup/";
const std::string kUnlink = "PopupManager/Normal/DisconnectGoogleAccountPopup/";

// Adds a small menu with the real popups to the web fixture, so that a tap goes through the popup
// to the linker and on to the local backend. The linker is a singleton, and the tests watch it
// through its events and its progress flag.
class AccountLinkingControlsTest : public test::PlatformWebTest {
protected:
    void SetUp() override {
        // The home window has to exist before a test can hang the account button under it, and the
        // fade is run to its end so that it does not mix with the taps.
        menu.Build({GameUI::WindowType::Home});
        menu.RunFade();
        GameUI::InstallAccountLinkingPopups();
    }

    // An account button with its two state objects under the home window.
    GameUI::SocialPlatformConnectButton* MakeAccountButton() {
        engine::GameObject* home = menu.Window(GameUI::WindowType::Home)->gameObject();
        engine::GameObject* go = engine::ui::UITools::AddChild(home, "Account");
        // The object stays inactive until both state objects are assigned, so the component first
        // becomes active with its fields filled in. The frame run afterwards lets it settle before
        // a test reads it.
        go->SetActive(false);
        auto* button = go->AddComponent<GameUI::SocialPlatformConnectButton>();
        button->_stateConnected = engine::ui::UITools::AddChild(go, "On");
        button->_stateDisconnected = engine::ui::UITools::AddChild(go, "Off");
        go->SetActive(true);
        runtime.RunFrames(1);
        return button;
    }
    // The flag and both objects have to agree, so a button showing both states, or neither, fails
    // for either value.
    static bool OnlyStateShown(const SocialConnectButton* b, bool connected) {
        return b->IsConnected == connected && b->_stateConnected->activeSelf() == connected &&
               b->_stateDisconnected->activeSelf() == !connected;
    }
    bool Open(PopupType type) const { return menu.Popups()->IsContained(type); }

    // Another account of the backend that owns the test's games player.
    void OtherOwner() {
        // The account is registered directly at the backend, which leaves the player who signs in
        // on this device a different one. A failed ASSERT here leaves only this helper, and the
        // calling test goes on.
        auto& accounts = server.local.Api().Account();
        const uint32_t other = accounts.Register({}).account.userId;
        ASSERT_TRUE(accounts.LinkPlayerId(other, player.id));
    }
    // Links through the account button until the switch offer is shown.
    void LinkUntilTheSwitchOffer() {
        // The other owner must be in place before the attempt starts, or the games player would be
        // free and would link without an offer.
        OtherOwner();
        SignIn();
        AuthorizeGoogle* linker = AuthorizeGoogle::Instance();
        // Recording starts before the attempt, so the completion sent as the offer opens is
        // already counted as 1 when a test goes on.
        completed.emplace(linker->OnCompleteEvent());
        linker->StartAuthorize();
        ASSERT_TRUE(web.Drive([&] { return !linker->InProgress(); }));
        ASSERT_TRUE(Open(PopupType::ConnectGoogleSwitchAccountPopup));
        // While the offer waits for an answer the wait popup is held back; how the offer ends
        // decides whether this flag comes back.
        EXPECT_FALSE(linker->IsTimeToShowWaitPopup());
    }

    test::SmallMenu menu{runtime};
    engine::ui::UITestDriver driver{&runtime};
    // Optional because it needs the linker's event, which a test first asks for in its body.
    std::optional<test::EventRecorder<>> completed;
};

TEST_F(AccountLinkingControlsTest, AGuestLinksThroughTheAccountButtonWhichThenShowsLinked) {
    SignIn();
    ASSERT_TRUE(Auth::IsGuest());
    GameUI::SocialPlatformConnectButton* button = MakeAccountButton();
    EXPECT_TRUE(OnlyStateShown(button, false));

    button->OnChangeUserClicked();
    AuthorizeGoogle* linker = AuthorizeGoogle::Instance();
    // The click is only noted here; the attempt starts within the next frame, so every test runs
    // one frame after clicking.
    EXPECT_FALSE(linker->InProgress()) << "acted before the end of the click's frame";
    runtime.RunFrames(1);
    EXPECT_TRUE(linker->InProgress());
    // The button subscribes to each event once per attempt. Both counts must drop to 0 afterwards,
    // or the next click would be answered twice.
    EXPECT_EQ(linker->OnCompleteEvent().Count(), 1u);
    EXPECT_EQ(linker->OnErrorEvent().Count(), 1u);
    ASSERT_TRUE(web.Drive([&] { return !linker->InProgress(); }));
    EXPECT_FALSE(Auth::IsGuest());
    EXPECT_TRUE(OnlyStateShown(button, true));
    EXPECT_EQ(linker->OnCompleteEvent().Count(), 0u) << "the button stays subscribed";
    EXPECT_EQ(linker->OnErrorEvent().Count(), 0u);
}

TEST_F(AccountLinkingControlsTest, AFailedLinkLeavesTheButtonAsItWas) {
    SignIn();
    // The platform refuses the sign-in, so the attempt ends through the error event and not
    // through completion.
    platform.games->authenticateSucceeds = false;
    GameUI::SocialPlatformConnectButton* button = MakeAccountButton();
    button->OnChangeUserClicked();
    runtime.RunFrames(1);
    AuthorizeGoogle* linker = AuthorizeGoogle::Instance();
    ASSERT_TRUE(web.Drive([&] { return !linker->InProgress(); }));
    EXPECT_TRUE(OnlyStateShown(button, false));
    EXPECT_TRUE(log.Contains("[GoogleConnectButton]"));
    // The failure path has to remove its subscription just as success does.
    EXPECT_EQ(linker->OnErrorEvent().Count(), 0u);
}

TEST_F(AccountLinkingControlsTest, ALinkedPlayerIsAskedToUnlinkAndCancellingChangesNothing) {
    SignIn();
    // Only the local flag is changed and nothing is linked at the backend; the button goes by the
    // flag alone.
    Auth::SetIsGuest(false);
    GameUI::SocialPlatformConnectButton* button = MakeAccountButton();
    EXPECT_TRUE(OnlyStateShown(button, true));
    button->OnChangeUserClicked();
    runtime.RunFrames(1);
    ASSERT_TRUE(Open(PopupType::DisconnectGoogleAccountPopup));
    EXPECT_EQ(menu.Popups()->BlurCount(), 1);

    ASSERT_NE(driver.Tap(kUnlink + "BtnClose"), nullptr);
    runtime.RunFrames(2);
    EXPECT_FALSE(Open(PopupType::DisconnectGoogleAccountPopup));
    EXPECT_FALSE(Auth::IsGuest());
    EXPECT_TRUE(restarts.empty());
    EXPECT_TRUE(OnlyStateShown(button, true));

    // Clicking again after a cancel shows that the button still works and that the popup can open
    // a second time.
    button->OnChangeUserClicked();
    runtime.RunFrames(1);
    ASSERT_NE(driver.Tap(kUnlink + "BtnConnect"), nullptr);
    runtime.RunFrames(2);
    EXPECT_FALSE(Open(PopupType::DisconnectGoogleAccountPopup));
    EXPECT_TRUE(Auth::IsGuest());
    // Exactly one restart was asked for, with the argument false.
    EXPECT_EQ(restarts, std::vector<bool>{false});
}

TEST_F(AccountLinkingControlsTest, DecliningTheSwitchForgetsTheDefaultAccountBeforeSigningOut) {
    LinkUntilTheSwitchOffer();
    EXPECT_EQ(menu.Popups()->BlurCount(), 0) << "the switch offer has no blur";
    ASSERT_NE(driver.Tap(kSwitch + "BtnClose"), nullptr);
    runtime.RunFrames(2);
    EXPECT_FALSE(Open(PopupType::ConnectGoogleSwitchAccountPopup));
    // The recorder keeps the order of the calls, so signing out first would fail here even though
    // both calls were made.
    EXPECT_EQ(platform.games->accountCalls,
              (std::vector<std::string>{"clearDefaultAccount", "signOut"}));
    // One completion came as the offer opened and a second one came from declining it.
    EXPECT_EQ(completed->count(), 2u);
    EXPECT_TRUE(restarts.empty());
}

TEST_F(AccountLinkingControlsTest, ConfirmingTheSwitchRestartsIntoTheOtherProfile) {
    LinkUntilTheSwitchOffer();
    ASSERT_NE(driver.Tap(kSwitch + "BtnConnect"), nullptr);
    runtime.RunFrames(2);
    EXPECT_EQ(restarts, std::vector<bool>{false});
    // Confirming keeps the default account, since the player goes on with the same games account.
    EXPECT_EQ(platform.games->defaultAccountClears, 0);
}

TEST_F(AccountLinkingControlsTest, ASwitchOfferClosedByTheSystemLetsTheNextAttemptWaitVisibly) {
    LinkUntilTheSwitchOffer();
    // Removes the popup without touching either of its buttons, so neither the confirm nor the
    // decline path runs.
    menu.Popups()->DestroyAllPopupsInAllLayers();
    runtime.RunFrames(1);
    EXPECT_FALSE(Open(PopupType::ConnectGoogleSwitchAccountPopup));
    // The wait flag must return even without an answer; otherwise the next attempt would run with
    // its wait popup still held back.
    EXPECT_TRUE(AuthorizeGoogle::Instance()->IsTimeToShowWaitPopup());
    EXPECT_EQ(completed->count(), 1u) << "no answer went back";
    EXPECT_TRUE(restarts.empty());
    EXPECT_TRUE(platform.games->accountCalls.empty());
}

TEST_F(AccountLinkingControlsTest, TheSwitchOfferNamesTheOtherProfile) {
    // The two handlers are left empty because this test reads only the texts and taps no button.
    GameUI::ConnectGoogleSwitchAccountPopup* popup =
        GameUI::ShowConnectGoogleSwitchAccountPopup("Rival", 17, {}, {});
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->_locParams->GetParameterValue("NAME"), "Rival");
    EXPECT_EQ(popup->_locParams->GetParameterValue("LVL"), "17");
    // The other profile's name is shown as written inside the offer's own text.
    engine::Localization::SetText("English", "Popups/txtSwitchAccountText",
                                  "[b]Switch[/b] to {[NAME]}?");
    popup = GameUI::ShowConnectGoogleSwitchAccountPopup("[ff0000]Rival[-]", 17, {}, {});
    ASSERT_NE(popup, nullptr);
    // Markup in the offer's own text is applied, so "[b]" disappears, while the brackets in the
    // name are shown literally and cannot colour the text.
    EXPECT_EQ(
        engine::ui::UITestDriver::ShownText(*popup->_descLoc->GetComponent<engine::ui::UILabel>()),
        "Switch to [ff0000]Rival[-]?");
}

TEST_F(AccountLinkingControlsTest, TheSignUpOfferSignsInOnlyAPlayerWhoIsStillAGuest) {
    struct Case {
        bool guest;
        const char* button;
        bool authorizes;
    };
    // The middle case is a player who was linked while the offer was open: the same button must
    // then do nothing but close.
    const Case cases[] = {
        {true, "BtnSignIn", true}, {false, "BtnSignIn", false}, {true, "BtnOk", false}};
    SignIn();
    for (const Case& c : cases) {
        Auth::SetIsGuest(c.guest);
        // Cleared for each case, because a configuration left from an earlier case would look like
        // a sign-in by this one.
        platform.games->configurations.clear();
        ASSERT_NE(menu.Popups()->ShowPopup(PopupType::SignUpForGooglePlayPopup), nullptr);
        ASSERT_NE(driver.Tap(kSignUp + c.button), nullptr) << c.button;
        runtime.RunFrames(2);
        EXPECT_FALSE(Open(PopupType::SignUpForGooglePlayPopup)) << c.button;
        EXPECT_EQ(!platform.games->configurations.empty(), c.authorizes) << c.guest << c.button;
        AuthorizeGoogle* linker = AuthorizeGoogle::Instance();
        // Lets a started attempt finish before the next case begins. The result is not checked,
        // since two of the cases start none and return at once.
        web.Drive([&] { return !linker->InProgress(); });
    }
    EXPECT_TRUE(log.Contains("Click OK"));
}

}  // namespace
