/*
 * Creates the battle UI objects and routes game events to the sequence that fits them. Init must
 * run before Start, because the sequences built in Start copy the raw HUD pointer that Init
 * creates. Window and popup events maintain two counters, which gate the death and result
 * sequences as well as the controls. When the game menu or certain popups close, the player's
 * state is read again and the matching sequence resumes. BaseGameUIManager, at the end, only
 * creates its root and refills its HUD on spawn.
 */
#include "game/battle_ui/game_ui_manager.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_root.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/game_hud.h"
#include "game/battle_ui/game_sequences.h"
#include "game/battle_ui/game_windows_manager.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/ui/popup_manager.h"
#include "game/ui/windows_manager.h"

namespace GameUI {
namespace {

using namespace GameSequences;

// Returns a reference to the pointer, so Awake and OnDestroy can assign through it. The reset
// lambda needs no capture because the variable is static.
GameUIManager*& Current() {
    static GameUIManager* current = nullptr;
    static const engine::StaticReset reset{"GameUIManager.Instance", [] { current = nullptr; }};
    return current;
}

engine::ui::UICamera* FirstCamera(engine::GameObject* root) {
    return root ? root->GetComponentInChildren<engine::ui::UICamera>(true) : nullptr;
}

}  // namespace

GameUIManager::GameUIManager() = default;
GameUIManager::~GameUIManager() = default;

GameUIManager* GameUIManager::Instance() {
    return Current();
}

void GameUIManager::Awake() {
    Current() = this;
}

void GameUIManager::OnDestroy() {
    Unsign();
    // Clears the pointer only if it still names this root. If a newer root has already registered
    // itself in Awake, the late destruction of the old one must not erase it.
    if (Current() == this)
        Current() = nullptr;
}

void GameUIManager::Init() {
    engine::GameObject* rootObj = nullptr;
    // Without a template rootObj stays null, and the HUD manager below is still created, only with
    // no parent transform.
    if (engine::GameObject* prefab = _inGameUIRootPrefab.Get())
        rootObj = engine::Instantiate(prefab, nullptr, false);
    if (rootObj) {
        rootObj->SetActive(true);
        _uiRoot = rootObj->GetComponent<engine::ui::UIRoot>();
    }
    _hudManager = std::make_unique<HUDManager>(
        _hudPrefab.Get(), _killTablePrefab.Get(), _messageTablePrefab.Get(),
        _centerMessagePanelPrefab.Get(), rootObj ? rootObj->transform() : nullptr);
    _hudManager->Load();
    _hudManager->HideHUD();
    _hudManager->HideKillTable();
    _hudManager->HideMessageTable();
    if (engine::ui::UICamera* camera = FirstCamera(rootObj))
        engine::ui::UICamera::SetCurrentCamera(camera);
    _hudManager->SetGrenadeCount(0);
    _hudManager->SetGreanadeButtonState(false);
    _hudManager->SetZombieSpitButtonState(false);
    _hudManager->SetZombieJumpButtonState(false);
}

void GameUIManager::OnEnable() {
    if (GameHUD* hud = GameHUD::Instance())
        _spawnSub = hud->OnSpawn.Subscribe([this] {
            // The component can be enabled before Init has created the HUD manager, so the check
            // is made at each spawn rather than once at subscription.
            if (_hudManager) {
                _hudManager->DisableRadialBar();
                _hudManager->Fill();
            }
        });
    PopupManager* popups = PopupManager::Instance();
    _popupOpenSub = popups->OnPopupOpen.Subscribe([this](PopupInfo*) { ++_openedPopupsCount; });
    _popupCloseSub = popups->OnPopupClose.Subscribe([this](PopupInfo* p) { OnPopupClosed(p); });
}

void GameUIManager::OnDisable() {
    _spawnSub.Reset();
    _windowOpenSub.Reset();
    _windowCloseSub.Reset();
    _popupOpenSub.Reset();
    _popupCloseSub.Reset();
    _gameStateSub.Reset();
    if (_hudManager)
        _hudManager->DisableRadialBar();
}

void GameUIManager::Start() {
    _gameHUD = GameHUD::Instance();
    SubscribeWindows();
    if (GameWindowsManager* windows = GameWindowsManager::Instance())
        windows->RapidPingPongFade(GameWindowsManager::FadePingPongType::ImmediateInSmoothOut, {});
    // The room's game state, after the hub's own handling of it.
    if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
        _gameStateSub = hub->OnIncomingEvent.Subscribe(
            [this](ZarvoEventCode code, int32_t, const engine::realtime::Table&) {
                if (code == ZarvoEventCode::GameStateRequest)
                    ShowFirstEntranceSequence();
            });
    BuildSequences();
    // Created once here and not replaced by BuildSequences, so its stopped flag survives a later
    // rebuild. It also keeps the menu sequence it was given, even after the root has moved on to a
    // new one.
    _preFirstSequence = std::make_shared<PreFirstSequence>(this, _complicatedSequences);
    _preFirstSequence->Process();
}

void GameUIManager::EnsureSequences() {
    // The roster may learn its room after the root started: the set follows
    // the room's mode as soon as it is known.
    if (_sequencesForRoom || !_complicatedSequences)
        return;
    // A missing menu sequence means Start has not built the first set yet, so nothing is done
    // before that. Afterwards each call retries until a room is known; then _sequencesForRoom ends
    // the rebuilding, and later calls leave the set alone.
    KXPlayerManager* roster = PlayerManager::Instance();
    if (roster && roster->RoomSettings())
        BuildSequences();
}

void GameUIManager::BuildSequences() {
    // The sequences store this raw pointer. The class declares _hudManager before them, and
    // members are destroyed in reverse order, so the root lets go of its sequences before the HUD
    // goes away.
    HUDManager* hud = _hudManager.get();
    KXPlayerManager* roster = PlayerManager::Instance();
    const MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    _sequencesForRoom = room != nullptr;
    // An unknown room falls through to the ordinary set below, exactly like a non-zombie one. If
    // the room later proves to be a zombie room, EnsureSequences calls this again and the zombie
    // set replaces it.
    if (room && room->GameMode() == MapMode::MODE::ZOMBIE) {
        _complicatedSequences = std::make_shared<ZombieComplicatedSequences>(this);
        _battleResultSequence =
            std::make_shared<ZombieBattleResultSequence>(this, hud, _complicatedSequences);
        _deathRespawnSequence =
            std::make_shared<DeathSpectatorSequence>(this, hud, _complicatedSequences);
        // Has to come after the result and death sequences, since it is handed both and would
        // otherwise hold empty or outdated pointers.
        _firstEntranceSequence = std::make_shared<WaitPlayerSequence>(
            this, hud, _battleResultSequence, _deathRespawnSequence, _complicatedSequences);
        _preBattleEndSequence = std::make_shared<PreBattleEndSequence>(this, hud);
        _waitInfectionSequence = std::make_shared<ZombieWaitInfectionSequence>(
            this, hud, static_cast<float>(GameHUD::Zombie_Infection_Time));
        // A rebuild may find one left from the ordinary set. Clearing it makes
        // HasRespawnSequence() false and turns ShowRespawnSequence into a no-op for zombie rooms.
        _respawnSequence.reset();
        return;
    }
    _complicatedSequences = std::make_shared<ComplicatedSequences>(this);
    _battleResultSequence =
        std::make_shared<BattleResultSequence>(this, hud, _complicatedSequences);
    _deathRespawnSequence =
        std::make_shared<DeathRespawnSequence>(this, hud, _complicatedSequences);
    _firstEntranceSequence = std::make_shared<FirstEntranceSequence>(
        this, hud, _battleResultSequence, _complicatedSequences);
    _respawnSequence = std::make_shared<RespawnSequence>(this, hud, _complicatedSequences);
    _preBattleEndSequence.reset();
    _waitInfectionSequence.reset();
}

void GameUIManager::SubscribeWindows() {
    WindowsManager* windows = WindowsManager::Instance();
    if (!windows)
        return;
    _windowOpenSub =
        windows->OnWindowOpened.Subscribe([this](WindowType) { ++_openedWindowsCount; });
    _windowCloseSub = windows->OnWindowClosed.Subscribe(
        [this](WindowType type, const std::string& result) { OnWindowClosed(type, result); });
}

void GameUIManager::OnWindowClosed(WindowType type, const std::string& result) {
    // Never below zero: a window opened before the root listened must not
    // leave the controls unblocked under the next window.
    if (_openedWindowsCount > 0)
        --_openedWindowsCount;
    // The count is lowered first because the death and result sequences refuse to start while
    // anything is open. With one window open, 1 becomes 0 and the sequence can start; with two, 1
    // remains and it is refused. The markers are searched as substrings, so a result that carries
    // either one anywhere starts nothing here.
    if (type == WindowType::Game_GameMenu &&
        result.find(GameMenuWindow::SHOW_SETTINGS_WIN) == std::string::npos &&
        result.find(GameMenuWindow::COMPLICATED_SEQUENCE_POSTFIX) == std::string::npos &&
        PreFirstStopped())
        StartSequenceForCurrentPlayerState();
}

void GameUIManager::OnPopupClosed(PopupInfo* popup) {
    if (_openedPopupsCount > 0)
        --_openedPopupsCount;
    if (!popup)
        return;
    // Only these three popup types resume a sequence. Other popups just lower the count, which
    // keeps a closing popup from starting an unrelated step.
    const PopupType type = popup->CurrentType();
    if (type == PopupType::TabScoreDMPopup || type == PopupType::TabScoreTDMPopup ||
        type == PopupType::PromptPopup)
        StartSequenceForCurrentPlayerState();
}

bool GameUIManager::PreFirstStopped() const {
    // Also false before Start has created the sequence.
    return _preFirstSequence && _preFirstSequence->IsStopped();
}

bool GameUIManager::IsControllsBlocked() const {
    if (_openedWindowsCount + _openedPopupsCount >= 1)
        return true;
    return _hudManager && _hudManager->IsWeaponPanelProcessingDragging();
}

engine::ui::UICamera* GameUIManager::CurrentUICamera() {
    // Tries the current camera, then the one under the UI root, and searches the scene only when
    // there is no root. A camera found this way is made current, so the next call can return at
    // once.
    if (engine::ui::UICamera* current = engine::ui::UICamera::currentCamera())
        return current;
    engine::ui::UICamera* camera = nullptr;
    if (engine::ui::UIRoot* root = _uiRoot.Get())
        camera = FirstCamera(root->gameObject());
    else
        camera = engine::FindObjectOfType<engine::ui::UICamera>();
    if (camera)
        engine::ui::UICamera::SetCurrentCamera(camera);
    return camera;
}

// Passing an empty optional clears the data kept so far.
void GameUIManager::SetBattleEndKillRewardsData(std::optional<std::vector<uint8_t>> data) {
    _battleEndKillRewardData = std::move(data);
}

void GameUIManager::HideHudTables() {
    if (!_hudManager)
        return;
    _hudManager->HideHUD();
    _hudManager->HideKillTable();
    _hudManager->HideMessageTable();
}

void GameUIManager::ShowFirstEntranceSequence() {
    // Comes first so that a room learned since Start already has its own set before the entrance
    // sequence is chosen.
    EnsureSequences();
    StopPrefirstSequence();
    HideHudTables();
    if (_firstEntranceSequence)
        _firstEntranceSequence->Process();
}

void GameUIManager::ShowEnterBattlePopup() {
    // Restarts the same object that Start ran first, not a new one.
    if (_preFirstSequence)
        _preFirstSequence->Process();
}

void GameUIManager::StopPrefirstSequence() {
    if (_preFirstSequence)
        _preFirstSequence->Stop();
}

void GameUIManager::ShowDeathRespawnSequence() {
    EnsureSequences();
    // Refused while a window or popup is open. The closing handlers can try again through
    // StartSequenceForCurrentPlayerState, so the player still gets the sequence if the state is
    // still dead. Only the HUD is hidden here; the kill and message tables are left as they are.
    if (_openedWindowsCount != 0 || _openedPopupsCount != 0)
        return;
    if (_hudManager)
        _hudManager->HideHUD();
    if (_deathRespawnSequence)
        _deathRespawnSequence->Process();
}

void GameUIManager::ShowRespawnSequence() {
    EnsureSequences();
    if (_respawnSequence)
        _respawnSequence->Process();
}

void GameUIManager::ShowBattleResultSequence() {
    EnsureSequences();
    // Checked before anything is stopped or hidden, so a refused call leaves the screen and the
    // first sequence untouched.
    if (_openedWindowsCount != 0 || _openedPopupsCount != 0)
        return;
    StopPrefirstSequence();
    HideHudTables();
    if (_battleResultSequence)
        _battleResultSequence->Process();
}

void GameUIManager::ShowWaitInfectionSequence() {
    EnsureSequences();
    engine::Log::Error("[GameHUD] ShowWaitInfectionSequence()");
    if (_waitInfectionSequence)
        _waitInfectionSequence->Process();
}

void GameUIManager::ShowPreBatlleEndSequence() {
    EnsureSequences();
    StopPrefirstSequence();
    HideHudTables();
    // Exists only in the zombie set; in other modes the call ends after stopping the first
    // sequence and hiding the tables.
    if (_preBattleEndSequence)
        _preBattleEndSequence->Process();
}

void GameUIManager::StartSequenceForCurrentPlayerState() {
    GameHUD* hud = _gameHUD.Get() ? _gameHUD.Get() : GameHUD::Instance();
    if (!hud)
        return;
    // Each state and its Ready variant lead to the same sequence. In any other state nothing
    // starts, so closing a popup in mid-play has no further effect.
    switch (hud->PlayerState()) {
        case GameHUD::GameState::Dead:
        case GameHUD::GameState::DeadReady:
            ShowDeathRespawnSequence();
            break;
        case GameHUD::GameState::TimeOver:
        case GameHUD::GameState::TimeOverReady:
            ShowBattleResultSequence();
            break;
        default:
            break;
    }
}

// Drops only the window events, so the window count no longer changes after this. The popup events
// stay connected until OnDisable.
void GameUIManager::Unsign() {
    _windowOpenSub.Reset();
    _windowCloseSub.Reset();
}

// [SECTION] Base of the other UI roots

void BaseGameUIManager::Init() {
    if (engine::GameObject* prefab = _inGameUIRootPrefab.Get()) {
        engine::GameObject* root = engine::Instantiate(prefab, nullptr, false);
        root->SetActive(true);
        _uiRoot = root->GetComponent<engine::ui::UIRoot>();
    }
    // Runs even when no template is set, so an implementation must expect _uiRoot to be empty.
    OnInit();
}

void BaseGameUIManager::Start() {
    _gameHUD = GameHUD::Instance();
    if (GameHUD* hud = _gameHUD.Get())
        _spawnSub = hud->OnSpawn.Subscribe([this] {
            // The pointer is read at each spawn, not captured, so SetHUDInterpretator may be
            // called after Start. This class does not own that HUD: whoever sets it must keep it
            // alive or set null.
            if (_hudInterpretator)
                _hudInterpretator->Fill();
        });
}

void BaseGameUIManager::OnDestroy() {
    _spawnSub.Reset();
}

}  // namespace GameUI
