/*
 * Holds the one shared set of purchase and chest event handlers, and declares to the wiring check
 * when that set counts as filled.
 */
#include "game/shop/shop_analytics.h"

#include "engine/core/statics.h"
#include "game/foundation/wiring.h"

ShopAnalytics& ShopAnalytics::Slots() {
    static ShopAnalytics slots;
    static const engine::StaticReset reset{"ShopAnalytics.Slots", [] { slots = {}; }};
    return slots;
}

namespace {
// One slot stands for the set: Analytic::Install fills them together.
[[maybe_unused]] const bool kDeclared = Wiring::DeclareSlot("ShopAnalytics::Slots", "platform", [] {
    const ShopAnalytics& s = ShopAnalytics::Slots();
    // True just when every slot is filled; a slot added to the struct needs its own term here.
    return s.buyWeapon && s.buyWear && s.buyEnhancer && s.buyTaunt && s.buyPremium &&
           s.buyGrenades && s.buyBoosters && s.buyAssemblage && s.buyBankPackage &&
           s.buyBankMoney && s.buyChest && s.openChest && s.buyWeaponUpgrade && s.buyWearUpgrade &&
           s.craftBlueprint;
});
}  // namespace
