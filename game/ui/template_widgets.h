#pragma once
// Helpers for the window and popup templates built in code: an inactive
// root, children at a place, labels with their localisers, sprite buttons
// bound to a member of the template's component, their captions, and atlases
// of named sprites.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"

namespace engine::ui {
class UILabel;
class UILocalize;
}  // namespace engine::ui

namespace GameUI {
class TabsWindowBase;
class TabView;
}  // namespace GameUI

namespace GameUI::TemplateWidgets {

// A root built inactive: nothing in the template wakes before it is used.
engine::GameObject* Root(const char* name);
engine::GameObject* Child(engine::GameObject* parent, const char* name, glm::vec3 position);
// A sprite of the size at the place.
engine::ui::UISprite* Sprite(engine::GameObject* parent, const char* name, glm::vec3 position,
                             int32_t width, int32_t height, const char* spriteName);
engine::ui::UILabel* Label(engine::GameObject* parent, const char* name, glm::vec3 position,
                           int32_t width, int32_t fontSize);
engine::ui::UILocalize* Localized(engine::ui::UILabel* label);
// A label with its localiser showing `term`.
engine::ui::UILocalize* Term(engine::GameObject* parent, const char* name, glm::vec3 position,
                             int32_t width, int32_t fontSize, const char* term);
// A caption on a button, localised; its label through `label` when asked.
engine::ui::UILocalize* Caption(engine::ui::UIButton* button,
                                engine::ui::UILabel** label = nullptr);

// Makes `button` the button of `tab` in `window`: its caption shows `term`
// and is the tab's caption, and a click shows the tab.
void TabButtonOf(TabsWindowBase* window, TabView* tab, engine::ui::UIButton* button,
                 const std::string& term);

// A sprite button; a click calls `onClick` on `target` (a copy of the
// template calls the copy's component).
template <class P>
engine::ui::UIButton* Button(engine::GameObject* parent, const char* name, glm::vec3 position,
                             int32_t width, int32_t height, const char* sprite, P* target,
                             void (P::*onClick)()) {
    engine::ui::UISprite* back = Sprite(parent, name, position, width, height, sprite);
    back->SetDepth(1);
    engine::GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);  // the template is inactive
    auto* button = go->AddComponent<engine::ui::UIButton>();
    if (target)
        button->onClick.emplace_back(target, onClick);
    return button;
}

// A tab of a tabbed window: its button (`width` wide) at `at` in the tab
// bar, showing `term`, and its content object in the window's middle,
// hidden until the tab is shown.
void BuildTab(TabsWindowBase* window, TabView* tab, engine::ui::UISprite* back, int32_t width,
              const char* name, const char* term, engine::GameObject*& content);
template <class T>
T* Tab(TabsWindowBase* window, engine::GameObject* bar, glm::vec3 at, int32_t width,
       const char* name, const char* term, engine::GameObject*& content) {
    engine::ui::UISprite* back = Sprite(bar, name, at, width, 80, "TabInactive");
    auto* tab = back->gameObject()->AddComponent<T>();
    BuildTab(window, tab, back, width, name, term, content);
    return tab;
}

// An atlas of the named sprites, each of one size.
std::shared_ptr<const engine::ui::UIAtlas> Atlas(const char* name,
                                                 const std::vector<std::string>& sprites,
                                                 int32_t width, int32_t height);

}  // namespace GameUI::TemplateWidgets
