/*
 * Shows one set pack as a popup with its prices, time left, discount and a grid of contents, and
 * reports which buy button was pressed. The builder at the end lays out the template, and the
 * OnCloned methods point a copy's references at its own parts. Fill then writes the pack into
 * those widgets and has each grid entry fill itself, while Update keeps the timer running. The
 * popup sends no purchase itself: a buy button sets the closing result and destroys it.
 */
#include "game/shop/windows/bank_sets_popup.h"

// Sections: the entries; the popup; its template.

#include <string>

#include <glm/vec4.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_texture.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/utils.h"
#include "game/profile/timer_panel.h"
#include "game/profile/weapon.h"
#include "game/shop/price_view.h"
#include "game/shop/windows/premium_panels.h"
#include "game/shop/windows/shop_tabs.h"
#include "game/shop/windows/shop_widgets.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/stock_popup_templates.h"
#include "game/ui/template_widgets.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

using ShopWidgets::SetActiveIfDiffers;

// [SECTION] The entries

void BankSetsPopupScrollItem::SetupCountLabel(int32_t count) {
    engine::ui::UILabel* label = _countLabel.Get();
    if (!label)
        return;
    // A single piece shows no number: 1 or less hides the label, 3 shows "3".
    label->SetEnabled(count > 1);
    if (count > 1)
        label->SetText(std::to_string(count));
}

void BankSetsPopupScrollItem::SetViewType(bool texture) {
    // The picture and the sprite occupy the same place in the entry, so one is switched off
    // whenever the other is switched on.
    if (_tex)
        _tex->SetEnabled(texture);
    if (_sprite)
        _sprite->SetEnabled(!texture);
}

// Works in two ways: an entry with an item shows the item's picture and name, one without shows a
// currency sprite. Count and stars are set first because they apply to both.
void BankSetsPopupScrollItem::Fill(const BankSetPack::BankSetItem& entry) {
    using T = BankSetPack::BankPackageItemType;
    SetupCountLabel(entry.Count);
    if (Old::WeaponStarsTable* stars = _starsTable.Get()) {
        // The cast of a null item is null as well, so a currency entry hides the stars just as a
        // non-weapon item does.
        const auto* weapon = dynamic_cast<const Weapon*>(entry.Item.get());
        SetActiveIfDiffers(stars->gameObject(), weapon != nullptr);
        if (weapon)
            stars->SetWeaponRate(weapon->Damage(), weapon->Rapidity(), weapon->Deviation(),
                                 weapon->Distance());
    }
    if (entry.Item) {
        SetViewType(true);
        if (_tex)
            _tex->SetMainTexture(entry.Item->Ico());
        if (_nameLocLabel)
            _nameLocLabel->SetTerm(entry.Item->Name());
        ItemNameLook::SetNameLabelColor(_nameLabel.Get(), entry.Item.get());
        ItemNameLook::SetNameLabelBackgrounds(entry.Item.get(), _nameBackgroundSprite.Get(), true);
        if (_itemBackSprite)
            _itemBackSprite->SetSpriteName(
                entry.ItemType == KXItemType::BLUEPRINT ? "BgDesignBlue" : "BgSaleGreyMood");
        return;
    }
    SetViewType(false);
    ItemNameLook::SetNameLabelColor(_nameLabel.Get(), nullptr);
    ItemNameLook::SetNameLabelBackgrounds(nullptr, _nameBackgroundSprite.Get(), true);
    // Both stay null for a type that is neither currency, and the sprite name and term are then
    // left untouched.
    const char* sprite = nullptr;
    const char* term = nullptr;
    if (entry.BankItemType == T::VCur) {
        sprite = "Gold";
        term = "Gui/btnGold";
    } else if (entry.BankItemType == T::RCur) {
        sprite = "Gems";
        term = "Gui/btnCrystals";
    }
    if (sprite && _sprite)
        _sprite->SetSpriteName(sprite);
    if (term && _nameLocLabel)
        _nameLocLabel->SetTerm(term);
    // Done after the sprite name is set, so that the fitting works on the sprite now shown.
    if (_sprite)
        Utils::FitSprite(_sprite.Get(), _maxSpriteSize);
}

// Without this, a copied entry would write into the widgets of the entry it was copied from. A new
// widget reference in the class needs its line here.
void BankSetsPopupScrollItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_tex, map);
    RemapRef(_sprite, map);
    RemapRef(_nameLocLabel, map);
    RemapRef(_nameLabel, map);
    RemapRef(_countLabel, map);
    RemapRef(_nameBackgroundSprite, map);
    RemapRef(_itemBackSprite, map);
    RemapRef(_starsTable, map);
}

// [SECTION] The popup

void BankSetsPopup::Fill(const std::shared_ptr<BankSetPack>& pack) {
    // Stored even when null; in that case the widgets keep their former content.
    _pack = pack;
    if (!pack)
        return;
    if (_nameLocLabel)
        _nameLocLabel->SetTerm(pack->NameTerm());
    if (_iconTexture)
        _iconTexture->SetMainTexture(pack->IcoBig());
    // The parts are matched by position: price and previous price for coins, the same pair for
    // gems, then the level notice and its parameters. Swapping two of the same type would still
    // compile.
    ShopTabs::ShowSetPackOffer(
        *pack, {_buyBtnPriceView.Get(), _prevPriceView.Get(), _buyByGemsPriceView.Get(),
                _buyByGemsPrevPriceView.Get(), _inactiveStateObj.Get(), _needLvlParams.Get()});
    if (Additional::TimerPanel* timer = _timerPanel.Get()) {
        // The panel shows while the pack has a duration with seconds left; no duration or 0
        // seconds hides it.
        const auto duration = pack->GetDuration();
        SetActiveIfDiffers(timer->gameObject(), duration && duration->TotalSec() > 0);
        // Holds a Ref instead of the raw pointer, because the callback can fire after the panel is
        // gone. It hides the panel, which also stops the updates made in Update.
        timer->InitCallbacks([ref = engine::Ref<Additional::TimerPanel>(timer)] {
            if (Additional::TimerPanel* t = ref.Get())
                SetActiveIfDiffers(t->gameObject(), false);
        });
        timer->Init(pack);
    }
    // A discount of 0 hides the whole panel and leaves its labels as they are; 15 puts "15%" on
    // both.
    const bool discounted = pack->Discount >= 1;
    SetActiveIfDiffers(_discounts_Panel.Get(), discounted);
    if (discounted) {
        const std::string text = game::FormatComposite("{0}%", pack->Discount);
        for (engine::ui::UILabel* label : {_discount_1_Label.Get(), _discount_2_Label.Get()})
            if (label)
                label->SetText(text);
    }
    engine::Transform* grid = _grid ? _grid->transform() : nullptr;
    if (!pack->Items.empty()) {
        GUIHelper::FillComplicatedGUIList<BankSetsPopupScrollItem>(
            grid, static_cast<int32_t>(pack->Items.size()), true,
            [&](int32_t index, BankSetsPopupScrollItem* view) {
                view->Fill(pack->Items[static_cast<size_t>(index)]);
                // Moving each view to the end as it is filled leaves the siblings in filling
                // order, whatever their order was before.
                view->transform()->SetAsLastSibling();
            });
    } else {
        // An empty pack hides the entry views, so those of an earlier pack do not stay visible.
        GUIHelper::HideItems<BankSetsPopupScrollItem>(grid);
    }
    // Comes last because the layout depends on which entries are shown and on their order.
    if (_grid)
        _grid->Reposition();
}

// The timer advances while its panel is visible, parents included.
void BankSetsPopup::Update() {
    Additional::TimerPanel* timer = _timerPanel.Get();
    if (timer && timer->gameObject()->activeInHierarchy())
        timer->UpdateTimer();
}

void BankSetsPopup::OnBuyByCoinsBtnClicked() {
    // The result has to be set before Destroy, so that it is in place when the popup closes.
    SetClosingResult(BUY_BY_COINS);
    Destroy();
}

void BankSetsPopup::OnBuyByGemsBtnClicked() {
    SetClosingResult(BUY_BY_GEMS);
    Destroy();
}

// Sets no closing result, which is how a cancel differs from the two buy buttons.
void BankSetsPopup::OnCloseBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    Destroy();
}

// Covers the widget references; the pack is not part of the cloned tree and comes from Fill.
void BankSetsPopup::OnCloned(const engine::CloneMap& map) {
    RemapRef(_nameLocLabel, map);
    RemapRef(_iconTexture, map);
    RemapRef(_discounts_Panel, map);
    RemapRef(_discount_1_Label, map);
    RemapRef(_discount_2_Label, map);
    RemapRef(_timerPanel, map);
    RemapRef(_buyBtnPriceView, map);
    RemapRef(_prevPriceView, map);
    RemapRef(_buyByGemsPriceView, map);
    RemapRef(_buyByGemsPrevPriceView, map);
    RemapRef(_inactiveStateObj, map);
    RemapRef(_needLvlParams, map);
    RemapRef(_grid, map);
}

// [SECTION] Its template

namespace {

namespace W = TemplateWidgets;

// Builds the object tree and stores the parts in the fields that Fill uses. A reference set here
// must also be remapped in OnCloned to work in a copy.
engine::GameObject* BuildBankSetsPopup() {
    engine::GameObject* root = W::Root("BankSetsPopup");
    auto* popup = root->AddComponent<BankSetsPopup>();
    popup->SetCurrentType(PopupType::BankSetsPopup);
    W::Sprite(root, "Back", {0, 0, 0}, 1400, 800, "PopupBack");
    popup->_nameLocLabel = W::Term(root, "Title", {0, 340, 0}, 1000, 40, "");
    engine::GameObject* pic = W::Child(root, "Picture", {-400, 100, 0});
    popup->_iconTexture = pic->AddComponent<engine::ui::UITexture>();
    popup->_iconTexture->SetDimensions(400, 300);
    // Both labels hang under this object, so Fill shows or hides them with one switch.
    engine::GameObject* discounts = W::Child(root, "Discounts", {-560, 260, 0});
    popup->_discount_1_Label = W::Label(discounts, "Discount1", {0, 0, 0}, 120, 30);
    popup->_discount_2_Label = W::Label(discounts, "Discount2", {0, -40, 0}, 120, 30);
    popup->_discounts_Panel = discounts;
    popup->_timerPanel = ShopWidgets::Timer(root, "Timer", {-400, -80, 0});
    engine::GameObject* gridGo = W::Child(root, "Entries", {200, 100, 0});
    auto* grid = gridGo->AddComponent<engine::ui::UIGrid>();
    // The cell is 220 wide and an entry's back 200, which leaves 20 between neighbours, with three
    // entries to a line.
    grid->cellWidth = 220.0f;
    grid->maxPerLine = 3;
    popup->_grid = grid;
    // The sample entry from which the list is filled; it lies under the grid so that entries are
    // laid out there.
    engine::GameObject* entryGo = W::Child(gridGo, "Entry", {0, 0, 0});
    auto* entry = entryGo->AddComponent<BankSetsPopupScrollItem>();
    entry->_itemBackSprite = W::Sprite(entryGo, "Back", {0, 0, 0}, 200, 200, "BgSaleGreyMood");
    engine::GameObject* texGo = W::Child(entryGo, "Icon", {0, 20, 0});
    entry->_tex = texGo->AddComponent<engine::ui::UITexture>();
    entry->_tex->SetDimensions(160, 120);
    // Raised above the entry's back, like the currency sprite, which lies at the same position.
    entry->_tex->SetDepth(1);
    entry->_sprite = W::Sprite(entryGo, "Currency", {0, 20, 0}, 120, 120, "");
    entry->_sprite->SetDepth(1);
    entry->_nameBackgroundSprite = W::Sprite(entryGo, "NameBg", {0, -70, 0}, 200, 36, "");
    entry->_nameLocLabel = W::Term(entryGo, "Name", {0, -70, 0}, 200, 22, "");
    // The localizer and the label sit on one object: Fill sets the term on the first and the
    // colour on the second.
    entry->_nameLabel = entry->_nameLocLabel->gameObject()->GetComponent<engine::ui::UILabel>();
    entry->_countLabel = W::Label(entryGo, "Count", {70, 70, 0}, 60, 24);
    entry->_starsTable = Old::BuildWeaponStarsTable(entryGo, "Stars", -60, -100);
    // Hidden, so the unfilled sample does not show up in the grid.
    entryGo->SetActive(false);

    // Both buy buttons and the level notice are placed at {300, -300, 0} and would overlap if
    // shown together. Fill passes their parts to ShowSetPackOffer.
    engine::ui::UIButton* coins =
        W::Button(root, "BtnBuyByCoins", {300, -300, 0}, 300, 90, "BtnYellowBattle", popup,
                  &BankSetsPopup::OnBuyByCoinsBtnClicked);
    popup->_buyBtnPriceView = ShopWidgets::PriceOnButton(coins);
    popup->_prevPriceView = ShopWidgets::Price(root, "PrevPrice", {300, -220, 0});
    engine::ui::UIButton* gems =
        W::Button(root, "BtnBuyByGems", {300, -300, 0}, 300, 90, "BtnGreenBuy", popup,
                  &BankSetsPopup::OnBuyByGemsBtnClicked);
    popup->_buyByGemsPriceView = ShopWidgets::PriceOnButton(gems);
    popup->_buyByGemsPrevPriceView = ShopWidgets::Price(root, "PrevGemsPrice", {300, -220, 0});
    engine::GameObject* inactive = W::Child(root, "NeedLevel", {300, -300, 0});
    engine::ui::UILocalize* level =
        W::Term(inactive, "Text", {0, 0, 0}, 400, 28, "Bank/txtNeedLevel");
    // Added to the text's own object, next to the localizer.
    popup->_needLvlParams = level->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    popup->_inactiveStateObj = inactive;
    inactive->SetActive(false);
    W::Button(root, "BtnClose", {660, 360, 0}, 72, 72, "BtnClose", popup,
              &BankSetsPopup::OnCloseBtnClicked);
    return root;
}

}  // namespace

// Has to run before a popup of this type is requested, since the builder is known by its type
// through this call.
void BankSetsPopup::RegisterTemplate() {
    RegisterPopupTemplate(PopupType::BankSetsPopup, &BuildBankSetsPopup);
}

}  // namespace GameUI
