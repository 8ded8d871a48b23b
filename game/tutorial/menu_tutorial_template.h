#pragma once
// The menu tutorial on the menu scene: its controller with the overlay's
// template and the table of the menu objects the steps point at, and the
// hand-over that starts it once the menu has loaded after the battle
// tutorial.

namespace engine {
class GameObject;
}

namespace GameUI {
class HomeWindow;
class MainMenuHead;
class WeaponsWindow;
namespace Wears {
class WearsWindow;
}
}  // namespace GameUI

namespace MenuTutorial {

class MenuTutorialController;

// Under the menu's UI root, after its windows are built.
MenuTutorialController* BuildMenuTutorial(engine::GameObject* menuRoot, GameUI::HomeWindow* home,
                                          GameUI::MainMenuHead* head,
                                          GameUI::WeaponsWindow* weapons,
                                          GameUI::Wears::WearsWindow* wears);

// The battle tutorial's hand-over on the loaded menu: counts the tutorial
// contract, then starts the menu tutorial. False when the settings' replay
// turned the hand-over off, or (reported) when the menu has no controller.
bool StartAfterBattleTutorial();

}  // namespace MenuTutorial
