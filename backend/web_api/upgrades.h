#pragma once
// Upgrades, crafting and blueprint sale of the web API: a weapon or wear
// upgrade ("page=buy&act=bweapupg" / "bwearupg" with the chain "id" and the
// level being left "lvl"), a craft from blueprints ("page=buy&act=bbp" with
// the blueprint "id") and a blueprint sale ("page=pl&act=sebp" with "id" and
// "cnt"). Prices, counts and levels come from the shop catalogue, never from
// the request; each action reads, checks and writes the account in one store
// transaction, and a true answer carries a signed "req".

#include <cstdint>

#include "backend/web/web_server.h"
#include "backend/web_api/purchases.h"

namespace backend {

class UpgradeService {
public:
    void Register(WebServer& server, PurchaseService::Parts parts);

private:
    // kind "we" (chains of "upg"."weap", equipment family "weap") or "wr"
    // ("upg"."wear", family "view").
    Json BuyUpgrade(const WebRequest& r, const char* chains, const char* kind, const char* family);
    Json Craft(const WebRequest& r);
    Json Sell(const WebRequest& r);

    PurchaseService::Parts parts_;
};

}  // namespace backend
