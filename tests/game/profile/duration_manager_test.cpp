/*
 * Checks the registry that counts down timed items once a second and announces when they run out.
 * Tests register owners with DurationManager::Add, start the ticker with a zero-length step and
 * move a manual clock on through RunSeconds. The fixture turns OnTick and OnEnd into short strings
 * in one vector, so a single comparison covers the order of events as well as the values. Two
 * tests work on Duration alone, without the registry.
 */
#include "game/profile/duration_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/profile/weapon.h"
#include "tests/support/fresh_engine.h"

namespace {

// A timed owner with a chosen class identity.
class Timed : public IItemWithDuration {
public:
    // A negative number of seconds leaves the owner without a Duration, while 0 gives it one that
    // has already run out. Add has to ignore both, but for different reasons.
    Timed(int32_t id, int32_t hash, int64_t seconds) : id_(id), hash_(hash) {
        if (seconds >= 0)
            duration_ = std::make_shared<Duration>(seconds);
    }
    std::shared_ptr<Duration> GetDuration() const override { return duration_; }
    void SetDuration(std::shared_ptr<Duration> d) override { duration_ = std::move(d); }
    int32_t ItemID() const override { return id_; }
    // Returned as given, so a test can make two different ids collide on one hash.
    int32_t ItemIDHashCode() const override { return hash_; }
    std::string ToString() const override { return "[Timed] " + std::to_string(id_); }

private:
    int32_t id_;
    int32_t hash_;
    std::shared_ptr<Duration> duration_;
};
// Behaves just like Timed; the different dynamic type is the point, since the registry compares
// classes before identities.
class OtherTimed final : public Timed {
    using Timed::Timed;
};

std::shared_ptr<Weapon> TimedWeapon(int32_t id, int64_t seconds) {
    GameLogic::JSON::JSON_Weapon record;
    record.w_id = id;
    auto weapon = std::make_shared<Weapon>(record);
    weapon->SetDuration(std::make_shared<Duration>(seconds));
    return weapon;
}

class DurationManagerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    // The runtime keeps a pointer to the clock, so the clock is declared first and outlives it.
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    DurationManagerTest() {
        ticks_ = DurationManager::OnTick.Subscribe([this](const DurationManager::Owner& o) {
            // The value -99 marks an owner whose duration is gone when the tick arrives, so the
            // handler does not dereference null.
            events.push_back("tick " + std::to_string(o->ItemID()) + "=" +
                             std::to_string(o->GetDuration() ? o->GetDuration()->TotalSec() : -99));
        });
        ends_ = DurationManager::OnEnd.Subscribe([this](const DurationManager::Owner& o) {
            events.push_back("end " + std::to_string(o->ItemID()));
        });
    }
    // Steps whole seconds in frames of 0.25 s.
    void RunSeconds(int n) {
        // Four frames of 0.25 make a second without rounding error, because 0.25 is exact in
        // binary. The ticks therefore fall on whole seconds.
        for (int i = 0; i < n * 4; ++i)
            runtime.Step(0.25);
    }
    std::vector<std::string> events;
    // Declared after events, so the subscriptions are destroyed before the vector their handlers
    // write to.
    engine::Subscription ticks_, ends_;
};

// Ends are raised after the whole round of ticks: owner 1 reaches 0 in the first second, yet "tick
// 2=1" still comes before "end 1".
TEST_F(DurationManagerTest, OwnersTickOnceASecondAndEndAfterTheirLastTick) {
    auto a = std::make_shared<Timed>(1, 1, 1);
    auto b = std::make_shared<Timed>(2, 2, 2);
    DurationManager::Add(a);
    DurationManager::Add(b);
    runtime.Step(0.0);  // the ticker starts
    RunSeconds(1);
    EXPECT_EQ(events, (std::vector<std::string>{"tick 1=0", "tick 2=1", "end 1"}));
    events.clear();
    RunSeconds(1);
    EXPECT_EQ(events, (std::vector<std::string>{"tick 2=0", "end 2"}));
    EXPECT_EQ(DurationManager::Instance()->Count(), 0u);
    events.clear();
    RunSeconds(2);
    EXPECT_TRUE(events.empty());  // one end per registration
}

// Of the seven calls to Add three register something: the first Timed, the OtherTimed and the
// first weapon.
TEST_F(DurationManagerTest, IdentityBlocksOnlyTheSameClass) {
    DurationManager::Add(std::make_shared<Timed>(5, 77, 10));
    DurationManager::Add(std::make_shared<Timed>(6, 77, 10));  // same class, same hash: refused
    DurationManager::Add(std::make_shared<OtherTimed>(5, 77, 10));  // another class: kept
    DurationManager::Add(TimedWeapon(5, 10));                       // weapons go by id
    DurationManager::Add(TimedWeapon(5, 20));                       // refused
    DurationManager::Add(std::make_shared<Timed>(8, 8, 0));         // nothing left: ignored
    DurationManager::Add(std::make_shared<Timed>(9, 9, -1));        // untimed: ignored
    ASSERT_EQ(DurationManager::Instance()->Count(), 3u);
    // The weapon asked about is a new object with another duration, so a match shows that the
    // lookup goes by id and not by pointer.
    EXPECT_TRUE(DurationManager::IsCountainObject<Weapon>(*TimedWeapon(5, 1)));
    EXPECT_FALSE(DurationManager::IsCountainObject<Weapon>(*TimedWeapon(6, 1)));
    runtime.Step(0.0);
    // Twelve seconds outlast the ten-second owners, so a wrongly kept owner 8 would have had time
    // to raise its end.
    RunSeconds(12);
    EXPECT_EQ(std::count(events.begin(), events.end(), "end 8"), 0);
}

TEST_F(DurationManagerTest, AStoppedOwnerEndsAtTheNextTickAndARemovedOneNever) {
    auto stopped = std::make_shared<Timed>(1, 1, 100);
    auto removed = std::make_shared<Timed>(2, 2, 100);
    DurationManager::Add(stopped);
    DurationManager::Add(removed);
    stopped->GetDuration()->Stop();
    // Removal goes by the owner's address and reports whether something was taken out, hence false
    // the second time. Were owner 2 still registered, "tick 2=99" would show up in the exact list
    // below.
    EXPECT_TRUE(DurationManager::Remove(removed.get()));
    EXPECT_FALSE(DurationManager::Remove(removed.get()));
    runtime.Step(0.0);
    RunSeconds(1);
    // Stopped a second ago: the last tick shows a second past the end.
    EXPECT_EQ(events, (std::vector<std::string>{"tick 1=-1", "end 1"}));
}

// The second Add brings the same object, so the count stays at 1. After three seconds 50 - 3 = 47
// are left; under the first duration of 2 the owner would have ended already.
TEST_F(DurationManagerTest, ANewDurationRetimesTheOneRegisteredOwner) {
    auto owner = std::make_shared<Timed>(1, 1, 2);
    DurationManager::Add(owner);
    owner->SetDuration(std::make_shared<Duration>(50));
    DurationManager::Add(owner);
    EXPECT_EQ(DurationManager::Instance()->Count(), 1u);
    runtime.Step(0.0);
    RunSeconds(3);
    EXPECT_EQ(events.back(), "tick 1=47");
}

// Time left is worked out from a fixed end point, not by subtracting at each reading. After 1.9 +
// 1.9 = 3.8 s three whole seconds are gone and 7 remain; dropping the fraction at the first
// reading would leave 8. The readings keep clear of whole seconds, so rounding in the 0.1 steps
// cannot change them.
TEST_F(DurationManagerTest, SecondsLeftFollowTheEndPointHoweverOftenTheyAreRead) {
    // Frames are capped in length, so long spans go in tenths.
    auto pass = [this](int tenths) {
        for (int i = 0; i < tenths; ++i)
            runtime.Step(0.1);
    };
    runtime.Step(0.0);
    Duration d(10);
    pass(19);
    d.Calc();
    EXPECT_EQ(d.TotalSec(), 9);  // 1.9 s lowers the count by one
    for (int i = 0; i < 5; ++i)
        d.Calc();
    EXPECT_EQ(d.TotalSec(), 9);  // reading again counts nothing twice
    pass(19);
    d.Calc();
    EXPECT_EQ(d.TotalSec(), 7);  // the fraction is not lost
    pass(70);
    d.Calc();
    EXPECT_TRUE(d.IsFinished());
}

// The bad owner is registered first, so its error cuts the round short before owner 2 gets its
// turn. Owner 2 loses no time by that: its first visible tick shows 5 - 2 = 3.
TEST_F(DurationManagerTest, AnOwnerThatLostItsDurationIsDroppedWithAnErrorLine) {
    auto lost = std::make_shared<Timed>(1, 1, 5);
    auto other = std::make_shared<Timed>(2, 2, 5);
    DurationManager::Add(lost);
    DurationManager::Add(other);
    lost->SetDuration(nullptr);
    runtime.Step(0.0);
    RunSeconds(1);
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error, "[DurationManager.Calc()] Item`s duration is null."));
    EXPECT_TRUE(events.empty());  // the tick ended there
    RunSeconds(1);
    EXPECT_EQ(events, (std::vector<std::string>{"tick 2=3"}));
    EXPECT_EQ(DurationManager::Instance()->Count(), 1u);
}

// The owner had one second to live, so the two seconds run here would show both a tick and an end
// if it were still registered.
TEST_F(DurationManagerTest, CleanForgetsEveryOwnerWithoutEvents) {
    DurationManager::Add(std::make_shared<Timed>(1, 1, 1));
    DurationManager::Instance()->Clean();
    runtime.Step(0.0);
    RunSeconds(2);
    EXPECT_TRUE(events.empty());
}

// The hash folds the 64-bit end stamp by xor of its halves: high 5 and low 7 give 2. For the text,
// rfind with position 0 tests for a prefix, which leaves the stamp's own digits out of the
// comparison.
TEST(DurationTest, HashAndTextFollowTheEndStamp) {
    const Duration d(30, (int64_t{5} << 32) | 7);
    EXPECT_EQ(d.GetHashCode(), 5 ^ 7);
    EXPECT_EQ(
        d.ToString().rfind("[Duration] TotalSec=30, IsFinished=False, totalSecUnixTimestamp=", 0),
        0u)
        << d.ToString();
}

}  // namespace
