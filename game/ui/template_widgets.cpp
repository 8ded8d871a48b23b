/*
 * Assembles template widgets in layers: Child places an object, Sprite and Label add a widget to
 * it, and Caption and the tab helpers combine those. Handles are written into the tab and its
 * button component as the parts are made, so a finished tab needs no lookup by name. Callers own
 * the order: a parent must exist before its children, and a tab's back sprite before BuildTab.
 */
#include "game/ui/template_widgets.h"

#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/ui/tab_button.h"
#include "game/ui/tabs_window_base.h"

namespace GameUI::TemplateWidgets {

using engine::GameObject;

GameObject* Root(const char* name) {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    return go;
}

GameObject* Child(GameObject* parent, const char* name, glm::vec3 position) {
    GameObject* go = engine::ui::UITools::AddChild(parent, name);
    go->transform()->SetLocalPosition(position);
    return go;
}

engine::ui::UISprite* Sprite(GameObject* parent, const char* name, glm::vec3 position,
                             int32_t width, int32_t height, const char* spriteName) {
    auto* sprite = Child(parent, name, position)->AddComponent<engine::ui::UISprite>();
    sprite->SetSpriteName(spriteName);
    sprite->SetDimensions(width, height);
    return sprite;
}

engine::ui::UILabel* Label(GameObject* parent, const char* name, glm::vec3 position, int32_t width,
                           int32_t fontSize) {
    auto* label = Child(parent, name, position)->AddComponent<engine::ui::UILabel>();
    // The box is two font sizes high: size 36 gives a height of 72.
    label->SetDimensions(width, fontSize * 2);
    label->SetFontSize(fontSize);
    // One above the depth Button gives its back sprite.
    label->SetDepth(2);
    return label;
}

engine::ui::UILocalize* Localized(engine::ui::UILabel* label) {
    // Adds a component on each call, so call it once per label.
    return label->gameObject()->AddComponent<engine::ui::UILocalize>();
}

engine::ui::UILocalize* Term(GameObject* parent, const char* name, glm::vec3 position,
                             int32_t width, int32_t fontSize, const char* term) {
    engine::ui::UILocalize* loc = Localized(Label(parent, name, position, width, fontSize));
    loc->SetTerm(term);
    return loc;
}

engine::ui::UILocalize* Caption(engine::ui::UIButton* button, engine::ui::UILabel** label) {
    // The width is fixed at 260 whatever the button's size, which suits a button 280 wide; a
    // narrower button gets a caption wider than itself.
    engine::ui::UILabel* text = Label(button->gameObject(), "Label", glm::vec3(0.0f), 260, 28);
    text->SetDepth(3);
    if (label)
        *label = text;
    return Localized(text);
}

std::shared_ptr<const engine::ui::UIAtlas> Atlas(const char* name,
                                                 const std::vector<std::string>& sprites,
                                                 int32_t width, int32_t height) {
    auto atlas = std::make_shared<engine::ui::UIAtlas>(name);
    for (const std::string& sprite : sprites) {
        engine::ui::UISpriteData data;
        data.name = sprite;
        data.width = width;
        data.height = height;
        atlas->AddSprite(data);
    }
    return atlas;
}

void TabButtonOf(TabsWindowBase* window, TabView* tab, engine::ui::UIButton* button,
                 const std::string& term) {
    engine::ui::UILabel* caption = nullptr;
    tab->_textLocalize = Caption(button, &caption);
    tab->_textLocalize->SetTerm(term);
    tab->_textLabel = caption;
    auto* tabButton = button->gameObject()->AddComponent<TabButton>();
    tabButton->_window = window;
    tabButton->_tab = tab;
    // The click goes to the button's own component, whose window and tab handles are remapped on
    // cloning, so a copied button drives the copied window.
    button->onClick.emplace_back(tabButton, &TabButton::OnClick);
}

void BuildTab(TabsWindowBase* window, TabView* tab, engine::ui::UISprite* back, int32_t width,
              const char* name, const char* term, engine::GameObject*& content) {
    engine::GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    tab->_inactiveSprite = back;
    tab->_activeSprite = Sprite(go, "Active", glm::vec3(0.0f), width, 80, "TabActive");
    // Above the inactive back it covers and below the caption's depth of 3.
    tab->_activeSprite->SetDepth(1);
    TabButtonOf(window, tab, go->AddComponent<engine::ui::UIButton>(), term);
    // Hangs under the window, not the button, so it is placed relative to the window. The name
    // "Shop" would give "ContentShop".
    content =
        Child(window->gameObject(), (std::string("Content") + name).c_str(), {0.0f, -60.0f, 0.0f});
    // Hidden before the tab gets it, so the first SetState(true) counts as a change and runs the
    // enabling hook.
    content->SetActive(false);
    tab->SetContent(content);
    // Comes last because it works through the sprites and label stored above. The content is
    // already off, so only the look needs setting.
    tab->SetView(false);
}

}  // namespace GameUI::TemplateWidgets
