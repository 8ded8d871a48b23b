/*
 * Shows one row per achievement and lets the player claim its reward. BuildAchievementsTab
 * assembles the widgets and one inactive row; when the content is enabled, the tab sorts the
 * manager's shown list, fills the rows from a copy of it and writes the totals. A tap goes from
 * the row's button through a callback set by the tab to the manager's claim, whose outcome refills
 * the row and notifies the tab's owner. These callbacks hold refs and not plain pointers, since a
 * claim can outlast the row or the tab.
 */
#include "game/progression/achievements_tab.h"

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
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/utils.h"
#include "game/platform/achievement_helper.h"
#include "game/profile/local_user.h"
#include "game/progression/achievement_manager.h"
#include "game/shop/chest.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/template_widgets.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/waiting_popup.h"

namespace GameUI::PlayerInfo {

using RewardType = ::Achievement::RewardType;

namespace {

// Accepts null, so callers can pass an unset ref, and skips the call when the state already
// matches, so a refill doesn't switch objects needlessly.
void SetActiveIfDiffers(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

}  // namespace

// [SECTION] AchievementTabItem

AchievementTabItem::AchievementTabItem(const AchievementTabItem& other)
    : Component(other),
      _texture(other._texture),
      _nameLabelLoc(other._nameLabelLoc),
      _descLabeLoc(other._descLabeLoc),
      _progressBar(other._progressBar),
      _progressBarTextValue(other._progressBarTextValue),
      _activeStarsSprites(other._activeStarsSprites),
      _takeRewardBtn(other._takeRewardBtn),
      _lockedPanelObj(other._lockedPanelObj),
      _needLvlLocParams(other._needLvlLocParams),
      _rewChestPanelObj(other._rewChestPanelObj),
      _rewGoldPanelObj(other._rewGoldPanelObj),
      _rewGemsPanelObj(other._rewGemsPanelObj),
      _rewardChestSprite(other._rewardChestSprite),
      _rewardGoldLabel(other._rewardGoldLabel),
      _rewardGemsLabel(other._rewardGemsLabel) {}

void AchievementTabItem::InitCallbacks(Callback onGetRewardBtnClicked) {
    _onGetRewardBtnClicked = std::move(onGetRewardBtnClicked);
}

// Binds the row to a level and redraws it. The raw pointer is exchanged for the base list's
// shared_ptr, so the row keeps its level alive between fills. Null, or a level that isn't the base
// list's own, leaves the row unbound with its widgets untouched, and a tap on it then claims
// nothing.
void AchievementTabItem::Fill(::Achievement* achievement) {
    _achievement.reset();
    if (achievement) {
        const auto& list = AchievementManager::Instance()->BaseList();
        const auto it = list.find(achievement->ID());
        if (it != list.end() && it->second.get() == achievement)
            _achievement = it->second;
    }
    ::Achievement* a = _achievement.get();
    if (!a)
        return;
    if (_texture)
        _texture->SetMainTexture(a->Ico());
    if (_nameLabelLoc)
        _nameLabelLoc->SetTerm(a->Name());

    // The required level itself is enough: with UserLvl 5, a player of level 4 is locked out and
    // one of level 5 is not.
    const bool locked = LocalUser::Level() < a->UserLvl();
    if (locked && _needLvlLocParams)
        _needLvlLocParams->SetParameterValue("VALUE", std::to_string(a->UserLvl()));
    SetActiveIfDiffers(_lockedPanelObj.Get(), locked);
    // The button and the locked text are built at the same position, so one is hidden when the
    // other shows. An unlocked button stays visible but reacts only while a reward is waiting.
    if (engine::ui::UIButton* button = _takeRewardBtn.Get()) {
        SetActiveIfDiffers(button->gameObject(), !locked);
        if (!locked)
            button->SetIsEnabled(a->IsComplete() && !a->HasTakenReward());
    }

    if (_descLabeLoc)
        _descLabeLoc->SetTerm(a->Description());
    // Both values are cast before dividing, as integer division would show 0 until the target is
    // reached: 3 of 4 gives 0.75.
    if (_progressBar)
        // A level without a target counts as not started.
        _progressBar->SetValue(a->MaxValue() > 0 ? static_cast<float>(a->Value()) /
                                                       static_cast<float>(a->MaxValue())
                                                 : 0.0f);
    if (_progressBarTextValue)
        _progressBarTextValue->SetText(std::to_string(a->Value()) + "/" +
                                       std::to_string(a->MaxValue()));

    const RewardType type = a->RType();
    // The three panels overlap in the row, so at most one is active. For NONE all three are
    // hidden.
    SetActiveIfDiffers(_rewChestPanelObj.Get(), type == RewardType::ACHIEVEMENT_REWARD_CHEST_TYPE);
    SetActiveIfDiffers(_rewGoldPanelObj.Get(), type == RewardType::ACHIEVEMENT_REWARD_VCUR);
    SetActiveIfDiffers(_rewGemsPanelObj.Get(), type == RewardType::ACHIEVEMENT_REWARD_RCUR);
    switch (type) {
        case RewardType::ACHIEVEMENT_REWARD_CHEST_TYPE:
            // For a chest reward the number is a chest type and not an amount, so it selects a
            // sprite instead of being printed.
            if (_rewardChestSprite)
                _rewardChestSprite->SetSpriteName(
                    Chest::GetSpriteName(static_cast<Chest::ChestType>(a->Reward())));
            break;
        case RewardType::ACHIEVEMENT_REWARD_VCUR:
            if (_rewardGoldLabel)
                _rewardGoldLabel->SetText(std::to_string(a->Reward()));
            break;
        case RewardType::ACHIEVEMENT_REWARD_RCUR:
            if (_rewardGemsLabel)
                _rewardGemsLabel->SetText(std::to_string(a->Reward()));
            break;
        case RewardType::NONE:
            break;
    }

    // With the first unclaimed level shown, the stars count the claimed ones.
    const int32_t stars = a->HasTakenReward() ? a->Level() : a->Level() - 1;
    // An unclaimed level 3 lights two stars, a claimed one three. The index is cast to signed
    // because stars can be 0 or less, and a negative number compared as size_t would light them
    // all. A level above the number of sprites simply lights every star.
    for (size_t i = 0; i < _activeStarsSprites.size(); ++i)
        if (engine::ui::UISprite* star = _activeStarsSprites[i].Get())
            star->gameObject()->SetActive(static_cast<int32_t>(i) < stars);
}

// Passes the row itself, so one tab callback can serve all rows and read the level from the row
// that was tapped.
void AchievementTabItem::OnGetRewardBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    if (_onGetRewardBtnClicked)
        _onGetRewardBtnClicked(this);
}

// The copy constructor copies the refs as they are, so a clone first points at the widgets of its
// source. Each widget ref must be remapped here, or the clone would draw into the source row. The
// level and the callback aren't copied: a clone needs InitCallbacks and Fill before use.
void AchievementTabItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_texture, map);
    RemapRef(_nameLabelLoc, map);
    RemapRef(_descLabeLoc, map);
    RemapRef(_progressBar, map);
    RemapRef(_progressBarTextValue, map);
    for (auto& star : _activeStarsSprites)
        RemapRef(star, map);
    RemapRef(_takeRewardBtn, map);
    RemapRef(_lockedPanelObj, map);
    RemapRef(_needLvlLocParams, map);
    RemapRef(_rewChestPanelObj, map);
    RemapRef(_rewGoldPanelObj, map);
    RemapRef(_rewGemsPanelObj, map);
    RemapRef(_rewardChestSprite, map);
    RemapRef(_rewardGoldLabel, map);
    RemapRef(_rewardGemsLabel, map);
}

// [SECTION] AchievementsTab

AchievementsTab::AchievementsTab(const AchievementsTab& other)
    : TabView(other),
      _grid(other._grid),
      _socialPlatformIconSprite(other._socialPlatformIconSprite),
      _scrollPanel(other._scrollPanel),
      _scrollView(other._scrollView),
      _totalProgressLocParams(other._totalProgressLocParams) {}

void AchievementsTab::InitCallbacks(std::function<void()> onAchievementRewardTaken) {
    _onAchievementRewardTaken = std::move(onAchievementRewardTaken);
}

void AchievementsTab::Awake() {
    SetPlatformIcon();
}

void AchievementsTab::Start() {
    SetPlatformIcon();
}

// Called from both Awake and Start. If the icon isn't assigned yet, a call does nothing and the
// later one does the work.
void AchievementsTab::SetPlatformIcon() {
    engine::ui::UISprite* icon = _socialPlatformIconSprite.Get();
    if (!icon)
        return;
    // The width is read before the sprite changes and serves as both sides of the box, so a 64
    // wide icon is fitted into 64 by 64.
    const float side = static_cast<float>(icon->width());
    icon->SetSpriteName(PLATFORM_ICON_SPRITE);
    Utils::FitSprite(icon, {side, side});
}

// Refills on every enable, so progress and claims made while the tab was hidden appear when it is
// opened.
void AchievementsTab::OnContentEnabled() {
    // The menu character is hidden here once the character previewer exists.
    Fill();
}

void AchievementsTab::Fill() {
    AchievementManager* model = AchievementManager::Instance();
    // Sorted again on each fill, because the manager rebuilds the list in base list order after
    // progress updates.
    model->SortShownList();
    // A copy, so the row indices below stay valid even if the manager changes its list during the
    // fill.
    const std::vector<::Achievement*> shown = model->ShownList();
    int32_t complete = 0;
    if (engine::ui::UIGrid* grid = _grid.Get()) {
        GUIHelper::FillComplicatedGUIList<AchievementTabItem>(
            grid->transform(), static_cast<int32_t>(shown.size()), true,
            [&](int32_t index, AchievementTabItem* row) {
                ::Achievement* level = shown[static_cast<size_t>(index)];
                // Set on each fill, since a cloned row starts without a callback. The ref yields
                // null once the tab is destroyed, and the tap is then ignored.
                row->InitCallbacks(
                    [self = engine::Ref<AchievementsTab>(this)](AchievementTabItem* clicked) {
                        if (AchievementsTab* tab = self.Get())
                            tab->OnGetAchievementRewardBtnClicked(clicked);
                    });
                row->Fill(level);
                // Rows are filled in list order, so moving each one to the end leaves the siblings
                // in the sorted order before the grid lays them out.
                row->transform()->SetAsLastSibling();
                // Counts the shown levels that are complete, not all levels of a chain: ten
                // achievements with three of them showing a completed level give 3 and 10. The
                // count is made while rows are filled, so without a grid it stays 0.
                if (level && level->IsComplete())
                    ++complete;
            });
        grid->Reposition();
    }
    if (engine::ui::UILocalizeParams* params = _totalProgressLocParams.Get()) {
        params->SetParameterValue("value1", std::to_string(complete), false);
        params->SetParameterValue("value2", std::to_string(shown.size()));
    }
}

void AchievementsTab::OnGooglePlayBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    AchievementHelper::Instance()->ShowAchievementsUI();
}

// Claims the reward of the tapped row under a waiting popup. A row without a level is ignored
// before the popup is opened.
void AchievementsTab::OnGetAchievementRewardBtnClicked(AchievementTabItem* row) {
    ::Achievement* level = row ? row->Achievement() : nullptr;
    if (!level)
        return;
    // The flag is shared by the popup's condition and the claim's handler, both of which can run
    // after this method has returned, so it can't be a plain local.
    auto waiting = std::make_shared<bool>(true);
    // Opened before the claim, because a refused claim calls the handler at once, inside
    // GetAchievementReward, and clears the flag there.
    WaitingPopup::ShowPopupWhile([waiting] { return *waiting; });
    // Copied now, so that the handler can look up the next level without touching the claimed one.
    const int64_t subId = level->AchievementSubID();
    AchievementManager::Instance()->GetAchievementReward(
        level, [waiting, subId, rowRef = engine::Ref<AchievementTabItem>(row),
                self = engine::Ref<AchievementsTab>(this)](bool granted) {
            AchievementTabItem* shownRow = rowRef.Get();
            // The manager has marked the reward as taken before it calls the handler, so this
            // lookup gives the chain's next level to show. After a refusal the row keeps what it
            // had.
            if (granted && shownRow)
                shownRow->Fill(
                    AchievementManager::Instance()->GetLastSuitableToProcessAchievementLevel(
                        subId));
            AchievementsTab* tab = self.Get();
            // Runs for refusals too, so the owner must not read this call as a granted reward.
            if (tab && tab->_onAchievementRewardTaken)
                tab->_onAchievementRewardTaken();
            *waiting = false;
        });
}

// The base class remaps its own refs first; the refs declared by this tab have to be listed here,
// as in the row's OnCloned.
void AchievementsTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_grid, map);
    RemapRef(_socialPlatformIconSprite, map);
    RemapRef(_scrollPanel, map);
    RemapRef(_scrollView, map);
    RemapRef(_totalProgressLocParams, map);
}

// [SECTION] Template

namespace {

namespace W = TemplateWidgets;

std::shared_ptr<const engine::ui::UIAtlas> IconAtlas() {
    return W::Atlas("Main", {AchievementsTab::PLATFORM_ICON_SPRITE}, 128, 96);
}

// Builds the row's widgets and wires them to the fields that Fill writes. Texts and sprites that
// depend on the level are left blank here. The row is returned inactive, so the unfilled pattern
// isn't seen under the grid.
engine::GameObject* BuildRow(engine::GameObject* grid) {
    engine::ui::UISprite* back = W::Sprite(grid, "Row", {0, 0, 0}, 1400, 170, "AchievementBack");
    engine::GameObject* go = back->gameObject();
    auto* row = go->AddComponent<AchievementTabItem>();
    engine::GameObject* icon = W::Child(go, "Icon", {-610, 0, 0});
    row->_texture = icon->AddComponent<engine::ui::UITexture>();
    row->_texture->SetDimensions(140, 140);
    row->_texture->SetDepth(1);
    row->_nameLabelLoc = W::Term(go, "Name", {-250, 50, 0}, 560, 30, "");
    row->_descLabeLoc = W::Term(go, "Desc", {-250, 5, 0}, 560, 22, "");
    engine::ui::UISprite* sliderBack =
        W::Sprite(go, "Progress", {-250, -50, 0}, 560, 30, "SliderBack");
    // Depths rise from the bar's back at 1 through the fill at 2 to the text at 3, so the numbers
    // stay readable over the bar.
    sliderBack->SetDepth(1);
    engine::ui::UISprite* fill =
        W::Sprite(sliderBack->gameObject(), "Fill", {0, 0, 0}, 560, 30, "SliderFill");
    fill->SetType(engine::ui::UISprite::Type::Filled);
    fill->fillDirection = engine::ui::UISprite::FillDirection::Horizontal;
    fill->SetDepth(2);
    auto* slider = sliderBack->gameObject()->AddComponent<engine::ui::UISlider>();
    slider->backgroundWidget = sliderBack;
    slider->foregroundWidget = fill;
    row->_progressBar = slider;
    row->_progressBarTextValue = W::Label(sliderBack->gameObject(), "Value", {0, 0, 0}, 200, 24);
    row->_progressBarTextValue->SetDepth(3);
    engine::GameObject* stars = W::Child(go, "Stars", {150, 50, 0});
    // Places four stars 40 apart, at x 0, 40, 80 and 120. Each has an unlit sprite at depth 1 that
    // stays on and a lit one at depth 2 that covers it; only the lit ones are kept, in level
    // order, for Fill to switch.
    for (int i = 0; i < 4; ++i) {
        const std::string name = "Star" + std::to_string(i + 1);
        W::Sprite(stars, (name + "Off").c_str(), {40.0f * static_cast<float>(i), 0, 0}, 36, 36,
                  "StarOff")
            ->SetDepth(1);
        engine::ui::UISprite* star =
            W::Sprite(stars, name.c_str(), {40.0f * static_cast<float>(i), 0, 0}, 36, 36, "StarOn");
        star->SetDepth(2);
        row->_activeStarsSprites.emplace_back(star);
    }
    // The chest, gold and gem panels all sit at the origin of this parent, which is why Fill has
    // to keep the others hidden.
    engine::GameObject* rewards = W::Child(go, "Reward", {250, -30, 0});
    engine::GameObject* chest = W::Child(rewards, "Chest", {0, 0, 0});
    row->_rewardChestSprite = W::Sprite(chest, "Icon", {0, 0, 0}, 110, 82, "");
    row->_rewardChestSprite->SetDepth(1);
    row->_rewChestPanelObj = chest;
    engine::GameObject* gold = W::Child(rewards, "Gold", {0, 0, 0});
    W::Sprite(gold, "Icon", {-50, 0, 0}, 50, 50, "IconContrabucks")->SetDepth(1);
    row->_rewardGoldLabel = W::Label(gold, "Value", {40, 0, 0}, 120, 30);
    row->_rewGoldPanelObj = gold;
    engine::GameObject* gems = W::Child(rewards, "Gems", {0, 0, 0});
    W::Sprite(gems, "Icon", {-50, 0, 0}, 50, 50, "IconGem")->SetDepth(1);
    row->_rewardGemsLabel = W::Label(gems, "Value", {40, 0, 0}, 120, 30);
    row->_rewGemsPanelObj = gems;
    row->_takeRewardBtn = W::Button(go, "BtnGet", {560, 0, 0}, 240, 90, "BtnGreen", row,
                                    &AchievementTabItem::OnGetRewardBtnClicked);
    W::Caption(row->_takeRewardBtn.Get())->SetTerm("Achievements/btnGetReward");
    // Shares the button's position, so this text takes its place while the player's level is too
    // low. The params component must sit on the same object to supply the level number.
    engine::ui::UILocalize* locked =
        W::Term(go, "Locked", {560, 0, 0}, 260, 24, "Achievements/lblNeedLevel");
    row->_needLvlLocParams = locked->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    row->_lockedPanelObj = locked->gameObject();
    go->AddComponent<engine::ui::UIDragScrollView>();
    go->SetActive(false);
    return go;
}

}  // namespace

// Builds the tab's header under the tab bar and its content under a separate parent, so the
// content can be hidden while the header stays visible.
AchievementsTab* BuildAchievementsTab(engine::GameObject* tabBar,
                                      engine::GameObject* contentParent) {
    engine::ui::UISprite* back =
        W::Sprite(tabBar, "TabAchievements", {0, 0, 0}, 360, 80, "TabInactive");
    engine::GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* tab = go->AddComponent<AchievementsTab>();
    tab->_inactiveSprite = back;
    tab->_activeSprite = W::Sprite(go, "Active", {0, 0, 0}, 360, 80, "TabActive");
    tab->_activeSprite->SetDepth(1);
    engine::ui::UILabel* caption = nullptr;
    auto* button = go->AddComponent<engine::ui::UIButton>();
    // Caption also returns the label through its second argument, so caption is null until this
    // call and can be stored only after it.
    tab->_textLocalize = W::Caption(button, &caption);
    tab->_textLocalize->SetTerm("Achievements/tabAchievements");
    tab->_textLabel = caption;

    engine::GameObject* content = W::Child(contentParent, "ContentAchievements", {0, 0, 0});
    engine::ui::UILocalize* total =
        W::Term(content, "Total", {-500, 380, 0}, 600, 30, "Achievements/lblTotalProgress");
    tab->_totalProgressLocParams =
        total->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    // Gives both totals a value at once, so the text has numbers before the first Fill replaces
    // them.
    tab->_totalProgressLocParams->SetParameterValue("value1", "0", false);
    tab->_totalProgressLocParams->SetParameterValue("value2", "0", false);
    engine::ui::UIButton* platform =
        W::Button(content, "BtnPlatform", {600, 380, 0}, 120, 90, "BtnGreyMood", tab,
                  &AchievementsTab::OnGooglePlayBtnClicked);
    tab->_socialPlatformIconSprite =
        W::Sprite(platform->gameObject(), "Icon", {0, 0, 0}, 64, 64, "");
    // The icon gets its own atlas here; its sprite name is set later by SetPlatformIcon.
    tab->_socialPlatformIconSprite->SetAtlas(IconAtlas());
    tab->_socialPlatformIconSprite->SetDepth(2);

    engine::GameObject* scroll = W::Child(content, "Scroll", {0, -40, 0});
    tab->_scrollPanel = scroll->AddComponent<engine::ui::UIPanel>();
    tab->_scrollPanel->SetDepth(1);
    tab->_scrollPanel->SetClipping(engine::ui::UIPanel::Clipping::SoftClip);
    // The region is 1440 wide, which leaves room for the 1400 wide rows, and 720 high, enough for
    // four cells of 180.
    tab->_scrollPanel->SetBaseClipRegion({0.0f, 0.0f, 1440.0f, 720.0f});
    tab->_scrollView = scroll->AddComponent<engine::ui::UIScrollView>();
    tab->_scrollView->movement = engine::ui::UIScrollView::Movement::Vertical;
    // With the region centred on the scroll object its top edge is at 360. Half a cell of 90 below
    // that is 270, so the first row begins at the top. A change of cell or region height needs
    // this offset changed as well.
    engine::GameObject* gridGo = W::Child(scroll, "Grid", {0, 270, 0});
    tab->_grid = gridGo->AddComponent<engine::ui::UIGrid>();
    tab->_grid->arrangement = engine::ui::UIGrid::Arrangement::Vertical;
    // Rows are 170 high, so a cell of 180 leaves a gap of 10 between them.
    tab->_grid->cellHeight = 180.0f;
    BuildRow(gridGo);

    // The content starts hidden and unfilled; Fill runs from OnContentEnabled when the tab is
    // first opened.
    content->SetActive(false);
    tab->SetContent(content);
    // Comes last, once the sprites, the caption and the content it may switch are assigned.
    tab->SetView(false);
    return tab;
}

}  // namespace GameUI::PlayerInfo
