#include "game/menu/character_preview_template.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/menu/main_menu_character_previewer.h"

namespace GameUI {

namespace {
// The soldier stands on the left of the home screen; the drag area covers it.
constexpr int kDragWidth = 560;
constexpr int kDragHeight = 900;
constexpr float kDragX = -360;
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

}  // namespace GameUI
