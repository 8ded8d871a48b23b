// A battle's save as the game-logic server applies it to an account: the
// statistics record the web API answers from, the rating's figures, the
// grenades used and the replay of a save already applied.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "backend/game_logic/game_logic_server.h"
#include "backend/store/store.h"
#include "backend/web/session_registry.h"
#include "backend/web/web_route.h"

namespace {

using backend::Json;
using engine::realtime::ObjectArray;
using engine::realtime::Table;
using engine::realtime::Value;

// Used both as the inventory's item id and as the key in the save's grenade table, which is how
// the two are matched.
constexpr int16_t kGrenade = 12;

// One round's save in the battle server's form.
Table RoundSave(int32_t kills, int32_t deaths, bool won, bool lost, int16_t grenades,
                int32_t domination = 0) {
    // Winning and losing are separate, so a draw is false for both.
    const int32_t w = won ? 1 : 0, l = lost ? 1 : 0;
    // Experience and money-like gains scale with the kills, at 100 under key 3 for each, while
    // "sh" and "hi" are fixed per round. Two rounds therefore add up to 80 and 20.
    Table save{
        {uint8_t{1}, Table{{uint8_t{2}, int32_t{0}},
                           {uint8_t{3}, int32_t{100} * kills},
                           {uint8_t{4}, int32_t{10} * kills}}},
        {uint8_t{10}, ObjectArray{Value(Table{{"wid", int32_t{301}},
                                              {"wt", int32_t{4}},
                                              {"sn", "rifle"},
                                              {"k", kills},
                                              {"sh", int32_t{40}},
                                              {"hi", int32_t{10}}})}},
        {uint8_t{11}, Table{{"k", kills},
                            {"d", deaths},
                            {"w", w},
                            {"l", l},
                            {"pt", int32_t{2}},
                            {"mdo", domination},
                            {"sh", int32_t{40}},
                            {"hi", int32_t{10}}}},
        {uint8_t{12},
         ObjectArray{Value(Table{{"m", int32_t{2}}, {"w", w}, {"l", l}, {"pt", int32_t{2}}})}},
        {uint8_t{13},
         ObjectArray{Value(Table{{"n", "Harbour"}, {"w", w}, {"l", l}, {"pt", int32_t{2}}})}},
        {uint8_t{30}, Table{{uint8_t{33}, int32_t{100} * kills},
                            {uint8_t{34}, kills},
                            {uint8_t{35}, deaths},
                            {uint8_t{36}, int32_t{2}}}}};
    // A round without grenades has no table 81 at all, which the tests tell apart from a table
    // with a zero.
    if (grenades > 0)
        save.Set(uint8_t{81}, Table{{kGrenade, grenades}});
    return save;
}

class BattleSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(store.Open({}, &error)) << error;
        NewAccount(7);
    }
    // Also makes the new account the one the helpers below act on. It starts with 50 experience,
    // so a gain can be told from an overwrite.
    void NewAccount(uint32_t user) {
        user_ = user;
        store.CreateAccount(user_, backend::Wallet{.money = 0, .gems = 0, .exp = 50}, {});
    }
    void Own(int32_t grenades) {
        store.CreateInventory(
            user_, {backend::OwnedItem{.kind = "gr", .itemId = kGrenade, .count = grenades}});
    }
    // An account with no statistics yet reads as an empty object, so tests can look for keys
    // without a separate check.
    Json Record() const {
        const auto body = store.Statistics(user_);
        return body ? Json::parse(*body) : Json::object();
    }
    // Zero stands both for no entry and for an entry with a count of zero; the test that cares
    // looks the item up itself.
    int32_t Grenades() const {
        const auto item = store.FindOwnedItem(user_, "gr", kGrenade);
        return item ? item->count : 0;
    }

    uint32_t user_ = 0;
    backend::SessionRegistry sessions;
    // Declared ahead of the server, which is given its address, so it is built first and destroyed
    // last.
    backend::Store store;
    backend::GameLogicServer server{sessions, &store};
};

TEST_F(BattleSaveTest, ARoundsFiguresReachTheStoreAndTheSaveTellsWhatWasApplied) {
    struct Case {
        const char* what;
        int32_t kills, deaths;
        bool won, lost;
        int32_t owned;
        int16_t used;
        int32_t left;                 // grenades in the inventory after
        std::optional<int16_t> sent;  // grenades the sent save says were used
    };
    // Use is capped at what is owned: 5 used with 2 owned leaves 0 and the save is corrected to 2.
    // With none owned, the table is taken out of the save.
    const Case cases[] = {
        {"a win", 5, 2, true, false, 3, 1, 2, 1},
        {"a loss", 0, 4, false, true, 3, 2, 1, 2},
        {"a draw without a grenade", 1, 1, false, false, 3, 0, 3, std::nullopt},
        {"more grenades than owned", 2, 0, true, false, 2, 5, 0, 2},
        {"a grenade not owned", 2, 0, true, false, 0, 3, 0, std::nullopt},
    };
    uint32_t user = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewAccount(++user);
        // Earlier figures, so that adding shows: 5 kills on top of 10 must give 15, and a
        // replacement would give 5.
        store.PutStatistics(user_, Json{{"ud", {{"k", 10}, {"d", 10}, {"ka", 3}}}}.dump());
        if (c.owned > 0)
            Own(c.owned);
        // Not const, because applying the save also rewrites it: the grenades are cut to what was
        // used and the rating gets its starting figures.
        Table save = RoundSave(c.kills, c.deaths, c.won, c.lost, c.used);
        ASSERT_TRUE(server.ApplyBattleSave(user_, c.what, save));

        const Json record = Record();
        const Json& ud = record["ud"];
        EXPECT_EQ(ud["k"], 10 + c.kills);
        EXPECT_EQ(ud["d"], 10 + c.deaths);
        EXPECT_EQ(ud["ka"], 3);  // a figure the round did not carry stays
        // Read with a default, as a round with a zero count may leave the figure out of the
        // record.
        EXPECT_EQ(ud.value("w", 0), c.won ? 1 : 0);
        EXPECT_EQ(ud.value("l", 0), c.lost ? 1 : 0);
        EXPECT_EQ(ud["pt"], 2);
        ASSERT_EQ(record["md"].size(), 1u);
        EXPECT_EQ(record["md"][0]["m"], 2);
        EXPECT_EQ(record["mad"][0]["n"], "Harbour");
        ASSERT_EQ(record["wd"].size(), 1u);
        EXPECT_EQ(record["wd"][0]["wid"], 301);
        EXPECT_EQ(record["wd"][0]["sn"], "rifle");
        EXPECT_EQ(record["wd"][0]["k"], c.kills);
        // Five kills bring 500, so the wallet goes from 50 to 550.
        EXPECT_EQ(store.GetWallet(user_).exp, 50 + 100 * c.kills);

        EXPECT_EQ(Grenades(), c.left);
        // The entry goes with the last grenade instead of staying with a count of zero.
        EXPECT_EQ(store.FindOwnedItem(user_, "gr", kGrenade).has_value(), c.left > 0);
        const Table* used = save.GetIf<Table>(uint8_t{81});
        ASSERT_EQ(used != nullptr, c.sent.has_value());
        if (used) {
            EXPECT_EQ(used->At(kGrenade).ToNumber<int16_t>(), *c.sent);
        }
        // The rating's figures: the experience before the gain and the levels.
        const Table* rating = save.GetIf<Table>(uint8_t{30});
        ASSERT_NE(rating, nullptr);
        EXPECT_EQ(rating->At(uint8_t{31}).ToNumber<int32_t>(), 50);
        // The rating's level counts from zero, one below the profile's.
        EXPECT_EQ(rating->At(uint8_t{32}).ToNumber<int32_t>(), store.Profile(user_).level - 1);
        EXPECT_EQ(rating->At(uint8_t{34}).ToNumber<int32_t>(), c.kills);
    }
}

TEST_F(BattleSaveTest, RoundsAddUpRecordByRecordAndAReplayedSaveCountsOnce) {
    Own(5);
    Table first = RoundSave(3, 1, true, false, 1, 4);
    ASSERT_TRUE(server.ApplyBattleSave(user_, "run/0/1/1", first));
    const Json once = Record();
    const backend::Wallet wallet = store.GetWallet(user_);

    // Built anew because applying the first save changed that table. The repeat is recognised by
    // its key, here the same "run/0/1/1".
    Table again = RoundSave(3, 1, true, false, 1, 4);
    EXPECT_FALSE(server.ApplyBattleSave(user_, "run/0/1/1", again));
    EXPECT_EQ(Record(), once);
    EXPECT_EQ(store.GetWallet(user_).exp, wallet.exp);
    EXPECT_EQ(Grenades(), 4);
    // The sending path refuses the same key too, even though this save's content differs in its
    // domination figure.
    EXPECT_FALSE(server.SendBattleSave(user_, "run/0/1/1", RoundSave(3, 1, true, false, 1)));

    // The next round of the room: the same records grow, a lower highest
    // domination keeps the higher one; another map gets its own record.
    Table next = RoundSave(2, 2, false, true, 2, 3);
    // Replaces the map list with one for another map that holds just a loss, so a second record
    // must appear beside the first.
    next.Set(uint8_t{13}, ObjectArray{Value(Table{{"n", "Desert"}, {"l", int32_t{1}}})});
    ASSERT_TRUE(server.ApplyBattleSave(user_, "run/0/1/2", next));
    const Json record = Record();
    EXPECT_EQ(record["ud"]["k"], 5);
    EXPECT_EQ(record["ud"]["d"], 3);
    EXPECT_EQ(record["ud"]["w"], 1);
    EXPECT_EQ(record["ud"]["l"], 1);
    EXPECT_EQ(record["ud"]["pt"], 4);
    // The exception to adding up: the larger of 4 and 3 is kept, where a sum would give 7.
    EXPECT_EQ(record["ud"]["mdo"], 4);
    ASSERT_EQ(record["wd"].size(), 1u);
    EXPECT_EQ(record["wd"][0]["k"], 5);
    EXPECT_EQ(record["wd"][0]["sh"], 80);
    ASSERT_EQ(record["md"].size(), 1u);
    EXPECT_EQ(record["md"][0]["pt"], 4);
    ASSERT_EQ(record["mad"].size(), 2u);
    EXPECT_EQ(record["mad"][1]["n"], "Desert");
    EXPECT_EQ(record["mad"][1]["l"], 1);
    EXPECT_EQ(Grenades(), 2);
}

TEST_F(BattleSaveTest, FiguresThatAreNoCountsAddNothing) {
    // One sound figure among unusable ones: a negative count, a text, a list entry that is no
    // table and a table where a list belongs.
    Table save{{uint8_t{11}, Table{{"k", int32_t{-5}}, {"d", "many"}, {"w", int32_t{1}}}},
               {uint8_t{10}, ObjectArray{Value(Table{{"k", int32_t{3}}}), Value(int32_t{1})}},
               {uint8_t{12}, Table{{"m", int32_t{2}}}}};
    // Bad figures are passed over one by one and the save still counts as applied, so the win
    // beside them is not lost.
    ASSERT_TRUE(server.ApplyBattleSave(user_, "odd", save));
    const Json record = Record();
    EXPECT_FALSE(record["ud"].contains("k"));
    EXPECT_FALSE(record["ud"].contains("d"));
    EXPECT_EQ(record["ud"]["w"], 1);
    // A weapon record without its weapon and a mode list that is no list.
    EXPECT_TRUE(!record.contains("wd") || record["wd"].empty());
    EXPECT_FALSE(record.contains("md"));
}

}  // namespace
