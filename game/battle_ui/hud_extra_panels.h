#pragma once
// The HUD's reward medals, kill-streak banner, radar and objective-mode
// panels in the HUD template.

namespace engine {
class GameObject;
}

namespace GameUI {

class HUDController;

// Adds the panels under the HUD's root and gives them to its controller.
void BuildHudRewardAndModePanels(engine::GameObject* hud, HUDController* ctrl);
// The join and leave lines of the message table's template.
void BuildMessageTableLines(engine::GameObject* messageTable);

}  // namespace GameUI
