/*
 * Takes the achievement manager from loading its lists, through the updates of a battle, to
 * claiming rewards against a local backend. The base list of levels comes first and the user's
 * progress second; from both the manager derives a chain of levels per sub id, the one level shown
 * for each chain and the badge count. The fixture's counters and the Record handler note what each
 * load and claim reported. Faults added to the claim's web call force retries, and money is
 * checked on the device and in the backend's wallet.
 */
#include "game/progression/achievement_manager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/localization/localization.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_test_driver.h"
#include "game/net/ajax.h"
#include "game/net/profile_changes.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "tests/game/progression/progression_fixture.h"
#include "tests/support/small_menu.h"

namespace {

using engine::realtime::Table;
using engine::realtime::Value;

// Going through text turns the backend's own JSON type into the one the manager reads.
nlohmann::json Plain(const backend::Json& j) {
    return nlohmann::json::parse(j.dump());
}

class AchievementManagerTest : public ::testing::Test {
protected:
    // The base lists and the base data as the start-up road hands them over.
    void Load(const nlohmann::json& uach) {
        // The base list has to be in place before the progress, because progress entries only
        // refer to levels by id.
        const auto ach = Plain(f.Api().Achievements().BaseList());
        model->InitBaseList(&ach);
        model->Init();
        model->ParseUserAchievements(&uach);
    }
    void LoadFromBackend() { Load(Plain(f.Api().Achievements().UserAchievements(f.userId))); }

    // Each answer is appended as it arrives, so outcomes shows both how many answers came and in
    // which order.
    AchievementManager::RewardHandler Record() {
        return [this](bool granted) { outcomes.push_back(granted); };
    }

    // Declared before model, so the fixture is set up before the manager's instance is asked for.
    test::ProgressionFixture f;
    AchievementManager* model = AchievementManager::Instance();
    std::vector<bool> outcomes;
    int loaded = 0;
    int taken = 0;
    engine::Subscription onLoad = model->OnLoadData.Subscribe([this] { ++loaded; });
    engine::Subscription onTaken =
        model->OnAchievementRewardTaken.Subscribe([this](Achievement&) { ++taken; });
};

TEST_F(AchievementManagerTest, BaseDataAndASaveEntryMissingAKey) {
    f.Api().Achievements().Count(f.userId, 1, 30);  // 10101: 25 to complete
    // At 40 level 2 is not complete, so level 1 alone accounts for the one notification below.
    f.Api().Achievements().Count(f.userId, 2, 40);
    LoadFromBackend();
    ASSERT_EQ(loaded, 1);

    // The sub id is the full id without its two level digits: 10101 to 10104 form chain 101, and
    // index 0 is level 1.
    const std::vector<Achievement*>* chain = model->Chain(101);
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->size(), 4u);
    EXPECT_EQ(chain->at(2)->AchievementID(), 10103);
    EXPECT_EQ(chain->at(0)->NextLevel(), chain->at(1));
    EXPECT_EQ(chain->at(3)->NextLevel(), nullptr);
    EXPECT_EQ(model->ShownList().size(), 8u);  // one per achievement of the seed
    // Level 1 is complete with its reward not yet taken, so the chain stays on it and does not
    // move on to level 2.
    EXPECT_EQ(model->GetLastSuitableToProcessAchievementLevel(101), chain->at(0));
    EXPECT_EQ(model->GetNotificationsCount(), 1);
    EXPECT_EQ(chain->at(1)->Value(), 40);
    EXPECT_EQ(chain->at(0)->Name(), "Achivements/ach10101name");

    // The save of a battle: level 2 gets a value without a completion flag,
    // level 1 a flag without a value. Neither missing key changes its field.
    Table save{{int32_t{2}, Value(Table{{uint8_t{2}, Value(int32_t{55})}})},
               {int32_t{1}, Value(Table{{uint8_t{3}, Value(true)}})},
               {int32_t{999}, Value(Table{{uint8_t{2}, Value(int32_t{1})}})}};
    // The entry for 999 matches no loaded level and must not disturb the others in the same save.
    ProfileChanges::OnAchievementsUpdated()(save);
    chain = model->Chain(101);  // rebuilt from the same levels
    EXPECT_EQ(chain->at(1)->Value(), 55);
    EXPECT_FALSE(chain->at(1)->IsComplete());
    EXPECT_EQ(chain->at(0)->Value(), 30);
    EXPECT_TRUE(chain->at(0)->IsComplete());

    // A later save completing level 2 makes it the next one to show after level 1.
    ProfileChanges::OnAchievementsUpdated()(
        Table{{int32_t{2}, Value(Table{{uint8_t{3}, Value(true)}})}});
    EXPECT_TRUE(model->Chain(101)->at(1)->IsComplete());
    // Levels 1 and 2 are now both complete and unclaimed, yet the badge stays at 1: it counts the
    // chain, not its levels.
    EXPECT_EQ(model->GetNotificationsCount(), 1);
}

struct ShownCase {
    const char* name;
    const char* uach;
    int64_t shown;  // the full id shown for sub id 101
    // The badge covers both chains of the list, so a completed level of 202 adds to it as well.
    int32_t badge;
};

class ShownLevelTest : public AchievementManagerTest,
                       public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShownLevelTest, ChainsAndTheLevelToShow) {
    // Levels 1-3 of 101, a level 5 without a level 4, and a one-level 202.
    const auto ach = nlohmann::json::parse(R"([
        {"id": 11, "i": "10101", "v": 10, "r": 5, "ul": 1, "rT": 1, "ena": true},
        {"id": 12, "i": "10102", "v": 20, "r": 5, "ul": 1, "rT": 1, "ena": true},
        {"id": 13, "i": "10103", "v": 30, "r": 5, "ul": 1, "rT": 2, "ena": true},
        {"id": 15, "i": "10105", "v": 50, "r": 5, "ul": 1, "rT": 2, "ena": true},
        {"id": 21, "i": "20201", "v": 5, "r": 1, "ul": 1, "rT": 1, "ena": true}])");
    model->InitBaseList(&ach);
    const auto uach = nlohmann::json::parse(GetParam().uach);
    model->ParseUserAchievements(&uach);
    ASSERT_EQ(loaded, 1);
    // A chain ends at the first gap: without 10104, level 10105 is left out and only three levels
    // remain.
    ASSERT_EQ(model->Chain(101)->size(), 3u);
    // Despite its name this lookup takes the full id, and the level behind the gap cannot be found
    // by it.
    EXPECT_EQ(model->GetAchievementBySubID(10105), nullptr);
    ASSERT_EQ(model->ShownList().size(), 2u);
    EXPECT_EQ(model->ShownList()[0]->AchievementID(), GetParam().shown);
    EXPECT_EQ(model->ShownList()[1]->AchievementID(), 20201);
    EXPECT_EQ(model->GetNotificationsCount(), GetParam().badge);
}

// The lowest complete level with an unclaimed reward is shown first: with 11 and 12 both complete
// it is 10101. Once 11 is claimed, 10102 is shown, though its 3 of 20 gives no badge. With the
// whole chain claimed the last level stays, and the badge of 1 comes from 20201. An entry may also
// name its level by the full id, and the unknown 99 is passed over.
INSTANTIATE_TEST_SUITE_P(
    Progress, ShownLevelTest,
    ::testing::Values(
        ShownCase{"Fresh", "[]", 10101, 0},
        ShownCase{"LowerRewardFirst",
                  R"([{"i":11,"v":10,"c":true,"r":false},{"i":12,"v":20,"c":true,"r":false}])",
                  10101, 1},
        ShownCase{"ClaimedGoesOn", R"([{"i":11,"v":10,"c":true,"r":true},{"i":12,"v":3}])", 10102,
                  0},
        ShownCase{"AllClaimedShowsTheLast",
                  R"([{"i":11,"c":true,"r":true},{"i":12,"c":true,"r":true},
                      {"i":13,"c":true,"r":true},{"i":21,"c":true}])",
                  10103, 1},
        ShownCase{"ByFullId", R"([{"i":10101,"v":10,"c":true},{"i":99,"c":true}])", 10101, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AchievementManagerTest, AClaimThatFailsTwiceThenSucceedsGivesOneReward) {
    f.Api().Achievements().Count(f.userId, 1, 30);
    LoadFromBackend();
    f.Api().Chests().EnsureAccount(f.userId);
    const int64_t moneyBefore = f.Api().State().GetWallet(f.userId).money;
    // The first two calls get an empty body and the third goes through, which accounts for the
    // three calls counted below.
    f.Api().Faults().Add("pl", "ra", backend::WebFault::EmptyBody(), 2);

    model->GetAchievementReward(10101, 101, Record());
    model->GetAchievementReward(10101, 101, Record());  // a second tap while it runs
    // The second tap is refused on the spot, before any web answer, so its false comes ahead of
    // the first claim's result.
    ASSERT_EQ(outcomes, std::vector<bool>{false});
    ASSERT_TRUE(f.web.Drive([&] { return outcomes.size() == 2; }));
    // Time runs on past the answer to show that no leftover retry pays or reports a second time.
    f.web.Advance(Ajax::ERROR_WAIT_SEC * 3);

    EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(f.money, 500);
    EXPECT_EQ(f.Api().State().GetWallet(f.userId).money, moneyBefore + 500);
    EXPECT_EQ(f.web.Calls("pl", "ra").size(), 3u);
    EXPECT_TRUE(model->Chain(101)->at(0)->HasTakenReward());
    // With level 1 claimed the chain moves on to level 2, which is incomplete, so the badge falls
    // to 0.
    EXPECT_EQ(model->GetLastSuitableToProcessAchievementLevel(101)->AchievementID(), 10102);
    EXPECT_EQ(model->GetNotificationsCount(), 0);

    model->GetAchievementReward(10101, 101, Record());  // claimed: not sent again
    EXPECT_EQ(outcomes.back(), false);
    EXPECT_EQ(f.web.Calls("pl", "ra").size(), 3u);
}

TEST_F(AchievementManagerTest, AClaimThatFailsForGoodIsRefusedOnceAndStaysClaimable) {
    f.Api().Achievements().Count(f.userId, 1, 30);
    LoadFromBackend();
    // Enough faults to use up all the tries of one claim; the later claim then succeeds.
    f.Api().Faults().Add("pl", "ra", backend::WebFault::EmptyBody(), Ajax::ERROR_ATTEMPT + 1);
    model->GetAchievementReward(model->Chain(101)->at(0), Record());
    ASSERT_TRUE(f.web.Drive([&] { return !outcomes.empty(); }));
    f.web.Advance(Ajax::ERROR_WAIT_SEC * 2);
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_EQ(taken, 0);
    // This takes the record id, 1, and not the full id 10101. The mark must be cleared after a
    // failure, or the level could not be claimed again.
    EXPECT_FALSE(model->IsClaiming(1));

    model->GetAchievementReward(model->Chain(101)->at(0), Record());
    ASSERT_TRUE(f.web.Drive([&] { return outcomes.size() == 2; }));
    EXPECT_TRUE(outcomes.back());
    EXPECT_EQ(f.money, 500);
}

TEST_F(AchievementManagerTest, AClaimTheServerRefusesChangesNothing) {
    // The device believes level 1 complete; the server has counted nothing.
    Load(nlohmann::json::parse(R"([{"i":1,"v":25,"c":true,"r":false}])"));
    model->GetAchievementReward(10101, 101, Record());
    ASSERT_TRUE(f.web.Drive([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    // The taken event is raised even for a refusal, unlike for a claim that never got an answer.
    // Subscribers have to look at HasTakenReward or the outcome to know whether anything was
    // given.
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(f.money, 0);
    EXPECT_FALSE(model->Chain(101)->at(0)->HasTakenReward());
    EXPECT_EQ(model->GetNotificationsCount(), 1);
}

TEST_F(AchievementManagerTest, ChestRewardsNeedAFreeSlot) {
    test::SmallMenu menu{f.runtime};
    // The refusal opens a popup, so this test needs a menu to hold it.
    menu.Build({GameUI::WindowType::Home});
    f.Api().Achievements().Count(f.userId, 24, 10);  // 10802: a chest of type 2
    LoadFromBackend();
    const auto held = f.FillChestSlots();

    model->GetAchievementReward(10802, 108, Record());
    // The free slot is checked on the device before anything is sent: the refusal comes at once
    // and no web call is made.
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_TRUE(f.web.Calls("pl", "ra").empty());
    auto* prompt = dynamic_cast<GameUI::PromptPopup*>(
        menu.Popups()->GetPopupIfItContained(PopupType::PromptPopup));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->_titleLocLabel->term(), "Popups/txtNoEmptyChestSlotTitle");
    menu.Popups()->DestroyPopup(prompt);

    // Only slot 4 is freed, so it is the one place where the reward can land.
    for (const auto& chest : held)
        if (chest->Slot == 4)
            InventoryChests::RemoveChest(chest);
    model->GetAchievementReward(10802, 108, Record());
    ASSERT_TRUE(f.web.Drive([&] { return outcomes.size() == 2; }));
    EXPECT_TRUE(outcomes.back());
    // Slots 1-3 hold the new account's chests; the catalogue's type 2 is chest 2.
    EXPECT_EQ(f.chests, (std::vector<std::pair<int32_t, int32_t>>{{2, 4}}));
    const auto owned = f.Api().State().ChestInSlot(f.userId, 4);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->chestId, 2);
}

TEST_F(AchievementManagerTest, UnreadableProgressIsTheLoadersError) {
    std::vector<ErrorLauncherTypes> errors;
    engine::Subscription onError = model->OnLoadError.Subscribe(
        [&](const std::any&, ErrorLauncherTypes kind, int32_t) { errors.push_back(kind); });
    // A text where a number belongs does not escape as an exception: it is raised through
    // OnLoadError, and the load event stays silent.
    Load(nlohmann::json::parse(R"([{"i":1,"v":"many"}])"));
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(errors, std::vector<ErrorLauncherTypes>{ErrorLauncherTypes::Achievement});

    const nlohmann::json empty = nlohmann::json::array();
    // A bad base list, unlike bad progress, throws to the caller. Empty, null and a repeated id
    // are all refused.
    EXPECT_THROW(model->InitBaseList(&empty), std::runtime_error);
    EXPECT_THROW(model->InitBaseList(nullptr), std::runtime_error);
    const auto twice =
        nlohmann::json::parse(R"([{"id":1,"i":"10101","v":1},{"id":1,"i":"10102","v":2}])");
    EXPECT_THROW(model->InitBaseList(&twice), std::runtime_error);
    // An id with a letter after its digits is rejected as a whole, not read as 10.
    const auto badId = nlohmann::json::parse(R"([{"id":1,"i":"10x","v":1}])");
    EXPECT_THROW(model->InitBaseList(&badId), engine::json::Error);
}

TEST_F(AchievementManagerTest, IconNamesFromTranslationsStayInTheIconFolder) {
    const Achievement level(GameLogic::JSON::JSON_AchievementBase{.id = 1, .i = "10101"});
    // Only a plain file name gets the icon folder put in front. A slash, a leading dot or an empty
    // text gives an empty path, so a translation cannot point outside the folder.
    const std::pair<const char*, const char*> cases[] = {
        {"kills_1.png", "GUI/Icons/Achievement/kills_1.png"},
        {"../../settings", ""},
        {"a/b", ""},
        {"", ""},
        {".hidden", ""}};
    for (const auto& [text, path] : cases) {
        // The translation is looked up at each call, so one level object serves all the cases.
        engine::Localization::SetText("English", "Achivements/ach10101img", text);
        EXPECT_EQ(level.IconFileName(), path) << text;
    }
}

TEST_F(AchievementManagerTest, LastBattleCompletionsAccumulateUntilTaken) {
    LoadFromBackend();
    std::vector<std::shared_ptr<Achievement>> row = {
        std::make_shared<Achievement>(10101, 25, 25, 500, model->GetAchievementBySubID(10101))};
    // Collecting empties the caller's row, which can then be filled again for the next batch.
    model->CollectDoneAchievements(row);
    EXPECT_TRUE(row.empty());
    row.push_back(std::make_shared<Achievement>(10201, 10, 10, 400, nullptr));
    model->CollectDoneAchievements(row);
    const auto done = model->GetDoneAchievements();
    // The second batch was added to the first and did not replace it.
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0]->RType(), Achievement::RewardType::ACHIEVEMENT_REWARD_VCUR);
    // A battle entry does not take over the record id: it reports 0, although the level it was
    // built from has id 1.
    EXPECT_EQ(done[0]->ID(), 0);
    // Reading the list hands it over and clears it, so a completion is given out only once.
    EXPECT_TRUE(model->GetDoneAchievements().empty());
}

}  // namespace
