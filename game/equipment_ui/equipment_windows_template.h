#pragma once
// The templates of the weapons window and the weapon parts window, built
// from UI widgets under the menu's window root; the menu hands both to its
// window manager.

namespace engine {
class GameObject;
}

namespace GameUI {

class WeaponsWindow;
class WeaponPartWindow;
class BoostsWindow;

// Built inactive under `parent`, of window type Weapons: a tab per weapon
// slot 1-7.
WeaponsWindow* BuildWeaponsWindow(engine::GameObject* parent);
// Built inactive under `parent`, of window type WeaponPartWindow.
WeaponPartWindow* BuildWeaponPartWindow(engine::GameObject* parent);
// Built inactive under `parent`, of window type Boosts: the taunts,
// grenades and boosters tabs.
BoostsWindow* BuildBoostsWindow(engine::GameObject* parent);

}  // namespace GameUI
