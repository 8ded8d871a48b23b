#pragma once
// The clan window's template, built from UI widgets under the menu's window
// root, and its popups' templates.

namespace engine {
class GameObject;
}

namespace GameUI::Clans {

class ClanWindow;

// Built inactive under `parent`, of window type ClanWindow.
ClanWindow* BuildClanWindow(engine::GameObject* parent);
// The member options, entrance request and blueprint popups, at their
// kinds' prefab paths unless a template is there.
void RegisterClanWindowPopups();

}  // namespace GameUI::Clans
