#pragma once
// The templates of the weapons, weapon parts and wears windows, built
// from UI widgets under the menu's window root; the menu hands them to its
// window manager.

namespace engine {
class GameObject;
}

namespace GameUI {

class WeaponsWindow;
class WeaponPartWindow;
class BoostsWindow;
class WeaponUpgradeWindow;
class WearUpgradeWindow;
class WeaponCraftWindow;
class WearCraftWindow;
namespace Wears {
class WearsWindow;
}

// Built inactive under `parent`, of window type Weapons: a tab per weapon
// slot 1-7.
WeaponsWindow* BuildWeaponsWindow(engine::GameObject* parent);
// Built inactive under `parent`, of window type WeaponPartWindow.
WeaponPartWindow* BuildWeaponPartWindow(engine::GameObject* parent);
// Built inactive under `parent`, of window type Boosts: the taunts,
// grenades and boosters tabs.
BoostsWindow* BuildBoostsWindow(engine::GameObject* parent);
// Built inactive under `parent`, of window type Wears: its tabs are made
// from one template tab as it is shown.
Wears::WearsWindow* BuildWearsWindow(engine::GameObject* parent);

// Built inactive under `parent`, of window types WeaponUpgradeWindow,
// WearUpgradeWindow, WeaponCraftWindow and WearCraftWindow.
WeaponUpgradeWindow* BuildWeaponUpgradeWindow(engine::GameObject* parent);
WearUpgradeWindow* BuildWearUpgradeWindow(engine::GameObject* parent);
WeaponCraftWindow* BuildWeaponCraftWindow(engine::GameObject* parent);
WearCraftWindow* BuildWearCraftWindow(engine::GameObject* parent);

}  // namespace GameUI
