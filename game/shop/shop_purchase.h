#pragma once
// One purchase request of the shop, shared by the purchase and the upgrade
// sources: what it sends, charges and applies.

#include <any>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/shop/shop_manager.h"

struct ShopManager::Purchase {
    std::string url;
    std::any tag;
    const void* key = nullptr;
    // What was tested and shown; charged on a true answer.
    Charge charge;
    // The price's currency decides the form of the no-money popup.
    bool softPrice = true;
    // Applies a true answer (after "req" went on and the charge was settled).
    std::function<void(const nlohmann::json& answer)> onTrue;
    // A false answer; empty: the shared false handling.
    std::function<void(const nlohmann::json* answer, const std::string& text)> onFalse;
    // Forwarding of "req": Add2Inventory when present (the default), or
    // always (item sets: none when absent; premium: GMRequest).
    enum class Forward { WhenPresent, SetAlways, Premium } forward = Forward::WhenPresent;
    // Raised besides OnBuyedError when the request fails for good.
    std::function<void()> onFinalFailure;
};
