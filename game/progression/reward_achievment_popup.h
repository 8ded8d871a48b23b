#pragma once
// The popup that hands out the rewards of the achievement levels completed
// in the last battle: one icon per level (tap one for its hover), the
// rewards summed by kind (soft currency, hard currency, one entry per chest
// type) and an OK button that claims every level and closes once each
// claim has its outcome, granted or not. Levels refused stay claimable in
// the achievements tab.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/progression/achievement.h"
#include "game/shop/chest.h"
#include "game/ui/popup_info.h"
#include "game/ui/ui_hover.h"

namespace engine::ui {
class UIAtlas;
class UIButton;
class UIGrid;
class UILabel;
class UILocalize;
class UIScrollView;
class UISprite;
class UITable;
class UITexture;
}  // namespace engine::ui

namespace GameUI {

// The hover of an icon: the level's name, description and reward.
class RewardAchievmentPopupHover : public UIHover {
public:
    RewardAchievmentPopupHover() = default;
    RewardAchievmentPopupHover(const RewardAchievmentPopupHover&) = default;

    engine::Ref<engine::ui::UILocalize> _achievNameLocalize;
    engine::Ref<engine::ui::UILocalize> _achievDescLocalize;
    engine::Ref<engine::ui::UILabel> _achievRewardValueLabel;
    engine::Ref<engine::ui::UISprite> _rewardIcon;
    glm::vec2 _maxRewardIconSize{50.0f, 50.0f};

    void Fill(const std::string& spriteName, const std::string& nameTerm,
              const std::string& descTerm, int32_t rewardItemsCount);
    // Moves the hover over a world x, keeping its height and depth.
    void SetWorldXPosition(float x);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// One icon of the grid; all icons of a popup share its hover.
class RewardAchievmentPopupItem : public UIHoverController {
public:
    RewardAchievmentPopupItem() = default;
    // A copy shows no level until filled.
    RewardAchievmentPopupItem(const RewardAchievmentPopupItem& other)
        : UIHoverController(other), _texture(other._texture) {}

    engine::Ref<engine::ui::UITexture> _texture;
    engine::Ref<RewardAchievmentPopupHover> _achievHover;

    void Fill(std::shared_ptr<Achievement> achievement);
    void SetAsLast();
    const std::shared_ptr<Achievement>& Level() const { return _achievement; }

    // The clicks the controller passes on: the item's own object shows the
    // hover; anything but another icon of the popup hides it.
    void ShowHover(engine::GameObject* clicked) override;
    void HideHover(engine::GameObject* clicked) override;

protected:
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::shared_ptr<Achievement> _achievement;
};

// One summed reward of the rewards table.
class RewardAchievmentPopupRItem : public engine::Component {
public:
    RewardAchievmentPopupRItem() = default;
    RewardAchievmentPopupRItem(const RewardAchievmentPopupRItem&) = default;

    engine::Ref<engine::ui::UILabel> _valueLabel;
    engine::Ref<engine::ui::UISprite> _sprite;
    engine::Ref<engine::GameObject> _plusLabelGO;  // may be absent
    glm::vec2 _maxSpriteSize{86.0f, 86.0f};

    void Fill(int32_t value, std::shared_ptr<const engine::ui::UIAtlas> atlas,
              const std::string& spriteName, const glm::vec4& color);
    void SetPlusLabelState(bool state);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class RewardAchievmentPopup : public PopupInfo {
public:
    static constexpr const char* COINS_SPRITE = "IconContrabucks";
    static constexpr const char* GEMS_SPRITE = "IconGem";

    struct RewardViewData {
        int32_t value = 0;  // summed amount, or the chest type of a chest group
        int32_t count = 0;  // the number shown
        std::string spriteName;
        glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
        Achievement::RewardType rewardType = Achievement::RewardType::NONE;
        Chest::ChestType chestType = Chest::ChestType::NONE;
    };

    RewardAchievmentPopup() = default;
    // A copy starts without levels and without a claim.
    RewardAchievmentPopup(const RewardAchievmentPopup& other);

    engine::Ref<engine::ui::UIGrid> _grid;
    engine::Ref<engine::ui::UIScrollView> _scrollView;
    engine::Ref<engine::ui::UITable> _rewardsTable;
    engine::Ref<engine::Transform> _rewardPanelTitleLabelTr;
    int32_t _visibleItemsCount = 3;
    engine::Ref<engine::ui::UIButton> _okBtn;
    std::shared_ptr<const engine::ui::UIAtlas> _chestsAtlas;
    std::shared_ptr<const engine::ui::UIAtlas> _mainAtlas;
    glm::vec4 _coinsTextColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 _gemsTextColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 _chestTextColor{1.0f, 1.0f, 1.0f, 1.0f};

    void Fill(std::vector<std::shared_ptr<Achievement>> achievements);
    void OnOKBtnClicked();

    // The rewards of `achievements` summed by kind, soft currency first,
    // then hard currency, then one group per chest type.
    std::vector<RewardViewData> SumRewards(
        const std::vector<std::shared_ptr<Achievement>>& achievements) const;

    const std::vector<std::shared_ptr<Achievement>>& Achievements() const { return _achievements; }
    bool IsClaiming() const { return static_cast<bool>(_takeRewardCoroutine); }

    // The icons' clipping panel goes just above the layer's panel.
    void OnParentPanelSet() override;

    static void RegisterTemplate();

protected:
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Task TakeRewards();
    void FillRewards();

    std::vector<std::shared_ptr<Achievement>> _achievements;
    engine::Task _takeRewardCoroutine;
};

}  // namespace GameUI
