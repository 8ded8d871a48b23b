/*
 * Tests a local backend's contracts, comparing the answers of its web calls with the record it
 * stores. The fixture registers one account and opens its session, and the tests then put the
 * record, the chests or the clock into the state they need. The call cocont claims the contract at
 * a place, chcont replaces it, and co3cont claims the reward for having done all three. Renewal
 * depends on the server's clock, so a test brings it about by moving that clock forward.
 */
#include "backend/web_api/contracts.h"

#include <gtest/gtest.h>

#include <string>

#include "backend/web_api/web_api.h"
#include "engine/http/transfer.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/poll_transfers.h"

namespace {

using backend::Json;
using backend::StoredContracts;

constexpr uint32_t kNow = 1'800'000'000;

class ContractsTest : public ::testing::Test {
protected:
    ContractsTest() {
        // The clock is set before the account is made, so times recorded for it count from kNow.
        // The server can be used here because members are built before the constructor's body
        // runs.
        Api().SetServerTime(kNow);
        userId = Api().Account().Register({}).account.userId;
        server.local.Web().Sessions().Open(userId, "k");
    }

    backend::WebApi& Api() { return server.local.Api(); }

    // Sends the key given to Sessions().Open above, and `extra` has to bring its own leading "&".
    // A transfer that does not finish fails the test but still reaches the parse, which throws on
    // text that is not JSON.
    Json Call(const std::string& act, const std::string& extra = {}) {
        auto t =
            engine::http::Transfer::Get(server.local.BaseUrl() + "kxid=" + std::to_string(userId) +
                                        "&kxkey=k&page=pl&act=" + act + extra);
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t)) << act;
        return Json::parse(t->text());
    }

    test::FreshEngine fresh;
    test::LocalBackendFixture server;
    uint32_t userId = 0;
};

TEST_F(ContractsTest, ANewAccountGetsThreeContractsAndTheTutorialOnlyWhenOpen) {
    const StoredContracts today = Api().Contract().Today(userId);
    for (int32_t id : today.ids) {
        // 0 marks an empty place and 250 is the tutorial, so an ordinary contract lies between 1
        // and 249.
        EXPECT_GT(id, 0);
        EXPECT_LT(id, 250);
    }
    EXPECT_NE(today.ids[0], today.ids[1]);
    EXPECT_NE(today.ids[1], today.ids[2]);
    EXPECT_TRUE(today.allowCancel);
    const Json record = Api().Contract().TodayJson(userId);
    // "c" packs the ids one byte each, the first place lowest. Ids 5, 250 and 7 give 5 + 250 * 256
    // + 7 * 65536 = 522757, and shifting that right by 16 gives 7 back.
    EXPECT_EQ(record["c"].get<int32_t>() & 255, today.ids[0]);
    EXPECT_EQ((record["c"].get<int32_t>() >> 16) & 255, today.ids[2]);
    EXPECT_EQ(record["nT"].get<int64_t>(), kNow + 86400);

    Api().Contract().SetSettings({.tutorialOpen = true});
    const uint32_t next = Api().Account().Register({}).account.userId;
    EXPECT_EQ(Api().Contract().Today(next).ids[0], 250);
    // The first account's record was made already and stays.
    EXPECT_EQ(Api().Contract().Today(userId).ids[0], today.ids[0]);
}

TEST_F(ContractsTest, AClaimPaysOnceIntoAFreeSlotAndCountsTowardsAllThree) {
    const StoredContracts today = Api().Contract().Today(userId);
    // Room for four rewards: the starting chests go.
    for (int32_t slot = 1; slot <= 3; ++slot)
        Api().State().RemoveChest(userId, slot);
    // Taken after the chests are removed, so the count compared later grows by the claimed reward
    // alone.
    const auto before = Api().Progress().Player(userId);
    const Json claim = Call("cocont", "&ind=1");
    ASSERT_TRUE(claim["result"].is_object()) << claim.dump();
    EXPECT_EQ(claim["result"]["cqNum"], 1);
    // Places count from 0, so ind=1 is the middle byte, and a claim leaves 0 there.
    EXPECT_EQ((claim["result"]["c"].get<int32_t>() >> 8) & 255, 0);
    EXPECT_EQ(claim["rD"]["i"], backend::Contracts::kContractChestType);
    const int32_t slot = claim["rD"]["sl"];
    EXPECT_EQ(Api().State().ChestInSlot(userId, slot)->chestId, 2);
    EXPECT_EQ(Api().Contract().Today(userId).ids[0], today.ids[0]);

    const Json again = Call("cocont", "&ind=1");
    EXPECT_EQ(again["result"], false);  // the place is empty now
    const auto after = Api().Progress().Player(userId);
    EXPECT_EQ(after.chests.size(), before.chests.size() + 1);
    // The template's own reward is credited once.
    EXPECT_GT(after.money + after.gems, before.money + before.gems);

    EXPECT_EQ(Call("co3cont")["result"], false);  // two still open
    EXPECT_TRUE(Call("cocont", "&ind=0")["result"].is_object());
    EXPECT_TRUE(Call("cocont", "&ind=2")["result"].is_object());
    const Json all = Call("co3cont");
    EXPECT_EQ(all["result"], true);
    EXPECT_EQ(all["rD"]["i"], 3);
    // Taking the reward for all three starts the count over, so the same call right afterwards is
    // refused.
    EXPECT_EQ(Api().Contract().Today(userId).completed, 0);
    EXPECT_EQ(Call("co3cont")["result"], false);
}

TEST_F(ContractsTest, RefusedCallsChangeNothing) {
    // The values are the three ids, the time of the next renewal, whether a replacement is allowed
    // now, and how many contracts were claimed.
    Api().Contract().Put(userId, {{5, 250, 7}, kNow + 100, false, 0});
    // Slots 1-4 all taken: no room for the reward.
    for (int32_t slot = 1; slot <= 4; ++slot)
        Api().State().PutChest(userId, {slot, 1, 0, 0, ""});
    struct Case {
        const char* act;
        const char* extra;
    };
    const Case cases[] = {
        {"cocont", "&ind=0"},  // no free slot
        {"cocont", "&ind=3"},  // no such place
        {"cocont", "&ind=x"},  // not a number
        {"chcont", "&ind=0"},  // replacing not allowed yet
        {"chcont", "&ind=1"},  // the tutorial is never replaced
        {"chcont", ""},        // no place named
        {"co3cont", ""},       // none claimed today
    };
    for (const Case& c : cases) {
        const Json answer = Call(c.act, c.extra);
        EXPECT_EQ(answer["result"], false) << c.act << c.extra;
    }
    // The clock still stands before kNow + 100, so this read renews nothing and shows what the
    // refused calls left.
    const StoredContracts today = Api().Contract().Today(userId);
    EXPECT_EQ(today.ids[0], 5);
    EXPECT_EQ(today.ids[1], 250);
    EXPECT_EQ(today.ids[2], 7);
    EXPECT_EQ(Api().State().ChestInSlot(userId, 1)->chestId, 1);
}

TEST_F(ContractsTest, AReplacementWaitsForTheNextTimeUnlessAllowedNow) {
    Api().Contract().Put(userId, {{5, 6, 7}, kNow + 100, true, 0});
    const Json first = Call("chcont", "&ind=2");
    ASSERT_TRUE(first["result"].is_object()) << first.dump();
    const int32_t replaced = (first["result"]["c"].get<int32_t>() >> 16) & 255;
    EXPECT_NE(replaced, 7);
    EXPECT_NE(replaced, 0);
    EXPECT_EQ(first["result"]["ac"], false);
    // A replacement uses up the permission and moves the next time to a full day from now, in
    // place of the earlier kNow + 100.
    EXPECT_EQ(first["result"]["nT"], kNow + 86400);
    // The permission is shared by the three places, so the untouched first one has to wait too.
    EXPECT_EQ(Call("chcont", "&ind=0")["result"], false);

    Api().SetServerTime(kNow + 86400);  // the time has come
    EXPECT_TRUE(Call("chcont", "&ind=0")["result"].is_object());
}

TEST_F(ContractsTest, EmptyPlacesGetNewContractsWhenTheTimeComes) {
    Api().Contract().Put(userId, {{0, 6, 0}, kNow + 100, false, 2});
    EXPECT_EQ(Api().Contract().Today(userId).ids[0], 0);  // not yet
    // Exactly the recorded time, which already counts as reached.
    Api().SetServerTime(kNow + 100);
    const StoredContracts renewed = Api().Contract().Today(userId);
    EXPECT_NE(renewed.ids[0], 0);
    // Renewal fills the empty places only; a contract not yet claimed keeps its place.
    EXPECT_EQ(renewed.ids[1], 6);
    EXPECT_NE(renewed.ids[2], 0);
    EXPECT_EQ(renewed.completed, 0);
    EXPECT_TRUE(renewed.allowCancel);
}

}  // namespace
