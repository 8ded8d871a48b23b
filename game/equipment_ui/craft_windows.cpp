/*
 * Runs the crafting of weapons and wear from blueprints. The info views tint the craft button on
 * each fill and, on a press, check the blueprint before handing the item to a callback. The shared
 * window code shows progress, level lock and price, sends the craft to the shop, and returns to
 * the previous window once the shop reports this window's blueprint as crafted. The wear window
 * also changes the character preview while it is enabled.
 */
#include "game/equipment_ui/craft_windows.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "game/equipment_ui/item_view_items.h"
#include "game/menu/main_menu_character_previewer.h"
#include "game/profile/local_user.h"
#include "game/shop/shop_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/windows_manager.h"

namespace GameUI {

// [SECTION] the craft button

CraftBtnUIHelper& CraftButton::Helper() {
    // Built on first use from the button, sprite and colours of that moment; later changes to
    // those fields do not reach it until it is reset.
    if (!_helper)
        _helper = std::make_shared<CraftBtnUIHelper>(_craftBtn.Get(), _craftBtnSprite.Get(),
                                                     _normalCraftBtnColor, _disabledCraftBtnColor);
    return *_helper;
}

void CraftButton::Tint(const KXItem& item) {
    const auto bp = item.BlueprintRel();
    // An item without a blueprint is tinted like one that cannot be crafted yet.
    Helper().UpdateCraftBtnColor(bp && bp->CanBeCrafted());
}

bool CraftButton::CheckOnPress(const KXItem& item) {
    const auto bp = item.BlueprintRel();
    if (!bp) {
        engine::Log::Error(
            "[WeaponCraftWindow.OnCraftBtnClicked({})] Blueprint is null. "
            "BlueprintRel = {}",
            KXItemTypeName(item.ItemType()), "null");
        return false;
    }
    if (!bp->CanBeCrafted()) {
        // The popup gets the full count required, the same number the window shows as TOTAL, not
        // the number still lacking.
        Helper().ShowAndProcessNotEnoughBlueprintsPopup(bp->NeededCount);
        return false;
    }
    return true;
}

void CraftButton::Remap(const engine::CloneMap& map) {
    RemapRef(_craftBtnSprite, map);
    RemapRef(_craftBtn, map);
    // The helper was built from the references before the remap, so it is dropped and the next
    // Helper() call makes one from the new ones.
    _helper.reset();
}

void CraftWeaponInfo::Fill() {
    BaseWeaponInfo::Fill();
    if (CurrentKXItem)
        _craft.Tint(*CurrentKXItem);
}

void CraftWeaponInfo::OnCraftBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    // The check comes before the callback test, so a refused press still logs or shows its popup
    // when no callback is set.
    if (CurrentKXItem && _craft.CheckOnPress(*CurrentKXItem) && _onCraftBtnClicked)
        _onCraftBtnClicked(CurrentKXItem);
}

void CraftWeaponInfo::OnCloned(const engine::CloneMap& map) {
    BaseWeaponInfo::OnCloned(map);
    _craft.Remap(map);
}

void CraftWearInfo::Fill() {
    BaseWearInfo::Fill();
    if (CurrentWear)
        _craft.Tint(*CurrentWear);
}

void CraftWearInfo::OnCraftBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    if (CurrentWear && _craft.CheckOnPress(*CurrentWear) && _onCraftBtnClicked)
        _onCraftBtnClicked(CurrentWear);
}

void CraftWearInfo::OnCloned(const engine::CloneMap& map) {
    BaseWearInfo::OnCloned(map);
    _craft.Remap(map);
}

// [SECTION] windows

bool BaseCraftWindowCommon::IsLevelLocked(const KXItem& item) {
    // Reaching the needed level is enough: with a need of 10, level 9 is locked and level 10 is
    // not.
    return int64_t{LocalUser::Level()} < int64_t{item.NeedLvl()};
}

void BaseCraftWindowCommon::FillCommon(const Blueprint& bp, const KXItem& item) {
    if (auto* count = _blueprintProgressLocText.Get()) {
        count->SetParameterValue("CURRENT", std::to_string(bp.CurrentCount()), false);
        count->SetParameterValue("TOTAL", std::to_string(bp.NeededCount));
    }
    const bool locked = IsLevelLocked(item);
    SetObjectState(_lockPanelObj.Get(), locked);
    if (locked)
        if (auto* params = _needLvlLocParams.Get())
            params->SetParameterValue("VALUE", std::to_string(item.NeedLvl()));
    // A locked item passes no cost, so the price is filled only when the level allows crafting.
    if (auto* price = _craftBtnPrice.Get())
        price->Fill(locked ? nullptr : &bp.Cost, false, false);
}

void BaseCraftWindowCommon::Craft(const KXItem& item) {
    // A level-locked craft is not sent.
    if (IsLevelLocked(item))
        return;
    // An item without a blueprint ends here silently. CanBeCrafted is not asked again; that test
    // belongs to CraftButton::CheckOnPress.
    if (auto bp = item.BlueprintRel())
        ShopManager::Instance()->CraftBlueprint(bp);
}

void BaseCraftWindowCommon::SubscribeCrafted() {
    // Blueprints are compared by pointer, so crafting another one leaves this window open. The
    // handler holds a bare this, so the subscription must not outlive the window.
    _events += ShopManager::Instance()->OnBlueprintCrafted.Subscribe(
        [this](const std::shared_ptr<Blueprint>& bp) {
            if (!bp || bp != _bp)
                return;
            if (WindowsManager* wm = WindowsManager::Instance())
                wm->ShowPrevWindow();
        });
}

void BaseCraftWindowCommon::OnCancelBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    if (WindowsManager* wm = WindowsManager::Instance())
        wm->ShowPrevWindow();
}

void BaseCraftWindowCommon::OnCloned(const engine::CloneMap& map) {
    SimpleWindowBase::OnCloned(map);
    RemapRef(_craftBtnPrice, map);
    RemapRef(_lockPanelObj, map);
    RemapRef(_needLvlLocParams, map);
    RemapRef(_blueprintProgressLocText, map);
}

void WeaponCraftWindow::OnCloned(const engine::CloneMap& map) {
    BaseCraftWindowCommon::OnCloned(map);
    RemapRef(_infoView, map);
}

void WearCraftWindow::OnEnable() {
    BaseCraftWindow::OnEnable();
    const auto wear = _bp ? std::dynamic_pointer_cast<Wear>(_bp->ContainedItem()) : nullptr;
    // The argument is false only for wear that has its own model; a missing blueprint or an item
    // that is not wear gives true.
    PrepareCharacter(!wear || !wear->HasItsOwnModel());
    if (auto* previewer = MainMenuCharacterPreviewer::Instance())
        previewer->ApplyView(previewer->ViewAdditional(), false);
}

void WearCraftWindow::OnDisable() {
    BaseCraftWindow::OnDisable();
    // Replaces the additional view applied in OnEnable with the local user's own.
    if (auto* previewer = MainMenuCharacterPreviewer::Instance())
        previewer->SetPlayerViewDefault(LocalUser::View());
}

void WearCraftWindow::OnCloned(const engine::CloneMap& map) {
    BaseCraftWindowCommon::OnCloned(map);
    RemapRef(_infoView, map);
}

}  // namespace GameUI
