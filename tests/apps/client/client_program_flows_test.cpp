// What a player reaches through the program's own set-up, against the local
// backend: a claimed contract's chest and the clan chat with another member.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/settings/settings.h"
#include "game/net/auth.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/progression/quests_manager.h"
#include "game/shop/chest.h"
#include "game/social/clan.h"
#include "game/social/clan_network_manager.h"
#include "tests/apps/client/client_set_up_fixture.h"
#include "tests/game/social/clan_session_fixture.h"

namespace {

class ClientFlowsTest : public test::ClientSetUpTest {
protected:
    uint32_t Me() const { return static_cast<uint32_t>(LocalUser::UserID()); }
    backend::WebApi& Api() { return server.local.Api(); }
    std::string Errors() const {
        std::string text;
        for (const auto& line : log.Lines())
            if (line.level >= engine::LogLevel::Warning)
                text += line.text + "\n";
        return text;
    }
};

TEST_F(ClientFlowsTest, AClaimedContractsChestAppearsInAChestSlot) {
    ASSERT_TRUE(ToMenu());
    auto* quests = Quests::QuestsManager::Instance();
    ASSERT_TRUE(Drive([&] { return !quests->GetTodayQuests().empty(); }));
    // A battle is not built yet: the contract's progress is stored as one
    // would leave it, and the contract read again.
    Quests::Quest quest = quests->GetTodayQuests()[0];
    engine::Settings::SetInt(Quests::QuestsManager::FormQuestValuePrefsKey(quest.ID),
                             quest.MaxValue);
    quests->OnCodedQuestsDataUpdated(*LocalUser::GetQuestsCodedData());
    quest = quests->GetTodayQuests()[0];
    ASSERT_TRUE(quest.IsCompleted());
    const auto held = [] {
        std::vector<std::pair<int32_t, int32_t>> chests;
        for (const auto& chest : Inventory::Instance()->Chests())
            if (chest && chest->Type != Chest::ChestType::VIDEO)
                chests.push_back({chest->ID, chest->Slot});
        return chests;
    };
    const auto before = held();

    quests->CompleteQuest(quest);  // the contract's claim button
    ASSERT_TRUE(Drive([&] { return held().size() == before.size() + 1; })) << Errors();
    const auto after = held();
    const auto& added = after.back();
    EXPECT_GT(added.first, 0);
    EXPECT_GE(added.second, 1) << "a chest slot, not the video chest's";
    EXPECT_LE(added.second, 4);
}

TEST_F(ClientFlowsTest, TwoMembersOfOneClanExchangeAChatLine) {
    ASSERT_TRUE(ToMenu());
    const uint32_t me = Me();
    test::RemoteClanPlayer other(server.local, server.network, 6001);
    const int32_t cid = Api().Clans().Create(other.id, "Wolves", "WLF", 1);
    Api().Clans().AddMember(cid, me);
    backend::ProfileRecord profile = Api().State().Profile(me);
    profile.level = 10;  // clans take players from a level on
    Api().State().SetProfile(me, profile);

    // The next start finds the player in the clan and connects its session.
    NextStart();
    ASSERT_TRUE(ToMenu());
    auto serviced = [&](const std::function<bool()>& done) {
        return Drive([&] {
            other.Service();
            return done();
        });
    };
    ASSERT_TRUE(serviced([&] {
        auto* session = ClanNetworkManager::Instance();
        return session && session->Connected() && server.local.Clan().Room(cid).contains(me);
    })) << Errors();
    other.ConnectToClanServer();
    ASSERT_TRUE(serviced([&] { return other.Connected(); }));
    other.Relay(255, cid, other.Clan("reqjoin", "&cid=" + std::to_string(cid)));
    ASSERT_TRUE(serviced([&] { return server.local.Clan().Room(cid).contains(other.id); }));

    other.Chat("hello from the other side");
    ASSERT_TRUE(serviced([&] {
        const auto& clan = LocalUser::Clan();
        return clan && !clan->ChatMessages().empty();
    }));
    EXPECT_EQ(LocalUser::Clan()->ChatMessages().back()->MessageText, "hello from the other side");

    ASSERT_TRUE(ClanNetworkManager::Instance()->SendChatMessage("hello back"));
    ASSERT_TRUE(serviced([&] {
        for (const auto& e : other.Events(200))
            if (const auto* text = e.parameters.GetIf<std::string>(uint8_t{100});
                text && *text == "hello back")
                return true;
        return false;
    }));
}

}  // namespace
