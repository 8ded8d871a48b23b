/*
 * Runs the local backend's web API over real HTTP transfers and checks its JSON answers. SignIn
 * posts the credentials to the auth page, Session turns that answer into a query prefix, and Get
 * or GetJson sends the prefix with a page and act. Tests also reach into server.local to change
 * accounts, catalogues, the default region or faults, then ask over HTTP again to see the effect.
 * The fixture starts the server, so every test first asserts that it came up.
 */
#include "backend/web_api/web_api.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/local/local_backend.h"
#include "backend/store/store.h"
#include "engine/http/form.h"
#include "engine/http/transfer.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/poll_transfers.h"

namespace {

using backend::CatalogueKind;
using backend::Json;
using backend::WebFault;

class WebApiTest : public ::testing::Test {
protected:
    // Polls the transfer to its end and returns it whatever the outcome. A poll that runs out is
    // recorded as a non-fatal failure naming the query, and a failed transfer still comes back, so
    // that the fault tests can look at Failed() and the byte count.
    engine::http::TransferPtr Get(const std::string& query) {
        auto t = engine::http::Transfer::Get(server.local.BaseUrl() + query);
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t)) << query;
        return t;
    }
    // Parses the whole body, so a call expected to answer nothing or to fail has to go through Get
    // instead.
    Json GetJson(const std::string& query) { return Json::parse(Get(query)->text()); }

    // The act ("reg" or "au") travels in the query and the credentials in the posted form. An
    // empty uid and token are still sent as fields, while an empty playerId leaves its field out
    // altogether.
    Json SignIn(const char* act, const std::string& uid, const std::string& token,
                const std::string& playerId = {}) {
        engine::http::Form form;
        form.AddField("data[did]", "0123456789abcdef");
        form.AddField("data[dui]", "install-id");
        form.AddField("data[reguid]", uid);
        form.AddField("data[regtoken]", token);
        if (!playerId.empty())
            form.AddField("data[playerId]", playerId);
        auto t = engine::http::Transfer::Post(
            server.local.BaseUrl() + "page=auth&act=" + act + "&v=1.0.0&type=android",
            std::move(form));
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t));
        return Json::parse(t->text());
    }

    // Ends in "&" so that "page=..." can follow directly. The id and key come from whatever answer
    // is passed in, which lets a test hand over an altered copy.
    static std::string Session(const Json& auth) {
        return "kxid=" + std::to_string(auth["user_id"].get<uint32_t>()) +
               "&kxkey=" + auth["key"].get<std::string>() + "&";
    }

    // Declared before the server, so it is built first and torn down last.
    test::FreshEngine fresh;
    test::LocalBackendFixture server;
};

TEST_F(WebApiTest, RegistrationIssuesCredentialsThatSignInAndOpenASession) {
    ASSERT_TRUE(server.started);
    const Json reg = SignIn("reg", "", "");
    ASSERT_TRUE(reg["result"].get<bool>()) << reg;
    const std::string uid = reg["reguid"], token = reg["regtoken"];
    EXPECT_EQ(uid.size(), 32u);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_TRUE(reg["ig"].get<bool>());
    EXPECT_EQ(reg["v"], "1.0.0");

    const Json au = SignIn("au", uid, token);
    EXPECT_EQ(au["user_id"], reg["user_id"]);
    // The uid and token are handed out at registration; a later sign-in answers with the same
    // account and a new key, without repeating them.
    EXPECT_FALSE(au.contains("reguid"));
    EXPECT_NE(au["key"], reg["key"]);
    // The new key opens the session calls; an old or a wrong one does not.
    EXPECT_TRUE(GetJson(Session(au) + "page=shop&act=base&crc=0")["result"].get<bool>());
    // Changes the key in a copy, so the user id stays valid and the key alone decides the refusal.
    Json wrong = au;
    wrong["key"] = "nope";
    EXPECT_FALSE(GetJson(Session(wrong) + "page=shop&act=base&crc=0")["result"].get<bool>());

    // A known uid with another token is refused with a code and no account.
    const Json refused = SignIn("au", uid, token + "0");
    // A refusal has the shape of a sign-in answer, with user id 0, an empty key and the error code
    // 100.
    EXPECT_EQ(refused["user_id"], 0u);
    EXPECT_EQ(refused["key"], "");
    EXPECT_EQ(refused["error"], 100);
}

TEST_F(WebApiTest, UnknownCredentialsAreAdoptedUnlessSwitchedOff) {
    ASSERT_TRUE(server.started);
    const Json adopted = SignIn("au", "from-an-earlier-run", "its-token");
    // Must be fatal: two refusals would both carry user id 0, and the comparison below would then
    // pass without any adoption.
    ASSERT_NE(adopted["user_id"], 0u);
    EXPECT_EQ(SignIn("au", "from-an-earlier-run", "its-token")["user_id"], adopted["user_id"]);

    // The next sign-in needs a uid not used before, since the one above now has an account and
    // would not test the switch.
    server.local.Api().Account().SetAdoptUnknown(false);
    EXPECT_EQ(SignIn("au", "another-unknown", "token")["user_id"], 0u);
}

// Anyone can name a games id: registration with a known one opens a new
// guest account, never the owner's (the owner switches devices through the
// linking call, with the games service's proof).
TEST_F(WebApiTest, AGamesAccountKnownToTheBackendIsNotHandedToARegistration) {
    ASSERT_TRUE(server.started);
    const Json reg = SignIn("reg", "", "", "g-dev-player-1");
    EXPECT_NE(reg["user_id"], 100001u);
    EXPECT_TRUE(reg["ig"].get<bool>());
    EXPECT_EQ(SignIn("au", reg["reguid"], reg["regtoken"])["user_id"], reg["user_id"]);
    // The existing account must also keep its own reguid, so the registration did not rebind it to
    // the new credentials.
    EXPECT_EQ(server.local.Api().Account().Find(100001)->reguid, "seed-dev-0001");
}

TEST_F(WebApiTest, SignInListsThreeGameLogicAndThreeBattleServersAndOneOfEachOtherWithBothPorts) {
    ASSERT_TRUE(server.started);
    const Json reg = SignIn("reg", "", "");
    const Json& srvs = reg["srvs"];
    ASSERT_EQ(srvs.size(), 8u);
    // The multiset keeps repeated kinds, so it checks how many servers there are of each. The
    // plain sets drop repeats, so their sizes prove that ids and ports are unique: 8 servers with
    // 2 ports make 16.
    std::multiset<int> kinds;
    std::set<int> ids;
    std::set<int> ports;
    for (const Json& s : srvs) {
        kinds.insert(s["t"].get<int>());
        ids.insert(s["i"].get<int>());
        ports.insert(s["udp"].get<int>());
        ports.insert(s["tcp"].get<int>());
        EXPECT_EQ(s["h"], "127.0.0.1");
        EXPECT_EQ(s["h6"], "::1");
        EXPECT_GT(s["udp"].get<int>(), 0);
        EXPECT_GT(s["tcp"].get<int>(), 0);
        EXPECT_NE(s["udp"], s["tcp"]);
    }
    EXPECT_EQ(kinds, (std::multiset<int>{1, 1, 1, 2, 2, 2, 3, 4}));
    EXPECT_EQ(ids.size(), 8u);
    EXPECT_EQ(ports.size(), 16u);  // every server has hosts of its own
}

TEST_F(WebApiTest, CataloguesAnswerInFullUnlessTheChecksumIsCurrent) {
    ASSERT_TRUE(server.started);
    const Json session = SignIn("reg", "", "");
    const std::string prefix = Session(session) + "page=shop&act=items&crc=";

    const Json full = GetJson(prefix + "0");
    const std::string crc = full["crc"];
    EXPECT_EQ(crc, server.local.Api().Catalogue().Crc(CatalogueKind::Shop));
    ASSERT_TRUE(full.contains("weap"));
    EXPECT_GE(full["weap"]["items"].size() + full["wear"]["items"].size(), 150u);

    // With the current checksum the answer confirms it and leaves the lists out.
    const Json same = GetJson(prefix + crc);
    EXPECT_TRUE(same["result"].get<bool>());
    EXPECT_EQ(same["crc"], crc);
    EXPECT_FALSE(same.contains("weap"));

    // Edits a copy and sets it back. The checksum follows the content, so the one the client holds
    // is now out of date and the same request gets the full lists, one item shorter.
    Json changed = server.local.Api().Catalogue().Get(CatalogueKind::Shop);
    changed["weap"]["items"].erase(0);
    server.local.Api().Catalogue().Set(CatalogueKind::Shop, changed);
    const Json fresh = GetJson(prefix + crc);
    EXPECT_NE(fresh["crc"], crc);
    EXPECT_EQ(fresh["weap"]["items"].size(), full["weap"]["items"].size() - 1);

    for (const char* act : {"assemb", "bank", "base"}) {
        const Json j = GetJson(Session(session) + "page=shop&act=" + act + "&crc=0");
        EXPECT_TRUE(j["result"].get<bool>()) << act;
        EXPECT_GT(j.size(), 4u) << act;
    }
}

TEST_F(WebApiTest, RegionComesFromTheCountryOrTheDefault) {
    ASSERT_TRUE(server.started);
    // The region call carries no session prefix: it answers before any sign-in. An empty country
    // falls back to the default, which can be changed while the server runs.
    EXPECT_EQ(GetJson("page=account&act=region&country=")["region"], "EU");
    EXPECT_EQ(GetJson("page=account&act=region&country=BR")["region"], "SA");
    server.local.Api().SetDefaultRegion("AS");
    EXPECT_EQ(GetJson("page=account&act=region&country=")["region"], "AS");
}

TEST_F(WebApiTest, FaultsAnswerTheMatchingCallsInOrderThenTheRoutesAgain) {
    ASSERT_TRUE(server.started);
    auto& faults = server.local.Api().Faults();
    faults.Add("account", "region", WebFault::ShortError(55, 499));
    faults.Add("account", "region", WebFault::ErrorCode(60), 2);
    faults.Add("auth", "", WebFault::EmptyBody());
    // Pending counts answers still to be given, not rules: 1 + 2 + 1 = 4.
    EXPECT_EQ(faults.Pending(), 4u);

    const auto padded = Get("page=account&act=region");
    // The error body is filled out to the 499 bytes asked for and must still parse as JSON.
    EXPECT_EQ(padded->downloadedBytes(), 499u);
    EXPECT_EQ(Json::parse(padded->text())["error"], 55);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(GetJson("page=account&act=region")["code"], 60);
    EXPECT_EQ(GetJson("page=account&act=region")["region"], "EU");
    // This fault was added with an empty act, which matches any act of its page. The region calls
    // before it left it waiting.
    EXPECT_EQ(Get("page=auth&act=au")->downloadedBytes(), 0u);
    EXPECT_EQ(faults.Pending(), 0u);

    // With page and act both empty the fault matches every call, and kAlways keeps it from being
    // used up, so it lasts until Clear.
    faults.Add("", "", WebFault::Drop(), backend::WebFaults::kAlways);
    EXPECT_TRUE(Get("page=account&act=region")->Failed());
    EXPECT_TRUE(Get("page=shop&act=base")->Failed());
    faults.Clear();
    EXPECT_FALSE(Get("page=account&act=region")->Failed());
}

// A save whose experience crosses levels queues a new-level event for each
// level reached, once; the player's confirmation of each pays the base
// lists' level-up reward, once.
TEST_F(WebApiTest, ASaveThatRaisesTheLevelQueuesEachLevelsEventPayingTheReward) {
    ASSERT_TRUE(server.started);
    const Json reg = SignIn("reg", "", "");
    const uint32_t user = reg["user_id"];
    const std::string session = Session(reg);
    // Reads the levels of the pending new-level events (type 10) from the profile. The "d" member
    // is a string that itself holds JSON, hence the second parse.
    auto levelEvents = [&] {
        std::vector<int32_t> levels;
        const Json profile = GetJson(session + "page=pl&act=i&v=1&w=1&t=1");
        for (const Json& e : profile["evs"])
            if (e["et"] == 10)
                levels.push_back(Json::parse(e["d"].get<std::string>())["lvl"]);
        return levels;
    };
    EXPECT_TRUE(levelEvents().empty());
    // Stays at -1 if the base lists have no entry 30, and the assertion after the loop then stops
    // the test.
    int64_t reward = -1;
    const Json base = server.local.Api().Catalogue().Get(CatalogueKind::Base);
    for (const Json& item : base["cnf"])
        if (item["i"] == 30)
            reward = std::stoll(item["v"].get<std::string>());
    ASSERT_GT(reward, 0);
    // Taken before the save, so the final sum also shows that the save itself pays nothing.
    const int64_t money = server.local.Api().State().GetWallet(user).money;

    // From level 1 to level 3 in one round, whose save comes twice.
    using engine::realtime::Table;
    for (int i = 0; i < 2; ++i) {
        // Carries the experience at which level 3 starts, so a single save passes the starts of
        // levels 2 and 3. The second pass sends the same round id again, which must not queue the
        // events twice.
        Table save{{uint8_t{1}, Table{{uint8_t{3}, backend::LevelStartExp(3)}}}};
        server.local.GameLogic().ApplyBattleSave(user, "round-1", save);
    }
    EXPECT_EQ(server.local.Api().State().Profile(user).level, 3);
    EXPECT_EQ(levelEvents(), (std::vector<int32_t>{2, 3}));

    for (int32_t level : {2, 3}) {
        const Json paid =
            GetJson(session + "page=pl&act=cev&ei=" + std::to_string(level) + "&et=10");
        EXPECT_TRUE(paid["result"].get<bool>()) << paid;
        EXPECT_EQ(paid["vcur"], reward);
    }
    // The event was confirmed in the loop above, so this call is refused and the wallet ends at
    // two rewards, not three.
    const Json again = GetJson(session + "page=pl&act=cev&ei=3&et=10");
    EXPECT_FALSE(again["result"].get<bool>()) << again;
    EXPECT_TRUE(levelEvents().empty());
    EXPECT_EQ(server.local.Api().State().GetWallet(user).money, money + 2 * reward);
}

}  // namespace
