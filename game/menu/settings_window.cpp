/*
 * Fits the settings window to the scene it opens in and saves the options when it closes. Awake
 * anchors the window to its parent and shows either the menu's objects or the battle's. The game
 * and media tabs change options without saving them, so they rely on the Save in OnDisable and
 * OnDestroy.
 */
#include "game/menu/settings_window.h"

#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "engine/ui/ui_widget.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/scenes_names.h"
#include "game/ui/ref_remap.h"

namespace GameUI {

bool SettingsWindow::InMenu() {
    return engine::Scenes::ActiveSceneName() == ScenesNames::Menu;
}

void SettingsWindow::Awake() {
    if (engine::ui::UIWidget* widget = _widget.Get())
        widget->SetAnchor(transform()->parent());
    Prepare();
}

void SettingsWindow::Prepare() {
    const bool menu = InMenu();
    // Empty references in either list are skipped. The choice is made once, in Awake, and is not
    // repeated at later showings.
    for (const auto& go : _onlyMenuObjects)
        if (go)
            go->SetActive(menu);
    for (const auto& go : _onlyBattleObjects)
        if (go)
            go->SetActive(!menu);
}

void SettingsWindow::OnDisable() {
    TabsWindowBase::OnDisable();
    OptionsManager::Save();
}

void SettingsWindow::OnDestroy() {
    TabsWindowBase::OnDestroy();
    OptionsManager::Save();
}

void SettingsWindow::OnCloned(const engine::CloneMap& map) {
    TabsWindowBase::OnCloned(map);
    // Loops by reference, so that the list entries themselves are remapped and not copies of them.
    for (auto& go : _onlyBattleObjects)
        RemapRef(go, map);
    for (auto& go : _onlyMenuObjects)
        RemapRef(go, map);
    RemapRef(_backgroundWidget, map);
    RemapRef(_widget, map);
}

}  // namespace GameUI
