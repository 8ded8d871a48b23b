#pragma once
// Three small groups of views: the premium panel (whether the player has
// premium, its time left as a clock, the rewards of a battle without and
// with premium, and extending premium with in-game currency), the reclaim
// panel (one set pack the player can buy now, drawn when it wakes), and the
// star rows that rate a weapon's damage, fire rate, accuracy and range.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

class BankSetPack;

namespace engine::ui {
class UIGrid;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UISprite;
class UITexture;
class UIWidget;
}  // namespace engine::ui

// [SECTION] Premium

class PremiumStateController final : public engine::Component {
public:
    PremiumStateController() = default;
    PremiumStateController(const PremiumStateController&) = default;

    engine::Ref<engine::ui::UIWidget> _premiumWidget;
    engine::Ref<engine::ui::UIWidget> _nonPremiumWidget;
    engine::Ref<engine::GameObject> _nonPremiumState;
    engine::Ref<engine::GameObject> _premiumState;
    std::vector<engine::Ref<engine::ui::UILabel>> _noPremExpLabels;
    std::vector<engine::Ref<engine::ui::UILabel>> _noPremiumMoneyLabels;
    std::vector<engine::Ref<engine::ui::UILabel>> _premExpLabels;
    std::vector<engine::Ref<engine::ui::UILabel>> _premMoneyLabels;
    float inactiveAlpha = 0.5f;

    void ChangePremiumState(bool havePremium);
    void SetData(int32_t money, int32_t premiumMoney, int32_t exp, int32_t premiumExp);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class PremiumPanel final : public engine::Component {
public:
    PremiumPanel() = default;
    // A copy starts unsubscribed.
    PremiumPanel(const PremiumPanel& other);

    engine::Ref<PremiumStateController> _stateController;
    engine::Ref<engine::ui::UILabel> _premiumTimerWidgetLabel;
    engine::Ref<engine::ui::UILocalize> _premiumTimeLabel;
    engine::Ref<engine::ui::UILocalizeParams> _premiumLocalizationParamManager;

    void SetData(int32_t money, int32_t premiumMoney, int32_t exp, int32_t premiumExp);
    // The extend button.
    void OnPremiumExtend();
    // Hours in full (30 h show as 30), minutes and seconds: "25:01:01".
    void RedrawClock();

protected:
    void Start() override;
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void ChangePremiumState(bool havePremium);
    engine::Subscriptions _events;
};

// [SECTION] Reclaim

namespace GameUI {

class ReclaimPanel final : public engine::Component {
public:
    ReclaimPanel() = default;
    ReclaimPanel(const ReclaimPanel&) = default;

    engine::Ref<engine::ui::UITexture> _icon;
    engine::Ref<engine::ui::UISprite> _priceIcon;
    engine::Ref<engine::ui::UILabel> _priceLabel;
    engine::Ref<engine::ui::UILocalize> _nameLoc;
    engine::Ref<engine::ui::UILabel> _discountLabel;
    engine::Ref<engine::GameObject> _discountBack;

    // The pack shown, none while no pack qualified.
    const std::shared_ptr<BankSetPack>& Pack() const { return _pack; }

protected:
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Show(const std::shared_ptr<BankSetPack>& pack);
    std::shared_ptr<BankSetPack> _pack;
};

// [SECTION] Stars

namespace Old {

class WeaponStarRate final : public engine::Component {
public:
    WeaponStarRate() = default;
    WeaponStarRate(const WeaponStarRate&) = default;

    engine::Ref<engine::ui::UISprite> _activeStar;
    engine::Ref<engine::ui::UISprite> _unactiveStar;

    void SetStar(bool lit);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class WeaponsStarsPanel final : public engine::Component {
public:
    WeaponsStarsPanel() = default;
    WeaponsStarsPanel(const WeaponsStarsPanel&) = default;

    std::vector<engine::Ref<WeaponStarRate>> _rates;
    engine::Ref<engine::ui::UILabel> _rateType;

    // 0 hides the row; otherwise star i is lit while i < value.
    void SetStars(float value);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class WeaponStarsTable final : public engine::Component {
public:
    WeaponStarsTable() = default;
    WeaponStarsTable(const WeaponStarsTable&) = default;

    engine::Ref<WeaponsStarsPanel> _damagePanel;
    engine::Ref<WeaponsStarsPanel> _fireratePanel;
    engine::Ref<WeaponsStarsPanel> _accuracyPanel;
    engine::Ref<WeaponsStarsPanel> _rangePanel;
    engine::Ref<engine::ui::UIGrid> _grid;

    void SetWeaponRate(float damage, float fireRate, float accuracy, float range);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// A table of four rows of five stars under `parent`.
WeaponStarsTable* BuildWeaponStarsTable(engine::GameObject* parent, const char* name, float x,
                                        float y);

}  // namespace Old

// The premium panel (clock, the two columns, extend) and the reclaim panel
// of the home screen, at their places under `parent`.
PremiumPanel* BuildPremiumPanel(engine::GameObject* parent, float x, float y);
ReclaimPanel* BuildReclaimPanel(engine::GameObject* parent, float x, float y);

}  // namespace GameUI
