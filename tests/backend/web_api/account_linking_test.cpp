#include "backend/web_api/account_linking.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "engine/platform/local_auth_code.h"

namespace {

using backend::AccountLinking;
using backend::Accounts;
using backend::WebRequest;

constexpr int64_t kNow = 1767225600;

class LinkingRouteTest : public ::testing::Test {
protected:
    LinkingRouteTest() {
        EXPECT_GE(sodium_init(), 0);
        std::array<uint8_t, 32> publicKey{};
        crypto_sign_keypair(publicKey.data(), key.data());
        playerId = engine::platform::LocalPlayerId(publicKey);
        linking.SetClock([this] { return now; });
        me = accounts.Register({}).account.userId;
    }

    backend::Json Link(uint32_t user, const std::string& code, const std::string& id) {
        WebRequest r;
        r.page = "account";
        r.act = "cg";
        r.userId = user;
        r.form["data[googleToken]"] = code;
        r.form["data[playerId]"] = id;
        return linking.Link(r);
    }

    std::array<uint8_t, 64> key{};
    std::string playerId;
    int64_t now = kNow;
    backend::Store store;
    bool opened = store.Open({});
    Accounts accounts{store};
    AccountLinking linking{accounts};
    uint32_t me = 0;
};

TEST_F(LinkingRouteTest, OnlyAFreshUnusedCodeOfTheNamedPlayerLinks) {
    struct Case {
        const char* name;
        int64_t issuedAt;
        bool samePlayer;
        bool linked;
    };
    const Case cases[] = {
        {"issued eleven minutes ago", kNow - AccountLinking::CODE_MAX_AGE - 60, true, false},
        {"issued two minutes ahead", kNow + 120, true, false},
        {"proving another player", kNow, false, false},
        {"fresh", kNow - 30, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string code = engine::platform::SignLocalAuthCode(key, c.issuedAt);
        const auto answer = Link(me, code, c.samePlayer ? playerId : "local:0000");
        EXPECT_EQ(answer["result"], c.linked);
        if (!c.linked) {
            EXPECT_EQ(answer["code"], AccountLinking::kNoGoogleConnection);
        }
    }
    EXPECT_EQ(accounts.Find(me)->playerId, playerId);
    EXPECT_FALSE(accounts.Find(me)->guest);
}

TEST_F(LinkingRouteTest, ACodeIsTakenOnce) {
    const std::string code = engine::platform::SignLocalAuthCode(key, kNow);
    EXPECT_EQ(Link(me, code, playerId)["result"], true);
    const auto again = Link(me, code, playerId);
    EXPECT_EQ(again["result"], false);
    EXPECT_EQ(again["code"], AccountLinking::kNoGoogleConnection);
}

TEST_F(LinkingRouteTest, AnOwnedPlayerGivesItsAccountAndCredentialsThatSignIn) {
    const uint32_t owner = accounts.Register({}).account.userId;
    ASSERT_TRUE(accounts.LinkPlayerId(owner, playerId));
    const auto answer = Link(me, engine::platform::SignLocalAuthCode(key, kNow), playerId);
    EXPECT_EQ(answer["result"], true);
    EXPECT_EQ(answer["uinfo"]["u_id"], owner);
    const std::string reguid = answer["reg"]["reguid"];
    const std::string regtoken = answer["reg"]["regtoken"];
    const auto signIn = accounts.SignInWith({reguid, regtoken, ""});
    EXPECT_EQ(signIn.outcome, Accounts::SignIn::Ok);
    EXPECT_EQ(signIn.account.userId, owner);
    EXPECT_EQ(accounts.SignInWith({reguid, regtoken + "0", ""}).outcome, Accounts::SignIn::Refused);
    EXPECT_TRUE(accounts.Find(me)->guest) << "this account was linked as well";

    // A profile linked to another player cannot take this one.
    const uint32_t third = accounts.Register({}).account.userId;
    ASSERT_TRUE(accounts.LinkPlayerId(third, "local:other"));
    std::array<uint8_t, 32> pk{};
    std::array<uint8_t, 64> fresh{};
    crypto_sign_keypair(pk.data(), fresh.data());
    const auto refused = Link(third, engine::platform::SignLocalAuthCode(fresh, kNow),
                              engine::platform::LocalPlayerId(pk));
    EXPECT_EQ(refused["result"], false);
}

}  // namespace
