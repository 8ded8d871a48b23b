// The inventory call's answer: the seeded starting inventory, once per
// account, with the server's clock, and the same again on a second run.

#include "backend/web_api/inventory.h"

#include <gtest/gtest.h>

#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using backend::Json;

backend::LocalBackendOptions WithStore(const std::filesystem::path& file) {
    backend::LocalBackendOptions options;
    options.storeFile = file;
    return options;
}

TEST(InventoryRouteTest, ASecondRunAnswersWhatTheFirstLeft) {
    test::FreshEngine fresh;
    test::TempFolder folder;
    const auto file = folder.path() / "state.sqlite";
    Json first;
    {
        test::LocalBackendFixture server(WithStore(file));
        ASSERT_TRUE(server.started);
        server.local.Api().SetServerTime(1000000);
        first = server.local.Api().Inventory().Answer(7, "pl");
        EXPECT_EQ(first["st"], 1000000);
        EXPECT_EQ(first["result"], true);
        // Everything of the seed, the timed weapon three days from the seeding.
        const Json& we = first["data"]["we"];
        ASSERT_EQ(we.size(), 4u);
        EXPECT_EQ(we[3]["id"], 13);
        EXPECT_EQ(we[3]["eD"], 1000000 + 3 * 86400);
        EXPECT_EQ(we[0]["eD"], 0);
        EXPECT_EQ(first["data"]["gr"][0], Json({{"id", 1}, {"cnt", 3}}));
        EXPECT_EQ(first["data"]["ch"].size(), 3u);
        // A change to the account shows in the next answer.
        backend::OwnedItem part{.kind = "wep", .itemId = 2};
        server.local.Api().State().PutOwnedItem(7, part);
    }
    test::LocalBackendFixture server(WithStore(file));
    ASSERT_TRUE(server.started);
    server.local.Api().SetServerTime(1000500);
    Json second = server.local.Api().Inventory().Answer(7, "pl");
    EXPECT_EQ(second["st"], 1000500);
    EXPECT_EQ(second["data"]["we"], first["data"]["we"]);  // not seeded again
    EXPECT_EQ(second["data"]["wep"].size(), first["data"]["wep"].size() + 1);
    EXPECT_EQ(second["data"]["ch"], first["data"]["ch"]);
}

}  // namespace
