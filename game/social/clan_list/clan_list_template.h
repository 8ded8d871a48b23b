#pragma once
// The templates of the clan list, search, info and creation windows, the
// two clan popups (name, tag and description; entrance request) and the
// clan window's settings tab, built in code.

namespace engine {
class GameObject;
}

namespace GameUI {
class TabsWindowBase;
class WindowsManager;
}  // namespace GameUI

namespace GameUI::Clans::Tabs {
class ClanSettingsTab;
}

namespace GameUI::Clans {

// The four windows under `root`, given to the window manager, and the two
// popups' templates registered.
void AddClanListWindows(engine::GameObject* root, WindowsManager* wm);
void RegisterClanPopups();

// The settings tab of the clan window: its button on `tabBar` at `x`, its
// content under the window's object.
Tabs::ClanSettingsTab* BuildClanSettingsTab(TabsWindowBase* window, engine::GameObject* tabBar,
                                            float x);

}  // namespace GameUI::Clans
