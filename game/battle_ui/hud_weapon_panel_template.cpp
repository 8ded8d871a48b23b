// The weapon panel of the HUD template: the slot buttons along the bottom,
// the swipe area over the current weapon's picture, and the reload, aim and
// weapon-jump buttons.

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_cross_hairs.h"
#include "game/battle_ui/hud_hit_feedback.h"
#include "game/battle_ui/hud_nameplates.h"
#include "game/battle_ui/hud_weapon_panel.h"
#include "game/ui/template_widgets.h"

namespace GameUI {
namespace {

using engine::GameObject;
using namespace TemplateWidgets;
using HUD::HUDWeaponSwitcherButtonsSchemeItem;
using HUD::HUDWeaponSwitcherButtonsSchemeState;

constexpr glm::vec3 kCentre{0.0f};

// Builds one of a slot's two looks and wires its parts. Look is called twice per slot with
// different names and backs, so both have the same layout and can replace each other in place.
HUDWeaponSwitcherButtonsSchemeState* Look(GameObject* item, const char* name, const char* back) {
    GameObject* go = Child(item, name, kCentre);
    auto* look = go->AddComponent<HUDWeaponSwitcherButtonsSchemeState>();
    Sprite(go, "Back", kCentre, 260, 90, back);
    look->_wpnTexture = Sprite(go, "Weapon", {-40.0f, 0.0f, 0.0f}, 160, 60, "");
    look->_wpnAmmoLabel = Label(go, "Ammo", {80.0f, -20.0f, 0.0f}, 100, 28);
    look->_infinityAmmoIconObj =
        Sprite(go, "Infinity", {80.0f, -20.0f, 0.0f}, 40, 28, "InfinityAmmo")->gameObject();
    // The sign stands at the same position as the ammunition count, so only one of them may show.
    // It starts hidden, and SetInfinityState swaps the two later.
    look->_infinityAmmoIconObj->SetActive(false);
    return look;
}

void BuildButtonsScheme(GameObject* panel, HUD::HUDWeaponPanel* weaponPanel) {
    GameObject* go = Child(panel, "ButtonsScheme", kCentre);
    auto* scheme = go->AddComponent<HUD::HUDWeaponSwitcherButtonsScheme>();
    for (int32_t i = 0; i < HUD::HUDWeaponPanel::MAX_WEAPON_COUNT; ++i) {
        const std::string name = "Slot" + std::to_string(i + 1);
        // The slots stand at x = -300, 0 and 300. With plates 260 wide, that leaves a gap of 40
        // between neighbours.
        GameObject* slot = Child(go, name.c_str(), {-300.0f + 300.0f * i, 0.0f, 0.0f});
        auto* item = slot->AddComponent<HUDWeaponSwitcherButtonsSchemeItem>();
        item->_activeState = Look(slot, "Selected", "WeaponSlotSelected");
        item->_inactiveState = Look(slot, "Unselected", "WeaponSlot");
        // Leaves the unselected look showing until Refill calls SetState with the real selection.
        item->_activeState->gameObject()->SetActive(false);
        engine::ui::UIButton* button = Button(slot, "Btn", kCentre, 260, 90, "", item,
                                              &HUDWeaponSwitcherButtonsSchemeItem::OnSelect);
        // The order of adding is the slot number: Refill pairs this position with the weapon list,
        // and CurrentItem looks it up by the weapon's index.
        scheme->_items.emplace_back(item);
        (void)button;
    }
    weaponPanel->_schemes.emplace_back(scheme);
}

void BuildSwipeScheme(GameObject* panel, HUD::HUDWeaponPanel* weaponPanel) {
    engine::ui::UISprite* area = Sprite(panel, "SwipeScheme", kCentre, 420, 120, "WeaponSwipe");
    GameObject* go = area->gameObject();
    // The collider and the scheme belong on the same object, because the scheme's Init listens for
    // presses and drags on its own game object.
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* scheme = go->AddComponent<HUD::HUDWeaponSwitcherSwipeScheme>();
    scheme->_weaponTexture = Sprite(go, "Weapon", {-60.0f, 0.0f, 0.0f}, 240, 80, "");
    scheme->_ammoLabel = Label(go, "Ammo", {140.0f, -20.0f, 0.0f}, 120, 32);
    // Hidden at first, while the button scheme stays on; ChangeSwitchScheme later shows the one
    // the player's option names.
    go->SetActive(false);
    weaponPanel->_schemes.emplace_back(scheme);
}

}  // namespace

// Both schemes are added to the panel's list here, which is where Init and ChangeSwitchScheme find
// them. The buttons' offsets count from the panel: y = 140 on a panel at -440 is -300 on the HUD.
void BuildWeaponPanel(GameObject* hud, HUDController* ctrl) {
    GameObject* go = Child(hud, "WeaponPanel", {0.0f, -440.0f, 0.0f});
    auto* panel = go->AddComponent<HUD::HUDWeaponPanel>();
    BuildButtonsScheme(go, panel);
    BuildSwipeScheme(go, panel);
    panel->_reloadBtn = Button(go, "ReloadBtn", {250.0f, 140.0f, 0.0f}, 120, 120, "ReloadBtn",
                               panel, &HUD::HUDWeaponPanel::OnReloadBtnClicked);
    panel->_shotgunJumpBtn =
        Button(go, "WeaponJumpBtn", {420.0f, 140.0f, 0.0f}, 120, 120, "WeaponJumpBtn", panel,
               &HUD::HUDWeaponPanel::OnShotgunJumpBtnClicked);
    // The aim button's press is read by the soldier's control.
    panel->_zoomBtnObj =
        Sprite(hud, "ZoomBtn", {650.0f, 0.0f, 0.0f}, 120, 120, "ZoomBtn")->gameObject();
    // This is a plain sprite with no button handler, so it gets its collider separately. It hangs
    // on the HUD itself, so the panel's offset does not apply to it.
    engine::ui::UITools::AddWidgetCollider(panel->_zoomBtnObj.Get(), true);
    // Stays hidden until UpdateZoomButton finds that the controller allows zooming.
    panel->_zoomBtnObj->SetActive(false);
    ctrl->_weaponPanel = panel;
}

// The cross-hairs have to be set on the controller beforehand, or the kill marker and scope scaler
// are left out. The hit pointers are built in either case.
void BuildHitFeedback(GameObject* hud, HUDController* ctrl) {
    if (HUD::HUDCrossHairs* crossHairs = ctrl->_crossHairs.Get()) {
        engine::ui::UISprite* marker =
            Sprite(crossHairs->gameObject(), "KillIndicator", kCentre, 64, 64, "KillMarker");
        auto* indicator = marker->gameObject()->AddComponent<HUD::HUDCrosshairKillIndicator>();
        auto* scale = marker->gameObject()->AddComponent<engine::ui::TweenScale>();
        scale->SetEnabled(false);
        auto* alpha = marker->gameObject()->AddComponent<engine::ui::TweenAlpha>();
        alpha->SetEnabled(false);
        // Both ends are zero, so this tween has no visible fade of its own until other values are
        // set. With the marker's alpha at zero too, nothing shows at the start.
        alpha->from = alpha->to = 0.0f;
        indicator->_tweenScale = scale;
        indicator->_tweenAlpha = alpha;
        marker->SetAlpha(0.0f);
        if (GameObject* scope = crossHairs->_mgZoomObj.Get())
            scope->AddComponent<HUD::AimOverlayScaler>();
    }
    GameObject* panel = Child(hud, "HitsPointers", kCentre);
    auto* pointers = panel->AddComponent<HUD::HUDHitsPointers>();
    GameObject* arrow = Child(panel, "EnemyHitPointer", kCentre);
    auto* pointer = arrow->AddComponent<TargetPointer>();
    GameObject* tip = Child(arrow, "Pointer", {0.0f, 2.0f, 0.0f});
    Sprite(tip, "Arrow", kCentre, 1, 1, "HitPointer");
    pointer->pointer = tip->transform();
    // The arrow is kept as an inactive pattern and handed over as the template; its tip sits 2
    // units above the centre in an object of its own.
    arrow->SetActive(false);
    pointers->_enemyHitPointerTemplate = arrow;
    ctrl->_hitsPointers = pointers;
}

}  // namespace GameUI
