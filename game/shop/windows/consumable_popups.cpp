/*
 * Fills, wires and builds three popups: the two that sell a grenade or a booster in three bundle
 * sizes, and the gem pack picker. Registered builders make each popup's object tree and store its
 * widgets in the popup's refs. OnCloned points those refs at a copy's own widgets, Fill writes the
 * offer into them, and button presses come back to the popup's handlers. A bundle press goes
 * through the virtual _BuyMethod to ShopManager, while the picker remembers the tapped item and
 * sends the buyer to the shop's gems tab.
 */
#include "game/shop/windows/consumable_popups.h"

// Sections: the bundle popups; the mini-shop; their templates.

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_texture.h"
#include "game/shop/bank_offers.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/shop_window.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/stock_popup_templates.h"
#include "game/ui/template_widgets.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

// [SECTION] The bundle popups

void BuySeveralItemsAtOncePopup_BuyBtnInfo::Fill(DurationType dt, const ShopCost& cost) {
    if (countLocParams)
        countLocParams->SetParameterValue("VALUE",
                                          std::to_string(BoostersHelper::GetBoosterOfferCount(dt)));
    const uint32_t soft = ShopCostHelper::GetBoosterShopPrice(cost, dt, true);
    // A soft price of 0 makes the other price the one shown. With soft 0 and the other 15 the
    // label reads 15 and both sprites are picked from the 0; with soft 300 the label reads 300 and
    // the second price is not asked for.
    const uint32_t price = soft != 0 ? soft : ShopCostHelper::GetBoosterShopPrice(cost, dt, false);
    if (btnSprite)
        btnSprite->SetSpriteName(std::string(ShopCostHelper::GetBuyBtnCostSprite(soft)));
    if (priceSprite)
        priceSprite->SetSpriteName(std::string(ShopCostHelper::GetSelectedShopSprite(soft)));
    if (priceLabel)
        priceLabel->SetText(std::to_string(price));
}

void BuySeveralItemsAtOncePopup_BuyBtnInfo::Remap(const engine::CloneMap& map) {
    RemapRef(countLocParams, map);
    RemapRef(btnSprite, map);
    RemapRef(priceSprite, map);
    RemapRef(priceLabel, map);
}

// Keeps the item for the later purchase and draws it. A null item clears the stored one but leaves
// the widgets as they were, and a press then only closes the popup. An item without a cost leaves
// the three buttons untouched.
template <class T>
void BuySeveralItemsAtOncePopup<T>::Fill(const std::shared_ptr<T>& item) {
    _itemToBuy = item;
    if (!item)
        return;
    if (auto icon = item->Ico(); icon && _tex)
        _tex->SetMainTexture(icon);
    if (_nameLocLabel)
        _nameLocLabel->SetTerm(item->Name());
    if (const ShopCost* cost = item->Shop_Cost()) {
        _smalest.Fill(DurationType::DAY, *cost);
        _middle.Fill(DurationType::WEEK, *cost);
        _biggest.Fill(DurationType::MONTH, *cost);
    }
}

// The purchase is started before Destroy, while _itemToBuy is still held, and its answer isn't
// awaited here. _BuyMethod returns a function, which the second pair of brackets calls with the
// item and term.
template <class T>
void BuySeveralItemsAtOncePopup<T>::BuyAndClose(DurationType dt) {
    // The purchase tests the price and tells of a shortfall itself.
    if (_itemToBuy)
        _BuyMethod()(_itemToBuy, dt);
    Destroy();
}

template <class T>
void BuySeveralItemsAtOncePopup<T>::OnCloseBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    Destroy();
}

// The copied refs name the source's widgets. Without this step Fill on a copy would draw into the
// source, so a new widget ref in the class needs its line here.
template <class T>
void BuySeveralItemsAtOncePopup<T>::OnCloned(const engine::CloneMap& map) {
    RemapRef(_tex, map);
    RemapRef(_nameLocLabel, map);
    _smalest.Remap(map);
    _middle.Remap(map);
    _biggest.Remap(map);
}

// The members above are templates defined in this source file, so other files can link only
// against the types instantiated here. A further item type needs its own line.
template class BuySeveralItemsAtOncePopup<Grenade>;
template class BuySeveralItemsAtOncePopup<Booster>;

BuyGrenadePopup::BuyMethod BuyGrenadePopup::_BuyMethod() const {
    return [](const std::shared_ptr<Grenade>& g, DurationType dt) {
        ShopManager::Instance()->BuyGrenade(g, dt);
    };
}

BuyBoosterPopup::BuyMethod BuyBoosterPopup::_BuyMethod() const {
    return [](const std::shared_ptr<Booster>& b, DurationType dt) {
        ShopManager::Instance()->BuyBooster(b, dt);
    };
}

// [SECTION] The mini-shop

void GameMiniShopPopupItem::Fill(const std::shared_ptr<BankGemPack>& pack) {
    _gemsPack = pack;
    if (pack && _sprite)
        GUIHelper::SetAndFitSprite(_sprite.Get(), pack->SpriteName(), glm::vec2(306.0f, 306.0f));
    if (pack && _nameLocLabel)
        _nameLocLabel->SetTerm(pack->NameTerm());
    // Filling drops the highlight, so a reused item doesn't start out looking picked.
    SetSelectedState(false);
}

void GameMiniShopPopupItem::SetSelectedState(bool isSelected) {
    if (_backgroundSprite)
        _backgroundSprite->SetColor(isSelected ? glm::vec4(0.5f, 0.5f, 0.5f, 1.0f)
                                               : glm::vec4(1.0f));
}

// The handler decides the look: its result is the new highlight state. The popup's handler gives
// true for a tap, and false once the popup is gone; with no handler the look stays.
void GameMiniShopPopupItem::OnItemClicked() {
    if (_onItemClicked)
        SetSelectedState(_onItemClicked(this));
}

void GameMiniShopPopupItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_backgroundSprite, map);
    RemapRef(_sprite, map);
    RemapRef(_nameLocLabel, map);
}

void GameMiniShopPopup::Fill(const std::vector<std::shared_ptr<BankGemPack>>& packs) {
    GUIHelper::FillComplicatedGUIList<GameMiniShopPopupItem>(
        _grid ? _grid->transform() : nullptr, static_cast<int32_t>(packs.size()), true,
        [&](int32_t index, GameMiniShopPopupItem* item) {
            // Ties the item to this popup. The handler holds a Ref and not a bare pointer, so a
            // tap that outlives the popup finds null and returns false.
            item->Init([self = engine::Ref<GameMiniShopPopup>(this)](GameMiniShopPopupItem* i) {
                GameMiniShopPopup* popup = self.Get();
                return popup && popup->OnItemClicked(i);
            });
            item->Fill(packs[static_cast<size_t>(index)]);
            // Moving each item to the end in turn leaves the siblings in the order of packs, ready
            // for Reposition.
            item->transform()->SetAsLastSibling();
        });
    if (_grid)
        _grid->Reposition();
    if (_buyBtn)
        _buyBtn->SetIsEnabled(false);
}

// The result goes back to the item, which highlights itself on true. A null item clears the pick
// and turns the buy button off again.
bool GameMiniShopPopup::OnItemClicked(GameMiniShopPopupItem* clickedItem) {
    // The previous pick keeps its look: the popup redraws only the new one.
    _selectedItem = clickedItem;
    if (_buyBtn)
        _buyBtn->SetIsEnabled(clickedItem != nullptr);
    return true;
}

void GameMiniShopPopup::OnBuyBtnClicked() {
    // Gem packs are sold by the platform's store, which the shop's gems tab
    // stands for here.
    if (!_selectedItem)
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    // The picked pack isn't handed on: the pick only lets the press through. No member is used
    // after Destroy.
    Destroy();
    OpenShop(ShopTab::Gems);
}

void GameMiniShopPopup::OnCloseBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    Destroy();
}

void GameMiniShopPopup::OnCloned(const engine::CloneMap& map) {
    RemapRef(_buyBtn, map);
    RemapRef(_titleLocLabel, map);
    RemapRef(_grid, map);
    RemapRef(_selectedItem, map);
}

// [SECTION] Their templates

namespace {

namespace W = TemplateWidgets;

// Makes one bundle button and returns refs to the parts that Fill rewrites for its term. P is
// deduced from both the popup and the handler, so the two must name the same class.
template <class P>
BuySeveralItemsAtOncePopup_BuyBtnInfo BundleButton(engine::GameObject* root, P* popup,
                                                   const char* name, float x,
                                                   void (P::*onClick)()) {
    engine::ui::UIButton* button =
        W::Button(root, name, {x, -150, 0}, 300, 200, "BtnGreenBuy", popup, onClick);
    engine::GameObject* go = button->gameObject();
    BuySeveralItemsAtOncePopup_BuyBtnInfo info;
    info.btnSprite = go->GetComponent<engine::ui::UISprite>();
    engine::ui::UILocalize* count = W::Term(go, "Count", {0, 50, 0}, 260, 30, "Gui/txtPieces");
    count->gameObject()->GetComponent<engine::ui::UILabel>()->SetDepth(3);
    info.countLocParams = count->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    info.priceSprite = W::Sprite(go, "Currency", {-60, -40, 0}, 48, 48, "IconContrabucks");
    info.priceSprite->SetDepth(3);
    info.priceLabel = W::Label(go, "Price", {30, -40, 0}, 140, 30);
    info.priceLabel->SetDepth(3);
    return info;
}

template <class P>
engine::GameObject* BuildBundlePopup(const char* name, PopupType type) {
    engine::GameObject* root = W::Root(name);
    using B = BuySeveralItemsAtOncePopup<typename P::Item>;
    // The pointer is to the base because &B::OnSmalestBtnClicked has the base class in its type.
    // Passing a P* along with it to BundleButton would deduce two different types and not compile.
    B* popup = root->AddComponent<P>();
    popup->SetCurrentType(type);
    W::Sprite(root, "Back", {0, 0, 0}, 1100, 700, "PopupBack");
    engine::GameObject* texGo = W::Child(root, "Icon", {0, 180, 0});
    popup->_tex = texGo->AddComponent<engine::ui::UITexture>();
    popup->_tex->SetDimensions(200, 200);
    popup->_nameLocLabel = W::Term(root, "Name", {0, 300, 0}, 800, 36, "");
    popup->_smalest = BundleButton(root, popup, "BtnSmallest", -350.0f, &B::OnSmalestBtnClicked);
    popup->_middle = BundleButton(root, popup, "BtnMiddle", 0.0f, &B::OnMiddleBtnClicked);
    popup->_biggest = BundleButton(root, popup, "BtnBiggest", 350.0f, &B::OnBiggestBtnClicked);
    W::Button(root, "BtnClose", {510, 310, 0}, 72, 72, "BtnClose", popup, &B::OnCloseBtnClicked);
    return root;
}

engine::GameObject* BuildGameMiniShopPopup() {
    engine::GameObject* root = W::Root("GameMiniShopPopup");
    auto* popup = root->AddComponent<GameMiniShopPopup>();
    popup->SetCurrentType(PopupType::GameMiniShopPopup);
    W::Sprite(root, "Back", {0, 0, 0}, 1400, 700, "PopupBack");
    popup->_titleLocLabel = W::Term(root, "Title", {0, 300, 0}, 900, 36, "Bank/txtMiniShopTitle");
    engine::GameObject* gridGo = W::Child(root, "Packs", {-450, 60, 0});
    auto* grid = gridGo->AddComponent<engine::ui::UIGrid>();
    grid->cellWidth = 320.0f;
    popup->_grid = grid;
    engine::GameObject* itemGo = W::Child(gridGo, "Pack", {0, 0, 0});
    auto* item = itemGo->AddComponent<GameMiniShopPopupItem>();
    engine::ui::UIButton* tap = W::Button(itemGo, "Back", {0, 0, 0}, 306, 360, "BgWhite", item,
                                          &GameMiniShopPopupItem::OnItemClicked);
    item->_backgroundSprite = tap->gameObject()->GetComponent<engine::ui::UISprite>();
    item->_sprite = W::Sprite(itemGo, "Picture", {0, 20, 0}, 306, 306, "");
    item->_sprite->SetDepth(2);
    item->_nameLocLabel = W::Term(itemGo, "Name", {0, -160, 0}, 300, 24, "");
    // This blank item starts hidden, so an unfilled popup shows no empty card.
    itemGo->SetActive(false);
    engine::ui::UIButton* buy = W::Button(root, "BtnBuy", {0, -280, 0}, 300, 90, "BtnGreenBuy",
                                          popup, &GameMiniShopPopup::OnBuyBtnClicked);
    W::Caption(buy)->SetTerm("Popups/btnBuy");
    popup->_buyBtn = buy;
    W::Button(root, "BtnClose", {660, 310, 0}, 72, 72, "BtnClose", popup,
              &GameMiniShopPopup::OnCloseBtnClicked);
    return root;
}

engine::GameObject* BuildBuyGrenadePopup() {
    return BuildBundlePopup<BuyGrenadePopup>("BuyGrenadePopup", PopupType::BuyGrenadePopup);
}

engine::GameObject* BuildBuyBoosterPopup() {
    return BuildBundlePopup<BuyBoosterPopup>("BuyBoosterPopup", PopupType::BuyBoosterPopup);
}

}  // namespace

// Hands over the builder function, not a built popup, under the same type that the builder sets
// with SetCurrentType.
void BuyGrenadePopup::RegisterTemplate() {
    RegisterPopupTemplate(PopupType::BuyGrenadePopup, &BuildBuyGrenadePopup);
}

void BuyBoosterPopup::RegisterTemplate() {
    RegisterPopupTemplate(PopupType::BuyBoosterPopup, &BuildBuyBoosterPopup);
}

void GameMiniShopPopup::RegisterTemplate() {
    RegisterPopupTemplate(PopupType::GameMiniShopPopup, &BuildGameMiniShopPopup);
}

}  // namespace GameUI
