// The web API's player search: names by their beginning, from the store,
// wildcards taken as plain characters, the searcher left out, capped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/local/local_backend.h"
#include "backend/store/store.h"
#include "backend/web_api/name_changes.h"
#include "engine/http/form.h"
#include "engine/http/transfer.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/poll_transfers.h"

namespace {

using backend::Json;

// A session is opened by hand for user 7, so the searches run as that user without any
// registration. The names go straight into the store the route reads.
class PlayerSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.local.Web().Sessions().Open(7, "key-7");
        auto& store = server.local.Api().State();
        // Only the names after "Budo" take a number, since id++ sits in the other branch: Buddy is
        // 100, Budgie 101, and so on to Carl at 104, the id checked further down.
        uint32_t id = 100;
        for (const char* name : {"Budo", "Buddy", "Budgie", "Bu%dy", "Bu_dy", "Carl"})
            store.SetPlayerName(name == std::string("Budo") ? 7 : id++, name);
    }

    // The session and route travel in the query, the searched text in the form field "v".
    Json Search(const std::string& value) {
        engine::http::Form form;
        form.AddField("v", value);
        auto t = engine::http::Transfer::Post(
            server.local.BaseUrl() + "kxid=7&kxkey=key-7&page=account&action=searcname",
            std::move(form));
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t));
        return Json::parse(t->text());
    }
    static std::vector<std::string> Names(const Json& answer) {
        std::vector<std::string> names;
        for (const auto& row : answer["names"])
            names.push_back(row["n"].get<std::string>());
        return names;
    }

    test::FreshEngine fresh;
    test::LocalBackendFixture server;
};

TEST_F(PlayerSearchTest, NamesAreFoundByTheirBeginningWithWildcardsAsPlainCharacters) {
    struct Row {
        const char* value;
        std::vector<std::string> names;
    };
    // Names are compared in order. "%" as a wildcard would match every name here, yet it finds
    // none because no name begins with that character. "Carlos" must not find the shorter "Carl".
    const Row rows[] = {
        {"Bud", {"Buddy", "Budgie"}},  // the searcher's own "Budo" is left out
        {"  Bud ", {"Buddy", "Budgie"}},
        {"Bu%", {"Bu%dy"}},
        {"Bu_", {"Bu_dy"}},
        {"%", {}},
        {"Carlos", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const Json answer = Search(row.value);
        ASSERT_TRUE(answer["result"].get<bool>()) << answer.dump();
        EXPECT_EQ(Names(answer), row.names);
    }
    const Json carl = Search("Car");
    ASSERT_EQ(carl["names"].size(), 1u);
    EXPECT_EQ(carl["names"][0]["i"], 104);
    EXPECT_TRUE(carl["names"][0].contains("l") && carl["names"][0].contains("t"));
}

TEST_F(PlayerSearchTest, BlankOrOverlongNamesAreRefusedAndAnswersAreCapped) {
    // The third value is 17 letters long.
    for (const char* value : {"", "   ", "abcdefghijklmnopq"})
        EXPECT_FALSE(Search(value)["result"].get<bool>()) << value;
    // Ids 200 to 229 stay clear of those from SetUp. The 30 names must outnumber kMaxFound, or the
    // cap goes untested.
    for (int i = 0; i < 30; ++i)
        server.local.Api().State().SetPlayerName(200 + i, "Zed" + std::to_string(i));
    EXPECT_EQ(Search("Zed")["names"].size(), static_cast<size_t>(backend::NameChanges::kMaxFound));
}

}  // namespace
