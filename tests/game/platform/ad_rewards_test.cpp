/*
 * Follows advertising rewards from the end of a video to the balances, with a scripted ad network
 * and the local backend. The backend first hears of a finished video, then the client asks for its
 * reward, and a popup shows the grant before the profile's balances change. Tests therefore
 * compare three places: the backend's ledger or wallet, the popup and the local profile. Chest
 * time and the call made on leaving a battle use the same reward manager but have their own
 * requests.
 */
#include <gtest/gtest.h>

#include "backend/web_api/web_faults.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_label.h"
#include "game/foundation/unix_time.h"
#include "game/platform/ads_manager.h"
#include "game/platform/ads_reward_manager.h"
#include "game/platform/free_gems_popup.h"
#include "game/profile/local_user.h"
#include "game/shop/chest.h"
#include "game/shop/shop_manager.h"
#include "game/ui/popup_manager.h"
#include "tests/game/platform/platform_web_fixture.h"
#include "tests/support/problem_reports.h"

namespace {

using engine::platform::AdShowResult;
using engine::platform::ScriptedAnswer;
using Torva::ADS::ADSType;
using Torva::ADS::ShowResult;

class AdRewardsTest : public test::PlatformWebTest {
protected:
    AdRewardsTest() {
        // The ad network is made ready before signing in, with the placements this fixture offers
        // listed by name.
        platform.ads->initialized = true;
        platform.ads->ready = {"freeGold", "openChestTime", "leaveBattle"};
        SignIn();
    }

    // Gives null both when no such popup is open and when the cast does not fit, so callers can
    // use it as the test for an open popup.
    GameUI::FreeGemsPopup* OpenPopup() const {
        auto* p = GameUI::PopupManager::Instance()->GetPopupIfItContained(PopupType::FreeGemsPopup);
        return dynamic_cast<GameUI::FreeGemsPopup*>(p);
    }

    // Counts the ledger entries of one action over all users, which is enough here because a
    // single player signs in.
    size_t Grants(const std::string& act) {
        size_t n = 0;
        for (const auto& g : server.local.Api().Rewards().Ledger())
            n += g.act == act;
        return n;
    }

    // The balances the profile holds, from where a case starts counting.
    int32_t Money() const { return LocalUser::Money() - money0; }
    int32_t Gems() const { return LocalUser::Gems() - gems0; }
    // Left at 0, these make Money and Gems return the whole balance; a test that runs several
    // rounds sets them anew at the start of each.
    int32_t money0 = 0;
    int32_t gems0 = 0;
};

TEST_F(AdRewardsTest, AFinishedVideoIsRewardedOnceAndNoOtherOutcomeIs) {
    // A platform outcome, the way it is delivered, and how many grants it may add. A finished
    // video reported twice must still add just one.
    struct Case {
        AdShowResult outcome;
        ScriptedAnswer answer;
        size_t grants;
    };
    const Case cases[] = {
        {AdShowResult::Finished, ScriptedAnswer::Later, 1},
        {AdShowResult::Finished, ScriptedAnswer::Twice, 1},
        {AdShowResult::Skipped, ScriptedAnswer::Later, 0},
        {AdShowResult::Failed, ScriptedAnswer::Later, 0},
    };
    // The account has to exist before its wallet is read, since the start value is subtracted at
    // the end.
    server.local.Api().Chests().EnsureAccount(Auth::UserID());
    const int64_t startGems = server.local.Api().State().GetWallet(Auth::UserID()).gems;
    size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(engine::platform::AdShowResultName(c.outcome)));
        platform.ads->showResult = c.outcome;
        platform.ads->showAnswer = c.answer;
        clock.Advance(3601);  // a new ad period for every case
        // The ad network tells the backend of a finished video itself.
        if (c.outcome == AdShowResult::Finished)
            server.local.Api().Rewards().VideoFinished(Auth::UserID(), 5);
        // The home window's use: the reward only for a finished video.
        ASSERT_TRUE(ADSManager::Show(ADSType::FreeGold, [](ShowResult r, const std::string& p) {
            // The filter sits in the caller's callback: skipped and failed videos arrive here too,
            // and must not reach the reward manager.
            if (r == ShowResult::Finished)
                AdsReward::AdsRewardManager::GetInstance()->OpenFreeGoldChest(p);
        }));
        web.Advance(1);
        // The expected count runs on over the cases, because the ledger is not cleared between
        // them: 1, 2, 2, 2.
        expected += c.grants;
        EXPECT_EQ(Grants("fg"), expected);
        // The popup must be closed for its gems to reach the profile; left open, the total checked
        // after the loop would fall short.
        if (auto* popup = OpenPopup())
            popup->CloseButtonClicked();
    }
    EXPECT_EQ(Gems(), 2 * 5) << "the two finished videos' grants";
    EXPECT_EQ(Money(), 0);
    // The wallet is compared with its start value, and it must have grown by the same 10 gems as
    // the profile.
    EXPECT_EQ(server.local.Api().State().GetWallet(Auth::UserID()).gems - startGems, 2 * 5)
        << "the backend's wallet";
}

TEST_F(AdRewardsTest, TheFreeGoldPopupShowsWhatWasGrantedAndTheBalancesFollowHoweverItCloses) {
    for (bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "close button" : "closed by the system");
        // Taken again in each round, because the first round leaves its 5 gems in the profile.
        money0 = LocalUser::Money();
        gems0 = LocalUser::Gems();
        server.local.Api().Rewards().VideoFinished(Auth::UserID(), 5);
        AdsReward::AdsRewardManager::GetInstance()->OpenFreeGoldChest("5");
        ASSERT_TRUE(web.Drive([&] { return OpenPopup() != nullptr; }));
        GameUI::FreeGemsPopup* popup = OpenPopup();
        ASSERT_TRUE(popup->_gemValue && popup->_golgValue);
        EXPECT_EQ(popup->_gemValue->text(), "5");
        // Visibility is set on the label's parent, so the whole line disappears for a currency
        // that was not granted.
        EXPECT_TRUE(popup->_gemValue->transform()->parent()->gameObject()->activeSelf());
        EXPECT_FALSE(popup->_golgValue->transform()->parent()->gameObject()->activeSelf())
            << "a line for a currency not granted";
        EXPECT_EQ(Gems(), 0) << "added before the popup closed";
        if (byButton) {
            popup->CloseButtonClicked();
        } else {
            // Destroys the popup without its close button, as an interruption would. The grant
            // already stands at the backend, so the profile must follow on this path too.
            popup->SetClosingResult(GameUI::PopupInfo::INTERRUPTION_CLOSING_RESULT);
            GameUI::PopupManager::Instance()->DestroyPopup(popup);
        }
        EXPECT_EQ(Gems(), 5);
        EXPECT_EQ(Money(), 0);
    }
}

TEST_F(AdRewardsTest, AFalseAnswerShowsNothingAndGrantsNothing) {
    server.local.Api().Rewards().VideoFinished(Auth::UserID(), 5);
    // The video itself is known to the backend; only the error answer keeps the reward from being
    // shown and added.
    server.local.Api().Faults().Add("ads", "fg", backend::WebFault::ErrorCode(100));
    AdsReward::AdsRewardManager::GetInstance()->OpenFreeGoldChest("5");
    web.Advance(1);
    EXPECT_EQ(OpenPopup(), nullptr);
    EXPECT_EQ(Gems(), 0);
}

TEST_F(AdRewardsTest, ChestTimeEndsTheStoredUnlockAndReplacesTheShopChestsCountdown) {
    bool loaded = false;
    // The subscription comes before Init, so the load event cannot be missed, and it is held in a
    // variable until the test ends.
    auto sub = ShopManager::Instance()->OnLoadData.Subscribe([&] { loaded = true; });
    ShopManager::Instance()->Init();
    ASSERT_TRUE(web.Drive([&] { return loaded; }));
    ASSERT_FALSE(ShopManager::Instance()->Chests().empty());
    // A reference into the shop's own list, so the countdown is read from the same chest that the
    // reward call changes.
    const auto& chest = ShopManager::Instance()->Chests().front();
    const int32_t id = chest->ID;
    auto& store = server.local.Api().State();
    server.local.Api().Chests().EnsureAccount(Auth::UserID());
    // The chest is stored under the slot and id that the call below names. Its open time is the
    // value that must have dropped afterwards.
    store.PutChest(Auth::UserID(), {.slot = 3, .chestId = id, .openTime = 4102444800});

    AdsReward::AdsRewardManager::GetInstance()->OpenChestTime(id, 3);
    ASSERT_TRUE(web.Drive([&] { return chest->GetDuration() != nullptr; }));
    const auto calls = web.Calls("ads", "ct");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(
        calls[0].target.ends_with("page=ads&act=ct&id=" + std::to_string(id) + "&sl=3&ads=6"))
        << calls[0].target;
    const int64_t end = store.ChestInSlot(Auth::UserID(), 3)->openTime;
    EXPECT_LT(end, 4102444800) << "the stored unlock did not end";
    // The countdown comes from the end time the backend stored, both as an absolute time and as
    // the seconds left from now.
    EXPECT_EQ(chest->GetDuration()->TotalSecUnixTimestamp(), end);
    EXPECT_EQ(chest->GetDuration()->TotalSec(), end - UnixTime::CurrentTime());

    // A slot that holds another chest: refused, nothing changes.
    const auto before = chest->GetDuration();
    AdsReward::AdsRewardManager::GetInstance()->OpenChestTime(id, 1);
    web.Advance(1);
    // The very same countdown object must still be there, which shows that the refused call
    // replaced nothing.
    EXPECT_EQ(chest->GetDuration(), before);
    // The one entry belongs to the first call; a refused one leaves no trace in the ledger.
    EXPECT_EQ(server.local.Api().Rewards().Ledger().size(), 1u);
}

TEST_F(AdRewardsTest, ALostLeaveBattleCallIsOnlyReportedWithoutTheSessionKey) {
    // Every attempt is dropped, so the call runs out of retries; the 15 seconds below give it time
    // to do so.
    server.local.Api().Faults().Add("ads", "sv", backend::WebFault::Drop(),
                                    backend::WebFaults::kAlways);
    AdsReward::AdsRewardManager::GetInstance()->LeaveBattle();
    web.Advance(15);
    const auto reports = test::HandedOverReports(log);
    ASSERT_FALSE(reports.empty());
    bool failReport = false;
    for (const auto& r : reports) {
        // The reports quote the request URL, and that is where a session key could slip in, so
        // each report is searched for it.
        EXPECT_EQ(r.find(Auth::Key()), std::string::npos) << r;
        failReport = failReport || r.starts_with("Chest ajax error. result=Max attemt");
    }
    EXPECT_TRUE(failReport);
    // The report with the URL comes first; the one about the used-up attempts may stand anywhere
    // in the list.
    EXPECT_TRUE(reports[0].starts_with("Chest error. Code=0, Page=, RequestURL=")) << reports[0];
    EXPECT_EQ(Grants("sv"), 0u);
}

}  // namespace
