/*
 * Runs the battle loading screen: it shows the map, a tip and the version, and moves a percentage
 * along as the server search and the battle session report events. Init hands over the map and the
 * modes, and Start works from those stored values, so an Init that comes after Start misses the
 * analytics call and the first progress figures. Progress is not accumulated: each step looks up a
 * fixed value for the current room mode and overwrites the last one. The event subscriptions live
 * from OnEnable to OnDisable.
 */
#include "game/menu/loading_battle_window.h"

#include <array>
#include <cmath>

#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_texture.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/tips_manager.h"
#include "game/matchmaking/battle_connection.h"
#include "game/matchmaking/battle_servers_manager.h"
#include "game/matchmaking/map_list.h"
#include "game/matchmaking/map_mode_helper.h"
#include "game/matchmaking/network_dev.h"
#include "game/platform/analytic.h"
#include "game/profile/ability_manager.h"
#include "game/profile/local_user.h"
#include "game/profile/player_view.h"
#include "game/profile/weapon_slot.h"
#include "game/profile/wear.h"
#include "game/progression/achievement_manager.h"
#include "game/shop/bank_manager.h"
#include "game/shop/shop_manager.h"
#include "game/ui/ui_sounds.h"

namespace {

void SendEquipmentStarted() {
    std::array<int32_t, 7> weapons{};
    // Slots are numbered from 1 and the array from 0, so slot 1 lands at index 0 and slot 7 at
    // index 6. Without a slot object the event still goes out, with seven zeros.
    if (const auto& slot = LocalUser::WeaponSlot())
        for (int32_t i = 0; i < 7; ++i)
            weapons[i] = slot->WeaponID(i + 1);
    Analytic::WeaponStarted(weapons);
    // The analytics order: hat, head, mask, gloves, shirt, pants, boots,
    // backpack, other.
    constexpr std::array<KXWearType, 9> kOrder = {
        KXWearType::Hats,   KXWearType::Heads,     KXWearType::Masks,
        KXWearType::Gloves, KXWearType::Shirts,    KXWearType::Pants,
        KXWearType::Boots,  KXWearType::Backpacks, KXWearType::Others};
    // The position in the array tells the receiver the kind, so it must follow kOrder: a player
    // wearing only boots sends the id at index 6 and zeros elsewhere.
    std::array<int32_t, 9> wears{};
    if (const auto& view = LocalUser::View())
        for (size_t i = 0; i < kOrder.size(); ++i)
            if (auto wear = (*view)[kOrder[i]])
                wears[i] = wear->ItemID();
    Analytic::WearStarted(wears);
}

}  // namespace

// The step's number is the index into kBase, so a new Step needs an entry at the same position in
// the table.
float LoadingBattleWindow::StepValue(RoomMode mode, Step step) {
    static constexpr float kBase[] = {0.0f, 0.1f, 0.3f, 0.5f, 0.9f};
    // Join, Fast, Create, Friend add 4, 2, 1, 3 hundredths.
    float add = 0;
    switch (mode) {
        case RoomMode::Join:
            add = 0.04f;
            break;
        case RoomMode::Fast:
            add = 0.02f;
            break;
        case RoomMode::Create:
            add = 0.01f;
            break;
        case RoomMode::Friend:
            add = 0.03f;
            break;
        default:
            break;
    }
    return kBase[static_cast<int>(step)] + add;
}

// The value is a fraction and is kept even when there is no label; 0.54 is shown as "54%".
void LoadingBattleWindow::SetProgressValue(float value) {
    _progress = value;
    if (precLoading)
        precLoading->SetText(game::FormatComposite("{0:0}%", _progress * 100.0f));
}

// Adds to the start value of the room mode, not to the current progress, so repeated calls do not
// pile up: in Fast, 0.5 gives 0.52 however often it is passed.
void LoadingBattleWindow::SetProgress(float progress) {
    SetProgressValue(StepValue(_roomMode, Step::Start) + progress);
}

void LoadingBattleWindow::SetServerText(const std::string& text) {
    if (_serverTextParamManager)
        _serverTextParamManager->SetParameterValue("name", text);
}

void LoadingBattleWindow::OnEnable() {
    // The handler reads _roomMode when the event arrives, so an Init that follows OnEnable still
    // counts. Other states leave the figure as it is.
    _subscriptions += BattleConnection::OnListenerStateChangedEvent().Subscribe(
        [this](const BattleConnection::ServerPtr&, BattleConnection::State state) {
            if (state == BattleConnection::State::JoinedToLobby)
                SetProgressValue(StepValue(_roomMode, Step::Lobby));
            else if (state == BattleConnection::State::JoinedToGame)
                SetProgressValue(StepValue(_roomMode, Step::Room));
        });
    // Any refresh moves the figure, whatever its flag says. Without a servers manager this step is
    // skipped.
    if (BattleServersManager* discovery = BattleServersManager::Instance())
        _subscriptions += discovery->OnRefreshServers.Subscribe(
            [this](bool) { SetProgressValue(StepValue(_roomMode, Step::Refreshed)); });
}

void LoadingBattleWindow::OnDisable() {
    // The handlers hold this object's pointer, so they must go before it does. The map list is
    // released here and not in Start, because FillView still looks up the map icon after Start has
    // freed the other managers.
    _subscriptions.Clear();
    MapList::Instance()->UnloadResource();
}

void LoadingBattleWindow::Init(const std::string& mapSystemName, const std::string& mapName,
                               RoomMode roomMode, MapMode::MODE gameMode) {
    FillMapInfo(mapSystemName, mapName);
    _roomMode = roomMode;
    _gameMode = gameMode;
    if (PoolWrapper* pools = PoolWrapper::Instance())
        pools->Init();
}

void LoadingBattleWindow::Start() {
    Analytic::AddFirstEntranceEvent(Analytic::FirstEntranceStep::LoadingBattle, "");
    OptionsManager::SetVSync(false);
    SetProgressValue(StepValue(_roomMode, Step::Start));
    // The managers let go of their resources first, because UnloadUnusedAssets can only free what
    // is no longer referenced.
    AbilityManager::Instance()->UnloadResource();
    AchievementManager::Instance()->UnloadResource();
    ShopManager::Instance()->UnloadResource();
    BankManager::Instance()->UnloadResource();
    engine::Resources::UnloadUnusedAssets();
    Analytic::MapSelected(_mapSystemNameStr, MapModeHelper::ToString(_gameMode));
    SendEquipmentStarted();
    FillView();
    SetProgressValue(StepValue(_roomMode, Step::Filled));
    UISounds::PlaySoundByEvent(UIEventTypes::EnterRoom_second);
}

void LoadingBattleWindow::FillView() {
    if (_versionTextParamManager)
        _versionTextParamManager->SetParameterValue("version", engine::Device::AppVersion());
    SetServerText("searching...");
    // Passes the stored names back in by reference, so FillMapInfo assigns each string to itself,
    // which leaves it unchanged. The repeat refreshes the icon and name at Start, including the
    // defaults when Init was not called.
    FillMapInfo(_mapSystemNameStr, _mapNameStr);
    if (_tipLoc)
        _tipLoc->SetTerm(TipsManager::GetTip(TipsManager::Category::LoadingScreen));
}

void LoadingBattleWindow::FillMapInfo(const std::string& mapSystemName,
                                      const std::string& mapName) {
    _mapSystemNameStr = mapSystemName;
    _mapNameStr = mapName;
    // A map that is not in the list keeps the icon already shown. The error is logged only if
    // neither name is its default, so an uninitialised window stays quiet.
    if (auto map = MapList::Instance()->GetMap(mapSystemName)) {
        if (_mapIcon)
            _mapIcon->SetMainTexture(map->Ico());
    } else if (mapSystemName != "Default" && mapName != "map_Default_name") {
        engine::Log::Error("[LoadingBattleWindow] FillView map:{0} not exist in MapList",
                           mapSystemName);
    }
    // The name is set even for an unknown map, since the term comes from the caller and not from
    // the list.
    if (_mapName)
        _mapName->SetTerm(mapName);
}

void LoadingBattleWindow::Update() {
    if (engine::Input::GetKeyUp(engine::KeyCode::Keypad6) ||
        engine::Input::GetKeyUp(engine::KeyCode::RightArrow))
        NetworkDev::CheckAim = true;
}
