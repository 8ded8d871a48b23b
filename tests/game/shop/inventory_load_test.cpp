// The inventory loaded from the local backend: the seeded account, and
// crafted answers for the rules of the answer and the chest slots.

#include "game/profile/inventory.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>
#include "engine/settings/settings.h"
#include "game/foundation/unix_time.h"
#include "game/profile/duration_manager.h"
#include "game/profile/local_user.h"
#include "game/profile/weapon_part_slot.h"
#include "game/profile/weapon_slot.h"
#include "game/shop/inventory_chests.h"
#include "tests/game/shop/shop_fixture.h"

namespace {

using ChestPtr = std::shared_ptr<Chest>;

// Signs in and loads the catalogue first, because inventory records are matched by id with
// ShopManager's items. A test then takes the seeded account through Load, or swaps in its own
// answer through LoadAnswer, and reads the result from the Inventory singleton.
class InventoryLoadTest : public test::ShopTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(started);
        SignIn();
        ASSERT_TRUE(LoadShop());
        inv = Inventory::Instance();
    }

    // Runs one load; true when it completed (false: failed or no answer).
    bool Load() {
        // Either flag ends the wait, but only done is returned, so an error and a wait that runs
        // out both read as false. The subscriptions stay in locals until the return because their
        // handlers write to the flags of this call.
        bool done = false, failed = false;
        auto ok = inv->OnLoadData.Subscribe([&] { done = true; });
        auto bad =
            inv->OnLoadError.Subscribe([&](const std::any&, ErrorLauncherTypes kind, int32_t) {
                EXPECT_EQ(kind, ErrorLauncherTypes::Inventory);
                failed = true;
            });
        inv->Init();
        Drive([&] { return done || failed; });
        return done;
    }
    // The next inventory answer is `body`.
    bool LoadAnswer(const std::string& body) {
        // The fault is bound to page pl and action inv, so it has to be registered before Load
        // sends that request.
        local.Api().Faults().Add("pl", "inv", backend::WebFault::Body(body));
        return Load();
    }
    template <class T>
    static std::vector<int32_t> Ids(const std::vector<std::shared_ptr<T>>& list) {
        std::vector<int32_t> ids;
        for (const auto& item : list)
            ids.push_back(item->ItemID());
        return ids;
    }
    std::vector<int32_t> Slots() {
        std::vector<int32_t> slots;
        for (const auto& c : inv->Chests())
            slots.push_back(c->Slot);
        return slots;
    }

    Inventory* inv = nullptr;
};

TEST_F(InventoryLoadTest, NewAccountGetsTheStartingInventoryAndTheVideoPlaceholder) {
    test::EventRecorder loaded(Inventory::OnLoad);
    ASSERT_TRUE(Load());
    EXPECT_TRUE(inv->Initialized());
    ASSERT_EQ(loaded.count(), 1u);
    EXPECT_EQ(loaded.Last<0>(), inv);
    EXPECT_EQ(inv->ServerTime(), static_cast<uint32_t>(local.Api().Now()));

    EXPECT_EQ(Ids(inv->Weapons()), (std::vector<int32_t>{22, 10, 40, 13}));
    EXPECT_EQ(Ids(inv->Wears()), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Ids(inv->Taunts()), std::vector<int32_t>{2});
    EXPECT_EQ(Ids(inv->Enhancers()), std::vector<int32_t>{1});
    EXPECT_EQ(Ids(inv->WeaponParts()), (std::vector<int32_t>{1, 13}));
    ASSERT_EQ(inv->Grenades().size(), 2u);
    EXPECT_EQ(inv->Grenades()[0]->Count(), 3);
    ASSERT_EQ(inv->Boosters().size(), 1u);
    EXPECT_EQ(inv->Boosters()[0]->Count(), 2);
    ASSERT_EQ(inv->Blueprints().size(), 1u);
    EXPECT_EQ(inv->Blueprints()[0]->CurrentCount(), 3);
    for (const auto& w : inv->Weapons())
        EXPECT_TRUE(w->IsBuyed) << w->ItemID();
    // The timed weapon counts down from the answer's clock and is ticked.
    const auto timed = Inventory::FindItemByID(inv->Weapons(), 13);
    ASSERT_TRUE(timed && timed->GetDuration());
    EXPECT_EQ(timed->GetDuration()->TotalSec(), 3 * 86400);
    EXPECT_TRUE(DurationManager::IsCountainObject<Weapon>(*timed));

    // Seed chests in slots 1-3 and the placeholder video chest in slot 0.
    EXPECT_EQ(Slots(), (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(inv->Chests().back()->Type, Chest::ChestType::VIDEO);
    EXPECT_EQ(inv->Chests().back()->State(), Chest::ChestState::Unlocked);
    // Slots 1 to 3 are taken, so 4 is the next free one; slot 0 belongs to the video placeholder
    // and is not handed out.
    EXPECT_EQ(InventoryChests::GetFirstEmptySlotForChest(), 4);
    // The flag decides whether the video placeholder counts. It stands unlocked from the start, so
    // the same list gives 0 without it and 1 with it.
    EXPECT_EQ(InventoryChests::GetCountOfReadyForOpenChests(false), 0);
    EXPECT_EQ(InventoryChests::GetCountOfReadyForOpenChests(true), 1);
    // The tutorial chest needs no countdown: it is unlocked through the web at once.
    ASSERT_TRUE(Drive([&] { return !Calls("ch", "un").empty(); }));
    EXPECT_NE(Calls("ch", "un")[0].target.find("id=8"), std::string::npos);
}

TEST_F(InventoryLoadTest, AnswerWithoutDataOrChestsAddsNoPlaceholder) {
    // The placeholder depends on the answer carrying a ch list. The first body has no data and the
    // second has data with a weapon alone; both still finish the load, raise OnLoad once and set
    // the server time to 1000.
    struct Case {
        const char* body;
    } cases[] = {
        {R"({"result":true,"page":"pl","code":0,"st":1000})"},
        {R"({"result":true,"page":"pl","code":0,"st":1000,"data":{"we":[{"id":22}]}})"},
    };
    for (const Case& c : cases) {
        test::EventRecorder loaded(Inventory::OnLoad);
        ASSERT_TRUE(LoadAnswer(c.body)) << c.body;
        EXPECT_EQ(loaded.count(), 1u) << c.body;
        EXPECT_TRUE(inv->Chests().empty()) << c.body;
        EXPECT_EQ(inv->ServerTime(), 1000u);
    }
}

TEST_F(InventoryLoadTest, FailedAnswersGoToTheLoaderErrorAndLeaveItUninitialised) {
    // One body per way to fail: a refusal by the backend, text that is no JSON, an id of the wrong
    // type, a count of 40000 where a signed 16-bit number ends at 32767, and a single chest object
    // in place of a list.
    const char* bodies[] = {
        R"({"result":false,"page":"pl","code":100})",
        R"(not json)",
        R"({"result":true,"data":{"we":[{"id":"x"}]}})",
        R"({"result":true,"data":{"gr":[{"id":1,"cnt":40000}]}})",
        R"({"result":true,"data":{"ch":{"id":1}}})",
    };
    for (const char* body : bodies) {
        EXPECT_FALSE(LoadAnswer(body)) << body;
        EXPECT_FALSE(inv->Initialized()) << body;
    }
    // Nothing stuck: the next load runs and completes.
    EXPECT_TRUE(Load());
    EXPECT_TRUE(inv->Initialized());
}

TEST_F(InventoryLoadTest, SecondInitWhileTheAnswerIsOutSendsNothing) {
    local.Api().Faults().Add("pl", "inv", backend::WebFault::Delay(300));
    bool done = false;
    auto ok = inv->OnLoadData.Subscribe([&] { done = true; });
    inv->Init();
    inv->Init();
    ASSERT_TRUE(Drive([&] { return done; }));
    // The load is complete here; the extra frames give a second request time to appear in the call
    // list.
    web.Advance(0.5);
    EXPECT_EQ(Calls("pl", "inv").size(), 1u);
}

TEST_F(InventoryLoadTest, ServerTimeZeroKeepsTheClock) {
    // A known time is set first, since a zero st can be seen to change nothing only against a
    // value already there.
    ASSERT_TRUE(LoadAnswer(R"({"result":true,"st":5000,"data":{}})"));
    const int64_t offsetClock = UnixTime::CurrentTime();
    ASSERT_TRUE(LoadAnswer(R"({"result":true,"st":0,"data":{}})"));
    EXPECT_EQ(inv->ServerTime(), 5000u);
    EXPECT_LE(UnixTime::CurrentTime() - offsetClock, 1);
}

TEST_F(InventoryLoadTest, TimedRecordsAgainstTheServerTime) {
    // Weapon 11: run out before the answer's time. 12: ends exactly now.
    // 14: held for good through its upgrade id. Taunt 3 without an end and
    // without a catalogue duration; grenade 4 with none left.
    ASSERT_TRUE(LoadAnswer(R"({"result":true,"st":200,"data":{
        "we":[{"id":11,"eD":100,"u_id":0,"s1":2},{"id":12,"eD":200},{"id":14,"eD":50,"u_id":3}],
        "ta":[{"id":3,"eD":0},{"id":4,"eD":260}],
        "gr":[{"id":4,"cnt":0}]}})"));
    // Time left is eD minus the answer's st. For 11 it is 100 - 200 = -100, so the weapon is
    // dropped; for 12 it is 0, which still counts as held; 14 stands at -150, but its u_id of 3
    // keeps it.
    EXPECT_EQ(Ids(inv->Weapons()), (std::vector<int32_t>{12, 14}));
    const auto& shop = ShopManager::Instance()->Weapons();
    const auto expired = Inventory::FindItemByID(shop, 11);
    ASSERT_TRUE(expired->GetDuration());
    // The dropped weapon's record is still written to the shared catalogue object, so its negative
    // duration and the part from s1 are found there although the inventory does not list it.
    EXPECT_EQ(expired->GetDuration()->TotalSec(), -100);
    EXPECT_FALSE(DurationManager::IsCountainObject<Weapon>(*expired));
    EXPECT_EQ(expired->PartSlot().WeaponPartID(1), 2);
    const auto now = Inventory::FindItemByID(shop, 12);
    ASSERT_TRUE(now->GetDuration());
    EXPECT_EQ(now->GetDuration()->TotalSec(), 0);
    // Zero seconds left keeps the weapon in the list but out of the countdown.
    EXPECT_FALSE(DurationManager::IsCountainObject<Weapon>(*now));

    // Taunt 3 has eD 0 and is left out, while taunt 4 has 260 - 200 = 60 seconds left.
    EXPECT_EQ(Ids(inv->Taunts()), std::vector<int32_t>{4});
    EXPECT_EQ(inv->Taunts()[0]->GetDuration()->TotalSec(), 60);
    ASSERT_EQ(Ids(inv->Grenades()), std::vector<int32_t>{4});
    EXPECT_EQ(inv->Grenades()[0]->Count(), 0);
    EXPECT_TRUE(inv->Grenades()[0]->IsBuyed);
}

TEST_F(InventoryLoadTest, RunOutWeaponGivesTheSlotItsStoredPreviousWeapon) {
    // Slot 2 held timed weapon 11, which had replaced weapon 10.
    engine::Settings::SetInt(LocalWeaponSlot::FormPrevWpnPrefsKey(2), 10);
    LocalUser::WeaponSlot() = std::make_shared<LocalWeaponSlot>(nlohmann::json{{"id2", 11}});
    ASSERT_TRUE(LoadAnswer(R"({"result":true,"st":200,"data":{
        "we":[{"id":10},{"id":11,"eD":100}]}})"));
    EXPECT_EQ(Ids(inv->Weapons()), std::vector<int32_t>{10});
    ASSERT_TRUE(LocalUser::WeaponSlot()->GetWpn(2));
    EXPECT_EQ(LocalUser::WeaponSlot()->GetWpn(2)->WeaponID(), 10);
}

TEST_F(InventoryLoadTest, MissingCatalogueItemIsReportedAndSkipped) {
    LocalUser::SetUserID(77);
    ASSERT_TRUE(LoadAnswer(R"({"result":true,"data":{"we":[{"id":9999},{"id":22}],
        "bo":[{"id":999,"cnt":1}]}})"));
    // An unknown id does not end the list: record 22, which follows it, is still taken.
    EXPECT_EQ(Ids(inv->Weapons()), std::vector<int32_t>{22});
    // Reports are handed over in later frames, so some have to run before the log is read.
    web.Advance(0.2);
    const auto reports = test::HandedOverReports(log);
    auto has = [&](const std::string& text) {
        for (const auto& r : reports)
            if (r.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(
        has("[Inventory] There is no weapon with id=9999 in "
            "ShopManager.Instance.Weapons UserID:77"));
    EXPECT_TRUE(has("[Inventory] There is no Booster with id=999 in ShopManager UserID:77"));
}

TEST_F(InventoryLoadTest, ChestRecordsTakeTheirSlots) {
    // Two of kind 2, a bought one (slot 99) not drawn yet, kind 3 with its drop.
    ASSERT_TRUE(LoadAnswer(R"({"result":true,"data":{"ch":[
        {"id":2,"slot":1,"opTime":0},
        {"id":2,"slot":3,"opTime":4000000000},
        {"id":4,"slot":99,"res":""},
        {"id":3,"slot":2,"res":"[{\"t\":1,\"i\":0,\"v\":50,\"num\":0}]"}]}})"));
    const auto& chests = inv->Chests();
    ASSERT_EQ(chests.size(), 5u);  // and the placeholder
    // Two records of one kind need two objects, or the second would overwrite the slot and
    // countdown of the first. The first record takes the catalogue's own chest and the second gets
    // another.
    EXPECT_NE(chests[0], chests[1]);
    EXPECT_EQ(chests[0], Inventory::FindItemByID(ShopManager::Instance()->Chests(), 2));
    // An opTime of 0 means the countdown has not been started. 4000000000 lies far ahead and still
    // fits an unsigned 32-bit number, so that chest is counting down.
    EXPECT_EQ(chests[0]->State(), Chest::ChestState::Locked);
    EXPECT_EQ(chests[1]->State(), Chest::ChestState::Unlocking);
    EXPECT_EQ(chests[1]->Slot, 3);
    EXPECT_TRUE(DurationManager::Remove(chests[1].get()));  // it was registered
    EXPECT_TRUE(InventoryChests::HaveUncompletedChests());
    // Only the bought chest without a drop is opened.
    ASSERT_TRUE(Drive([&] { return !Calls("ch", "op").empty(); }));
    web.Advance(0.5);
    // The extra frames would reveal a second open request, for example for the chest in slot 2
    // whose res already holds its drop.
    ASSERT_EQ(Calls("ch", "op").size(), 1u);
    EXPECT_NE(Calls("ch", "op")[0].target.find("sl=99"), std::string::npos);
}

TEST_F(InventoryLoadTest, FirstEmptySlot) {
    // The search covers slots 1 to 4. In the first case 0, 1 and 3 are used, so the answer is 2;
    // in the second 1 to 4 are full and it is -1.
    struct Case {
        const char* chests;
        int32_t expected;
    } cases[] = {
        {R"([{"id":2,"slot":0,"opTime":1},{"id":3,"slot":1,"opTime":1},{"id":4,"slot":3,"opTime":1}])",
         2},
        {R"([{"id":2,"slot":1,"opTime":1},{"id":3,"slot":2,"opTime":1},{"id":4,"slot":3,"opTime":1},
            {"id":5,"slot":4,"opTime":1}])",
         -1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(LoadAnswer(std::string(R"({"result":true,"data":{"ch":)") + c.chests + "}}"));
        EXPECT_EQ(InventoryChests::GetFirstEmptySlotForChest(), c.expected) << c.chests;
    }
}

TEST_F(InventoryLoadTest, NewChestsAreMarkedOnlyWithSubscribers) {
    ASSERT_TRUE(Load());
    // Nothing in this test listens to OnNewChestToInventoryAdded during the load, so the chest
    // stays unmarked; the recorder made below is the subscriber that changes this.
    const ChestPtr first = inv->Chests().front();
    EXPECT_FALSE(first->NewAdded());
    test::EventRecorder added(inv->OnNewChestToInventoryAdded);
    GameLogic::JSON::JSON_InventoryChest record;
    record.id = 2;
    record.slot = 4;
    record.opTime = 1;
    InventoryChests::AddChest(Inventory::FindItemByID(ShopManager::Instance()->Chests(), 2),
                              &record);
    ASSERT_EQ(added.count(), 1u);
    // The chest is read from the event and not from the catalogue, because kind 2 already sits in
    // a slot of the seeded account and a further one gets its own object.
    EXPECT_TRUE(added.Last<0>()->NewAdded());
    EXPECT_EQ(added.Last<0>()->Slot, 4);
    InventoryChests::RemoveChest(added.Last<0>());
    EXPECT_EQ(InventoryChests::GetFirstEmptySlotForChest(), 4);
}

}  // namespace
