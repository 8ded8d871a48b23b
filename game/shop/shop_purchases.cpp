// [SECTION] pricing    the charge of a price, the affordability test, settling
// [SECTION] requests   sending, answers, the shared false handling
// [SECTION] items      weapons, wears, parts, enhancers, taunts, consumables
// [SECTION] bank       set packs, premium, gold packs, item sets
// [SECTION] granting   owned flags and terms

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/json/json_read.h"
#include "game/net/ajax.h"
#include "game/net/json_helper.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"
#include "game/profile/assemblage.h"
#include "game/profile/duration_manager.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/player_view.h"
#include "game/profile/weapon_slot.h"
#include "game/shop/answer_read.h"
#include "game/shop/bank_manager.h"
#include "game/shop/shop_analytics.h"
#include "game/shop/shop_chests_manager.h"
#include "game/shop/shop_manager.h"
#include "game/shop/shop_purchase.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ui_sounds.h"

namespace {

// An answer text for a log line: the signed fields blanked; a text that is
// not a JSON object is named by its length only.
std::string LoggableAnswer(const std::string& text) {
    auto answer = chest_answer::Parse(text);
    if (!answer)
        return "<" + std::to_string(text.size()) + " bytes that are no JSON object>";
    // Tested with contains first because operator[] on a mutable JSON object would insert a
    // missing key, and the log line would then show a "req" the answer never had.
    for (const char* key : {"req"})
        if (answer->contains(key))
            (*answer)[key] = "***";
    return answer->dump();
}

// The address is used as an identity and never dereferenced through the key. The pending set owns
// nothing, so the closures of popup and request must hold the shared_ptr: as long as they do, the
// address cannot be reused by another item while its purchase is open.
template <class T>
const void* Key(const std::shared_ptr<T>& item) {
    return item.get();
}

// A refusal for want of money (code 101) shows the not-enough-currency popup
// of the price's own currency; true when it was one.
bool ShowShortfallIfMissingMoney(const nlohmann::json* answer, bool softPrice) {
    // A null answer means the body did not parse as a JSON object. It is treated like an answer
    // without a code: not a money refusal, so the caller goes on with its own handling.
    if (!answer || !answer->contains("code"))
        return false;
    int32_t code = 0;
    try {
        code = chest_answer::Int(*answer, "code");
    } catch (const std::exception&) {
        return false;
    }
    if (code != static_cast<int32_t>(ErrorInfo::CODE::MISSING_MONEY))
        return false;
    if (auto* popups = GameUI::PopupManager::Instance())
        popups->ShowNoMoneyPopup(softPrice, false);
    // The refusal counts as recognised even when there is no popup manager to show it, so
    // RaiseOrLog and BuyResultIsFalse do not also log it as an unexplained one.
    return true;
}

}  // namespace

// [SECTION] pricing

ShopManager::Charge ShopManager::ChargeOf(uint32_t selectedVCost, uint32_t selectedRCost) {
    // The soft price wins, so a charge built here has at most one non-zero side: 500 and 20 give
    // {500, 0}, 0 and 20 give {0, 20}. Two zeros give an empty charge, which CanBuyCheck refuses.
    // BuyAssemblage, which charges both currencies, fills its Charge by hand instead.
    if (selectedVCost != 0)
        return {selectedVCost, 0};
    return {0, selectedRCost};
}

ShopManager::Charge ShopManager::ChargeOf(const ShopCost& sc) {
    return ChargeOf(sc.SelectedVCost(), sc.SelectedRCost());
}

// A missing cost is refused without a popup. The Buy methods rely on this: once the check has
// passed for an item, they dereference its Shop_Cost() without testing it again.
bool ShopManager::CanBuyCheck(const ShopCost* sc, bool showPopup) {
    if (!sc)
        return false;
    return CanBuyCheck(sc->SelectedVCost(), sc->SelectedRCost(), showPopup);
}

bool ShopManager::CanBuyCheck(uint32_t selectedVCost, uint32_t selectedRCost, bool showPopup) {
    // Only the currency the price is shown in is tested: a gold price the
    // player cannot pay is not paid in gems instead.
    const Charge charge = ChargeOf(selectedVCost, selectedRCost);
    // Both sides are widened to 64 bits, so a signed balance and an unsigned price are compared by
    // value and not after a 32-bit conversion that could change one of them. An exact match is
    // enough to buy.
    if (charge.soft != 0 && int64_t{LocalUser::Money()} >= int64_t{charge.soft})
        return true;
    // Gems count only for a price without a soft part. With a price of 500 soft and 20 hard, a
    // player holding 300 money and 50 gems is refused, and the popup asks for money.
    if (charge.soft == 0 && charge.hard != 0 && int64_t{LocalUser::Gems()} >= int64_t{charge.hard})
        return true;
    // A price of zero in both currencies is refused too, but silently, as there is no currency the
    // player could be short of.
    if (showPopup && (charge.soft != 0 || charge.hard != 0))
        if (auto* popups = GameUI::PopupManager::Instance())
            popups->ShowNoMoneyPopup(charge.soft != 0, false);
    return false;
}

// Takes the price off the local balances only; nothing is sent from here. Each side is handled on
// its own, since a set can charge both. The balance may have changed between the check and the
// answer, so the result is held at zero: 300 money less a charge of 500 leaves 0, not -200.
void ShopManager::Settle(const Charge& charge) {
    if (charge.soft != 0)
        LocalUser::SetMoney(static_cast<int32_t>(
            std::max<int64_t>(0, int64_t{LocalUser::Money()} - int64_t{charge.soft})));
    if (charge.hard != 0)
        LocalUser::SetGems(static_cast<int32_t>(
            std::max<int64_t>(0, int64_t{LocalUser::Gems()} - int64_t{charge.hard})));
}

// [SECTION] requests

bool ShopManager::BeginPurchase(const void* key) {
    // A key marks one purchase from before its popup or request until EndPurchase. Each successful
    // begin needs one matching end, whether by a "no", an early return in the yes handler, or a
    // finished or failed request. A key left behind would make later attempts on that item return
    // at once.
    if (!key || _pending.contains(key))
        return false;
    _pending.insert(key);
    return true;
}

void ShopManager::Confirm(const void* key, const std::string& nameTerm, const ShopCost* cost,
                          std::function<void()> onYes) {
    // The question captures nameTerm by reference, which holds only because Ask calls the question
    // before it returns. If Ask ever stored or postponed it, the name would have to be captured by
    // value.
    Ask(
        key,
        [&nameTerm, cost](GameUI::PopupManager& popups, std::function<void(bool)> answered) {
            popups.ShowPurchaseConfirmationPopup(nameTerm, cost, std::move(answered));
        },
        std::move(onYes));
}

// Expects the key to be pending already. A "no" releases it here; after a "yes" it stays pending,
// so onYes has to end in SendPurchase or call EndPurchase itself.
void ShopManager::Ask(const void* key, const Question& question, std::function<void()> onYes) {
    // The popup may answer after this manager is gone. The weak pointer to _alive is tested before
    // the captured this is touched; a late answer is then dropped.
    std::weak_ptr<bool> alive = _alive;
    auto answered = [this, alive, key, onYes = std::move(onYes)](bool yes) {
        if (alive.expired())
            return;
        if (!yes) {
            EndPurchase(key);
            return;
        }
        onYes();
    };
    auto* popups = GameUI::PopupManager::Instance();
    // With nobody to ask, the purchase counts as declined, which also releases the key. Nothing is
    // ever bought without a confirmed "yes" on this path.
    if (!popups) {
        answered(false);
        return;
    }
    question(*popups, std::move(answered));
}

// Needs url, key and onTrue to be set; onTrue is called without a test, while onFalse and
// onFinalFailure may stay empty. Both handlers share the Purchase, so its tag and callbacks keep
// the item alive until the request is done, even after the caller has dropped its own pointer.
void ShopManager::SendPurchase(std::shared_ptr<Purchase> purchase) {
    auto request = std::make_shared<AjaxRequest>(purchase->url, purchase->tag);
    std::weak_ptr<bool> alive = _alive;
    request->OnComplete += [this, alive, purchase](const AjaxResult& result, AjaxRequest&) {
        if (alive.expired())
            return;
        // Released before any callback runs, so a listener that starts a new purchase of the same
        // item is not turned away as pending, and an exception further down cannot leave the key
        // behind.
        EndPurchase(purchase->key);
        const std::string text = result.ToString();
        auto answer = chest_answer::Parse(text);
        // A body that does not parse is handled as a refusal: nothing is charged or forwarded, and
        // onFalse gets a null answer together with the raw text.
        if (!answer || !JSONHelper::IsResultTrue(*answer)) {
            if (purchase->onFalse)
                purchase->onFalse(answer ? &*answer : nullptr, text);
            else
                BuyResultIsFalse(*purchase, text);
            return;
        }
        // The order matters when something throws. A failure while forwarding skips both the
        // charge and onTrue; a failure inside onTrue comes after Settle, so the balance is already
        // reduced although the item was not fully applied.
        try {
            switch (purchase->forward) {
                case Purchase::Forward::WhenPresent:
                    JSONHelper::SendChangeRequest(*answer);
                    break;
                case Purchase::Forward::SetAlways:
                    JSONHelper::SendSetChangeRequest(*answer);
                    break;
                case Purchase::Forward::Premium:
                    // Without a manager the change is not forwarded, but the purchase is still
                    // settled and applied locally.
                    if (GMNetworkManager* gm = ConnectionManager::GMNetworkManager())
                        gm->SendChange(GameLogicChangeType::GMRequest,
                                       engine::realtime::Value(chest_answer::Text(*answer, "req")));
                    break;
            }
            Settle(purchase->charge);
            purchase->onTrue(*answer);
        } catch (const std::exception& e) {
            // The backend took the purchase; what the client could not apply
            // the next profile load brings.
            engine::Log::Error("[ShopManager] a purchase answer could not be applied: {} ({})",
                               e.what(), ShopChestsManager::RequestPlace(purchase->url));
        }
    };
    // Nothing was charged or forwarded at this point, so there is no balance to restore; only the
    // key has to be released and the failure reported.
    request->OnFail += [this, alive, purchase](const AjaxResult&, AjaxRequest&) {
        if (alive.expired())
            return;
        EndPurchase(purchase->key);
        engine::Log::Error("[ShopManager] a purchase request failed for good ({})",
                           ShopChestsManager::RequestPlace(purchase->url));
        // The purchase's own handler and OnBuyedError can both run for one failure. The TRY_AGAIN
        // popup is the last resort, shown only when neither exists; setting onFinalFailure
        // therefore also takes over the duty of telling the player.
        if (purchase->onFinalFailure)
            purchase->onFinalFailure();
        if (!OnBuyedError.Empty()) {
            OnBuyedError(purchase->tag);
        } else if (!purchase->onFinalFailure) {
            // Nobody else tells the player the purchase did not go through.
            if (auto* popups = GameUI::PopupManager::Instance())
                popups->ShowErrorPopup(ErrorInfo::CODE::TRY_AGAIN);
        }
    };
    // Both handlers are attached before the request is handed over, so no result can arrive with
    // nobody listening.
    Ajax::Request(request);
}

// Handles refusals for purchases without an onFalse, such as enhancers, taunts, grenades and
// boosters. A listener on OnBuyedError takes over completely: it gets the tag, and neither the
// popup nor the log line follows.
void ShopManager::BuyResultIsFalse(const Purchase& purchase, const std::string& answerText) {
    if (!OnBuyedError.Empty()) {
        OnBuyedError(purchase.tag);
        return;
    }
    auto answer = chest_answer::Parse(answerText);
    if (!answer || !answer->contains("code"))
        return;
    if (ShowShortfallIfMissingMoney(&*answer, purchase.softPrice))
        return;
    engine::Log::Error("[ShopManager] purchase refused: {}", LoggableAnswer(answerText));
}

// [SECTION] items

namespace {

// The false answer of weapons, wears and weapon parts: OnBuyedError when
// someone listens; else a refusal for want of money shows the shortfall, as
// for every other kind, so the player is not left without an answer, and any
// other refusal goes to the error log.
std::function<void(const nlohmann::json*, const std::string&)> RaiseOrLog(ShopManager* shop,
                                                                          std::any tag,
                                                                          bool softPrice) {
    // The handler runs long after RaiseOrLog has returned, so tag and currency are captured by
    // value. The raw shop pointer is covered by SendPurchase, which tests _alive before it calls
    // onFalse.
    return [shop, tag = std::move(tag), softPrice](const nlohmann::json* answer,
                                                   const std::string& text) {
        if (!shop->OnBuyedError.Empty())
            shop->OnBuyedError(tag);
        else if (!ShowShortfallIfMissingMoney(answer, softPrice))
            engine::Log::Error("[ShopManager] purchase refused: {}", LoggableAnswer(text));
    };
}

std::string ItemQuery(std::string url, int32_t id) {
    return url + RequestKeys::Param(RequestKeys::IdKey, id);
}

}  // namespace

// The pattern of the confirmed purchases: test item, pending state and price, begin, ask, then
// build and send the request in the yes handler. Beginning before the popup opens means a second
// click during the question finds the item pending and does nothing.
void ShopManager::BuyWeapon(const std::shared_ptr<Weapon>& weapon) {
    if (!weapon || IsPurchasePending(Key(weapon)) || !CanBuyCheck(weapon->Shop_Cost(), true))
        return;
    BeginPurchase(Key(weapon));
    Confirm(Key(weapon), weapon->Name(), weapon->Shop_Cost(), [this, weapon] {
        // Ownership is tested after the "yes", since the weapon may have arrived while the popup
        // was open. No request follows on this exit, so the key has to be released here.
        if (Inventory::Instance()->IsHaveWithID(weapon.get())) {
            EndPurchase(Key(weapon));
            engine::Log::Error("[ShopManager] isHaveWeapon");
            return;
        }
        auto p = std::make_shared<Purchase>();
        p->url = ItemQuery(WebUrls::BUY_WEAPON_URL(), weapon->ItemID());
        p->tag = weapon;
        p->key = Key(weapon);
        p->charge = ChargeOf(*weapon->Shop_Cost());
        p->softPrice = p->charge.soft != 0;
        p->onFalse = RaiseOrLog(this, weapon, p->softPrice);
        p->onTrue = [this, weapon](const nlohmann::json&) {
            // The weapon is marked owned before OnBuyed, so listeners already see it as bought and
            // enabled. It goes into the weapon slot after the event, so a listener cannot count on
            // finding it equipped.
            PrepareItemForUsing(weapon.get());
            OnBuyed(std::any(weapon));
            if (const auto& slot = LocalUser::WeaponSlot())
                slot->Set(weapon);
            if (auto& event = ShopAnalytics::Slots().buyWeapon)
                event(weapon->SystemName(), weapon->ItemID());
        };
        SendPurchase(std::move(p));
    });
}

void ShopManager::BuyWear(const std::shared_ptr<Wear>& wear) {
    if (!wear || IsPurchasePending(Key(wear)) || !CanBuyCheck(wear->Shop_Cost(), true))
        return;
    BeginPurchase(Key(wear));
    Confirm(Key(wear), wear->Name(), wear->Shop_Cost(), [this, wear] {
        if (Inventory::Instance()->IsHaveWithID(wear.get())) {
            EndPurchase(Key(wear));
            engine::Log::Error("[ShopManager] isHaveWear");
            return;
        }
        // The request is built in a method of its own, so it can also be sent without this popup
        // and price check.
        SendWearBuying(wear);
    });
}

void ShopManager::SendWearBuying(const std::shared_ptr<Wear>& wear) {
    if (!wear)
        return;
    // Reached from BuyWear with the purchase begun, or directly.
    if (!IsPurchasePending(Key(wear)))
        BeginPurchase(Key(wear));
    auto p = std::make_shared<Purchase>();
    p->url = ItemQuery(WebUrls::BUY_WEAR_URL(), wear->ItemID());
    p->tag = wear;
    p->key = Key(wear);
    // A direct call has not passed CanBuyCheck, so the cost may be null here. The charge then
    // stays empty: Settle changes nothing, and softPrice becomes false.
    if (const ShopCost* cost = wear->Shop_Cost())
        p->charge = ChargeOf(*cost);
    p->softPrice = p->charge.soft != 0;
    p->onFalse = RaiseOrLog(this, wear, p->softPrice);
    p->onTrue = [this, wear](const nlohmann::json&) {
        PrepareItemForUsing(wear.get());
        OnBuyed(std::any(wear));
        if (const auto& view = LocalUser::View())
            view->DressUp(wear);
        if (auto& event = ShopAnalytics::Slots().buyWear)
            event(wear->SystemName(), wear->ItemID());
    };
    SendPurchase(std::move(p));
}

void ShopManager::BuyWeaponPart(const std::shared_ptr<WeaponPart>& part) {
    if (!part || IsPurchasePending(Key(part)) || !CanBuyCheck(part->Shop_Cost(), true))
        return;
    BeginPurchase(Key(part));
    Confirm(Key(part), part->Name(), part->Shop_Cost(), [this, part] {
        // Parts are matched by ItemID and not by address, so another object for the same part also
        // counts as owned.
        auto& owned = Inventory::Instance()->WeaponParts();
        if (Inventory::HaveItemWithID(owned, part->ItemID())) {
            EndPurchase(Key(part));
            engine::Log::Error("[ShopManager] WeaponPart={} already exists in inventory.",
                               part->SystemName());
            return;
        }
        auto p = std::make_shared<Purchase>();
        p->url = ItemQuery(WebUrls::BUY_WEAPON_PART(), part->ItemID());
        p->tag = part;
        p->key = Key(part);
        p->charge = ChargeOf(*part->Shop_Cost());
        p->softPrice = p->charge.soft != 0;
        p->onFalse = RaiseOrLog(this, part, p->softPrice);
        p->onTrue = [this, part](const nlohmann::json&) {
            PrepareItemForUsing(part.get());
            OnBuyed(std::any(part));
            // The inventory keeps no list of bought parts of its own.
            auto& parts = Inventory::Instance()->WeaponParts();
            // Looked up again because a listener of OnBuyed may have added the part in the
            // meantime; without the test the list could hold it twice.
            if (!Inventory::HaveItemWithID(parts, part->ItemID()))
                parts.push_back(part);
        };
        SendPurchase(std::move(p));
    });
}

void ShopManager::BuyEnhancer(const std::shared_ptr<Enhancer>& enhancer) {
    if (!enhancer || IsPurchasePending(Key(enhancer)) || !CanBuyCheck(enhancer->Shop_Cost(), true))
        return;
    BeginPurchase(Key(enhancer));
    Confirm(Key(enhancer), enhancer->Name(), enhancer->Shop_Cost(), [this, enhancer] {
        // Read once, after the "yes", and captured, so the request and the analytics event name
        // the same term. No ownership test precedes it: an enhancer may be bought again, and the
        // new time is added to what is left.
        const DurationType term = enhancer->Shop_Cost()->SelectedDuration();
        auto p = std::make_shared<Purchase>();
        p->url = ItemQuery(WebUrls::BUY_ENHANCER_URL(), enhancer->ItemID()) +
                 RequestKeys::Param(RequestKeys::Duration, static_cast<int64_t>(term));
        p->tag = enhancer;
        p->key = Key(enhancer);
        p->charge = ChargeOf(*enhancer->Shop_Cost());
        p->softPrice = p->charge.soft != 0;
        p->onTrue = [this, enhancer, term](const nlohmann::json&) {
            // Zero seconds makes PrepareItemWithDurationForUsing take the term from the item's own
            // cost.
            PrepareItemWithDurationForUsing(enhancer, 0);
            OnBuyed(std::any(enhancer));
            if (auto& event = ShopAnalytics::Slots().buyEnhancer)
                event(enhancer->ItemID(), DurationTypeName(term));
        };
        SendPurchase(std::move(p));
    });
}

void ShopManager::BuyTaunt(const std::shared_ptr<Taunt>& taunt) {
    if (!taunt || IsPurchasePending(Key(taunt)) || !CanBuyCheck(taunt->Shop_Cost(), true))
        return;
    BeginPurchase(Key(taunt));
    // Fixed before the popup opens, so the days shown, the duration sent and the term reported to
    // analytics all come from one reading.
    const DurationType term = taunt->Shop_Cost()->SelectedDuration();
    std::weak_ptr<bool> alive = _alive;
    auto onYes = [this, taunt, term] {
        auto p = std::make_shared<Purchase>();
        p->url = ItemQuery(WebUrls::BUY_TAUNT_URL(), taunt->ItemID()) +
                 RequestKeys::Param(RequestKeys::Duration, static_cast<int64_t>(term));
        p->tag = taunt;
        p->key = Key(taunt);
        p->charge = ChargeOf(*taunt->Shop_Cost());
        p->softPrice = p->charge.soft != 0;
        p->onTrue = [this, taunt, term](const nlohmann::json&) {
            PrepareItemWithDurationForUsing(taunt, 0);
            OnBuyed(std::any(taunt));
            if (const auto& slot = LocalUser::TauntSlot(); slot && !slot->IsSet(taunt))
                slot->Set(taunt, 0);
            if (auto& event = ShopAnalytics::Slots().buyTaunt)
                event(taunt->ItemID(), DurationTypeName(term));
        };
        SendPurchase(std::move(p));
    };
    // The taunt popup also takes a number of days, so this method does not go through Confirm and
    // has to keep the rules of Ask itself: ignore an answer that outlives the manager, and release
    // the key on a "no" or when there is no popup manager.
    auto answered = [this, alive, taunt, onYes](bool yes) {
        if (alive.expired())
            return;
        if (yes)
            onYes();
        else
            EndPurchase(Key(taunt));
    };
    auto* popups = GameUI::PopupManager::Instance();
    if (!popups) {
        answered(false);
        return;
    }
    // 86400 is the number of seconds in a day, so a term of 604800 seconds is shown as 7.
    popups->ShowTauntPurchaseConfirmationPopup(taunt->Name(), taunt->Shop_Cost(),
                                               GetDurationInSecs(term) / 86400, answered);
}

namespace {

// The grenade or booster slot takes an item not in use already.
void EquipIfFree(const std::shared_ptr<Grenade>& grenade) {
    if (const auto& slot = LocalUser::GrenadeSlot(); slot && !slot->IsSet(grenade.get()))
        slot->Set(grenade);
}
void EquipIfFree(const std::shared_ptr<Booster>& booster) {
    if (const auto& slot = LocalUser::BoosterSlot(); slot && !slot->IsSet(booster.get()))
        slot->Set(booster);
}

}  // namespace

void ShopManager::BuyGrenade(const std::shared_ptr<Grenade>& grenade, DurationType dt) {
    // Played before any test, so the click is heard even when the purchase is then refused.
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    if (!grenade || !grenade->Shop_Cost() || IsPurchasePending(Key(grenade)))
        return;
    // The price belongs to the offer dt the caller passes, not to the selection stored in the
    // cost. The same v and r go into the check and the charge, so what was tested is what is
    // taken. There is no confirmation popup on this path; the request leaves at once.
    const uint32_t v = ShopCostHelper::GetBoosterShopPrice(*grenade->Shop_Cost(), dt, true);
    const uint32_t r = ShopCostHelper::GetBoosterShopPrice(*grenade->Shop_Cost(), dt, false);
    if (!CanBuyCheck(v, r, true))
        return;
    BeginPurchase(Key(grenade));
    auto p = std::make_shared<Purchase>();
    p->url = ItemQuery(WebUrls::BUY_GRENADE_URL(), grenade->ItemID()) +
             RequestKeys::Param("&d=", static_cast<int64_t>(dt));
    // For grenades and boosters the tag is a pair of item and offer, not the bare pointer. A
    // listener of OnBuyedError has to cast the std::any to exactly that pair type.
    p->tag = std::make_pair(grenade, dt);
    p->key = Key(grenade);
    p->charge = ChargeOf(v, r);
    p->softPrice = p->charge.soft != 0;
    p->onTrue = [this, grenade, dt](const nlohmann::json&) {
        // The count changes first, so the analytics event and the listeners of OnBuyedGrenade both
        // read the new number.
        grenade->ChangeCount(static_cast<int16_t>(BoostersHelper::GetBoosterOfferCount(dt)), true);
        if (auto& event = ShopAnalytics::Slots().buyGrenades)
            event(grenade->ItemID(), grenade->Count());
        OnBuyedGrenade(grenade);
        EquipIfFree(grenade);
    };
    SendPurchase(std::move(p));
}

// Runs like BuyGrenade up to the answer, with the price again taken from the offer dt and no
// confirmation popup. The difference lies in onTrue, which also has to bring the booster into the
// inventory.
void ShopManager::BuyBooster(const std::shared_ptr<Booster>& booster, DurationType dt) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMoney);
    if (!booster || !booster->Shop_Cost() || IsPurchasePending(Key(booster)))
        return;
    const uint32_t v = ShopCostHelper::GetBoosterShopPrice(*booster->Shop_Cost(), dt, true);
    const uint32_t r = ShopCostHelper::GetBoosterShopPrice(*booster->Shop_Cost(), dt, false);
    if (!CanBuyCheck(v, r, true))
        return;
    BeginPurchase(Key(booster));
    auto p = std::make_shared<Purchase>();
    p->url = ItemQuery(WebUrls::BUY_BOOSTER_URL(), booster->ItemID()) +
             RequestKeys::Param("&d=", static_cast<int64_t>(dt));
    p->tag = std::make_pair(booster, dt);
    p->key = Key(booster);
    p->charge = ChargeOf(v, r);
    p->softPrice = p->charge.soft != 0;
    p->onTrue = [this, booster, dt](const nlohmann::json&) {
        booster->ChangeCount(static_cast<int16_t>(BoostersHelper::GetBoosterOfferCount(dt)), true);
        if (auto& event = ShopAnalytics::Slots().buyBoosters)
            event(booster->ItemID(), booster->Count());
        OnBuyedBooster(booster);
        // The inventory follows grenade purchases only; boosters it is told here.
        auto& owned = Inventory::Instance()->Boosters();
        // Only the first purchase marks the booster owned and lists it; later ones just change its
        // count. OnBuyedBooster has been raised by now, so its listeners cannot expect to find a
        // new booster in the inventory yet.
        if (!Inventory::HaveItemWithID(owned, booster->ItemID())) {
            PrepareItemForUsing(booster.get());
            owned.push_back(booster);
        }
        EquipIfFree(booster);
    };
    SendPurchase(std::move(p));
}

// [SECTION] bank

bool ShopManager::IsPackBuyied(const BankSetPack& pack) {
    const auto& ids = BankManager::BoughtSetPacksIDs();
    return std::find(ids.begin(), ids.end(), pack.ID) != ids.end();
}

void ShopManager::BuyPack(const std::shared_ptr<BankSetPack>& pack) {
    if (!pack || IsPurchasePending(Key(pack)) || !CanBuyCheck(&pack->ShopCost, true))
        return;
    BeginPurchase(Key(pack));
    Confirm(Key(pack), pack->NameTerm(), &pack->ShopCost, [this, pack] {
        // Tested after the "yes", as the pack may have been granted meanwhile. OnBuyedPack carries
        // an empty any for an owned pack, a refusal, a final failure and an applied pack alike, so
        // the event says that the attempt is over, not that it succeeded.
        if (IsPackBuyied(*pack)) {
            EndPurchase(Key(pack));
            OnBuyedPack(std::any());
            engine::Log::Error("[ShopManager] isHavePack. Pack={}", pack->ID);
            return;
        }
        auto p = std::make_shared<Purchase>();
        p->url = ItemQuery(WebUrls::BUY_BANK_PACKAGE_URL(), pack->ID);
        p->tag = pack;
        p->key = Key(pack);
        p->charge = ChargeOf(pack->ShopCost);
        p->softPrice = p->charge.soft != 0;
        p->onFalse = [this, soft = p->softPrice](const nlohmann::json* answer, const std::string&) {
            ShowShortfallIfMissingMoney(answer, soft);
            OnBuyedPack(std::any());
        };
        // Raises the same event as a refusal. Because this handler is set, SendPurchase shows no
        // TRY_AGAIN popup, even when nobody listens to OnBuyedError.
        p->onFinalFailure = [this] { OnBuyedPack(std::any()); };
        p->onTrue = [this, pack](const nlohmann::json& answer) {
            JSONHelper::AddPackFee(answer);
            ApplyBankSetPack(pack);
            if (auto& event = ShopAnalytics::Slots().buyBankPackage)
                event(pack->ID);
        };
        SendPurchase(std::move(p));
    });
}

// Grants the contents entry by entry. Blueprints and grenades have branches of their own that end
// in continue; what remains goes through OnBuyed. A bad entry is skipped and does not stop the
// rest, since the pack as a whole has already been paid for.
void ShopManager::ApplyBankSetPack(const std::shared_ptr<BankSetPack>& pack) {
    if (!pack)
        return;
    using T = BankSetPack::BankPackageItemType;
    Inventory* inv = Inventory::Instance();
    for (const BankSetPack::BankSetItem& entry : pack->Items) {
        if (!entry.Item)
            continue;  // currency entries, and blueprints the catalogue lacks
        if (entry.BankItemType == T::Blueprint) {
            auto blueprint = GetBlueprintByID(entry.ID);
            if (!blueprint) {
                engine::Log::Error(
                    "[ShopManager] set pack {} names blueprint {} the catalogue "
                    "does not hold; skipped",
                    pack->ID, entry.ID);
                continue;
            }
            if (auto crafted = blueprint->ContainedItem())
                PrepareItemForUsing(crafted.get());
            bool owned = false;
            for (const auto& bp : inv->Blueprints())
                if (bp && bp->ID == blueprint->ID)
                    owned = true;
            // A blueprint already in the inventory adds to its count: 3 held and 5 in the pack
            // make 8. Otherwise the count is set to the pack's number, overwriting whatever the
            // catalogue object held, and the blueprint is listed.
            if (owned) {
                blueprint->SetCurrentCount(blueprint->CurrentCount() + entry.Count);
            } else {
                blueprint->SetCurrentCount(entry.Count);
                inv->Blueprints().push_back(blueprint);
            }
            continue;
        }
        PrepareItemForUsing(entry.Item.get());
        if (entry.BankItemType == T::Grenade) {
            if (auto grenade = std::dynamic_pointer_cast<Grenade>(entry.Item))
                EquipIfFree(grenade);
            // Raises the count and OnBuyedGrenade through the catalogue. The continue after it
            // keeps grenades away from OnBuyed, so they are announced by their own event only.
            OnBuyGrenade(entry.ID, entry.Count);
            continue;
        }
        if (!OnBuyed.Empty()) {
            if (auto weapon = std::dynamic_pointer_cast<Weapon>(entry.Item)) {
                if (const auto& slot = LocalUser::WeaponSlot())
                    slot->Set(weapon);
            } else if (auto wear = std::dynamic_pointer_cast<Wear>(entry.Item)) {
                if (const auto& view = LocalUser::View())
                    view->DressUp(wear);
            }
            OnBuyed(std::any(entry.Item));
        }
    }
    // Done after the loop, so listeners of OnBuyedPack find the pack's entries already applied.
    BankManager::Instance()->OnSetPackBuyed(pack);
    OnBuyedPack(std::any());
}

// Grants grenades by ID without a request or a charge. An ID the catalogue lacks changes no count
// and raises no event, but analytics is still told. The count is narrowed to 16 bits, so it has to
// stay within 32767.
void ShopManager::OnBuyGrenade(int32_t id, int32_t count) {
    std::shared_ptr<Grenade> grenade;
    for (const auto& g : Grenades())
        if (g && g->ItemID() == id)
            grenade = g;
    if (grenade) {
        grenade->ChangeCount(static_cast<int16_t>(count), true);
        OnBuyedGrenade(grenade);
    }
    if (auto& event = ShopAnalytics::Slots().buyGrenades)
        event(id, static_cast<int16_t>(count));
}

// The booster counterpart of OnBuyGrenade. Unlike BuyBooster it neither lists the booster in the
// inventory nor equips it; a caller that needs this has to do it itself.
void ShopManager::OnBuyBooster(int32_t id, int32_t count) {
    std::shared_ptr<Booster> booster;
    for (const auto& b : Boosters())
        if (b && b->ItemID() == id)
            booster = b;
    if (booster) {
        booster->ChangeCount(static_cast<int16_t>(count), true);
        OnBuyedBooster(booster);
    }
    if (auto& event = ShopAnalytics::Slots().buyBoosters)
        event(id, static_cast<int16_t>(count));
}

void ShopManager::SendBuyPack() {
    // No request leaves from here; the method only raises the event that ends a pack purchase.
    OnBuyedPack(std::any());
}

void ShopManager::BuyPremium(const std::shared_ptr<BankPremium>& premium) {
    if (!premium || IsPurchasePending(Key(premium)) || !CanBuyCheck(&premium->Cost, true))
        return;
    BeginPurchase(Key(premium));
    Confirm(Key(premium), premium->NameTerm(), &premium->Cost, [this, premium] {
        const DurationType term = premium->Cost.SelectedDuration();
        auto p = std::make_shared<Purchase>();
        p->url = ItemQuery(WebUrls::BUY_BANK_PREMIUM_URL(), premium->ID) +
                 RequestKeys::Param(RequestKeys::Duration, static_cast<int64_t>(term));
        p->tag = premium;
        p->key = Key(premium);
        p->charge = ChargeOf(premium->Cost);
        p->softPrice = p->charge.soft != 0;
        // The premium form of forwarding sends the answer's "req" as a GMRequest instead of an
        // inventory change.
        p->forward = Purchase::Forward::Premium;
        p->onFalse = [this, premium, soft = p->softPrice](const nlohmann::json* answer,
                                                          const std::string&) {
            ShowShortfallIfMissingMoney(answer, soft);
            OnPremiumBought(premium, false);
        };
        p->onFinalFailure = [this, premium] { OnPremiumBought(premium, false); };
        p->onTrue = [this, premium, term](const nlohmann::json& answer) {
            // The time granted comes from the answer and not from the term that was asked for. If
            // reading it throws, the catch in SendPurchase logs it, with the charge already
            // settled.
            const int64_t bought = chest_answer::Int(answer, "dur");
            const auto& data = LocalUser::PremiumData();
            const auto left = data->GetDuration();
            // Time still running is extended: 3600 seconds left and 86400 bought make 90000. With
            // no duration, or one that has run out, the new time starts from the purchase alone.
            const int64_t seconds =
                left && left->TotalSec() > 0 ? left->TotalSec() + bought : bought;
            // Taken out of the DurationManager before its duration is replaced and added again
            // afterwards, in the same order as in PrepareItemWithDurationForUsing.
            DurationManager::Remove(data.get());
            data->SetDuration(std::make_shared<Duration>(seconds));
            DurationManager::Add(data);
            OnPremiumBought(premium, true);
            if (auto& event = ShopAnalytics::Slots().buyPremium)
                event(premium->ID, DurationTypeName(term));
        };
        SendPurchase(std::move(p));
    });
}

void ShopManager::BuyShopMoneyItem(const std::shared_ptr<BankMoneyPack>& pack) {
    if (!pack || IsPurchasePending(Key(pack)) || !CanBuyCheck(&pack->ShopCost, true))
        return;
    BeginPurchase(Key(pack));
    Confirm(Key(pack), pack->NameTerm(), &pack->ShopCost, [this, pack] {
        auto p = std::make_shared<Purchase>();
        p->url = ItemQuery(WebUrls::BUY_BANK_MONEY_URL(), pack->ID);
        p->tag = pack;
        p->key = Key(pack);
        p->charge = ChargeOf(pack->ShopCost);
        p->softPrice = p->charge.soft != 0;
        p->onFalse = [soft = p->softPrice](const nlohmann::json* answer, const std::string&) {
            ShowShortfallIfMissingMoney(answer, soft);
        };
        p->onTrue = [pack](const nlohmann::json&) {
            // SendPurchase has settled the price before onTrue runs, so the reward is added to a
            // balance that is already reduced.
            LocalUser::GaveShopCost(pack->RewardCost);
            if (auto& event = ShopAnalytics::Slots().buyBankMoney)
                event(std::to_string(pack->ID));
        };
        SendPurchase(std::move(p));
    });
}

void ShopManager::BuyAssemblage(const std::shared_ptr<Assemblage>& assemblage) {
    if (!assemblage || IsPurchasePending(Key(assemblage)))
        return;
    if (assemblage->IsBuyed()) {
        engine::Log::Error("Assemblage with id {} already has been bought", assemblage->ID());
        return;
    }
    // A set sums the prices of its items still to pay, in both currencies:
    // both sums are tested, as both are charged.
    const uint32_t leftV = assemblage->LeftVCost(), leftR = assemblage->LeftRCost();
    // Either shortage refuses the whole set. With 500 soft and 20 hard to pay, 600 money and 10
    // gems fail on the gems, and the popup is the one for gems; when both are short it is the one
    // for money. If nothing is left to pay, the method returns without a popup.
    const bool softShort = int64_t{LocalUser::Money()} < int64_t{leftV};
    const bool hardShort = int64_t{LocalUser::Gems()} < int64_t{leftR};
    if ((leftV == 0 && leftR == 0) || softShort || hardShort) {
        if (softShort || hardShort)
            if (auto* popups = GameUI::PopupManager::Instance())
                popups->ShowNoMoneyPopup(softShort, false);
        return;
    }
    BeginPurchase(Key(assemblage));
    auto p = std::make_shared<Purchase>();
    p->url = ItemQuery(WebUrls::BUY_ASSEMBLAGE_URL(), assemblage->ID());
    p->tag = assemblage;
    p->key = Key(assemblage);
    // What is still to pay, taken before any item is marked owned.
    p->charge = {leftV, leftR};
    p->softPrice = p->charge.soft != 0;
    p->forward = Purchase::Forward::SetAlways;
    p->onFalse = [this, assemblage](const nlohmann::json*, const std::string& text) {
        if (!OnBuyedError.Empty())
            OnBuyedError(std::any(assemblage));
        else
            engine::Log::Error("[ShopManager]OnAssemblageBought ERROR. Response: {}",
                               LoggableAnswer(text));
    };
    // Every non-null item of the set is marked owned and announced first. Clothes and weapons are
    // then put on as a whole, once all flags are set, instead of piece by piece as in the single
    // purchases.
    p->onTrue = [this, assemblage](const nlohmann::json&) {
        for (const auto& item : assemblage->Items()) {
            if (!item)
                continue;
            PrepareItemForUsing(item.get());
            OnBuyed(std::any(item));
        }
        if (auto& event = ShopAnalytics::Slots().buyAssemblage)
            event(assemblage->ID());
        if (const auto& view = LocalUser::View())
            view->DressUpAssemblage(assemblage);
        if (const auto& slot = LocalUser::WeaponSlot())
            slot->Set(assemblage->Weapons());
    };
    SendPurchase(std::move(p));
}

// [SECTION] granting

void ShopManager::PrepareItemForUsing(KXItem* item) {
    // Sets the owned and enabled flags only. Listing the item in the inventory, equipping it and
    // raising events are left to the caller.
    if (!item)
        return;
    item->IsBuyed = true;
    item->SetEnabled(true);
}

// A non-zero durationSec is granted as given; zero stands for the term selected in the item's
// cost. Without a cost the item counts as permanent.
void ShopManager::PrepareItemWithDurationForUsing(const std::shared_ptr<KXItemWithDuration>& item,
                                                  int32_t durationSec) {
    if (!item)
        return;
    PrepareItemForUsing(item.get());
    int64_t granted = durationSec;
    if (granted == 0) {
        const DurationType term =
            item->Shop_Cost() ? item->Shop_Cost()->SelectedDuration() : DurationType::PERMANENT;
        // A permanent item is registered as it is: no Duration is created and none is replaced.
        if (term == DurationType::PERMANENT) {
            DurationManager::Add(item);
            return;
        }
        granted = GetDurationInSecs(term);
    }
    const auto left = item->GetDuration();
    // Remaining time is kept and extended: 172800 seconds left plus 604800 granted make 777600. A
    // missing or expired duration adds nothing. The sum is held in 64 bits, so repeated purchases
    // do not overflow a 32-bit count.
    const int64_t seconds = left && left->TotalSec() > 0 ? left->TotalSec() + granted : granted;
    // A new countdown re-times the registered owner.
    DurationManager::Remove(item.get());
    item->SetDuration(std::make_shared<Duration>(seconds));
    DurationManager::Add(item);
}
