// Against the local battle server: the player joins a team room another
// player hosts, chooses a side in the team popup, presses the battle button,
// is spawned by the server, is shot dead by the host and comes back through
// the death popup's battle button. Only the server's events and the
// player's taps move the flow. The HUD's item buttons place mines and
// turrets the host hears of and detonate remote mines; its chat and the
// results popup's carry lines both ways.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "backend/battle/room_modes.h"
#include "engine/core/scenes.h"
#include "engine/core/transform.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_test_driver.h"
#include "game/battle/battle_chat.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/battle_server_connection_controller.h"
#include "game/battle/combat_player.h"
#include "game/battle/network_transform.h"
#include "game/battle/player_manager.h"
#include "game/battle/shot.h"
#include "game/battle/zombie_mode_config.h"
#include "game/battle_ui/battle_chat_view.h"
#include "game/battle_ui/battle_flow_popups.h"
#include "game/battle_ui/battle_results_panels.h"
#include "game/battle_ui/battle_ui_services.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/hud_item_buttons.h"
#include "game/battle_ui/hud_manager.h"
#include "game/foundation/configuration.h"
#include "game/foundation/pool_wrapper.h"
#include "game/fx/fx_services.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/matchmaking/response_room.h"
#include "game/net/json_srv_item.h"
#include "game/profile/local_user.h"
#include "game/weapons/weapons_services.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/support/recording_client.h"

namespace {

namespace rt = engine::realtime;
using State = GameHUD::GameState;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;

// These are account ids, not the numbers players carry inside the room. The roster finds players
// by them through GetPlayerByAuthID and the round's rewards are keyed by them, while shots and the
// room snapshot use CombatPlayer::playerID. Mixing the two kinds makes a lookup come back empty.
constexpr uint32_t kPlayer = 501;
constexpr int32_t kHost = 77;
// The host creates the room under this name and the player joins by it, so both sides must use the
// same constant.
constexpr const char* kRoom = "Grey Wolf Sigma";

// Two clients share one local battle server: the game's own, worked through its popups and HUD by
// the UI driver, and the host, a bare client that raises events by code and records what it hears.
// The helpers build on one another: HostTeamRoom comes first, then JoinAsPlayer, then
// SpawnedInBlue or the popup steps by hand. HostShootsUntilDead further needs both players spawned
// and the snapshot received.
class BattleRoundTripTest : public test::GameLogicTest {
protected:
    engine::ui::UITestDriver player{&runtime};
    std::unique_ptr<test::RecordingClient> host;
    // Data of the latest game state event, written by the handler JoinAsPlayer subscribes. It
    // stays empty until that event arrives, and HostWeapon then finds nothing.
    rt::Table snapshot;
    // Kept as a member because the handler has to go on listening after JoinAsPlayer returns, when
    // the game state may still be on its way.
    engine::Subscription incoming;

    void SetUp() override {
        // A fatal failure here skips the test body but not TearDown, which is why TearDown allows
        // for a host that was not created.
        ASSERT_TRUE(started);
        engine::Screen::SetResolution(1920, 1080, true);
        BattleServerConnectionController::Install();
        BattleUiServices::Install();
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        MyRoomSetting::SetZombieModeConfigReader(ZombieModeConfig::Read);
        ASSERT_TRUE(SignInAs(kPlayer));
        ASSERT_TRUE(ConnectHub());
        // The scene is registered with an empty builder, since these tests need the map's name and
        // not its contents. The name must match the one in the host's room table and in
        // JoinAsPlayer.
        engine::Scenes::Register("Harbour", [] {});
    }
    void TearDown() override {
        if (host)
            host->peer.Disconnect();
    }

    // Finds the UDP address of the battle server with index 0, or an empty string when none is
    // listed. Both clients take their address from here, so they meet on the same server.
    std::string Endpoint() {
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::Battle && e.index == 0 &&
                e.transport == rt::TransportKind::Udp)
                return e.address;
        return {};
    }
    std::shared_ptr<ServerConfig> Server() {
        const std::string address = Endpoint();
        // Splits at the last colon: "host:5055" has it at position 4, which gives the host "host"
        // and the port 5055.
        const size_t colon = address.rfind(':');
        GameLogic::JSON::JSON_SrvItem item;
        item.i = 1;
        item.t = static_cast<int32_t>(ServerNetworkType::Battle);
        item.h = address.substr(0, colon);
        item.udp = std::stoi(address.substr(colon + 1));
        return std::make_shared<ServerConfig>(item, "eu", ServerNetworkType::Battle);
    }
    // Drives the game until the condition holds and returns Drive's verdict. The host is serviced
    // before the condition is checked, so both clients move in the same loop; a plain Drive would
    // leave the host's traffic standing. The condition runs once per step and may act as well as
    // look, which HostShootsUntilDead relies on.
    bool Until(const std::function<bool()>& done) {
        return Drive([&] {
            if (host)
                host->Service();
            return done();
        });
    }

    // The host creates a team-deathmatch room and listens to the battle.
    void HostTeamRoom(int16_t fragLimit = 30) {
        // The session is opened with the same id and key the client presents below, so this has to
        // come before Connect.
        local.Web().Sessions().Open(kHost, "host-key");
        host = std::make_unique<test::RecordingClient>(server.clock, server.network, kHost,
                                                       "host-key");
        ASSERT_TRUE(host->Connect(Endpoint()));
        ASSERT_TRUE(Until([&] { return host->Connected(); }));
        host->JoinLobby();
        // Answers pile up in one list: the lobby's is the first and the room's the second. The
        // waits therefore look for a size of 1 here and of 2 after JoinRoom.
        ASSERT_TRUE(Until([&] { return host->answers.size() == 1; }));
        // Key 4 takes the frag limit, key 9 the map and key 1 the room's name again. The casts fix
        // the type of each key and number in the table, so keep them when changing a value.
        const rt::Table room{{uint8_t{3}, int16_t{5}},  {uint8_t{4}, fragLimit},
                             {uint8_t{5}, false},       {uint8_t{6}, int16_t{0}},
                             {uint8_t{7}, int16_t{0}},  {uint8_t{13}, int16_t{1}},
                             {uint8_t{8}, uint8_t{2}},  {uint8_t{9}, "Harbour"},
                             {uint8_t{10}, int16_t{8}}, {uint8_t{1}, std::string(kRoom)}};
        host->JoinRoom(kRoom, room);
        ASSERT_TRUE(Until([&] { return host->answers.size() == 2; }));
        // An answer also comes for a refusal, so its arrival proves nothing until the return code
        // is checked.
        ASSERT_EQ(host->answers.back().returnCode, 0);
        host->Raise(84, std::nullopt);
        ASSERT_TRUE(Until([&] { return host->Count(84) == 1; }));
    }

    // Takes the game's own way in: connect, wait for the lobby, join, then wait for the network
    // manager to appear. RoomMode::Join enters a room that already exists, so HostTeamRoom must
    // have finished.
    void JoinAsPlayer() {
        BattleServerConnectionController* battle = BattleServerConnectionController::Instance();
        battle->Connect(Server());
        ASSERT_TRUE(
            Until([&] { return battle->ListenerState() == ServerListenerState::JoinedToLobby; }));
        auto room = std::make_shared<ResponseRoom>();
        room->SetName(kRoom);
        room->SetMapSystemName("Harbour");
        room->RoomMode = RoomMode::Join;
        room->UserMax = 16;
        ASSERT_TRUE(battle->JoinRoom(room, false));
        ASSERT_TRUE(Until([&] { return BattleNetworkManager::Instance() != nullptr; }));
        // Subscribed as soon as the manager exists, so that the game state is caught when it
        // arrives. Nothing here waits for it; callers wait for what follows from it, such as the
        // team popup.
        incoming = BattleNetworkManager::Instance()->OnIncomingEvent.Subscribe(
            [this](ZarvoEventCode code, int32_t, const rt::Table& data) {
                if (code == ZarvoEventCode::GameStateRequest)
                    snapshot = data;
            });
    }

    // Gives null both when there is no popup manager yet and when the popup is not up, so it can
    // be polled from the moment of joining.
    GameUI::PopupInfo* Popup(PopupType type) {
        auto* popups = GameUI::PopupManager::InstanceIfExists();
        return popups ? popups->GetPopupIfItContained(type) : nullptr;
    }
    // Waits for the respawn popup's battle button to offer its click; taps it.
    bool TapBattleButton() {
        // Set inside the condition and read after it. The popup is looked up afresh at each step
        // because it may not exist yet or may be replaced while we wait.
        engine::GameObject* button = nullptr;
        if (!Until([&] {
                GameUI::PopupInfo* popup = Popup(PopupType::RespawnPopup);
                engine::Transform* plain =
                    popup ? popup->transform()->Find("BattleButton/BtnBattle") : nullptr;
                // Finding the button is not enough: it may be hidden itself or sit under a hidden
                // parent. It goes back to null whenever it is not showing, so no stale pointer is
                // tapped.
                button = plain && plain->gameObject()->activeInHierarchy() ? plain->gameObject()
                                                                           : nullptr;
                return button != nullptr;
            }))
            return false;
        // Tap returns the object that took it, so a tap that lands on something else counts as a
        // failure.
        return player.Tap(button) == button;
    }

    // The shots of that kind and mode the host heard from a player.
    std::vector<Shot> HeardFrom(int32_t actor, WeaponType type, LaunchModes mode) const {
        // Goes through the host's whole event record, oldest first, so results add up over a test:
        // after a second mine the list holds two. Key 254 names the sender by its playerID and key
        // 245 holds the shot. Events that lack either, or do not parse as a shot, are passed over.
        std::vector<Shot> shots;
        for (const auto& e : host->events)
            if (e.code == 97)
                if (const int32_t* from = e.parameters.GetIf<int32_t>(uint8_t{254});
                    from && *from == actor)
                    if (const rt::Table* data = e.parameters.GetIf<rt::Table>(uint8_t{245}))
                        if (std::optional<Shot> shot = Shot::FromHashtable(*data);
                            shot && shot->LaunchMode() == mode && shot->GetWeaponType() == type)
                            shots.push_back(*shot);
        return shots;
    }
    // In the host's blue-against-red room, spawned.
    CombatPlayer* SpawnedInBlue() {
        // EXPECT and not ASSERT, because a fatal assertion needs a void function. A step that
        // fails ends in a null return instead, which callers must check.
        EXPECT_TRUE(Until([&] { return Popup(PopupType::SwitchTeamPopup) != nullptr; }));
        GameUI::PopupInfo* choice = Popup(PopupType::SwitchTeamPopup);
        engine::Transform* blue = choice ? choice->transform()->Find("BtnBlue") : nullptr;
        // The order of the conditions is the order of the steps: the side is chosen first, and the
        // battle button is sought only if that tap landed.
        if (!blue || player.Tap(blue->gameObject()) != blue->gameObject() || !TapBattleButton())
            return nullptr;
        CombatPlayer* me = PlayerManager::Instance()->LocalPlayer();
        return Until([&] { return !me->IsDead(); }) ? me : nullptr;
    }

    // The host's first weapon, from the room's snapshot.
    std::optional<uint8_t> HostWeapon(int32_t hostActor) {
        // Walks down the nested tables: 99 holds the actors, then come the host's own number, 96,
        // 94, weapon slot 0 and its type under 98. A missing level turns the rest of the walk into
        // null, and the result is empty instead of a crash.
        const rt::Table* actors = snapshot.GetIf<rt::Table>(uint8_t{99});
        const rt::Table* data = actors ? actors->GetIf<rt::Table>(hostActor) : nullptr;
        const rt::Table* info = data ? data->GetIf<rt::Table>(uint8_t{96}) : nullptr;
        const rt::Table* weapons = info ? info->GetIf<rt::Table>(uint8_t{94}) : nullptr;
        const rt::Table* first = weapons ? weapons->GetIf<rt::Table>(int32_t{0}) : nullptr;
        const rt::Value* type = first ? first->Find(uint8_t{98}) : nullptr;
        if (!type)
            return std::nullopt;
        // ToNumber reads the type whatever its stored width; it is narrowed to a byte because the
        // shot and the reload request below both carry it as one.
        return static_cast<uint8_t>(type->ToNumber<int32_t>());
    }

    // The host stands beside the local player and fires until the server
    // says the player died; refused shots are sent again once allowed.
    bool HostShootsUntilDead(CombatPlayer* me, int32_t hostActor) {
        const std::optional<uint8_t> weapon = HostWeapon(hostActor);
        if (!weapon) {
            ADD_FAILURE() << "no weapon of the host in " << snapshot.ToString();
            return false;
        }
        // The host is put 0.3 along x from the player, which agrees with the direction {-1, 0, 0}
        // of the shots below: from the host's side towards the player.
        NetworkTransform beside;
        beside.position = me->transform()->position() + glm::vec3(0.3f, 0, 0);
        beside.speed = {0, 270, 0};
        beside.timeStamp = TimeManager::Instance()->NetworkTime();
        host->Raise(99, rt::Value(beside.ToHashtable(false)), false);
        // The server's list of refusals covers the whole test, so only growth past this size
        // counts as an answer to our shot.
        size_t refusals = local.Battles().Refusals().size();
        size_t hits = 0;
        bool pending = false;
        std::string otherRefusal;
        // The condition works as a small state machine with at most one shot awaiting its answer.
        // A step either sees the death, settles the pending shot, or fires the next one. With 2
        // refusals on record, a refused shot makes 3; the mark moves to 3, pending clears, and the
        // next step fires again.
        const bool dead = Until([&] {
            if (me->IsDead())
                return true;
            if (pending) {
                // An accepted shot comes back to the host as event 97 and a refused one lengthens
                // the refusal list. While neither has happened the step just waits.
                if (host->Count(97) > hits) {
                    pending = false;
                } else if (local.Battles().Refusals().size() > refusals) {
                    const std::string why = local.Battles().Refusals().back().why;
                    refusals = local.Battles().Refusals().size();
                    pending = false;
                    // An empty magazine calls for a reload before the next try, and a shot that
                    // came too fast is simply repeated. Another reason would not pass by
                    // repeating, so it is kept and ends the wait at once.
                    if (why == "empty magazine")
                        host->Raise(96, rt::Value(rt::Table{{uint8_t{89}, *weapon}}));
                    else if (why != "faster than the weapon fires")
                        otherRefusal = why;
                }
                return !otherRefusal.empty();
            }
            // Built anew for each try, so the shot starts from where the player stands at that
            // moment.
            Shot record(me->transform()->position(), {-1, 0, 0}, *weapon);
            ShotTarget target;
            target.TargetID = me->playerID;
            target.TargetType = ShotTargetType::PLAYER;
            target.ItemTimeStamp = -1;
            record.AddTarget(target);
            // Counted before the shot is raised; counted afterwards, its own echo could slip into
            // the mark and the shot would look unanswered.
            hits = host->Count(97);
            host->Raise(97, rt::Value(record.ToHashtable()));
            pending = true;
            return false;
        });
        // The wait also ends with true on an unexpected refusal, so its result alone does not
        // prove a death.
        EXPECT_TRUE(otherRefusal.empty()) << otherRefusal;
        return dead && otherRefusal.empty();
    }
};

TEST_F(BattleRoundTripTest, APlayerChoosesATeamSpawnsDiesAndRespawnsThroughThePopups) {
    HostTeamRoom();
    JoinAsPlayer();
    // The room's state arrived: the team choice stands over the battle.
    ASSERT_TRUE(Until([&] { return Popup(PopupType::SwitchTeamPopup) != nullptr; }));
    GameUI::GameUIManager* root = GameUI::GameUIManager::Instance();
    GameHUD* hud = GameHUD::Instance();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(Popup(PopupType::EnterBattlePopup), nullptr);
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* me = roster->LocalPlayer();
    ASSERT_NE(me, nullptr);
    // A player who has joined but not spawned counts as dead, which is why the spawns below are
    // awaited as the end of IsDead.
    EXPECT_TRUE(me->IsDead());

    engine::Transform* blue = Popup(PopupType::SwitchTeamPopup)->transform()->Find("BtnBlue");
    ASSERT_NE(blue, nullptr);
    ASSERT_EQ(player.Tap(blue->gameObject()), blue->gameObject());
    ASSERT_TRUE(Until([&] { return Popup(PopupType::RespawnPopup) != nullptr; }));
    EXPECT_EQ(me->Team(), 2);

    // The battle button asks; the server spawns the player in its team.
    const size_t spawnsBefore = host->Count(100);
    ASSERT_TRUE(TapBattleButton());
    ASSERT_TRUE(Until([&] { return !me->IsDead(); }));
    EXPECT_EQ(hud->PlayerState(), State::Play);
    ASSERT_TRUE(Until([&] { return host->Count(100) > spawnsBefore; }));
    const rt::Table* spawned = host->LastData(100);
    ASSERT_NE(spawned, nullptr);
    // Key 239 carries the team: 2 is the blue side the player chose, and the host spawns below
    // with 1 to stand against it.
    EXPECT_EQ(*spawned->GetIf<int16_t>(uint8_t{239}), 2);
    EXPECT_TRUE(root->HUD()->HudObject()->activeSelf());
    EXPECT_FALSE(root->IsControllsBlocked());

    // The host spawns on the other side and shoots the player dead.
    CombatPlayer* other = roster->GetPlayerByAuthID(kHost);
    ASSERT_NE(other, nullptr);
    host->Raise(100, rt::Value(rt::Table{{uint8_t{239}, int16_t{1}}}));
    ASSERT_TRUE(Until([&] { return !other->IsDead(); }));
    ASSERT_TRUE(HostShootsUntilDead(me, other->playerID));
    // Read after the client has learned of the death, so it is no earlier than the server's own
    // moment of death. A full delay counted from here covers the server's delay too.
    const int64_t diedAt = server.clock.MonotonicNanos();
    ASSERT_NE(Popup(PopupType::RespawnPopup), nullptr);
    // The same popup type serves the first spawn and the return after a death, so its state has to
    // tell them apart.
    EXPECT_EQ(dynamic_cast<GameUI::RespawnPopup*>(Popup(PopupType::RespawnPopup))->PopupViewState(),
              GameUI::RespawnPopup::State::Death);
    EXPECT_FALSE(root->HUD()->HudObject()->activeSelf());
    EXPECT_TRUE(root->IsControllsBlocked());

    // The server counts its respawn delay on its own clock, the wall's, which
    // the test's frame clock outruns: the popup's button is pressed once the
    // server's delay since the death has passed there too.
    const int64_t delayNanos = int64_t{Configuration::RespawnDelay()} * 1'000'000'000;
    ASSERT_GT(delayNanos, 0);
    ASSERT_TRUE(Until([&] { return server.clock.MonotonicNanos() - diedAt > delayNanos; }));
    // Back through the death popup once its countdown ended.
    ASSERT_TRUE(TapBattleButton());
    // Kept in a variable so that the server's refusals are reported before the assertion ends the
    // test. They are filtered by user because the host's shots may rightly have been refused on
    // the way.
    const bool back = Until([&] { return !me->IsDead(); });
    for (const auto& r : local.Battles().Refusals())
        if (r.userId == kPlayer)
            ADD_FAILURE() << "refused " << int(r.code) << ": " << r.why;
    ASSERT_TRUE(back) << "state " << static_cast<int>(hud->PlayerState()) << " clicked "
                      << hud->IsSpawnButtonClicked;
    EXPECT_EQ(hud->PlayerState(), State::Play);
    EXPECT_EQ(me->Team(), 2);
    EXPECT_TRUE(root->HUD()->HudObject()->activeSelf());
}

TEST_F(BattleRoundTripTest, ARoundEndsOnTheResultsPopupWithThePlayersGains) {
    // The profile's load names the local user before any battle; this test
    // signs in without loading it.
    LocalUser::SetUserID(static_cast<int32_t>(kPlayer));
    // A frag limit of one: the host's first kill ends the round.
    HostTeamRoom(1);
    JoinAsPlayer();
    // Keeps the server's own end-of-round data, so that the popup's figures can be compared with
    // what was sent and not with numbers fixed in the test.
    std::optional<rt::Table> over;
    engine::Subscription overSub = BattleNetworkManager::Instance()->OnIncomingEvent.Subscribe(
        [&over](ZarvoEventCode code, int32_t, const rt::Table& data) {
            if (code == ZarvoEventCode::TimeOver)
                over = data;
        });
    ASSERT_TRUE(Until([&] { return Popup(PopupType::SwitchTeamPopup) != nullptr; }));
    engine::Transform* blue = Popup(PopupType::SwitchTeamPopup)->transform()->Find("BtnBlue");
    ASSERT_NE(blue, nullptr);
    ASSERT_EQ(player.Tap(blue->gameObject()), blue->gameObject());
    ASSERT_TRUE(TapBattleButton());
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* me = roster->LocalPlayer();
    ASSERT_TRUE(Until([&] { return !me->IsDead(); }));
    CombatPlayer* other = roster->GetPlayerByAuthID(kHost);
    ASSERT_NE(other, nullptr);
    host->Raise(100, rt::Value(rt::Table{{uint8_t{239}, int16_t{1}}}));
    ASSERT_TRUE(Until([&] { return !other->IsDead(); }));
    ASSERT_TRUE(HostShootsUntilDead(me, other->playerID));

    // The server ends the round; its results popup stands over the battle.
    GameUI::BattleResultsPopup* results = nullptr;
    // The popup can be up before its tabs are, so the wait is for both; the checks below reach
    // into the tabs.
    ASSERT_TRUE(Until([&] {
        results = dynamic_cast<GameUI::BattleResultsPopup*>(Popup(PopupType::BattleResultsPopup));
        return results && results->Tabs() != nullptr;
    }));
    ASSERT_TRUE(over.has_value());
    EXPECT_EQ(GameHUD::Instance()->PlayerState(), State::TimeOver);
    EXPECT_EQ(results->FillType(), GameUI::BattleResultsPopupFillType::Full);
    // The red host's kill won the round for red.
    EXPECT_EQ(results->_resultLabel->term(), "Battlescreens/txtDefeat");

    // The popup shows what the server said the player earned.
    const rt::Table* rewards = over->GetIf<rt::Table>(uint8_t{103});
    ASSERT_NE(rewards, nullptr) << over->ToString();
    const rt::Table* mine = rewards->GetIf<rt::Table>(static_cast<int32_t>(kPlayer));
    ASSERT_NE(mine, nullptr) << rewards->ToString();
    // The experience arrives as a float and is cut to a whole number for the comparison: 12.7
    // would have to show as "12".
    const auto exp = static_cast<int32_t>(mine->At(uint8_t{64}).ToNumber<float>());
    const int32_t bank = mine->At(uint8_t{89}).ToNumber<int32_t>();
    const rt::ByteArray* kinds = mine->GetIf<rt::ByteArray>(uint8_t{90});
    ASSERT_NE(kinds, nullptr);
    ASSERT_GT(exp, 0);
    const auto text = [&](const char* path) {
        engine::Transform* t = results->transform()->Find(path);
        auto* label = t ? t->gameObject()->GetComponent<engine::ui::UILabel>() : nullptr;
        return label ? label->text() : std::string("<none>");
    };
    EXPECT_EQ(text("Tabs/ResultTab/Content/PremiumPanel/Exp"), std::to_string(exp));
    EXPECT_EQ(text("Tabs/ResultTab/Content/PremiumPanel/Money"), std::to_string(bank));
    auto* medals = results->_progressTab->_medalPanel->_medalAchievedCount.Get();
    // The server's list may name a kind more than once, while the label counts different kinds.
    // {3, 7, 3} sorts to {3, 3, 7} and shrinks to {3, 7}, so "2" is expected. The sort is needed
    // because std::unique drops only neighbouring repeats.
    std::vector<uint8_t> distinct(kinds->begin(), kinds->end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(medals->GetParameterValue("value"), std::to_string(distinct.size()));
    // The lists: the player in blue, the host in red.
    const auto& blueRows = results->_scoresTab->Rows(ScoreTeam::TeamColor::Blue);
    const auto& redRows = results->_scoresTab->Rows(ScoreTeam::TeamColor::Red);
    ASSERT_EQ(blueRows.size(), 1u);
    ASSERT_EQ(redRows.size(), 1u);
    // A results row identifies its player by account id, unlike CombatPlayer::playerID.
    EXPECT_EQ(blueRows[0]->PlayerID(), static_cast<int32_t>(kPlayer));
    EXPECT_EQ(blueRows[0]->_deathsLabel->text(), "1");
    EXPECT_EQ(redRows[0]->PlayerID(), kHost);
    EXPECT_EQ(redRows[0]->_killsLabel->text(), "1");

    // The popup's chat button: a line over the results reaches the host.
    engine::Transform* chatBtn = results->transform()->Find("ChatBtn");
    ASSERT_NE(chatBtn, nullptr);
    ASSERT_EQ(player.Tap(chatBtn->gameObject()), chatBtn->gameObject());
    auto* chat = results->transform()
                     ->Find("BattleChat")
                     ->gameObject()
                     ->GetComponent<GameUI::HUD::BattleChatView>();
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(chat->_input->gameObject()->activeInHierarchy());
    chat->_input->SetValue("gg");
    chat->_input->Submit();
    ASSERT_TRUE(Until([&] {
        const rt::Table* line = host->LastData(155);
        const std::string* text = line ? line->GetIf<std::string>(uint8_t{77}) : nullptr;
        return text && *text == "gg";
    }));
}

TEST_F(BattleRoundTripTest, MinesAndTurretsPlacedFromTheHudReachTheOtherPlayer) {
    WeaponsServices::Install();
    HostTeamRoom();
    JoinAsPlayer();
    FxServices::CreateEffectManager();
    CombatPlayer* me = SpawnedInBlue();
    ASSERT_NE(me, nullptr);

    engine::Transform* hud = GameUI::GameUIManager::Instance()->HUD()->HudObject()->transform();
    engine::Transform* mineBtn = hud->Find("MineBtn/PlaceBtn");
    engine::Transform* turretBtn = hud->Find("TurretBtn/PlaceBtn");
    ASSERT_NE(mineBtn, nullptr);
    ASSERT_NE(turretBtn, nullptr);
    // The component sits on MineBtn itself, while the tap goes to its child PlaceBtn.
    auto* mines =
        hud->Find("MineBtn")->gameObject()->GetComponent<GameUI::HUD::HUDItemPlaceButton>();
    ASSERT_NE(mines, nullptr);
    auto left = [&] { return mines->_countLabel->text(); };
    // Mines and turrets draw on one allowance of 4: the first mine leaves 3, and the turret and
    // two more mines bring it to 0. The label fills some time after the spawn, hence the wait.
    ASSERT_TRUE(Until([&] { return left() == "4"; }));

    auto heard = [&](WeaponType type) {
        return HeardFrom(me->playerID, type, LaunchModes::LAUNCH);
    };
    const size_t refusals = local.Battles().Refusals().size();
    // Taken before the tap, so the expected point comes from the same stand and facing the button
    // will use.
    const glm::vec3 feet = me->transform()->position();
    const glm::vec3 expected =
        GameUI::HUD::HUDItemPlaceButton::PlacePoint(feet, me->transform()->forward());
    ASSERT_EQ(player.Tap(mineBtn->gameObject()), mineBtn->gameObject());
    ASSERT_TRUE(Until([&] { return heard(WeaponType::MINE_TOUCH).size() == 1; }));
    const Shot mine = heard(WeaponType::MINE_TOUCH)[0];
    EXPECT_LT(glm::distance(mine.Origin(), expected), 0.01f);
    EXPECT_NEAR(glm::distance(mine.Origin(), feet), GameUI::HUD::HUDItemPlaceButton::kPlaceDistance,
                0.01f);
    EXPECT_GT(mine.LandingTimeStamp(), mine.TimeStamp());
    // Our own copy is ours to watch, filed under its stamp.
    ASSERT_EQ(me->RegisteredItems().size(), 1u);
    EXPECT_EQ(me->RegisteredItems().begin()->second.type, WeaponType::MINE_TOUCH);
    ASSERT_TRUE(Until([&] { return left() == "3"; }));

    ASSERT_EQ(player.Tap(turretBtn->gameObject()), turretBtn->gameObject());
    ASSERT_TRUE(Until([&] { return heard(WeaponType::TURRET_TESLA).size() == 1; }));
    // Two more mines fill what the server keeps; the button then refuses.
    for (size_t n = 2; n <= 3; ++n) {
        // HeardFrom counts from the start of the test, so the first mine is already in it and n
        // begins at 2. Waiting for each mine to reach the host keeps the placements apart.
        ASSERT_EQ(player.Tap(mineBtn->gameObject()), mineBtn->gameObject());
        ASSERT_TRUE(Until([&] { return heard(WeaponType::MINE_TOUCH).size() == n; }));
    }
    ASSERT_TRUE(Until([&] {
        return left() == "0" && !mineBtn->GetComponent<engine::ui::UIButton>()->isEnabled();
    }));
    // Neither a tap on the disabled button nor a click that slips through
    // places a fifth: our copies are filed the moment they are placed.
    player.Tap(mineBtn->gameObject());
    // Calls the click handler directly, past the disabled button, so the handler's own check is
    // what is tested.
    mines->OnPlaceBtnClick();
    EXPECT_EQ(me->RegisteredItems().size(), 4u);
    // The server relayed all four, so it refused none of them.
    for (size_t n = refusals; n < local.Battles().Refusals().size(); ++n)
        ADD_FAILURE() << "refused: " << local.Battles().Refusals()[n].why;
}

TEST_F(BattleRoundTripTest, ChatLinesTravelBothWaysThroughTheHudsChat) {
    HostTeamRoom();
    JoinAsPlayer();
    // The chat's messages are static and outlive a room, so lines left by an earlier test in the
    // same process are cleared first.
    BattleChat::RemoveAll();
    CombatPlayer* me = SpawnedInBlue();
    ASSERT_NE(me, nullptr);
    KXPlayerManager* roster = PlayerManager::Instance();

    engine::Transform* hud = GameUI::GameUIManager::Instance()->HUD()->HudObject()->transform();
    auto* chat = hud->Find("BattleChat")->gameObject()->GetComponent<GameUI::HUD::BattleChatView>();
    ASSERT_NE(chat, nullptr);
    ASSERT_FALSE(chat->_lines.empty());
    // The bottom line is the newest.
    auto newest = [&]() -> engine::ui::UILabel* {
        // The last label may be inactive while the chat has nothing to show there; newest then
        // gives null and shows is false, so both can be polled.
        engine::ui::UILabel* last = chat->_lines.back().Get();
        return last && last->gameObject()->activeSelf() ? last : nullptr;
    };
    auto shows = [&](const std::string& text) {
        engine::ui::UILabel* line = newest();
        return line && line->text() == text;
    };

    // The host's line shows here with his name.
    host->Raise(155, rt::Value(rt::Table{{uint8_t{77}, "hello all"}}));
    const std::string hostName = roster->GetPlayerByAuthID(kHost)->Name();
    ASSERT_TRUE(Until([&] { return shows(hostName + ": hello all"); }));
    EXPECT_EQ(newest()->color(), chat->_skin.publicColor);

    // Ours, written in the chat's field, reaches the host and comes back.
    engine::Transform* chatBtn = hud->Find("ChatBtn");
    ASSERT_NE(chatBtn, nullptr);
    ASSERT_EQ(player.Tap(chatBtn->gameObject()), chatBtn->gameObject());
    engine::ui::UIInput* field = chat->_input.Get();
    ASSERT_TRUE(field->gameObject()->activeInHierarchy());
    EXPECT_TRUE(BattleChat::IsWrite());
    // The tags are there on purpose: the line must reach the host and our own label exactly as
    // typed.
    field->SetValue("gg <b>all</b>");
    field->Submit();
    EXPECT_FALSE(field->gameObject()->activeSelf());
    EXPECT_FALSE(BattleChat::IsWrite());
    ASSERT_TRUE(Until([&] {
        const rt::Table* line = host->LastData(155);
        const std::string* text = line ? line->GetIf<std::string>(uint8_t{77}) : nullptr;
        return text && *text == "gg <b>all</b>";
    }));
    ASSERT_TRUE(Until([&] { return shows(me->Name() + ": gg <b>all</b>"); }));
    // Read once the line has come back, so it is later than the server's acceptance of it, and a
    // full interval from here is enough for the next line.
    const int64_t sentAt = server.clock.MonotonicNanos();

    // A team line, once the server takes another, comes back in the team's
    // colour.
    ASSERT_TRUE(Until([&] {
        // The interval is in milliseconds and the clock in nanoseconds, so 1500 would become
        // 1,500,000,000.
        return server.clock.MonotonicNanos() - sentAt > backend::battle::kChatEveryMs * 1'000'000;
    }));
    engine::Transform* teamBtn = hud->Find("TeamChatBtn");
    ASSERT_NE(teamBtn, nullptr);
    ASSERT_EQ(player.Tap(teamBtn->gameObject()), teamBtn->gameObject());
    EXPECT_TRUE(BattleChat::IsTeam());
    // Both chat buttons open the same input field; which one was tapped decides whether the line
    // goes to the team.
    field->SetValue("push left");
    field->Submit();
    ASSERT_TRUE(Until([&] { return shows(me->Name() + ": push left"); }));
    EXPECT_EQ(BattleChat::Messages().back().type, BattleChat::MessageType::TEAM);
    EXPECT_EQ(newest()->color(), chat->_skin.teamColor);
    // Nobody shoots in this test, so no refusal is expected from either player and none is
    // filtered out.
    for (const auto& r : local.Battles().Refusals())
        ADD_FAILURE() << "refused " << int(r.code) << ": " << r.why;
}

TEST_F(BattleRoundTripTest, ARemoteMineFromTheHudBlowsWhenItsOwnerDetonatesIt) {
    WeaponsServices::Install();
    HostTeamRoom();
    JoinAsPlayer();
    FxServices::CreateEffectManager();
    CombatPlayer* me = SpawnedInBlue();
    ASSERT_NE(me, nullptr);
    engine::Transform* hud = GameUI::GameUIManager::Instance()->HUD()->HudObject()->transform();
    engine::Transform* place = hud->Find("RemoteMineBtn/PlaceBtn");
    engine::Transform* detonate = hud->Find("DetonateBtn/PlaceBtn");
    ASSERT_NE(place, nullptr);
    ASSERT_NE(detonate, nullptr);
    auto* button = detonate->GetComponent<engine::ui::UIButton>();
    auto* detonator =
        hud->Find("DetonateBtn")->gameObject()->GetComponent<GameUI::HUD::HUDDetonateButton>();
    // With no mine placed there is nothing to detonate, so the button has to settle into its
    // disabled state first.
    ASSERT_TRUE(Until([&] { return !button->isEnabled(); }));

    ASSERT_EQ(player.Tap(place->gameObject()), place->gameObject());
    // Checked without a wait: our own copy is filed by the tap itself, before the server has
    // answered.
    ASSERT_EQ(me->RegisteredItems().size(), 1u);
    // Not armed yet: a detonation now blows nothing.
    detonator->OnDetonateBtnClick();
    EXPECT_EQ(me->RegisteredItems().size(), 1u);
    ASSERT_TRUE(Until([&] {
        return HeardFrom(me->playerID, WeaponType::MINE_REMOTE, LaunchModes::LAUNCH).size() == 1;
    }));
    const Shot placed =
        HeardFrom(me->playerID, WeaponType::MINE_REMOTE, LaunchModes::LAUNCH).front();

    // Armed, the button offers the detonation; the blast goes out under the
    // mine's stamp and the mine is gone.
    ASSERT_TRUE(Until([&] { return button->isEnabled(); }));
    // The mine leaves our list within this tap, so the next check needs no wait; the blast still
    // has to travel to the host.
    ASSERT_EQ(player.Tap(detonate->gameObject()), detonate->gameObject());
    EXPECT_TRUE(me->RegisteredItems().empty());
    ASSERT_TRUE(Until([&] {
        // Placing and detonating send the same weapon type and differ in launch mode, so the
        // mine's LAUNCH is not counted among the SHOT events.
        return HeardFrom(me->playerID, WeaponType::MINE_REMOTE, LaunchModes::SHOT).size() == 1;
    }));
    const Shot blast = HeardFrom(me->playerID, WeaponType::MINE_REMOTE, LaunchModes::SHOT).front();
    // The shared stamp is what ties a blast to its mine, and a new stamp here would leave the two
    // unconnected.
    EXPECT_EQ(blast.TimeStamp(), placed.TimeStamp());
    EXPECT_LT(glm::distance(blast.Origin(), placed.Origin()), 0.01f);
    ASSERT_TRUE(Until([&] { return !button->isEnabled(); }));
}

}  // namespace
