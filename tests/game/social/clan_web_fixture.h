#pragma once
// A signed-in client of the local backend for the clan web API's tests: the
// relays to the clan server and the game-logic server are recorded, the
// stock popups are there and the player is of level 10.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/store/store.h"
#include "backend/web_api/web_faults.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_test_driver.h"
#include "game/net/auth.h"
#include "game/profile/local_user.h"
#include "game/social/clan_server_relay.h"
#include "game/social/clans_ajax_manager.h"
#include "game/social/local_user_clan.h"
#include "game/ui/stock_popup_templates.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/web_client_driver.h"

namespace test {

// One relayed signed request.
struct Relay {
    Torva::Network::Netlink::Clan::OperationCode code;
    int32_t clanId;
    std::string req;
};

class ClanWebTest : public ::testing::Test {
protected:
    ClanWebTest() {
        GameUI::RegisterStockPopupTemplates();
        LocalUserClan::Install();  // as the program's set-up does
        LocalUser::SetLevel(10);
        ClanServerRelay::SendRequestSlot() = [this](Torva::Network::Netlink::Clan::OperationCode c,
                                                    int32_t id, const std::string& req) {
            relays.push_back({c, id, req});
        };
        ClanServerRelay::SendSetClanSlot() = [this](const std::string& sig) {
            gameLogic.push_back(sig);
        };
        bool signedIn = false;
        auto token = Auth::OnValid() += [&](const std::any&) { signedIn = true; };
        Auth::Check();
        EXPECT_TRUE(web.Drive([&] { return signedIn; }));
        Auth::OnValid() -= token;
        me = Auth::UserID();
        // The account as the web API's clan rules read it: the level set here
        // and a wallet that pays a clan's price.
        backend::Store& store = server.local.Api().State();
        backend::ProfileRecord profile = store.Profile(me);
        profile.level = 10;
        store.SetProfile(me, profile);
        backend::Wallet wallet = store.GetWallet(me);
        wallet.money += 100000;
        store.SetWallet(me, wallet);
    }

    backend::Clans& Clans() { return server.local.Api().Clans(); }
    backend::WebFaults& Faults() { return server.local.Api().Faults(); }
    // A clan of another player with the given access; this player is no member.
    int32_t OthersClan(int32_t access) { return Clans().Create(9, "Others", "OTH", access); }
    std::shared_ptr<ClanExtended> Load(int32_t clanId) {
        std::shared_ptr<ClanExtended> clan;
        bool done = false;
        ClansAjaxManager::Instance()->GetClanInfo(clanId, [&](auto c) {
            clan = std::move(c);
            done = true;
        });
        EXPECT_TRUE(web.Drive([&] { return done; }));
        return clan;
    }
    // Whether a shown label has the text, or a shown localised label the term.
    bool Shows(std::string_view text) const {
        if (driver.FindLabel(text))
            return true;
        for (auto* localize : engine::FindObjectsOfType<engine::ui::UILocalize>())
            if (localize->isActiveAndEnabled() && localize->term() == text)
                return true;
        return false;
    }

    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::LocalBackendFixture server;
    test::WebClientDriver web{runtime, server};
    engine::ui::UITestDriver driver{&runtime};
    std::vector<Relay> relays;
    std::vector<std::string> gameLogic;
    uint32_t me = 0;
};

}  // namespace test
