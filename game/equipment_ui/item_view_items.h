/*
 * Builds an entry in layers, where each Fill calls the one below it first. Because SetState is
 * virtual, the lowest Fill already sets the markers of the shop layer, which reads the item back
 * through _itemData; the item is therefore stored before SetState runs. A click clears the item's
 * new flag, then calls the handler from the last Fill, and only then does the shop layer hide the
 * mark. On cloning, each layer remaps its own Refs after those of its base.
 */
#pragma once
// The list entries of the equipment windows. BaseKXItemViewItem shows an
// item's icon, localised name, rarity background and selection frame;
// ShopKXItemViewItem adds the owned, equipped and locked markers, the "new"
// mark and the discount badge; KXUpgradableItemView adds the rank row and the
// blueprint bar of weapons and wears. An entry holds the catalogue object.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_texture.h"
#include "game/equipment_ui/item_state_rules.h"
#include "game/equipment_ui/kx_item_ui_utils.h"
#include "game/equipment_ui/rank_panel.h"
#include "game/profile/blueprint.h"
#include "game/profile/newly_added_items_manager.h"
#include "game/shop/price_view.h"
#include "game/shop/shop_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

namespace Additional {

// The blueprint count of an entry: "current/needed" with an arrow lit once
// enough are owned.
class BlueprintUpgradeProgressPanel : public engine::Component {
public:
    static constexpr const char* ARROW_ACTIVE_SPRITE_NAME = "IconArrowActive";
    static constexpr const char* ARROW_INACTIVE_SPRITE_NAME = "IconArrowInactive";

    BlueprintUpgradeProgressPanel() = default;
    BlueprintUpgradeProgressPanel(const BlueprintUpgradeProgressPanel&) = default;

    engine::Ref<engine::ui::UISprite> _arrowSprite;
    engine::Ref<engine::ui::UILabel> _progressLabel;

    // Reads the count held at this moment, so the panel has to be filled again after it changes.
    void Fill(const Blueprint& blueprint, int32_t needed) {
        Fill(blueprint.CurrentCount(), needed);
    }
    void Fill(int32_t current, int32_t needed);
    void SetState(bool shown);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace Additional

// Shows or hides an object, touching it only on a change.
void SetObjectState(engine::GameObject* go, bool shown);

// T has to derive from KXItem, since the look helpers take it as one. The handler receives the
// entry, not the item, so a window can both read ItemData and change the entry's selection.
template <class T>
class BaseKXItemViewItem : public engine::Component {
public:
    using ClickHandler = std::function<void(BaseKXItemViewItem<T>*)>;

    BaseKXItemViewItem() = default;
    BaseKXItemViewItem(const BaseKXItemViewItem&) = default;

    engine::Ref<engine::ui::UITexture> _tex;
    engine::Ref<engine::ui::UILocalize> _nameLoc;
    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::ui::UISprite> _nameBg;
    engine::Ref<engine::ui::UISprite> _selectedBGSprite;  // may be absent
    // Empty until the first Fill, which is why a click checks it.
    std::shared_ptr<T> _itemData;
    ClickHandler _onClickHandler;

    const std::shared_ptr<T>& ItemData() const { return _itemData; }
    engine::Transform* CachedTransform() { return this->transform(); }

    // [SECTION] Virtual operations, in slot order.
    virtual void Fill(const std::shared_ptr<T>& item, bool isSelected, ClickHandler handler) {
        // The item must not be null, as it is dereferenced below without a check.
        _itemData = item;
        _onClickHandler = std::move(handler);
        if (auto* tex = _tex.Get())
            tex->SetMainTexture(item->Ico());
        FillNameLabel(item->Name());
        SetState(*item, isSelected);
        KXItemUIUtils::SetNameLabelBackgrounds(item.get(), _nameBg.Get(), true);
    }
    // The name is handed over as a localisation term; no text is written to _nameLabel here.
    virtual void FillNameLabel(const std::string& term) {
        if (auto* loc = _nameLoc.Get())
            loc->SetTerm(term);
    }
    virtual void SetState(const T& item, bool isSelected) {
        engine::ui::UISprite* frame = _selectedBGSprite.Get();
        if (!frame)
            return;
        SetObjectState(frame->gameObject(), isSelected);
        // The colour is set again at each selection, because a refilled entry may hold an item of
        // another rarity. A hidden frame needs none.
        if (isSelected)
            KXItemUIUtils::SetSelectedBorderColor(frame, item);
    }
    // Bound to the entry's button.
    virtual void OnItemClicked() {
        UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
        // Comes before the handler, so code run by the click finds the flag already cleared.
        if (_itemData)
            ShopManager::Instance()->SetNewAddedFlagToFalse<T>(_itemData->ItemID());
        if (_onClickHandler)
            _onClickHandler(this);
    }

    // Touches the frame alone, without SetState, so it needs no item and leaves the markers as
    // they are.
    void DisableSelectState() {
        if (auto* frame = _selectedBGSprite.Get())
            SetObjectState(frame->gameObject(), false);
    }

protected:
    // Only the widgets are remapped. The item and the handler are plain copies, which stay in a
    // copied entry until its own Fill.
    void OnCloned(const engine::CloneMap& map) override {
        RemapRef(_tex, map);
        RemapRef(_nameLoc, map);
        RemapRef(_nameLabel, map);
        RemapRef(_nameBg, map);
        RemapRef(_selectedBGSprite, map);
    }
};

// SetState can be called again by itself to refresh the markers of the same item, but the discount
// badge is updated only by Fill.
template <class T>
class ShopKXItemViewItem : public BaseKXItemViewItem<T> {
public:
    using Base = BaseKXItemViewItem<T>;
    using typename Base::ClickHandler;

    ShopKXItemViewItem() = default;
    ShopKXItemViewItem(const ShopKXItemViewItem&) = default;

    // Follows the owned marker, despite its name: it is on for a bought item.
    engine::Ref<engine::GameObject> _inactiveStateObj;
    engine::Ref<engine::GameObject> _equippedStateObj;
    engine::Ref<engine::GameObject> _lockedStateObj;
    engine::Ref<engine::GameObject> _newItemObj;                    // may be absent
    engine::Ref<Additional::DiscountOrHitView> _discountOrHitView;  // may be absent
    // Kept apart from the object, so the answer is right even when _newItemObj is absent.
    bool _isItemNewlyAdded = false;

    bool IsItemNewlyAdded() const { return _isItemNewlyAdded; }

    void Fill(const std::shared_ptr<T>& item, bool isSelected, ClickHandler handler) override {
        Base::Fill(item, isSelected, std::move(handler));
        if (auto* badge = _discountOrHitView.Get())
            badge->Fill(item->Discount(), item->IsHit(), item->IsBuyed, item->IsLocked());
    }
    void SetState(const T& item, bool isSelected) override {
        Base::SetState(item, isSelected);
        // Flags is virtual, so a derived entry can change the state the markers follow without
        // replacing this method.
        const ItemMarkers markers = MarkersOf(Flags(item));
        SetObjectState(_inactiveStateObj.Get(), markers.owned);
        SetObjectState(_equippedStateObj.Get(), markers.equipped);
        SetObjectState(_lockedStateObj.Get(), markers.locked);
        // An item in use counts as seen, so its mark goes without a click. This method never turns
        // the mark on; that takes a call to SetNewItemState(true). The manager is given _itemData
        // because it needs the shared pointer, while the argument is only a reference.
        if (markers.equipped) {
            if (this->_itemData)
                NewlyAddedItemsManager::OnNewItemInspected(this->_itemData);
            SetNewItemState(false);
        }
    }
    void OnItemClicked() override {
        // The handler runs inside this call, so there IsItemNewlyAdded still tells whether the
        // entry was marked before the click, unless the handler changes it.
        Base::OnItemClicked();
        SetNewItemState(false);
    }
    virtual void SetNewItemState(bool isActive) {
        _isItemNewlyAdded = isActive;
        SetObjectState(_newItemObj.Get(), isActive);
    }

protected:
    // The state the markers follow.
    virtual ItemStateFlags Flags(const T& item) const { return ItemStateFlags::Of(item); }
    void OnCloned(const engine::CloneMap& map) override {
        Base::OnCloned(map);
        RemapRef(_inactiveStateObj, map);
        RemapRef(_equippedStateObj, map);
        RemapRef(_lockedStateObj, map);
        RemapRef(_newItemObj, map);
        RemapRef(_discountOrHitView, map);
    }
};

// The blueprint bar of an upgradable item: an owned one counts towards its
// next level when that needs blueprints, an unowned one towards crafting.
void FillBlueprintUpgradeBar(const KXItem& item, const IUpgradableKXItem& upgradable,
                             Additional::BlueprintUpgradeProgressPanel* bar);

// T has to be both a KXItem and an IUpgradableKXItem, since the same object is passed as both to
// the blueprint bar.
template <class T>
class KXUpgradableItemView : public ShopKXItemViewItem<T> {
public:
    using Base = ShopKXItemViewItem<T>;
    using typename Base::ClickHandler;

    KXUpgradableItemView() = default;
    KXUpgradableItemView(const KXUpgradableItemView&) = default;

    engine::Ref<Additional::RankPanel> _rankPanel;
    engine::Ref<Additional::BlueprintUpgradeProgressPanel> _bpProgressPanel;

    void Fill(const std::shared_ptr<T>& item, bool isSelected, ClickHandler handler) override {
        Base::Fill(item, isSelected, std::move(handler));
        FillBlueprintUpgradePanel(*item, _bpProgressPanel.Get());
    }
    // Virtual so that a derived entry can fill the bar by another rule and keep the rest of Fill.
    virtual void FillBlueprintUpgradePanel(const T& item,
                                           Additional::BlueprintUpgradeProgressPanel* bar) {
        FillBlueprintUpgradeBar(item, item, bar);
    }

protected:
    void OnCloned(const engine::CloneMap& map) override {
        Base::OnCloned(map);
        RemapRef(_rankPanel, map);
        RemapRef(_bpProgressPanel, map);
    }
};

}  // namespace GameUI
