/*
 * Checks how the clan record in a profile answer changes the local user's clan. Each test step
 * sends a whole answer through the load manager and then looks at the held clan and at counters of
 * the set and removed events. The clan hooks must be installed before the first load.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/core/log.h"
#include "game/profile/local_user.h"
#include "game/profile/local_user_load_manager.h"
#include "game/social/clan.h"
#include "game/social/local_user_clan.h"
#include "tests/support/fresh_engine.h"

namespace {

using nlohmann::json;

class LocalUserClanTest : public ::testing::Test {
protected:
    // Runs after all members are built, so the hooks and subscriptions are made on the fresh
    // engine.
    LocalUserClanTest() {
        LocalUserClan::Install();
        subs += LocalUser::OnClanHasBeenSetEvent().Subscribe([this] { ++set; });
        subs += LocalUser::OnClanHasBeenRemovedEvent().Subscribe([this] { ++removed; });
    }
    // The body runs before the members are destroyed, so the hooks are emptied while the engine
    // still stands and do not carry over to the next test.
    ~LocalUserClanTest() override {
        LocalUserHooks::ClanSlot() = {};
        LocalUserLoadHooks::MakeClanSlot() = nullptr;
    }

    // A full profile answer, with the clan record when given.
    void Load(const json* clan) {
        json answer = json::parse(R"({"result":true,"info":{"u_id":5,"un":"Ann","lvl":1,
            "vcur":0,"rcur":0,"pE":0,"exp":{"cur":0,"min":0,"max":1}},"dcont":{}})");
        if (clan)
            answer["cl"] = *clan;
        LocalUser::LoadManager().OnRefresh(answer.dump(), "page=pl&act=i");
    }

    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::Subscriptions subs;
    int set = 0, removed = 0;
};

TEST_F(LocalUserClanTest, ProfileClanIsSetRefreshedInPlaceAndRemoved) {
    const json wolves = {{"cid", 7}, {"n", "Wolves"}, {"t", "WLF"}, {"fid", 9}};
    Load(&wolves);
    ASSERT_TRUE(LocalUser::Clan());
    // Kept to check identity later: a refresh must change this very object, since others may hold
    // it too.
    const auto held = LocalUser::Clan();
    EXPECT_EQ(held->ClanID, 7);
    EXPECT_EQ(held->Tag, "WLF");
    EXPECT_EQ(set, 1);
    EXPECT_GT(LocalUser::LastClanChangingTime(), 0);

    // The same clan id: the held object is refreshed, no event.
    const json renamed = {{"cid", 7}, {"n", "Wolves II"}, {"t", "WLF"}, {"fid", 9}};
    Load(&renamed);
    EXPECT_EQ(LocalUser::Clan(), held);
    EXPECT_EQ(held->Name, "Wolves II");
    EXPECT_EQ(set, 1);

    // Another clan replaces it.
    const json bears = {{"cid", 8}, {"n", "Bears"}};
    // The new id makes this a replacement, so the set event is raised a second time.
    Load(&bears);
    EXPECT_EQ(LocalUser::Clan()->ClanID, 8);
    EXPECT_EQ(set, 2);

    // No "cl": the clan goes, once.
    Load(nullptr);
    EXPECT_EQ(LocalUser::Clan(), nullptr);
    EXPECT_EQ(removed, 1);
    Load(nullptr);
    EXPECT_EQ(removed, 1);

    // A mistyped record changes nothing and the load still completes.
    const json bad = {{"cid", "seven"}};
    // Counts finished loads, to show that the mistyped clan id does not stop the rest of the
    // answer from being taken in.
    int loaded = 0;
    auto sub = LocalUser::LoadManager().OnLoadData.Subscribe([&] { ++loaded; });
    Load(&bad);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(LocalUser::Clan(), nullptr);
}

}  // namespace
