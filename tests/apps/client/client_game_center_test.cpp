// The iOS client's account section: the settings window's account button
// links the profile to the local games bridge's player through the local
// backend, which checks the identity signature; a profile that already owns
// the player is offered and switched to; an unlink restarts as a guest.

#include <gtest/gtest.h>

#include "engine/core/scenes.h"
#include "engine/platform/services.h"
#include "engine/settings/protected_settings.h"
#include "game/net/auth.h"
#include "game/net/auth_base.h"
#include "game/platform/account_linking_controls.h"
#include "game/profile/local_user.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace {

class ClientGameCenterTest : public test::ClientSetUpTest {
protected:
    // The program's clock is the system's; the backend checks signature
    // times against it.
    ClientGameCenterTest() : ClientSetUpTest(engine::Platform::iOS) {
        clock.SetUtcTicks(engine::SystemClock().UtcTicks());
    }

    uint32_t Me() const { return static_cast<uint32_t>(LocalUser::UserID()); }
    backend::Accounts& Accounts() { return server.local.Api().Account(); }
    static std::string GamesPlayer() {
        return engine::platform::Services::GameCenterBridge().PlayerId();
    }

    // The settings window's other tab, where the account button is.
    engine::GameObject* AccountButton() {
        player.Tap(Named("BtnSettings"));
        EXPECT_TRUE(Drive([&] { return Shown("TabOther"); })) << Errors();
        player.Tap(Named("TabOther"));
        EXPECT_TRUE(Drive([&] { return Shown("BtnAccount"); })) << Errors();
        return Named("BtnAccount");
    }

    // Taps a button of the named popup once it shows.
    void Answer(const char* popup, const char* button) {
        ASSERT_TRUE(Drive([&] { return Shown(popup); })) << Errors();
        engine::Transform* t = Named(popup)->transform()->Find(button);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(player.Tap(t->gameObject()), nullptr);
    }

    bool Restarted() {
        return Drive([&] { return engine::Scenes::ActiveSceneName() == "FirstLoadingMain"; });
    }
};

TEST_F(ClientGameCenterTest, AGuestLinksFromTheSettingsAndUnlinkingRestartsAsAGuest) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    ASSERT_TRUE(Auth::IsGuest());
    const uint32_t me = Me();
    engine::GameObject* button = AccountButton();
    ASSERT_NE(button, nullptr);
    auto* connect = button->GetComponent<GameUI::SocialPlatformConnectButton>();
    ASSERT_NE(connect, nullptr);
    EXPECT_TRUE(Shown(connect, "Disconnected"));
    player.Tap(button);
    ASSERT_TRUE(Drive([&] { return !Auth::IsGuest(); })) << Errors();
    ASSERT_FALSE(GamesPlayer().empty());
    EXPECT_EQ(Accounts().Find(me)->playerId, GamesPlayer());
    EXPECT_FALSE(Accounts().Find(me)->guest);
    EXPECT_TRUE(Drive([&] { return Shown(connect, "Connected"); }));
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Menu") << "a first link does not restart";
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.text.find("local-games-service:"), std::string::npos) << line.text;

    // Unlink: confirmed, the device is a guest without stored credentials,
    // the message shows and the game restarts.
    player.Tap(button);
    Answer("DisconnectGoogleAccountPopup", "BtnConnect");
    ASSERT_TRUE(Drive([&] {
        return Auth::IsGuest() && !engine::ProtectedSettings::HasKey(AuthBase::REG_TOKEN_KEY);
    })) << Errors();
    for (std::string_view key : {AuthBase::REG_UID_KEY, AuthBase::REG_PLAYER_ID_KEY})
        EXPECT_FALSE(engine::ProtectedSettings::HasKey(key)) << key;
    EXPECT_TRUE(log.Contains("Account unlinked"));
    ASSERT_TRUE(Restarted()) << Errors();
}

TEST_F(ClientGameCenterTest, TheProfileThatOwnsTheGamesPlayerIsOfferedAndSwitchedTo) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    const uint32_t me = Me();
    // Another profile owns the bridge's player (linked on another device).
    const auto owner = Accounts().Register({});
    ASSERT_TRUE(Accounts().LinkPlayerId(owner.account.userId, GamesPlayer()));
    player.Tap(AccountButton());
    Answer("ConnectGoogleSwitchAccountPopup", "BtnConnect");
    ASSERT_TRUE(Restarted()) << Errors();
    ASSERT_TRUE(Drive([&] {
        return engine::Scenes::ActiveSceneName() == "Menu" && Me() == owner.account.userId;
    })) << Errors();
    EXPECT_NE(Me(), me);
    EXPECT_EQ(Accounts().Find(me)->playerId, "") << "the guest profile stays unlinked";
}

}  // namespace
