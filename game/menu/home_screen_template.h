#pragma once
// The templates of the home screen, built from UI widgets: the head bar and
// the home window with its buttons, badges and level-gated buttons. The
// menu scene builds them under its UI root and hands them to its window
// manager.

namespace engine {
class GameObject;
}

namespace GameUI {

class HomeWindow;
class MainMenuHead;

MainMenuHead* BuildMainMenuHead(engine::GameObject* parent);
// Built inactive under `parent`, of window type Home.
HomeWindow* BuildHomeWindow(engine::GameObject* parent);

}  // namespace GameUI
