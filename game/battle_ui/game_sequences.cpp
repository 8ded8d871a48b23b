/*
 * Runs the chain of popups, windows and centre messages that leads the local player into a battle,
 * through death and spectating, and out of a finished round. A sequence's Process shows its piece
 * of UI and subscribes to what ends it; the result text a popup closes with, or a change of the
 * GameHUD state, then picks the next step. Steps that open another sequence go through
 * GameUIManager or a weakly held sibling, usually deferred by ExecuteInNextFrame. Callbacks that
 * touch a sequence hold it weakly and do nothing once it is gone, so sequences have to be owned by
 * shared_ptr.
 */
#include "game/battle_ui/game_sequences.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/task.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/zombie_mode_config.h"
#include "game/battle_ui/battle_popups.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/game_windows_manager.h"
#include "game/battle_ui/hud_manager.h"
#include "game/foundation/configuration.h"
#include "game/foundation/exception_analytic.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/ui/popup_manager.h"

namespace GameUI::GameSequences {
namespace {

using HudState = GameHUD::GameState;

// Falls back to Load when there is no HUD. No caller here tests for Load, so without a HUD their
// checks for TimeOver or a zombie state simply fail.
HudState CurrentState() {
    GameHUD* hud = GameHUD::Instance();
    return hud ? hud->PlayerState() : HudState::Load;
}

GameUIManager* Root() {
    return GameUIManager::Instance();
}

// The action is taken by value because the coroutine outlives the call that started it: a by-value
// parameter is moved into the coroutine frame and survives the suspension, while a reference could
// dangle.
engine::Task AtEndOfFrame(std::function<void()> action) {
    co_await engine::EndOfFrame();
    if (action)
        action();
}

CombatPlayer* LocalPlayer() {
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster ? roster->LocalPlayer() : nullptr;
}

// Shared by the respawn sequences and the infection countdown. Init has to come before the reinit
// and the Show calls, and is skipped on a HUD that is already set up, so calling this repeatedly
// does not initialise it again. A null HUD is accepted.
void ShowHudForSpawn(HUDManager* hud) {
    if (!hud)
        return;
    if (!hud->IsInited())
        hud->Init();
    hud->ReinitForNewSpawnIfNeed();
    hud->ShowHUD();
    hud->ShowKillTable();
    hud->ShowMessageTable();
}

// Whether the battle may be waited on by the sequence: the popups decide
// themselves whether they are shown at most once.
PopupManager* Popups() {
    return PopupManager::Instance();
}

}  // namespace

// [SECTION] Base

void BaseGameUISequence::ExecuteInNextFrame(std::function<void()> action) {
    // The action runs as a task of the owner component, so it is dropped without notice when the
    // owner is gone. Callers use the delay to let the popup or window callback they are in return
    // before the next piece of UI opens.
    if (engine::Component* owner = _owner.Get())
        owner->StartTask(AtEndOfFrame(std::move(action)));
}

// [SECTION] Game-menu detour

void ComplicatedSequences::ShowGameMenuSettingsWindowSequence(std::function<void()> done) {
    // Loops between the game menu and the settings window until the player leaves the menu some
    // other way; only then does done run. The same done is handed on through each round of the
    // loop. Without a window manager it runs at once, so the caller's flow still continues.
    WindowsManager* windows = WindowsManager::Instance();
    if (!windows) {
        if (done)
            done();
        return;
    }
    auto weak = Weak<ComplicatedSequences>();
    WindowBase* window = windows->FadeOutShow(
        WindowType::Game_GameMenu, {}, [weak, done](const std::string& result, WindowBase* next) {
            auto self = weak.lock();
            if (!self)
                return;
            // A substring match, so the result may carry other text besides the settings marker.
            // The type of the next window is checked too, because the listener below must be
            // attached to the settings window and to no other.
            if (result.find(GameMenuWindow::SHOW_SETTINGS_WIN) != std::string::npos && next &&
                next->Type() == WindowType::Settings) {
                // The back button only hides the settings window. Hiding it fires the listener
                // below, and that is what reopens the menu.
                if (GameWindowsManager* battle = GameWindowsManager::Instance())
                    battle->SetHeadBackBtnClickHandler([] {
                        if (GameWindowsManager* w = GameWindowsManager::Instance())
                            w->HideCurrent();
                    });
                next->AddOnWindowHiddenEventListener([weak, done](const std::string&, WindowBase*) {
                    // The menu is reopened a step later instead of from inside the window's own
                    // hidden event. The weak pointer is locked again at each stage, since the
                    // sequence may go away between them.
                    if (auto again = weak.lock())
                        again->ExecuteInNextFrame([weak, done] {
                            if (auto s = weak.lock())
                                s->ShowGameMenuSettingsWindowSequence(done);
                        });
                });
                return;
            }
            if (done)
                done();
        });
    // Marks this menu as opened by the detour. IsMenuAndSettingsSequenceActive relies on the mark
    // to tell it from a menu opened elsewhere.
    if (auto* menu = dynamic_cast<GameMenuWindow*>(window))
        menu->SetState(GameMenuWindow::State::CalledFromComplicatedSequence);
}

// True only while the marked menu itself is the active window; during the settings half of the
// detour the active window is a different one and the answer is false.
bool ComplicatedSequences::IsMenuAndSettingsSequenceActive() const {
    WindowsManager* windows = WindowsManager::Instance();
    auto* menu = windows ? dynamic_cast<GameMenuWindow*>(windows->ActiveWindow()) : nullptr;
    return menu && menu->CurrentState == GameMenuWindow::State::CalledFromComplicatedSequence;
}

// [SECTION] Waiting for the round's end

void WaitForEndRoundSequence::Process() {
    // PreFirstSequence uses the same popup type, so this wait does not start while that sequence's
    // popup is still up.
    if (Popups()->IsContained(PopupType::EnterBattlePopup))
        return;
    auto* popup = Popups()->ShowPopup<EnterBattlePopup>(PopupType::EnterBattlePopup,
                                                        PopupPriority::Normal, true, false);
    if (!popup)
        return;
    auto weak = Weak<WaitForEndRoundSequence>();
    popup->AddDestroyEventListener([weak](const std::string& result) {
        engine::Log::Info("destroy wait for new round popup with message {0}", result);
        // Only a close by timeout counts as the end of the wait. Any other result is logged and
        // leads nowhere from here.
        auto self = weak.lock();
        if (self && result == EnterBattlePopup::TIMEOUT_CLOSE_RESULT && self->_onWaitEnd)
            self->_onWaitEnd();
    });
    popup->Fill(EnterBattlePopupState::EndRoundEnter);
}

// [SECTION] Respawn-popup sequences

void BaseRespawnSequence::Process() {
    // Subscribed before the popup checks, so the HUD still appears on spawn when the popup is
    // already up or could not be shown.
    if (CombatPlayer* local = LocalPlayer()) {
        auto weak = Weak<BaseRespawnSequence>();
        _spawnSub = local->OnSpawnPlayer.Subscribe([weak](CombatPlayer*) {
            if (auto self = weak.lock())
                self->OnLocalSpawn();
        });
    }
    // The sequence type alone picks the popup: Respawn gives RespawnPopup, any other type, such as
    // BattleEndRespawn, gives BattleResultsPopup. Subclasses then cast to the class they expect in
    // OnProcess.
    const PopupType kind = _type == BattleRespawnSequenceType::Respawn
                               ? PopupType::RespawnPopup
                               : PopupType::BattleResultsPopup;
    if (Popups()->IsContained(kind))
        return;
    PopupInfo* popup = Popups()->ShowPopup(kind, PopupPriority::Normal, false, false);
    if (!popup) {
        engine::Log::Error("[BaseRespawnSequence] no popup of kind {0}", PopupTypeName(kind));
        return;
    }
    auto weak = Weak<BaseRespawnSequence>();
    // The listener keeps a Ref instead of the raw pointer, because the popup may no longer exist
    // when the handler runs. Overrides of OnDestroyRespawnPopup must therefore accept a null
    // popup.
    engine::Ref<PopupInfo> ref(popup);
    popup->AddDestroyEventListener([weak, ref](const std::string& result) {
        if (auto self = weak.lock())
            self->OnDestroyRespawnPopup(ref.Get(), result);
    });
    // Filling comes last, once the destroy listener is in place, so a close that happens while the
    // subclass fills the popup is still handled.
    OnProcess(popup);
}

// One-shot: the subscription is dropped at the first spawn, and the next Process call makes a new
// one.
void BaseRespawnSequence::OnLocalSpawn() {
    _spawnSub.Reset();
    ShowHudForSpawn(_hudManager);
}

// Routes by close result. The battle button and the time-over interruptions lead to a spawn
// request or the results, a general interruption leads to the results, and the menu button starts
// the detour that ends by calling Process again. Other results are ignored here, which leaves
// subclasses free to handle their own.
void BaseRespawnSequence::OnDestroyRespawnPopup(PopupInfo*, const std::string& result) {
    if (result == RespawnPopup::BATTLE_BTN_CLICKED ||
        result == RespawnPopup::INTERUPTION_BY_TIMEOVER ||
        result == BattleResultsPopup::TIMEOUT_INTERUPTION) {
        // The round may have ended while the popup was open, so the current state decides and not
        // the button. In DeadReady, for example, the flag is set and GameHUD's per-frame work
        // sends the request; in TimeOver no spawn is asked for and the results are shown.
        if (CurrentState() != HudState::TimeOver) {
            if (GameHUD* hud = GameHUD::Instance())
                hud->IsSpawnButtonClicked = true;
        } else {
            ExecuteInNextFrame([] {
                if (GameUIManager* root = Root())
                    root->ShowBattleResultSequence();
            });
        }
    } else if (result == PopupInfo::INTERRUPTION_CLOSING_RESULT) {
        ExecuteInNextFrame([] {
            if (GameUIManager* root = Root())
                root->ShowBattleResultSequence();
        });
    } else if (result == RespawnPopup::SHOW_GAME_MENU_WIN && _complicatedSequences) {
        auto weak = Weak<BaseRespawnSequence>();
        _complicatedSequences->ShowGameMenuSettingsWindowSequence([weak] {
            if (auto self = weak.lock())
                self->Process();
        });
    }
}

void RespawnSequence::OnProcess(PopupInfo* popup) {
    if (auto* respawn = dynamic_cast<RespawnPopup*>(popup))
        respawn->Fill(RespawnPopup::State::FirstSpawn);
}

// Hands the saved popup state back once. The member is emptied before the restore, so a later
// death starts from a fresh popup instead of an old snapshot. Returns false when nothing was
// saved, which tells the caller to fill the popup itself.
bool DeathRespawnSequence::RestoreMemento(RespawnPopup* popup) {
    if (!_respawnPopupMemento)
        return false;
    std::shared_ptr<RespawnPopup::Memento> memento = std::move(_respawnPopupMemento);
    _respawnPopupMemento.reset();
    popup->SetMemento(*memento);
    return true;
}

void DeathRespawnSequence::OnProcess(PopupInfo* popup) {
    auto* respawn = dynamic_cast<RespawnPopup*>(popup);
    // After a trip to the menu the restored snapshot replaces both the Death fill and the timed
    // switch to the second panel.
    if (!respawn || RestoreMemento(respawn))
        return;
    respawn->Fill(RespawnPopup::State::Death);
    engine::Ref<RespawnPopup> ref(respawn);
    // The Ref is passed as a parameter and not captured. The closure is a temporary that dies at
    // the end of this statement, and captures would die with it, while parameters live in the
    // coroutine frame across the wait. The Ref is checked afterwards because the popup can be
    // closed before the time is up.
    respawn->StartTask([](engine::Ref<RespawnPopup> r) -> engine::Task {
        co_await engine::Seconds(RespawnPopup::KillerPanelShowtime);
        if (RespawnPopup* p = r.Get())
            p->SetPanelVisible(RespawnPopup::State::Death_2);
    }(ref));
}

void DeathRespawnSequence::OnDestroyRespawnPopup(PopupInfo* popup, const std::string& result) {
    // The snapshot must be taken before the base handler runs: that handler opens the menu, whose
    // completion calls Process, and OnProcess then looks for the snapshot.
    if (result == RespawnPopup::SHOW_GAME_MENU_WIN)
        if (auto* respawn = dynamic_cast<RespawnPopup*>(popup))
            _respawnPopupMemento = respawn->CreateMemento();
    BaseRespawnSequence::OnDestroyRespawnPopup(popup, result);
}

void DeathSpectatorSequence::Process() {
    engine::Log::Info("[DeathSpectatorSequence] Process()");
    const HudState state = CurrentState();
    // Spectating applies only to the two zombie death states. If the round ended before this ran,
    // the results are shown instead; in any other state nothing opens.
    if (state == HudState::Zombie_Dead_Player || state == HudState::Zombie_Dead_Zombie) {
        BaseRespawnSequence::Process();
    } else if (state == HudState::TimeOver) {
        ExecuteInNextFrame([] {
            if (GameUIManager* root = Root())
                root->ShowBattleResultSequence();
        });
    }
}

void DeathSpectatorSequence::OnProcess(PopupInfo* popup) {
    if (_hudManager)
        _hudManager->ShowCenterMessageMenuButton(false);
    auto* respawn = dynamic_cast<RespawnPopup*>(popup);
    if (!respawn)
        return;
    // Kept so that the state listener below can close this popup later. It is set before the HUD
    // check, and read back through Get because the player may have closed the popup first.
    _respawnPopup = respawn;
    if (!RestoreMemento(respawn))
        respawn->Fill(RespawnPopup::State::JustSpectate);
    GameHUD* hud = GameHUD::Instance();
    if (!hud)
        return;
    auto weak = Weak<DeathSpectatorSequence>();
    _stateSub = hud->OnChangeState.Subscribe([weak](HudState, HudState to) {
        auto self = weak.lock();
        if (!self)
            return;
        engine::Log::Info("[DeathSpectatorSequence] OnChangeState: OnChangePlayerState {0}",
                          std::string(GameHUD::StateName(to)));
        // Time over, a return to play and the end of the zombie game end spectating. Other
        // changes, such as one between the two zombie death states, leave the popup open.
        if (to != HudState::TimeOver && to != HudState::Play && to != HudState::Zombie_Game_End)
            return;
        // Unsubscribing before the popup is destroyed keeps a state change raised during the close
        // from entering this branch a second time.
        self->_stateSub.Reset();
        if (RespawnPopup* p = self->_respawnPopup.Get()) {
            p->SetCloseResult(std::string(GameHUD::StateName(to)));
            Popups()->DestroyPopup(p);
        }
    });
}

// Selects the results popup through BattleEndRespawn and prepares the wait used when there is no
// score to show. The wait's callback captures nothing and goes through the UI root, so it does not
// depend on this object's lifetime.
BattleResultSequence::BattleResultSequence(engine::Component* owner, HUDManager* hud,
                                           std::shared_ptr<ComplicatedSequences> complicated)
    : BaseRespawnSequence(owner, hud, std::move(complicated),
                          BattleRespawnSequenceType::BattleEndRespawn),
      _waitSequence(std::make_shared<WaitForEndRoundSequence>(owner, hud, [] {
          if (GameUIManager* root = Root())
              root->ShowRespawnSequence();
      })) {}

void BattleResultSequence::Process() {
    KXPlayerManager* roster = PlayerManager::Instance();
    // The camera switches to the area view whether results or the wait follow.
    if (roster)
        roster->UseAreaCamera();
    GameScore* score = roster ? roster->GameScore() : nullptr;
    // With a non-empty score the results popup opens. With an empty or absent one the player gets
    // the wait for the round's end, which leads on to the respawn sequence.
    if (score && !score->IsEmpty()) {
        BaseRespawnSequence::Process();
        return;
    }
    std::weak_ptr<WaitForEndRoundSequence> wait = _waitSequence;
    ExecuteInNextFrame([wait] {
        if (auto w = wait.lock())
            w->Process();
    });
}

void ZombieBattleResultSequence::Process() {
    engine::Log::Info("[ZombieBattleResultSequence] Process()");
    const HudState state = CurrentState();
    // A call that arrives once the next round is running, or its infection phase has begun, must
    // not cover the game with results.
    if (state == HudState::Play || state == HudState::Zombie_Boss_Infection)
        return;
    BattleResultSequence::Process();
}

void ZombieBattleResultSequence::OnProcess(PopupInfo* popup) {
    if (KXPlayerManager* roster = PlayerManager::Instance())
        roster->UseAreaCamera();
    if (_hudManager)
        _hudManager->ShowCenterMessageMenuButton(false);
    auto* results = dynamic_cast<BattleResultsPopup*>(popup);
    if (!results)
        return;
    _battleResultPopup = results;
    if (_hudManager)
        _hudManager->SetZombieOverlay(false);
    // In a zombie round the player does not leave the results by a play button; the state listener
    // below closes them when the round moves on.
    results->HidePlayButton();
    GameHUD* hud = GameHUD::Instance();
    if (!hud)
        return;
    auto weak = Weak<ZombieBattleResultSequence>();
    _stateSub = hud->OnChangeState.Subscribe([weak](HudState, HudState to) {
        auto self = weak.lock();
        if (!self || (to != HudState::Zombie_Waiting_Players && to != HudState::TimeOverReady))
            return;
        // The state's name becomes the close result, and OnDestroyRespawnPopup compares it with
        // literal strings. The two have to stay in step.
        const std::string name(GameHUD::StateName(to));
        BattleResultsPopup* p = self->_battleResultPopup.Get();
        if (p) {
            p->SetCloseResult(name);
            Popups()->DestroyPopup(p);
        }
        // Closed already for the menu: its close must still be handled.
        if (self->_complicatedSequences &&
            self->_complicatedSequences->IsMenuAndSettingsSequenceActive())
            self->OnDestroyRespawnPopup(p, name);
        self->_stateSub.Reset();
    });
}

// Adds the zombie route after the base handling. The literals below must equal what
// GameHUD::StateName returns for those states, otherwise the way back to the first entrance is
// lost.
void ZombieBattleResultSequence::OnDestroyRespawnPopup(PopupInfo* popup,
                                                       const std::string& result) {
    BaseRespawnSequence::OnDestroyRespawnPopup(popup, result);
    engine::Log::Info("OnDestroyRespawnPopup message {0}", result);
    if (result != "Zombie_Waiting_Players" && result != "TimeOverReady" &&
        result != PopupInfo::DEFAULT_CLOSING_RESULT)
        return;
    // The popup's description is copied as text now, since the popup itself may be gone when the
    // deferred step builds its error message.
    const std::string shown = popup ? popup->ToString() : std::string("null");
    ExecuteInNextFrame([shown, result] {
        const std::string where =
            "[ZombieBattleResultSequence.OnDestroyRespawnPopup(respawnPopup=" + shown +
            ", message=" + result + ")] ";
        GameHUD* hud = GameHUD::Instance();
        if (!hud) {
            ExceptionAnalytic::Instance()->AddException(where + "GameHUD.Instance is null");
            return;
        }
        GameUIManager* root = Root();
        if (!root) {
            ExceptionAnalytic::Instance()->AddException(where + "GameUIManager.Instance is null");
            return;
        }
        // The state is read again here, not taken from the close result. After a TimeOverReady
        // close, for example, the first entrance opens only if the state has reached
        // Zombie_Waiting_Players or Play by this point.
        const HudState state = hud->PlayerState();
        if (state == HudState::Zombie_Waiting_Players || state == HudState::Play)
            root->ShowFirstEntranceSequence();
    });
}

// [SECTION] First entrance

FirstEntranceSequence::FirstEntranceSequence(engine::Component* owner, HUDManager* hud,
                                             std::shared_ptr<BaseRespawnSequence> battleResult,
                                             std::shared_ptr<ComplicatedSequences> complicated)
    : BaseGameUISequence(owner),
      _hudManager(hud),
      _battleResultSequence(std::move(battleResult)),
      _complicatedSequences(std::move(complicated)) {}

void FirstEntranceSequence::Process() {
    // Built on first use and not in the constructor, because shared_from_this works only once a
    // shared_ptr owns the object. Later calls reuse the same wait.
    if (!_waitSequence) {
        // The end of the round's wait brings the choice back.
        std::weak_ptr<BaseGameUISequence> weak = shared_from_this();
        _waitSequence =
            std::make_shared<WaitForEndRoundSequence>(_owner.Get(), _hudManager, [weak] {
                if (auto self = weak.lock())
                    self->Process();
            });
    }
    KXPlayerManager* roster = PlayerManager::Instance();
    const MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    // Deathmatch has no team to choose, so the sequence goes straight to the respawn popup.
    if (room && room->GameMode() == MapMode::MODE::DEATHMATCH) {
        ExecuteInNextFrame([] {
            if (GameUIManager* root = Root())
                root->ShowRespawnSequence();
        });
        return;
    }
    if (Popups()->IsContained(PopupType::SwitchTeamPopup))
        return;
    auto* popup = Popups()->ShowPopup<SwitchTeamPopup>(PopupType::SwitchTeamPopup,
                                                       PopupPriority::Normal, true, false);
    if (!popup)
        return;
    popup->Init(true);
    auto weak = Weak<FirstEntranceSequence>();
    popup->AddDestroyEventListener([weak](const std::string& result) {
        auto self = weak.lock();
        if (!self)
            return;
        // Choosing a team leads to the respawn popup, the menu button to the detour and then back
        // to this choice, and an interruption to the wait for the round's end, whose timeout calls
        // Process again.
        if (result == SwitchTeamPopup::TEAM_CHOOSED) {
            if (GameUIManager* root = Root())
                root->ShowRespawnSequence();
        } else if (result == SwitchTeamPopup::MENU_BTN_CLICKED) {
            if (self->_complicatedSequences)
                self->_complicatedSequences->ShowGameMenuSettingsWindowSequence([weak] {
                    if (auto s = weak.lock())
                        s->ExecuteInNextFrame([weak] {
                            if (auto again = weak.lock())
                                again->Process();
                        });
                });
        } else if (result == PopupInfo::INTERRUPTION_CLOSING_RESULT) {
            std::weak_ptr<WaitForEndRoundSequence> wait = self->_waitSequence;
            self->ExecuteInNextFrame([wait] {
                if (auto w = wait.lock())
                    w->Process();
            });
        }
    });
}

// Shows the waiting message with two callbacks: the first refreshes the numbers and returns false
// to end the message, the second starts spectating if the player ended up dead.
void WaitPlayerSequence::Process() {
    if (!_hudManager)
        return;
    auto weak = Weak<WaitPlayerSequence>();
    _hudManager->ShowCenterMessage(
        CenterMessageType::WaitingPlayers,
        [weak]() -> bool {
            auto self = weak.lock();
            const HudState state = CurrentState();
            // The missing-sequence test comes first because the code below uses self. Infection
            // starting, the player being dead or time running out each end the wait.
            if (!self || state == HudState::Zombie_Boss_Infection ||
                state == HudState::Zombie_Dead_Player || state == HudState::TimeOver)
                return false;
            KXPlayerManager* roster = PlayerManager::Instance();
            const size_t players = roster ? roster->Players().size() : 0;
            const auto& config = Configuration::ZombieModeConfig();
            // Present players, then the number required: three in the roster with a minimum of
            // four gives "3" and "4". Without a config the second number is 0.
            self->_hudManager->SetCenterMessageParameters(
                {std::to_string(players), std::to_string(config ? config->MinPlayers() : 0)});
            return true;
        },
        [weak] {
            auto self = weak.lock();
            // The message can end for several reasons, and only Zombie_Dead_Player leads on to the
            // spectator sequence.
            if (!self || CurrentState() != HudState::Zombie_Dead_Player)
                return;
            std::weak_ptr<BaseRespawnSequence> spectator = self->_spectatorSequence;
            self->ExecuteInNextFrame([spectator] {
                if (auto s = spectator.lock())
                    s->Process();
            });
        });
    _hudManager->ShowCenterMessageMenuButton(true);
}

// [SECTION] Before the first entrance

void PreFirstSequence::Process() {
    if (Popups()->IsContained(PopupType::EnterBattlePopup))
        return;
    // Clears the mark left by an earlier Stop; otherwise the listener below would ignore the
    // player's choice.
    _isStopped = false;
    auto* popup = Popups()->ShowPopup<EnterBattlePopup>(PopupType::EnterBattlePopup,
                                                        PopupPriority::Normal, true, false);
    if (!popup)
        return;
    _popupInfo = popup;
    auto weak = Weak<PreFirstSequence>();
    popup->AddDestroyEventListener([weak](const std::string& result) {
        auto self = weak.lock();
        // A stop from code or a default close ends the sequence quietly. Any other result opens
        // the menu, and leaving the menu brings this popup back.
        if (!self || self->_isStopped || result == PopupInfo::DEFAULT_CLOSING_RESULT)
            return;
        if (self->_complicatedSequences)
            self->_complicatedSequences->ShowGameMenuSettingsWindowSequence([weak] {
                if (auto s = weak.lock())
                    s->Process();
            });
    });
    popup->Fill(EnterBattlePopupState::Default);
}

void PreFirstSequence::Stop() {
    // Set before the popup is destroyed, because the destroy listener reads the flag to tell this
    // close from the player's and would otherwise be able to open the menu.
    _isStopped = true;
    if (PopupInfo* popup = _popupInfo.Get())
        Popups()->DestroyPopup(popup);
    _popupInfo = nullptr;
}

// [SECTION] Zombie round's end

void PreBattleEndSequence::Process() {
    if (!_hudManager)
        return;
    HUDManager* hud = _hudManager;
    hud->ShowCenterMessage(
        CenterMessageType::ZombieEndOfRoundInfo,
        [hud]() -> bool {
            GameHUD* state = GameHUD::Instance();
            // The message lasts exactly as long as the state is Zombie_Game_End; the first check
            // after a change ends it.
            if (!state || state->PlayerState() != HudState::Zombie_Game_End)
                return false;
            const auto& config = Configuration::ZombieModeConfig();
            TimeManager* clock = TimeManager::Instance();
            // In whole milliseconds first: a float of network time loses
            // seconds.
            const int64_t left = (config ? config->WaitPlayers() : 0) + 1 +
                                 state->ZombieEndGameStartTime() -
                                 (clock ? clock->NetworkTime() : 0);
            // The cast drops the fraction. With a wait of 10000 ms, a start at 50000 and a clock
            // at 53500, left is 10000 + 1 + 50000 - 53500 = 6501, shown as "6".
            hud->SetCenterMessageParameters(
                {std::to_string(static_cast<int32_t>(static_cast<float>(left) / 1000.0f))});
            return true;
        },
        [] {});
}

// [SECTION] Zombie infection countdown

void ZombieWaitInfectionSequence::Process() {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    // The spawn subscription needs a local player, so without one the sequence reports the problem
    // and shows nothing.
    if (!local) {
        ExceptionAnalytic::Instance()->AddException(std::string("KXM-987 PlayerManager.Instance=") +
                                                    (roster ? "PlayerManager" : "null") +
                                                    ". LocalPlayer=null");
        return;
    }
    auto weak = Weak<ZombieWaitInfectionSequence>();
    _spawnSub = local->OnSpawnPlayer.Subscribe([weak](CombatPlayer*) {
        auto self = weak.lock();
        if (!self)
            return;
        self->_spawnSub.Reset();
        ShowHudForSpawn(self->_hudManager);
    });
    if (GameHUD* hud = GameHUD::Instance()) {
        // Both fields start from the same state, so the checks in Condition cannot match until a
        // real transition arrives. Starting in Zombie_Boss_Infection, for instance, gives that
        // state twice and the countdown goes on.
        _prevState = _currState = hud->PlayerState();
        _stateSub = hud->OnChangeState.Subscribe([weak](HudState from, HudState to) {
            if (auto self = weak.lock()) {
                self->_prevState = from;
                self->_currState = to;
            }
        });
    }
    // The countdown is read before the message asks its condition the first time.
    const auto& config = Configuration::ZombieModeConfig();
    if (config) {
        // The config holds milliseconds and the countdown runs in seconds: 20000 becomes 20.0. The
        // full length is kept beside the running value so that Condition can tell how much has
        // passed.
        _waitInfectionSeconds = static_cast<float>(config->WaitInfection()) / 1000.0f;
        timeForInfection = _waitInfectionSeconds;
    }
    if (_hudManager) {
        _hudManager->ShowCenterMessageMenuButton(false);
        _hudManager->ShowCenterMessage(
            CenterMessageType::WaitingBossInfection,
            [weak] {
                auto self = weak.lock();
                return self && self->Condition();
            },
            [] {});
    }
    if (!config)
        ExceptionAnalytic::Instance()->AddException(
            "KXM-987 Zombie mode config is not initializaed");
}

// Acts as both the message's condition and the countdown's clock. Each call takes one frame's time
// off, so it has to be called once per frame to keep real time.
bool ZombieWaitInfectionSequence::Condition() {
    CombatPlayer* local = LocalPlayer();
    // Limited to the first second of the countdown: with 20 seconds the HUD is shown while more
    // than 19 remain. It covers a player who is already alive, for whom no spawn event may come.
    if (local && !local->IsDead() && timeForInfection > _waitInfectionSeconds - 1.0f)
        ShowHud();
    // The infection phase ends with the player either dead or in play. Both checks need a direct
    // step from Zombie_Boss_Infection; a state in between would leave _prevState different and the
    // countdown running.
    if (_currState == HudState::Zombie_Dead_Player && _prevState == HudState::Zombie_Boss_Infection)
        return false;
    if (_currState == HudState::Play && _prevState == HudState::Zombie_Boss_Infection) {
        _stateSub.Reset();
        return false;
    }
    timeForInfection -= engine::Time::deltaTime();
    // Shown after the subtraction and cut to whole seconds, so a 20 second countdown reads "19" as
    // soon as a frame's time has been taken off.
    if (_hudManager)
        _hudManager->SetCenterMessageParameters(
            {std::to_string(static_cast<int32_t>(timeForInfection))});
    return true;
}

void ZombieWaitInfectionSequence::ShowHud() {
    ShowHudForSpawn(_hudManager);
}

}  // namespace GameUI::GameSequences
