#pragma once
// The modes window and the battle settings window as the menu scene holds
// them: tab buttons, the mode items, the map and room grids, the start
// buttons and the toggles, each bound to its window's handlers.

namespace engine {
class GameObject;
}

namespace GameUI {

class ModesWindow;
class BattleSettingsWindow;

ModesWindow* BuildModesWindow(engine::GameObject* parent);
BattleSettingsWindow* BuildBattleSettingsWindow(engine::GameObject* parent);

}  // namespace GameUI
