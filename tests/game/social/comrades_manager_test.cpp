/*
 * Checks how the last-battle player list and the sent friend requests are written to the settings
 * as JSON text and read back. Entries go from Add into memory, then through Store or a runtime
 * pause to the settings, and return by FromJson or RestoreData. Both managers are reached through
 * the ComradesManager singleton, so the tests share that path and rely on the engine fixture for
 * an empty start. The rest covers bad stored text, the merging of request maps and the removal of
 * friends from the list.
 */
#include "game/social/comrades_manager.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/settings/settings.h"
#include "tests/support/fresh_engine.h"

namespace {

class ComradesManagerTest : public ::testing::Test {
protected:
    // Declaration order matters: the runtime takes the clock's address, so the clock must exist
    // before it and be destroyed after it.
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    static LastBattleFriendsManager& LastBattle() {
        return ComradesManager::Instance()->LastBattleFriendsManager();
    }
};

TEST_F(ComradesManagerTest, LastBattlePlayersAreStoredInTheirForm) {
    auto& list = LastBattle();
    list.Add(123, 7, "Ab");
    list.Add(123, 9, "Changed");  // one entry per user, the first kept
    list.Add(5, -2, "Zoë \"q\"\\\n\t\U0001F600");
    EXPECT_EQ(list.LastBattlePlayers.size(), 2u);
    EXPECT_EQ(list.GetPlayerByID(123)->Name, "Ab");
    list.Store();
    EXPECT_EQ(engine::Settings::GetString(LastBattleFriendsManager::PREFS_KEY),
              "[{\"ID\":123,\"Level\":7,\"Name\":\"Ab\",\"Trophies\":0},"
              "{\"ID\":5,\"Level\":-2,\"Name\":\"Zo\\u00EB \\\"q\\\"\\\\\\n\\t\\uD83D\\uDE00\","
              "\"Trophies\":0}]");
    // What is stored reads back the same.
    EXPECT_EQ(LastBattleFriendsManager::FromJson(
                  engine::Settings::GetString(LastBattleFriendsManager::PREFS_KEY)),
              list.LastBattlePlayers);

    EXPECT_FALSE(list.Remove(999));
    EXPECT_TRUE(list.Remove(123));
    // Entry 5 is still in the list here. Storing the emptied list has to overwrite the earlier
    // text with an empty array.
    list.Clear();
    list.Store();
    EXPECT_EQ(engine::Settings::GetString(LastBattleFriendsManager::PREFS_KEY), "[]");
}

TEST_F(ComradesManagerTest, AMissingNameStaysNullThroughTheStore) {
    EXPECT_EQ(ComradesManager::Player().Name, std::nullopt);
    auto& list = LastBattle();
    list.Add(4, 2, std::nullopt);
    // An empty name is a real value and must not turn into null on the way out or back.
    list.Add(6, 3, "");
    list.Store();
    const std::string stored = engine::Settings::GetString(LastBattleFriendsManager::PREFS_KEY);
    EXPECT_EQ(stored,
              "[{\"ID\":4,\"Level\":2,\"Name\":null,\"Trophies\":0},"
              "{\"ID\":6,\"Level\":3,\"Name\":\"\",\"Trophies\":0}]");
    const auto read = LastBattleFriendsManager::FromJson(stored);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Name, std::nullopt);
    EXPECT_EQ(read[1].Name, std::optional<std::string>(""));
    // An absent Name member reads the same as an explicit null.
    EXPECT_EQ(LastBattleFriendsManager::FromJson("[{\"ID\":8}]")[0].Name, std::nullopt);
}

TEST_F(ComradesManagerTest, StoredAtPauseAndRestoredAtTheNextStart) {
    LastBattle().Add(11, 3, "One");
    LastBattle().Add(12, 4, "Two");
    ComradesManager::Instance()->SentRequestsManager().Add(77);
    const int64_t expiry = ComradesManager::Instance()->SentRequestsManager()[77];
    EXPECT_GT(expiry, 0);
    runtime.RunFrames(1);
    // Nothing here calls Store: the pause itself has to write both managers' data.
    runtime.Pause(true);

    fresh.Restart();  // the next run on the same device
    // A restart empties the managers but keeps the settings, so the entries come back only once
    // RestoreData runs.
    EXPECT_TRUE(LastBattle().LastBattlePlayers.empty());
    ComradesManager::Instance()->RestoreData();
    ASSERT_EQ(LastBattle().LastBattlePlayers.size(), 2u);
    EXPECT_EQ(LastBattle().LastBattlePlayers[1], ComradesManager::Player(12, 4, "Two", 0));
    EXPECT_EQ(ComradesManager::Instance()->SentRequestsManager()[77], expiry);
}

TEST_F(ComradesManagerTest, AnUnreadableStoredListLeavesTheListAlone) {
    LastBattle().Add(11, 3, "One");
    // The ID is text where a number is needed, and the request key below is not an integer.
    // RestoreData must absorb both failures without throwing.
    engine::Settings::SetString(LastBattleFriendsManager::PREFS_KEY, "[{\"ID\":\"x\"}]");
    engine::Settings::SetString(SentFriendsRequestsManager::PREFS_KEY, "{\"a\":1}");
    ComradesManager::Instance()->RestoreData();
    EXPECT_EQ(LastBattle().LastBattlePlayers.size(), 1u);
    EXPECT_TRUE(ComradesManager::Instance()->SentRequestsManager().Requests().empty());
}

TEST_F(ComradesManagerTest, SentRequestMapsMergeKeepingTheLargerValue) {
    struct Case {
        std::map<int32_t, int64_t> before;
        std::map<int32_t, int64_t> after;
    };
    // The text read always gives 100 for key 5: a held 200 stays, a held 50 rises to 100, and a
    // missing key is added.
    const Case cases[] = {
        {{{5, 200}}, {{5, 200}}},
        {{{5, 50}}, {{5, 100}}},
        {{}, {{5, 100}}},
    };
    for (const Case& c : cases) {
        auto map = c.before;
        CustomJsonUtils::FromJson(map, "{\"5\":100}");
        EXPECT_EQ(map, c.after);
    }
    EXPECT_EQ(CustomJsonUtils::ToJson({}), "{}");
    // Keys become decimal text in numeric order. The large value is beyond what a double holds
    // exactly in general, so it has to be written as an integer.
    EXPECT_EQ(CustomJsonUtils::ToJson({{-3, 9}, {5, 600000000000000000}}),
              "{\"-3\":9,\"5\":600000000000000000}");

    // Members before a bad one stay merged; the failure reaches the caller.
    std::map<int32_t, int64_t> map;
    EXPECT_THROW(CustomJsonUtils::FromJson(map, "{\"1\":1,\"x\":2,\"3\":3}"),
                 std::invalid_argument);
    // Members are taken in text order. Sorted keys would put 3 ahead of x, and 3 would then have
    // been merged too.
    EXPECT_EQ(map, (std::map<int32_t, int64_t>{{1, 1}}));
    EXPECT_THROW(CustomJsonUtils::FromJson(map, "{\"1\":1.5}"), std::invalid_argument);
    EXPECT_THROW(CustomJsonUtils::FromJson(map, "[1]"), std::invalid_argument);
}

TEST_F(ComradesManagerTest, FriendsLeaveTheLastBattleList) {
    LastBattle().Add(1, 1, "A");
    LastBattle().Add(2, 1, "B");
    LastBattle().RemoveAlreadyAddedFriends();  // no friend list: nothing
    EXPECT_EQ(LastBattle().LastBattlePlayers.size(), 2u);
    // The slot answers whether an id is a friend. Until it is set, the removal above leaves both
    // entries in place.
    LastBattleFriendsManager::FriendListSlot() = [](int32_t id) { return id == 2; };
    LastBattle().RemoveAlreadyAddedFriends();
    ASSERT_EQ(LastBattle().LastBattlePlayers.size(), 1u);
    EXPECT_EQ(LastBattle().LastBattlePlayers[0].ID, 1);
}

}  // namespace
