/*
 * Turns the finished round's score model, the player roster and the configured factors and costs
 * into text, colours, bars and rows on the results screen. Each fill takes a snapshot: it looks
 * the score up afresh, writes the widgets that are set and returns early when the model is
 * missing, so the owner calls it again to show newer data. The progress tab passes calls on to its
 * panels, and the level bars are set when its content is enabled. Contract lines are the exception
 * to one-off filling, as a taken line refreshes its countdown in each Update. Cloned components
 * redirect their copied references through the clone map.
 */
#include "game/battle_ui/battle_results_panels.h"

#include <chrono>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle/player_manager.h"
#include "game/foundation/configuration.h"
#include "game/foundation/time_utils.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/profile/local_user.h"
#include "game/progression/quests_manager.h"
#include "game/shop/windows/premium_panels.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"

namespace GameUI {
namespace {

// Accepts null, so callers can pass an unset reference, and leaves an object alone that is already
// in the wanted state.
void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

::GameScore* Score() {
    // There may be no roster, in which case the callers get null and must check for it.
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster ? roster->GameScore() : nullptr;
}

// The local player's row in the score, found by user id; null without a score, and the callers
// also handle a score that holds no such row.
ScorePlayer* LocalRow() {
    ::GameScore* score = Score();
    return score ? score->GetScore(LocalUser::UserID()) : nullptr;
}

// The room's settings decide the mode. The score's own mode is the fallback when the roster or its
// settings are gone, and NONE is the answer when neither source exists.
MapMode::MODE RoomMode() {
    KXPlayerManager* roster = PlayerManager::Instance();
    if (roster && roster->RoomSettings())
        return roster->RoomSettings()->GameMode();
    ::GameScore* score = Score();
    return score ? score->GameMode() : MapMode::MODE::NONE;
}

// Guards the cast to TeamColor: a team number other than 1 or 2, or a null score, counts as 0
// points.
int32_t TeamPoints(::GameScore* score, int32_t team) {
    return score && (team == 1 || team == 2)
               ? score->GetTeamPoints(static_cast<ScoreTeam::TeamColor>(team))
               : 0;
}

// The term's translation with the word put in; an untranslated term is its
// own format, and a translation that does not format shows as it is.
std::string Formatted(const std::string& term, const char* word) {
    std::string format = engine::Localization::GetText(term);
    // With no text for "Battlescreens/txtTeam({0})" the term itself is formatted, so the word
    // "Victory" gives "Battlescreens/txtTeam(Victory)".
    if (format.empty())
        format = term;
    try {
        // The format is known only at run time, so fmt checks it here and throws on a malformed
        // one, such as a translation with an unclosed brace. The catch keeps that from leaving the
        // fill.
        return fmt::format(fmt::runtime(format), word);
    } catch (const fmt::format_error&) {
        return format;
    }
}

}  // namespace

// [SECTION] Scores tab

void BattleResultsScoresTab::Awake() {
    TabView::Awake();
    Filler();
}

// Builds the filler on first use. Fill goes through here as well, so it works before Awake has run
// and after OnCloned has dropped the filler.
UITeamScoreFiller& BattleResultsScoresTab::Filler() {
    if (!_teamScoreFiller)
        _teamScoreFiller = std::make_shared<UITeamScoreFiller>(&UITeamScoreFiller::AddToFriend,
                                                               ScoreRowAction{}, ScoreRowAction{});
    return *_teamScoreFiller;
}

// Any colour other than Red or Blue gives the deathmatch rows. The reference is to a member, so
// its content changes with the next Fill.
const UITeamScoreFiller::Items& BattleResultsScoresTab::Rows(ScoreTeam::TeamColor team) const {
    switch (team) {
        case ScoreTeam::TeamColor::Red:
            return _redRows;
        case ScoreTeam::TeamColor::Blue:
            return _blueRows;
        default:
            return _dmRows;
    }
}

// Shows either the single deathmatch list or the two team lists, switching the content objects
// first and then filling the rows kept for each grid.
void BattleResultsScoresTab::Fill() {
    const MapMode::MODE mode = RoomMode();
    if (mode == MapMode::MODE::DEATHMATCH) {
        SetActive(_DMContent.Get(), true);
        SetActive(_TDMContent.Get(), false);
        Filler().FillPlayersList(_dmRows, _DMListGrid.Get(), ScoreTeam::TeamColor::None);
        return;
    }
    const int32_t m = static_cast<int32_t>(mode);
    // The team layout is for exactly one of these mode values. Anything else, for example 0 or a
    // combination such as 6, leaves the tab as it was.
    if (m != 2 && m != 4 && m != 8 && m != 16 && m != 32 && m != 64)
        return;
    SetActive(_DMContent.Get(), false);
    SetActive(_TDMContent.Get(), true);
    Filler().FillPlayersList(_blueRows, _TDMBlueTeamListGrid.Get(), ScoreTeam::TeamColor::Blue);
    Filler().FillPlayersList(_redRows, _TDMRedTeamListGrid.Get(), ScoreTeam::TeamColor::Red);
}

// Writes the team headline: points, colours, highlights and the win or loss wording, seen from the
// local player's side. It reads the score directly and does not depend on the rows made by Fill.
void BattleResultsScoresTab::FillResultLabel() {
    // Modes up to 1 have no two sides to compare, so the two team labels are hidden.
    if (static_cast<int32_t>(RoomMode()) <= 1) {
        SetActive(_myTeamLabel.Get() ? _myTeamLabel->gameObject() : nullptr, false);
        SetActive(_enemyTeamLabel.Get() ? _enemyTeamLabel->gameObject() : nullptr, false);
        return;
    }
    ::GameScore* score = Score();
    if (!score)
        return;
    const int32_t winner = static_cast<int32_t>(score->GetTeamModeWinnerTeam());
    ScorePlayer* local = LocalRow();
    // Without a row of their own the viewer is given side 2, so the headline still has two
    // distinct sides. Team 2 is drawn blue and its opponent is team 1.
    const int32_t mine = local ? local->TeamNum() : 2;
    const int32_t other = mine == 2 ? 1 : 2;
    if (engine::ui::UILabel* l = _myTeamScoreLabel.Get())
        l->SetText(std::to_string(TeamPoints(score, mine)));
    if (engine::ui::UILabel* l = _enemyTeamScoreLabel.Get())
        l->SetText(std::to_string(TeamPoints(score, other)));
    const bool blue = mine == 2;
    if (engine::ui::UILabel* l = _myTeamLabel.Get())
        l->SetColor(blue ? _blue : _red);
    if (engine::ui::UILabel* l = _enemyTeamLabel.Get())
        l->SetColor(blue ? _red : _blue);
    if (engine::ui::UISprite* s = _myTeamHighlight.Get())
        s->SetSpriteName(blue ? _blueUnderlightSpriteName : _redUnderlightSpriteName);
    if (engine::ui::UISprite* s = _enemyTeamHighlight.Get())
        s->SetSpriteName(blue ? _redUnderlightSpriteName : _blueUnderlightSpriteName);
    // Each side's word comes from comparing the winner with that side's number: with mine 2, other
    // 1 and winner 1, the own label gets "Defeat" and the other one "Victory".
    const char* mineWord = winner == mine ? winnerTeamTerm : loserTeamTerm;
    const char* otherWord = winner == other ? winnerTeamTerm : loserTeamTerm;
    // "Your team" and "enemy team" make sense only for someone who played. Without a local row
    // both labels use the neutral _TeamTerm.
    if (engine::ui::UILabel* l = _myTeamLabel.Get())
        l->SetText(Formatted(local ? _myTeamTerm : _TeamTerm, mineWord));
    if (engine::ui::UILabel* l = _enemyTeamLabel.Get())
        l->SetText(Formatted(local ? _enemyTeamTerm : _TeamTerm, otherWord));
}

// The defaulted copy constructor copies the references and shares the source's filler. The
// references are redirected here, and resetting the shared pointer releases just this copy's hold,
// so the source tab keeps its filler and Filler() makes a new one for the copy.
void BattleResultsScoresTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_DMContent, map);
    RemapRef(_TDMContent, map);
    RemapRef(_DMListGrid, map);
    RemapRef(_TDMRedTeamListGrid, map);
    RemapRef(_TDMBlueTeamListGrid, map);
    for (auto* l : {&_myTeamLabel, &_enemyTeamLabel, &_myTeamScoreLabel, &_enemyTeamScoreLabel})
        RemapRef(*l, map);
    RemapRef(_myTeamHighlight, map);
    RemapRef(_enemyTeamHighlight, map);
    // Rows belong to the copy's own grids; they are found again on its fill.
    _teamScoreFiller.reset();
    _dmRows.clear();
    _redRows.clear();
    _blueRows.clear();
}

// [SECTION] Result tab

PremiumFigures PremiumFiguresFor(float bank, float experience, bool premium, float moneyFactor,
                                 float expFactor) {
    // Both figures lose their fraction before the factors are applied, so the pairs are derived
    // from the same whole numbers that are shown.
    const auto m = static_cast<int32_t>(bank);
    const auto e = static_cast<int32_t>(experience);
    const auto times = [](int32_t v, float f) {
        return static_cast<int32_t>(static_cast<float>(v) * f);
    };
    // A zero factor returns the value unchanged instead of dividing by zero. Results are cut, not
    // rounded: 100 over 1.5 gives 66.
    const auto over = [](int32_t v, float f) {
        return f != 0.0f ? static_cast<int32_t>(static_cast<float>(v) / f) : v;
    };
    // A premium player's figures are taken as already multiplied, so the plain ones are found by
    // division; otherwise the premium ones are found by multiplication. With a money factor of
    // 1.5, a premium bank of 150 gives 100 and 150, and a plain bank of 100 gives the same pair.
    // The values fill PremiumFigures by position.
    if (premium)
        return {over(m, moneyFactor), m, over(e, expFactor), e};
    return {m, times(m, moneyFactor), e, times(e, expFactor)};
}

// Needs both the score and the local player's row; if either is missing the labels keep their
// former text.
void BattleResultResultsTab::Fill() {
    ::GameScore* score = Score();
    ScorePlayer* row = LocalRow();
    if (!score || !row)
        return;
    // The cast comes before the division, so the fraction survives: 57 becomes 0.57.
    if (engine::ui::UILabel* l = _acuracyByRound.Get())
        l->SetText(FloatText(static_cast<float>(row->Accuracy()) / 100.0f));
    if (engine::ui::UILabel* l = _kdByRound.Get()) {
        const float kd = row->KD();
        // A ratio with a fraction gets two decimals, 1.5 showing as "1.50", while a whole one goes
        // through FloatText.
        l->SetText(kd != std::trunc(kd) ? fmt::format("{:.2f}", kd) : FloatText(kd));
    }
    if (engine::ui::UILabel* l = _cupsByRound.Get())
        l->SetText(std::to_string(row->Cups()));
    const CompleteUserGameEndData end = score->localUserEndData();
    const PremiumFigures f =
        PremiumFiguresFor(end.bank, end.experience, row->IsPremium(),
                          Configuration::PremiumVCurKoef(), Configuration::PremiumExpKoef());
    if (PremiumPanel* panel = _premiumPanel.Get())
        panel->SetData(f.money, f.premiumMoney, f.exp, f.premiumExp);
}

void BattleResultResultsTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_acuracyByRound, map);
    RemapRef(_kdByRound, map);
    RemapRef(_cupsByRound, map);
    RemapRef(_premiumPanel, map);
}

// [SECTION] Experience panel

void BattleResultsDetailsTabExpPanel::Fill() {
    ::GameScore* score = Score();
    // Level and progress are those from the start of the round; only the gain comes from the end
    // data.
    if (!score)
        return;
    const UserStartRoundData& start = score->localUserStartData;
    if (engine::ui::UILocalizeParams* p = _upPanelAddsExpLabel.Get())
        p->SetParameterValue("value", FloatText(score->localUserEndData().experience));
    if (engine::ui::UILabel* l = _currentLevel.Get())
        l->SetText(std::to_string(start.level));
    if (engine::ui::UILabel* l = _nextLevel.Get())
        l->SetText(std::to_string(start.naxtLevel()));
    // These are the raw totals, not counted from minExp as the bars are: 1200 of 2000 reads
    // "1200/2000".
    if (engine::ui::UILabel* l = _haveNeedExpLabel.Get())
        l->SetText(std::to_string(start.currentExp) + "/" + std::to_string(start.maxExp));
}

// Places both bars within the current level's window, which runs from minExp to maxExp. With 1000
// to 2000, 1200 at the start and a gain of 300, the first bar stands at 0.2 and the second at 0.5.
// It reads the score itself, so it does not need Fill to have run.
void BattleResultsDetailsTabExpPanel::PlaySliders() {
    ::GameScore* score = Score();
    if (!score)
        return;
    const UserStartRoundData& start = score->localUserStartData;
    const float span = static_cast<float>(start.maxExp - start.minExp);
    // An empty level window shows an empty bar rather than a division by zero.
    const float from = span > 0 ? static_cast<float>(start.currentExp - start.minExp) / span : 0;
    // The value is not limited here, so a gain that passes maxExp gives more than 1.
    const float after = span > 0 ? (static_cast<float>(start.currentExp - start.minExp) +
                                    score->localUserEndData().experience) /
                                       span
                                 : 0;
    if (engine::ui::UIProgressBar* bar = _centerBlueSlider.Get())
        bar->Set(from, false);
    if (engine::ui::UIProgressBar* bar = _centerYellowFloatingSlider.Get())
        bar->Set(after, false);
}

void BattleResultsDetailsTabExpPanel::OnCloned(const engine::CloneMap& map) {
    Component::OnCloned(map);
    RemapRef(_centerBlueSlider, map);
    RemapRef(_centerYellowFloatingSlider, map);
    RemapRef(_currentLevel, map);
    RemapRef(_nextLevel, map);
    RemapRef(_haveNeedExpLabel, map);
    RemapRef(_upPanelAddsExpLabel, map);
}

// [SECTION] Medal panel

void ResultMedalItem::Init(int32_t count, ZarvoRewardType type, int32_t coins) {
    // Kept for the getters. The coins are the total for the whole count, already multiplied by the
    // caller.
    _count = count;
    _type = type;
    _coins = coins;
    if (engine::ui::UILabel* l = _countLabel.Get())
        l->SetText("x" + std::to_string(count));
    if (engine::ui::UILabel* l = _coinsLabel.Get())
        l->SetText(std::to_string(coins));
    // The sprite is picked by the enum's number, value 3 giving "Medal_3", so renumbering
    // ZarvoRewardType also changes which icons are shown.
    if (engine::ui::UISprite* s = _icon.Get())
        s->SetSpriteName("Medal_" + std::to_string(static_cast<int32_t>(type)));
}

void ResultMedalItem::OnCloned(const engine::CloneMap& map) {
    Component::OnCloned(map);
    RemapRef(_countLabel, map);
    RemapRef(_coinsLabel, map);
    RemapRef(_icon, map);
}

// Merges equal kinds into one entry and keeps the order of first appearance: 3, 5, 3 becomes kind
// 3 with count 2, then kind 5 with count 1.
void BattleResultsDetailsTabMedalPanel::AddReward(std::vector<RewardData>& list,
                                                  ZarvoRewardType type) {
    for (RewardData& entry : list)
        if (entry.type == type) {
            ++entry.count;
            return;
        }
    list.push_back({type, 1});
}

// Gathers the roster's rewards and those in the end data into one list, where a kind found in both
// sources adds up, then builds one grid item per kind.
void BattleResultsDetailsTabMedalPanel::Fill() {
    std::vector<RewardData> list;
    KXPlayerManager* roster = PlayerManager::Instance();
    if (roster)
        for (uint8_t kind : roster->AllReceivedRewards())
            AddReward(list, static_cast<ZarvoRewardType>(kind));
    // The rewards may be absent, which adds nothing. They are held in a local for the length of
    // the loop.
    if (::GameScore* score = Score())
        if (const auto rewards = score->localUserEndData().rewards)
            for (uint8_t kind : *rewards)
                AddReward(list, static_cast<ZarvoRewardType>(kind));
    // This counts distinct kinds, not medals: the rewards 3, 5, 3 show 2.
    if (engine::ui::UILocalizeParams* p = _medalAchievedCount.Get())
        p->SetParameterValue("value", std::to_string(list.size()));
    engine::ui::UIGrid* grid = _allInBattleRewardsTable.Get();
    if (!grid)
        return;
    const auto& costs = Configuration::rewardCostData();
    // The callback captures the list and the costs by reference, so it has to run before Fill
    // returns.
    GUIHelper::FillComplicatedGUIList<ResultMedalItem>(
        grid->transform(), static_cast<int32_t>(list.size()), true,
        [&](int32_t i, ResultMedalItem* item) {
            const RewardData& entry = list[static_cast<size_t>(i)];
            // A kind without a configured cost is still listed, with 0 coins.
            int32_t coins = 0;
            if (auto it = costs.find(entry.type); it != costs.end()) {
                coins = it->second;
                engine::Log::Info("medal[{0}] cost: {1}", static_cast<int32_t>(entry.type), coins);
            }
            if (!item)
                return;
            // Two medals at a cost of 5 are passed on as 10 coins.
            item->Init(entry.count, entry.type, entry.count * coins);
            // Moving each item to the end as it is filled makes the sibling order follow the order
            // of these calls; Reposition then lays the grid out once they are in place.
            item->transform()->SetAsLastSibling();
        });
    grid->Reposition();
}

void BattleResultsDetailsTabMedalPanel::OnCloned(const engine::CloneMap& map) {
    Component::OnCloned(map);
    RemapRef(_medalAchievedCount, map);
    RemapRef(_allInBattleRewardsTable, map);
}

// [SECTION] Contracts

void BattleResultContractItem::Fill(const FillingData& line) {
    // Remembered beyond this call because Update uses it to decide whether the countdown runs.
    IsRewardTaken = line.isRewardTake;
    std::string term;
    // A description on the line wins, even for a taken reward. Without one, a taken line announces
    // the next contract and another uses the term of its id, 7 giving "DailyContract/DC7".
    if (line.desc)
        term = *line.desc;
    else if (IsRewardTaken)
        term = "Gui/txtNextContractIn";
    else
        term = fmt::format("DailyContract/DC{0}", line.id);
    if (engine::ui::UILocalize* d = _description.Get())
        d->SetTerm(term);
    if (engine::ui::UILocalize* t = _timeParam.Get()) {
        SetActive(t->gameObject(), IsRewardTaken);
        // Looked up once per fill on the time label's own object, so Update need not search each
        // frame. It may come back null, which Update checks.
        _timeParamsManager = t->gameObject()->GetComponent<engine::ui::UILocalizeParams>();
    }
    if (engine::ui::UILabel* p = _progressCount.Get()) {
        p->SetText(line.progressText.value_or(""));
        SetActive(p->gameObject(), !IsRewardTaken);
    }
    // The checkmark stands for a completed contract whose reward is still to be taken; once taken,
    // the countdown replaces it and the progress text.
    SetActive(_checkmark.Get(), line.isCompleted && !IsRewardTaken);
    if (engine::ui::UILabel* d = _descriptionLabel.Get())
        d->SetColor(line.isCompleted ? (IsRewardTaken ? _waitColor : _completeColor)
                                     : _normalColor);
}

// Refreshes the countdown for a taken line only. Before the first Fill the flag is false, so
// nothing happens.
void BattleResultContractItem::Update() {
    engine::ui::UILocalizeParams* params = _timeParamsManager.Get();
    Quests::QuestsManager* quests = Quests::QuestsManager::Instance();
    if (!IsRewardTaken || !params || !quests)
        return;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(quests->GetNextContractTime()).count();
    TimeUtils::SetTimeLocalization(seconds, _timeParam.Get(), params);
}

void BattleResultContractItem::OnCloned(const engine::CloneMap& map) {
    Component::OnCloned(map);
    RemapRef(_checkmark, map);
    RemapRef(_progressCount, map);
    RemapRef(_descriptionLabel, map);
    RemapRef(_description, map);
    RemapRef(_timeParam, map);
    // Remapped as well, so that a line cloned after its fill updates its own countdown and not the
    // source's.
    RemapRef(_timeParamsManager, map);
}

void BattleResultsDetailsTabContractsPanel::Fill(const std::vector<FillingData>& lines) {
    int32_t completed = 0;
    // Items and lines are paired by index up to the shorter of the two. Surplus items keep what
    // they last showed.
    for (size_t i = 0; i < _items.size() && i < lines.size(); ++i)
        if (BattleResultContractItem* item = _items[i].Get())
            item->Fill(lines[i]);
    // Counts over the full list, including lines that have no item: four completed lines on three
    // items still show 4.
    for (const FillingData& line : lines)
        completed += line.isCompleted ? 1 : 0;
    if (engine::ui::UILocalizeParams* p = _overalContractsComplete.Get())
        p->SetParameterValue("value", std::to_string(completed));
}

void BattleResultsDetailsTabContractsPanel::OnCloned(const engine::CloneMap& map) {
    Component::OnCloned(map);
    // Iterates by reference so that the stored entries are remapped and not temporary copies.
    for (auto& item : _items)
        RemapRef(item, map);
    RemapRef(_overalContractsComplete, map);
}

// [SECTION] Chest

std::string ChestStateFor(bool chestWon, int32_t firstEmptySlot) {
    // Tested first, so the slot does not matter without a chest: false with -1 gives "noChest".
    if (!chestWon)
        return BattleResultChestPanel::NO_CHEST;
    // Just -1 means that no slot is free; 0 is a usable slot and gives "showChest".
    return firstEmptySlot == -1 ? BattleResultChestPanel::NO_SLOTS_STATE
                                : BattleResultChestPanel::SHOW_CHEST;
}

// Shows either the label or the chest sprite. The state is compared by content, and an unknown
// string hides both.
void BattleResultChestPanel::SetState(const std::string& state) {
    const bool noSlot = state == NO_SLOTS_STATE;
    const bool noChest = state == NO_CHEST;
    if (engine::ui::UILocalize* label = _label.Get()) {
        SetActive(label->gameObject(), noSlot || noChest);
        if (noSlot)
            label->SetTerm("Popups/txtNoEmptyChestSlotTitle");
        else if (noChest)
            label->SetTerm("Gui/btnNo");
    }
    SetActive(_chestSprite.Get(), state == SHOW_CHEST);
}

void BattleResultChestPanel::OnCloned(const engine::CloneMap& map) {
    Component::OnCloned(map);
    RemapRef(_label, map);
    RemapRef(_chestSprite, map);
}

// [SECTION] Progress tab

void BattleResultProgressTab::FillContractsPanel(const std::vector<FillingData>& lines) {
    // This and the next three methods pass the call to a panel, and a tab set up without that
    // panel ignores it.
    if (BattleResultsDetailsTabContractsPanel* panel = _contractsPanel.Get())
        panel->Fill(lines);
}

void BattleResultProgressTab::FillExpPanel() {
    if (BattleResultsDetailsTabExpPanel* panel = _expPanel.Get())
        panel->Fill();
}

void BattleResultProgressTab::FillMedalPanel() {
    if (BattleResultsDetailsTabMedalPanel* panel = _medalPanel.Get())
        panel->Fill();
}

void BattleResultProgressTab::ChestState(const std::string& state) {
    if (BattleResultChestPanel* panel = _chestPanel.Get())
        panel->SetState(state);
}

// Sets the bars when the content is shown; the texts beside them come from FillExpPanel, which is
// called separately.
void BattleResultProgressTab::OnContentEnabled() {
    if (BattleResultsDetailsTabExpPanel* panel = _expPanel.Get())
        panel->PlaySliders();
}

void BattleResultProgressTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_medalPanel, map);
    RemapRef(_contractsPanel, map);
    RemapRef(_expPanel, map);
    RemapRef(_chestPanel, map);
}

}  // namespace GameUI
