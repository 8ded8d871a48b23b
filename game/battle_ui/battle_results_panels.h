/*
 * Declares components that are wired through public references and filled by calls from their
 * owner. The scores tab keeps the rows it made for each grid, the result tab fills itself at
 * Start, and the progress tab hands its calls to four panels that can each be missing. The two
 * free functions at the end hold the chest and premium rules apart from any widget, working from
 * their arguments alone. Copying a component copies its references, so OnCloned has to follow
 * before the copy is filled.
 */
#pragma once
// The results popup's tabs: the scores tab (the final lists and the team
// result), the result tab (accuracy, kill/death ratio, trophies, earnings and
// experience with and without premium) and the progress tab (the level bar,
// the medals with their coins, today's contracts, the chest) with their
// panels. Every figure comes from the round's score model.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/battle/zarvo_reward_type.h"
#include "game/battle_ui/battle_popups.h"
#include "game/battle_ui/fresh.h"
#include "game/battle_ui/score_rows.h"
#include "game/ui/tab_view.h"

namespace engine::ui {
// Names are enough here, as the widgets are held through references; the source file includes the
// full types.
class UIGrid;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UIProgressBar;
class UISprite;
}  // namespace engine::ui

// Declared outside GameUI because the type lives in the global namespace; a declaration inside
// would name a different class.
class PremiumPanel;

namespace GameUI {

// Shows the final lists and the team headline. Fill and FillResultLabel are separate steps that
// read the mode on their own, so the owner calls both for a complete tab.
class BattleResultsScoresTab final : public TabView {
public:
    // These words replace {0} in the three team terms below.
    static constexpr const char* winnerTeamTerm = "Victory";
    static constexpr const char* loserTeamTerm = "Defeat";

    BattleResultsScoresTab() = default;
    BattleResultsScoresTab(const BattleResultsScoresTab&) = default;

    // Team colours, not own and enemy colours: which label gets which depends on the local
    // player's team.
    glm::vec4 _red{1.0f, 0.25f, 0.25f, 1.0f};
    glm::vec4 _blue{0.3f, 0.55f, 1.0f, 1.0f};
    engine::Ref<engine::GameObject> _DMContent, _TDMContent;
    engine::Ref<engine::ui::UIGrid> _DMListGrid, _TDMRedTeamListGrid, _TDMBlueTeamListGrid;
    engine::Ref<engine::ui::UILabel> _myTeamLabel, _enemyTeamLabel, _myTeamScoreLabel,
        _enemyTeamScoreLabel;
    engine::Ref<engine::ui::UISprite> _myTeamHighlight, _enemyTeamHighlight;
    // A term doubles as the format when it has no translation, so {0} has to stay in the string.
    std::string _myTeamTerm = "Battlescreens/txtYourTeam({0})";
    std::string _enemyTeamTerm = "Battlescreens/txtEnemyTeam({0})";
    std::string _TeamTerm = "Battlescreens/txtTeam({0})";
    std::string _blueUnderlightSpriteName = "BgScoreBlue";
    std::string _redUnderlightSpriteName = "BgScoreRed";

    void Fill();
    void FillResultLabel();
    // Red and Blue give their team's rows, other values the deathmatch rows.
    const UITeamScoreFiller::Items& Rows(ScoreTeam::TeamColor team) const;

protected:
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    UITeamScoreFiller& Filler();
    // A shared pointer keeps the class copyable, which the defaulted copy constructor needs.
    // OnCloned ends the sharing.
    std::shared_ptr<UITeamScoreFiller> _teamScoreFiller;
    // One list per grid, kept between fills and emptied in a clone.
    UITeamScoreFiller::Items _dmRows, _redRows, _blueRows;
};

class BattleResultResultsTab final : public TabView {
public:
    BattleResultResultsTab() = default;
    BattleResultResultsTab(const BattleResultResultsTab&) = default;

    engine::Ref<engine::ui::UILabel> _acuracyByRound, _kdByRound, _cupsByRound;
    // Earnings and experience of the round without and with premium.
    engine::Ref<PremiumPanel> _premiumPanel;

    // Can be called again after Start; without a score or a local row it changes nothing.
    void Fill();

protected:
    void Start() override { Fill(); }
    void OnCloned(const engine::CloneMap& map) override;
};

// Shows the level the player had when the round began, with the gain on top. Fill writes the texts
// and PlaySliders the bars, in either order.
class BattleResultsDetailsTabExpPanel final : public engine::Component {
public:
    BattleResultsDetailsTabExpPanel() = default;
    BattleResultsDetailsTabExpPanel(const BattleResultsDetailsTabExpPanel&) = default;

    // The bar at the start of the round and the bar with the round's gain.
    engine::Ref<engine::ui::UIProgressBar> _centerBlueSlider, _centerYellowFloatingSlider;
    engine::Ref<engine::ui::UILabel> _currentLevel, _nextLevel, _haveNeedExpLabel;
    engine::Ref<engine::ui::UILocalizeParams> _upPanelAddsExpLabel;

    void Fill();
    void PlaySliders();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// One medal kind of the round: its count and the coins it earned.
class ResultMedalItem final : public engine::Component {
public:
    ResultMedalItem() = default;
    ResultMedalItem(const ResultMedalItem&) = default;

    engine::Ref<engine::ui::UILabel> _countLabel, _coinsLabel;
    engine::Ref<engine::ui::UISprite> _icon;

    // The coins are the sum for the whole count, not the price of one medal.
    void Init(int32_t count, ZarvoRewardType type, int32_t coins);
    ZarvoRewardType Type() const { return _type; }
    int32_t Count() const { return _count; }
    int32_t Coins() const { return _coins; }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    // Until Init runs, the item reports a Kill medal with count 0 and 0 coins.
    ZarvoRewardType _type = ZarvoRewardType::Kill;
    int32_t _count = 0;
    int32_t _coins = 0;
};

// Lists the round's medals by kind, with one ResultMedalItem for each kind and its coins worked
// out from the configured cost.
class BattleResultsDetailsTabMedalPanel final : public engine::Component {
public:
    struct RewardData {
        ZarvoRewardType type;
        // An entry is created for the first medal of its kind, so counting starts at 1.
        int32_t count = 1;
    };

    BattleResultsDetailsTabMedalPanel() = default;
    BattleResultsDetailsTabMedalPanel(const BattleResultsDetailsTabMedalPanel&) = default;

    engine::Ref<engine::ui::UILocalizeParams> _medalAchievedCount;
    engine::Ref<engine::ui::UIGrid> _allInBattleRewardsTable;

    void Fill();
    // Static and free of widgets: it changes nothing but the list it is given. The search is
    // linear over the kinds found so far.
    static void AddReward(std::vector<RewardData>& list, ZarvoRewardType type);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// One contract line with three looks: in progress, completed with the reward waiting, and reward
// taken with a countdown to the next contract.
class BattleResultContractItem final : public engine::Component {
public:
    BattleResultContractItem() = default;
    BattleResultContractItem(const BattleResultContractItem&) = default;

    // Used for completed contracts whose reward is not yet taken; _waitColor takes over once it
    // is. A line that is not completed uses _normalColor.
    glm::vec4 _completeColor{0.5f, 0.5f, 0.5f, 1.0f};
    glm::vec4 _normalColor{1.0f};
    glm::vec4 _waitColor{1.0f};
    engine::Ref<engine::GameObject> _checkmark;
    engine::Ref<engine::ui::UILabel> _progressCount, _descriptionLabel;
    engine::Ref<engine::ui::UILocalize> _description, _timeParam;
    // Set by Fill and read by Update on each frame, so changing it from outside starts or stops
    // the countdown without changing the line's look.
    bool IsRewardTaken = false;

    void Fill(const FillingData& line);

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    // Found by Fill on the object of _timeParam; null until then, and Update does nothing while it
    // is.
    engine::Ref<engine::ui::UILocalizeParams> _timeParamsManager;
};

class BattleResultsDetailsTabContractsPanel final : public engine::Component {
public:
    BattleResultsDetailsTabContractsPanel() = default;
    BattleResultsDetailsTabContractsPanel(const BattleResultsDetailsTabContractsPanel&) = default;

    // The position matters: item i shows line i of the list given to Fill.
    std::vector<engine::Ref<BattleResultContractItem>> _items;
    engine::Ref<engine::ui::UILocalizeParams> _overalContractsComplete;

    void Fill(const std::vector<FillingData>& lines);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class BattleResultChestPanel final : public engine::Component {
public:
    // The state strings that ChestStateFor returns and SetState compares; both sides use these
    // constants, so they stay in step.
    static constexpr const char* NO_SLOTS_STATE = "noSlot";
    static constexpr const char* NO_CHEST = "noChest";
    static constexpr const char* SHOW_CHEST = "showChest";

    BattleResultChestPanel() = default;
    BattleResultChestPanel(const BattleResultChestPanel&) = default;

    // Carries the message for both states without a chest to show, and is hidden when the sprite
    // is visible.
    engine::Ref<engine::ui::UILocalize> _label;
    engine::Ref<engine::GameObject> _chestSprite;

    void SetState(const std::string& state);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// The owner fills contracts, experience, medals and chest by separate calls, while the level bars
// follow by themselves when the content is enabled.
class BattleResultProgressTab final : public TabView {
public:
    BattleResultProgressTab() = default;
    BattleResultProgressTab(const BattleResultProgressTab&) = default;

    engine::Ref<BattleResultsDetailsTabMedalPanel> _medalPanel;
    engine::Ref<BattleResultsDetailsTabContractsPanel> _contractsPanel;
    engine::Ref<BattleResultsDetailsTabExpPanel> _expPanel;
    engine::Ref<BattleResultChestPanel> _chestPanel;

    void FillContractsPanel(const std::vector<FillingData>& lines);
    void FillExpPanel();
    void FillMedalPanel();
    void ChestState(const std::string& state);

protected:
    void OnContentEnabled() override;
    void OnCloned(const engine::CloneMap& map) override;
};

// "noChest" without a won chest, "noSlot" when no chest slot is free, else
// "showChest".
std::string ChestStateFor(bool chestWon, int32_t firstEmptySlot);
// Earnings and experience without and with premium, from the round's figures.
struct PremiumFigures {
    // The order is part of the contract, since PremiumFiguresFor fills the members by position.
    int32_t money, premiumMoney, exp, premiumExp;
};
// With premium set, bank and experience are taken as already raised by the factors, and the plain
// figures are worked back from them.
PremiumFigures PremiumFiguresFor(float bank, float experience, bool premium, float moneyFactor,
                                 float expFactor);

}  // namespace GameUI
