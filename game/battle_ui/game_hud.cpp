/*
 * Runs the local player's battle as a state machine: roster events, the server's zombie modes, the
 * countdown after a death and the frame's input move _playerState through SetPlayerState. In the
 * ready states Update passes a spawn click on to the network manager, and deaths and round ends
 * start their UI sequences. The roster may appear later than this object, so Roster() subscribes
 * to it when it is first seen and again when it changes. The instance, menu, cursor and tutorial
 * values are statics shared by the whole program and put back together on a reset.
 */
#include "game/battle_ui/game_hud.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/game_windows_manager.h"
#include "game/battle_ui/hud_manager.h"
#include "game/foundation/configuration.h"
#include "game/foundation/wiring.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/platform/wall_manager.h"
#include "game/soldier/cameras/specator_camera_controller.h"
#include "game/soldier/control/soldier_controller.h"
#include "game/soldier/control/soldier_hooks.h"
#include "game/soldier/control/tr_input.h"

namespace {

using State = GameHUD::GameState;

struct Statics {
    GameHUD* instance = nullptr;
    bool isShowMenu = false;
    bool showSelectTeam = false;
    bool cursorVisible = true;
    std::function<bool()> tutorialActive;
};

Statics& S() {
    static Statics s;
    // Registered on the first use of S(). The reset drops the tutorial callback as well, so the
    // slot has to be filled again afterwards.
    static const engine::StaticReset reset{"GameHUD.statics", [] { s = Statics{}; }};
    return s;
}

[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareSlot("GameHUD::TutorialActiveSlot", "tutorial",
                        [] { return static_cast<bool>(S().tutorialActive); });

int64_t NetworkTime() {
    TimeManager* clock = TimeManager::Instance();
    return clock ? clock->NetworkTime() : 0;
}

GameUI::GameUIManager* Root() {
    return GameUI::GameUIManager::Instance();
}

}  // namespace

std::string_view ZombieModeName(ZombieMode mode) {
    switch (mode) {
        case ZombieMode::Pause:
            return "Pause";
        case ZombieMode::WaitForPlayers:
            return "WaitForPlayers";
        case ZombieMode::BossInfection:
            return "BossInfection";
        case ZombieMode::Main:
            return "Main";
        case ZombieMode::BeforeSpawn:
            return "BeforeSpawn";
        case ZombieMode::End:
            return "End";
    }
    return "Unknown";
}

std::string_view GameHUD::StateName(GameState state) {
    switch (state) {
        case State::Load:
            return "Load";
        case State::Dead:
            return "Dead";
        case State::DeadReady:
            return "DeadReady";
        case State::TimeOver:
            return "TimeOver";
        case State::TimeOverReady:
            return "TimeOverReady";
        case State::Play:
            return "Play";
        case State::Inaction:
            return "Inaction";
        case State::Zombie_Dead_Zombie:
            return "Zombie_Dead_Zombie";
        case State::Zombie_Dead_Player:
            return "Zombie_Dead_Player";
        case State::Zombie_Waiting_Players:
            return "Zombie_Waiting_Players";
        case State::Zombie_Boss_Infection:
            return "Zombie_Boss_Infection";
        case State::Zombie_Game_End:
            return "Zombie_Game_End";
    }
    return "Unknown";
}

GameHUD* GameHUD::Instance() {
    return S().instance;
}

std::function<bool()>& GameHUD::TutorialActiveSlot() {
    return S().tutorialActive;
}

bool GameHUD::TutorialActive() {
    // No tutorial built into the program: no tutorial battle runs.
    return S().tutorialActive && S().tutorialActive();
}

bool GameHUD::IsShowMenu() {
    return S().isShowMenu;
}

bool GameHUD::ShowSelectTeam() {
    return S().showSelectTeam;
}

void GameHUD::SetShowSelectTeam(bool show) {
    S().showSelectTeam = show;
    // Opening the choice of team frees the cursor; closing it leaves the cursor alone, and Play()
    // takes it back.
    if (show)
        HideOrShowCursor(true);
}

void GameHUD::HideOrShowCursor(bool show) {
    // Visible exactly while free; a headless client only records it.
    S().cursorVisible = show;
}

bool GameHUD::CursorVisible() {
    return S().cursorVisible;
}

void GameHUD::Awake() {
    S().instance = this;
}

void GameHUD::Start() {
    // Counts the start as a shot, so the first screenshot also has to wait out the delay.
    _lastScreenShot = engine::Time::time();
    if (!TutorialActive())
        _bloodOverlayAmount = 0;
}

void GameHUD::OnDestroy() {
    // A newer HUD may have taken the slot in its Awake by now, and the old one must not clear it.
    if (S().instance == this)
        S().instance = nullptr;
}

BattleNetworkManager* GameHUD::battleNetworkManager() {
    if (!_battleNetworkManager)
        _battleNetworkManager = BattleNetworkManager::Instance();
    return _battleNetworkManager.Get();
}

KXPlayerManager* GameHUD::Roster() {
    KXPlayerManager* roster = PlayerManager::Instance();
    // A change to null counts too: it drops the old subscriptions and leaves the HUD ready to bind
    // the next roster.
    if (roster != _boundRoster.Get())
        BindRoster(roster);
    return roster;
}

// The roster of this battle appears after the HUD: its events are taken the
// first time it is seen.
void GameHUD::BindRoster(KXPlayerManager* roster) {
    // The old roster's events go first, so that the HUD does not listen to two rosters at once.
    _rosterEvents.Clear();
    _boundRoster = roster;
    if (!roster)
        return;
    _rosterEvents += roster->OnKillMe.Subscribe([this](bool endGame) { OnKillMe(endGame); });
    _rosterEvents += roster->OnLocalHealthChanged.Subscribe([this] { UpdateHealth(); });
    _rosterEvents += roster->OnShotMe.Subscribe([this] { ShotMe(); });
    _rosterEvents += roster->OnBattleReward.Subscribe([this](int32_t r) { setReward(r); });
    // The local player may come after the roster or be there already, so the respawn delay is set
    // on this event and also directly below for the second case.
    _rosterEvents += roster->PlayerManagerInitedAction.Subscribe([this, roster] {
        if (CombatPlayer* local = roster->LocalPlayer())
            SetRespawnDelay(local->IsPremium());
    });
    if (CombatPlayer* local = roster->LocalPlayer())
        SetRespawnDelay(local->IsPremium());
}

bool GameHUD::ZombieRoom() const {
    // Asks for the roster directly, since Roster() may bind and this method is const. Until the
    // room settings are there the answer is false.
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster && roster->RoomSettings() &&
           roster->RoomSettings()->GameMode() == MapMode::MODE::ZOMBIE;
}

void GameHUD::SetPlayerState(GameState state) {
    // A repeated state is dropped, so OnChangeState sees real changes only. The new state is
    // stored before the hook runs, so whatever the hook calls already reads it.
    if (state == _playerState)
        return;
    const GameState old = _playerState;
    _playerState = state;
    OnChangeState(old, state);
}

void GameHUD::Play() {
    // Only a state that waits for a spawn turns into one. A second call during Play, for example,
    // just hides the cursor and does not run OnSpawn again.
    if (_playerState == State::Load || _playerState == State::DeadReady ||
        _playerState == State::TimeOverReady || _playerState == State::Zombie_Waiting_Players) {
        SetPlayerState(State::Play);
        OnSpawn();
    }
    HideOrShowCursor(false);
}

void GameHUD::UpdateHealth() {
    CheckDeadStateIfNeed();
}

void GameHUD::CheckDeadStateIfNeed() {
    KXPlayerManager* roster = Roster();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    // Leaving Play is what makes a death count once: the health event and OnKillMe both come here,
    // and the second finds another state.
    if (!local || !local->IsDead() || _playerState != State::Play)
        return;
    _timeOfDeath = NetworkTime();
    // Zombie rooms start no respawn countdown; there the server's modes bring the player back into
    // play.
    if (ZombieRoom()) {
        SetPlayerState(local->IsZombie() ? State::Zombie_Dead_Zombie : State::Zombie_Dead_Player);
        return;
    }
    SetPlayerState(State::Dead);
    // Two countdowns would both take time off _currentRespawnDelay and halve the wait.
    if (_countdown.IsRunning())
        StopTask(_countdown);
    _countdown = StartTask(RespawnCountdown());
}

engine::Task GameHUD::RespawnCountdown() {
    // Works on a copy, so a new delay set meanwhile holds from the next death on. With a delay of
    // 3 and frames of 0.5 seconds the player is ready after six frames; a delay of 0 is ready at
    // once.
    _currentRespawnDelay = _respawnDelay;
    while (_currentRespawnDelay > 0) {
        co_await engine::NextFrame();
        _currentRespawnDelay -= engine::Time::deltaTime();
    }
    _currentRespawnDelay = 0;
    // A round that ended during the wait keeps its own state, or the spawn click would go to
    // ReadyToRespawnStep in place of NewRoundStep.
    if (_playerState != State::TimeOver && _playerState != State::TimeOverReady) {
        _deadReadyStartTime = NetworkTime();
        SetPlayerState(State::DeadReady);
    }
}

void GameHUD::OnKillMe(bool endGame) {
    // In the infection state CheckDeadStateIfNeed would do nothing, as it acts in Play only, so
    // this death is recorded here.
    if (_playerState == State::Zombie_Boss_Infection)
        SetPlayerState(State::Zombie_Dead_Player);
    if (endGame)
        return;
    CheckDeadStateIfNeed();
    if (GameUI::GameUIManager* root = Root())
        root->ShowDeathRespawnSequence();
}

void GameHUD::TimeOver() {
    SetPlayerState(State::TimeOver);
    KXPlayerManager* roster = Roster();
    GameScore* score = roster ? roster->GameScore() : nullptr;
    // Outside zombie rooms the results are shown only to a player with a row in the score.
    const bool hasRow = score && score->IsContainLocalUser();
    if (hasRow || ZombieRoom())
        if (GameUI::GameUIManager* root = Root())
            root->ShowBattleResultSequence();
    // Every player's clothes are the appearance's; they are hidden as the
    // roster kills every player at the round's end.
}

void GameHUD::SetTimeOverReadyState() {
    // Guards against a late call: once the state has moved on from TimeOver, this must not pull it
    // back.
    if (_playerState != State::TimeOver)
        return;
    SetPlayerState(State::TimeOverReady);
    _deadReadyStartTime = NetworkTime();
    // A zombie room passes through TimeOverReady within this one call, so OnChangeState runs for
    // both steps.
    if (ZombieRoom())
        SetPlayerState(State::Zombie_Waiting_Players);
}

void GameHUD::SetZombieMode(ZombieMode code) {
    engine::Log::Error("[GameHUD] server update state: {0} +=+=+=+=+=+=+=+=+=+=+=+=+=+=+=",
                       std::string(ZombieModeName(code)));
    GameUI::GameUIManager* root = Root();
    switch (code) {
        case ZombieMode::Pause:
            SetPlayerState(State::TimeOver);
            if (root) {
                root->StopPrefirstSequence();
                root->ShowBattleResultSequence();
            }
            break;
        case ZombieMode::WaitForPlayers:
            SetPlayerState(State::Zombie_Waiting_Players);
            break;
        case ZombieMode::BossInfection:
            engine::Log::Info("BossInfection: Current game state {0}",
                              std::string(StateName(_playerState)));
            // Only a player who was waiting or in play takes part in the infection; from any other
            // state the local player goes on as dead.
            if (_playerState == State::Zombie_Waiting_Players || _playerState == State::Play) {
                if (root)
                    root->ShowWaitInfectionSequence();
                _zombieInfectionStart = NetworkTime();
                SetPlayerState(State::Zombie_Boss_Infection);
            } else {
                SetPlayerState(State::Zombie_Dead_Player);
            }
            break;
        case ZombieMode::Main: {
            KXPlayerManager* roster = Roster();
            CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
            // The main phase sorts the local player by life and team: alive goes to Play, dead in
            // team 1 to Zombie_Dead_Zombie, and a dead player of another team, or no player at
            // all, to Zombie_Dead_Player.
            if (!local) {
                engine::Log::Info("Zombie PLAYER IS NULL");
                SetPlayerState(State::Zombie_Dead_Player);
            } else if (!local->IsDead()) {
                SetPlayerState(State::Play);
            } else if (local->Team() == 1) {
                SetPlayerState(State::Zombie_Dead_Zombie);
            } else {
                SetPlayerState(State::Zombie_Dead_Player);
            }
            break;
        }
        case ZombieMode::BeforeSpawn:
            break;
        case ZombieMode::End:
            _zombieEndGameStartTime = NetworkTime();
            SetPlayerState(State::Zombie_Game_End);
            if (root)
                root->ShowPreBatlleEndSequence();
            break;
    }
}

void GameHUD::SetRespawnDelay(bool isPremium) {
    if (TutorialActive())
        _respawnDelay = kTutorialRespawnDelay;
    else
        _respawnDelay = static_cast<float>(isPremium ? Configuration::RespawnPremim()
                                                     : Configuration::RespawnNormal());
}

void GameHUD::ShowWeapon() {
    _hideWeaponTime = engine::Time::time() + _offsetShowWeapon;
}

bool GameHUD::isActive() const {
    return (_playerState == State::Play || _playerState == State::Zombie_Boss_Infection) &&
           !IsShowMenu();
}

void GameHUD::ExitToMenu() {
    SetPlayerState(State::Load);
    S().isShowMenu = false;
    HideOrShowCursor(true);
}

void GameHUD::Update() {
    KXPlayerManager* roster = Roster();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    // Without a local player nothing below runs, the screenshot key included.
    if (!local)
        return;
    // Blood overlay: fades by one per second.
    if (_bloodOverlayAmount > 0)
        _bloodOverlayAmount -= engine::Time::deltaTime();
    else
        _bloodOverlayAmount = 0;
    if (GameUI::GameUIManager* root = Root())
        if (GameUI::HUDManager* hud = root->HUD()) {
            hud->SetBloodOverlay(_bloodOverlayAmount);
            CrosshairStep(*local, *hud);
        }

    if (local->IsGuest()) {
        // A guest watches: the right button steps through team 1, the left
        // one through team 2.
        if (!IsShowMenu())
            if (SpecatorCameraController* spectator = SpecatorCameraController::Of(roster)) {
                if (engine::Input::GetMouseButtonDown(1) || engine::Input::GetMouseButtonDown(0)) {
                    spectator->isSpecateOnlySelfTeam = false;
                    spectator->NextCamera(false);
                }
            }
    } else {
        if (_playerState == State::DeadReady && IsSpawnButtonClicked)
            ReadyToRespawnStep();
        if ((_playerState == State::Zombie_Dead_Zombie ||
             _playerState == State::Zombie_Dead_Player) &&
            engine::Input::GetMouseButtonDown(1) && !IsShowMenu())
            if (SpecatorCameraController* spectator = SpecatorCameraController::Of(roster))
                spectator->NextCamera(false);
        if (_playerState == State::TimeOverReady)
            NewRoundStep();
    }
    ScreenshotStep();
}

// The crosshair shows while the first-person camera is on and not zoomed.
void GameHUD::CrosshairStep(CombatPlayer& local, GameUI::HUDManager& hud) {
    SoldierFiring* firing = SoldierHooks::FiringInstalled() ? SoldierHooks::Firing() : nullptr;
    auto* soldier = firing ? local.gameObject()->GetComponent<SoldierController>() : nullptr;
    engine::GameObject* fps = soldier ? soldier->FPSCamera.Get() : nullptr;
    // With no firing, soldier or camera to ask, the crosshair keeps its last state.
    if (fps)
        hud.SetCrossHairState(fps->activeInHierarchy() && !firing->Zoom());
}

void GameHUD::ReadyToRespawnStep() {
    // Used up before the checks, so a click that cannot be served is dropped and one click sends
    // at most one request.
    IsSpawnButtonClicked = false;
    KXPlayerManager* roster = Roster();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    BattleNetworkManager* hub = battleNetworkManager();
    if (!local || !hub || ZombieRoom())
        return;
    if (local->Team() < 0) {
        hub->InitSpawn();
        return;
    }
    if (auto* windows = GameUI::GameWindowsManager::Instance())
        windows->ImmediateFadeIn();
    hub->SendSpawnRequest(local->Team());
}

void GameHUD::NewRoundStep() {
    KXPlayerManager* roster = Roster();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    BattleNetworkManager* hub = battleNetworkManager();
    if (!local || !hub)
        return;
    // A click with no team is only used up here; the next frame then finds no click and takes the
    // branch below. Outside zombie rooms, team -1 thus reaches Load on the second frame, while
    // team 0 sends its spawn request on the first.
    if (IsSpawnButtonClicked) {
        IsSpawnButtonClicked = false;
        if (local->Team() >= 0 && !ZombieRoom()) {
            if (auto* windows = GameUI::GameWindowsManager::Instance())
                windows->ImmediateFadeIn();
            engine::Log::Info("fi");
            hub->SendSpawnRequest(local->Team());
        }
    } else if (local->Team() < 0 && !ZombieRoom()) {
        // Leaving TimeOverReady keeps Update from coming back here each frame, so InitSpawn is not
        // called over and over.
        SetPlayerState(State::Load);
        hub->InitSpawn();
    }
}

void GameHUD::ScreenshotStep() {
    if (!engine::Input::GetKeyDown(TRInput::ScreenShot))
        return;
    const double now = engine::Time::time();
    // The wait runs from the last shot taken, so refused presses do not lengthen it. With a delay
    // of 5 and a shot at 20, a press at 22 logs 3 seconds left, and one at exactly 25 is still
    // refused.
    if (now > _lastScreenShot + _screenShotDelay) {
        WallManager::CreateAndUpload(0, 0, static_cast<float>(engine::Screen::width()),
                                     static_cast<float>(engine::Screen::height()));
        _lastScreenShot = now;
    } else {
        engine::Log::Error("[GameHUD] Screen shots allowed per 5 seconds only. {0} sec left",
                           _lastScreenShot + _screenShotDelay - now);
    }
}
