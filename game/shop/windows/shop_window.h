#pragma once
// The shop window (window kind Shop): the chest tab and the bank's gems,
// gold, packs and premium tabs, with the player's premium time above them.
// Other screens open it on a tab through OpenShop:
//
//   GameUI::OpenShop(GameUI::ShopTab::Chests);  // "find" a blueprint
//   GameUI::OpenShop(GameUI::ShopTab::Packs);   // "stock"
//   GameUI::OpenShop(GameUI::ShopTab::Gold);    // not enough gold

#include <cstdint>
#include <string_view>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/ui/tabs_window_base.h"

namespace GameUI {

namespace Additional {
class TimerPanel;
}
namespace ShopTabs {
class BaseShopTab;
}

enum class ShopTab : int32_t { Chests = 0, Gems = 1, Gold = 2, Packs = 3, Premium = 4 };
std::string_view ShopTabName(ShopTab tab);

// The faded switch to the shop (the current window kept on the back stack),
// then its tab; an open shop only switches its tab. False when the menu has
// no shop window.
bool OpenShop(ShopTab tab);

class ShopWindow final : public TabsWindowBase {
public:
    ShopWindow() = default;
    ShopWindow(const ShopWindow& other);

    engine::Ref<Additional::TimerPanel> _premTimerPanel;
    engine::Ref<engine::GameObject> _premDisabledLocLabelObj;

    ShopTabs::BaseShopTab* ShowShopTab(ShopTab tab);
    ShopTabs::BaseShopTab* GetShopTab(ShopTab tab);
    void UpdatePremiumState();

    // The popups the shop's screens open, and the slot by which the
    // not-enough-currency prompt reaches the shop. The program's set-up
    // calls it.
    static void Install();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Subscription _premiumBought;
};

// Built inactive under `parent`, with its tabs; registers the shop's popups.
ShopWindow* BuildShopWindow(engine::GameObject* parent);

}  // namespace GameUI
