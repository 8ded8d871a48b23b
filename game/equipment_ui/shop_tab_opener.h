#pragma once
// How the equipment windows open other menu windows, and the shop: the shop
// window through the window manager (the current window kept on the back
// stack), switched to its chest or packs tab once it shows. The tab is
// found by its class name, so this needs nothing of the shop window's code.

#include <functional>

#include "game/ui/window_type.h"

namespace GameUI {

class WindowBase;

// The faded switch to a window of the menu, the current one kept on the back
// stack; null (with a warning) when the menu has no window of that kind.
WindowBase* ShowMenuWindow(WindowType type, std::function<void(WindowBase*)> onShown = {});

enum class ShopTab { ChestTab, PacksTab };

const char* ShopTabName(ShopTab tab);
// False (with a warning) when the menu has no shop window.
bool OpenShopTab(ShopTab tab);

}  // namespace GameUI
