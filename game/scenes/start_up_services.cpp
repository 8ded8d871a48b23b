/*
 * Connects the subsystems at start-up by filling the static slots, hooks and events that lower
 * layers expose with lambdas that reach into higher ones. InstallStartUpServices first lets the
 * subsystems install themselves, then sets the links between windows, ads, sign-in and the
 * realtime hub, and last the steps of a game restart. The lambdas look up their managers when they
 * are called, so they can be set before those managers exist. The call belongs before the first
 * use of a slot and should happen once, since the event lines add a handler on each call.
 */
#include "game/scenes/start_up_services.h"

#include "engine/core/game_object.h"
#include "engine/core/singleton.h"
#include "engine/device/device.h"
#include "engine/ui/ui_button.h"
#include "game/battle/battle_services.h"
#include "game/battle_ui/battle_ui_services.h"
#include "game/battle_ui/game_windows_manager.h"
#include "game/equipment_ui/equipment_ui_services.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/restart_steps.h"
#include "game/foundation/service_hooks.h"
#include "game/fx/fx_services.h"
#include "game/matchmaking/matchmaking_services.h"
#include "game/menu/main_menu_character_previewer.h"
#include "game/net/realtime/connection_manager.h"
#include "game/platform/ads_manager.h"
#include "game/platform/ads_reward_manager.h"
#include "game/platform/analytic.h"
#include "game/platform/auth_android_helper.h"
#include "game/platform/auth_iosd_helper.h"
#include "game/platform/platform_hooks.h"
#include "game/platform/platform_services.h"
#include "game/profile/duration_manager.h"
#include "game/profile/local_user.h"
#include "game/profile/newly_added_items_manager.h"
#include "game/profile/player_view.h"
#include "game/profile/profile_services.h"
#include "game/progression/contracts_window.h"
#include "game/progression/game_events.h"
#include "game/progression/player_info_window.h"
#include "game/progression/progression_services.h"
#include "game/scenes/unload_battle_scene.h"
#include "game/shop/bank_manager.h"
#include "game/shop/chest_slot_views.h"
#include "game/shop/windows/shop_window.h"
#include "game/social/social_services.h"
#include "game/soldier/soldier_services.h"
#include "game/tutorial/battle_tutorial_services.h"
#include "game/weapons/weapons_services.h"

namespace game::scenes {
namespace {

// The platform's sign-in helper seen through the start-up scene's interface:
// it sits beside the helper and passes its one outcome on.
class PlatformSilentSignIn final : public SilentSignInHelper {
public:
    // Must follow AddComponent before the adapter is used. Inside the lambdas OnComplete and
    // OnError are the adapter's own, so the helper's outcome is raised again through the
    // interface. The subscriptions are kept in members because their handlers use this adapter.
    void Attach(AuthHelperBase* helper) {
        helper_ = helper;
        complete_ = helper->OnComplete.Subscribe([this] { OnComplete(); });
        error_ = helper->OnError.Subscribe([this](const std::string& e) { OnError(e); });
    }
    // Does nothing when no helper is attached or the helper has been destroyed.
    void AuthorizeLite() override {
        if (helper_)
            helper_->AuthorizeLite();
    }

private:
    engine::Ref<AuthHelperBase> helper_;
    engine::Subscription complete_;
    engine::Subscription error_;
};

// Gives null on platforms other than Android and iOS, and when no helper could be made, so the
// caller has to be ready for null. The adapter is added to the helper's own object, which ties
// their lifetimes together.
SilentSignInHelper* CreateSilentSignIn() {
    AuthHelperBase* helper = nullptr;
    switch (engine::Device::GetPlatform()) {
        case engine::Platform::Android:
            helper = AuthAndroidHelper::CreateObject();
            break;
        case engine::Platform::iOS:
            helper = AuthIosdHelper::CreateObject();
            break;
        default:
            return nullptr;
    }
    if (!helper)
        return nullptr;
    auto* adapter = helper->gameObject()->AddComponent<PlatformSilentSignIn>();
    adapter->Attach(helper);
    return adapter;
}

void RestartGame(bool fullRestart) {
    if (CustomSceneManager* scenes = CustomSceneManager::Instance())
        scenes->RestartGame(fullRestart);
}

// The hub when it exists; a restart does not make one.
ConnectionManager* ExistingHub() {
    return engine::FindObjectOfType<ConnectionManager>(true);
}

}  // namespace

void InstallStartUpServices() {
    // What the lower layers take from each subsystem above them.
    ProfileServices::Install();
    ProgressionServices::Install();
    SocialServices::Install();
    PlatformServices::Install();
    FxServices::Install();
    MatchmakingServices::Install();
    BattleServices::Install();
    SoldierServices::Install();
    // After the soldier: the weapon set wraps the soldier's assembly.
    WeaponsServices::Install();
    BattleUiServices::Install();
    EquipmentUiServices::Install();
    BattleTutorialServices::Install();
    GameUI::ShopWindow::Install();
    // The home's chests button: the contracts window on its chest tab.
    GameUI::HomeChestsPanel::ChestTabSlot() = [] { GameUI::ContractsWindow::ShowChestsTab(); };
    // The player info window dresses the menu's soldier as the shown player.
    GameUI::PlayerInfoWindow::Soldier() = {
        [](std::shared_ptr<PlayerView> view) {
            // The previewer may be absent, and then the window's request leaves the soldier as it
            // is. The same check guards the two callbacks below.
            if (auto* soldier = MainMenuCharacterPreviewer::Instance())
                soldier->SetPlayerViewOther(std::move(view));
        },
        [] {
            if (auto* soldier = MainMenuCharacterPreviewer::Instance())
                soldier->SetPlayerViewDefault(LocalUser::View());
        },
        [](bool shown) {
            if (auto* soldier = MainMenuCharacterPreviewer::Instance())
                soldier->SetCharacterState(shown);
        }};
    // The battle tutorial's leave goes on once the menu has loaded.
    UnloadBattleScene::OnMenuSceneLoadedEvent +=
        [] { GameUI::GameMenuWindow::OnMenuSceneLoaded(); };

    ServiceHooks::adsInitialize = [] { ADSManager::Initialize(); };
    // The place is not passed on: whatever place is asked for, the LeaveBattle ads answer, here
    // and in adsShow.
    ServiceHooks::adsHave = [](AdPlace) {
        return ADSManager::HaveAds(Torva::ADS::ADSType::LeaveBattle);
    };
    ServiceHooks::adsShow = [](AdPlace, std::function<void(AdShowResult)> done) {
        // The callback is copied into the inner lambda, so it outlives this call until the ad has
        // ended. It is called without a test, so callers must pass one that is not empty.
        return ADSManager::Show(Torva::ADS::ADSType::LeaveBattle,
                                [done](Torva::ADS::ShowResult result, const std::string&) {
                                    // Converted by number, so the two result enums must keep the
                                    // same values in the same order; the ad's message is dropped.
                                    // The entrance steps below depend on matching values in the
                                    // same way.
                                    done(static_cast<AdShowResult>(result));
                                });
    };
    ServiceHooks::adsRewardLeaveBattle = [] {
        AdsReward::AdsRewardManager::GetInstance()->LeaveBattle();
    };
    ServiceHooks::firstEntranceEvent = [](FirstEntranceStep step, const std::string& text) {
        Analytic::AddFirstEntranceEvent(static_cast<Analytic::FirstEntranceStep>(step), text);
    };
    ServiceHooks::createSilentSignIn = CreateSilentSignIn;
    ServiceHooks::hubSilenceMode = [](bool on) {
        // Looked up without creating: changing the silence mode must not bring a hub into being.
        if (ConnectionManager* hub = ExistingHub())
            hub->SetSilenceMode(on);
    };

    // A restart asked for by the hub is never a full one, while the platform slot below passes on
    // the flag its caller gives.
    ConnectionManager::OnGameRestartRequested() += [] { RestartGame(false); };
    PlatformHooks::RestartGameSlot() = RestartGame;

    // From here on the lambdas are only stored. They run at a restart and find their managers
    // then.
    RestartSteps::Set(RestartStep::Durations, [] { DurationManager::Instance()->Clean(); });
    RestartSteps::Set(RestartStep::NewItemMarkers, [] { NewlyAddedItemsManager::Clean(); });
    RestartSteps::Set(RestartStep::ConnectionHub, [] {
        if (ConnectionManager* hub = ExistingHub()) {
            // Silence goes on before the connection is cut, so the hub is already silent while it
            // disconnects.
            hub->SetSilenceMode(true);
            hub->Disconnect();
        }
    });
    RestartSteps::Set(RestartStep::BankCatalogue, [] { BankManager::Instance()->Clear(); });
    // Only marks the hub; the connections come up again when the menu scene starts and
    // MenuSceneManager calls Restart.
    RestartSteps::Set(RestartStep::HubConnectAgain, [] {
        if (ConnectionManager* hub = ExistingHub())
            hub->SetRestart();
    });
    RestartSteps::Set(RestartStep::GameEvents, [] { GameEventsManager::Instance()->Dispose(); });
    // The describers report a name or "null" without creating the object they are asked about,
    // which is why the bank manager is looked up with LazyInstanceIfExists and not with Instance.
    RestartSteps::SetDescriber(RestartObject::ConnectionManager, [] {
        return std::string(ExistingHub() ? "ConnectionManager" : "null");
    });
    RestartSteps::SetDescriber(RestartObject::BankManager, [] {
        return std::string(engine::LazyInstanceIfExists<BankManager>() ? "BankManager" : "null");
    });
}

}  // namespace game::scenes
