// Renames against the local backend: what reaches the server, the verdicts
// and what changes on each side.

#include "game/profile/change_name_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/foundation/configuration.h"
#include "game/net/auth.h"
#include "game/profile/local_user.h"
#include "tests/game/net/realtime/game_logic_fixture.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/web_client_driver.h"

namespace {

using NameState = ChangeNameManager::NameState;

// Runs the client's rename manager and LocalUser against an in-process backend, so a test can
// compare both sides after one rename. Names and money exist twice, in LocalUser and in the store,
// and SetUp fills only the client's copy.
class ChangeNameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works without a
        // server or a signed-in user.
        ASSERT_TRUE(server.started);
        // Subscribed before the check starts, so the event cannot be missed.
        test::EventRecorder valid(Auth::OnValid());
        Auth::Check();
        ASSERT_TRUE(web.Drive([&] { return !valid.empty(); }));
        user = Auth::UserID();
        // The backend is not told this name; its store still has none for the user.
        LocalUser::SetName("Old");
        LocalUser::SetMoney(20000);
        Configuration::SetCHANGE_NAME_COST(15000);
    }

    // Renames and waits for the verdict; false when none came.
    bool Rename(const std::string& name, bool paid) {
        // Verdicts pile up over the whole test, so the wait is for one more than before; an
        // earlier verdict would otherwise end it at once.
        const size_t before = verdicts.count();
        manager->ChangeName(name, paid);
        return web.Drive([&] { return verdicts.count() > before; });
    }
    // Direct access to the backend's state, to set up or inspect it without a request.
    backend::Store& store() { return server.local.Api().State(); }

    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    // Takes the clock's address and must therefore be declared after it; the web driver likewise
    // follows the runtime and server it refers to.
    engine::Runtime runtime{&clock};
    test::LocalBackendFixture server;
    test::WebClientDriver web{runtime, server};
    ChangeNameManager* manager = ChangeNameManager::Instance();
    test::EventRecorder<NameState, const std::string&,
                        const std::optional<std::vector<std::string>>&>
        verdicts{manager->OnCheckCallback()};
    uint32_t user = 0;
};

TEST_F(ChangeNameManagerTest, FreeRenameSendsTheTrimmedNameAsOneValueTwice) {
    test::EventRecorder renamed(LocalUser::UserNameChanged());
    ASSERT_TRUE(Rename("  Tom & Jerry=#1 ", false));

    const auto calls = web.Calls("account", "cname");
    ASSERT_EQ(calls.size(), 1u);
    // The outer blanks are gone and the inner one becomes a plus sign. An unescaped & would begin
    // another parameter, and an unescaped # would end the query.
    EXPECT_NE(calls[0].target.find("&set=1&v=Tom+%26+Jerry%3D%231&ve=Tom+%26+Jerry%3D%231"),
              std::string::npos)
        << calls[0].target;
    EXPECT_EQ(verdicts.Last<0>(), NameState::Valid);
    EXPECT_EQ(verdicts.Last<1>(), "Tom & Jerry=#1");
    // A free rename's verdict carries a list of alternatives even when it is empty; a paid one
    // carries none at all.
    ASSERT_TRUE(verdicts.Last<2>().has_value());
    EXPECT_TRUE(verdicts.Last<2>()->empty());
    EXPECT_EQ(manager->CurrentNameState(), NameState::Valid);
    EXPECT_EQ(manager->CurrentLastError(), ErrorInfo::CODE::NONE);
    EXPECT_EQ(*LocalUser::Name(), "Tom & Jerry=#1");
    EXPECT_EQ(renamed.count(), 1u);
    EXPECT_EQ(store().PlayerName(user), "Tom & Jerry=#1");
    EXPECT_EQ(LocalUser::Money(), 20000);
}

TEST_F(ChangeNameManagerTest, RefusalsKeepTheNameAndTheBalance) {
    // Another account owns the name, which makes it taken for this user.
    store().SetPlayerName(4242, "Taken");
    struct Case {
        const char* name;
        bool paid;
        ErrorInfo::CODE code;
        // nullopt and an empty list differ: paid refusals have no list, and a free refusal for
        // length has an empty one.
        std::optional<std::vector<std::string>> alternatives;
    } cases[] = {
        {"Taken", false, ErrorInfo::CODE::USER_NAME_EXISTS,
         std::vector<std::string>{"Taken1", "Taken2", "Taken3"}},
        {"Taken", true, ErrorInfo::CODE::USER_NAME_EXISTS, std::nullopt},
        {"ab", false, ErrorInfo::CODE::USER_NAME_LEN, std::vector<std::string>{}},
        {"seventeen_letters", true, ErrorInfo::CODE::USER_NAME_LEN, std::nullopt},
    };
    // All cases run in one fixture. This works because a refusal changes neither name nor balance,
    // so each case starts from the same state. The lengths tried are 2 and 17 characters.
    for (const Case& c : cases) {
        ASSERT_TRUE(Rename(c.name, c.paid)) << c.name;
        EXPECT_EQ(verdicts.Last<0>(), NameState::NotValid) << c.name;
        EXPECT_EQ(manager->CurrentLastError(), c.code) << c.name;
        EXPECT_EQ(manager->CurrentCheckingName(), c.name);
        EXPECT_EQ(verdicts.Last<2>(), c.alternatives) << c.name;
        EXPECT_EQ(*LocalUser::Name(), "Old");
        EXPECT_EQ(LocalUser::Money(), 20000);
    }
    // "Old" was set on the client only, so the store must still hold no name after the refusals.
    EXPECT_FALSE(store().PlayerName(user));
}

TEST_F(ChangeNameManagerTest, PaidRenameChargesOnceOnBothSides) {
    server.local.Api().Chests().EnsureAccount(user);  // the starting wallet
    const int64_t backendMoney = store().GetWallet(user).money;
    // Both bounds are preconditions: the wallet must cover one rename at 15000 but not two, or the
    // refusal at the end would prove nothing.
    ASSERT_GE(backendMoney, 15000);
    ASSERT_LT(backendMoney, 30000);
    // Created after SetUp has set the money, so only the charge itself is counted.
    test::EventRecorder money(LocalUser::MoneyAmountChanged());
    ASSERT_TRUE(Rename("Paid Name", true));
    EXPECT_EQ(verdicts.Last<0>(), NameState::Valid);
    EXPECT_FALSE(verdicts.Last<2>().has_value());
    // 20000 - 15000. The backend's wallet has its own starting amount, so it is checked by its
    // difference.
    EXPECT_EQ(LocalUser::Money(), 5000);
    EXPECT_EQ(money.count(), 1u);
    EXPECT_EQ(*LocalUser::Name(), "Paid Name");
    EXPECT_EQ(store().GetWallet(user).money, backendMoney - 15000);
    EXPECT_EQ(store().PlayerName(user), "Paid Name");

    // The wallet cannot cover a second one: refused, nothing charged.
    ASSERT_TRUE(Rename("Second Name", true));
    EXPECT_EQ(verdicts.Last<0>(), NameState::NotValid);
    EXPECT_EQ(LocalUser::Money(), 5000);
    EXPECT_EQ(store().GetWallet(user).money, backendMoney - 15000);
    EXPECT_EQ(store().PlayerName(user), "Paid Name");
}

TEST_F(ChangeNameManagerTest, BlankNameSendsNothing) {
    manager->ChangeName(" \t ", false);
    // Rename would wait here for a verdict that never comes; letting half a second pass gives a
    // wrongly sent request the chance to show up.
    web.Advance(0.5);
    // The manager's state changes even though the callback is not raised.
    EXPECT_EQ(manager->CurrentNameState(), NameState::NotValid);
    EXPECT_TRUE(web.Calls("account", "cname").empty());
    EXPECT_TRUE(verdicts.empty());
}

TEST_F(ChangeNameManagerTest, AFreeNameIsGivenOnce) {
    ASSERT_TRUE(Rename("First", false));
    ASSERT_EQ(verdicts.Last<0>(), NameState::Valid);
    ASSERT_TRUE(Rename("Second", false));
    // The second free attempt gets a verdict, but a refusal, and both sides keep the first name.
    EXPECT_EQ(verdicts.Last<0>(), NameState::NotValid);
    EXPECT_EQ(*LocalUser::Name(), "First");
    EXPECT_EQ(store().PlayerName(user), "First");
}

// A free rename and the game-logic session: reported when it is connected;
// when it is down the session connects (the server reads the name at the
// join) and nothing is reported.
class RenameAndGameLogicTest : public test::GameLogicTest {
protected:
    // The recorder lives for one call, so the first verdict it holds belongs to this rename; a
    // refusal also ends the wait but returns false.
    bool FreeRename(const std::string& name) {
        test::EventRecorder<NameState, const std::string&,
                            const std::optional<std::vector<std::string>>&>
            verdicts{ChangeNameManager::Instance()->OnCheckCallback()};
        ChangeNameManager::Instance()->ChangeName(name, false);
        return Drive([&] { return !verdicts.empty(); }) && verdicts.Last<0>() == NameState::Valid;
    }
    // Counts over all reports so far, so a test can tell exactly one from several.
    size_t NameReports() {
        size_t n = 0;
        for (const auto& [kind, data] : Reports())
            n += kind == 11 ? 1 : 0;  // the name changed
        return n;
    }
};

TEST_F(RenameAndGameLogicTest, ARenameWhileTheSessionIsDownConnectsIt) {
    ASSERT_TRUE(SignInAs(4100));
    // The precondition of this test: signing in alone must not have connected the session.
    ASSERT_FALSE(Session()->Connected());
    ASSERT_TRUE(FreeRename("Newcomer"));
    // Waiting for the join matters, since a count of zero taken before the session is up would say
    // nothing.
    ASSERT_TRUE(Drive([&] { return Session()->Connected() && Joins() > 0; }));
    EXPECT_EQ(NameReports(), 0u);
}

TEST_F(RenameAndGameLogicTest, ARenameWhileConnectedIsReported) {
    ASSERT_TRUE(SignInAs(4101));
    // Must come before the rename, which would otherwise take the path of a session that is down.
    ASSERT_TRUE(ConnectHub());
    ASSERT_TRUE(FreeRename("Newcomer"));
    // The report may arrive later than the verdict, so the test keeps driving until it is there.
    EXPECT_TRUE(Drive([&] { return NameReports() == 1; }));
}

}  // namespace
