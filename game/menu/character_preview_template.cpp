#include "game/menu/character_preview_template.h"

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_event_listener.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/menu/main_menu_character_previewer.h"
#include "game/soldier/appearance/viewer_controller.h"

namespace GameUI {

namespace {
// The soldier stands on the left of the home screen; the drag area covers it.
constexpr int kDragWidth = 560;
constexpr int kDragHeight = 900;
constexpr float kDragX = -360;
constexpr int kViewportSize = 600;
// Where the item models stand in front of the viewer's camera.
constexpr glm::vec3 kModelDistance{0, 0, 10};
}  // namespace

MainMenuCharacterPreviewer* BuildCharacterPreview(engine::GameObject* uiRoot) {
    using engine::ui::UITools;
    engine::GameObject* area = UITools::AddChild(uiRoot, "CharacterRotator");
    area->transform()->SetLocalPosition({kDragX, 0, 0});
    // Under every window: a window's buttons over the soldier keep their taps.
    area->AddComponent<engine::ui::UIPanel>()->SetDepth(-10);
    // A sprite without a picture: it takes touches and draws nothing.
    auto* sprite = area->AddComponent<engine::ui::UISprite>();
    sprite->SetDimensions(kDragWidth, kDragHeight);
    UITools::AddWidgetCollider(area, true);
    auto* rotator = area->AddComponent<MenuCharacterRotator>();

    engine::GameObject* stage = engine::GameObject::Create("CharacterPreview");
    auto* previewer = stage->AddComponent<MainMenuCharacterPreviewer>();
    previewer->_rotatorObj = rotator;
    return previewer;
}

WeaponViewer::ViewerController* BuildItemViewer(engine::GameObject* uiRoot) {
    using engine::ui::UITools;
    // The info panels' viewport: its drags turn the model, its taps pick
    // and zoom. Hidden until a panel shows an item.
    engine::GameObject* viewport = UITools::AddChild(uiRoot, "ItemViewport");
    viewport->AddComponent<engine::ui::UISprite>()->SetDimensions(kViewportSize, kViewportSize);
    UITools::AddWidgetCollider(viewport, true);
    viewport->SetActive(false);

    engine::GameObject* stage = engine::GameObject::Create("ItemViewer");
    stage->SetActive(false);
    engine::GameObject* eye = engine::GameObject::Create("ViewCamera", stage->transform());
    auto* camera = eye->AddComponent<engine::Camera>();
    auto* viewer = stage->AddComponent<WeaponViewer::ViewerController>();
    camera->fieldOfView = static_cast<float>(viewer->_nearCameraView);
    viewer->_viewCamera = camera;
    viewer->_dragPanels.emplace_back(viewport);
    for (KXItemType kind : {KXItemType::WEAPON, KXItemType::GRENADE, KXItemType::WEAR}) {
        engine::GameObject* slot =
            engine::GameObject::Create(std::string(KXItemTypeName(kind)), stage->transform());
        slot->transform()->SetLocalPosition(kModelDistance);
        viewer->_itemsData.push_back({kind, slot->transform()});
    }
    auto* taps = engine::ui::UIEventListener::Get(viewport);
    taps->onClick += engine::Bind(viewer, &WeaponViewer::ViewerController::OnClickHandler);
    taps->onDoubleClick +=
        engine::Bind(viewer, &WeaponViewer::ViewerController::OnDoubleClickHandler);
    stage->SetActive(true);
    return viewer;
}

}  // namespace GameUI
