/*
 * Upgrades weapons, crafts one from blueprints and sells blueprints over HTTP, then checks in the
 * store what was charged, taken and given. Before a call, the tests write the wallet, the player
 * level and the items directly into the store, which lets them sit exactly on a limit or one below
 * it. The first table resets the weapons and blueprints involved for every row, while the crafting
 * table deliberately keeps the crafted weapon from one row to the next. Every refusal is expected
 * to leave things as they were.
 */
#include "backend/web_api/upgrades.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backend/local/local_backend.h"
#include "engine/http/form.h"
#include "engine/http/transfer.h"
#include "tests/backend/web_api/signed_in_player.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/poll_transfers.h"

namespace {

using backend::Json;

// Seed catalogue: weapon chain 1 is weapons 10, 11, 12 (800 then 1600 gold,
// player levels 39 and 1); chain 2 leaves weapon 14 for 15 with 10 of
// blueprint 3 (level 29). Blueprint 1 crafts weapon 76 (level 19) from 10
// for 1100 gold and sells at 20 gold and 11 experience each.
class UpgradeRoutesTest : public test::SignedInPlayerTest {
protected:
    // Both records are read, changed and written back, so the gems, the experience and the rest of
    // the profile survive.
    void SetMoneyAndLevel(int64_t money, int32_t level) {
        backend::Wallet wallet = Store().GetWallet(user);
        wallet.money = money;
        Store().SetWallet(user, wallet);
        backend::ProfileRecord profile = Store().Profile(user);
        profile.level = level;
        Store().SetProfile(user, profile);
    }
    // Weapons leave the count at 0, while blueprint stacks pass the number held.
    void Own(const std::string& kind, int32_t id, int32_t count = 0) {
        Store().PutOwnedItem(user, backend::OwnedItem{.kind = kind, .itemId = id, .count = count});
    }
    bool Owns(const std::string& kind, int32_t id) {
        return Store().FindOwnedItem(user, kind, id).has_value();
    }
    // A missing stack and a stack of 0 look the same here. The sale test therefore asks the store
    // directly when it has to know that the stack is gone.
    int32_t Blueprints(int32_t id) {
        const auto stack = Store().FindOwnedItem(user, "bp", id);
        return stack ? stack->count : 0;
    }
};

TEST_F(UpgradeRoutesTest, AnUpgradeSellsOnlyTheOwnedLevelsNextOneAtTheCataloguesPrice) {
    struct Case {
        std::string name;
        std::string query;
        int64_t money;
        int32_t level;
        int32_t blueprints;  // of kind 3 held before
        int32_t code;        // 0: bought
        int32_t owned;       // the chain's item owned afterwards
        int64_t moneyAfter;
        int32_t blueprintsAfter;
    };
    // The "lvl" in the query is the level owned, not the one wanted: level 1 of chain 1 is weapon
    // 10, and buying gives 11 for 800, leaving 200 of 1000. In chain 2, level 2 is weapon 14, and
    // the step to 15 costs 1600 gold and 10 blueprints, so 5000 becomes 3400 and 12 becomes 2. The
    // refused rows miss by one: level 38 for 39, 799 gold for 800, 9 blueprints for 10.
    const std::vector<Case> cases = {
        {"bought", "page=buy&act=bweapupg&id=1&lvl=1", 1000, 39, 0, 0, 11, 200, 0},
        {"player level too low", "page=buy&act=bweapupg&id=1&lvl=1", 1000, 38, 0, 100, 10, 1000, 0},
        {"wallet short", "page=buy&act=bweapupg&id=1&lvl=1", 799, 39, 0, 101, 10, 799, 0},
        {"a level not owned", "page=buy&act=bweapupg&id=1&lvl=2", 5000, 50, 0, 100, 10, 5000, 0},
        {"the last level", "page=buy&act=bweapupg&id=1&lvl=3", 5000, 50, 0, 100, 10, 5000, 0},
        {"an unknown chain", "page=buy&act=bweapupg&id=999&lvl=1", 5000, 50, 0, 100, 10, 5000, 0},
        {"no level given", "page=buy&act=bweapupg&id=1", 5000, 50, 0, 100, 10, 5000, 0},
        {"blueprints short", "page=buy&act=bweapupg&id=2&lvl=2", 5000, 50, 9, 102, 14, 5000, 9},
        {"blueprints spent", "page=buy&act=bweapupg&id=2&lvl=2", 5000, 50, 12, 0, 15, 3400, 2},
        {"blueprints used up", "page=buy&act=bweapupg&id=2&lvl=2", 5000, 50, 10, 0, 15, 3400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, whether it bought or not. Weapon 13 of the start
        // inventory stays, which is why the count below leaves it out.
        for (int32_t id : {10, 11, 12, 14, 15})
            Store().RemoveOwnedItem(user, "we", id);
        Store().RemoveOwnedItem(user, "bp", 3);
        // Chain 2 is entered at weapon 14, the other queries at weapon 10.
        Own("we", c.query.find("id=2") != std::string::npos ? 14 : 10);
        if (c.blueprints > 0)
            Own("bp", 3, c.blueprints);
        SetMoneyAndLevel(c.money, c.level);
        const Json answer = Get(c.query);
        ASSERT_TRUE(answer.is_object());
        EXPECT_EQ(answer.value("result", false), c.code == 0) << answer;
        if (c.code != 0)
            EXPECT_EQ(answer.value("code", 0), c.code);
        else
            EXPECT_FALSE(answer.value("req", std::string()).empty());
        EXPECT_TRUE(Owns("we", c.owned));
        // Each bool adds as 0 or 1. A sum of 1 proves that the upgrade replaces the old weapon and
        // does not add a second one.
        EXPECT_EQ(
            Owns("we", 10) + Owns("we", 11) + Owns("we", 12) + Owns("we", 14) + Owns("we", 15), 1);
        EXPECT_EQ(Store().GetWallet(user).money, c.moneyAfter);
        EXPECT_EQ(Blueprints(3), c.blueprintsAfter);
    }
}

TEST_F(UpgradeRoutesTest, TheUpgradedWeaponTakesTheOldOnesSlotAndATimedCopyIsNotUpgraded) {
    SetMoneyAndLevel(5000, 50);
    // Weapon 10 is not given here, so it has to come with the start inventory.
    Store().SetEquipment(user, "weap", {{2, 10}});
    ASSERT_TRUE(Get("page=buy&act=bweapupg&id=1&lvl=1").value("result", false));
    bool found = false;
    for (const backend::EquippedItem& e : Store().Equipment(user))
        if (e.family == "weap" && e.slot == 2) {
            EXPECT_EQ(e.itemId, 11);
            found = true;
        }
    // If slot 2 had been emptied, the loop would check nothing and pass, so the flag makes sure
    // the slot was seen.
    EXPECT_TRUE(found);
    // Weapon 13 of the start inventory runs out in three days.
    const Json timed = Get("page=buy&act=bweapupg&id=2&lvl=1");
    // The default is true, so an answer without a "result" fails the check and does not pass for a
    // refusal.
    EXPECT_FALSE(timed.value("result", true)) << timed;
    EXPECT_TRUE(Owns("we", 13));
    EXPECT_FALSE(Owns("we", 14));
}

TEST_F(UpgradeRoutesTest, ParallelUpgradesOfOneLevelChargeOnce) {
    // The gold would pay for all eight requests at 800 each, so the wallet is not what stops the
    // other seven. They fail because the first success replaces weapon 10, the level they all
    // name.
    SetMoneyAndLevel(100000, 50);
    std::vector<engine::http::TransferPtr> transfers;
    for (int i = 0; i < 8; ++i) {
        // As with the parallel purchases, everything is sent before anything is polled, so the
        // requests compete.
        transfers.push_back(engine::http::Transfer::Get(server.local.BaseUrl() + session +
                                                        "page=buy&act=bweapupg&id=1&lvl=1"));
        transfers.back()->Send();
    }
    int bought = 0;
    for (auto& t : transfers) {
        ASSERT_TRUE(test::PollUntilDone(t));
        if (Json::parse(t->text(), nullptr, false).value("result", false))
            ++bought;
    }
    EXPECT_EQ(bought, 1);
    EXPECT_EQ(Store().GetWallet(user).money, 100000 - 800);
    EXPECT_TRUE(Owns("we", 11));
    EXPECT_FALSE(Owns("we", 10));
    // A late request must not slide on to the next level and sell weapon 12.
    EXPECT_FALSE(Owns("we", 12));
}

TEST_F(UpgradeRoutesTest, ACraftNeedsTheBlueprintsTheLevelAndTheMoneyAndIsDoneOnce) {
    struct Case {
        std::string name;
        int32_t held;
        int32_t level;
        int64_t money;
        int32_t code;
    };
    // The last two rows have identical inputs. The second is refused because the first crafted
    // weapon 76, so their order must stay. The first three each fall short in one respect: 9
    // blueprints for 10, level 18 for 19, 1099 gold for 1100.
    const std::vector<Case> cases = {
        {"blueprints short", 9, 19, 5000, 102}, {"level too low", 10, 18, 5000, 100},
        {"wallet short", 10, 19, 1099, 101},    {"crafted", 12, 19, 5000, 0},
        {"owned already", 12, 19, 5000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store().RemoveOwnedItem(user, "bp", 1);
        Own("bp", 1, c.held);
        SetMoneyAndLevel(c.money, c.level);
        // Weapon 76 is not removed between cases, so the check below has to allow for having it
        // already.
        const bool ownedBefore = Owns("we", 76);
        const Json answer = Get("page=buy&act=bbp&id=1");
        EXPECT_EQ(answer.value("result", false), c.code == 0) << answer;
        EXPECT_EQ(answer.value("code", 0), c.code) << answer;
        EXPECT_EQ(Owns("we", 76), ownedBefore || c.code == 0);
        // Crafting turns 12 blueprints into 2 and 5000 gold into 3900. A refusal takes neither.
        EXPECT_EQ(Blueprints(1), c.code == 0 ? c.held - 10 : c.held);
        EXPECT_EQ(Store().GetWallet(user).money, c.code == 0 ? c.money - 1100 : c.money);
    }
    EXPECT_EQ(Get("page=buy&act=bbp&id=999").value("code", 0), 100);
}

TEST_F(UpgradeRoutesTest, ASaleCreditsEachBlueprintAndNeverSellsMoreThanHeld) {
    Store().RemoveOwnedItem(user, "bp", 1);
    Own("bp", 1, 3);
    // Starting from 0 gold makes the final balance equal to the proceeds.
    SetMoneyAndLevel(0, 1);
    const int64_t exp = Store().GetWallet(user).exp;
    for (const char* refused : {"cnt=4", "cnt=0", "cnt=-1", "cnt=x"})
        EXPECT_FALSE(Get(std::string("page=pl&act=sebp&id=1&") + refused).value("result", true))
            << refused;
    // None of the refused counts may touch the stack, not even the 4, which is one more than held.
    EXPECT_EQ(Blueprints(1), 3);
    const Json sold = Get("page=pl&act=sebp&id=1&cnt=2");
    EXPECT_TRUE(sold.value("result", false)) << sold;
    EXPECT_FALSE(sold.value("req", std::string()).empty());
    EXPECT_EQ(Blueprints(1), 1);
    // Two blueprints bring 2 * 20 = 40 gold and 2 * 11 = 22 experience.
    EXPECT_EQ(Store().GetWallet(user).money, 40);
    EXPECT_EQ(Store().GetWallet(user).exp, exp + 22);
    EXPECT_TRUE(Get("page=pl&act=sebp&id=1&cnt=1").value("result", false));
    // Selling the last piece removes the stack itself and does not leave one with a count of 0, so
    // a further sale finds nothing.
    EXPECT_FALSE(Store().FindOwnedItem(user, "bp", 1).has_value());
    EXPECT_FALSE(Get("page=pl&act=sebp&id=1&cnt=1").value("result", true));
}

}  // namespace
