/*
 * Queues events on the local backend, reads them back as JSON into the manager's lists and
 * confirms them over web requests, checking both the rewards the client applies and the backend's
 * own account. `done` records each finished confirmation as an outcome and an event id, so its
 * order shows the order of processing. Confirm only starts the work: a test has to drive frames
 * until `done` is long enough before it checks results. The later tests parse single records
 * without the queue, and empty the lists with Dispose.
 */
#include "game/progression/game_events.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/net/ajax.h"
#include "tests/game/progression/progression_fixture.h"

namespace {

class GameEventsTest : public ::testing::Test {
protected:
    // The backend's pending events, read back the way the profile loader does.
    void LoadEvents() {
        const auto evs = f.Api().Progress().EventsJson(f.userId);
        const engine::json::Context ctx("evs");
        for (size_t i = 0; i < evs.size(); ++i)
            manager->AddToList(GameEvent::FromJson(evs[i], ctx.Element(i)));
    }

    // Declaration order matters: the fixture is built before the manager is fetched, and `onDone`,
    // declared last, is destroyed before the vector its callback writes to.
    test::ProgressionFixture f;
    GameEventsManager* manager = GameEventsManager::Instance();
    std::vector<std::pair<bool, int32_t>> done;
    engine::Subscription onDone =
        manager->OnEventProcessingDone.Subscribe([this](bool ok, const std::string&, GameEvent& e) {
            done.push_back({ok, e.EventID});
        });
};

TEST_F(GameEventsTest, LevelsBonusAndChestAreConfirmedOneAtATime) {
    auto& progress = f.Api().Progress();
    progress.AddEvent(f.userId, {.id = 1, .type = 10, .level = 5, .vcur = 50});
    // The account's starting wallet, which the rewards are credited to.
    const auto start = progress.Player(f.userId);
    // Event 2 is never confirmed below. It shows that confirming one level event leaves the next
    // one listed and the account at level 5, not 6.
    progress.AddEvent(f.userId, {.id = 2, .type = 10, .level = 6, .vcur = 60});
    progress.AddEvent(f.userId, {.id = 3, .type = 11, .vcur = 100, .rcur = 2, .day = 4});
    progress.AddEvent(f.userId, {.id = 4, .type = 16, .chestId = 2, .chestSlot = 0});
    LoadEvents();
    ASSERT_EQ(manager->GetCount(GameEventType::NewLevel), 2);

    auto first =
        std::static_pointer_cast<GameNewLvlEvent>(manager->Get(GameEventType::NewLevel, 0));
    auto second = manager->Get(GameEventType::NewLevel, 1);
    auto bonus =
        std::static_pointer_cast<GameDailyBonusEvent>(manager->Get(GameEventType::DailyBonus, 0));
    ASSERT_TRUE(first && second && bonus);
    EXPECT_EQ(first->Level, 5);
    EXPECT_EQ(bonus->Day, 4);
    // Doubling must be set before the confirmation: 100 money and 2 gems become 200 and 4, and the
    // request then carries the extra ads parameter checked below.
    bonus->SetDouble(true);

    // Confirming by type needs no event object; the one chest event listed, id 4, is taken.
    manager->Confirm(GameEventType::AddBattleChest);
    manager->Confirm(first);
    manager->Confirm(first);  // twice: confirmed once
    manager->Confirm(bonus);
    ASSERT_TRUE(f.web.Drive([&] { return done.size() == 3; }));
    // The extra second gives a wrongly repeated confirmation time to show up as a fourth call or a
    // fourth entry in `done`.
    f.web.Advance(1.0);

    // Results follow the order of the Confirm calls (chest, level, bonus), not the order of the
    // ids.
    EXPECT_EQ(done, (std::vector<std::pair<bool, int32_t>>{{true, 4}, {true, 1}, {true, 3}}));
    EXPECT_EQ(f.chests, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));  // slot 0 kept
    // The catalogue's chest 2 allows two draws; the reward has them and the
    // catalogue keeps them.
    EXPECT_EQ(f.draws, std::vector<int32_t>{2});
    EXPECT_EQ(Inventory::FindItemByID(ShopManager::Instance()->Chests(), 2)->RollPossibilityCount,
              2);
    EXPECT_EQ(f.levels, std::vector<int32_t>{5});
    EXPECT_EQ(first->NextNewLvlEvent, second);
    // 50 from the level event plus the doubled 100 of the bonus; the backend's wallet must grow by
    // the same 250.
    EXPECT_EQ(f.money, 50 + 200);
    EXPECT_EQ(f.gems, 4);
    const auto calls = f.web.Calls("pl", "cev");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NE(calls[2].target.find("&ads=7"), std::string::npos) << calls[2].target;
    EXPECT_EQ(manager->GetCount(GameEventType::NewLevel), 1);
    EXPECT_EQ(manager->GetCount(GameEventType::DailyBonus), 0);

    const auto player = progress.Player(f.userId);
    EXPECT_EQ(player.money, start.money + 250);
    EXPECT_EQ(player.gems, start.gems + 4);
    EXPECT_EQ(player.level, 5);
    EXPECT_EQ(f.Api().State().ChestInSlot(f.userId, 0)->chestId, 2);
}

TEST_F(GameEventsTest, RefusedAndFailedConfirmationsLetTheQueueGoOn) {
    f.Api().Progress().AddEvent(f.userId, {.id = 7, .type = 11, .vcur = 10});
    LoadEvents();
    // The backend was never given an event 99, so it refuses this confirmation, while event 7 is
    // known to it.
    auto unknown = std::make_shared<GameAddBattleChestEvent>(int32_t(f.userId), 99);
    manager->AddToList(unknown);
    manager->AddToList(std::make_shared<GameAddBattleChestEvent>(int32_t(f.userId), 99));
    EXPECT_EQ(manager->GetCount(GameEventType::AddBattleChest), 1);  // same id once

    auto dropped = std::make_shared<GameNewLvlEvent>(int32_t(f.userId), 5, 3);
    // One more fault than ERROR_ATTEMPT, so the first request and its retries all get an empty
    // body and event 5 ends as failed.
    f.Api().Faults().Add("pl", "cev", backend::WebFault::EmptyBody(), Ajax::ERROR_ATTEMPT + 1);
    manager->Confirm(dropped);
    manager->Confirm(unknown);
    // Picks up the listed event 7. Event 99 is already being confirmed and must not be reported a
    // second time.
    manager->ConfirmAll();
    ASSERT_TRUE(f.web.Drive([&] { return done.size() == 3; }));

    EXPECT_EQ(done, (std::vector<std::pair<bool, int32_t>>{{false, 5}, {false, 99}, {true, 7}}));
    EXPECT_TRUE(f.levels.empty());
    // Only event 7 pays out; the two failed events change neither level, money nor chests.
    EXPECT_EQ(f.money, 10);
    EXPECT_TRUE(f.chests.empty());
}

TEST_F(GameEventsTest, EventRecordsAreReadLeniently) {
    const engine::json::Context ctx("evs");
    // Numbers may arrive as text, and `d` is itself JSON text inside a string, here holding a
    // level that is text as well.
    const auto level = GameEvent::FromJson(
        nlohmann::json::parse(R"({"i":"12","et":"10","uid":3,"d":"{\"lvl\":\"7\"}"})"), ctx);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->EventID, 12);
    EXPECT_EQ(std::static_pointer_cast<GameNewLvlEvent>(level)->Level, 7);
    // A level event whose `d` is an object instead of a string still parses, but its level stays
    // 0.
    const auto noData =
        GameEvent::FromJson(nlohmann::json::parse(R"({"i":1,"et":10,"d":{"lvl":3}})"), ctx);
    EXPECT_EQ(std::static_pointer_cast<GameNewLvlEvent>(noData)->Level, 0);
    // A type with no event class, here 12, gives null rather than an error.
    EXPECT_EQ(GameEvent::FromJson(nlohmann::json::parse(R"({"i":1,"et":12})"), ctx), nullptr);
    const auto bonus = std::static_pointer_cast<GameDailyBonusEvent>(
        GameEvent::FromJson(nlohmann::json::parse(R"({"i":1,"et":11})"), ctx));
    EXPECT_TRUE(bonus->EventItems().empty());
    // Leniency ends at a reward amount that is not a number: this throws instead of counting as 0.
    EXPECT_THROW(
        GameEvent::FromJson(nlohmann::json::parse(R"({"i":1,"et":11,"d":{"vcur":"x"}})"), ctx),
        engine::json::Error);
}

TEST_F(GameEventsTest, DisposeEmptiesEveryList) {
    f.Api().Progress().AddEvent(f.userId, {.id = 1, .type = 10, .level = 2});
    f.Api().Progress().AddEvent(f.userId, {.id = 2, .type = 16, .chestId = 1});
    LoadEvents();
    manager->Dispose();
    EXPECT_EQ(manager->GetCount(GameEventType::NewLevel), 0);
    EXPECT_EQ(manager->GetCount(GameEventType::AddBattleChest), 0);
    EXPECT_TRUE(manager->Pending().empty());
}

}  // namespace
