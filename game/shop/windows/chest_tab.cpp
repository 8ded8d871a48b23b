/*
 * Lists the chests offered to the player and carries a purchase from the tap to the opening popup.
 * OnContentEnabled subscribes to the chest manager's events and fills the rows. A row's buy button
 * and the info popup both lead to BuyChest, which starts the purchase; the result arrives later as
 * an event, in OnChestBought or OnChestError. Between the two, _waiting keeps the waiting popup
 * open and _buying remembers the chest, so both handlers have to clear them.
 */
#include "game/shop/windows/chest_tab.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/shop_cost.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/shop/chest_opening_popup.h"
#include "game/shop/chest_slot_views.h"
#include "game/shop/shop_chests_manager.h"
#include "game/shop/shop_manager.h"
#include "game/ui/gui_helper.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"
#include "game/ui/waiting_popup.h"

namespace GameUI::ShopTabs {

// [SECTION] ChestsTabItemView

void ChestsTabItemView::InitCallbacks(std::function<void(const ChestPtr&)> onItemClicked,
                                      std::function<void(ChestsTabItemView*)> onBuy) {
    _onItemClicked = std::move(onItemClicked);
    _onBuyBtnClickedHandler = std::move(onBuy);
}

void ChestsTabItemView::Fill(const ChestPtr& chest) {
    Chest = chest;
    // With null the row remembers that it has no chest but keeps its old look; BuyChest ignores
    // such a chest.
    if (!chest)
        return;
    BaseShopTabItemView::Fill(chest->NameTerm(), chest->SpriteName(), chest->Cost.get(),
                              chest->PrevShopCost.get(), chest->Discount, chest->IsHit, false);
}

void ChestsTabItemView::OnItemClicked() {
    BaseShopTabItemView::OnItemClicked();
    if (_onItemClicked)
        _onItemClicked(Chest);
}

void ChestsTabItemView::OnBuyBtnClicked() {
    // Checked before the sound, so a row without a handler stays silent.
    if (!_onBuyBtnClickedHandler)
        return;
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    _onBuyBtnClickedHandler(this);
}

// [SECTION] ChestTab

void ChestTab::OnContentEnabled() {
    ShopChestsManager* chests = ShopManager::Instance()->ChestsManager();
    _chestEvents +=
        chests->OnChestBoughtEvent.Subscribe(engine::Bind(this, &ChestTab::OnChestBought));
    _chestEvents +=
        chests->OnChestErrorEvent.Subscribe(engine::Bind(this, &ChestTab::OnChestError));
    Fill();
}

void ChestTab::Fill() {
    engine::Transform* grid = GridTransform();
    const auto& offeredIds = LocalUser::Instance()->ChestsToBuy();
    // No list at all is different from an empty one: here the rows are hidden and the video slot
    // is left as it was, while an empty list goes on with 0 rows and still fills the slot.
    if (!offeredIds) {
        GUIHelper::HideItems<ChestsTabItemView>(grid);
        return;
    }
    std::vector<ChestPtr> offered;
    const auto& catalogue = ShopManager::Instance()->Chests();
    // Rows follow the order of the ids, not of the catalogue. An unknown id is reported and
    // skipped: for 7, 9 and 3 with no chest 9, the rows are 7 and 3.
    for (int32_t id : *offeredIds) {
        ChestPtr found;
        for (const auto& chest : catalogue)
            if (chest && chest->ID == id) {
                found = chest;
                break;
            }
        if (!found) {
            ExceptionAnalytic::Instance()->AddException(
                "[ChestTab.Fill()] Chest with id {0} does not exist in ShopManager.Instance.Chests "
                "user_id:{1}",
                id, LocalUser::UserID());
            continue;
        }
        offered.push_back(std::move(found));
    }
    auto click = [this](const ChestPtr& chest) { OnChestItemClicked(chest); };
    auto buy = [this](ChestsTabItemView* view) { OnBuyChestBtnClicked(view); };
    GUIHelper::FillComplicatedGUIList<ChestsTabItemView>(
        grid, static_cast<int32_t>(offered.size()), true,
        [&](int32_t index, ChestsTabItemView* view) {
            view->InitCallbacks(click, buy);
            view->Fill(offered[static_cast<size_t>(index)]);
            // Moving each row to the end in turn leaves them in the order of the offer, whatever
            // order reused rows had. The video slot is moved after them and so comes last.
            view->transform()->SetAsLastSibling();
        });
    if (VideoChestSlotView* video = _videoChestSlot.Get()) {
        video->InitCallbacks([this](const ChestPtr& chest) { OnVideoChestItemClicked(chest); });
        // Stays null when the inventory has no video chest, and the slot is filled with that null
        // too.
        ChestPtr videoChest;
        for (const auto& chest : Inventory::Instance()->Chests())
            if (chest && chest->Type == Chest::ChestType::VIDEO) {
                videoChest = chest;
                break;
            }
        video->Fill(videoChest);
        video->transform()->SetAsLastSibling();
    }
    SetScrollRulesAndReposition(static_cast<int32_t>(offered.size()));
}

void ChestTab::OnChestItemClicked(const ChestPtr& chest) {
    // The popup may outlive the tab, so its buy callback goes through a Ref and does nothing once
    // the tab is gone.
    _infoPopupCtrl.Show(chest, [self = engine::Ref<ChestTab>(this)](std::shared_ptr<::Chest> c) {
        if (ChestTab* tab = self.Get())
            tab->BuyChest(c);
    });
}

void ChestTab::OnVideoChestItemClicked(const ChestPtr& chest) {
    // The cast selects the overload of Show that takes a slot view; no buy callback is passed,
    // unlike for an offered chest.
    _infoPopupCtrl.Show(chest, static_cast<ChestSlotViewBase*>(_videoChestSlot.Get()));
}

void ChestTab::OnBuyChestBtnClicked(ChestsTabItemView* view) {
    if (view)
        BuyChest(view->Chest);
}

void ChestTab::BuyChest(const ChestPtr& chest) {
    if (!chest)
        return;
    ShopManager::Instance()->ChestsManager()->BuyChest(
        chest, [self = engine::Ref<ChestTab>(this), chest](bool underWay) {
            ChestTab* tab = self.Get();
            if (!tab || !underWay)
                return;
            // Set before the popup is shown, because the popup stays only while its condition
            // holds. The condition also fails when the tab is destroyed, so the popup does not
            // wait for a tab that no longer exists.
            tab->_waiting = true;
            tab->_buying = chest;
            tab->_waitingPopup = WaitingPopup::ShowPopupWhile([self] {
                ChestTab* t = self.Get();
                return t && t->_waiting;
            });
        });
}

// May be called when nothing is waiting: the flag is already false and the Ref gives null.
void ChestTab::EndWaiting() {
    _waiting = false;
    if (PopupInfo* popup = _waitingPopup.Get())
        popup->Destroy();
    _waitingPopup.Reset();
}

void ChestTab::OnChestBought(int32_t slot, const std::string& /*req*/, const ChestPtr& chest) {
    EndWaiting();
    _buying.reset();
    auto* popup =
        PopupManager::Instance()->ShowPopup<ChestOpeningPopup>(PopupType::ChestOpeningPopup);
    if (!popup)
        return;
    popup->OpenChest(
        chest, slot,
        [self = engine::Ref<ChestTab>(this)] {
            if (ChestTab* tab = self.Get())
                tab->Fill();
        },
        Torva::ADS::ADSType::None);
}

void ChestTab::OnChestError(ErrorInfo::CODE code, const std::string& /*text*/) {
    // The chest is taken out before the state is cleared, since its price is needed below. Without
    // a known chest or cost, even MISSING_MONEY ends in the general error popup.
    const ChestPtr buying = std::move(_buying);
    _buying.reset();
    EndWaiting();
    auto* popups = PopupManager::Instance();
    if (!popups)
        return;
    // A refused purchase is told in the currency of the chest's own price.
    if (code == ErrorInfo::CODE::MISSING_MONEY && buying && buying->Cost) {
        popups->ShowNoMoneyPopup(buying->Cost->SelectedVCost() != 0, false);
        return;
    }
    popups->ShowErrorPopup(code);
}

void ChestTab::OnCloned(const engine::CloneMap& map) {
    BaseShopTab::OnCloned(map);
    RemapRef(_videoChestSlot, map);
}

}  // namespace GameUI::ShopTabs
