#pragma once
// The set-pack popup of the packs tab: the pack's title, picture, discount,
// countdown, its entries and its price, or the level it needs. It only
// shows: it closes with a buy result, and the packs tab buys.

#include <memory>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/shop/bank_offers.h"
#include "game/ui/popup_info.h"

namespace engine::ui {
class UIGrid;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UISprite;
class UITexture;
}  // namespace engine::ui

namespace GameUI {

namespace Additional {
class PriceView;
class TimerPanel;
}  // namespace Additional
namespace Old {
class WeaponStarsTable;
}

// One entry of a pack: an item with its icon, or an amount of currency.
class BankSetsPopupScrollItem final : public engine::Component {
public:
    BankSetsPopupScrollItem() = default;
    BankSetsPopupScrollItem(const BankSetsPopupScrollItem&) = default;

    engine::Ref<engine::ui::UITexture> _tex;
    engine::Ref<engine::ui::UISprite> _sprite;
    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::ui::UILabel> _countLabel;
    engine::Ref<engine::ui::UISprite> _nameBackgroundSprite;
    engine::Ref<engine::ui::UISprite> _itemBackSprite;
    // A weapon's damage, fire rate, accuracy and range; hidden for the rest.
    engine::Ref<Old::WeaponStarsTable> _starsTable;
    glm::vec2 _maxSpriteSize{200.0f, 200.0f};

    void Fill(const BankSetPack::BankSetItem& entry);
    void SetupCountLabel(int32_t count);
    // The texture for an item, the sprite for currency.
    void SetViewType(bool texture);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class BankSetsPopup final : public PopupInfo {
public:
    static constexpr const char* BUY_BY_COINS = "BUY_BY_COINS";
    static constexpr const char* BUY_BY_GEMS = "BUY_BY_GEMS";

    BankSetsPopup() = default;
    BankSetsPopup(const BankSetsPopup&) = default;

    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    engine::Ref<engine::ui::UITexture> _iconTexture;
    engine::Ref<engine::GameObject> _discounts_Panel;
    engine::Ref<engine::ui::UILabel> _discount_1_Label;
    engine::Ref<engine::ui::UILabel> _discount_2_Label;
    engine::Ref<Additional::TimerPanel> _timerPanel;
    engine::Ref<Additional::PriceView> _buyBtnPriceView;
    engine::Ref<Additional::PriceView> _prevPriceView;
    engine::Ref<Additional::PriceView> _buyByGemsPriceView;
    engine::Ref<Additional::PriceView> _buyByGemsPrevPriceView;
    engine::Ref<engine::GameObject> _inactiveStateObj;
    engine::Ref<engine::ui::UILocalizeParams> _needLvlParams;
    engine::Ref<engine::ui::UIGrid> _grid;

    void Fill(const std::shared_ptr<BankSetPack>& pack);
    const std::shared_ptr<BankSetPack>& Pack() const { return _pack; }

    void OnBuyByCoinsBtnClicked();
    void OnBuyByGemsBtnClicked();
    void OnCloseBtnClicked();

    static void RegisterTemplate();

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::shared_ptr<BankSetPack> _pack;
};

}  // namespace GameUI
