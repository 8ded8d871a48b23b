#pragma once
// TabButton: the button of one tab of a tabbed window; a click shows the tab.

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace GameUI {

class TabsWindowBase;
class TabViewBase;

class TabButton : public engine::Component {
public:
    TabButton() = default;
    TabButton(const TabButton&) = default;

    engine::Ref<TabsWindowBase> _window;
    engine::Ref<TabViewBase> _tab;

    void OnClick();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI
