#include "backend/web_api/clans.h"

#include <gtest/gtest.h>

#include <string>

#include "backend/store/store.h"
#include "engine/http/form.h"
#include "engine/http/transfer.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/poll_transfers.h"
#include "tests/support/temp_folder.h"

namespace {

using backend::Json;

// Three signed-in players of the local backend and its clan page.
class ClansTest : public ::testing::Test {
protected:
    struct Player {
        uint32_t id;
        std::string session;
    };

    ClansTest() {
        for (Player* p : {&owner, &member, &stranger}) {
            engine::http::Form form;
            form.AddField("data[did]", "0123456789abcdef");
            auto t = engine::http::Transfer::Post(
                server.local.BaseUrl() + "page=auth&act=reg&v=1.0.0&type=android", std::move(form));
            t->Send();
            EXPECT_TRUE(test::PollUntilDone(t));
            const Json auth = Json::parse(t->text());
            p->id = auth["user_id"].get<uint32_t>();
            p->session =
                "kxid=" + std::to_string(p->id) + "&kxkey=" + auth["key"].get<std::string>() + "&";
        }
        clanId = Clans().Create(owner.id, "Wolves", "WLF", 1);
        Clans().AddMember(clanId, member.id);
    }

    backend::Clans& Clans() { return server.local.Api().Clans(); }
    Json Call(const Player& p, const std::string& act, const std::string& query = {}) {
        auto t = engine::http::Transfer::Get(server.local.BaseUrl() + p.session +
                                             "page=clan&act=" + act + query);
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t)) << act;
        return Json::parse(t->text());
    }
    std::string Cid() const { return "&cid=" + std::to_string(clanId); }

    test::FreshEngine fresh;
    test::LocalBackendFixture server;
    Player owner{}, member{}, stranger{};
    int32_t clanId = 0;
};

TEST_F(ClansTest, NamesAndTagsRefuseControlCharactersAndBrokenTextLeavesNoClan) {
    struct Case {
        const char* what;
        std::string name, tag;
        int32_t code;
    };
    const Case cases[] = {
        {"a NUL in the name", std::string("Bad\0Name", 8), "BAD", backend::Clans::kName},
        {"a line break in the name", "Bad\nName", "BAD", backend::Clans::kName},
        {"DEL in the tag", "Good Name",
         "B\x7f"
         "D",
         backend::Clans::kTag},
        {"a C1 control in the tag", "Good Name",
         "B\xc2\x85"
         "D",
         backend::Clans::kTag},
        {"invalid UTF-8", "Bad\xff\xfeName", "BAD", backend::Clans::kName},
        {"an overlong slash", "Bad\xc0\xafName", "BAD", backend::Clans::kName},
        {"a cut sequence", "BadName\xe2\x82", "BAD", backend::Clans::kName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::http::Form form;
        form.AddField("data[name]", c.name);
        form.AddField("data[tag]", c.tag);
        form.AddField("data[desc]", "d");
        auto t = engine::http::Transfer::Post(
            server.local.BaseUrl() + stranger.session + "page=clan&act=create", std::move(form));
        t->Send();
        ASSERT_TRUE(test::PollUntilDone(t));
        const Json answer = Json::parse(t->text());
        EXPECT_FALSE(answer["result"].get<bool>());
        EXPECT_EQ(answer["code"], c.code);
        EXPECT_FALSE(Clans().ClanOf(stranger.id)) << "a clan was left in memory";
        EXPECT_FALSE(Clans().Find(clanId + 1));
    }
}

TEST_F(ClansTest, AnOwnerCanNeitherDemoteThemselfNorLeaveOthersWithoutAnOwner) {
    const std::string self = "&uid=" + std::to_string(owner.id);
    EXPECT_FALSE(Call(owner, "cmaccess", Cid() + self + "&mlvl=2")["result"].get<bool>());
    EXPECT_FALSE(Call(owner, "leave", Cid())["result"].get<bool>());
    const auto clan = Clans().Find(clanId);
    ASSERT_TRUE(clan);
    ASSERT_EQ(clan->members.size(), 2u);
    EXPECT_EQ(clan->members[0].userId, owner.id);
    EXPECT_EQ(clan->members[0].rank, 5);
    // Alone, the owner may go.
    ASSERT_TRUE(Call(member, "leave", Cid())["result"].get<bool>());
    EXPECT_TRUE(Call(owner, "leave", Cid())["result"].get<bool>());
}

TEST_F(ClansTest, SignedRequestsNameTheActionAndAreUsedOnce) {
    const Json join = Call(member, "reqjoin", Cid());
    ASSERT_TRUE(join["result"].get<bool>());
    const std::string req = join["req"];
    std::string tampered = req;
    tampered[tampered.size() / 3] ^= 1;
    EXPECT_FALSE(Clans().Verify(tampered));
    EXPECT_FALSE(Clans().Verify(req.substr(0, req.find('.'))));

    const auto action = Clans().Verify(req);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->op, 255);
    EXPECT_EQ(action->clanId, clanId);
    EXPECT_EQ(action->userId, member.id);
    EXPECT_EQ(std::get<int32_t>(action->event.at(1)), clanId);
    EXPECT_EQ(std::get<std::string>(action->event.at(98)), "Player" + std::to_string(member.id));
    EXPECT_FALSE(Clans().Verify(req));  // replayed

    // An old one is refused.
    const std::string old = Call(member, "reqjoin", Cid())["req"];
    Clans().SetNow(Clans().Now() + backend::Clans::kSignedLifetimeSeconds + 1);
    EXPECT_FALSE(Clans().Verify(old));

    // Only members get a signed join of the room.
    const Json refused = Call(stranger, "reqjoin", Cid());
    EXPECT_FALSE(refused["result"].get<bool>());
    EXPECT_EQ(refused["code"], backend::Clans::kAccessDenied);
    EXPECT_FALSE(refused.contains("req"));
}

TEST_F(ClansTest, EntranceRequestsNeedAModeratorToDecide) {
    EXPECT_EQ(Call(stranger, "joinm", Cid())["code"], backend::Clans::kInviteOnly);
    ASSERT_TRUE(Call(stranger, "addinvite", Cid())["result"].get<bool>());
    const std::string who = "&uid=" + std::to_string(stranger.id);
    EXPECT_EQ(Call(member, "accept", Cid() + who)["code"], backend::Clans::kAccessDenied);

    const Json accepted = Call(owner, "accept", Cid() + who);
    ASSERT_TRUE(accepted["result"].get<bool>());
    const auto action = Clans().Verify(accepted["req"].get<std::string>());
    ASSERT_TRUE(action);
    EXPECT_EQ(action->op, 253);
    EXPECT_EQ(std::get<int32_t>(action->event.at(89)), static_cast<int32_t>(stranger.id));
    EXPECT_EQ(Clans().ClanOf(stranger.id), clanId);

    // The full clan answer: members, the owner's figures.
    const Json info = Call(owner, "i", Cid());
    EXPECT_EQ(info["i"]["mcnt"], 3);
    EXPECT_EQ(info["m"].size(), 3u);
    EXPECT_TRUE(info["inv"].empty());
    EXPECT_EQ(info["ui"]["u"], 1);
    EXPECT_EQ(Call(owner, "i", "&cid=999"), Json::object());
}

TEST_F(ClansTest, RanksDecideRemovalsAndLevels) {
    const std::string target = "&uid=" + std::to_string(member.id);
    EXPECT_EQ(Call(member, "remove", target + Cid())["code"], backend::Clans::kAccessDenied);
    EXPECT_EQ(Call(owner, "cmaccess", target + Cid() + "&mlvl=5")["code"],
              backend::Clans::kAccessDenied);  // nobody is made owner
    ASSERT_TRUE(Call(owner, "cmaccess", target + Cid() + "&mlvl=4")["result"].get<bool>());
    const std::string owners = "&uid=" + std::to_string(owner.id);
    EXPECT_EQ(Call(member, "remove", owners + Cid())["code"], backend::Clans::kAccessDenied);
    ASSERT_TRUE(Call(owner, "remove", target + Cid())["result"].get<bool>());
    EXPECT_EQ(Clans().ClanOf(member.id), std::nullopt);
}

TEST_F(ClansTest, BlueprintRequestsAndDonations) {
    backend::Store& store = server.local.Api().State();
    auto stock = [&](uint32_t user) {
        const auto item = store.FindOwnedItem(user, "bp", 11);
        return item ? item->count : 0;
    };
    for (uint32_t user : {owner.id, member.id}) {
        backend::OwnedItem bp;
        bp.kind = "bp";
        bp.itemId = 11;
        bp.count = 3;
        store.PutOwnedItem(user, bp);
    }
    // Only a blueprint of the catalogue, and only one the asker owns.
    EXPECT_EQ(Call(member, "rbp", Cid() + "&bid=999999")["code"], backend::Clans::kAccessDenied);
    EXPECT_EQ(Call(stranger, "rbp", Cid() + "&bid=11")["code"], backend::Clans::kAccessDenied);
    const Json asked = Call(member, "rbp", Cid() + "&bid=11");
    ASSERT_TRUE(asked["result"].get<bool>());
    const int32_t id = asked["id"];
    EXPECT_EQ(Call(member, "rbp", Cid() + "&bid=11")["code"], backend::Clans::kBlueprintTimeout);
    const std::string rid = "&rid=" + std::to_string(id);
    EXPECT_EQ(Call(member, "dbp", Cid() + rid + "&cnt=1")["code"],
              backend::Clans::kAccessDenied);  // not to one's own request
    EXPECT_EQ(Call(owner, "dbp", Cid() + rid + "&cnt=3")["code"], backend::Clans::kBlueprintCount);
    ASSERT_TRUE(Call(owner, "dbp", Cid() + rid + "&cnt=2")["result"].get<bool>());
    EXPECT_EQ(Call(owner, "dbp", Cid() + rid + "&cnt=1")["code"], backend::Clans::kBlueprintCount);
    const Json info = Call(owner, "i", Cid());
    ASSERT_EQ(info["br"].size(), 1u);
    EXPECT_EQ(info["br"][0]["c"], 2);
    EXPECT_EQ(info["br"][0]["uc"], 2);
    // The two donated blueprints moved from the owner's stock to the member's.
    EXPECT_EQ(stock(owner.id), 1);
    EXPECT_EQ(stock(member.id), 5);
}

TEST_F(ClansTest, ADonationNeedsTheDonorsOwnStock) {
    backend::Store& store = server.local.Api().State();
    backend::OwnedItem bp;
    bp.kind = "bp";
    bp.itemId = 11;
    bp.count = 1;
    store.PutOwnedItem(member.id, bp);
    const Json asked = Call(member, "rbp", Cid() + "&bid=11");
    ASSERT_TRUE(asked["result"].get<bool>()) << asked.dump();
    const std::string rid = "&rid=" + std::to_string(asked["id"].get<int32_t>());
    // The owner has none of it: refused, nothing moves, the request stays.
    EXPECT_FALSE(store.FindOwnedItem(owner.id, "bp", 11));
    EXPECT_EQ(Call(owner, "dbp", Cid() + rid + "&cnt=1")["code"], backend::Clans::kBlueprintCount);
    EXPECT_EQ(store.FindOwnedItem(member.id, "bp", 11)->count, 1);
    EXPECT_EQ(Call(owner, "i", Cid())["br"][0]["c"], 0);
}

}  // namespace

namespace {

TEST(ClansStoreTest, ClansAndFiguresOutliveTheBackend) {
    test::TempFolder folder;
    const auto file = folder.path() / "state.sqlite";
    backend::Store names;
    ASSERT_TRUE(names.Open({}));
    backend::Accounts accounts(names);
    int32_t id = 0;
    {
        backend::Store store;
        ASSERT_TRUE(store.Open(file));
        backend::Clans clans(accounts);
        clans.Attach(store);
        id = clans.Create(100, "Wolves", "WLF", 1);
        clans.AddMember(id, 101, 3);
        clans.SetPlayer(101, {.level = 7, .trophies = 40});
    }
    backend::Store store;
    ASSERT_TRUE(store.Open(file));
    backend::Clans clans(accounts);
    clans.Attach(store);
    const auto row = clans.Find(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, "Wolves");
    EXPECT_EQ(row->access, 1);
    ASSERT_EQ(row->members.size(), 2u);
    EXPECT_EQ(row->members[1].rank, 3);
    EXPECT_EQ(clans.Player(101).trophies, 40);
    EXPECT_EQ(clans.ClanOf(101), id);
    EXPECT_GT(clans.Create(102, "Bears", "BRS"), id);  // ids go on
}

}  // namespace
