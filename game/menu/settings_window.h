#pragma once
// SettingsWindow: the player's editor of the stored options, and the place
// for language, region, help links, the tutorial replay, a developer tab
// and a battle test tab. The same window serves the menu and the battle's
// menu; some of its objects exist only in one of the two.

#include <vector>

#include "engine/core/object.h"
#include "game/ui/tabs_window_base.h"

namespace engine::ui {
class UIWidget;
}

namespace GameUI {

class SettingsWindow : public TabsWindowBase {
public:
    SettingsWindow() = default;
    SettingsWindow(const SettingsWindow&) = default;

    std::vector<engine::Ref<engine::GameObject>> _onlyBattleObjects;
    std::vector<engine::Ref<engine::GameObject>> _onlyMenuObjects;
    // The backdrop used in battle.
    engine::Ref<engine::ui::UIWidget> _backgroundWidget;
    engine::Ref<engine::ui::UIWidget> _widget;

    // The active scene is the menu.
    static bool InMenu();

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Prepare();
};

}  // namespace GameUI
