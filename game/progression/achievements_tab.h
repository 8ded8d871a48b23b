#pragma once
// The achievements tab of the player info window: one row per achievement
// (the level the model chooses to show) with its progress, reward, stars
// and claim button, the count of completed achievements, and a button that
// opens the platform's own achievements view. The tab fills each time its
// content is shown; a claim refills only its own row.
//
//   auto* tab = GameUI::PlayerInfo::BuildAchievementsTab(tabBar, contentParent);
//   tab->_onAchievementRewardTaken = [this] { UpdateBadge(); };

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/progression/achievement.h"
#include "game/ui/tab_view.h"

namespace engine::ui {
class UIButton;
class UIGrid;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UIPanel;
class UIScrollView;
class UISlider;
class UISprite;
class UITexture;
}  // namespace engine::ui

namespace GameUI::PlayerInfo {

class AchievementTabItem : public engine::Component {
public:
    using Callback = std::function<void(AchievementTabItem*)>;

    AchievementTabItem() = default;
    // A copy shows no level and has no callback until filled.
    AchievementTabItem(const AchievementTabItem& other);

    engine::Ref<engine::ui::UITexture> _texture;
    engine::Ref<engine::ui::UILocalize> _nameLabelLoc;
    engine::Ref<engine::ui::UILocalize> _descLabeLoc;
    engine::Ref<engine::ui::UISlider> _progressBar;
    engine::Ref<engine::ui::UILabel> _progressBarTextValue;
    std::vector<engine::Ref<engine::ui::UISprite>> _activeStarsSprites;
    engine::Ref<engine::ui::UIButton> _takeRewardBtn;
    engine::Ref<engine::GameObject> _lockedPanelObj;
    engine::Ref<engine::ui::UILocalizeParams> _needLvlLocParams;
    engine::Ref<engine::GameObject> _rewChestPanelObj;
    engine::Ref<engine::GameObject> _rewGoldPanelObj;
    engine::Ref<engine::GameObject> _rewGemsPanelObj;
    engine::Ref<engine::ui::UISprite> _rewardChestSprite;
    engine::Ref<engine::ui::UILabel> _rewardGoldLabel;
    engine::Ref<engine::ui::UILabel> _rewardGemsLabel;

    // The level shown (none before the first fill or once the model that
    // held it was loaded again).
    ::Achievement* Achievement() const { return _achievement.get(); }

    // A level of the achievements model.
    void Fill(::Achievement* achievement);
    void InitCallbacks(Callback onGetRewardBtnClicked);
    void OnGetRewardBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    // Kept alive with the model's own handle: a reload of the base list
    // must not leave the row pointing at a freed level.
    std::shared_ptr<::Achievement> _achievement;
    Callback _onGetRewardBtnClicked;
};

class AchievementsTab : public TabView {
public:
    static constexpr const char* PLATFORM_ICON_SPRITE = "IconGoogleActive";

    AchievementsTab() = default;
    // A copy has no reward callback.
    AchievementsTab(const AchievementsTab& other);

    engine::Ref<engine::ui::UIGrid> _grid;
    engine::Ref<engine::ui::UISprite> _socialPlatformIconSprite;
    engine::Ref<engine::ui::UIPanel> _scrollPanel;
    engine::Ref<engine::ui::UIScrollView> _scrollView;
    engine::Ref<engine::ui::UILocalizeParams> _totalProgressLocParams;
    std::function<void()> _onAchievementRewardTaken;

    void InitCallbacks(std::function<void()> onAchievementRewardTaken);
    void Fill();
    void OnGooglePlayBtnClicked();
    void OnGetAchievementRewardBtnClicked(AchievementTabItem* row);

protected:
    void Awake() override;
    void Start() override;
    void OnContentEnabled() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void SetPlatformIcon();
};

// The tab's button under `tabBar` and its content under `contentParent`
// (hidden until the tab is switched on).
AchievementsTab* BuildAchievementsTab(engine::GameObject* tabBar,
                                      engine::GameObject* contentParent);

}  // namespace GameUI::PlayerInfo
