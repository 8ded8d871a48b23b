#pragma once
// UICanvas: a UI root on a 1920 x 1080 screen (root units are screen pixels,
// the origin at the screen's centre) with one panel. Helpers build the
// widgets the tests tap. Declare it after the test's runtime.

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/render/screen.h"
#include "engine/ui/box_collider_2d.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"

namespace test {

class UICanvas {
public:
    UICanvas() {
        engine::Screen::SetResolution(1920, 1080, true);
        rootObject = engine::GameObject::Create("UI Root");
        root = rootObject->AddComponent<engine::ui::UIRoot>();
        panelObject = engine::ui::UITools::AddChild(rootObject, "Panel");
        panel = panelObject->AddComponent<engine::ui::UIPanel>();
    }
    UICanvas(const UICanvas&) = delete;
    UICanvas& operator=(const UICanvas&) = delete;

    // A sprite of `size` at `pos` (root units) with a fitted collider.
    engine::GameObject* MakeWidget(engine::GameObject* parent, const std::string& name,
                                   glm::vec2 pos, glm::vec2 size, int depth = 0) {
        engine::GameObject* go = engine::ui::UITools::AddChild(parent, name);
        go->transform()->SetLocalPosition({pos, 0.0f});
        auto* sprite = go->AddComponent<engine::ui::UISprite>();
        sprite->SetDimensions(static_cast<int32_t>(size.x), static_cast<int32_t>(size.y));
        sprite->SetDepth(depth);
        engine::ui::UITools::AddWidgetCollider(go);
        return go;
    }

    // A button that counts its clicks into `*clicks`.
    engine::ui::UIButton* MakeButton(engine::GameObject* parent, const std::string& name,
                                     glm::vec2 pos, glm::vec2 size, int depth, int* clicks) {
        engine::GameObject* go = MakeWidget(parent, name, pos, size, depth);
        auto* button = go->AddComponent<engine::ui::UIButton>();
        engine::ui::EventDelegate::Add(button->onClick, [clicks] { ++*clicks; });
        return button;
    }

    // Screen pixels of a root-space point.
    static glm::vec2 Screen(glm::vec2 rootPoint) { return rootPoint + glm::vec2(960.0f, 540.0f); }

    engine::GameObject* rootObject = nullptr;
    engine::ui::UIRoot* root = nullptr;
    engine::GameObject* panelObject = nullptr;
    engine::ui::UIPanel* panel = nullptr;
};

}  // namespace test
