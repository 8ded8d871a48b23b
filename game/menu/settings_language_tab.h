#pragma once
// The settings window's language tab: one flag per enabled language; a tap
// switches the interface language, and every localised label follows.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/ui/tab_view.h"

namespace engine::ui {
class UIGrid;
class UISprite;
}  // namespace engine::ui

namespace GameUI {

class SettingsLanguageTabItem : public engine::Component {
public:
    using Clicked = std::function<void(SettingsLanguageTabItem*)>;

    SettingsLanguageTabItem() = default;
    SettingsLanguageTabItem(const SettingsLanguageTabItem&) = default;

    engine::Ref<engine::ui::UISprite> _flagSprite;
    std::string LanguageCode;

    // Shows the flag named like the code (the atlas's last one when it has
    // none of that name).
    void Fill(const std::string& languageCode, Clicked onClicked);
    // The item's button.
    void OnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    Clicked _onClicked;
};

class SettingsLanguageTab : public TabView {
public:
    SettingsLanguageTab() = default;
    SettingsLanguageTab(const SettingsLanguageTab&) = default;

    engine::Ref<engine::ui::UIGrid> _grid;

protected:
    void OnContentEnabled() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void OnItemClicked(SettingsLanguageTabItem* item);
};

}  // namespace GameUI
