#pragma once
// The templates of the stock popups, built from UI widgets and registered
// as prefabs at "Gui/Prefabs/Popups/" + the popup kind's name. Registration
// is class-level state that a fresh start clears, so the popup manager calls
// this when it wakes; a path that already has a prefab keeps it, so a game
// or test template registered earlier wins.
//
// Every template's root is built inactive: nothing in it wakes before the
// manager has queued the popup.

#include "game/ui/popup_type.h"

namespace engine {
class GameObject;
}

namespace GameUI {

void RegisterStockPopupTemplates();
// Registers a popup template at its kind's prefab path unless one is there.
void RegisterPopupTemplate(PopupType type, engine::GameObject* (*builder)());

}  // namespace GameUI
