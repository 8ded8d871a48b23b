/*
 * Assembles the small widget groups that shop templates repeat, and shows an item's rarity on its
 * name label and background. The builders put a view component on a game object, create the labels
 * and sprites below it and assign them to the view's fields, so the caller gets a view that is
 * already wired. Both price builders end in the same helper and differ in which object carries the
 * view. The rarity functions write straight to the widget they are given and keep no state.
 */
#include "game/shop/windows/shop_widgets.h"

#include <glm/vec4.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "game/profile/kx_item.h"
#include "game/profile/timer_panel.h"
#include "game/shop/price_view.h"
#include "game/ui/template_widgets.h"

namespace GameUI {

namespace W = TemplateWidgets;

namespace {

Additional::PriceView* PriceParts(engine::GameObject* go, engine::ui::UIButton* button) {
    auto* view = go->AddComponent<Additional::PriceView>();
    view->_btn = button;
    view->_currencySprite = W::Sprite(go, "Icon", {-50, 0, 0}, 40, 40, "IconContrabucks");
    view->_currencySprite->SetDepth(3);
    view->_priceLabel = W::Label(go, "Value", {30, 0, 0}, 120, 28);
    view->_priceLabel->SetDepth(3);
    return view;
}

}  // namespace

Additional::PriceView* ShopWidgets::PriceOnButton(engine::ui::UIButton* button) {
    return PriceParts(button->gameObject(), button);
}

// Without a button the view's _btn stays null and the price stands alone.
Additional::PriceView* ShopWidgets::Price(engine::GameObject* parent, const char* name,
                                          glm::vec3 at, engine::ui::UIButton* button) {
    return PriceParts(W::Child(parent, name, at), button);
}

// Accepts null, and compares with the object's own flag first so that repeated refreshes cause no
// needless SetActive calls.
void ShopWidgets::SetActiveIfDiffers(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

Additional::DiscountOrHitView* ShopWidgets::Badge(engine::GameObject* parent, glm::vec3 at) {
    engine::GameObject* go = W::Child(parent, "Badge", at);
    auto* badge = go->AddComponent<Additional::DiscountOrHitView>();
    // The hit and discount captions share one position, so showing both at once would overlap
    // them.
    badge->_hitLabelObj = W::Term(go, "Hit", {0, 0, 0}, 120, 24, "Gui/lblHit")->gameObject();
    badge->_discountPrecentLabel = W::Label(go, "Discount", {0, 0, 0}, 120, 24);
    go->SetActive(false);
    return badge;
}

Additional::TimerPanel* ShopWidgets::Timer(engine::GameObject* parent, const char* name,
                                           glm::vec3 at) {
    // Label, timer and parameters sit on one object, so deactivating the timer's object hides its
    // text too; ShopWindow::UpdatePremiumState relies on this.
    engine::ui::UILocalize* label = W::Term(parent, name, at, 300, 24, "");
    auto* timer = label->gameObject()->AddComponent<Additional::TimerPanel>();
    timer->_timerLocLabel = label;
    timer->_timerParams = label->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    return timer;
}

namespace {

const glm::vec4 kCommon{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kRare{0.25f, 0.55f, 1.0f, 1.0f};
const glm::vec4 kLegendary{1.0f, 0.76f, 0.2f, 1.0f};

}  // namespace

void ItemNameLook::SetNameLabelColor(engine::ui::UILabel* label, const KXItem* item) {
    if (!label)
        return;
    // A null item counts as Common, which gives the white name.
    const ItemRarityType rarity = item ? item->RarityType() : ItemRarityType::Common;
    label->SetColor(rarity == ItemRarityType::Legendary ? kLegendary
                    : rarity == ItemRarityType::Rare    ? kRare
                                                        : kCommon);
}

void ItemNameLook::SetNameLabelBackgrounds(const KXItem* item, engine::ui::UISprite* sprite,
                                           bool menuAtlas) {
    if (!sprite)
        return;
    const ItemRarityType rarity = item ? item->RarityType() : ItemRarityType::Common;
    if (rarity == ItemRarityType::Legendary) {
        sprite->SetSpriteName(menuAtlas ? "WeaponLegendaryNameBg" : "BgBlueInactive");
        sprite->SetEnabled(true);
    } else if (rarity == ItemRarityType::Rare) {
        sprite->SetSpriteName(menuAtlas ? "WeaponRareNameBg" : "BgRedActive");
        sprite->SetEnabled(true);
    } else {
        // The sprite name is left as it was; the branches above set both name and enabled state,
        // so a reused sprite recovers.
        sprite->SetEnabled(false);
    }
}

}  // namespace GameUI
