/*
 * Shows a list of achievements with their rewards and claims those rewards when the player presses
 * OK. Fill keeps the list, lays out one icon per achievement and adds a row of rewards summed by
 * kind. The icons share a single hover panel, which the clicked icon fills and moves to itself. OK
 * starts one task that sends the claims to AchievementManager, counts the answers and destroys the
 * popup when all are in. The builder at the end assembles the template, and the OnCloned methods
 * then point a copy's references at its own widgets.
 */
#include "game/progression/reward_achievment_popup.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_table.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/utils.h"
#include "game/progression/achievement_manager.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/stock_popup_templates.h"
#include "game/ui/template_widgets.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

using RewardType = Achievement::RewardType;

// [SECTION] RewardAchievmentPopupHover

void RewardAchievmentPopupHover::Fill(const std::string& spriteName, const std::string& nameTerm,
                                      const std::string& descTerm, int32_t rewardItemsCount) {
    if (engine::ui::UISprite* icon = _rewardIcon.Get()) {
        // The name is set before the fit, so the icon is sized for the sprite it now shows.
        icon->SetSpriteName(spriteName);
        Utils::FitSprite(icon, _maxRewardIconSize);
    }
    if (_achievNameLocalize)
        _achievNameLocalize->SetTerm(nameTerm);
    if (_achievDescLocalize)
        _achievDescLocalize->SetTerm(descTerm);
    if (_achievRewardValueLabel)
        _achievRewardValueLabel->SetText(std::to_string(rewardItemsCount));
}

void RewardAchievmentPopupHover::SetWorldXPosition(float x) {
    // Only x is replaced, so the hover slides along the row of icons and keeps the height the
    // template gave it.
    glm::vec3 position = transform()->position();
    position.x = x;
    transform()->SetPosition(position);
}

void RewardAchievmentPopupHover::OnCloned(const engine::CloneMap& map) {
    // The copied fields still refer to the source's widgets; without the remap, filling a cloned
    // hover would change the source instead.
    RemapRef(_achievNameLocalize, map);
    RemapRef(_achievDescLocalize, map);
    RemapRef(_achievRewardValueLabel, map);
    RemapRef(_rewardIcon, map);
}

// [SECTION] RewardAchievmentPopupItem

void RewardAchievmentPopupItem::Awake() {
    // Keeps the inherited hover reference under its concrete type. A hover of another class makes
    // the cast null, and ShowHover then does nothing.
    _achievHover = dynamic_cast<RewardAchievmentPopupHover*>(_hover.Get());
}

void RewardAchievmentPopupItem::Fill(std::shared_ptr<Achievement> achievement) {
    _achievement = std::move(achievement);
    // A null achievement clears the texture, so a reused icon does not keep its former picture.
    if (_texture)
        _texture->SetMainTexture(_achievement ? _achievement->Ico() : nullptr);
}

void RewardAchievmentPopupItem::SetAsLast() {
    transform()->SetAsLastSibling();
}

void RewardAchievmentPopupItem::ShowHover(engine::GameObject* clicked) {
    // The click must be on this very icon, and both the hover and an achievement must be present;
    // otherwise the hover stays as it is.
    RewardAchievmentPopupHover* hover = _achievHover.Get();
    if (clicked != gameObject() || !hover || !_achievement)
        return;
    // The case icon and the raw reward are the starting values. The two currencies replace the
    // sprite, a chest replaces the count, and NONE keeps both.
    const char* sprite = "FindCaseIcon";
    int32_t count = _achievement->Reward();
    switch (_achievement->RType()) {
        case RewardType::ACHIEVEMENT_REWARD_VCUR:
            sprite = "IconGoldWhiteMood";
            break;
        case RewardType::ACHIEVEMENT_REWARD_RCUR:
            sprite = "IconGemWhiteMood";
            break;
        case RewardType::ACHIEVEMENT_REWARD_CHEST_TYPE:
            // For a chest Reward() holds the chest type, not an amount: a chest of type 3 must
            // read as 1 and not as 3.
            count = 1;
            break;
        case RewardType::NONE:
            break;
    }
    // Filled and moved before it is enabled, so the previous icon's text does not appear at the
    // new spot.
    hover->Fill(sprite, _achievement->Name(), _achievement->Description(), count);
    hover->SetWorldXPosition(transform()->position().x);
    hover->Enable();
}

void RewardAchievmentPopupItem::HideHover(engine::GameObject* clicked) {
    // Moving from one icon to another switches the hover without a flicker.
    if (clicked)
        if (auto* other = clicked->GetComponent<RewardAchievmentPopupItem>())
            if (other->_achievHover.Get() == _achievHover.Get())
                return;
    // Reached when the click hit nothing, something that is not an icon, or an icon with a
    // different hover.
    if (RewardAchievmentPopupHover* hover = _achievHover.Get())
        hover->Disable();
}

void RewardAchievmentPopupItem::OnCloned(const engine::CloneMap& map) {
    UIHoverController::OnCloned(map);
    RemapRef(_texture, map);
    RemapRef(_achievHover, map);
}

// [SECTION] RewardAchievmentPopupRItem

void RewardAchievmentPopupRItem::Fill(int32_t value,
                                      std::shared_ptr<const engine::ui::UIAtlas> atlas,
                                      const std::string& spriteName, const glm::vec4& color) {
    if (engine::ui::UISprite* sprite = _sprite.Get()) {
        // The atlas comes first because the sprite name is looked up in it, and the fit needs both
        // in place.
        sprite->SetAtlas(std::move(atlas));
        sprite->SetSpriteName(spriteName);
        Utils::FitSprite(sprite, _maxSpriteSize);
    }
    if (engine::ui::UILabel* label = _valueLabel.Get()) {
        label->SetText(std::to_string(value));
        label->SetColor(color);
    }
}

void RewardAchievmentPopupRItem::SetPlusLabelState(bool state) {
    engine::GameObject* plus = _plusLabelGO.Get();
    // Compares with the object's own active flag and not its visibility in the hierarchy, so the
    // state can be set while the popup is hidden.
    if (plus && plus->activeSelf() != state)
        plus->SetActive(state);
}

void RewardAchievmentPopupRItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_valueLabel, map);
    RemapRef(_sprite, map);
    RemapRef(_plusLabelGO, map);
}

// [SECTION] RewardAchievmentPopup

RewardAchievmentPopup::RewardAchievmentPopup(const RewardAchievmentPopup& other)
    : PopupInfo(other),
      _grid(other._grid),
      _scrollView(other._scrollView),
      _rewardsTable(other._rewardsTable),
      _rewardPanelTitleLabelTr(other._rewardPanelTitleLabelTr),
      _visibleItemsCount(other._visibleItemsCount),
      _okBtn(other._okBtn),
      _chestsAtlas(other._chestsAtlas),
      _mainAtlas(other._mainAtlas),
      _coinsTextColor(other._coinsTextColor),
      _gemsTextColor(other._gemsTextColor),
      _chestTextColor(other._chestTextColor) {}

void RewardAchievmentPopup::OnEnable() {
    UISounds::PlaySoundByEvent(UIEventTypes::PopupGood_fifth);
    // Hidden under another popup, the claim task stopped with the object;
    // the answers went on counting, so it waits again for those still out.
    if (_takeRewardCoroutine && !_takeRewardCoroutine.Done() && !_takeRewardCoroutine.IsRunning())
        StartTask(_takeRewardCoroutine);
}

void RewardAchievmentPopup::OnParentPanelSet() {
    engine::ui::UIPanel* layer = ParentPanel();
    engine::ui::UIPanel* icons = _scrollView ? _scrollView->panel() : nullptr;
    // The scrolling icons sit in a panel of their own, which does not follow the popup's depth by
    // itself. One above the layer draws them over the popup's background; with the layer at 20
    // they get 21.
    if (layer && icons)
        icons->SetDepth(layer->depth() + 1);
}

void RewardAchievmentPopup::Fill(std::vector<std::shared_ptr<Achievement>> achievements) {
    _achievements = std::move(achievements);
    const int32_t count = static_cast<int32_t>(_achievements.size());
    if (engine::ui::UIGrid* grid = _grid.Get()) {
        GUIHelper::FillComplicatedGUIList<RewardAchievmentPopupItem>(
            grid->transform(), count, true, [this](int32_t index, RewardAchievmentPopupItem* item) {
                item->Fill(_achievements[static_cast<size_t>(index)]);
                // Each item goes to the end in index order, which leaves the siblings in list
                // order whatever order reused items had before.
                item->SetAsLast();
            });
        grid->Reposition();
    }
    // With room for three icons, a list of five is pinned to the left so that it starts with the
    // first icon and scrolls. A list that fits keeps the template's centre pivot and loses the
    // soft edges, which would only fade icons that are fully in view.
    if (engine::ui::UIScrollView* scroll = _scrollView.Get()) {
        if (count > _visibleItemsCount)
            scroll->contentPivot = engine::ui::UIWidget::Pivot::Left;
        else if (engine::ui::UIPanel* panel = scroll->panel())
            panel->SetClipSoftness({0.0f, 0.0f});
        // Follows the pivot change, since the reset places the content according to it.
        scroll->ResetPosition();
    }
    FillRewards();
}

// Merges the achievements into one group per reward kind, with chests also split by chest type.
// VCUR rewards of 100 and 50, one RCUR reward of 5 and two chests of type 3 give three groups with
// counts 150, 5 and 2.
std::vector<RewardAchievmentPopup::RewardViewData> RewardAchievmentPopup::SumRewards(
    const std::vector<std::shared_ptr<Achievement>>& achievements) const {
    std::vector<RewardViewData> groups;
    for (const auto& level : achievements) {
        if (!level)
            continue;
        const RewardType type = level->RType();
        const bool chest = type == RewardType::ACHIEVEMENT_REWARD_CHEST_TYPE;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const RewardViewData& g) {
            // A currency matches on kind alone, because its value is a running sum. A chest
            // group's value is the chest type, so it must match as well to keep different chests
            // apart.
            return g.rewardType == type && (!chest || g.value == level->Reward());
        });
        if (it == groups.end()) {
            groups.push_back({.rewardType = type});
            // Taken again after push_back, which may move the storage and invalidate earlier
            // iterators, including the end iterator held here.
            it = groups.end() - 1;
        }
        switch (type) {
            case RewardType::ACHIEVEMENT_REWARD_VCUR:
                it->value += level->Reward();
                it->count += level->Reward();
                it->spriteName = COINS_SPRITE;
                it->color = _coinsTextColor;
                break;
            case RewardType::ACHIEVEMENT_REWARD_CHEST_TYPE:
                // Assigned and not added: for chests the value identifies the group, and only the
                // count grows, by one per achievement.
                it->value = level->Reward();
                it->chestType = static_cast<Chest::ChestType>(level->Reward());
                it->count += 1;
                it->spriteName = Chest::GetSpriteName(it->chestType);
                it->color = _chestTextColor;
                break;
            case RewardType::ACHIEVEMENT_REWARD_RCUR:
                it->value += level->Reward();
                it->count += level->Reward();
                it->spriteName = GEMS_SPRITE;
                it->color = _gemsTextColor;
                break;
            case RewardType::NONE:
                break;
        }
    }
    // Sorted by the numeric order of the reward kinds. The stable sort keeps chest groups, which
    // compare equal, in the order in which they first appeared.
    std::stable_sort(
        groups.begin(), groups.end(), [](const RewardViewData& a, const RewardViewData& b) {
            return static_cast<int32_t>(a.rewardType) < static_cast<int32_t>(b.rewardType);
        });
    return groups;
}

void RewardAchievmentPopup::FillRewards() {
    engine::ui::UITable* table = _rewardsTable.Get();
    if (!table)
        return;
    const std::vector<RewardViewData> groups = SumRewards(_achievements);
    RewardAchievmentPopupRItem* first = nullptr;
    GUIHelper::FillComplicatedGUIList<RewardAchievmentPopupRItem>(
        table->transform(), static_cast<int32_t>(groups.size()), true,
        [&](int32_t index, RewardAchievmentPopupRItem* item) {
            const RewardViewData& group = groups[static_cast<size_t>(index)];
            const bool chest = group.rewardType == RewardType::ACHIEVEMENT_REWARD_CHEST_TYPE;
            // Shows the count and not the value, which for a chest is its type. The sprite name
            // and the atlas must come from the same branch, as chest sprites are in an atlas of
            // their own.
            item->Fill(group.count, chest ? _chestsAtlas : _mainAtlas, group.spriteName,
                       group.color);
            // Shown on every item first, because a reused one may have had its plus hidden when it
            // was at the front of an earlier fill.
            item->SetPlusLabelState(true);
            item->transform()->SetAsLastSibling();
            if (index == 0)
                first = item;
        });
    // The plus signs join neighbours, so the front item has none: three groups read as "150 + 5 +
    // 2".
    if (first && first->gameObject()->activeSelf())
        first->SetPlusLabelState(false);
    // The title shares the table with the rewards, and each of them was just moved to the end.
    // Moving it to the front now makes the layout start with it.
    if (engine::Transform* title = _rewardPanelTitleLabelTr.Get())
        title->SetAsFirstSibling();
    // Last, because the layout depends on the sibling order and on which items are active.
    table->Reposition();
}

void RewardAchievmentPopup::OnOKBtnClicked() {
    // A set task means the claims have already gone out, so a second press sends nothing.
    if (_takeRewardCoroutine)
        return;
    if (_okBtn)
        _okBtn->SetIsEnabled(false);
    // Kept in the member before it starts, since OnEnable needs this handle to resume a claim
    // interrupted by hiding the popup.
    _takeRewardCoroutine = TakeRewards();
    StartTask(_takeRewardCoroutine);
}

engine::Task RewardAchievmentPopup::TakeRewards() {
    // Every claim ends in one outcome, granted or refused (no free slot, a
    // false answer, a request that failed for good): each counts, so the
    // popup always closes.
    auto answered = std::make_shared<size_t>(0);
    const size_t levels = _achievements.size();
    // The loop works on its own copy, so a change to _achievements while claims go out cannot
    // disturb it; the target count above was taken from the same list.
    const std::vector<std::shared_ptr<Achievement>> claims = _achievements;
    AchievementManager* model = AchievementManager::Instance();
    for (const auto& level : claims) {
        if (!level) {
            // A null entry has nothing to claim and will get no answer, so it is counted at once.
            // With four entries, one of them null, three answers complete the wait; without this
            // line it would never end.
            ++*answered;
            continue;
        }
        // The callback holds only the shared counter and not the popup, so an answer that arrives
        // after the popup is gone touches nothing of it.
        model->GetAchievementReward(level->AchievementID(), level->AchievementSubID(),
                                    [answered](bool) { ++*answered; });
    }
    // The raw pointer stays valid throughout the wait because this coroutine keeps its own share
    // of the counter.
    const size_t* count = answered.get();
    // Hidden under another popup, the task stops; started again it goes on
    // after the wait it was in, so the wait is checked once more.
    while (*count < levels)
        co_await engine::While([count, levels] { return *count < levels; });
    _takeRewardCoroutine = {};
    if (_okBtn)
        _okBtn->SetIsEnabled(true);
    Destroy();
}

void RewardAchievmentPopup::OnCloned(const engine::CloneMap& map) {
    PopupInfo::OnCloned(map);
    // Only references to widgets inside the popup need remapping. The atlases and colours are
    // shared as they are, and the copy constructor leaves out the achievements and the claim task,
    // so a clone starts unfilled and idle.
    RemapRef(_grid, map);
    RemapRef(_scrollView, map);
    RemapRef(_rewardsTable, map);
    RemapRef(_rewardPanelTitleLabelTr, map);
    RemapRef(_okBtn, map);
}

// [SECTION] Template

namespace {

namespace W = TemplateWidgets;

std::shared_ptr<const engine::ui::UIAtlas> ChestsAtlas() {
    std::vector<std::string> names;
    // Relies on the chest types being numbered without gaps from 0 to FREE_GOLD. A type placed
    // after FREE_GOLD would have no sprite in this atlas.
    for (int32_t type = 0; type <= static_cast<int32_t>(Chest::ChestType::FREE_GOLD); ++type)
        names.push_back(Chest::GetSpriteName(static_cast<Chest::ChestType>(type)));
    return W::Atlas("Chests", names, 172, 129);
}

// Must hold each sprite name drawn from this atlas: two for the reward row and three for the
// hover. A new name in SumRewards or ShowHover needs an entry here too.
std::shared_ptr<const engine::ui::UIAtlas> MainAtlas() {
    return W::Atlas("Main",
                    {RewardAchievmentPopup::COINS_SPRITE, RewardAchievmentPopup::GEMS_SPRITE,
                     "IconGoldWhiteMood", "IconGemWhiteMood", "FindCaseIcon"},
                    64, 64);
}

RewardAchievmentPopupHover* BuildHover(engine::GameObject* root) {
    engine::GameObject* go = W::Child(root, "Hover", {0, 40, 0});
    auto* hover = go->AddComponent<RewardAchievmentPopupHover>();
    W::Sprite(go, "Back", {0, 0, 0}, 420, 200, "HoverBack")->SetDepth(10);
    hover->_achievNameLocalize = W::Term(go, "Name", {0, 60, 0}, 380, 28, "");
    hover->_achievDescLocalize = W::Term(go, "Desc", {0, 10, 0}, 380, 22, "");
    hover->_rewardIcon = W::Sprite(go, "RewardIcon", {-40, -55, 0}, 50, 50, "");
    hover->_rewardIcon->SetAtlas(MainAtlas());
    hover->_achievRewardValueLabel = W::Label(go, "RewardValue", {40, -55, 0}, 160, 28);
    // Lifts the whole hover by the same step, so its parts keep their order among themselves; the
    // background, set to 10, ends at 20. It has to run after the last widget is added, or that one
    // would stay behind.
    for (engine::ui::UIWidget* widget : go->GetComponentsInChildren<engine::ui::UIWidget>(true))
        widget->SetDepth(widget->depth() + 10);
    // Hidden until a click on an icon enables it.
    go->SetActive(false);
    return hover;
}

engine::GameObject* BuildRewardAchievmentPopup() {
    engine::GameObject* root = W::Root("RewardAchievmentPopup");
    auto* popup = root->AddComponent<RewardAchievmentPopup>();
    popup->SetCurrentType(PopupType::RewardAchievmentPopup);
    popup->_chestsAtlas = ChestsAtlas();
    popup->_mainAtlas = MainAtlas();
    popup->_coinsTextColor = {1.0f, 0.92f, 0.016f, 1.0f};
    popup->_gemsTextColor = {0.0f, 1.0f, 0.0f, 1.0f};
    W::Sprite(root, "Back", {0, 0, 0}, 1000, 640, "PopupBack");
    W::Term(root, "Title", {0, 270, 0}, 900, 40, "Popups/txtAchievementRewardTitle");
    RewardAchievmentPopupHover* hover = BuildHover(root);

    // The icons: three fit the clip region.
    engine::GameObject* scroll = W::Child(root, "Icons", {0, 110, 0});
    auto* panel = scroll->AddComponent<engine::ui::UIPanel>();
    // Only a starting value: OnParentPanelSet replaces it with the depth of the popup's layer plus
    // one.
    panel->SetDepth(1);
    panel->SetClipping(engine::ui::UIPanel::Clipping::SoftClip);
    panel->SetBaseClipRegion({0.0f, 0.0f, 540.0f, 180.0f});
    popup->_scrollView = scroll->AddComponent<engine::ui::UIScrollView>();
    // The pivot for lists that fit; Fill changes it to Left for longer ones.
    popup->_scrollView->contentPivot = engine::ui::UIWidget::Pivot::Center;
    engine::GameObject* gridGo = W::Child(scroll, "Grid", {0, 0, 0});
    popup->_grid = gridGo->AddComponent<engine::ui::UIGrid>();
    // Three cells of 180 fill the clip width of 540 exactly, so changing one of these numbers
    // means changing the other.
    popup->_grid->cellWidth = 180.0f;
    engine::GameObject* itemGo = W::Child(gridGo, "Item", {0, 0, 0});
    auto* item = itemGo->AddComponent<RewardAchievmentPopupItem>();
    item->_texture = itemGo->AddComponent<engine::ui::UITexture>();
    item->_texture->SetDimensions(150, 150);
    // The collider lets the icon receive input, and the drag component passes drags on to the
    // scroll view, so one icon serves both for clicking and for scrolling.
    engine::ui::UITools::AddWidgetCollider(itemGo, true);
    itemGo->AddComponent<engine::ui::UIDragScrollView>();
    // All icons made from this item refer to the same hover, which HideHover relies on when it
    // compares the hovers of two icons.
    item->_hover = hover;
    // The item serves as the pattern for the list fill, so it stays hidden itself.
    itemGo->SetActive(false);

    // The summed rewards, the title first.
    engine::GameObject* tableGo = W::Child(root, "Rewards", {-300, -70, 0});
    auto* table = tableGo->AddComponent<engine::ui::UITable>();
    table->columns = 0;
    table->padding = {10.0f, 0.0f};
    popup->_rewardsTable = table;
    engine::ui::UILocalize* title =
        W::Term(tableGo, "Title", {0, 0, 0}, 260, 28, "Popups/txtAchievementRewards");
    popup->_rewardPanelTitleLabelTr = title->transform();
    engine::GameObject* rGo = W::Child(tableGo, "Reward", {0, 0, 0});
    rGo->AddComponent<engine::ui::UIWidget>()->SetDimensions(200, 90);
    auto* reward = rGo->AddComponent<RewardAchievmentPopupRItem>();
    engine::ui::UILabel* plus = W::Label(rGo, "Plus", {-85, 0, 0}, 30, 32);
    plus->SetText("+");
    // Kept as an object and not as a label, because SetPlusLabelState switches the whole object on
    // and off.
    reward->_plusLabelGO = plus->gameObject();
    reward->_sprite = W::Sprite(rGo, "Icon", {-20, 0, 0}, 86, 86, "");
    reward->_sprite->SetDepth(2);
    reward->_valueLabel = W::Label(rGo, "Value", {60, 0, 0}, 110, 32);
    rGo->SetActive(false);

    popup->_okBtn = W::Button(root, "BtnOk", {0, -240, 0}, 260, 90, "BtnGreen", popup,
                              &RewardAchievmentPopup::OnOKBtnClicked);
    W::Caption(popup->_okBtn.Get())->SetTerm("Gui/btnOk");
    return root;
}

}  // namespace

void RewardAchievmentPopup::RegisterTemplate() {
    RegisterPopupTemplate(PopupType::RewardAchievmentPopup, &BuildRewardAchievmentPopup);
}

}  // namespace GameUI
