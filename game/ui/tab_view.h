#pragma once
// Tabs: a tab is a component whose content object is shown or hidden.
// TabView adds the look of its tab button (caption colour, active and
// inactive sprites); TabViewOld shows one of two state objects instead.

#include <string>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {
class UILabel;
class UILocalize;
class UISprite;
}  // namespace engine::ui

namespace GameUI {

class TabViewBase : public engine::Component {
public:
    TabViewBase() = default;
    TabViewBase(const TabViewBase&) = default;

    engine::GameObject* Content() const { return _content.Get(); }
    void SetContent(engine::GameObject* content) { _content = content; }

    virtual void SetState(bool active) { SetContentState(active); }
    // Shows or hides the content, running the matching hook, unless the tab
    // is destroyed, has no content, or the content is already in that state.
    void SetContentState(bool active);

protected:
    void OnDestroy() override { isDestoyed = true; }
    void OnCloned(const engine::CloneMap& map) override;
    virtual void OnContentEnabled() {}
    virtual void OnContentDisabled() {}

    engine::Ref<engine::GameObject> _content;
    bool isDestoyed = false;
};

class TabView : public TabViewBase {
public:
    TabView() = default;
    TabView(const TabView&) = default;

    // [SECTION] Look (set where the tab is built; each part is optional).
    engine::Ref<engine::ui::UILocalize> _textLocalize;
    engine::Ref<engine::ui::UILabel> _textLabel;
    glm::vec4 _activeTextColor{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec4 _inactiveTextColor{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Ref<engine::ui::UISprite> _activeSprite;
    engine::Ref<engine::ui::UISprite> _inactiveSprite;

    void SetState(bool active) override;
    void SetView(bool active);
    // Sets the caption's term (when the tab has a caption), then the look.
    void Fill(const std::string& term, bool active);
    static void SetSpriteState(engine::ui::UISprite* sprite, bool active);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class TabViewOld : public TabViewBase {
public:
    TabViewOld() = default;
    TabViewOld(const TabViewOld&) = default;

    engine::Ref<engine::GameObject> _activeStateObj;
    engine::Ref<engine::GameObject> _disableStateObj;
    engine::Ref<engine::Transform> _gridParent;

    void SetState(bool active) override;
    // Reports a failure with the text to the problem reporter.
    void AddException(const std::string& text);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI
