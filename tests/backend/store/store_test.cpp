/*
 * Exercises the store and the chest drawing service through their public calls. The tests of
 * lasting state write with one Store, let its scope end, then open a second Store on the same
 * path, so the checks read what reached the file. Tests that need no second run open the store
 * with an empty path instead. The chest tests write a small JSON seed, load it and draw from it
 * many times, since a draw may be random. The last test damages a filled file on purpose and
 * expects the next open to succeed with an empty store.
 */
#include "backend/store/store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "backend/web_api/chests.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(StoreTest, AFileKeepsChestsAndBalancesForTheNextRun) {
    test::TempFolder folder;
    // Nothing here creates the "state" folder, so Open has to cope with a missing parent folder.
    const auto file = folder.path() / "state" / "state.sqlite";
    {
        // The inner scope destroys this store before the second one opens the file, so nothing
        // below can come from memory the first one held.
        backend::Store store;
        ASSERT_TRUE(store.Open(file));
        EXPECT_FALSE(store.HasAccount(7));
        // The wallet is given as money, gems, exp. The account starts with one chest in slot 1;
        // the PutChest below adds slot 99 beside it, which makes the two chests counted after
        // reopening.
        store.CreateAccount(7, {100, 5, 0}, {{1, 2, 3, 0, ""}});
        store.PutChest(7, {99, 4, 1, 1234, R"([{"t":1,"i":0,"v":9}])"});
        store.SetWallet(7, {80, 5, 12});
    }
    backend::Store again;
    ASSERT_TRUE(again.Open(file));
    ASSERT_TRUE(again.HasAccount(7));
    EXPECT_EQ(again.GetWallet(7).money, 80);
    EXPECT_EQ(again.GetWallet(7).exp, 12);
    const auto chests = again.Chests(7);
    ASSERT_EQ(chests.size(), 2u);
    EXPECT_EQ(chests[1].slot, 99);
    EXPECT_EQ(chests[1].openTime, 1234);
    EXPECT_EQ(chests[1].result, R"([{"t":1,"i":0,"v":9}])");
    // Slot 1 held the chest that came with the account, so removal must work on rows written in an
    // earlier run.
    again.RemoveChest(7, 1);
    EXPECT_FALSE(again.ChestInSlot(7, 1).has_value());
    EXPECT_TRUE(again.Chests(8).empty());
}

TEST(StoreTest, AFileKeepsGameEventsAndContractsForTheNextRun) {
    test::TempFolder folder;
    const auto file = folder.path() / "state.sqlite";
    {
        backend::Store store;
        ASSERT_TRUE(store.Open(file));
        // Id 3 goes in before id 1, so order of arrival and order of id differ and the check on
        // events[0] can tell them apart.
        store.AddGameEvent(7, {.id = 3, .type = 16, .chestId = 4, .chestSlot = 0});
        store.AddGameEvent(7, {.id = 1, .type = 10, .level = 5, .vcur = 50});
        // Same id and type as the first event but under account 8: a removal that ignored the
        // account would delete this one too.
        store.AddGameEvent(8, {.id = 3, .type = 16});
        // The middle id is 0 and must come back in its place; dropping it would move 250 to index
        // 1.
        store.PutContracts(7, {{4, 0, 250}, 1700000000, true, 2});
    }
    backend::Store again;
    ASSERT_TRUE(again.Open(file));
    auto events = again.GameEvents(7);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, 3);  // oldest first, not by id
    EXPECT_EQ(events[0].chestId, 4);
    EXPECT_EQ(events[1].level, 5);
    again.RemoveGameEvent(7, 3, 16);
    events = again.GameEvents(7);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 1);
    EXPECT_EQ(again.GameEvents(8).size(), 1u);  // another account's stays

    const auto contracts = again.Contracts(7);
    ASSERT_TRUE(contracts.has_value());
    EXPECT_EQ(contracts->ids[0], 4);
    EXPECT_EQ(contracts->ids[1], 0);
    EXPECT_EQ(contracts->ids[2], 250);
    EXPECT_EQ(contracts->nextTime, 1700000000);
    EXPECT_TRUE(contracts->allowCancel);
    EXPECT_EQ(contracts->completed, 2);
    EXPECT_FALSE(again.Contracts(8).has_value());
}

TEST(StoreTest, TextsAreStoredAsTheyAreNeverAsSql) {
    backend::Store store;
    ASSERT_TRUE(store.Open({}));
    // Pasted into a quoted SQL literal, this text would end the string and run the DROP. Bound as
    // a value it is plain data, so it reads back unchanged and the table still holds its one row.
    const std::string hostile = "x'); DROP TABLE chests; --";
    store.PutChest(1, {2, 3, 0, 0, hostile});
    ASSERT_TRUE(store.ChestInSlot(1, 2).has_value());
    EXPECT_EQ(store.ChestInSlot(1, 2)->result, hostile);
    EXPECT_EQ(store.Chests(1).size(), 1u);
}

TEST(ChestServiceTest, DrawsReachEveryEntryOfTheList) {
    test::TempFolder folder;
    const auto seed = folder.path() / "chest_drops.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load reads it.
    std::ofstream(seed)
        << R"({"kinds": {"1": {"draws": 1, "drops": [{"t": 1, "i": 0, "min": 5, "max": 5},
                                                                    {"t": 3, "i": 0, "min": 1, "max": 2}]}}})";
    backend::ChestService service;
    ASSERT_TRUE(service.Load(seed, nullptr));
    std::set<int> kinds;
    std::set<int> values;
    // Enough rounds to make a miss by chance negligible: with both entries equally likely and an
    // even pick from 1 to 2, the value 1 comes up in a quarter of the draws, and 0.75^200 is about
    // 1e-25.
    for (int n = 0; n < 200; ++n) {
        const auto drop = service.Draw(1).at(0);
        kinds.insert(drop["t"].get<int>());
        values.insert(drop["v"].get<int>());
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 3}));      // the last entry too
    EXPECT_EQ(values, (std::set<int>{1, 2, 5}));  // both bounds of a range
    // Kind 42 is not in the seed: the answer is an empty list, not an exception.
    EXPECT_TRUE(service.Draw(42).empty());
    // 3600 / 60 is 60, so the expected price is one above the quotient.
    EXPECT_EQ(backend::ChestService::ForceUnlockPrice(3600), 61);
}

// The tutorial chest's kind: every drop once, in order, whatever its draws.
TEST(ChestServiceTest, AFixedKindGivesEachDropOnceInOrder) {
    test::TempFolder folder;
    const auto seed = folder.path() / "chest_drops.json";
    std::ofstream(seed) << R"({"kinds": {"8": {"draws": 1, "fixed": true, "drops": [
        {"t": 22, "i": 31, "min": 1, "max": 1}, {"t": 24, "i": 1, "min": 2, "max": 2},
        {"t": 1, "i": 0, "min": 500, "max": 500}]}}})";
    backend::ChestService service;
    ASSERT_TRUE(service.Load(seed, nullptr));
    // Repeated because a shuffled order of three drops could match once by luck.
    for (int n = 0; n < 20; ++n) {
        const auto items = service.Draw(8);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0]["t"], 22);
        EXPECT_EQ(items[0]["i"], 31);
        EXPECT_EQ(items[1]["t"], 24);
        EXPECT_EQ(items[1]["v"], 2);
        EXPECT_EQ(items[2]["v"], 500);
        EXPECT_EQ(items[2]["num"], 2);
    }
}

}  // namespace

namespace {

TEST(StoreInventoryTest, OwnedItemsAndNamesOutliveTheStore) {
    test::TempFolder folder;
    const auto file = folder.path() / "state.sqlite";
    backend::OwnedItem weapon{.kind = "we", .itemId = 22, .endTime = 5000, .upgradeId = 3};
    weapon.parts[0] = 7;
    // 40000 is above 32767, so a signed 16-bit column or field would return another number.
    weapon.parts[5] = 40000;  // part ids keep 32 bits
    {
        backend::Store store;
        ASSERT_TRUE(store.Open(file));
        EXPECT_FALSE(store.HasInventory(7));
        store.CreateInventory(7, {weapon, {.kind = "gr", .itemId = 1, .count = 3}});
        // A second seeding of the same account changes nothing.
        store.CreateInventory(7, {{.kind = "wr", .itemId = 9}});
        // The pair "gr" and 1 already exists with count 3. The put replaces that row: the later
        // checks want two items and a count of 5, not a third item or a sum of 8.
        store.PutOwnedItem(7, {.kind = "gr", .itemId = 1, .count = 5});
        store.SetPlayerName(7, "Ann's \"quoted\"; DROP TABLE player_names;--");
    }
    backend::Store again;
    ASSERT_TRUE(again.Open(file));
    EXPECT_TRUE(again.HasInventory(7));
    const auto items = again.OwnedItems(7);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, "we");
    EXPECT_EQ(items[0].endTime, 5000);
    EXPECT_EQ(items[0].upgradeId, 3);
    EXPECT_EQ(items[0].parts[0], 7);
    EXPECT_EQ(items[0].parts[5], 40000);
    EXPECT_EQ(items[1].count, 5);
    // This item was named only in the second seeding, so finding it would mean that call had added
    // to the inventory.
    EXPECT_FALSE(again.FindOwnedItem(7, "wr", 9));
    EXPECT_EQ(again.PlayerName(7), "Ann's \"quoted\"; DROP TABLE player_names;--");
    EXPECT_EQ(again.FindPlayerByName("Ann's \"quoted\"; DROP TABLE player_names;--"), 7u);
    again.RemoveOwnedItem(7, "we", 22);
    EXPECT_FALSE(again.FindOwnedItem(7, "we", 22));
    EXPECT_TRUE(again.OwnedItems(8).empty());
}

TEST(StoreInventoryTest, ANameBelongsToOneAccount) {
    backend::Store store;
    ASSERT_TRUE(store.Open({}));
    store.SetPlayerName(1, "Solo");
    EXPECT_THROW(store.SetPlayerName(2, "Solo"), std::runtime_error);
    // Name and wallet go in as one step: when the name is taken, the wallet part must not stay
    // behind.
    EXPECT_THROW(store.SetPlayerNameAndWallet(2, "Solo", {1, 2, 3}), std::runtime_error);
    // The failed paid rename charged nothing.
    EXPECT_EQ(store.GetWallet(2).money, 0);
    EXPECT_FALSE(store.PlayerName(2));
    store.SetPlayerName(1, "Solo");  // the holder may set it again
    EXPECT_EQ(store.FindPlayerByName("Solo"), 1u);
}

}  // namespace

namespace {

// A damaged state file is kept aside and the store starts afresh, so one
// bad file does not stop every later start.
TEST(StoreTest, ADamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    // One way to spoil the file: harm gets the path of a closed, filled database, and name labels
    // a failure in the trace.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> harm;
    };
    const Case cases[] = {
        {"not a database",
         [](const std::filesystem::path& f) {
             // Truncating first replaces the whole file, so not even the database header is left.
             std::ofstream(f, std::ios::binary | std::ios::trunc)
                 << std::string(4096, 'x') << "not sqlite";
         }},
        {"a damaged page",
         [](const std::filesystem::path& f) {
             // Opening for both reading and writing keeps the existing content. Bytes 4112 to 6111
             // are overwritten while the file header at the start stays whole, so the file still
             // looks like a database.
             std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
             io.seekp(4096 + 16);  // inside the second page's b-tree header
             io << std::string(2000, '\xff');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const auto file = folder / "state.sqlite";
        {
            backend::Store store;
            ASSERT_TRUE(store.Open(file));
            // 49 accounts with 200 characters of result each come to 9800 bytes of text alone,
            // which takes the file well past the bytes the second case overwrites.
            for (uint32_t user = 1; user < 50; ++user)
                store.CreateAccount(user, {100, 5, 0}, {{1, 2, 3, 0, std::string(200, 'r')}});
        }
        c.harm(file);
        backend::Store again;
        std::string error;
        ASSERT_TRUE(again.Open(file, &error)) << error;
        // Account 7 was among the 49 written, so its absence shows that the store began anew; the
        // lines after it show that the new file takes writes.
        EXPECT_FALSE(again.HasAccount(7));
        again.CreateAccount(7, {1, 2, 3}, {});
        EXPECT_EQ(again.GetWallet(7).gems, 2);
        // Each matching file name adds 1, so the damaged file must have been set aside exactly
        // once and not deleted.
        int aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            aside += entry.path().filename().string().starts_with("state.sqlite.corrupt-");
        EXPECT_EQ(aside, 1);
    }
}

}  // namespace
