#pragma once
// How the equipment windows open other menu windows (the shop through its own
// entry, GameUI::OpenShop).

#include <functional>

#include "game/ui/window_type.h"

namespace GameUI {

class WindowBase;

// The faded switch to a window of the menu, the current one kept on the back
// stack; null (with a warning) when the menu has no window of that kind.
WindowBase* ShowMenuWindow(WindowType type, std::function<void(WindowBase*)> onShown = {});

}  // namespace GameUI
