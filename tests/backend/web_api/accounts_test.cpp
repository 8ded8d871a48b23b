// Accounts live in the state store with the rest of each account's state,
// and a games id is linked only with the games service's proof.

#include <gtest/gtest.h>
#include <sodium.h>

#include <set>
#include <string>

#include "backend/local/local_backend.h"
#include "backend/web_api/web_api.h"
#include "engine/http/form.h"
#include "engine/http/transfer.h"
#include "engine/platform/local_auth_code.h"
#include "engine/resources/resources.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/poll_transfers.h"
#include "tests/support/temp_folder.h"

namespace {

using backend::Json;

// Two WebApi objects run one after the other on the same state file. The second must find the
// first one's accounts, names and wallets, and must continue the ids: three registrations across
// the restart have to give three different ids.
TEST(AccountsStoreTest, ARestartKeepsEveryAccountUnderItsIdAndNeverGivesAnIdTwice) {
    test::TempFolder folder;
    const auto file = folder / "state.sqlite";
    const auto data = engine::Resources::DataFolder() / "backend";
    backend::Accounts::Issued first, second;
    {
        // The inner scope destroys this backend before the next one opens the file, so what is
        // read later comes from the file and not from shared memory. Both runs load the data
        // folder first and open the store after it.
        backend::WebApi api;
        std::string error;
        ASSERT_TRUE(api.Load(data, &error)) << error;
        ASSERT_TRUE(api.OpenStore(file, &error)) << error;
        first = api.Account().Register({});
        second = api.Account().Register({});
        api.State().SetPlayerName(first.account.userId, "First");
        // Three different amounts, so that a mixed-up column would be noticed; gems is the second
        // and is read back as 2 below.
        api.State().SetWallet(first.account.userId, {1, 2, 3});
    }
    backend::WebApi api;
    std::string error;
    ASSERT_TRUE(api.Load(data, &error)) << error;
    ASSERT_TRUE(api.OpenStore(file, &error)) << error;
    const auto third = api.Account().Register({});
    std::set<uint32_t> ids{first.account.userId, second.account.userId, third.account.userId};
    EXPECT_EQ(ids.size(), 3u) << "an id was handed out again";

    // The token from registration is kept by the test and must still work after the restart. The
    // check further down pairs the first account's reguid with the second's token, which shows
    // that a valid token counts only for its own account.
    const auto signIn = api.Account().SignInWith({first.account.reguid, first.regtoken, ""});
    ASSERT_EQ(signIn.outcome, backend::Accounts::SignIn::Ok);
    EXPECT_EQ(signIn.account.userId, first.account.userId);
    EXPECT_EQ(api.State().PlayerName(first.account.userId), "First");
    EXPECT_EQ(api.State().GetWallet(first.account.userId).gems, 2);
    EXPECT_EQ(api.Account().SignInWith({first.account.reguid, second.regtoken, ""}).outcome,
              backend::Accounts::SignIn::Refused)
        << "another account's token";
    ASSERT_TRUE(api.Account().Find(100001).has_value()) << "the seed account";
}

// Drives registration and sign-in over HTTP against a running local backend, and looks into its
// Accounts object to see what was really linked. The key belongs to the rightful owner of gamesId,
// so Code can prove that id.
class AccountTakeoverTest : public ::testing::Test {
protected:
    AccountTakeoverTest() {
        EXPECT_GE(sodium_init(), 0);
        std::array<uint8_t, 32> publicKey{};
        crypto_sign_keypair(publicKey.data(), key.data());
        gamesId = engine::platform::LocalPlayerId(publicKey);
    }

    // Posts the credentials to the auth page, with act choosing registration (reg) or sign-in
    // (au), and returns the parsed answer. The code field is left out when empty, so a request
    // without proof lacks the field altogether.
    Json SignIn(const char* act, const std::string& uid, const std::string& token,
                const std::string& playerId, const std::string& code = {}) {
        engine::http::Form form;
        form.AddField("data[reguid]", uid);
        form.AddField("data[regtoken]", token);
        if (!code.empty())
            form.AddField("data[googleToken]", code);
        form.AddField("data[playerId]", playerId);
        auto t = engine::http::Transfer::Post(
            server.local.BaseUrl() + "page=auth&act=" + act + "&v=1.0.0&type=android",
            std::move(form));
        t->Send();
        EXPECT_TRUE(test::PollUntilDone(t));
        return Json::parse(t->text());
    }
    // Signed with the server's own time and not a fixed one, so the code is fresh to the backend
    // that checks it.
    std::string Code() {
        return engine::platform::SignLocalAuthCode(key, server.local.Api().Now());
    }

    // Declared before the server, so the engine state is set up first and torn down last.
    test::FreshEngine fresh;
    test::LocalBackendFixture server;
    std::array<uint8_t, 64> key{};
    std::string gamesId;
};

// Registration with a taken games id still succeeds, but as a new guest account of its own. For
// each kind of proof the owner must keep the id and must still get in with the credentials issued
// at first.
TEST_F(AccountTakeoverTest, RegisteringWithAnotherPlayersGamesIdGivesNoAccessToTheirAccount) {
    ASSERT_TRUE(server.started);
    auto& accounts = server.local.Api().Account();
    // The victim: linked with the games service's proof.
    const Json victim = SignIn("reg", "", "", gamesId, Code());
    const uint32_t victimId = victim["user_id"].get<uint32_t>();
    ASSERT_EQ(accounts.Find(victimId)->playerId, gamesId);
    // The ig flag is false for this linked account and true for the unlinked ones in the loop
    // below.
    EXPECT_FALSE(victim["ig"].get<bool>());

    struct Case {
        const char* name;
        std::string code;
    };
    std::array<uint8_t, 32> otherPk{};
    std::array<uint8_t, 64> otherKey{};
    crypto_sign_keypair(otherPk.data(), otherKey.data());
    const Case cases[] = {
        {"no proof", ""},
        {"a forged code", "lgs1.00.00.0.00"},
        {"another player's code", engine::platform::SignLocalAuthCode(otherKey, 0)},
        // Even a true proof does not hand out the owner's credentials here.
        {"the owner's own code", Code()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json attacker = SignIn("reg", "", "", gamesId, c.code);
        ASSERT_TRUE(attacker["result"].get<bool>());
        EXPECT_NE(attacker["user_id"].get<uint32_t>(), victimId);
        EXPECT_TRUE(attacker["ig"].get<bool>()) << "linked to an id it did not prove";
        EXPECT_EQ(accounts.Find(victimId)->playerId, gamesId);
        // The victim still signs in with its own credentials.
        EXPECT_EQ(SignIn("au", victim["reguid"], victim["regtoken"], "")["user_id"], victimId);
    }
    // The seed account's games id is not the device's to claim either.
    const Json seedClaim = SignIn("reg", "", "", "g-dev-player-1");
    EXPECT_NE(seedClaim["user_id"], 100001u);
    EXPECT_EQ(accounts.Find(100001)->reguid, "seed-dev-0001");
}

// The same guest signs in twice with the games id, first without and then with a code. The
// unproven id is ignored and the account stays a guest; the proven one is linked to the existing
// account, so the user id does not change.
TEST_F(AccountTakeoverTest, SignInLinksAGamesIdOnlyWithItsProof) {
    ASSERT_TRUE(server.started);
    auto& accounts = server.local.Api().Account();
    const Json guest = SignIn("reg", "", "", "");
    const uint32_t id = guest["user_id"].get<uint32_t>();
    SignIn("au", guest["reguid"], guest["regtoken"], gamesId);
    EXPECT_TRUE(accounts.Find(id)->guest) << "linked without a proof";
    const Json proven = SignIn("au", guest["reguid"], guest["regtoken"], gamesId, Code());
    EXPECT_EQ(proven["user_id"], id);
    EXPECT_EQ(accounts.Find(id)->playerId, gamesId);
}

}  // namespace
