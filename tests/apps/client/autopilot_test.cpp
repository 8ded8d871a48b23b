// The autopilot plays a deathmatch against the local battle server's bots
// with the program's own set-up: it walks through the HUD's joystick, its
// shots reach the server and are taken there, and the server's damage comes
// back from a bot it hit. The frames keep pace with the wall clock, as the
// program's do, since the battle server judges fire and respawns on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <glm/geometric.hpp>

#include "apps/client/autopilot.h"
#include "apps/client/client_app.h"
#include "apps/client/client_console.h"
#include "engine/core/scenes.h"
#include "engine/core/transform.h"
#include "engine/maps/map_data.h"
#include "engine/physics/map_colliders.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_test_driver.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_taunt.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/matchmaking/response_room.h"
#include "game/net/json_srv_item.h"
#include "game/ui/popup_manager.h"
#include "game/weapons/shooting/shot_controller.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/support/recording_client.h"

namespace {

namespace rt = engine::realtime;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

constexpr uint32_t kPlayer = 611;
constexpr int32_t kHost = 89;
constexpr const char* kRoom = "Amber Fox Kilo";

// With automatic fire on the crosshair fires once an enemy is under it;
// with it off the fire button shows and only a press on it fires.
class AutopilotTest : public test::GameLogicTest, public ::testing::WithParamInterface<bool> {
protected:
    AutopilotTest() : GameLogicTest(WithBots{}) {}

    void SetUp() override {
        ASSERT_TRUE(started);
        engine::Screen::SetResolution(1920, 1080, true);
        client::ClientOptions options;
        options.desktopNotifications = false;
        options.adSeconds = 0.0;
        client::InstallClient(options,
                              {local.BaseUrl(), local.PinnedKeyHex(), &local, local.BundlesUrl()});
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        ASSERT_TRUE(SignInAs(kPlayer));
        ASSERT_TRUE(ConnectHub());
        // The map's scene: its colliders from the map data the servers use.
        engine::Scenes::Register("Harbour", [] {
            std::shared_ptr<const engine::TextAsset> text =
                engine::Resources::LoadText("maps/Harbour/map");
            std::string error;
            auto map = text ? engine::maps::ReadMap(text->text(), "Harbour", &error) : std::nullopt;
            if (map)
                engine::BuildMapObjects(*map);
        });
    }
    void TearDown() override {
        if (host)
            host->peer.Disconnect();
    }

    std::string Endpoint() {
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::Battle && e.index == 0 &&
                e.transport == rt::TransportKind::Udp)
                return e.address;
        return {};
    }

    // Frames whose game time is the wall time since the last one (at most a
    // twentieth of a second), the servers served after each; false once `limit` of wall time has
    // passed.
    bool Play(const std::function<bool()>& done,
              std::chrono::seconds limit = std::chrono::seconds(120)) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + limit;
        auto last = Clock::now();
        while (!done()) {
            const auto now = Clock::now();
            if (now >= deadline)
                return false;
            const double dt = std::min(std::chrono::duration<double>(now - last).count(), 0.05);
            last = now;
            if (host)
                host->Service();
            runtime.Step(dt);
            local.Service();
            TapBattleButtonWhenOffered();
        }
        return true;
    }

    // The popups are the player's to answer: the respawn popup's battle
    // button, once it offers its click.
    void TapBattleButtonWhenOffered() {
        auto* popups = GameUI::PopupManager::InstanceIfExists();
        GameUI::PopupInfo* popup =
            popups ? popups->GetPopupIfItContained(PopupType::RespawnPopup) : nullptr;
        engine::Transform* button =
            popup ? popup->transform()->Find("BattleButton/BtnBattle") : nullptr;
        if (button && button->gameObject()->activeInHierarchy())
            player.Tap(button->gameObject());
    }

    // Another player makes a deathmatch on Harbour, the bots fill it, and
    // we join it through the battle connection.
    void JoinBotRoom() {
        local.Web().Sessions().Open(kHost, "host-key");
        host = std::make_unique<test::RecordingClient>(server.clock, server.network, kHost,
                                                       "host-key");
        ASSERT_TRUE(host->Connect(Endpoint()));
        ASSERT_TRUE(Play([&] { return host->Connected(); }));
        host->JoinLobby();
        ASSERT_TRUE(Play([&] { return host->answers.size() == 1; }));
        const rt::Table room{{uint8_t{3}, int16_t{5}},  {uint8_t{4}, int16_t{50}},
                             {uint8_t{5}, false},       {uint8_t{6}, int16_t{0}},
                             {uint8_t{7}, int16_t{0}},  {uint8_t{13}, int16_t{1}},
                             {uint8_t{8}, uint8_t{1}},  {uint8_t{9}, "Harbour"},
                             {uint8_t{10}, int16_t{8}}, {uint8_t{1}, std::string(kRoom)}};
        host->JoinRoom(kRoom, room);
        ASSERT_TRUE(Play([&] { return host->answers.size() == 2; }));
        ASSERT_EQ(host->answers.back().returnCode, 0);

        BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
        ASSERT_NE(battle, nullptr);
        const std::string address = Endpoint();
        const size_t colon = address.rfind(':');
        GameLogic::JSON::JSON_SrvItem item;
        item.i = 1;
        item.t = static_cast<int32_t>(ServerNetworkType::Battle);
        item.h = address.substr(0, colon);
        item.udp = std::stoi(address.substr(colon + 1));
        battle->Connect(std::make_shared<ServerConfig>(item, "eu", ServerNetworkType::Battle));
        ASSERT_TRUE(
            Play([&] { return battle->ListenerState() == ServerListenerState::JoinedToLobby; }));
        auto target = std::make_shared<ResponseRoom>();
        target->SetName(kRoom);
        target->SetMapSystemName("Harbour");
        target->RoomMode = RoomMode::Join;
        target->UserMax = 8;
        ASSERT_TRUE(battle->JoinRoom(target, false));
        ASSERT_TRUE(Play([&] {
            KXPlayerManager* roster = PlayerManager::Instance();
            return roster && roster->LocalPlayer() && roster->Players().size() >= 3;
        }));
        roster = PlayerManager::Instance();
    }

    engine::ui::UITestDriver player{&runtime};
    std::unique_ptr<test::RecordingClient> host;
    KXPlayerManager* roster = nullptr;
};

TEST_P(AutopilotTest, ItWalksShootsWithinTheServersRulesAndHurtsABot) {
    OptionsManager::SetEnableAutoshot(GetParam());
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    client::ClientConsole console(sink, false);
    client::Autopilot autopilot(console, 7);
    JoinBotRoom();
    ASSERT_NE(roster, nullptr);
    CombatPlayer* me = roster->LocalPlayer();
    // Nothing to play before the HUD is up.
    EXPECT_EQ(autopilot.counts().played, 0);

    ASSERT_TRUE(Play([&] { return !me->IsDead() && autopilot.counts().played > 0; }));
    const glm::vec3 start = me->transform()->position();
    int32_t damage = 0;
    const engine::Subscription hurt = roster->OnShotDamage.Subscribe(
        [&](int32_t amount, engine::Transform*, bool, PlayerHitZone) { damage += amount; });
    float walked = 0;
    const bool done = Play([&] {
        if (!me->IsDead())
            walked = std::max(walked, glm::distance(start, me->transform()->position()));
        return damage > 0 && walked > 10.0f;
    });
    EXPECT_TRUE(done) << "walked " << walked << ", damage " << damage << ", frames played "
                      << autopilot.counts().played << ", sighted " << autopilot.counts().sighted
                      << ", on target " << autopilot.counts().onTarget;
    EXPECT_GT(autopilot.counts().moving, 0);
    for (const auto& r : local.Battles().Refusals())
        if (r.userId == kPlayer && r.why != "respawn delay")
            ADD_FAILURE() << "refused " << int(r.code) << ": " << r.why;
    // The person watching is told once that the autopilot plays.
    std::rewind(sink);
    std::string said;
    for (int c = std::fgetc(sink); c != EOF; c = std::fgetc(sink))
        said.push_back(static_cast<char>(c));
    const std::string line = "autopilot: in play";
    const size_t first = said.find(line);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << said;
    std::fclose(sink);
}

// The HUD's grenade and taunt buttons, tapped where the player sees them,
// reach the server: the other player in the room hears our throw and our
// taunt.
using HudActionButtonsTest = AutopilotTest;

TEST_F(HudActionButtonsTest, TappingTheGrenadeAndTauntButtonsThrowsAndTauntsOnTheServer) {
    JoinBotRoom();
    ASSERT_NE(roster, nullptr);
    // The host asks for the game state, which puts him among those who hear
    // the room's events.
    host->Raise(84, std::nullopt);
    ASSERT_TRUE(Play([&] { return host->Count(84) == 1; }));
    CombatPlayer* me = roster->LocalPlayer();
    GameUI::HUDController* hud = nullptr;
    ASSERT_TRUE(Play([&] {
        GameUI::HUDManager* shown = GameUI::GameUIManager::Instance()->HUD();
        hud = shown ? shown->Controller() : nullptr;
        return hud && !me->IsDead() && GameHUD::Instance() &&
               GameHUD::Instance()->PlayerState() == GameHUD::GameState::Play &&
               hud->_grenadeBtnObj && hud->_grenadeBtnObj->activeInHierarchy() && hud->_taunt &&
               hud->_taunt->gameObject()->activeInHierarchy();
    }));
    ShotController* firing = ShotController::Instance();
    ASSERT_NE(firing, nullptr);
    // The server tells how hard each weapon's hits push him.
    EXPECT_GT(ShotController::PushPower(*me, WeaponType::MACHINE_GUN, false), 0.0f);
    const auto heard = [&](uint8_t code) {
        size_t n = 0;
        for (const auto& e : host->events)
            if (const int32_t* from = e.parameters.GetIf<int32_t>(uint8_t{254});
                e.code == code && from && *from == me->playerID)
                ++n;
        return n;
    };

    const auto refused = [&] {
        std::string out;
        for (const auto& r : local.Battles().Refusals())
            if (r.userId == kPlayer && r.why != "respawn delay")
                out += std::to_string(r.code) + ": " + r.why + "\n";
        return out;
    };

    ASSERT_TRUE(Play([&] { return firing->IsCanThrowGrenade(); }));
    EXPECT_EQ(player.Tap(hud->_grenadeBtnObj.Get()), hud->_grenadeBtnObj.Get());
    EXPECT_TRUE(firing->IsThrowingGrenade());
    ASSERT_TRUE(Play([&] { return heard(60) == 1; }, std::chrono::seconds(20))) << refused();
    ASSERT_TRUE(Play([&] { return !firing->IsThrowingGrenade(); }));

    // The taunt waits for its cooldown, as its button shows.
    engine::ui::UIButton* button = hud->_taunt->_tauntBtn.Get();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(Play([&] { return !me->IsDead() && button->isEnabled(); }));
    engine::GameObject* taunt = hud->_taunt->gameObject();
    EXPECT_EQ(player.Tap(taunt), taunt);
    EXPECT_TRUE(firing->IsTauntPlaying());
    // The taunt is an animation event that names its taunt.
    const auto taunted = [&] {
        for (const auto& e : host->events)
            if (const int32_t* from = e.parameters.GetIf<int32_t>(uint8_t{254});
                e.code == 77 && from && *from == me->playerID)
                if (const rt::Table* t = e.parameters.GetIf<rt::Table>(uint8_t{245});
                    t && t->GetIf<int32_t>(uint8_t{55}))
                    return true;
        return false;
    };
    ASSERT_TRUE(Play(taunted, std::chrono::seconds(20))) << refused();
    EXPECT_EQ(refused(), "");
}

INSTANTIATE_TEST_SUITE_P(Fire, AutopilotTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Automatic" : "ByTheFireButton";
                         });

}  // namespace
