#pragma once
// The clan road against the local backend: the player signed in with a
// chosen id and the clan session on the connection hub, the backend's clan
// server on the loopback network serviced after each frame, and other
// players as RemoteClanPlayer (tests/support/remote_clan_player.h).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/http/transfer.h"
#include "engine/realtime/peer.h"
#include "game/profile/local_user.h"
#include "game/social/clan_membership.h"
#include "game/social/clan_network_manager.h"
#include "game/social/clan_start_up_step.h"
#include "game/social/clans_ajax_manager.h"
#include "game/social/local_user_clan.h"
#include "game/ui/stock_popup_templates.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/support/poll_transfers.h"
#include "tests/support/remote_clan_player.h"

namespace test {

class ClanSessionTest : public GameLogicTest {
protected:
    static constexpr uint32_t kMe = 5001;

    ClanSessionTest() : GameLogicTest(1) {
        GameUI::RegisterStockPopupTemplates();
        LocalUserClan::Install();  // as the program's set-up does
        ClanNetworkManager::RegisterWithHub();
        LocalUser::SetLevel(10);
        EXPECT_TRUE(SignInAs(kMe));
    }

    ClanNetworkManager* Session() { return ClanNetworkManager::Instance(); }
    backend::Clans& Clans() { return local.Api().Clans(); }
    // Frames, with the remote players' connections serviced too.
    bool DriveAll(const std::function<bool()>& done) {
        return Drive([&] {
            for (RemoteClanPlayer* r : remotes)
                r->Service();
            return done();
        });
    }
    // The player's clan as the start-up clan step loads it.
    void LoadClan(int32_t clanId) {
        GameLogic::JSON::JSON_Clan summary;
        summary.cid = clanId;
        ClanMembership::SetClan(std::make_shared<ClanExtended>(summary), false);
        bool done = false;
        ClanStartUpStep::Run([&] { done = true; });
        ASSERT_TRUE(Drive([&] { return done; }));
        ASSERT_TRUE(ClanMembership::Clan());
    }
    // The first menu start: the hub connects; the session joins its clan's room.
    void ConnectInClan(int32_t clanId) {
        ConnectionManager::Instance()->Restart();
        ASSERT_TRUE(DriveAll(
            [&] { return Session()->Connected() && local.Clan().Room(clanId).contains(kMe); }));
    }
    // A remote member connected to the clan server and in the clan's room.
    void EnterRoom(RemoteClanPlayer& remote, int32_t clanId) {
        remote.ConnectToClanServer();
        ASSERT_TRUE(DriveAll([&] { return remote.Connected(); }));
        remote.Relay(255, clanId, remote.Clan("reqjoin", "&cid=" + std::to_string(clanId)));
        ASSERT_TRUE(DriveAll([&] { return local.Clan().Room(clanId).contains(remote.id); }));
        // In the menu, as every client reports after its join.
        remote.ChangeState(0, 0);
    }

    std::vector<RemoteClanPlayer*> remotes;
};

}  // namespace test
