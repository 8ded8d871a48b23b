#pragma once
// A battle scene in miniature on the test's runtime, wired as the program's
// set-up wires it: the battle UI root the map loader builds from its
// template, the battle clock, and a roster that has joined a room of the
// mode asked for and applied the server's snapshot (the local player dead
// and without a team, one other player alive in team 1). The popups, the
// HUD and the window stack are the real ones; the test drives the roster as
// the server's events would and taps as a player.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/realtime/value.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_test_driver.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/player_manager.h"
#include "game/battle/zombie_mode_config.h"
#include "game/battle_ui/battle_flow_popups.h"
#include "game/battle_ui/battle_ui_services.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/foundation/battle_scene_loader.h"
#include "game/foundation/pool_wrapper.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/profile/local_user.h"
#include "game/ui/popup_manager.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/room_samples.h"

namespace test {

namespace rt = engine::realtime;
using rooms::K;

inline constexpr int32_t kMe = 1;
inline constexpr int32_t kMyUser = 501;

class BattleUiTest : public ::testing::Test {
protected:
    using State = GameHUD::GameState;

    FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::ui::UITestDriver player{&runtime};
    GameUI::GameUIManager* root = nullptr;
    GameHUD* hud = nullptr;
    KXPlayerManager* roster = nullptr;
    BattleNetworkManager* hub = nullptr;

    void SetUp() override {
        engine::Screen::SetResolution(1920, 1080, true);
        PoolWrapper::Instance()->Init();
        KXPlayerManager::RegisterCharacterTemplates();
        BattleUiServices::Install();
        MyRoomSetting::SetZombieModeConfigReader(ZombieModeConfig::Read);
        LocalUser::SetUserID(kMyUser);
    }

    static rt::Table At(float x) {
        return rt::Table{{K(1), x},    {K(2), 0.0f},  {K(3), 0.0f},
                         {K(4), 0.0f}, {K(5), 90.0f}, {K(7), 90.0f}};
    }
    static rt::Table ActorData(int32_t userId, const std::string& name) {
        rt::Table info{{K(76), int32_t{7}}, {K(36), false}};
        return rt::Table{{K(242), name}, {K(241), userId}, {K(96), std::move(info)}};
    }

    // The UI root as the map loader makes it, then the roster and the clock
    // as the battle connection makes them; the root starts on the first
    // frame, before the room is known.
    void EnterRoom(uint8_t mode, bool zombieState = false) {
        engine::GameObject* ui = engine::Resources::LoadPrefab(BattleSceneLoader::BATTLE_UI_ROOT);
        ASSERT_NE(ui, nullptr);
        ASSERT_TRUE(BattleSceneLoader::initBattleUi);
        BattleSceneLoader::initBattleUi(ui);
        root = GameUI::GameUIManager::Instance();
        hud = GameHUD::Instance();
        ASSERT_NE(root, nullptr);
        ASSERT_NE(hud, nullptr);
        engine::GameObject* rosterObj = engine::GameObject::Create("PlayerManager");
        roster = rosterObj->AddComponent<PlayerManager>();
        // The event hub without a connection: its spawn preparation runs,
        // nothing is sent. The clock apart from it runs on the local time.
        hub = engine::GameObject::Create("BattleNetworkManager")
                  ->AddComponent<BattleNetworkManager>();
        engine::GameObject::Create("BattleClock")->AddComponent<TimeManager>();
        runtime.RunFrames(1);
        rt::Table settings = rooms::ByteSettings();
        settings.Set(K(8), mode);
        if (mode == 64) {
            // The zombie round's waits: 3 players, 20 s to the infection,
            // 10 s to the next round.
            rt::Table parameters = rooms::ByteParameters();
            parameters.Set(
                K(69),
                rt::Table{{K(85), int32_t{3}}, {K(86), int32_t{20000}}, {K(87), int32_t{10000}}});
            settings.Set(K(50), std::move(parameters));
        }
        settings.Set(K(10), int16_t{12});
        roster->Init(rt::Table{{K(100), std::move(settings)}});
        rt::Table rows{{int32_t{2}, rt::Table{{K(239), int16_t{1}},
                                              {K(101), true},
                                              {K(237), At(5)},
                                              {K(100), int32_t{100}},
                                              {K(99), int32_t{50}}}}};
        rt::Table snapshot{{K(97), kMe},
                           {K(98), ActorData(kMyUser, "me")},
                           {K(99), rt::Table{{int32_t{2}, ActorData(502, "two")}}},
                           {K(88), rt::Table{{K(88), std::move(rows)}}},
                           {K(77), false},
                           {K(95), int64_t{1000}}};
        if (zombieState)
            snapshot.Set(K(51), uint8_t{2});
        roster->SetGameState(snapshot);
        ASSERT_NE(roster->LocalPlayer(), nullptr);
    }

    // What the battle event hub does once the room's game state arrived.
    void GameStateArrived() {
        hub->InitSpawn();
        root->ShowFirstEntranceSequence();
    }

    // The server's spawn of the local player, in a team.
    void SpawnMe(int16_t team) {
        roster->OnBattleEvent(
            ZarvoEventCode::SpawnRequest, kMe,
            rt::Table{
                {K(237), At(1)}, {K(239), team}, {K(100), int32_t{100}}, {K(99), int32_t{20}}});
    }

    template <class T>
    static T* Shown(PopupType type) {
        return dynamic_cast<T*>(GameUI::PopupManager::Instance()->GetPopupIfItContained(type));
    }
    static bool IsShown(PopupType type) {
        return GameUI::PopupManager::Instance()->IsContained(type);
    }
    bool Until(const std::function<bool()>& done, double seconds = 60.0) {
        return runtime.RunUntil(done, seconds);
    }
    // Taps the child of a shown popup by its path below the popup.
    engine::GameObject* TapIn(PopupType type, const std::string& path) {
        GameUI::PopupInfo* popup = GameUI::PopupManager::Instance()->GetPopupIfItContained(type);
        if (!popup)
            return nullptr;
        engine::Transform* child = popup->transform()->Find(path);
        return child ? player.Tap(child->gameObject()) : nullptr;
    }
};

}  // namespace test
