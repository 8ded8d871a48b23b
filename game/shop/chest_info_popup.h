#pragma once
// The chest info popup shows a chest kind's picture, name, description,
// reward count and possible drops, and offers the one action that fits the
// chest: buy, unlock, force unlock, open, watch a video, or only OK for a
// kind shown for information. It closes with a result string that
// ChestInfoPopupCtrl turns into the action.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/shop/chest.h"
#include "game/ui/popup_info.h"

namespace engine::ui {
class UIButton;
class UIGrid;
class UILabel;
class UILocalize;
class UIScrollView;
class UISprite;
class UITexture;
}  // namespace engine::ui

namespace GameUI {

namespace Additional {
class PriceView;
}
class ChestSlotViewBase;

// One possible drop.
class ChestInfoPopupDropItem : public engine::Component {
public:
    ChestInfoPopupDropItem() = default;
    ChestInfoPopupDropItem(const ChestInfoPopupDropItem&) = default;

    std::string _legendarySpriteName = "SliderYellowBg";
    std::string _rareSpriteName = "WeaponRareNameBg";
    glm::vec4 _commonColor{1.0f};
    glm::vec4 _rareColor{1.0f};
    glm::vec4 _legendaryColor{1.0f};
    engine::Ref<engine::ui::UITexture> _tex;
    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    engine::Ref<engine::ui::UISprite> _nameBgSprite;

    void Fill(const ChestInfoParser::ParsedItem& item);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class ChestInfoPopup : public PopupInfo {
public:
    static constexpr const char* ON_UNLOCK_BTN_CLICKED = "ON_UNLOCK_BTN_CLICKED";
    static constexpr const char* ON_OPEN_BTN_CLICKED = "ON_OPEN_BTN_CLICKED";
    static constexpr const char* ON_FORCE_UNLOCK_BTN_CLICKED = "ON_FORCE_UNLOCK_BTN_CLICKED";
    static constexpr const char* ON_BUY_BTN_CLICKED = "ON_BUY_BTN_CLICKED";

    ChestInfoPopup() = default;
    // A copy starts without a chest.
    ChestInfoPopup(const ChestInfoPopup& other);

    engine::Ref<engine::ui::UILocalize> _titleLocLabel;
    engine::Ref<engine::ui::UILocalize> _descLocLabel;
    engine::Ref<engine::ui::UISprite> _chestSprite;
    engine::Ref<engine::ui::UIGrid> _grid;
    engine::Ref<engine::ui::UIScrollView> _scrollView;
    engine::Ref<engine::GameObject> _unlockBtnObj;
    engine::Ref<engine::GameObject> _openBtnObj;
    engine::Ref<engine::GameObject> _forceUnlockBtnObj;
    engine::Ref<engine::GameObject> _buyBtnObj;
    engine::Ref<engine::GameObject> _okBtnObj;
    engine::Ref<Additional::PriceView> _buyBtnPriceData;
    engine::Ref<Additional::PriceView> _prevBuyPriceData;
    engine::Ref<engine::ui::UIButton> _watchVideoBtn;
    engine::Ref<engine::ui::UILabel> _forceUnlockPriceLabel;
    engine::Ref<engine::ui::UILocalize> _rewardCountLocLabel;

    void Fill(const std::shared_ptr<Chest>& chest, bool canBeBought);
    void Fill(const std::string& spriteName, const std::string& titleTerm,
              const std::string& descTerm, const std::string& rewardCountTerm,
              const std::string& possibleDropTerm, const std::shared_ptr<Chest>& chest,
              bool canBeBought);
    // The information form of a kind, without a chest.
    void FakeFill(Chest::ChestType type);
    void SetChestState(const std::shared_ptr<Chest>& chest, bool canBeBought);
    void UpdateForceUnlockPrice();

    void OnCancelBtnClicked();
    void OnUnlockBtnClicked();
    void OnOpenBtnClicked();
    void OnForceUnlockBtnClicked();
    void OnBuyBtnClicked();
    // The video chest's button: the open road of the video slot.
    void OnWatchVideoBtnClicked();

    const std::shared_ptr<Chest>& CurrentChest() const { return _chest; }

    static void RegisterTemplate();

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void CloseWith(const char* result);

    std::shared_ptr<Chest> _chest;
    ChestInfoParser _infoParser;
};

// Opens the info popup and turns its closing result into the action.
class ChestInfoPopupCtrl {
public:
    // Information only; the handler gets the kind whatever closed the popup.
    void Show(Chest::ChestType type, std::function<void(Chest::ChestType)> onClose);
    // The shop form; the handler gets the chest when the player buys.
    void Show(const std::shared_ptr<Chest>& chest,
              std::function<void(std::shared_ptr<Chest>)> onBuy);
    // The slot form for the view of the chest's slot among a container's views.
    void Show(const std::shared_ptr<Chest>& chest,
              const std::vector<engine::Ref<ChestSlotViewBase>>& slotViews);
    // The slot form: unlock, force unlock and open go to the slot view.
    void Show(const std::shared_ptr<Chest>& chest, ChestSlotViewBase* slotView);
};

}  // namespace GameUI
