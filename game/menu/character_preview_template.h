#pragma once
// The menu's 3D stage: the soldier with its drag area, and the item viewer
// with its viewport; the 3D objects at the scene's top level, the touch
// areas under the UI root.

namespace engine {
class GameObject;
}

class MainMenuCharacterPreviewer;
namespace WeaponViewer {
class ViewerController;
}

namespace GameUI {

MainMenuCharacterPreviewer* BuildCharacterPreview(engine::GameObject* uiRoot);
// The item viewer of the equipment info panels, with its hidden viewport.
WeaponViewer::ViewerController* BuildItemViewer(engine::GameObject* uiRoot);

}  // namespace GameUI
