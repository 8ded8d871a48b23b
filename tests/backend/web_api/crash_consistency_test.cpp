// A backend killed at any row write of a paying action (as kill -9 would
// stop it) leaves the state from before the action or after it: never a
// price taken without its chest, nor a reward given with the chest kept.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "backend/web/web_server.h"
#include "backend/web_api/web_api.h"
#include "engine/resources/resources.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uint32_t kUser = 4242;

// In the child: a backend on the store file answers one call and dies at
// the `killAt`th row it writes. Exits 0 when the call was answered.
[[noreturn]] void RunChild(const std::filesystem::path& file, const std::string& query,
                           int killAt) {
    backend::WebApi api;
    backend::WebServer server;
    std::string error;
    if (!api.Load(engine::Resources::DataFolder() / "backend", &error) ||
        !api.OpenStore(file, &error))
        _exit(3);
    api.Register(server);
    if (!server.Start())
        _exit(3);
    server.Sessions().Open(kUser, "key");
    int rows = 0;
    api.State().SetChangeHook([&] {
        if (++rows == killAt)
            _exit(9);
    });
    httplib::SSLClient client("127.0.0.1", server.Port());
    client.enable_server_certificate_verification(false);
    auto answer = client.Get("/ajax.php?kxid=" + std::to_string(kUser) + "&kxkey=key&" + query);
    _exit(answer && answer->status == 200 ? 0 : 4);
}

struct Action {
    const char* name;
    std::string query;
    backend::OwnedChest chest;  // what the slot holds before
    backend::Wallet wallet;
    // Whether the stored state is the one after the action; also checks
    // it is one of the two.
    std::function<bool(backend::Store&)> done;
};

TEST(CrashConsistencyTest, AKillAtAnyWriteLeavesTheStateBeforeOrAfter) {
    const std::vector<Action> actions = {
        {"chest complete",
         "page=ch&act=co&id=2&sl=1",
         {.slot = 1, .chestId = 2, .result = R"([{"t":2,"i":0,"v":7},{"t":1,"i":0,"v":40}])"},
         {100, 10, 0},
         [](backend::Store& s) {
             const auto w = s.GetWallet(kUser);
             const bool chestGone = !s.ChestInSlot(kUser, 1).has_value();
             EXPECT_EQ(w.gems == 17, chestGone);
             EXPECT_EQ(w.money == 140, chestGone);
             return chestGone;
         }},
        {"chest buy",
         "page=buy&act=bch&id=3",
         {.slot = 2, .chestId = 3},
         {100, 30, 0},
         [](backend::Store& s) {
             const bool bought = s.ChestInSlot(kUser, 99).has_value();
             EXPECT_EQ(s.GetWallet(kUser).gems, bought ? 0 : 30);
             return bought;
         }},
    };
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        test::TempFolder folder;
        const auto file = folder / "state.sqlite";
        {
            backend::Store store;
            ASSERT_TRUE(store.Open(file));
            store.CreateAccount(kUser, action.wallet, {action.chest});
        }
        bool finished = false;
        for (int killAt = 1; !finished && killAt < 30; ++killAt) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0)
                RunChild(file, action.query, killAt);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 9)
                << "child exit " << WEXITSTATUS(status);
            finished = WEXITSTATUS(status) == 0;
            backend::Store store;
            ASSERT_TRUE(store.Open(file));
            SCOPED_TRACE("killed at row " + std::to_string(killAt));
            EXPECT_EQ(action.done(store), finished);
        }
        EXPECT_TRUE(finished);
    }
}

}  // namespace
