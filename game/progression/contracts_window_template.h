#pragma once
// The contracts window's template and its replacement popup's, built from
// UI widgets. The menu builds the window under its window root and hands it
// to its window manager; the popup's template is registered where the popup
// manager looks a kind up.

namespace engine {
class GameObject;
}

namespace GameUI {

class ContractsWindow;

// Built inactive under `parent`, of window type Contracts.
ContractsWindow* BuildContractsWindow(engine::GameObject* parent);
// Registers "Gui/Prefabs/Popups/ContractReplacementPopup" once.
void RegisterContractReplacementPopup();

}  // namespace GameUI
