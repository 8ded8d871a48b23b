/*
 * Drives the popups between lives and rounds: waiting to respawn, choosing a team and looking at
 * the results. The respawn and results popups run the battle button through two stages, first a
 * wait and then a limited time to click, after which the popup closes itself. A popup reports how
 * it ended through its closing result, which is set before it is destroyed because destroy
 * listeners receive it. The respawn popup also follows the HUD's state and the local player's
 * death frag, and the team popup follows the score's users. Roster, score and HUD are fetched anew
 * and checked for null, since they may be absent.
 */
#include "game/battle_ui/battle_flow_popups.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/battle_popups.h"
#include "game/battle_ui/battle_results_panels.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/game_windows_manager.h"
#include "game/battle_ui/killer_panel.h"
#include "game/battle_ui/score_tables.h"
#include "game/foundation/exception_analytic.h"
#include "game/matchmaking/map_mode.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/profile/local_user.h"
#include "game/progression/quests_manager.h"
#include "game/shop/inventory_chests.h"
#include "game/soldier/cameras/specator_camera_controller.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_object_with_tabs.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {
namespace {

using HudState = GameHUD::GameState;

int64_t NetworkTime() {
    TimeManager* clock = TimeManager::Instance();
    return clock ? clock->NetworkTime() : 0;
}

// Without a HUD the state counts as Load, which is neither Dead nor TimeOver, so the waiting
// conditions built on it are false.
HudState CurrentState() {
    GameHUD* hud = GameHUD::Instance();
    return hud ? hud->PlayerState() : HudState::Load;
}

void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

MapMode::MODE RoomMode() {
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster && roster->RoomSettings() ? roster->RoomSettings()->GameMode()
                                            : MapMode::MODE::NONE;
}

// Seconds left until `deadlineMs` of network time; the difference of the
// two 64-bit times is taken before anything becomes a float.
int32_t SecondsUntil(int64_t deadlineMs) {
    // The cast cuts towards zero: 2500 ms left gives 2 and 999 ms gives 0. A deadline missed by
    // less than a second also gives 0, and later ones turn negative. Callers add one second to
    // their delays to make up for the cut.
    return static_cast<int32_t>(static_cast<float>(deadlineMs - NetworkTime()) / 1000.0f);
}

}  // namespace

// [SECTION] Respawn popup

void RespawnPopup::Fill(State state) {
    EnableArrows();
    _state = state;
    if (state == State::JustSpectate) {
        // A spectator who waits for the round's end gets no button, no timer and no death frag
        // subscription, just the waiting text.
        if (UIStartBattleButton* button = _battleBtn.Get())
            SetActive(button->gameObject(), false);
        SetActive(_waitForEndroundText.Get(), true);
        return;
    }
    if (state == State::NewBattle) {
        // The button can be clicked at once and no timer is started, so the popup does not close
        // for lack of a click in this state.
        if (UIStartBattleButton* button = _battleBtn.Get())
            button->SetBattleBtnState(true);
        return;
    }
    KXPlayerManager* roster = PlayerManager::Instance();
    // The remaining states listen for the local player's death, because the frag may arrive when
    // the popup is already open. The callback holds a bare this, so OnDestroy has to end the
    // subscription.
    if (GameScore* score = roster ? roster->GameScore() : nullptr)
        *_deathFragSub = score->OnLocalUserDeathFragAdded.Subscribe(
            [this](const FragPtr& frag) { FillAsKillerPanel(frag); });
    StartRespawnCountdown();
}

void RespawnPopup::StartRespawnCountdown() {
    UIStartBattleButton* button = _battleBtn.Get();
    if (!button)
        return;
    button->SetBattleBtnState(false);
    // The wait depends on the HUD's state and not on the number shown: the first callable tests
    // for Dead or TimeOver, the second supplies the seconds, and the third goes on to the click
    // window.
    button->StartBattleBtnTimer(
        [] { return CurrentState() == HudState::Dead || CurrentState() == HudState::TimeOver; },
        [] {
            GameHUD* hud = GameHUD::Instance();
            return hud ? static_cast<int32_t>(hud->CurrentRespawnDelay()) : 0;
        },
        [this] { StartClickTimeout(); });
}

void RespawnPopup::StartClickTimeout() {
    UIStartBattleButton* button = _battleBtn.Get();
    GameHUD* hud = GameHUD::Instance();
    if (!button || !hud)
        return;
    // Counted from when the player became ready; a first spawn before any
    // such time in this battle counts from now, so its window is whole.
    *_clickWindowStart = hud->DeadReadyStartTime() > 0 ? hud->DeadReadyStartTime() : NetworkTime();
    // The extra second balances the cut in SecondsUntil. With a delay of 10 the deadline lies
    // 11000 ms after the start: 10000 ms in, 1000 ms remain and still count as 1, and a
    // millisecond later the result is 0 and the window is over. The delay is read from the HUD at
    // each call.
    const auto deadline = [this, hud] {
        return *_clickWindowStart +
               static_cast<int64_t>((hud->clickTimeoverDelay + 1.0f) * 1000.0f);
    };
    button->SetBattleBtnState(true);
    button->StartBattleBtnTimer([deadline] { return SecondsUntil(deadline()) > 0; },
                                [deadline] { return SecondsUntil(deadline()); },
                                [this] {
                                    // The result goes first, since destroying the popup is what
                                    // passes it to the listeners.
                                    SetClosingResult(INTERUPTION_BY_TIMEOVER);
                                    PopupManager::Instance()->DestroyPopup(this);
                                });
}

void RespawnPopup::SetPanelVisible(State newState) {
    // Changes what is visible for a popup that is already filled; unlike Fill it neither
    // subscribes nor restarts the button's timer.
    _state = newState;
    SetActive(_killerPanel.Get(), newState == State::Death);
    EnableArrows();
    UpdateChangeTeamButton();
}

std::shared_ptr<RespawnPopup::Memento> RespawnPopup::CreateMemento() const {
    // Saves the state and the last death frag, which is all SetMemento needs to build the popup
    // again.
    return std::make_shared<Memento>(Memento{_state, _deathFrag});
}

void RespawnPopup::SetMemento(const Memento& memento) {
    // Fill comes first because it sets the state, the subscription and the timer; the saved frag
    // then fills the killer panel without waiting for a new event. The frag may be null when none
    // had arrived before saving.
    Fill(memento.state);
    if (memento.state == State::Death && memento.deathFrag)
        FillAsKillerPanel(memento.deathFrag);
}

void RespawnPopup::FillAsKillerPanel(const FragPtr& frag) {
    KXPlayerManager* roster = PlayerManager::Instance();
    GameScore* score = roster ? roster->GameScore() : nullptr;
    // Without a score, a frag or a killer panel the method reports the case and stops. A killer
    // without a score row or a frag without a weapon is reported as well, but the panel is still
    // shown.
    if (!score) {
        ExceptionAnalytic::Instance()->AddException("KXM-949 PlayerManager or GameScore is null");
        return;
    }
    if (!frag) {
        ExceptionAnalytic::Instance()->AddException("KXM-949 deathFrag is null");
        return;
    }
    // Kept before the panel is looked at, so CreateMemento can save the frag even when there is no
    // panel to show it.
    _deathFrag = frag;
    // The row supplies only the killer's points. Name, health, energy and level come from the
    // frag, so a killer without a row is shown with 0 points.
    const ScorePlayer* killer = score->GetScore(frag->KillerID());
    if (!killer)
        ExceptionAnalytic::Instance()->AddException(
            "KXM-949 Killer with id " + std::to_string(frag->KillerID()) + " not found");
    if (!_killerPanel) {
        ExceptionAnalytic::Instance()->AddException("KXM-949 HUD killer panel is not attached");
        return;
    }
    if (engine::ui::UILabel* name = _killerNameLabel.Get())
        name->SetText(frag->KillerShowedName());
    // Without a weapon the detailed panel is not filled, but the name set above stays and the
    // panel is still switched on at the end.
    if (!frag->HasWeapon()) {
        ExceptionAnalytic::Instance()->AddException("deathfrag weapon is NULL (weapon id - " +
                                                    std::to_string(frag->WeaponID()) + ")");
    } else if (auto* panel = _killerPanel->GetComponent<RespawnPopupKillerPanel>()) {
        // The frag brings the killer's level, not his experience: the ring
        // stays hidden rather than showing our own share.
        panel->Fill(frag->WeaponID(), frag->GetWeaponType(), frag->KillerShowedName(),
                    killer ? killer->Point() : 0, frag->KillerHealth(), frag->KillerEnergy(), 0, 0,
                    frag->KillerLvl());
    }
    SetActive(_killerPanel.Get(), true);
}

void RespawnPopup::EnableArrows() {
    SpecatorCameraController* spectator = SpecatorCameraController::Of(PlayerManager::Instance());
    // The arrows are shown in either case and can be pressed only while the spectator camera
    // follows somebody, which is an id above 0.
    const bool any = spectator && spectator->currentSpecatePlayer() > 0;
    for (engine::ui::UIButton* arrow : {_leftArrowBtn.Get(), _rightArrowBtn.Get()})
        if (arrow) {
            SetActive(arrow->gameObject(), true);
            arrow->SetIsEnabled(any);
        }
}

void RespawnPopup::UpdateChangeTeamButton() {
    const HudState hud = CurrentState();
    const MapMode::MODE mode = RoomMode();
    // All four conditions must hold. In a team mode, a dead player in state Death_2 sees the
    // button, while one in state Death, with the killer panel open, does not. Deathmatch and
    // zombie rooms leave it hidden.
    SetActive(_changeTeamBtn.Get(), (hud == HudState::Dead || hud == HudState::DeadReady) &&
                                        mode != MapMode::MODE::DEATHMATCH &&
                                        mode != MapMode::MODE::ZOMBIE &&
                                        (_state == State::FirstSpawn || _state == State::Death_2));
}

void RespawnPopup::Awake() {
    // From its creation: a state change before the popup's first frame
    // (a spawn the server made at once) must close it too.
    if (GameHUD* hud = GameHUD::Instance())
        *_stateSub = hud->OnChangeState.Subscribe(
            [this](HudState from, HudState to) { OnChangeState(from, to); });
}

void RespawnPopup::Start() {
    UpdateChangeTeamButton();
}

void RespawnPopup::OnChangeState(HudState, HudState to) {
    // The end of a round closes the popup except in FirstSpawn, where the player has not entered
    // the battle yet and the popup stays open.
    if (to == HudState::TimeOver && _state != State::FirstSpawn) {
        SetClosingResult(INTERRUPTION_CLOSING_RESULT);
        PopupManager::Instance()->DestroyPopup(this);
    } else if (to == HudState::Play) {
        // The server spawned the player without the button: the popup must
        // not stay over the HUD with the controls blocked.
        SetClosingResult(SPAWNED);
        PopupManager::Instance()->DestroyPopup(this);
    }
}

void RespawnPopup::OnBattleBtnClicked() {
    SetClosingResult(BATTLE_BTN_CLICKED);
    Destroy();
}

void RespawnPopup::OnMenuBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    SetClosingResult(SHOW_GAME_MENU_WIN);
    Destroy();
}

void RespawnPopup::OnChangeTeamBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    auto* teams = PopupManager::Instance()->ShowPopup<SwitchTeamPopup>(PopupType::SwitchTeamPopup);
    if (!teams)
        return;
    // False offers the close button in place of the menu button, because the player already has a
    // team to go back to.
    teams->Init(false);
    // The team popup may outlive this one, so the listener holds a reference that it can test
    // instead of a bare pointer.
    engine::Ref<RespawnPopup> self(this);
    teams->AddDestroyEventListener([self](const std::string& result) {
        RespawnPopup* popup = self.Get();
        if (!popup)
            return;
        // A choice leaves this popup open and refreshes the arrows. An interrupted team popup
        // closes this one too, with the time-over result. Other results, such as a plain close,
        // change nothing here.
        if (result == SwitchTeamPopup::TEAM_CHOOSED) {
            popup->EnableArrows();
        } else if (result == INTERRUPTION_CLOSING_RESULT) {
            popup->SetClosingResult(INTERUPTION_BY_TIMEOVER);
            PopupManager::Instance()->DestroyPopup(popup);
        }
    });
}

void RespawnPopup::OnScoreBtnClicked() {
    TabScoreDMPopup::Show();
}

void RespawnPopup::OnLeftBtnClicked() {
    if (SpecatorCameraController* s = SpecatorCameraController::Of(PlayerManager::Instance()))
        s->PreviousCamera(false);
}

void RespawnPopup::OnRightBtnClicked() {
    if (SpecatorCameraController* s = SpecatorCameraController::Of(PlayerManager::Instance()))
        s->NextCamera(false);
}

void RespawnPopup::OnDestroy() {
    // Both callbacks captured this, so they are released before the base class finishes the
    // destruction.
    _deathFragSub->Reset();
    _stateSub->Reset();
    PopupInfo::OnDestroy();
}

void RespawnPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    // Each widget reference is moved from the source popup to its counterpart in the clone. A
    // reference left out would keep pointing at the source's widget, so a new member needs a line
    // here.
    RemapRef(_killerPanel, map);
    RemapRef(_battleBtn, map);
    RemapRef(_leftArrowBtn, map);
    RemapRef(_rightArrowBtn, map);
    RemapRef(_changeTeamBtn, map);
    RemapRef(_waitForEndroundText, map);
    RemapRef(_killerNameLabel, map);
}

// [SECTION] Team choice

void SwitchTeamPopup::Init(bool firstSelection) {
    _firstSelection = firstSelection;
    // Exactly one of the two ways out is shown: the menu for the first choice, the close button
    // for a later change.
    SetActive(_menuBtn.Get(), firstSelection);
    SetActive(_closeBtn.Get(), !firstSelection);
}

void SwitchTeamPopup::Start() {
    KXPlayerManager* roster = PlayerManager::Instance();
    // Subscribed before the first count, so users who join or leave later refresh the numbers.
    // Without a score there is nothing to follow and UpdateTeamCount returns early.
    if (GameScore* score = roster ? roster->GameScore() : nullptr) {
        *_scoreSubs +=
            score->OnAddUser.Subscribe([this](int32_t, ScorePlayer*) { UpdateTeamCount(); });
        *_scoreSubs +=
            score->OnRemoveUser.Subscribe([this](int32_t, ScorePlayer*) { UpdateTeamCount(); });
    }
    UpdateTeamCount();
}

void SwitchTeamPopup::UpdateTeamCount() {
    KXPlayerManager* roster = PlayerManager::Instance();
    GameScore* score = roster ? roster->GameScore() : nullptr;
    const MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr;
    if (!score || !room)
        return;
    _redTeamCount = score->GetTeamCount(1);
    _blueTeamCount = score->GetTeamCount(2);
    CombatPlayer* local = roster->LocalPlayer();
    // The player's own row is taken out of its team, so both counts stand for the others and the
    // limits below ask whether there is room for one more. A player without a row changes neither
    // count.
    if (const ScorePlayer* row = local ? score->GetScore(local->AuthID()) : nullptr) {
        if (row->Team() && row->Team()->Team() == 1)
            --_redTeamCount;
        else if (row->Team() && row->Team()->Team() == 2)
            --_blueTeamCount;
    }
    const int32_t size = room->MaxPlayersTeam();
    if (auto* label = redTeamCountLabel.Get())
        label->SetText(std::to_string(_redTeamCount) + "/" + std::to_string(size));
    if (auto* label = blueTeamCountLabel.Get())
        label->SetText(std::to_string(_blueTeamCount) + "/" + std::to_string(size));
    // A team is open while it has a free place and is not larger than the other. With size 5 and
    // counts of 3 red and 2 blue, red is closed because 3 - 2 is not below 1, and blue is open.
    // With 2 and 2 both are open.
    if (auto* red = redTeamButton.Get())
        red->SetIsEnabled(_redTeamCount < size && _redTeamCount - _blueTeamCount < 1);
    if (auto* blue = blueTeamButton.Get())
        blue->SetIsEnabled(_blueTeamCount < size && _blueTeamCount - _redTeamCount < 1);
}

void SwitchTeamPopup::ChooseTeam(int16_t teamNum) {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    if (!local)
        return;
    GameScore* score = roster->GameScore();
    const int16_t current = local->Team();
    // The score row is moved here only for a real change of team; the player's own team is set
    // below in either case.
    if (score && teamNum != current) {
        ScoreTeam* from = nullptr;
        ScoreTeam* to = nullptr;
        // The target is simply the first team that is not the current one, so this relies on the
        // score holding two teams. If the current number matches no team, from stays null and no
        // row is moved.
        for (const auto& team : score->Teams()) {
            if (team->Team() == current)
                from = team.get();
            else if (!to)
                to = team.get();
        }
        if (from && to)
            if (std::shared_ptr<ScorePlayer> row = from->Find(local->AuthID())) {
                // The shared pointer found above keeps the row alive between leaving one team and
                // joining the other.
                from->RemoveUser(local->AuthID());
                to->AddUser(row);
            }
    }
    local->SetTeam(teamNum);
    if (GameHUD* hud = GameHUD::Instance()) {
        // Refreshed after SetTeam, so whatever the HUD reads from the player already reflects the
        // new team.
        hud->UpdateHealth();
        // Only the choice made while loading moves the player on to DeadReady; a change of team
        // later in the battle leaves the HUD's state as it is.
        if (hud->PlayerState() == HudState::Load)
            hud->SetPlayerState(HudState::DeadReady);
    }
}

void SwitchTeamPopup::Pick(int16_t team) {
    // The fade takes time, and a second click during it must not start another choice. The flag is
    // not cleared here because the choice ends the popup.
    if (_picking)
        return;
    _picking = true;
    GameWindowsManager* windows = GameWindowsManager::Instance();
    // Without the window manager there is no fade to wait for, so the team is taken at once.
    if (!windows) {
        Choose(team);
        return;
    }
    // Owned by the popup: a popup gone by the end of the fade is not called.
    windows->FadeIn([this, team] { Choose(team); }, this);
}

void SwitchTeamPopup::Choose(int16_t team) {
    // The result and the team are set while the popup still exists. The fade out comes after the
    // popup is destroyed and therefore uses none of its members.
    SetClosingResult(TEAM_CHOOSED);
    ChooseTeam(team);
    PopupManager::Instance()->DestroyPopup(this);
    if (GameWindowsManager* windows = GameWindowsManager::Instance())
        windows->FadeOut({});
}

void SwitchTeamPopup::OnRedButtonClick() {
    // Team 1 is red and team 2 blue, the same numbers UpdateTeamCount counts by.
    Pick(1);
}

void SwitchTeamPopup::OnBlueButtonClick() {
    Pick(2);
}

void SwitchTeamPopup::OnMenuBtnClicked() {
    SetClosingResult(MENU_BTN_CLICKED);
    Destroy();
}

void SwitchTeamPopup::OnCloseBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    SetClosingResult(DEFAULT_CLOSING_RESULT);
    Destroy();
}

void SwitchTeamPopup::OnScoreBtnClicked() {
    TabScoreDMPopup::Show();
}

void SwitchTeamPopup::OnDestroy() {
    // The score's events would otherwise still call UpdateTeamCount through the captured this once
    // the popup is gone.
    _scoreSubs->Clear();
    PopupInfo::OnDestroy();
}

void SwitchTeamPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    RemapRef(blueTeamButton, map);
    RemapRef(redTeamButton, map);
    RemapRef(redTeamCountLabel, map);
    RemapRef(blueTeamCountLabel, map);
    RemapRef(_menuBtn, map);
    RemapRef(_closeBtn, map);
}

// [SECTION] Results popup's battle button

void BattleResultsPopup::Start() {
    // ShowTab may already have made such an object if the popup was filled before its first frame;
    // this one then replaces it. The check below keeps that earlier filling from being done again.
    _uiObjectWithTabs = std::make_shared<UIObjectWithTabs>(gameObject(), _defaultTab.Get());
    if (!_filled)
        Fill();
}

void BattleResultsPopup::Fill() {
    KXPlayerManager* roster = PlayerManager::Instance();
    GameScore* score = roster ? roster->GameScore() : nullptr;
    // Somebody with a score row gets the full results from the default tab. A mere spectator gets
    // the scores alone, and the top panel is hidden.
    if (score && score->IsContainLocalUser()) {
        // The tab is opened before the filling, while _filled is still false, so this first
        // opening makes no click sound.
        ShowTab(_defaultTab.Get());
        Fill(BattleResultsPopupFillType::Full);
        return;
    }
    ShowTab(_scoresTab.Get());
    Fill(BattleResultsPopupFillType::OnlyScore);
    SetActive(_topPanel.Get(), false);
}

void BattleResultsPopup::ShowTab(TabViewBase* tab) {
    if (!tab)
        return;
    // Made on demand, because a filling before Start or a fresh clone has none yet.
    if (!_uiObjectWithTabs)
        _uiObjectWithTabs = std::make_shared<UIObjectWithTabs>(gameObject(), _defaultTab.Get());
    if (_filled)
        UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    _uiObjectWithTabs->ShowTab(tab);
}

void BattleResultsPopup::Fill(BattleResultsPopupFillType type) {
    // Set before the rest, so Start does not fill a second time and tab changes from now on play
    // their sound.
    _filled = true;
    _fillType = type;
    KXPlayerManager* roster = PlayerManager::Instance();
    if (MyRoomSetting* room = roster ? roster->RoomSettings() : nullptr) {
        if (auto* p = _gameModeLabel.Get())
            p->SetParameterValue("mode",
                                 engine::Localization::GetText(room->GameModeLocaliaztionTerm()));
        if (auto* p = _mapNameLabel.Get(); p && room->Map())
            p->SetParameterValue("map", engine::Localization::GetText(room->Map()->Name()));
        if (auto* p = _roomIdLabel.Get())
            p->SetParameterValue("rid", room->Name());
    }
    // Counts the players on the roster, not the rows of the score.
    if (auto* p = _playerCountLabel.Get(); p && roster)
        p->SetParameterValue("count", std::to_string(roster->Players().size()));
    if (BattleResultsScoresTab* scores = _scoresTab.Get()) {
        scores->Fill();
        scores->FillResultLabel();
    }
    // Without results of one's own the result and progress tabs are set to the false state and
    // FillRewards is passed over. The button's timer starts for both kinds.
    if (type == BattleResultsPopupFillType::OnlyScore) {
        if (BattleResultResultsTab* tab = _resultTab.Get())
            tab->SetState(false);
        if (BattleResultProgressTab* tab = _progressTab.Get())
            tab->SetState(false);
    } else {
        FillRewards();
    }
    RestartButtonTimer();
}

void BattleResultsPopup::FillRewards() {
    KXPlayerManager* roster = PlayerManager::Instance();
    GameScore* score = roster ? roster->GameScore() : nullptr;
    if (BattleResultProgressTab* progress = _progressTab.Get()) {
        std::vector<FillingData> lines;
        if (Quests::QuestsManager* quests = Quests::QuestsManager::Instance())
            for (const Quests::Quest& contract : quests->GetTodayQuests())
                lines.emplace_back(contract);
        // Called even with an empty list, so the panel is also set when there is no quest manager
        // or no quest for today.
        progress->FillContractsPanel(lines);
        if (score && score->IsContainLocalUser())
            progress->FillExpPanel();
        progress->FillMedalPanel();
        // A free slot is looked up only when a chest was earned; otherwise -1 stands for no slot.
        const bool chest = score && score->localUserEndData().isGetChest;
        progress->ChestState(
            ChestStateFor(chest, chest ? InventoryChests::GetFirstEmptySlotForChest() : -1));
    }
    ScorePlayer* row = score ? score->GetScore(LocalUser::UserID()) : nullptr;
    bool victory = false;
    // In a deathmatch the places below 4 count as a victory, so third wins and fourth loses. In
    // other modes the winning team's number must equal the one in the player's row. Without a row
    // the result stays a defeat.
    if (row)
        victory = RoomMode() == MapMode::MODE::DEATHMATCH
                      ? row->Position() < 4
                      : static_cast<int32_t>(score->GetTeamModeWinnerTeam()) == row->TeamNum();
    if (engine::ui::UILocalize* label = _resultLabel.Get())
        label->SetTerm(victory ? "Battlescreens/txtVictory" : "Battlescreens/txtDefeat");
}

void BattleResultsPopup::RestartButtonTimer() {
    UIStartBattleButton* button = _battleBtn.Get();
    GameHUD* hud = GameHUD::Instance();
    if (!button || !hud)
        return;
    // Evaluated again at each call, so both deadlines follow a start time that changes while the
    // popup is open. Without a room the current time is used, which keeps the deadlines a constant
    // distance ahead.
    auto start = [] {
        KXPlayerManager* roster = PlayerManager::Instance();
        return roster && roster->RoomSettings() ? roster->RoomSettings()->StartTime()
                                                : NetworkTime();
    };
    // With a delay of 15 this lies 16000 ms after the start; the added second makes up for the cut
    // in SecondsUntil, as in the respawn popup.
    const auto nextRound = [start, hud] {
        return start() + static_cast<int64_t>((hud->timeOverDelay + 1.0f) * 1000.0f);
    };
    // Measured from the same start as nextRound and not from the moment the button opens.
    const auto windowEnd = [start, hud] {
        return start() + static_cast<int64_t>((hud->clickTimeoverDelay + 1.0f) * 1000.0f);
    };
    // The button may be gone by the time the first stage ends, so the callback tests this
    // reference before using it.
    engine::Ref<UIStartBattleButton> ref(button);
    button->SetBattleBtnState(false);
    // The first stage lasts while the HUD is in TimeOver, whatever the seconds say; they are only
    // the number given to the button.
    button->StartBattleBtnTimer([] { return CurrentState() == HudState::TimeOver; },
                                [nextRound] { return SecondsUntil(nextRound()); },
                                [this, ref, windowEnd] {
                                    UIStartBattleButton* b = ref.Get();
                                    if (!b)
                                        return;
                                    b->SetBattleBtnState(true);
                                    // The second stage is bound to the time alone. When less than
                                    // a second is left the count is 0, and the popup closes with
                                    // the timeout result.
                                    b->StartBattleBtnTimer(
                                        [windowEnd] { return SecondsUntil(windowEnd()) > 0; },
                                        [windowEnd] { return SecondsUntil(windowEnd()); },
                                        [this] {
                                            SetClosingResult(TIMEOUT_INTERUPTION);
                                            PopupManager::Instance()->DestroyPopup(this);
                                        });
                                });
}

void BattleResultsPopup::HidePlayButton() {
    if (UIStartBattleButton* button = _battleBtn.Get())
        SetActive(button->gameObject(), false);
}

void BattleResultsPopup::OnBattleBtnClicked() {
    SetClosingResult(BATTLE_BTN_CLICKED);
    Destroy();
}

void BattleResultsPopup::OnMenuBtnClicked() {
    StopAllTasks();
    SetClosingResult("ShowGameMenuWin");
    Destroy();
}

void BattleResultsPopup::OnScoresTabBtnClicked() {
    ShowTab(_scoresTab.Get());
}

void BattleResultsPopup::OnResultTabBtnClicked() {
    ShowTab(_resultTab.Get());
}

void BattleResultsPopup::OnProgressTabBtnClicked() {
    ShowTab(_progressTab.Get());
}

void BattleResultsPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    RemapRef(_battleBtn, map);
    RemapRef(_topPanel, map);
    RemapRef(_defaultTab, map);
    RemapRef(_resultLabel, map);
    RemapRef(_scoresTab, map);
    RemapRef(_resultTab, map);
    RemapRef(_progressTab, map);
    // The loop goes over the addresses of the members, so RemapRef changes the members themselves
    // and not copies of them.
    for (auto* p : {&_gameModeLabel, &_mapNameLabel, &_playerCountLabel, &_roomIdLabel})
        RemapRef(*p, map);
    // The copied tab object was built for the source's game object. The clone lets go of it, and
    // Start or ShowTab makes one for the clone's own object.
    _uiObjectWithTabs.reset();
}

}  // namespace GameUI
