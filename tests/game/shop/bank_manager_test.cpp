/*
 * Checks how the bank's offers are loaded, ordered, locked, timed and tied to the shop's objects.
 * The fixture fixes the backend's time, signs in and loads the shop, and then each fixture test
 * loads the bank on top, because pack entries point at shop items. Expected IDs, orders and dates
 * come from the seeded catalogue, so a change to that seed must be matched here. Sale windows are
 * measured against the server's time, and the date parser behind them is also tested alone at the
 * end.
 */
#include "game/shop/bank_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/net/ajax_request.h"
#include "game/profile/duration_manager.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "tests/game/shop/shop_fixture.h"

namespace {

class BankManagerTest : public test::ShopTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(started);
        // The backend's clock stands at a known instant.
        local.Api().SetServerTime(kNow);
        SignIn();
        ASSERT_TRUE(LoadShop());
    }
    // Loads the bank with the IDs of packs already bought, and returns whether the load event
    // came. Each load must also report progress exactly once, which is why the recorder is
    // attached before Init.
    bool LoadBank(std::vector<int32_t> bought) {
        test::EventRecorder progress(BankManager::Instance()->OnProgressChanged);
        bool loaded = false;
        auto sub = BankManager::Instance()->OnLoadData.Subscribe([&] { loaded = true; });
        BankManager::Instance()->Init(std::move(bought));
        const bool done = Drive([&] { return loaded; });
        EXPECT_EQ(progress.count(), 1u);
        return done;
    }
    // Gives null for an unknown ID. Most callers dereference the result directly, relying on the
    // seed's packs 1 to 6.
    static std::shared_ptr<BankSetPack> Pack(int32_t id) {
        for (const auto& p : BankManager::AllSetPacks())
            if (p->ID == id)
                return p;
        return nullptr;
    }
    static std::vector<int32_t> Ids(const std::vector<std::shared_ptr<BankSetPack>>& packs) {
        std::vector<int32_t> ids;
        for (const auto& p : packs)
            ids.push_back(p->ID);
        return ids;
    }

    static constexpr uint32_t kNow = 1'767'225'600;  // 2026-01-01 00:00:00 UTC
};

TEST_F(BankManagerTest, PacksAreLockedOutsideTheirLevelsAndOrderedForDisplay) {
    ASSERT_TRUE(LoadBank({2}));
    // Seed: pack i has order 7 - i, so the display order is 6, 5, ... 1.
    EXPECT_EQ(Ids(BankManager::AllSetPacks()), (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
    // Bought (2) and run out (4, ended 2021) are not unique.
    EXPECT_EQ(Ids(BankManager::UniqueSetPacks()), (std::vector<int32_t>{6, 5, 3, 1}));

    // The level changes after the bank was loaded, so the locks must follow the current level
    // rather than the one at load. Level 12 lies inside 1-99 and 10-40 but outside 1-10 and 20-99.
    LocalUser::SetLevel(12);
    EXPECT_FALSE(Pack(1)->IsLocked());  // levels 1-99
    EXPECT_TRUE(Pack(2)->IsLocked());   // levels 1-10
    EXPECT_FALSE(Pack(3)->IsLocked());  // levels 10-40
    EXPECT_TRUE(Pack(4)->IsLocked());   // levels 20-99
    EXPECT_TRUE(Pack(3)->IsAccessibleForLocalUserByLevel());

    // Gold packs are locked below their level (0, 5, 10, ...).
    for (const auto& m : BankManager::MoneyPacks())
        EXPECT_EQ(m->IsLocked(), 12 < m->NeedLevel) << m->ID;
    // Gem packs by order, equal orders in answer order.
    std::vector<int32_t> gems;
    for (const auto& g : BankManager::GemPacks())
        gems.push_back(g->ID);
    EXPECT_EQ(gems, (std::vector<int32_t>{2, 3, 4, 1, 6, 5}));
    // Index 4 is the pack with ID 6 in the order just checked.
    EXPECT_FALSE(BankManager::GemPacks()[4]->IsMainOffer());  // disabled
    EXPECT_EQ(BankManager::Premiums().front()->ID, 3);
}

TEST_F(BankManagerTest, SaleWindowsAreReadInTheServersZone) {
    // The offset must be set before the load, when the dates are read. Reading them in the
    // device's zone would shift the end by 18000 seconds.
    clock.SetUtcOffsetSeconds(5 * 3600);  // a device five hours east
    ASSERT_TRUE(LoadBank({}));
    const auto pack = Pack(3);  // ends 2031-06-30 18:00:00
    ASSERT_TRUE(pack->EndDate.has_value());
    EXPECT_EQ(*pack->EndDate, 1940608800);
    ASSERT_NE(pack->GetDuration(), nullptr);
    // Exact equality holds because the server time stands still at kNow: 1940608800 - 1767225600
    // leaves 173383200 seconds.
    EXPECT_EQ(pack->GetDuration()->TotalSec(), 1940608800 - int64_t{kNow});
    auto registered = [](const std::shared_ptr<BankSetPack>& p) {
        const auto& owners = DurationManager::Instance()->Owners();
        return std::find(owners.begin(), owners.end(), p) != owners.end();
    };
    EXPECT_TRUE(registered(pack));
    EXPECT_FALSE(registered(Pack(4)));

    // No end: never expires, up to date whatever its start.
    const auto open = Pack(5);  // starts in 2099, no end
    EXPECT_FALSE(open->EndDate.has_value());
    EXPECT_EQ(open->GetDuration(), nullptr);
    EXPECT_TRUE(BankManager::IsSetPackUpToDate(*open));
    // An unreadable start is the earliest date.
    EXPECT_FALSE(Pack(6)->StartDate.has_value());
    // A window that closed before the load: no countdown registered, not unique.
    const auto closed = Pack(4);
    // A closed window still has a duration object, unlike a pack without an end, which has none.
    ASSERT_NE(closed->GetDuration(), nullptr);
    EXPECT_LE(closed->GetDuration()->TotalSec(), 0);
    EXPECT_TRUE(closed->IsExpired());
    // The server time of the inventory's last answer.
    AjaxRequest request("page=pl&act=inv");
    // The answer goes straight to the inventory, so its server time becomes exactly kNow. The two
    // checks below depend on it: pack 4 ended before that instant, pack 3 ends after it.
    Inventory::Instance()->OnLoading(
        AjaxResult::Text(R"({"result":true,"page":"pl","st":)" + std::to_string(kNow) + "}"),
        request);
    ASSERT_EQ(Inventory::Instance()->ServerTime(), kNow);
    EXPECT_FALSE(BankManager::IsSetPackUpToDate(*closed));
    EXPECT_TRUE(BankManager::IsSetPackUpToDate(*pack));
}

TEST_F(BankManagerTest, EntriesReferToTheCatalogueObjects) {
    ASSERT_TRUE(LoadBank({}));
    const auto pack = Pack(5);  // every kind of entry
    using K = BankSetPack::BankPackageItemType;
    std::vector<K> kinds;
    for (const auto& e : pack->Items) {
        kinds.push_back(e.BankItemType);
        // Entries that carry no item are passed over; the others must link back to this very pack.
        if (e.Item) {
            EXPECT_EQ(e.Item->BankSetRel(), pack);
            EXPECT_TRUE(e.Item->IsContainedInAnyBankSet());
        }
    }
    EXPECT_EQ(kinds, (std::vector<K>{K::Weapon, K::Wear, K::VCur, K::Enhancer, K::Taunt,
                                     K::Blueprint, K::Grenade, K::RCur}));
    // The fixed indices 0, 5 and 6 used from here on follow the order of kinds just checked.
    const auto& weapon = pack->Items[0];
    EXPECT_EQ(weapon.Count, 1);
    EXPECT_EQ(ShopManager::Instance()->GetItemByID(ShopManager::Instance()->Weapons(), weapon.ID),
              weapon.Item);
    const auto& blueprint = pack->Items[5];
    ASSERT_NE(blueprint.Item, nullptr);
    // The entry's ID is that of the blueprint, but its Item is the thing the blueprint contains,
    // not the blueprint itself.
    EXPECT_EQ(blueprint.Item,
              ShopManager::Instance()->GetBlueprintByID(blueprint.ID)->ContainedItem());
    EXPECT_EQ(blueprint.Count, 5);
    EXPECT_EQ(pack->Items[6].Count, 10);  // grenades count what they give
    EXPECT_EQ(pack->NameTerm(), "Bank/ShopSets_5");
}

TEST_F(BankManagerTest, BuyingAPackDropsItFromTheUniqueListOnce) {
    ASSERT_TRUE(LoadBank({}));
    test::EventRecorder changed(BankManager::Instance()->OnUniqueSetPacksListChangedEvent);
    BankManager::Instance()->OnSetPackBuyed(Pack(1));
    // The repeat must neither raise the event again nor record the ID twice.
    BankManager::Instance()->OnSetPackBuyed(Pack(1));
    EXPECT_EQ(changed.count(), 1u);
    EXPECT_EQ(std::count(BankManager::BoughtSetPacksIDs().begin(),
                         BankManager::BoughtSetPacksIDs().end(), 1),
              1);
    // Pack 1 is gone because it was bought, and pack 4 because its sale has ended; pack 2 is
    // listed since this load started with nothing bought.
    EXPECT_EQ(Ids(BankManager::UniqueSetPacks()), (std::vector<int32_t>{6, 5, 3, 2}));
}

TEST_F(BankManagerTest, BadEntriesAndMissingListsAreHandled) {
    backend::Json bank = local.Api().Catalogue().Get(backend::CatalogueKind::Bank);
    // The text breaks off inside the third object, so only the first two entries are complete.
    bank["bpack"][0]["il"] = R"([{"it":6,"id":1,"v":3},{"it":5,"id":424242,"v":2},{"it":1,"id":)";
    bank["bpack"][1]["il"] = "";
    bank.erase("prem");
    // The edited copy must be put back before Init, or the load would still answer with the
    // untouched catalogue.
    local.Api().Catalogue().Set(backend::CatalogueKind::Bank, bank);
    int errors = 0;
    auto sub = BankManager::Instance()->OnLoadError.Subscribe(
        [&](const std::any&, ErrorLauncherTypes kind, int32_t) {
            EXPECT_EQ(kind, ErrorLauncherTypes::ShopManager);
            ++errors;
        });
    // LoadBank is not used here because it waits for OnLoadData, whereas this test waits for the
    // error event.
    BankManager::Instance()->Init({});
    ASSERT_TRUE(Drive([&] { return errors > 0; }));
    // The lists before the missing one were rebuilt.
    EXPECT_FALSE(BankManager::GemPacks().empty());
    EXPECT_TRUE(BankManager::Premiums().empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[BankManger] OnLoad premiums has empty"));
    const auto pack = Pack(1);
    ASSERT_NE(pack, nullptr);
    // The unknown kind stays, the unknown blueprint is skipped as an item,
    // and the entries before the unreadable tail are kept.
    ASSERT_EQ(pack->Items.size(), 2u);
    EXPECT_EQ(pack->Items[0].BankItemType, BankSetPack::BankPackageItemType::None);
    // The count stays 0 although the entry's text gives 3, since its kind is unknown.
    EXPECT_EQ(pack->Items[0].Count, 0);
    EXPECT_EQ(pack->Items[1].Item, nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[BankSetPack] Unkown ItemType: 6"));
    EXPECT_TRUE(Pack(2)->Items.empty());
}

TEST(BankDateTest, TheFormatIsExact) {
    EXPECT_EQ(ParseBankDate("2024-05-01 10:00:00"), 1714557600);
    EXPECT_EQ(ParseBankDate("1970-01-01 00:00:00"), 0);
    // In order: a T as separator, a one-digit month, 29 February outside a leap year, hour 24,
    // empty text and a trailing character.
    for (const char* bad : {"2024-05-01T10:00:00", "2024-5-01 10:00:00", "2023-02-29 00:00:00",
                            "2024-05-01 24:00:00", "", "2024-05-01 10:00:00Z"})
        EXPECT_FALSE(ParseBankDate(bad).has_value()) << bad;
    EXPECT_TRUE(ParseBankDate("2024-02-29 23:59:59").has_value());
    // A missing date becomes the smallest 32-bit value, so it sorts before every real one. A date
    // too large for 32 bits, such as 2^40, is held at the largest value instead of wrapping.
    EXPECT_EQ(BankDateSeconds(std::nullopt), INT32_MIN);
    EXPECT_EQ(BankDateSeconds(int64_t{1} << 40), INT32_MAX);
}

}  // namespace
