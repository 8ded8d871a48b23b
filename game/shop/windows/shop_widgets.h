#pragma once
// Template parts the shop's windows and popups share: price widgets (on a
// buy button, whose look and presence follow the price, or on their own),
// the discount-or-hit badge, an offer countdown, and the name look of an
// item by its rarity.

#include <glm/vec3.hpp>

namespace engine {
class GameObject;
}
namespace engine::ui {
class UIButton;
class UILabel;
class UISprite;
}  // namespace engine::ui

class KXItem;

namespace GameUI {

namespace Additional {
class PriceView;
class DiscountOrHitView;
class TimerPanel;
}  // namespace Additional

namespace ShopWidgets {

// On the button's own object: hiding the price hides the button.
Additional::PriceView* PriceOnButton(engine::ui::UIButton* button);
// A child of its own; with a button, the price also sets the button's look.
Additional::PriceView* Price(engine::GameObject* parent, const char* name, glm::vec3 at,
                             engine::ui::UIButton* button = nullptr);
Additional::DiscountOrHitView* Badge(engine::GameObject* parent, glm::vec3 at);
Additional::TimerPanel* Timer(engine::GameObject* parent, const char* name, glm::vec3 at);

void SetActiveIfDiffers(engine::GameObject* go, bool active);

}  // namespace ShopWidgets

// The name colour and name background of an item by its rarity; common for
// none.
namespace ItemNameLook {

void SetNameLabelColor(engine::ui::UILabel* label, const KXItem* item);
// Legendary and rare items get their background (menu or battle atlas),
// anything else disables it.
void SetNameLabelBackgrounds(const KXItem* item, engine::ui::UISprite* sprite, bool menuAtlas);

}  // namespace ItemNameLook

}  // namespace GameUI
