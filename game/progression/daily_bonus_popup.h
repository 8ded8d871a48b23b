#pragma once
// The popup that hands out the pending daily bonuses: the five days of the
// series, the current one with the event's amount and the others with the
// fixed amounts, a take button and a button that doubles the bonus for a
// rewarded video. It walks the bonuses that were pending when it opened,
// queues each one's confirmation in turn, and closes after the last.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/foundation/ads_type.h"
#include "game/ui/popup_info.h"

class GameDailyBonusEvent;

namespace engine::ui {
class UIButton;
class UIGrid;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UISprite;
}  // namespace engine::ui

namespace GameUI {

// One day of the series.
class DailyBonusPanel : public engine::Component {
public:
    static constexpr const char* GOLD_TYPE = "gold";
    static constexpr const char* GEMS_TYPE = "gems";
    static constexpr const char* GOLD_SPRITE_NAME = "Gold";
    static constexpr const char* GEMS_SPRITE_NAME = "Gems";

    DailyBonusPanel() = default;
    DailyBonusPanel(const DailyBonusPanel&) = default;

    engine::Ref<engine::ui::UISprite> _bonusIcon;
    glm::vec2 _largestIconSize{200.0f, 200.0f};
    engine::Ref<engine::ui::UILabel> _bonusLabel;
    engine::Ref<engine::ui::UILabel> _dayLabel;
    engine::Ref<engine::ui::UILocalizeParams> _dayLabelParams;
    engine::Ref<engine::ui::UILocalize> _nameLabel;
    engine::Ref<engine::GameObject> _passedStateObj;
    engine::Ref<engine::GameObject> _currentStateObj;
    engine::Ref<engine::GameObject> _nextStateObj;
    glm::vec4 _passedDayLabelColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 _currentDayLabelColor{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec4 _nextDayLabelColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 _goldValueColor{1.0f, 0.92f, 0.016f, 1.0f};
    glm::vec4 _gemsValueColor{0.0f, 1.0f, 0.0f, 1.0f};
    std::array<std::string, 5> _fixedPrices{"100", "150", "250", "500", "15"};
    std::array<std::string, 5> _fixedKinds{"gold", "gold", "gold", "gold", "gems"};

    // The current day with the event's bonus: gold when it is not 0, else gems.
    void UpdateData(int32_t currentDay, int32_t gold, int32_t gems);
    // Any other day with its fixed bonus; indexes count from 0.
    void ShowHardcodeData(int32_t dayIndex, int32_t currentDayIndex);
    void SetState(bool passed, bool current);
    void SetValueLabel(int32_t value, const glm::vec4& color);

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    void ShowBonus(int32_t day, bool gold, int32_t value);
};

class DailyBonusPopup : public PopupInfo {
public:
    DailyBonusPopup() = default;
    // A copy starts without bonuses.
    DailyBonusPopup(const DailyBonusPopup& other);

    std::vector<engine::Ref<DailyBonusPanel>> _bonusPanels;
    engine::Ref<engine::GameObject> adsButton;
    engine::Ref<engine::GameObject> takeButton;

    void GetButtonClicked();
    void GetDoubleButtonClicked();
    // Confirms the shown bonus, doubled when `result`, and moves on.
    void OnShowAds(Torva::ADS::ADSType type, bool result);
    void UpdateBonusInfo();
    void UpdateInfo();
    void HideDailyBonusPopup();

    const std::shared_ptr<GameDailyBonusEvent>& CurrentBonus() const { return _currentBonus; }
    engine::ui::UIButton* AdsUIButton() const;

    static void RegisterTemplate();

protected:
    void Start() override;
    void LateUpdate() override;
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void ConfirmAndMoveOn(bool doubled);

    engine::Ref<engine::ui::UIButton> adsUIButton;
    engine::Ref<engine::ui::UIGrid> grid;
    std::shared_ptr<GameDailyBonusEvent> _currentBonus;
    int32_t _currentBonusItem = 0;
    // The bonuses pending when the popup opened: confirmations that finish
    // meanwhile take theirs off the pending list, which must not shift the
    // walk.
    std::vector<std::shared_ptr<GameDailyBonusEvent>> _bonuses;
    bool _walkStarted = false;
};

}  // namespace GameUI
