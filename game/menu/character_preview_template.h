#pragma once
// The menu's 3D soldier and its drag area: the previewer object at the
// scene's top level and the rotator's touch area under the UI root.

namespace engine {
class GameObject;
}

class MainMenuCharacterPreviewer;

namespace GameUI {

MainMenuCharacterPreviewer* BuildCharacterPreview(engine::GameObject* uiRoot);

}  // namespace GameUI
