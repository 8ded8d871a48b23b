/*
 * Declares the popup components and the strings that name their outcomes. A popup is copied from a
 * template through its defaulted copy constructor, and OnCloned is the step that moves its
 * references over to the copy's own objects. Code that opens a popup gives it its content through
 * Fill, SetMemento or Init, and input comes back through the public button handlers. What a
 * respawn popup was showing can be carried to another one in a Memento.
 */
#pragma once
// The popups the in-battle sequences open between lives and rounds: the
// respawn popup (the battle button with its death countdown and click
// window, the killer panel, spectator arrows, change of team), the team
// choice, and the results popup's battle button. Each only reports what the
// player did through its closing result; the sequence that opened it acts.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/fresh.h"
#include "game/battle_ui/game_hud.h"
#include "game/ui/popup_info.h"

namespace engine::ui {
class UIButton;
class UILabel;
class UILocalize;
class UILocalizeParams;
}  // namespace engine::ui

namespace GameUI {

// Forward declarations are enough here because the header holds these types just through Ref, raw
// pointers and shared_ptr. Code that calls into one of them has to include its full definition.
class UIStartBattleButton;
class TabViewBase;
class UIObjectWithTabs;
class BattleResultsScoresTab;
class BattleResultResultsTab;
class BattleResultProgressTab;

enum class BattleResultsPopupFillType : int32_t { Full = 0, OnlyScore = 1 };

class RespawnPopup final : public PopupInfo {
public:
    static constexpr const char* BATTLE_BTN_CLICKED = "BattleBtnClicked";
    // WaitingPlayerPopup::OnMenuButtonClick closes with the same text written out as a literal, so
    // changing it here does not change that one.
    static constexpr const char* SHOW_GAME_MENU_WIN = "ShowGameMenuWin";
    static constexpr const char* INTERUPTION_BY_TIMEOVER = "InteruptionByTimeover";
    // A spawn the server made without the button closes the popup with this.
    static constexpr const char* SPAWNED = "Play";

    enum class State : int32_t {
        None = 0,
        FirstSpawn = 1,
        Death = 2,
        Death_2 = 3,
        NewBattle = 4,
        JustSpectate = 5,
        BattleEndEnter = 6,
    };
    // Pairs the view state with the kill it belongs to, the same two values the popup keeps in
    // _state and _deathFrag. The subscriptions and the click window start are not part of it, so
    // restoring from a memento cannot bring them back.
    struct Memento {
        State state = State::None;
        FragPtr deathFrag;
    };

    RespawnPopup() = default;
    // Member by member copy, so a field added to the class is copied into clones as well. A
    // resource that two popups must not share needs a member type whose own copying takes care of
    // that.
    RespawnPopup(const RespawnPopup&) = default;

    // [SECTION] Set in the template.
    engine::Ref<engine::GameObject> _killerPanel;
    engine::Ref<UIStartBattleButton> _battleBtn;
    engine::Ref<engine::ui::UIButton> _leftArrowBtn, _rightArrowBtn;
    engine::Ref<engine::GameObject> _changeTeamBtn;
    engine::Ref<engine::GameObject> _waitForEndroundText;
    engine::Ref<engine::ui::UILabel> _killerNameLabel;

    void Fill(State state);
    void SetPanelVisible(State newState);
    // Gives code outside the class a way to set the outcome. It is separate from closing: the
    // popups in battle_popups.cpp set the result first and then make a second call that destroys
    // them.
    void SetCloseResult(const std::string& result) { SetClosingResult(result); }
    std::shared_ptr<Memento> CreateMemento() const;
    void SetMemento(const Memento& memento);
    State PopupViewState() const { return _state; }
    const FragPtr& DeathFrag() const { return _deathFrag; }
    void FillAsKillerPanel(const FragPtr& frag);

    // [SECTION] Bound to the template's buttons.
    void OnBattleBtnClicked();
    void OnMenuBtnClicked();
    void OnChangeTeamBtnClicked();
    void OnLeftBtnClicked();
    void OnRightBtnClicked();
    // Opens the score table of the room's mode over the popup.
    void OnScoreBtnClicked();

    static constexpr float KillerPanelShowtime = 4.0f;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void EnableArrows();
    void UpdateChangeTeamButton();
    void StartRespawnCountdown();
    void StartClickTimeout();
    void OnChangeState(GameHUD::GameState from, GameHUD::GameState to);

    State _state = State::None;
    FragPtr _deathFrag;
    Fresh<engine::Subscription> _deathFragSub;
    Fresh<engine::Subscription> _stateSub;
    Fresh<int64_t> _clickWindowStart;
};

class SwitchTeamPopup final : public PopupInfo {
public:
    static constexpr const char* TEAM_CHOOSED = "TeamChoosed";
    static constexpr const char* MENU_BTN_CLICKED = "MenuBtnClicked";

    SwitchTeamPopup() = default;
    SwitchTeamPopup(const SwitchTeamPopup&) = default;

    engine::Ref<engine::ui::UIButton> blueTeamButton, redTeamButton;
    engine::Ref<engine::ui::UILabel> redTeamCountLabel, blueTeamCountLabel;
    engine::Ref<engine::GameObject> _menuBtn, _closeBtn;

    void Init(bool firstSelection);
    void UpdateTeamCount();
    void ChooseTeam(int16_t teamNum);
    // Both getters return the stored fields and count nothing themselves, so they give 0 until a
    // count has been written.
    int32_t RedTeamCount() const { return _redTeamCount; }
    int32_t BlueTeamCount() const { return _blueTeamCount; }

    void OnRedButtonClick();
    void OnBlueButtonClick();
    void OnMenuBtnClicked();
    void OnCloseBtnClicked();
    void OnScoreBtnClicked();

protected:
    void Start() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Pick(int16_t team);
    void Choose(int16_t team);

    int32_t _redTeamCount = 0;
    int32_t _blueTeamCount = 0;
    bool _firstSelection = true;
    bool _picking = false;
    Fresh<engine::Subscriptions> _scoreSubs;
};

class BattleResultsPopup final : public PopupInfo {
public:
    // The same text as RespawnPopup::BATTLE_BTN_CLICKED, so the string alone does not tell which
    // of the two popups closed. The timeout texts do differ: "TimeoutBtnInteruption" here and
    // "InteruptionByTimeover" there.
    static constexpr const char* BATTLE_BTN_CLICKED = "BattleBtnClicked";
    static constexpr const char* TIMEOUT_INTERUPTION = "TimeoutBtnInteruption";

    BattleResultsPopup() = default;
    BattleResultsPopup(const BattleResultsPopup&) = default;

    engine::Ref<UIStartBattleButton> _battleBtn;
    engine::Ref<engine::GameObject> _topPanel;
    engine::Ref<TabViewBase> _defaultTab;
    engine::Ref<engine::ui::UILocalize> _resultLabel;
    engine::Ref<BattleResultsScoresTab> _scoresTab;
    engine::Ref<BattleResultResultsTab> _resultTab;
    engine::Ref<BattleResultProgressTab> _progressTab;
    engine::Ref<engine::ui::UILocalizeParams> _gameModeLabel, _mapNameLabel, _playerCountLabel,
        _roomIdLabel;

    void Fill();
    void Fill(BattleResultsPopupFillType type);
    BattleResultsPopupFillType FillType() const { return _fillType; }
    void ShowTab(TabViewBase* tab);
    // Hands out a pointer without ownership. It is null while no tab object has been assigned, and
    // it must not be kept longer than the shared_ptr behind it.
    UIObjectWithTabs* Tabs() const { return _uiObjectWithTabs.get(); }
    void RestartButtonTimer();
    void HidePlayButton();
    void SetCloseResult(const std::string& result) { SetClosingResult(result); }

    void OnBattleBtnClicked();
    void OnMenuBtnClicked();
    void OnScoresTabBtnClicked();
    void OnResultTabBtnClicked();
    void OnProgressTabBtnClicked();

protected:
    void Start() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void FillRewards();
    bool _filled = false;
    // Starts as OnlyScore although Full is the zero value, so FillType() on a newly constructed
    // popup says OnlyScore and not Full.
    BattleResultsPopupFillType _fillType = BattleResultsPopupFillType::OnlyScore;
    // Copying the popup copies this pointer and not the object, so a clone refers to the same tab
    // object as its source until it is given its own.
    std::shared_ptr<UIObjectWithTabs> _uiObjectWithTabs;
};

// The results popup's top panel, tabs and tab buttons, into its template.
void BuildBattleResultsTabs(engine::GameObject* root, BattleResultsPopup* popup);

}  // namespace GameUI
