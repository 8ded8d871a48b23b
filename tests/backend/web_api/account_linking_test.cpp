/*
 * Checks account linking by calling the AccountLinking methods directly with hand-built
 * WebRequests, so no HTTP server takes part. The base fixture makes a signing key pair, derives
 * the player id from its public half and registers one guest account; the tests sign a proof with
 * that key and ask for the id to be linked. Two kinds of proof are covered, a signed code and a
 * Game Center style signature, and the second fixture reuses the first one's key, clock and
 * accounts. The clock is a fixture variable, so a proof is as old as the test makes it.
 */
#include "backend/web_api/account_linking.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "engine/platform/local_auth_code.h"

namespace {

using backend::AccountLinking;
using backend::Accounts;
using backend::WebRequest;

// In seconds; the Game Center tests multiply it by 1000 because their time stamps are in
// milliseconds.
constexpr int64_t kNow = 1767225600;

class LinkingRouteTest : public ::testing::Test {
protected:
    // sodium_init returns 1 when the library is already initialised, as it is for later tests in
    // the same process, so 0 and above both pass. The clock callback reads now when it is called,
    // not when it is set.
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

    // The Ed25519 secret key in libsodium's 64-byte form. It also contains the public key, which
    // Sign extracts again below.
    std::array<uint8_t, 64> key{};
    std::string playerId;
    int64_t now = kNow;
    backend::Store store;
    // Opening the store in a member initialiser places it after the store's construction and
    // before accounts and linking are built on it. Members are initialised in declaration order,
    // so these lines must not be reordered.
    bool opened = store.Open({});
    Accounts accounts{store};
    AccountLinking linking{accounts};
    uint32_t me = 0;
};

// The accepted case stands last because it links the account for good; the refusals before it run
// against a guest. The first case is 60 seconds past CODE_MAX_AGE, and the second shows that a
// code from the future is refused too.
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
        // The mismatched case sends a fresh, correctly signed code, so the wrong id is the one
        // reason left to refuse it.
        const auto answer = Link(me, code, c.samePlayer ? playerId : "local:0000");
        EXPECT_EQ(answer["result"], c.linked);
        if (!c.linked) {
            EXPECT_EQ(answer["code"], AccountLinking::kNoGoogleConnection);
        }
    }
    EXPECT_EQ(accounts.Find(me)->playerId, playerId);
    EXPECT_FALSE(accounts.Find(me)->guest);
}

// The clock stands still between the two calls, so the second refusal comes from the code having
// been used and not from its age.
TEST_F(LinkingRouteTest, ACodeIsTakenOnce) {
    const std::string code = engine::platform::SignLocalAuthCode(key, kNow);
    EXPECT_EQ(Link(me, code, playerId)["result"], true);
    const auto again = Link(me, code, playerId);
    EXPECT_EQ(again["result"], false);
    EXPECT_EQ(again["code"], AccountLinking::kNoGoogleConnection);
}

// When the proven id already belongs to an account, the answer succeeds but describes that owner
// and carries credentials for it. The asking account stays a guest, so one player id never ends up
// on two accounts here.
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
    // A new key pair whose code and player id agree, so the proof itself is good and the refusal
    // must come from the link that the third account already has.
    std::array<uint8_t, 32> pk{};
    std::array<uint8_t, 64> fresh{};
    crypto_sign_keypair(pk.data(), fresh.data());
    const auto refused = Link(third, engine::platform::SignLocalAuthCode(fresh, kNow),
                              engine::platform::LocalPlayerId(pk));
    EXPECT_EQ(refused["result"], false);
}

}  // namespace

// The iOS variant: the local games bridge's identity signature.
class GameCenterLinkingTest : public LinkingRouteTest {
protected:
    // The text values of one signed identity as LinkSigned posts them: prefixed public key in hex,
    // signature in hex, salt in hex and decimal milliseconds. The test cases alter single fields
    // of a copy.
    struct Signed {
        std::string pku, sig, slt, tst;
    };

    static std::string UpperHex(const uint8_t* bytes, size_t size) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string out;
        for (size_t i = 0; i < size; ++i) {
            out += kDigits[bytes[i] >> 4];
            out += kDigits[bytes[i] & 15];
        }
        return out;
    }

    // Signs as the bridge does: player id, app, time stamp (ms, big-endian), salt.
    Signed Sign(int64_t millis, std::string_view app = AccountLinking::kAppIdentifier) const {
        // A random salt makes two signatures over the same time stamp differ, so one case's proof
        // does not count as a reuse of another's.
        std::array<uint8_t, 16> salt{};
        randombytes_buf(salt.data(), salt.size());
        std::string message = playerId + std::string(app);
        // Appends eight bytes, highest first: shift 56 gives the top byte and shift 0 the lowest.
        // A value of 258 would end in the bytes 1 and 2.
        for (int shift = 56; shift >= 0; shift -= 8)
            message += static_cast<char>((millis >> shift) & 0xff);
        message.append(salt.begin(), salt.end());
        std::array<uint8_t, 64> signature{};
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             key.data());
        std::array<uint8_t, 32> publicKey{};
        crypto_sign_ed25519_sk_to_pk(publicKey.data(), key.data());
        return {"local-games-service:" + UpperHex(publicKey.data(), publicKey.size()),
                UpperHex(signature.data(), signature.size()), UpperHex(salt.data(), salt.size()),
                std::to_string(millis)};
    }

    // The id is passed apart from the signature, so a test can name a player other than the one
    // who signed.
    backend::Json LinkSigned(const Signed& s, const std::string& id) {
        WebRequest r;
        r.page = "account";
        r.act = "cgc";
        r.userId = me;
        r.form["data[did]"] = "device";
        r.form["data[playerId]"] = id;
        r.form["data[sig]"] = s.sig;
        r.form["data[slt]"] = s.slt;
        r.form["data[pku]"] = s.pku;
        r.form["data[tst]"] = s.tst;
        return linking.LinkGameCenter(r);
    }
};

TEST_F(GameCenterLinkingTest, OnlyAFreshSignatureOfTheNamedPlayerForThisAppLinks) {
    const int64_t ms = kNow * 1000;
    // Swaps one hex digit for another, which keeps the text well formed and of the same length;
    // the signature check has to catch it.
    const auto flipped = [](Signed s) {
        s.sig[10] = s.sig[10] == '0' ? '1' : '0';
        return s;
    };
    const auto otherSalt = [](Signed s) {
        s.slt[0] = s.slt[0] == '0' ? '1' : '0';
        return s;
    };
    // One millisecond later is still fresh, so this case fails only if the time stamp is part of
    // what was signed.
    const auto otherTime = [](Signed s) {
        s.tst = std::to_string(std::stoll(s.tst) + 1);
        return s;
    };
    const auto noKey = [](Signed s) {
        s.pku = "https://static.example/public.cer";
        return s;
    };
    struct Case {
        const char* name;
        Signed signed_;
        std::string playerId;
        bool linked;
    };
    const Case cases[] = {
        {"eleven minutes old", Sign(ms - (AccountLinking::CODE_MAX_AGE + 60) * 1000), playerId,
         false},
        {"two minutes ahead", Sign(ms + 120000), playerId, false},
        {"forged signature", flipped(Sign(ms)), playerId, false},
        {"salt changed", otherSalt(Sign(ms)), playerId, false},
        {"time stamp changed", otherTime(Sign(ms)), playerId, false},
        {"another app", Sign(ms, "org.other.app"), playerId, false},
        {"another player named", Sign(ms), "local:00000000000000000000000000000000", false},
        {"a key the backend cannot read", noKey(Sign(ms)), playerId, false},
        {"fresh", Sign(ms - 30000), playerId, true},
    };
    for (const Case& c : cases) {
        const auto answer = LinkSigned(c.signed_, c.playerId);
        EXPECT_EQ(answer.value("result", false), c.linked) << c.name;
        // Looks at the stored account as well as the answer: a refusal that linked the id anyway
        // would show up here.
        EXPECT_EQ(accounts.Find(me)->playerId == playerId, c.linked) << c.name;
        if (!c.linked) {
            EXPECT_EQ(answer.value("code", 0), AccountLinking::kNoGoogleConnection) << c.name;
        }
    }
}

// Hex reads the same in both letter cases, so the lowered text stands for the same signature
// bytes. Remembering used signatures by their raw text would let it through a second time.
TEST_F(GameCenterLinkingTest, ASignatureIsTakenOnceInEitherCase) {
    const Signed s = Sign(kNow * 1000);
    Signed lower = s;
    for (char& c : lower.sig)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(LinkSigned(s, playerId).value("result", false));
    const auto again = LinkSigned(lower, playerId);
    EXPECT_FALSE(again.value("result", false));
    EXPECT_EQ(again.value("code", 0), AccountLinking::kNoGoogleConnection);
}
