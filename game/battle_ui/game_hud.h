#pragma once
// GameHUD: the local player's battle state (loading, alive, dead with its
// respawn countdown, ready to respawn, round over, the zombie states). The
// roster drives it from the server's events; every change raises
// OnChangeState (old, new) and every entry into play OnSpawn. Its per-frame
// work sends the spawn request once the player asked for it, fades the blood
// overlay and lets spectators switch cameras. One per battle scene, on the
// battle UI root's object, so that it exists before the roster hears the
// server.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"

class KXPlayerManager;
class BattleNetworkManager;
class CombatPlayer;
namespace GameUI {
class HUDManager;
}

// The zombie round's phases as the server reports them.
enum class ZombieMode : int32_t {
    Pause = 1,
    WaitForPlayers = 2,
    BossInfection = 3,
    Main = 4,
    BeforeSpawn = 5,
    End = 6,
};
std::string_view ZombieModeName(ZombieMode mode);

class GameHUD final : public engine::Component {
public:
    enum class GameState : int32_t {
        Load = 0,
        Dead = 1,
        DeadReady = 2,
        TimeOver = 3,
        TimeOverReady = 4,
        Play = 5,
        Inaction = 6,
        Zombie_Dead_Zombie = 7,
        Zombie_Dead_Player = 8,
        Zombie_Waiting_Players = 9,
        Zombie_Boss_Infection = 10,
        Zombie_Game_End = 11,
    };
    static std::string_view StateName(GameState state);

    // Seconds of the wait-for-infection countdown the UI root starts with.
    static constexpr int32_t Zombie_Infection_Time = 20;
    static constexpr float kDefaultRespawnDelay = 11.0f;
    static constexpr float kTutorialRespawnDelay = 5.0f;

    GameHUD() = default;
    GameHUD(const GameHUD&) = delete;

    // The live instance; none outside a battle.
    static GameHUD* Instance();

    // [SECTION] Timers the popups read.
    // Seconds the results popup counts from the room's start time.
    float timeOverDelay = 10.5f;
    // Seconds of the battle button's click window.
    float clickTimeoverDelay = 30.5f;
    // Network time (ms) when the player last became ready. Kept as an integer:
    // a float of network milliseconds loses whole seconds.
    int64_t DeadReadyStartTime() const { return _deadReadyStartTime; }
    float CurrentRespawnDelay() const { return _currentRespawnDelay; }
    float RespawnDelay() const { return _respawnDelay; }
    int64_t ZombieEndGameStartTime() const { return _zombieEndGameStartTime; }
    int64_t TimeOfDeath() const { return _timeOfDeath; }
    int64_t ZombieInfectionStart() const { return _zombieInfectionStart; }
    int32_t Reward() const { return _reward; }
    float BloodOverlayAmount() const { return _bloodOverlayAmount; }

    // [SECTION] Events.
    // The local player entered Play through Play().
    engine::Event<> OnSpawn;
    engine::Event<GameState, GameState> OnChangeState;

    // [SECTION] State.
    GameState PlayerState() const { return _playerState; }
    // Stores a different state and raises OnChangeState.
    void SetPlayerState(GameState state);
    // The player asked to respawn; consumed by the per-frame work.
    bool IsSpawnButtonClicked = false;

    // [SECTION] What the roster, the popups and the menu call.
    // From Load, DeadReady, TimeOverReady or Zombie_Waiting_Players: Play and
    // OnSpawn. The cursor is hidden in every state.
    void Play();
    // The death check.
    void UpdateHealth();
    void OnKillMe(bool endGame);
    void TimeOver();
    void SetTimeOverReadyState();
    void SetZombieMode(ZombieMode code);
    void SetRespawnDelay(bool isPremium);
    void ShotMe() { _bloodOverlayAmount = 1.0f; }
    void ShowWeapon();
    void setReward(int32_t reward) { _reward = reward; }
    // Play or the boss infection, while the menu does not cover the game.
    bool isActive() const;
    void ExitToMenu();

    static bool IsShowMenu();
    static bool ShowSelectTeam();
    static void SetShowSelectTeam(bool show);
    static void HideOrShowCursor(bool show);
    static bool CursorVisible();

    // The battle event hub, looked up once when first needed.
    BattleNetworkManager* battleNetworkManager();

    // Whether the battle tutorial runs; filled by the tutorial.
    static std::function<bool()>& TutorialActiveSlot();
    static bool TutorialActive();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    KXPlayerManager* Roster();
    void BindRoster(KXPlayerManager* roster);
    bool ZombieRoom() const;
    void CheckDeadStateIfNeed();
    engine::Task RespawnCountdown();
    void ReadyToRespawnStep();
    void CrosshairStep(CombatPlayer& local, GameUI::HUDManager& hud);
    void NewRoundStep();
    void ScreenshotStep();

    GameState _playerState = GameState::Load;
    int64_t _deadReadyStartTime = 0;
    float _currentRespawnDelay = 0;
    float _respawnDelay = kDefaultRespawnDelay;
    float _screenShotDelay = 5.0f;
    double _lastScreenShot = 0;
    float _bloodOverlayAmount = 0;
    int32_t _reward = 0;
    int64_t _timeOfDeath = 0;
    float _offsetShowWeapon = 2.0f;
    double _hideWeaponTime = 0;
    int64_t _zombieInfectionStart = 0;
    int64_t _zombieEndGameStartTime = 0;
    engine::TaskHandle _countdown;
    engine::Ref<BattleNetworkManager> _battleNetworkManager;
    engine::Ref<KXPlayerManager> _boundRoster;
    engine::Subscriptions _rosterEvents;
};
