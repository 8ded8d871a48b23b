#include "game/shop/shop_analytics.h"

#include "engine/core/statics.h"

ShopAnalytics& ShopAnalytics::Slots() {
    static ShopAnalytics slots;
    static const engine::StaticReset reset{"ShopAnalytics.Slots", [] { slots = {}; }};
    return slots;
}
