#include <algorithm>
#include <any>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/http/config.h"
#include "engine/http/transfer.h"
#include "engine/resources/resources.h"
#include "engine/settings/settings.h"
#include "game/foundation/pool_wrapper.h"
#include "game/net/auth.h"
#include "game/profile/local_user.h"
#include "game/progression/quests_manager.h"
#include "game/scenes/first_loading_main_manager.h"
#include "game/social/clan.h"
#include "tests/game/scenes/main_loading_chain_fixture.h"
#include "tests/support/data_folder.h"

namespace {

using Ints = std::vector<int32_t>;
using Strings = std::vector<std::string>;

class ChainTest : public test::MainLoadingChainTest {};

// Network, region, sign-in, signed in, IP check and item sets, base lists,
// profile, the shop's ten reports, bank and inventory, clan and achievements,
// pool, abilities, the end.
const Ints kColdStartBar{0,  1,  3,  6,  14, 16, 19, 26, 27, 28, 29, 30,
                         31, 32, 33, 34, 35, 44, 53, 54, 59, 69, 100};

TEST_F(ChainTest, AColdStartWalksEveryStepToTheMenu) {
    Start();
    ASSERT_TRUE(DriveToScene("Menu"));
    EXPECT_EQ(scenes, (Strings{"FirstLoadingMain", "Menu"}));
    EXPECT_EQ(bar, kColdStartBar);
    EXPECT_TRUE(engine::Settings::HasKey("FirstTimeLaunch"));
    EXPECT_EQ(web.Calls("account", "region").size(), 1u);
    EXPECT_EQ(web.Calls("auth", "reg").size(), 1u);
    EXPECT_EQ(web.Calls("shop", "base").size(), 1u);
    EXPECT_EQ(web.Calls("shop", "items").size(), 1u);
    EXPECT_EQ(web.Calls("pl", "bd").size(), 1u);
    EXPECT_EQ(web.Calls("shop", "bank").size(), 1u);
    EXPECT_TRUE(log.Contains("[NetworkTypeChecker] Chosen IP type=IPV4"));
    // A player without a clan asks nothing of the clan page.
    for (const auto& e : server.local.Web().Requests().Entries())
        EXPECT_NE(e.page, "clan") << e.act;
}

TEST_F(ChainTest, AnOpenTutorialContractEndsTheRoadInTheMenuAsACompletedOneDoes) {
    // The default seed keeps the tutorial contract completed (a cold start
    // ends in the menu, above); with it open the road ends in the menu too,
    // where the menu tutorial takes over (the battle tutorial's firing
    // lessons cannot be played through yet), never in the camp.
    auto settings = server.local.Api().Contract().Settings();
    settings.tutorialOpen = true;
    server.local.Api().Contract().SetSettings(settings);
    Start();
    ASSERT_TRUE(DriveToScene("Menu"));
    EXPECT_EQ(bar.back(), 100);

    // The tutorial done (its progress is kept on the device), the next start
    // ends in the menu.
    Quests::QuestsManager::Instance()->OnBattleTutorialDone();
    bar.clear();
    Start();
    ASSERT_TRUE(DriveToScene("Menu"));
    EXPECT_EQ(bar.back(), 100);
}

TEST_F(ChainTest, AClanMemberGetsTheClanLoadedInTheClanStep) {
    // Signed in once, so the chain signs in again as this player.
    bool signedIn = false;
    auto token = Auth::OnValid() += [&](const std::any&) { signedIn = true; };
    Auth::Check();
    ASSERT_TRUE(web.Drive([&] { return signedIn; }));
    Auth::OnValid() -= token;
    const int32_t clanId = server.local.Api().Clans().Create(Auth::UserID(), "Wolves", "WLF", 1);
    server.local.Web().Requests().Clear();

    Start();
    ASSERT_TRUE(DriveToScene("Menu"));
    EXPECT_EQ(web.Calls("clan", "i").size(), 1u);
    ASSERT_TRUE(LocalUser::Clan());
    EXPECT_EQ(LocalUser::Clan()->ClanID, clanId);
    EXPECT_EQ(LocalUser::Clan()->Name, "Wolves");
    EXPECT_EQ(bar, kColdStartBar) << "the clan step adds nothing of its own";
}

TEST_F(ChainTest, TwentyPooledCharactersAtFivePercentStepsAddNothingToTheBar) {
    // Each report adds trunc(5 * 0.14) = 0; the bar then jumps by 5 and 10.
    test::DataFolder data;
    std::string list;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "Character" + std::to_string(i);
        list += "Characters/" + name + "\n";
        engine::Resources::RegisterPrefab("Characters/" + name,
                                          [name] { return engine::GameObject::Create(name); });
    }
    data.Write("Characters/_pool_wrapper.txt", list);
    PoolWrapper::Instance()->Init();
    ResourceGroup* group = PoolWrapper::Instance()->Item(GroupKey::Characters);
    ASSERT_NE(group, nullptr);
    std::vector<float> reports;
    auto watch = group->OnProgress.Subscribe([&](float p) { reports.push_back(p); });
    Start();
    ASSERT_TRUE(DriveToScene("Menu"));
    ASSERT_EQ(reports.size(), 20u);
    EXPECT_FLOAT_EQ(reports.front(), 5.0f);
    EXPECT_FLOAT_EQ(reports.back(), 100.0f);
    EXPECT_EQ(group->ContentCount(), 20u);
    EXPECT_EQ(bar, kColdStartBar);
}

TEST_F(ChainTest, EachFailedSignInConfirmedLeavesTheBarTwoLower) {
    Faults().Add("auth", "reg", backend::WebFault::ShortError(100), 2);
    Start();
    Ints signingIn;
    for (int failure = 0; failure < 2; ++failure) {
        ASSERT_TRUE(web.Drive([&] { return ErrorPopup() != nullptr; })) << failure;
        signingIn.push_back(bar.back());
        EXPECT_FALSE(GameUI::FirstLoadingMainManager::OnProgress().Empty());
        ErrorPopup()->OnOkBtnClicked();
    }
    ASSERT_TRUE(web.Drive([&] { return stepAt.count("Signed in") > 0; }));
    signingIn.push_back(stepAt["Sign-in"]);
    EXPECT_EQ(signingIn, (Ints{6, 4, 2}));
    EXPECT_EQ(stepAt["Signed in"], 10);
    ASSERT_TRUE(DriveToScene("Menu"));
}

TEST_F(ChainTest, NoInternetKeepsTheBarAtZeroUntilTheReconnectRestartsTheScene) {
    engine::Device::SetInternetReachability(engine::NetworkReachability::NotReachable);
    Start();
    ASSERT_TRUE(web.Drive([&] { return NoConnection() != nullptr; }));
    web.Advance(5.0);
    EXPECT_EQ(bar, Ints{0});
    EXPECT_TRUE(server.local.Web().Requests().Entries().empty());

    NoConnection()->OnMainBtnClicked();  // still none: the popup stays
    EXPECT_NE(NoConnection(), nullptr);
    engine::Device::SetInternetReachability(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    NoConnection()->OnMainBtnClicked();
    ASSERT_TRUE(DriveToScene("Menu"));
    EXPECT_EQ(scenes, (Strings{"FirstLoadingMain", "FirstLoadingMain", "Menu"}));
}

TEST_F(ChainTest, BackgroundAndBackWithoutInternetResetsTheBar) {
    Start();
    ASSERT_TRUE(DriveUntilBar(14));
    engine::Device::SetInternetReachability(engine::NetworkReachability::NotReachable);
    runtime.Pause(true);
    runtime.Pause(false);
    EXPECT_EQ(bar.back(), 0);
    ASSERT_TRUE(web.Drive([&] { return NoConnection() != nullptr; }));
}

TEST_F(ChainTest, ALoaderFailingFourTimesIsRetriedAndTheFifthFailureRestarts) {
    const std::string refused = R"({"result":false,"page":"pl"})";
    // The base data, the inventory and the profile.
    for (const char* act : {"bd", "inv", "i"}) {
        for (int failures : {4, 5}) {
            // The last pass's statistics request ends first: it shares "pl"/"i".
            ASSERT_TRUE(web.Drive([] { return engine::http::RunningCount() == 0; }));
            Faults().Add("pl", act, backend::WebFault::Body(refused), failures);
            scenes.clear();
            server.local.Web().Requests().Clear();
            Start();
            ASSERT_TRUE(DriveToScene("Menu")) << act << " " << failures;
            // Another player's statistics share the profile's action.
            auto calls = web.Calls("pl", act);
            const auto own = std::count_if(calls.begin(), calls.end(), [](const auto& e) {
                return e.target.find("ui=") == std::string::npos;
            });
            EXPECT_EQ(own, failures + 1) << act << " " << failures;
            EXPECT_EQ(Count("FirstLoadingMain"), failures == 5 ? 2u : 1u) << act << " " << failures;
        }
    }
}

TEST_F(ChainTest, TheBanksFailuresAskTheBankAgainNotTheShop) {
    // A refused catalogue is fetched again by the cache; after its rounds the
    // bank reports the failure, under the shop's kind.
    Faults().Add("shop", "bank", backend::WebFault::Body(R"({"result":false,"page":"shop"})"), 3);
    Start();
    ASSERT_TRUE(DriveToScene("Menu"));
    EXPECT_EQ(web.Calls("shop", "bank").size(), 4u);
    EXPECT_EQ(web.Calls("shop", "items").size(), 1u);
    EXPECT_EQ(Count("FirstLoadingMain"), 1u);
}

// A transfer that stays open: the chain's own limit ends the wait.
void KeepTransfersOpen() {
    engine::http::Config config = engine::http::CurrentConfig();
    config.lowSpeedTimeSeconds = 600;
    config.totalTimeoutMs = 600000;
    engine::http::Configure(config);
}

TEST_F(ChainTest, ARegionLookupThatNeverAnswersGoesOnWithoutARegion) {
    KeepTransfersOpen();
    Faults().Add("account", "region", backend::WebFault::Delay(5000));
    Start();
    ASSERT_TRUE(DriveUntilBar(3));
    runtime.RunFor(GameUI::FirstLoadingMainManager::REGION_TIMEOUT_SEC - 1.0, 0.25);
    EXPECT_EQ(bar.back(), 3);
    runtime.RunFor(1.5, 0.25);
    EXPECT_TRUE(stepAt.count("Sign-in"));
    ASSERT_TRUE(DriveToScene("Menu"));
}

TEST_F(ChainTest, ASignInThatNeverAnswersShowsTheConnectionErrorAndRetries) {
    KeepTransfersOpen();
    Faults().Add("auth", "reg", backend::WebFault::Delay(5000));
    Start();
    ASSERT_TRUE(DriveUntilBar(6));
    runtime.RunFor(GameUI::FirstLoadingMainManager::SIGN_IN_TIMEOUT_SEC + 1.0, 0.25);
    ASSERT_NE(ErrorPopup(), nullptr);
    ErrorPopup()->OnOkBtnClicked();
    ASSERT_TRUE(DriveToScene("Menu"));
    EXPECT_EQ(stepAt["Signed in"], 12);
}

}  // namespace
