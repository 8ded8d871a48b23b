/*
 * Assembles the whole menu under one root object in a single pass. The windows are built first and
 * their pointers kept, then the blocker and fader are made, and all of them are handed to one
 * WindowsManager. The scene manager, tutorial and previews follow, and only then is the root
 * switched on. The root stays inactive throughout, so the order below is set by which pointers a
 * later call needs.
 */
#include "game/scenes/menu_scene.h"

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/battle_ui/hud_layout_editor.h"
#include "game/equipment_ui/boosts_window.h"
#include "game/equipment_ui/craft_windows.h"
#include "game/equipment_ui/equipment_windows_template.h"
#include "game/equipment_ui/upgrade_windows.h"
#include "game/equipment_ui/weapon_part_window.h"
#include "game/equipment_ui/weapons_window.h"
#include "game/equipment_ui/wears_window.h"
#include "game/matchmaking/battle_settings_window.h"
#include "game/matchmaking/modes_window.h"
#include "game/matchmaking/modes_window_template.h"
#include "game/menu/character_preview_template.h"
#include "game/menu/home_screen_template.h"
#include "game/menu/home_window.h"
#include "game/menu/main_menu_head.h"
#include "game/menu/settings_window.h"
#include "game/menu/settings_window_template.h"
#include "game/progression/contracts_window.h"
#include "game/progression/contracts_window_template.h"
#include "game/progression/player_info_window.h"
#include "game/scenes/menu_scene_manager.h"
#include "game/shop/windows/shop_window.h"
#include "game/social/clan_list/clan_list_template.h"
#include "game/social/clan_window/clan_window.h"
#include "game/social/clan_window/clan_window_template.h"
#include "game/social/friends/friends_window.h"
#include "game/tutorial/menu_tutorial_template.h"
#include "game/ui/windows_manager.h"

namespace game::scenes {

void BuildMenuScene() {
    using engine::GameObject;
    using engine::ui::UITools;
    GameObject* root = GameObject::Create("Menu");
    root->SetActive(false);  // wakes once the scene is complete
    root->AddComponent<engine::ui::UIRoot>();
    root->AddComponent<engine::ui::UIPanel>();
    root->AddComponent<engine::AudioSource>();
    // The pointers returned by these builders are kept because the window manager, the friends
    // button and the tutorial take them further down.
    GameUI::MainMenuHead* head = GameUI::BuildMainMenuHead(root);
    GameUI::HomeWindow* home = GameUI::BuildHomeWindow(root);
    GameUI::SettingsWindow* settings = GameUI::BuildSettingsWindow(root);
    GameUI::ModesWindow* modes = GameUI::BuildModesWindow(root);
    GameUI::BattleSettingsWindow* battleSettings = GameUI::BuildBattleSettingsWindow(root);
    auto* hudEditor = GameHUDConstructor::BuildHUDConstructorWindow(root);
    GameUI::WeaponsWindow* weapons = GameUI::BuildWeaponsWindow(root);
    GameUI::WeaponPartWindow* weaponParts = GameUI::BuildWeaponPartWindow(root);
    GameUI::BoostsWindow* boosts = GameUI::BuildBoostsWindow(root);
    GameUI::ShopWindow* shop = GameUI::BuildShopWindow(root);
    GameUI::ContractsWindow* contracts = GameUI::BuildContractsWindow(root);
    // Registers a popup rather than building a window, so there is no pointer to hand to the
    // window manager.
    GameUI::RegisterContractReplacementPopup();
    GameUI::Wears::WearsWindow* wears = GameUI::BuildWearsWindow(root);
    GameUI::PlayerInfoWindow* playerInfo = GameUI::BuildPlayerInfoWindow(root);
    GameUI::FriendsUI::FriendsWindow* friends = GameUI::FriendsUI::BuildFriendsWindow(root);
    // The button goes on the home window's object, so the home window has to be built before this
    // call.
    GameUI::FriendsUI::BuildFriendsButton(home->gameObject());
    GameUI::Clans::ClanWindow* clan = GameUI::Clans::BuildClanWindow(root);
    GameUI::Clans::RegisterClanWindowPopups();
    auto* weaponUpgrade = GameUI::BuildWeaponUpgradeWindow(root);
    auto* wearUpgrade = GameUI::BuildWearUpgradeWindow(root);
    auto* weaponCraft = GameUI::BuildWeaponCraftWindow(root);
    auto* wearCraft = GameUI::BuildWearCraftWindow(root);

    // The blocker's panel has depth 50 and the fader's 60, which ranks the fader above it; keep
    // that order if either number changes. The sprite gets its size before the collider is added
    // to the same widget.
    GameObject* blocker = UITools::AddChild(root, "Blocker");
    blocker->AddComponent<engine::ui::UIPanel>()->SetDepth(50);
    blocker->AddComponent<engine::ui::UISprite>()->SetDimensions(4000, 4000);
    UITools::AddWidgetCollider(blocker, true);
    blocker->AddComponent<MainMenuBlocker>();
    // Starts switched off, while the fader below is left on and so becomes active together with
    // the root.
    blocker->SetActive(false);
    GameObject* fader = UITools::AddChild(root, "Fader");
    fader->AddComponent<engine::ui::UIPanel>()->SetDepth(60);
    auto* shade = fader->AddComponent<engine::ui::UISprite>();
    shade->SetSpriteName("Black");
    shade->SetDimensions(4000, 4000);

    auto* wm = root->AddComponent<GameUI::WindowsManager>();
    // The blocker, fader and head are set while the root is still inactive, so the manager already
    // holds them when it wakes.
    wm->SetBlocker(blocker);
    wm->SetFader(fader);
    wm->SetHead(head);
    // A window built above is known to the manager only through its AddWindow call, so a new
    // window needs both its builder and a line here.
    wm->AddWindow(home);
    wm->AddWindow(settings);
    wm->AddWindow(modes);
    wm->AddWindow(battleSettings);
    wm->AddWindow(hudEditor);
    wm->AddWindow(weapons);
    wm->AddWindow(weaponParts);
    wm->AddWindow(boosts);
    wm->AddWindow(shop);
    wm->AddWindow(contracts);
    wm->AddWindow(wears);
    wm->AddWindow(playerInfo);
    wm->AddWindow(friends);
    wm->AddWindow(clan);
    wm->AddWindow(weaponUpgrade);
    wm->AddWindow(wearUpgrade);
    wm->AddWindow(weaponCraft);
    wm->AddWindow(wearCraft);
    // Takes the manager itself as well as the root, so it has to come after the manager is
    // created; no window pointers come back to this function.
    GameUI::Clans::AddClanListWindows(root, wm);
    root->AddComponent<MenuSceneManager>();
    // Needs the home, head, weapons and wears pointers, so it cannot move above their builders.
    MenuTutorial::BuildMenuTutorial(root, home, head, weapons, wears);
    // The character preview and the item viewer hang under the root but are not passed to
    // AddWindow here.
    GameUI::BuildCharacterPreview(root);
    GameUI::BuildItemViewer(root);
    // Must stay last: anything added after this line would join a menu that is already awake.
    root->SetActive(true);
}

}  // namespace game::scenes
