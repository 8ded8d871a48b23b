/*
 * Declares the components and views for changing the parts on a weapon. Data goes down through
 * Fill: the window fills its entries and the panel, and the panel fills its state views. Clicks go
 * up through std::function callbacks, from view to panel and from panel to window. The weapon is
 * stored by the window, the panel and the entries, so that they judge a part against the same
 * weapon; Init therefore has to precede Fill.
 */
#pragma once
// The weapon parts window: every catalogue part of one type that fits one
// weapon, an entry standing for the empty place, and an info panel with the
// part's state views; parts are bought through the shop and put on or taken
// off through the inventory, which answers with a success flag. The row of
// part-type buttons on a weapon's owned and equipped views opens it.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/equipment_ui/base_kx_item_info_panel.h"
#include "game/equipment_ui/item_state_views.h"
#include "game/equipment_ui/item_view_items.h"
#include "game/profile/weapon.h"
#include "game/profile/weapon_part.h"
#include "game/ui/item_view_state_base.h"
#include "game/ui/tabs_window_base.h"

namespace engine::ui {
class UIGrid;
class UILabel;
class UILocalize;
class UIPanel;
class UIScrollView;
class UITable;
}  // namespace engine::ui

class WeaponPartSlot;

namespace GameUI {

std::string WeaponPartTypeName(WeaponPart::Type type);

// [SECTION] Opening the window

class OpenWeaponPartsPanel;

class OpenWeaponPartWinBtn : public engine::Component {
public:
    OpenWeaponPartWinBtn() = default;
    OpenWeaponPartWinBtn(const OpenWeaponPartWinBtn&) = default;

    // Matched against the types of the weapon's possible parts; decides both whether the button is
    // shown and which type the window opens for.
    WeaponPart::Type _partType = WeaponPart::Type::NONE;
    engine::Ref<OpenWeaponPartsPanel> _panel;

    WeaponPart::Type PartType() const { return _partType; }
    void SetActiveState(bool shown);
    void OnClick();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class OpenWeaponPartsPanel : public engine::Component {
public:
    OpenWeaponPartsPanel() = default;
    OpenWeaponPartsPanel(const OpenWeaponPartsPanel&) = default;

    engine::Ref<engine::ui::UITable> _table;
    // Elements may be empty references; Fill skips those.
    std::vector<engine::Ref<OpenWeaponPartWinBtn>> _btns;
    // Set by Init and handed on unchanged when a button is clicked.
    std::shared_ptr<Weapon> _weapon;

    void Init(const std::shared_ptr<Weapon>& weapon) { _weapon = weapon; }
    // A button per part type the weapon can take, owned or not.
    void Fill();
    void OnWeaponPartBtnClicked(const OpenWeaponPartWinBtn& btn);
    static void OpenWeaponPartsWindow(const std::shared_ptr<Weapon>& weapon, WeaponPart::Type type);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// [SECTION] Entries

class WeaponPartItem : public ShopKXItemViewItem<WeaponPart> {
public:
    WeaponPartItem() = default;
    WeaponPartItem(const WeaponPartItem&) = default;

    engine::Ref<engine::ui::UILabel> _powerLabel;
    std::vector<engine::Ref<engine::GameObject>> _showItOnlyForUnlockedByLevel;
    // The window's weapon: the part counts as in use only on it.
    std::shared_ptr<Weapon> _wpn;

    void Fill(const std::shared_ptr<WeaponPart>& part, bool isSelected,
              ClickHandler handler) override;

protected:
    // Judges use by _wpn, so that member has to be set before the entry is filled.
    ItemStateFlags Flags(const WeaponPart& part) const override;
    void OnCloned(const engine::CloneMap& map) override;
};

class EmptyWeaponPartView : public engine::Component {
public:
    EmptyWeaponPartView() = default;
    EmptyWeaponPartView(const EmptyWeaponPartView&) = default;

    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    engine::Ref<engine::GameObject> _equippedStateObj;
    engine::Ref<engine::GameObject> _selectStateObj;
    // Set through InitCallbacks by the window's Awake; a click before that plays the sound and
    // does nothing else.
    std::function<void()> _onItemClicked;
    std::shared_ptr<Weapon> _wpn;
    WeaponPart::Type _partType = WeaponPart::Type::NONE;

    void InitCallbacks(std::function<void()> callback) { _onItemClicked = std::move(callback); }
    // Bound to a weapon and type: its marker shows the place is empty.
    void Fill(const std::shared_ptr<Weapon>& weapon, WeaponPart::Type type, bool select);
    // Recomputes the in-use marker as well as the highlight; SetSelectedState below touches the
    // highlight alone.
    void UpdateState(bool select);
    void SetSelectedState(bool selected);
    void OnItemClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// [SECTION] State views and info panel

class WeaponPartUnequippedStateView : public ItemViewStateBase {
public:
    WeaponPartUnequippedStateView() = default;
    WeaponPartUnequippedStateView(const WeaponPartUnequippedStateView&) = default;

    std::function<void()> _onEquipBtnClicked;
    std::shared_ptr<WeaponPart> _part;

    virtual void Fill(const std::shared_ptr<WeaponPart>& part, std::function<void()> equip);
    virtual void OnEquipBtnClicked();
};

// Reuses the unequipped view's Fill, so the panel can hand both the same callback, while the empty
// override keeps a click from asking for a part that is already on.
class WeaponPartEquippedStateView final : public WeaponPartUnequippedStateView {
public:
    void OnEquipBtnClicked() override {}
};

// Stands for the empty place in the panel. Its button leads to taking the fitted part off, since
// choosing no part means clearing the place.
class WeaponPartNoItemStateView : public ItemViewStateBase {
public:
    WeaponPartNoItemStateView() = default;
    WeaponPartNoItemStateView(const WeaponPartNoItemStateView&) = default;

    engine::Ref<engine::GameObject> _equipBtnGO;
    engine::Ref<engine::GameObject> _equippedPanelGO;
    std::function<void()> _onEquipBtnClicked;

    void Fill(const WeaponPartSlot& slot, WeaponPart::Type type, std::function<void()> equip);
    void OnEquipBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// Shows one part, or the empty place when FillWithNoItem is called. It changes no game data
// itself: its buttons end in the callbacks below or in the buy callback given to the base class.
class WeaponPartInfoPanel : public BaseKXItemInfoPanel<WeaponPart> {
public:
    using PartCallback = std::function<void(const std::shared_ptr<WeaponPart>&)>;

    WeaponPartInfoPanel() = default;
    WeaponPartInfoPanel(const WeaponPartInfoPanel&) = default;

    engine::Ref<WeaponPartActiveStateView> _activeStateView;
    engine::Ref<WeaponPartInactiveStateView> _inactiveStateView;
    engine::Ref<WeaponPartEquippedStateView> _equippedStateView;
    engine::Ref<WeaponPartUnequippedStateView> _unequippedStateView;
    engine::Ref<WeaponPartNoItemStateView> _unequippedWithoutItemState;
    engine::Ref<engine::ui::UILabel> _powerLabel;
    PartCallback _onEquipBtnClicked;
    std::function<void()> _onNoItemEquipBtnClicked;
    std::shared_ptr<Weapon> _wpn;
    // Names the place for the no-item state, where there is no part to take the type from.
    WeaponPart::Type _partType = WeaponPart::Type::NONE;

    void InitCallbacks(PartCallback equip, std::function<void()> noItem, PartCallback buy);
    void InitWeapon(const std::shared_ptr<Weapon>& weapon, WeaponPart::Type type);
    void Fill() override;
    void SetState(const std::shared_ptr<WeaponPart>& part);
    void FillWithNoItem();
    void EnableNoItemState();
    void OnEquipBtnClicked();
    void OnNoItemEquipBtnClicked();

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// [SECTION] Window

class WeaponPartWindow : public TabsWindowBase {
public:
    WeaponPartWindow() = default;
    // A copy starts unsubscribed.
    WeaponPartWindow(const WeaponPartWindow& other);

    engine::Ref<EmptyWeaponPartView> _emptyItemView;
    engine::Ref<engine::ui::UILocalize> _titleLocaLabel;
    engine::Ref<WeaponPartInfoPanel> _partInfoPanel;
    engine::Ref<engine::ui::UIGrid> _bottomGrid;
    engine::Ref<engine::ui::UIScrollView> _bottomScrollView;
    engine::Ref<engine::ui::UIPanel> _bottomScrollViewPanel;
    std::shared_ptr<Weapon> _currentWeapon;
    WeaponPart::Type _currentPartType = WeaponPart::Type::NONE;
    // Null while the empty place is the selection, and between the clearing and the selecting in
    // Fill.
    engine::Ref<WeaponPartItem> _selectedPart;
    // Emptied and rebuilt by Fill, in the order the entries were filled.
    std::vector<engine::Ref<WeaponPartItem>> _items;
    // Holds a part, despite the name. OnDisable writes it and SelectNoItem clears it, so a part
    // chosen before the window was hidden can be selected again by the next Fill.
    std::shared_ptr<WeaponPart> _lastSelectedWpn;

    void Init(const std::shared_ptr<Weapon>& weapon, WeaponPart::Type type);
    void Fill();
    // springTo scrolls the list to the entry. Fill passes true for the equipped part, which may
    // lie out of view; a click passes false, as the clicked entry is already on screen.
    void SelectPart(WeaponPartItem* entry, bool springTo);
    void SelectNoItem();
    void FindItemAndRefill(const std::shared_ptr<WeaponPart>& part, bool select);
    void OnPartClickedHandler(WeaponPartItem* entry);
    void OnEmptyItemClicked() { SelectNoItem(); }
    void OnBuyPartBtnClicked(const std::shared_ptr<WeaponPart>& part);
    void OnEquipBtnClicked(const std::shared_ptr<WeaponPart>& part);
    void OnNoItemEquipBtnClicked();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void OnBought(const std::any& item);
    void OnPartSet(const std::shared_ptr<Weapon>& weapon, const std::shared_ptr<WeaponPart>& part,
                   bool success);
    void OnPartUnset(const std::shared_ptr<Weapon>& weapon, const std::shared_ptr<WeaponPart>& part,
                     bool success);

    // Filled in OnEnable and cleared in OnDisable, so the handlers above are called by events only
    // while the window is enabled.
    engine::Subscriptions _events;
};

}  // namespace GameUI
