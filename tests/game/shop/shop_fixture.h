#pragma once
// The shop against the local backend: a fresh engine, the backend, the web
// client driven on a manual clock, signed in, and helpers that load the
// catalogues through the catalogue cache the way start-up does.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/net/auth.h"
#include "game/profile/local_user.h"
#include "game/shop/shop_manager.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/problem_reports.h"
#include "tests/support/web_client_driver.h"

namespace test {

class ShopTest : public ::testing::Test {
protected:
    FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    LocalBackendFixture server;
    WebClientDriver web{runtime, server};
    backend::LocalBackend& local = server.local;
    const bool started = server.started;

    bool Drive(const std::function<bool()>& done) { return web.Drive(done); }
    std::vector<backend::RequestLogEntry> Calls(const std::string& page,
                                                const std::string& act) const {
        return web.Calls(page, act);
    }

    void SignIn() {
        EventRecorder valid(Auth::OnValid());
        Auth::Check();
        ASSERT_TRUE(Drive([&] { return !valid.empty(); }));
    }

    // Loads the shop catalogue; false when it did not complete.
    bool LoadShop() {
        bool loaded = false;
        auto sub = ShopManager::Instance()->OnLoadData.Subscribe([&] { loaded = true; });
        ShopManager::Instance()->Init();
        return Drive([&] { return loaded; });
    }

    // The profile's balances are the account's wallet, as after the profile load.
    void TakeTheWallet() {
        local.Api().Chests().EnsureAccount(Auth::UserID());
        const backend::Wallet wallet = local.Api().State().GetWallet(Auth::UserID());
        LocalUser::SetMoney(static_cast<int32_t>(wallet.money));
        LocalUser::SetGems(static_cast<int32_t>(wallet.gems));
        LocalUser::SetExp(static_cast<int32_t>(wallet.exp));
    }

    // Answers the purchase question shown now; false when none is shown.
    bool AnswerPurchase(bool yes) {
        auto* popups = GameUI::PopupManager::InstanceIfExists();
        auto* q = popups ? dynamic_cast<GameUI::PromptPopup*>(
                               popups->GetPopupIfItContained(PopupType::PromptPopup))
                         : nullptr;
        if (!q)
            return false;
        if (yes)
            q->OnYesBtnClicked();
        else
            q->OnNoBtnClicked();
        return true;
    }

    // The answer to "page=shop&act=items" as the backend serves it.
    backend::Json ShopAnswerJson() {
        return local.Api().Catalogue().Answer(backend::CatalogueKind::Shop, "shop", "");
    }
};

}  // namespace test
