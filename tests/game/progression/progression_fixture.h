/*
 * The constructor registers an account, opens its session on both sides, waits for the shop and
 * only then subscribes the recorders, so what happens during the set-up is not recorded. Tests
 * reach the backend through Api(), move time and requests through `web`, and read the recorded
 * values afterwards.
 */
#pragma once
// A signed-in account on the local backend, driven frame by frame with a
// manual clock, with the shop catalogue loaded, and what the rewards change
// in the profile recorded.

#include <cstdint>
#include <string>
#include <vector>

#include "backend/web_api/web_api.h"
#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "game/net/web_urls.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/shop/chest.h"
#include "game/shop/inventory_chests.h"
#include "game/shop/shop_manager.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/web_client_driver.h"

namespace test {

class ProgressionFixture {
public:
    ProgressionFixture() {
        userId = server.local.Api().Account().Register({}).account.userId;
        // The backend session and the client's URL fragment must carry the same user id and key,
        // or the client's requests would not match the session.
        server.local.Web().Sessions().Open(userId, "session-key");
        WebUrls::SetSessionKey(WebUrls::SessionFragment(userId, "session-key"));
        bool loaded = false;
        // A local subscription, because its callback refers to the local `loaded`; it is destroyed
        // before that variable.
        auto shop = ShopManager::Instance()->OnLoadData.Subscribe([&] { loaded = true; });
        ShopManager::Instance()->Init();
        // Kept rather than asserted, since gtest's fatal assertions cannot be used in a
        // constructor.
        shopLoaded = web.Drive([&] { return loaded; });
        changes += LocalUser::UserLevelChanged().Subscribe(
            [this] { levels.push_back(LocalUser::Level()); });
        // Money and gems keep the latest total, while levels and chests keep one entry per
        // notification.
        changes +=
            LocalUser::MoneyAmountChanged().Subscribe([this] { money = LocalUser::Money(); });
        changes += LocalUser::GemsAmountChanged().Subscribe([this] { gems = LocalUser::Gems(); });
        changes += Inventory::Instance()->OnNewChestToInventoryAdded.Subscribe(
            [this](const std::shared_ptr<Chest>& chest) {
                chests.push_back({chest->ID, chest->Slot});
                draws.push_back(chest->RollPossibilityCount);
            });
    }

    backend::WebApi& Api() { return server.local.Api(); }

    // Every chest slot holds a chest of the catalogue (not recorded).
    std::vector<std::shared_ptr<Chest>> FillChestSlots() {
        std::vector<std::shared_ptr<Chest>> held;
        // Five slots, 0 to 4; slot 0 is a real slot, not a missing one.
        for (int32_t slot = 0; slot <= 4; ++slot) {
            GameLogic::JSON::JSON_InventoryChest record;
            record.id = 2;
            record.slot = slot;
            record.opTime = 1;
            InventoryChests::AddChest(Inventory::FindItemByID(ShopManager::Instance()->Chests(), 2),
                                      &record);
        }
        for (const auto& chest : Inventory::Instance()->Chests())
            held.push_back(chest);
        // Adding the chests has notified the recorders, so their entries are dropped and a test
        // starts from empty lists.
        chests.clear();
        draws.clear();
        return held;
    }

    // The members depend on this order: the runtime points to the clock, and the driver uses the
    // runtime and the server. `changes` comes last, so it is destroyed before the fields its
    // callbacks write to.
    FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    LocalBackendFixture server;
    WebClientDriver web{runtime, server};
    uint32_t userId = 0;
    bool shopLoaded = false;

    std::vector<int32_t> levels;
    int64_t money = 0;
    int64_t gems = 0;
    std::vector<std::pair<int32_t, int32_t>> chests;  // id and slot of each chest added
    std::vector<int32_t> draws;                       // and its draws left
    engine::Subscriptions changes;
};

}  // namespace test
