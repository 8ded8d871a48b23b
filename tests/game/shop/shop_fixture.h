#pragma once
// The shop against the local backend: signed in, with helpers to load the
// catalogues through the catalogue cache the way start-up does.

#include <string>

#include "game/net/auth.h"
#include "game/shop/shop_manager.h"
#include "tests/game/net/net_fixture.h"

namespace test {

class ShopTest : public NetTest {
protected:
    void SignIn() {
        bool signedIn = false;
        auto sub = Auth::OnValid().Subscribe([&](const std::any&) { signedIn = true; });
        Auth::Check();
        ASSERT_TRUE(Drive([&] { return signedIn; }));
    }

    // Loads the shop catalogue; false when it did not complete.
    bool LoadShop() {
        bool loaded = false;
        auto sub = ShopManager::Instance()->OnLoadData.Subscribe([&] { loaded = true; });
        ShopManager::Instance()->Init();
        return Drive([&] { return loaded; });
    }

    // The answer to "page=shop&act=items" as the backend serves it.
    std::string ShopAnswer() {
        backend::Json answer = local.Api().Catalogue().Answer(backend::CatalogueKind::Shop, "shop", "");
        return answer.dump();
    }
    backend::Json ShopAnswerJson() { return local.Api().Catalogue().Answer(backend::CatalogueKind::Shop, "shop", ""); }
};

}  // namespace test
