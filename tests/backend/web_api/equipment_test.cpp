/*
 * Tests the profile and equipment calls of a local backend over HTTP, from a signed-in device's
 * side. A BackendRun owns one server and the session text that SignIn builds, and Get puts that
 * text in front of each query, so SignIn has to come first. The tests read a new account's
 * profile, send writes that should be accepted or refused, and check what was stored. The last one
 * opens the same store file in a second run to show that the equipment outlives the server.
 */
#include "backend/web_api/equipment.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/local/local_backend.h"
#include "engine/http/form.h"
#include "engine/http/transfer.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/poll_transfers.h"
#include "tests/support/temp_folder.h"

namespace {

using backend::Json;

// One run of the backend, with a device signed in.
class BackendRun {
public:
    // The store file is handed over while the server is being built, so each run is tied to one
    // file from its start.
    explicit BackendRun(const std::filesystem::path& storeFile = {}) : server(Options(storeFile)) {}

    static backend::LocalBackendOptions Options(const std::filesystem::path& storeFile) {
        backend::LocalBackendOptions options;
        options.storeFile = storeFile;
        return options;
    }

    Json Get(const std::string& query) {
        auto t = engine::http::Transfer::Get(server.local.BaseUrl() + session + query);
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t)) << query;
        return Json::parse(t->text());
    }

    // Registers a device (or signs the given one in) and opens a session.
    Json SignIn(const std::string& uid = {}, const std::string& token = {}) {
        // Without a uid this registers a new account (act=reg); with one it signs in to the
        // existing account (act=au). The returned answer carries the reguid and regtoken that a
        // later run needs for the second way.
        engine::http::Form form;
        form.AddField("data[reguid]", uid);
        form.AddField("data[regtoken]", token);
        auto t = engine::http::Transfer::Post(server.local.BaseUrl() +
                                                  "page=auth&act=" + (uid.empty() ? "reg" : "au") +
                                                  "&v=1.0.0&type=android",
                                              std::move(form));
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t));
        Json auth = Json::parse(t->text());
        userId = auth["user_id"].get<uint32_t>();
        // Ends in "&" so that Get can append a query directly.
        session =
            "kxid=" + std::to_string(userId) + "&kxkey=" + auth["key"].get<std::string>() + "&";
        return auth;
    }

    Json Profile() { return Get("page=pl&act=i&v=1&w=1&t=1"); }

    test::LocalBackendFixture server;
    std::string session;
    uint32_t userId = 0;
};

// The engine belongs to the fixture and each BackendRun is local to a test body, so the servers
// are gone before the engine is.
class EquipmentRoutesTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
};

TEST_F(EquipmentRoutesTest, NewAccountAnswersItsStartingProfile) {
    BackendRun run;
    ASSERT_TRUE(run.server.started);
    run.SignIn();
    const Json full = run.Profile();
    ASSERT_TRUE(full["result"].get<bool>()) << full;
    EXPECT_EQ(full["info"]["u_id"], run.userId);
    EXPECT_EQ(full["info"]["lvl"], 1);
    EXPECT_TRUE(full["info"]["exp"].contains("max"));
    // No weapon place is filled at the start, although the first grenade and booster places
    // already are.
    EXPECT_EQ(full["weap"],
              Json::parse(R"({"id1":0,"id2":0,"id3":0,"id4":0,"id5":0,"id6":0,"id7":0})"));
    EXPECT_EQ(full["gr"]["g1"], 1);
    EXPECT_EQ(full["bo"]["b1"], 1);
    EXPECT_TRUE(full.contains("dcont"));
    EXPECT_TRUE(full["evs"].is_array());

    // The lite answer has the base values only.
    const Json lite = run.Get("page=pl&act=i&ai=1");
    EXPECT_TRUE(lite.contains("info"));
    EXPECT_FALSE(lite.contains("weap"));
}

TEST_F(EquipmentRoutesTest, WritesRefuseWhatTheAccountDoesNotOwn) {
    BackendRun run;
    run.SignIn();
    // Started with: weapons 22, 10, 40, 13 (timed); taunt 2; parts 1 and 13;
    // grenades 1 (3) and 2 (2); booster 1 (2).
    struct Case {
        std::string query;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"page=pl&act=sweap&i1=22&i2=0&i3=0&i4=40&i5=0&i6=0&i7=0", true},
        {"page=pl&act=sweap&i1=1&i2=2&i3=3&i4=0&i5=0&i6=0&i7=0", true},  // defaults
        {"page=pl&act=sweap&i1=55&i2=0&i3=0&i4=0&i5=0&i6=0&i7=0", false},
        {"page=pl&act=sweap&i1=22", false},  // not all seven
        {"page=pl&act=staunt&i1=2&i2=1&i3=0", true},
        {"page=pl&act=staunt&i1=9&i2=0&i3=0", false},
        {"page=pl&act=sgrenade&g2=2", true},
        {"page=pl&act=sgrenade&g1=7", false},
        {"page=pl&act=sboster&b1=1", true},
        {"page=pl&act=sboster&b2=5", false},
        {"page=pl&act=swepart&wid=22&s1=1&s2=13&s3=0&s4=0&s5=0&s6=0", true},
        {"page=pl&act=swepart&wid=22&s1=99&s2=0&s3=0&s4=0&s5=0&s6=0", false},
        {"page=pl&act=swepart&wid=77&s1=0&s2=0&s3=0&s4=0&s5=0&s6=0", false},
        {"page=pl&act=sview&hat=0&mask=0&gloves=0&shirt=0&pants=0&boots=0&backpack=0&other=0&"
         "head=1",
         true},
        {"page=pl&act=sview&hat=500&mask=0&gloves=0&shirt=0&pants=0&boots=0&backpack=0&other=0&"
         "head=0",
         false},
    };
    // The rows share one account and run in order, so an accepted write stays in force for the
    // rows after it. A refused write has to leave the earlier value alone, which the profile read
    // below shows.
    for (const Case& c : cases) {
        const Json answer = run.Get(c.query);
        EXPECT_EQ(answer["result"].get<bool>(), c.accepted) << c.query << " " << answer;
    }
    const Json full = run.Profile();
    // Default weapon 1 sent as i1 reads back as 0. A 55 or 22 here would mean that one of the two
    // refused writes after it had been stored.
    EXPECT_EQ(full["weap"]["id1"], 0);  // the defaults' write came after the rifle's
    // The call numbers the taunts from i1 and the profile from i0, so i1=2 and i2=1 come back as
    // i0 and i1.
    EXPECT_EQ(full["taun"], Json::parse(R"({"i0":2,"i1":1,"i2":0})"));
    EXPECT_EQ(full["gr"]["g2"], 2);
    EXPECT_EQ(full["view"]["head"], 1);
    const auto rifle = run.server.local.Api().State().FindOwnedItem(run.userId, "we", 22);
    ASSERT_TRUE(rifle);
    // s1 goes to parts[0] and s2 to parts[1]. The refused write with s1=99 named the same weapon
    // and must not have replaced the 1.
    EXPECT_EQ(rifle->parts[0], 1);
    EXPECT_EQ(rifle->parts[1], 13);

    // A used-up grenade is not owned.
    auto grenade = run.server.local.Api().State().FindOwnedItem(run.userId, "gr", 1);
    ASSERT_TRUE(grenade);
    // The item's row stays in the store with a count of 0, so ownership has to be judged by the
    // count and not by the row being there.
    grenade->count = 0;
    run.server.local.Api().State().PutOwnedItem(run.userId, *grenade);
    EXPECT_FALSE(run.Get("page=pl&act=sgrenade&g1=1")["result"].get<bool>());
}

TEST_F(EquipmentRoutesTest, ASecondRunAnswersWhatTheFirstLeft) {
    test::TempFolder folder;
    const auto file = folder / "state.sqlite";
    // Kept outside the first run's block, because the second run needs them to reach the same
    // account.
    std::string uid, token;
    Json first;
    {
        BackendRun run(file);
        const Json reg = run.SignIn();
        uid = reg["reguid"];
        token = reg["regtoken"];
        // The writes must succeed, or the profile would hold starting values and the comparison
        // could pass without anything having been saved.
        ASSERT_TRUE(run.Get("page=pl&act=sweap&i1=22&i2=0&i3=0&i4=40&i5=0&i6=0&i7=0")["result"]
                        .get<bool>());
        ASSERT_TRUE(run.Get("page=pl&act=staunt&i1=2&i2=0&i3=0")["result"].get<bool>());
        first = run.Profile();
    }
    // The block above has ended, so the first server is gone before the engine restarts and the
    // file is opened again.
    fresh.Restart();
    BackendRun second(file);
    second.SignIn(uid, token);
    const Json again = second.Profile();
    for (const char* key : {"info", "view", "weap", "taun", "gr", "bo"})
        EXPECT_EQ(again[key], first[key]) << key;
}

}  // namespace
