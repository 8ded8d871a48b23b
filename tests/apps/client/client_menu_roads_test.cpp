// The client program's menu roads against the embedded backend, as a
// player walks them: a weapon bought with money in the weapons window (the
// confirmation, the web API, the wallet and the slot after) and an owned
// weapon put back in its slot in a later run, each checked in the store.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "backend/store/store.h"
#include "tests/apps/program_run.h"
#include "tests/support/temp_folder.h"

namespace {

class ClientMenuRoadsTest : public ::testing::Test {
protected:
    std::string Client(const std::string& options) const {
        return std::string(CLIENT_PROGRAM) + " --settings " + settings.path().string() +
               " --speed 10 " + options;
    }
    uint32_t FirstStart() {
        // Past the tutorials, whose own tests play them.
        const auto run = test::RunProgram(Client("--battles 0 --no-tutorial"), 90);
        EXPECT_EQ(run.status, 0) << run.output;
        std::smatch m;
        if (!std::regex_search(run.output, m, std::regex(R"(profile: user (\d+), level)"))) {
            ADD_FAILURE() << run.output;
            return 0;
        }
        return static_cast<uint32_t>(std::stoul(m[1]));
    }
    backend::Store& Store() {
        if (!store_) {
            store_.emplace();
            std::string error;
            EXPECT_TRUE(store_->Open(settings.path() / "local_backend" / "state.sqlite", &error))
                << error;
        }
        return *store_;
    }
    // Closed before the next run opens the file.
    void CloseStore() { store_.reset(); }
    int32_t InSlot(uint32_t user, int32_t slot) {
        for (const auto& e : Store().Equipment(user))
            if (e.family == "weap" && e.slot == slot)
                return e.itemId;
        return -1;
    }
    // The steps of a run's output, in order.
    static void ExpectInOrder(const std::string& output, std::initializer_list<const char*> steps) {
        size_t at = 0;
        for (const char* step : steps) {
            const size_t found = output.find(step, at);
            ASSERT_NE(found, std::string::npos) << "no \"" << step << "\" after the earlier steps\n"
                                                << output;
            at = found;
        }
    }

    test::TempFolder settings;
    std::optional<backend::Store> store_;
};

TEST_F(ClientMenuRoadsTest, ABoughtWeaponIsPaidKeptAndEquippedAndAnOwnedOneGoesBackInItsSlot) {
    const uint32_t user = FirstStart();
    ASSERT_NE(user, 0u);
    const int64_t money = Store().GetWallet(user).money;
    CloseStore();

    const auto purchase = test::RunProgram(Client("--road purchase"), 120);
    ASSERT_EQ(purchase.status, 0) << purchase.output;
    EXPECT_EQ(purchase.output.find("road: 1 battle(s) played"), std::string::npos);
    ExpectInOrder(purchase.output,
                  {"road: the weapons window from the home window", "purchase: \"",
                   "purchase: confirmed", "bought; after: money", "road: purchase done, money"});
    std::smatch bought;
    ASSERT_TRUE(std::regex_search(purchase.output, bought,
                                  std::regex(R"(purchase: "[^"]+" \((\d+)\) for (\d+) money)")))
        << purchase.output;
    const int32_t weapon = std::stoi(bought[1]);
    const int64_t price = std::stoll(bought[2]);
    ASSERT_GT(price, 0);
    std::smatch done;
    ASSERT_TRUE(std::regex_search(purchase.output, done,
                                  std::regex(R"(road: purchase done, money (\d+) -> (\d+))")));
    EXPECT_EQ(std::stoll(done[1]), money);
    EXPECT_EQ(std::stoll(done[2]), money - price);
    // The store took the shown price, keeps the weapon and wears it.
    EXPECT_EQ(Store().GetWallet(user).money, money - price);
    EXPECT_TRUE(Store().FindOwnedItem(user, "we", weapon).has_value());
    std::smatch slotSeen;
    ASSERT_TRUE(std::regex_search(purchase.output, slotSeen,
                                  std::regex(R"(bought; after: .*; slot (\d+): )")));
    const int32_t slot = std::stoi(slotSeen[1]);
    EXPECT_EQ(InSlot(user, slot), weapon);
    CloseStore();

    // The next run puts an owned weapon out of its slot back in: the one the
    // purchase displaced when it is listed.
    const auto equip = test::RunProgram(Client("--road equip"), 120);
    ASSERT_EQ(equip.status, 0) << equip.output;
    EXPECT_EQ(equip.output.find("purchase: "), std::string::npos) << equip.output;
    ExpectInOrder(equip.output,
                  {"road: the weapons window from the home window", "equipment change: \"",
                   "equipment change: after: slot", "road: equipment change done"});
    std::smatch changed;
    ASSERT_TRUE(
        std::regex_search(equip.output, changed,
                          std::regex(R"(equipment change: "[^"]+" \((\d+)\) into slot (\d+))")))
        << equip.output;
    const int32_t now = std::stoi(changed[1]);
    const int32_t changedSlot = std::stoi(changed[2]);
    EXPECT_NE(now, weapon);
    EXPECT_EQ(InSlot(user, changedSlot), now < 10 ? 0 : now);
    // Nothing was paid for the change.
    EXPECT_EQ(Store().GetWallet(user).money, money - price);
}

}  // namespace
