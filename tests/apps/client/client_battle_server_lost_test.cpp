// A quick battle through the program's own set-up whose battle server dies
// under it: the player is told, goes back to the menu with nothing of the
// battle left, and the next quick battle finds another server.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/scenes.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_localize.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/game_hud.h"
#include "game/menu/home_window.h"
#include "game/net/realtime/connection_manager.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace {

using Code = ErrorInfo::CODE;

class ClientBattleServerLostTest : public test::ClientSetUpTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.started);
        // The program registers no map scenes yet: an empty one per map, the
        // roster builds the map's geometry from its data.
        for (const char* map : {"Bit_map_02", "CapeTown_02", "Desert", "Factory", "Harbour",
                                "OilPlant_02", "Snow", "Station", "TestRange"})
            engine::Scenes::Register(map, [] {});
    }

    std::string Errors() const {
        std::string text;
        for (const auto& line : log.Lines())
            if (line.level >= engine::LogLevel::Warning)
                text += line.text + "\n";
        return text;
    }

    // The battle button of the home window, as a player taps it.
    bool TapBattle() {
        auto* home = engine::FindObjectOfType<GameUI::HomeWindow>();
        if (!home)
            return false;
        for (auto* button : home->gameObject()->GetComponentsInChildren<engine::ui::UIButton>(true))
            if (button->gameObject()->name() == "BtnBattle")
                return player.Tap(button->gameObject()) == button->gameObject();
        return false;
    }

    // In a room with the local soldier alive in it; asks for a spawn once
    // the roster holds him.
    bool IntoBattle() {
        bool asked = false;
        return web.Drive(
            [&] {
                KXPlayerManager* roster = PlayerManager::Instance();
                BattleNetworkManager* hub = BattleNetworkManager::Instance();
                if (!roster || !hub || !roster->LocalPlayer())
                    return false;
                CombatPlayer* me = roster->LocalPlayer();
                if (me->IsDead() && !asked) {
                    asked = true;
                    hub->SendSpawnRequest(1);
                }
                return !me->IsDead();
            },
            std::chrono::seconds(90));
    }

    // The battle server the session plays on, by its index in the backend.
    std::optional<size_t> PlayingServer() {
        BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
        if (!battle || !battle->ServerConfig())
            return std::nullopt;
        const std::string port = ":" + std::to_string(battle->ServerConfig()->UdpPort);
        for (const auto& e : server.local.Endpoints())
            if (e.role == backend::ServerRole::Battle &&
                e.transport == engine::realtime::TransportKind::Udp && e.address.ends_with(port))
                return e.index;
        return std::nullopt;
    }

    // The shown error's OK, as the player taps it: back in the menu with
    // nothing of the battle left (roster, hub, HUD, room, session).
    void ConfirmIntoTheMenuWithNothingLeft() {
        GameUI::GameErrorPopup* popup = ShownError();
        ASSERT_NE(popup, nullptr);
        engine::Transform* ok = popup->transform()->Find("BtnOk");
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(player.Tap(ok->gameObject()), nullptr);
        ASSERT_TRUE(Drive([&] {
            auto* windows = engine::FindObjectOfType<GameUI::WindowsManager>();
            return engine::Scenes::ActiveSceneName() == "Menu" && windows &&
                   windows->ActiveWindow();
        })) << "scene "
            << engine::Scenes::ActiveSceneName() << "\n"
            << Errors();
        EXPECT_EQ(PlayerManager::Instance(), nullptr);
        EXPECT_EQ(BattleNetworkManager::Instance(), nullptr);
        EXPECT_EQ(GameHUD::Instance(), nullptr);
        BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
        ASSERT_NE(battle, nullptr);
        EXPECT_EQ(battle->CurrentRoom(), nullptr);
        EXPECT_EQ(battle->ListenerState(), ServerListenerState::Disconnected) << Errors();
    }

    // The error popups showing, by their title's term.
    static std::vector<std::string> ShownErrors() {
        std::vector<std::string> out;
        if (auto* popups = GameUI::PopupManager::InstanceIfExists())
            for (GameUI::PopupInfo* p : popups->Popups())
                if (auto* error = dynamic_cast<GameUI::GameErrorPopup*>(p))
                    if (error->gameObject()->activeInHierarchy() && error->_titleLocLabel)
                        out.push_back(error->_titleLocLabel->term());
        return out;
    }
    static GameUI::GameErrorPopup* ShownError() {
        if (auto* popups = GameUI::PopupManager::InstanceIfExists())
            for (GameUI::PopupInfo* p : popups->Popups())
                if (auto* error = dynamic_cast<GameUI::GameErrorPopup*>(p))
                    if (error->gameObject()->activeInHierarchy())
                        return error;
        return nullptr;
    }

    // Every error popup, shown or waiting its turn.
    static size_t ErrorPopups() {
        size_t n = 0;
        if (auto* popups = GameUI::PopupManager::InstanceIfExists())
            for (GameUI::PopupInfo* p : popups->Popups())
                n += dynamic_cast<GameUI::GameErrorPopup*>(p) ? 1 : 0;
        return n;
    }

    // Soldiers standing in the scene: pooled ones are put away inactive.
    static size_t ActiveSoldiers() { return engine::FindObjectsOfType<CombatPlayer>().size(); }
};

TEST_F(ClientBattleServerLostTest, ADeadBattleServerEndsInTheMenuAndTheNextQuickBattlePlays) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    ASSERT_TRUE(TapBattle());
    ASSERT_TRUE(IntoBattle()) << "scene " << engine::Scenes::ActiveSceneName() << "\n" << Errors();
    const std::optional<size_t> dead = PlayingServer();
    ASSERT_TRUE(dead.has_value());
    ASSERT_NE(GameHUD::Instance(), nullptr);
    ASSERT_GT(ActiveSoldiers(), 1u);

    ASSERT_TRUE(server.local.StopServer(backend::ServerRole::Battle, *dead));
    const std::string lost =
        "ErrorsInfoTitles/" +
        std::string(ErrorInfoHelper::GetLocalizationTerm(Code::SERVER_DISCONNECTED).value());
    ASSERT_TRUE(Drive([&] { return !ShownErrors().empty(); })) << Errors();
    EXPECT_EQ(ShownErrors(), std::vector<std::string>{lost});
    // Told once: nothing else waits to be shown after it.
    EXPECT_EQ(ErrorPopups(), 1u);
    EXPECT_TRUE(ConnectionManager::Instance()->QueuedErrors().empty());
    // The player confirms; the popup's action leaves the battle.
    ASSERT_NO_FATAL_FAILURE(ConfirmIntoTheMenuWithNothingLeft());
    // No second popup tells of it again.
    EXPECT_EQ(ActiveSoldiers(), 0u);
    EXPECT_TRUE(ShownErrors().empty());

    // The next quick battle finds a live server and plays.
    ASSERT_TRUE(Drive([&] { return TapBattle(); }));
    ASSERT_TRUE(IntoBattle()) << "scene " << engine::Scenes::ActiveSceneName() << "\n" << Errors();
    const std::optional<size_t> next = PlayingServer();
    ASSERT_TRUE(next.has_value());
    EXPECT_NE(*next, *dead);
    EXPECT_TRUE(ShownErrors().empty());
    EXPECT_GE(PlayerManager::Instance()->Players().size(), 2u) << "bots fill the new room";
}

// A battle server that falls silent without a word (nothing reaches it or
// comes from it any more) is noticed when the connection's time-out runs
// out: the player is told and the OK goes back to the menu.
TEST_F(ClientBattleServerLostTest, ASilentBattleServerIsNoticedAndTheOkGoesBackToTheMenu) {
    ASSERT_TRUE(ToIdleMenu()) << Errors();
    ASSERT_TRUE(TapBattle());
    ASSERT_TRUE(IntoBattle()) << "scene " << engine::Scenes::ActiveSceneName() << "\n" << Errors();
    const std::optional<size_t> silent = PlayingServer();
    ASSERT_TRUE(silent.has_value());
    std::vector<std::string> cut;
    for (const auto& e : server.local.Endpoints())
        if (e.role == backend::ServerRole::Battle && e.index == *silent)
            cut.push_back(e.address);
    ASSERT_FALSE(cut.empty());
    for (const std::string& address : cut)
        server.network->SetCut(address, true);

    // However long the time-out takes on a busy machine.
    ASSERT_TRUE(web.Drive([&] { return !ShownErrors().empty(); }, std::chrono::minutes(3)))
        << Errors();
    EXPECT_EQ(ErrorPopups(), 1u);
    ASSERT_NO_FATAL_FAILURE(ConfirmIntoTheMenuWithNothingLeft());
    for (const std::string& address : cut)
        server.network->SetCut(address, false);
}

}  // namespace
