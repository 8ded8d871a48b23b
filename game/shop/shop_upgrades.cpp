// [SECTION] upgrades   the owned level's next one, weapons and wears
// [SECTION] crafting   an item from its blueprints
// [SECTION] sale       blueprints for currency and experience

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/player_view.h"
#include "game/profile/weapon_slot.h"
#include "game/shop/shop_analytics.h"
#include "game/shop/shop_manager.h"
#include "game/shop/shop_purchase.h"
#include "game/ui/popup_manager.h"

namespace {

// The inventory's own list of the item's kind.
template <class T>
void Replace(std::vector<std::shared_ptr<T>>& owned, const std::shared_ptr<KXItem>& oldItem,
             const std::shared_ptr<KXItem>& newItem) {
    // Clears the bought and enabled flags on the entries it drops, because other holders may keep
    // those objects alive after they leave the list. The match is by item ID, so duplicates of the
    // old item go too, while null entries stay.
    std::erase_if(owned, [&](const auto& item) {
        if (!item || item->ItemID() != oldItem->ItemID())
            return false;
        item->IsBuyed = false;
        item->SetEnabled(false);
        return true;
    });
    // The caller's object may be a different one from the list's entry with the same ID, so its
    // flags are cleared separately.
    oldItem->IsBuyed = false;
    oldItem->SetEnabled(false);
    // The cast gives null when the new item is missing or of another kind, and then nothing is
    // added. The ID check keeps a second copy out of the list.
    auto added = std::dynamic_pointer_cast<T>(newItem);
    if (added && !Inventory::HaveItemWithID(owned, added->ItemID()))
        owned.push_back(added);
}

// Picks the target by the item's runtime type: a weapon goes into the weapon slot, a wear onto the
// player view. Null or another kind falls through both casts and changes nothing.
void Equip(const std::shared_ptr<KXItem>& item) {
    if (auto weapon = std::dynamic_pointer_cast<Weapon>(item)) {
        if (const auto& slot = LocalUser::WeaponSlot())
            slot->Set(weapon);
    } else if (auto wear = std::dynamic_pointer_cast<Wear>(item)) {
        if (const auto& view = LocalUser::View())
            view->DressUp(wear);
    }
}

bool NeedsBlueprints(const BaseUpgrade& level) {
    return level.Currency == BaseUpgrade::UpgradeCurrency::BlueprintsAndMoney;
}

}  // namespace

// [SECTION] upgrades

std::shared_ptr<BaseUpgrade> ShopManager::UpgradeStep(const KXItem& item) const {
    // Returns the level the item stands on, not the one being bought. A non-null result promises
    // that NextLevel() and its ShopItem() exist, and that the blueprint is in the catalogue if the
    // level needs one. BuyUpgrade and SendUpgradeBuying dereference these without checking again.
    const auto* upgradable = dynamic_cast<const IUpgradableKXItem*>(&item);
    auto level = upgradable ? upgradable->Upgrade() : nullptr;
    if (!level)
        return nullptr;
    const auto next = level->NextLevel();
    if (!next || !next->ShopItem()) {
        engine::Log::Error("[ShopManager] no next level to upgrade {} to", item.SystemName());
        return nullptr;
    }
    if (NeedsBlueprints(*level) && !GetBlueprintByID(level->BlueprintID)) {
        engine::Log::Error(
            "[ShopManager] the upgrade of {} names blueprint {} the catalogue "
            "does not hold",
            item.SystemName(), level->BlueprintID);
        return nullptr;
    }
    return level;
}

void ShopManager::BuyWeaponUpgrade(const std::shared_ptr<Weapon>& weapon) {
    BuyUpgrade(weapon, true);
}

void ShopManager::BuyWearUpgrade(const std::shared_ptr<Wear>& wear) {
    BuyUpgrade(wear, false);
}

void ShopManager::SendWeaponUpgradeBuying(const std::shared_ptr<Weapon>& weapon) {
    SendUpgradeBuying(weapon, true);
}

void ShopManager::BuyUpgrade(const std::shared_ptr<KXItem>& item, bool weapon) {
    // The raw pointer is the key of the pending mark, so a second request for the same object
    // stops here while the first is open.
    if (!item || IsPurchasePending(item.get()))
        return;
    const auto level = UpgradeStep(*item);
    if (!level)
        return;
    // Points into level, which stays alive in this function; null means the level has no price in
    // currency.
    const ShopCost* cost = level->Cost ? &*level->Cost : nullptr;
    if (!CanBuyCheck(cost, true))
        return;
    // Stays 0 for a level paid without blueprints, which skips the count test. With 5 needed and 4
    // held the purchase ends here, before any pending mark is set. The lookup below cannot be
    // null, since UpgradeStep has checked it.
    const int32_t blueprints = NeedsBlueprints(*level) ? level->BlueprintCountToUpgrade : 0;
    // Too few blueprints: declined without a question.
    if (blueprints > 0 && GetBlueprintByID(level->BlueprintID)->CurrentCount() < blueprints)
        return;
    // Marked before the question is shown, so a repeated click during the popup is turned away by
    // the check at the top.
    BeginPurchase(item.get());
    const std::string name = item->Name();
    // The first callback borrows the local name and the cost pointer, so it must run before this
    // function returns. The last one owns the item through its shared pointer and can run later.
    Ask(
        item.get(),
        [&name, cost, blueprints](GameUI::PopupManager& popups, std::function<void(bool)> a) {
            popups.ShowUpgradePurchaseConfirmationPopup(name, cost, blueprints, std::move(a));
        },
        [this, item, weapon] { SendUpgradeBuying(item, weapon); });
}

void ShopManager::SendUpgradeBuying(const std::shared_ptr<KXItem>& item, bool weapon) {
    // The step is read again because the item may have changed while the question was open. If
    // there is none now, the pending mark is released, or the item could not be bought again.
    const auto level = item ? UpgradeStep(*item) : nullptr;
    if (!level) {
        if (item)
            EndPurchase(item.get());
        return;
    }
    // SendWeaponUpgradeBuying comes here without a question, so the mark may not be set yet.
    if (!IsPurchasePending(item.get()))
        BeginPurchase(item.get());
    auto p = std::make_shared<Purchase>();
    // The request names the current level's UpgradeID and number; the answer handler moves the
    // item on to the next level.
    p->url = (weapon ? WebUrls::BUY_WEAPON_UPGRADE_URL() : WebUrls::BUY_WEAR_UPGRADE_URL()) +
             RequestKeys::Param(RequestKeys::IdKey, level->UpgradeID) +
             RequestKeys::Param(RequestKeys::Level, level->Level());
    if (weapon)
        p->tag = std::dynamic_pointer_cast<Weapon>(item);
    else
        p->tag = std::dynamic_pointer_cast<Wear>(item);
    p->key = item.get();
    if (level->Cost)
        p->charge = ChargeOf(*level->Cost);
    // A free upgrade counts as soft: soft 0 and hard 0 give true, soft 0 and hard 30 give false,
    // soft 100 gives true whatever hard is.
    p->softPrice = p->charge.soft != 0 || p->charge.hard == 0;
    // Runs on a positive answer. It keeps the level that was sent, so the blueprints spent and the
    // item given match the request even if the item's step is read differently by then.
    p->onTrue = [this, item, level, weapon](const nlohmann::json&) {
        if (NeedsBlueprints(*level))
            if (auto bp = GetBlueprintByID(level->BlueprintID))
                bp->CraftUpgrade(*level);
        const std::shared_ptr<KXItem> next = level->NextLevel()->ShopItem();
        Inventory* inventory = Inventory::Instance();
        // Replace needs the concrete list type, hence the branch. The old item leaves the
        // inventory before the new one is prepared and equipped.
        if (weapon)
            Replace(inventory->Weapons(), item, next);
        else
            Replace(inventory->Wears(), item, next);
        PrepareItemForUsing(next.get());
        Equip(next);
        if (weapon) {
            // The new item goes first and the old one second.
            OnBoughtWeaponUpgrade(std::dynamic_pointer_cast<Weapon>(next),
                                  std::dynamic_pointer_cast<Weapon>(item));
            if (auto& event = ShopAnalytics::Slots().buyWeaponUpgrade)
                event(next->SystemName(), next->ItemID());
        } else {
            OnBoughtWearUpgrade(std::dynamic_pointer_cast<Wear>(next),
                                std::dynamic_pointer_cast<Wear>(item));
            if (auto& event = ShopAnalytics::Slots().buyWearUpgrade)
                event(next->SystemName(), next->ItemID());
        }
    };
    SendPurchase(std::move(p));
}

// [SECTION] crafting

void ShopManager::CraftBlueprint(const std::shared_ptr<Blueprint>& bp) {
    if (!bp || IsPurchasePending(bp.get()))
        return;
    // The pending mark belongs to the blueprint, not to the item it makes.
    const auto item = bp->ContainedItem();
    if (!item) {
        engine::Log::Error("[ShopManager] blueprint {} crafts no catalogue item", bp->ID);
        return;
    }
    // A level-locked item is not crafted; the backend would refuse it too.
    if (int64_t{LocalUser::Level()} < int64_t{item->NeedLvl()})
        return;
    // The search compares pointers, so another object with the same blueprint ID does not count as
    // held.
    const auto& held = Inventory::Instance()->Blueprints();
    if (std::find(held.begin(), held.end(), bp) == held.end()) {
        engine::Log::Error("[ShopManager] blueprint {} is not held", bp->ID);
        return;
    }
    if (!CanBuyCheck(&bp->Cost, true))
        return;
    BeginPurchase(bp.get());
    const std::string name = item->Name();
    Ask(
        bp.get(),
        [&name, bp](GameUI::PopupManager& popups, std::function<void(bool)> answered) {
            popups.ShowCraftPurchaseConfirmationPopup(name, &bp->Cost, bp->NeededCount,
                                                      std::move(answered));
        },
        [this, bp, item] {
            auto p = std::make_shared<Purchase>();
            p->url = WebUrls::BUY_BLUEPRINT_URL() + RequestKeys::Param(RequestKeys::IdKey, bp->ID);
            p->tag = bp;
            p->key = bp.get();
            p->charge = ChargeOf(bp->Cost);
            // Unlike an upgrade, a craft with no charge at all gives false here.
            p->softPrice = p->charge.soft != 0;
            // The item is prepared and equipped before Craft() updates the blueprint, and
            // listeners hear of it after both.
            p->onTrue = [this, bp, item](const nlohmann::json&) {
                PrepareItemForUsing(item.get());
                Equip(item);
                bp->Craft();
                OnBlueprintCrafted(bp);
                if (auto& event = ShopAnalytics::Slots().craftBlueprint)
                    event(bp->ID, KXItemTypeName(item->ItemType()), item->ItemID(),
                          item->SystemName());
            };
            SendPurchase(std::move(p));
        });
}

// [SECTION] sale

void ShopManager::SellBlueprints(
    const std::shared_ptr<Blueprint>& bp, int32_t count,
    std::function<void(const std::shared_ptr<Blueprint>&, int32_t, bool)> onSold) {
    // Makes the callback optional. The handlers below copy it, so it outlives this call.
    auto tell = [onSold](const std::shared_ptr<Blueprint>& b, int32_t n, bool ok) {
        if (onSold)
            onSold(b, n, ok);
    };
    // With 5 held, a sale of 6 or of 0 is refused. The caller still gets its answer through the
    // callback, and a pending mark set by another purchase is left alone.
    if (!bp || count < 1 || count > bp->CurrentCount() || IsPurchasePending(bp.get())) {
        engine::Log::Error("[ShopManager] a sale of {} blueprints of {} is refused", count,
                           bp ? bp->ID : 0);
        tell(bp, count, false);
        return;
    }
    BeginPurchase(bp.get());
    auto p = std::make_shared<Purchase>();
    p->url = WebUrls::SELL_BLUEPRINTS_URL() + RequestKeys::Param(RequestKeys::IdKey, bp->ID) +
             RequestKeys::Param(RequestKeys::Count, count);
    p->tag = bp;
    p->key = bp.get();
    // Both failure paths report false and leave the count and balances as they were, since these
    // change in onTrue alone.
    p->onFalse = [bp, count, tell](const nlohmann::json*, const std::string&) {
        tell(bp, count, false);
    };
    p->onFinalFailure = [bp, count, tell] { tell(bp, count, false); };
    p->onTrue = [this, bp, count, tell](const nlohmann::json&) {
        // Subtracts from the count at the time of the answer, which may have dropped since the
        // check; the floor of 0 covers that. Holding 5 and selling 3 leaves 2.
        bp->SetCurrentCount(std::max(0, bp->CurrentCount() - count));
        // Widened so that the products and sums below are done in 64 bits. 100000 pieces at 30000
        // make 3000000000, which would overflow 32 bits but is clamped to INT32_MAX here.
        const int64_t n = count;
        LocalUser::SetMoney(static_cast<int32_t>(std::clamp<int64_t>(
            LocalUser::Money() + n * bp->SellCost.SelectedVCost(), 0, INT32_MAX)));
        LocalUser::SetGems(static_cast<int32_t>(std::clamp<int64_t>(
            LocalUser::Gems() + n * bp->SellCost.SelectedRCost(), 0, INT32_MAX)));
        LocalUser::SetExp(static_cast<int32_t>(
            std::clamp<int64_t>(LocalUser::Exp() + n * bp->SellExp, 0, INT32_MAX)));
        // A blueprint sold out leaves the inventory list; the captured pointer keeps it alive for
        // the two notifications that follow.
        if (bp->CurrentCount() == 0)
            std::erase(Inventory::Instance()->Blueprints(), bp);
        tell(bp, count, true);
        OnSoldBlueprints(bp, count, true);
    };
    SendPurchase(std::move(p));
}
