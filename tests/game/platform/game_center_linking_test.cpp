// The iOS linker against the local backend with a scripted games bridge:
// the six form fields and the signature hex, the bounded retries of a
// failing signature, and refusals by the bridge and by the backend.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/runtime.h"
#include "game/net/auth.h"
#include "game/platform/auth_iosd_helper.h"
#include "game/platform/authorize_game_center.h"
#include "game/platform/social_platform_authorizer.h"
#include "tests/game/platform/platform_web_fixture.h"

namespace {

using engine::platform::GameCenterError;
using engine::platform::GameCenterResult;
using SocialPlatformAuthorizations::AuthorizeGameCenter;

// Joins the web fixture's local backend with its scripted bridge, so that a link passes through
// both: the bridge supplies a signed identity and the backend verifies it.
class GameCenterLinkingTest : public test::PlatformWebTest {
protected:
    GameCenterLinkingTest() {
        engine::Device::SetPlatform(engine::Platform::iOS);
        // The bridge must report the same player that the identity was signed for. The signature
        // carries the current time, because the backend turns down an old one.
        bridge.playerId = player.id;
        bridge.signature = player.Identity(test::TestGamesPlayer::NowMillis());
        // Replaces the popup that offers another account with a recorder, so a test can tell
        // whether the offer was made.
        PlatformHooks::ShowSwitchAccountPopupSlot() =
            [this](const std::string& name, int32_t level, PlatformHooks::SwitchHandler, std::any) {
                offers.push_back(name + " " + std::to_string(level));
            };
    }

    // Starts an attempt and drives it until it ends.
    void Link() {
        // The linker is a shared instance, so the recorders are made anew for each attempt and
        // attached before it starts. Drive then runs until the linker is idle or 60 seconds have
        // passed, and the latter fails the test.
        linker = AuthorizeGameCenter::Instance();
        completed.emplace(linker->OnCompleteEvent());
        failed.emplace(linker->OnErrorEvent());
        linker->StartAuthorize();
        EXPECT_TRUE(web.Drive([&] { return !linker->InProgress(); }, std::chrono::seconds(60)));
    }

    // Bound once to the bridge installed by the base fixture. Tests here change that bridge in
    // place; installing a new platform would leave this reference on the old one.
    engine::platform::ScriptedGameCenter& bridge = *platform.gameCenter;
    AuthorizeGameCenter* linker = nullptr;
    std::optional<test::EventRecorder<>> completed;
    std::optional<test::EventRecorder<const std::string&>> failed;
    std::vector<std::string> offers;
};

TEST_F(GameCenterLinkingTest, TheButtonsAuthorizerOnIosIsThisLinker) {
    EXPECT_EQ(AuthorizerByButtonFactory::Get(), AuthorizeGameCenter::Instance());
    // The factory must look at the platform on each call; an authorizer remembered from the first
    // Get would fail the next check.
    engine::Device::SetPlatform(engine::Platform::Android);
    EXPECT_NE(AuthorizerByButtonFactory::Get(), AuthorizeGameCenter::Instance());
}

TEST(IdentityHexTest, EachByteIsTwoUpperCaseDigitsInOrder) {
    // Zero digits must not be dropped: 0x00 gives "00" and 0x0a gives "0A", so the text is twice
    // as long as the data, and no bytes give an empty text.
    const std::pair<std::vector<uint8_t>, std::string> cases[] = {
        {{}, ""},
        {{0x00}, "00"},
        {{0x0a, 0xff, 0x10, 0x9c}, "0AFF109C"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(IdentityHex(bytes), text);
}

TEST_F(GameCenterLinkingTest, TheSixFieldsGoOutOnceAndAFreeAccountLinks) {
    const uint32_t me = SignIn();
    // The bridge delivers the result twice; only the asked-for one is sent.
    bridge.signatureAnswer = engine::platform::ScriptedAnswer::Twice;
    Link();
    EXPECT_EQ(completed->count(), 1u);
    EXPECT_TRUE(failed->empty());
    EXPECT_FALSE(Auth::IsGuest());
    EXPECT_EQ(server.local.Api().Account().Find(me)->playerId, player.id);
    const auto calls = web.Calls("account", "cgc");
    // Two results were delivered but one request may leave, so the linker has to stop listening
    // once it has the result it asked for.
    ASSERT_EQ(calls.size(), 1u);
    std::vector<std::string> fields = calls[0].formFields;
    // Sorted because the order of the form fields does not matter, only that exactly these six are
    // present.
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(fields, (std::vector<std::string>{"data[did]", "data[pku]", "data[playerId]",
                                                "data[sig]", "data[slt]", "data[tst]"}));
    EXPECT_TRUE(bridge.SignatureRetrieved.Empty()) << "a later result would send it again";
    EXPECT_TRUE(offers.empty());
    // Both values are searched for in the hex form in which they are sent, as that is how a logged
    // request would show them.
    EXPECT_FALSE(log.Contains(IdentityHex(bridge.signature.signature)))
        << "the signature reached the log";
    EXPECT_FALSE(log.Contains(IdentityHex(bridge.signature.salt))) << "the salt reached the log";
}

TEST_F(GameCenterLinkingTest, AFailingSignatureIsAskedAgainAfterGrowingPausesUpToTheLimit) {
    SignIn();
    bridge.signature = {};
    bridge.signature.result = GameCenterResult{false, GameCenterError{5, "not now"}};
    std::vector<double> failures;  // real time of each failed result
    auto token = bridge.SignatureRetrieved.Subscribe(
        [&](const auto&) { failures.push_back(engine::Time::realtimeSinceStartup()); });
    Link();
    // The limit counts the first request too, so there is one pause fewer than there are requests.
    EXPECT_EQ(bridge.signatureRequests, AuthorizeGameCenter::MAX_SIGNATURE_ATTEMPTS);
    ASSERT_EQ(failed->count(), 1u);
    // The linker reports its own fixed text here, not the bridge's "not now".
    EXPECT_EQ(failed->Last<0>(), "Cannot get signature");
    EXPECT_TRUE(completed->empty());
    EXPECT_TRUE(Auth::IsGuest());
    ASSERT_EQ(failures.size(), static_cast<size_t>(AuthorizeGameCenter::MAX_SIGNATURE_ATTEMPTS));
    double pause = AuthorizeGameCenter::FIRST_RETRY_PAUSE;
    // The pause doubles with each retry: with a first pause p the gaps are at least p, 2p, 4p and
    // so on. Only a lower bound is checked, since a slow machine may stretch a gap, and the
    // millisecond taken off absorbs rounding.
    for (size_t i = 1; i < failures.size(); ++i, pause *= 2)
        EXPECT_GE(failures[i] - failures[i - 1], pause - 1e-3) << "retry " << i;
}

TEST_F(GameCenterLinkingTest, ASignatureThatFailsTwiceThenComesLinks) {
    const uint32_t me = SignIn();
    // A copy, taken before the next line empties the bridge's signature.
    const auto good = bridge.signature;
    bridge.signature = {};
    bridge.signature.result = GameCenterResult{false, std::nullopt};
    // Subscribed before the linker, so this runs first and the third result
    // delivered is the good one.
    auto token = bridge.SignatureRetrieved.Subscribe([&](const auto&) {
        if (bridge.signatureRequests == 3)
            bridge.signature = good;
    });
    Link();
    // Two failures and one success make three requests, so the attempt limit must be at least
    // three for this to pass.
    EXPECT_EQ(bridge.signatureRequests, 3);
    EXPECT_EQ(completed->count(), 1u);
    EXPECT_EQ(server.local.Api().Account().Find(me)->playerId, player.id);
}

TEST_F(GameCenterLinkingTest, RefusalsEndTheAttemptWithAnErrorAndLinkNothing) {
    struct Case {
        const char* name;
        std::function<void(engine::platform::ScriptedGameCenter&, const test::TestGamesPlayer&)>
            arrange;
        const char* error;
    };
    // The first two cases stop at the bridge and never reach the backend; the other three get
    // through to it and are refused with the same code, whatever is wrong with the signature.
    const Case cases[] = {
        {"signed in nowhere",
         [](auto& b, const auto&) {
             // A bridge that is already initialised but has no player signed in, which differs
             // from an authentication that is tried and refused.
             b.initialized = true;
             b.authenticated = false;
         },
         "The local player is not signed in"},
        {"authentication refused",
         [](auto& b, const auto&) {
             b.authenticationResult = GameCenterResult{false, GameCenterError{3, "cancelled"}};
         },
         "Authentication failed"},
        {"forged signature", [](auto& b, const auto&) { b.signature.signature[3] ^= 0x40; },
         "Link refused, code 1101"},
        {"stale signature",
         [](auto& b, const auto& p) {
             // Properly signed but one hour old: 3,600,000 milliseconds before now.
             b.signature = p.Identity(test::TestGamesPlayer::NowMillis() - 3'600'000);
         },
         "Link refused, code 1101"},
        {"signed for another app",
         [](auto& b, const auto& p) {
             // Fresh and properly signed, so the app's name is the single thing left for the
             // backend to refuse.
             b.signature = p.Identity(test::TestGamesPlayer::NowMillis(), "org.other.app");
         },
         "Link refused, code 1101"},
    };
    const uint32_t me = SignIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case arranged, before arrange makes its own change. The
        // identity is signed again so that its time stamp is fresh and only the arranged fault can
        // cause the refusal.
        bridge.initialized = false;
        bridge.authenticated = false;
        bridge.authenticationResult = GameCenterResult{true, std::nullopt};
        bridge.signature = player.Identity(test::TestGamesPlayer::NowMillis());
        c.arrange(bridge, player);
        Link();
        ASSERT_EQ(failed->count(), 1u);
        EXPECT_EQ(failed->Last<0>(), c.error);
        EXPECT_TRUE(completed->empty());
        EXPECT_TRUE(Auth::IsGuest());
        EXPECT_EQ(server.local.Api().Account().Find(me)->playerId, "");
    }
    // The messages are not cleared between the cases, so this size covers all five of them.
    ASSERT_EQ(bridge.messages.size(), 1u) << "only the player signed in nowhere is told";
    EXPECT_EQ(bridge.messages[0].first, "Cannot sign in");
}

}  // namespace
