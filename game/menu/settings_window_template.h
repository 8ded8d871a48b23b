#pragma once
// The settings window's template, built from UI widgets: a tab bar over one
// content object per tab. The menu and the battle's menu build it under
// their window roots and hand it to their window manager.

namespace engine {
class GameObject;
}

namespace GameUI {

class SettingsWindow;

// Built inactive under `parent`, of window type Settings.
SettingsWindow* BuildSettingsWindow(engine::GameObject* parent);

}  // namespace GameUI
