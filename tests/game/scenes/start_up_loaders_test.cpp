/*
 * Checks how the start-up loaders report failure and completion, and how FirstLoadingErrorHandler
 * turns failures into retries or a restart. The handler tests use a scripted loader and a restart
 * counter, so no request is made. The tests against the local backend sign in first, queue faulty
 * answers and drive the runtime until a loader's event arrives. The two plain parsing tests hand
 * answer strings straight to the code. The attempt count ties these together: it lives in the
 * loader, travels with each failure event, and the handler judges by the number it is given.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/foundation/configuration.h"
#include "game/matchmaking/map_list.h"
#include "game/net/auth.h"
#include "game/scenes/base_data_json_load_manager.h"
#include "game/scenes/base_json_load_manager.h"
#include "game/scenes/first_loading_error_handler.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/problem_reports.h"
#include "tests/support/web_client_driver.h"

namespace {

using Ints = std::vector<int32_t>;

// A loader that fails or completes when told.
class ScriptedLoader final : public InitialLoadManager {
public:
    // The payload is a std::string, so the tests can any_cast it back out of the handler and find
    // it as obj=broken in the report text.
    void Fail() { LoadError(std::any(std::string("broken")), ErrorLauncherTypes::Inventory); }
    void Complete() { LoadComplete(); }

protected:
    std::string_view LoaderName() const override { return "ScriptedLoader"; }
};

class ErrorHandlerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    // The clock must be declared before the runtime, which keeps working from its address; members
    // are destroyed in reverse order.
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    int restarts = 0;
    // The callback writes to restarts through this, so the counter is declared first and outlives
    // the handler.
    FirstLoadingErrorHandler handler{[this] { ++restarts; }};
};

TEST_F(ErrorHandlerTest, FourFailuresRetryTheLoaderAndTheFifthRestarts) {
    ScriptedLoader loader;
    int retries = 0;
    // Watch ties the loader's failures to this callback, which here only counts and does not load
    // again.
    auto watch = handler.Watch(loader, [&] { ++retries; });
    for (int failure = 1; failure <= 4; ++failure) {
        loader.Fail();
        EXPECT_EQ(retries, failure);
        EXPECT_EQ(restarts, 0) << "failure " << failure;
    }
    // The fifth failure takes the restart callback instead of the retry callback, so retries stays
    // at 4. The handler keeps the kind and payload of this last failure for whoever shows the
    // error.
    loader.Fail();
    EXPECT_EQ(retries, 4) << "the fifth failure is not retried";
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(handler.IsError);
    EXPECT_EQ(handler.CurrentErrorType, ErrorLauncherTypes::Inventory);
    EXPECT_EQ(std::any_cast<std::string>(handler.Exc), "broken");
}

TEST_F(ErrorHandlerTest, ACompletionStartsTheCountAgain) {
    ScriptedLoader loader;
    test::EventRecorder failures(loader.OnLoadError);
    // A completion resets the count only when somebody listens to OnLoadData, so this empty
    // subscriber is needed. Without it the last failure would carry 3, not 1.
    auto done = loader.OnLoadData.Subscribe([] {});
    loader.Fail();
    loader.Fail();
    loader.Complete();
    loader.Fail();
    ASSERT_EQ(failures.count(), 3u);
    // The event's third argument is the attempt number, and index 1 is the second failure. The
    // numbers run 1, 2, then 1 again after the completion.
    EXPECT_EQ(failures.Arg<2>(1), 2);
    EXPECT_EQ(failures.Last<2>(), 1) << "failure, failure, completion, failure";
}

TEST_F(ErrorHandlerTest, AFailureNobodyListensToIsReportedButNotCounted) {
    ScriptedLoader loader;
    loader.Fail();
    loader.Fail();
    EXPECT_EQ(loader.attemptToReload, 0);
    // The reports are read from the log after a few frames have run, not straight after the
    // failures.
    runtime.RunFrames(3);
    const auto reports = test::HandedOverReports(log);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("[ScriptedLoader] Exception has been caught. errorType=Inventory, "
                              "attemptToReload=0, obj=broken"),
              std::string::npos)
        << reports[0];

    // A completion without a subscriber keeps the count too.
    auto failures = loader.OnLoadError.Subscribe([](const std::any&, ErrorLauncherTypes, int) {});
    // OnLoadError now has a listener, so this failure raises the count from 0 to 1. Nobody listens
    // to OnLoadData, so the completion after it leaves the 1 in place.
    loader.Fail();
    loader.Complete();
    EXPECT_EQ(loader.attemptToReload, 1);
}

TEST_F(ErrorHandlerTest, RetriesByKindRaiseTheStartUpLoadersRestartEvents) {
    int baseLists = 0;
    int baseData = 0;
    auto a = handler.BaseListError.Subscribe([&] { ++baseLists; });
    auto b = handler.BaseDataError.Subscribe([&] { ++baseData; });
    struct Case {
        ErrorLauncherTypes kind;
        int attempt;
        int baseLists, baseData, restarts;
    };
    // The expected numbers are running totals, because one handler serves all rows. Attempt 4
    // still raises the event of its kind, while attempt 5 restarts and raises neither. A Maps
    // retry touches no counter here, and attempt 7 shows that the limit means five or more, not
    // exactly five.
    const Case cases[] = {
        {ErrorLauncherTypes::BaseJsonLoadManager, 1, 1, 0, 0},
        {ErrorLauncherTypes::BaseDataJsonLoadManager, 4, 1, 1, 0},
        {ErrorLauncherTypes::BaseDataJsonLoadManager, 5, 1, 1, 1},
        {ErrorLauncherTypes::Maps, 2, 1, 1, 1},
        {ErrorLauncherTypes::BaseJsonLoadManager, 7, 1, 1, 2},
    };
    for (const Case& c : cases) {
        // The handler is called directly with a chosen attempt, so the result depends on that
        // argument and not on how many calls came before.
        handler.OnError(std::any(), c.kind, c.attempt);
        EXPECT_EQ(baseLists, c.baseLists) << ErrorLauncherTypesName(c.kind) << " " << c.attempt;
        EXPECT_EQ(baseData, c.baseData) << ErrorLauncherTypesName(c.kind) << " " << c.attempt;
        EXPECT_EQ(restarts, c.restarts) << ErrorLauncherTypesName(c.kind) << " " << c.attempt;
    }
}

TEST(BoughtBankPacksTest, IdsAreDecimalNumbersBetweenSingleCommas) {
    struct Case {
        const char* bpa;
        bool ok;
        Ints ids;
    };
    // One bad piece makes the whole list throw, whether it is missing, has a space or has a
    // letter. The bound is that of int32_t: 2147483647 is accepted, and 2147483648, one more,
    // throws instead of wrapping.
    const Case cases[] = {
        {"", true, {}},
        {"12", true, {12}},
        {"12,15", true, {12, 15}},
        {"-3,2147483647", true, {-3, 2147483647}},
        {"12,,15", false, {}},
        {"12,", false, {}},
        {",12", false, {}},
        {"12, 15", false, {}},
        {"1x", false, {}},
        {"2147483648", false, {}},
    };
    for (const Case& c : cases) {
        if (c.ok) {
            EXPECT_EQ(BaseDataJsonLoadManager::ParseBoughtPacks(c.bpa), c.ids) << c.bpa;
        } else {
            EXPECT_THROW(BaseDataJsonLoadManager::ParseBoughtPacks(c.bpa), std::invalid_argument)
                << c.bpa;
        }
    }
}

// The two start-up loaders against the local backend.
class StartUpLoadersTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::LocalBackendFixture server;
    test::WebClientDriver web{runtime, server};

    void SetUp() override {
        ASSERT_TRUE(server.started);
        // The recorder has to subscribe before Check, or a sign-in that ends early could be
        // missed. The tests need the sign-in done, since one of them stores packs under
        // Auth::UserID().
        test::EventRecorder valid(Auth::OnValid());
        Auth::Check();
        ASSERT_TRUE(web.Drive([&] { return !valid.empty(); }));
    }
    backend::WebFaults& Faults() { return server.local.Api().Faults(); }
};

TEST_F(StartUpLoadersTest, BaseDataFailingThenSucceedingIsRetriedByTheHandlerWithItsIds) {
    server.local.Api().BaseData().SetBoughtPacks(Auth::UserID(), {12, 15});
    // Two commas in a row, then an answer whose result is false.
    Faults().Add("pl", "bd",
                 backend::WebFault::Body(R"({"result":true,"page":"pl","bpa":"12,,15"})"));
    // The faults are used up in the order they were added, so the third request reaches the
    // backend and gets the packs stored above.
    Faults().Add("pl", "bd", backend::WebFault::Body(R"({"result":false,"page":"pl"})"));
    auto loader = BaseDataJsonLoadManager::Create();
    int restarts = 0;
    FirstLoadingErrorHandler handler{[&] { ++restarts; }};
    test::EventRecorder done(loader->OnLoadData);
    test::EventRecorder failed(loader->OnLoadError);
    auto watch = handler.BaseDataError.Subscribe([&] { loader->StartFromBeginning(); });
    // This closes the retry loop: a failure goes to OnError, which raises BaseDataError for this
    // loader's kind, which calls StartFromBeginning. Both links must be in place before Init, or
    // the first failure would go unanswered.
    auto errors =
        loader->OnLoadError.Subscribe(engine::Bind(&handler, &FirstLoadingErrorHandler::OnError));
    loader->Init();
    ASSERT_TRUE(web.Drive([&] { return !done.empty(); }));
    EXPECT_EQ(failed.count(), 2u);
    // Two faulty answers and one good one make three calls. The attempts reached 1 and 2, below
    // the restart limit, and the completion set the count back to 0.
    EXPECT_EQ(web.Calls("pl", "bd").size(), 3u);
    EXPECT_EQ(loader->BoughtBankPacksIDs(), (Ints{12, 15}));
    EXPECT_EQ(loader->attemptToReload, 0);
    EXPECT_EQ(restarts, 0);
}

TEST_F(StartUpLoadersTest, BaseDataWhoseRequestNeverSucceedsFailsTheStep) {
    Faults().Add("pl", "bd", backend::WebFault::Status(500), 20);
    auto loader = BaseDataJsonLoadManager::Create();
    // No handler is connected, so nothing starts the loader over; the test needs only the first
    // failure event and its kind.
    test::EventRecorder failed(loader->OnLoadError);
    loader->Init();
    ASSERT_TRUE(web.Drive([&] { return !failed.empty(); }));
    EXPECT_EQ(failed.Last<1>(), ErrorLauncherTypes::BaseDataJsonLoadManager);
}

TEST_F(StartUpLoadersTest, BaseListsComeThroughTheCatalogueCacheAndApplyTheFrontConfiguration) {
    // 99 differs from the backend's 10, so reading 10 at the end proves that the answer was
    // applied and not that a value was left over.
    Configuration::SetMinLevelToCreateClan(99);
    auto loader = BaseJsonLoadManager::Create();
    test::EventRecorder done(loader->OnLoadData);
    loader->StartLoading();
    ASSERT_TRUE(web.Drive([&] { return !done.empty(); }));
    EXPECT_EQ(web.Calls("shop", "base").size(), 1u);
    EXPECT_NE(MapList::Instance()->GetMap("Bit_map_02"), nullptr);
    EXPECT_EQ(Configuration::MinLevelToCreateClan(), 10) << "the seed's item 112";
}

TEST(BaseListsTest, EachAnswerCompletesOrFailsWithTheBaseListsKind) {
    test::FreshEngine fresh;
    engine::LogCapture log;
    // Achievements, abilities and contracts come before the maps, each list of one record.
    const std::string achievements =
        R"({"result":true,"ach":[{"id":11,"i":"1001","v":10,"r":100,"ul":0,"rT":1,"ena":true}],)";
    const std::string contracts =
        R"("dquest":[{"i":3,"c":"3","v":1,"t":"","nl":0,"rT":1,"rV":500}],)";
    // The head is an unfinished JSON object that ends after the comma behind the contracts. Each
    // case adds the maps and the closing brace itself.
    const std::string head =
        achievements + R"("abil":[{"i":7,"l":1,"v":"[{\"t\":\"2\",\"wam\":\"5\"}]"}],)" + contracts;
    const std::string map = R"({"i":7,"n":"Harbour","m":3,"p":"4,6","dp":2,"ena":true,"nlvl":0})";
    struct Case {
        std::string answer;
        bool accepted;
        int32_t minClanLevel;  // after the answer; 99 before each
    };
    // The first two rows differ only in cnf, which is optional: without it the answer is accepted
    // and the level stays 99. The third carries cnf but has no maps, and its 7 must not be
    // applied, because a rejected answer leaves the configuration untouched.
    const Case cases[] = {
        {head + R"("maps":[)" + map + R"(],"cnf":[{"i":112,"v":"7"}]})", true, 7},
        {head + R"("maps":[)" + map + "]}", true, 99},
        {head + R"("maps":[],"cnf":[{"i":112,"v":"7"}]})", false, 99},
        {R"({"result":true,"maps":[)" + map + R"(],"cnf":[{"i":112,"v":"7"}]})", false, 99},
        {R"({"result":false,"maps":[)" + map + "]}", false, 99},
        {"not json", false, 99},
        {head + R"("maps":"none"})", false, 99},
        // No ability catalogue, or a level whose value has no estimate type.
        {achievements + contracts + R"("maps":[)" + map + "]}", false, 99},
        {achievements + R"("abil":[{"i":7,"l":1,"v":"[{\"wam\":\"5\"}]"}],)" + contracts +
             R"("maps":[)" + map + "]}",
         false, 99},
    };
    for (const Case& c : cases) {
        // The configuration is shared by all cases, so the 7 from the first row would otherwise
        // leak into the next.
        Configuration::SetMinLevelToCreateClan(99);
        // A new loader for each case starts its count at 0, which is why every rejected answer
        // reports attempt 1.
        auto loader = BaseJsonLoadManager::Create();
        test::EventRecorder done(loader->OnLoadData);
        test::EventRecorder failed(loader->OnLoadError);
        EXPECT_EQ(loader->OnBaseLists(c.answer), c.accepted) << c.answer;
        EXPECT_EQ(done.count(), c.accepted ? 1u : 0u) << c.answer;
        // Fatal on a mismatch, because the lines below read the last recorded failure and need one
        // to exist.
        ASSERT_EQ(failed.count(), c.accepted ? 0u : 1u) << c.answer;
        if (!c.accepted) {
            EXPECT_EQ(failed.Last<1>(), ErrorLauncherTypes::BaseJsonLoadManager);
            EXPECT_EQ(failed.Last<2>(), 1);
        }
        EXPECT_EQ(Configuration::MinLevelToCreateClan(), c.minClanLevel) << c.answer;
    }
}

}  // namespace
