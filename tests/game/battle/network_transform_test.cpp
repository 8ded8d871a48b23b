/*
 * Checks how a remote player's motion travels from a keyed table to a drawn object. The first
 * tests cover reading and writing one NetworkTransform and blending angles. The playback tests
 * then feed stamped states into a NetworkTransformInterpolation and step it with network times,
 * reading the position it gives to an engine transform. Playback looks some time behind the given
 * network time, 400 ms in these tests, so an expected position is worked out from that earlier
 * moment. The mode and delay sit in static NetworkDev values, which the fixture resets around each
 * test.
 */
#include "game/battle/network_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/battle/network_transform_interpolation.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::realtime::Table;
using engine::realtime::Value;

// Builds a table that the reader accepts when x, y and z are finite floats. Taking Value rather
// than float lets a test put an int or a double in one coordinate. Keys 6 and 7 are left out, so a
// plain table also shows that the reader can do without them.
Table Wire(Value x, Value y, Value z) {
    Table t{{uint8_t{1}, x}, {uint8_t{2}, y}, {uint8_t{3}, z}};
    t.Set(uint8_t{4}, 10.0f);
    t.Set(uint8_t{5}, 350.0f);
    t.Set(uint8_t{8}, int64_t{1234});
    return t;
}

TEST(NetworkTransformTable, ReadsWhatItWritesAndRefusesMistypedOrNonFiniteValues) {
    NetworkTransform sent;
    sent.position = {1.5f, -2.0f, 3.25f};
    sent.speed = {12.0f, 270.0f, 4.0f};
    // The stamp is larger than 32 bits can hold, so cutting it down to an int32 on the way would
    // break the comparison below.
    sent.timeStamp = 987654321012;
    const auto back = NetworkTransform::FromHashtable(sent.ToHashtable(true));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->position, sent.position);
    EXPECT_EQ(back->speed, sent.speed);
    EXPECT_EQ(back->timeStamp, sent.timeStamp);
    // Key 6 is left out when the flag is false, and key 7 is not written even when it is true. The
    // reader still takes key 7 when a table brings it, as the yaw case below shows.
    EXPECT_FALSE(sent.ToHashtable(false).Contains(uint8_t{6}));
    EXPECT_FALSE(sent.ToHashtable(true).Contains(uint8_t{7}));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Table table;
        bool readable;
    };
    // Each spoiled table differs from the readable one in a single key, so a failing case points
    // at one rule.
    Table noStamp = Wire(1.0f, 2.0f, 3.0f);
    noStamp.Remove(uint8_t{8});
    Table intStamp = Wire(1.0f, 2.0f, 3.0f);
    intStamp.Set(uint8_t{8}, int32_t{5});
    Table badYaw = Wire(1.0f, 2.0f, 3.0f);
    // The literal 1.0 is a double, while key 7 is read as a float. An optional key may be absent,
    // but when present with the wrong type it makes the whole table unreadable.
    badYaw.Set(uint8_t{7}, 1.0);
    Table nanAngle = Wire(1.0f, 2.0f, 3.0f);
    nanAngle.Set(uint8_t{4}, nan);
    const Case cases[] = {
        {"plain", Wire(1.0f, 2.0f, 3.0f), true},
        {"x an integer", Wire(int32_t{1}, 2.0f, 3.0f), false},
        {"y NaN", Wire(1.0f, nan, 3.0f), false},
        {"z infinite", Wire(1.0f, 2.0f, inf), false},
        {"x a double", Wire(1.0, 2.0f, 3.0f), false},
        {"no stamp", noStamp, true},
        {"stamp an int32", intStamp, false},
        {"yaw a double", badYaw, false},
        {"pitch NaN", nanAngle, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetworkTransform::FromHashtable(c.table).has_value(), c.readable) << c.what;
    // A missing stamp reads as 0 instead of refusing the table, unlike the int32 stamp above,
    // which is present but mistyped.
    EXPECT_EQ(NetworkTransform::FromHashtable(noStamp)->timeStamp, 0);
    Table yaw = Wire(1.0f, 2.0f, 3.0f);
    yaw.Set(uint8_t{7}, 45.0f);
    EXPECT_EQ(NetworkTransform::FromHashtable(yaw)->rotation, glm::vec3(0, 45.0f, 0));
    // Key 3 is absent here. A coordinate has no default, so both the full reader and the plain
    // vector reader return nothing.
    Table missing{{uint8_t{1}, 1.0f}, {uint8_t{2}, 2.0f}};
    EXPECT_FALSE(NetworkTransform::FromHashtable(missing));
    EXPECT_FALSE(NetworkTransform::HashtableToVector3(missing));
    EXPECT_EQ(*NetworkTransform::HashtableToVector3(
                  NetworkTransform::Vector3ToHashtable({4.0f, 5.0f, 6.0f})),
              glm::vec3(4.0f, 5.0f, 6.0f));
}

TEST(CircularBlend, TakesTheShortWayOverZero) {
    struct Case {
        float start, finish, t, expected;
    };
    // From 350 to 10 the short way is 20 degrees: t 0.25 adds 5 and gives 355, and t 0.75 reaches
    // 365, which wraps to 5. Exactly 360 is left as 360, not turned into 0. Backwards from 10 to
    // 350, t 0.75 gives 10 - 15 = -5, which wraps to 355.
    const Case cases[] = {
        {350, 10, 0.25f, 355}, {350, 10, 0.5f, 360}, {350, 10, 0.75f, 5},
        {10, 350, 0.75f, 355}, {10, 350, 0.25f, 5},  {90, 180, 0.5f, 135},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CircularLerp(c.start, c.finish, c.t), c.expected, 1e-3)
            << c.start << " to " << c.finish << " at " << c.t;
}

// Makes a state on the x axis. The yaw goes into both speed.y and rotation.y, so a test need not
// care which of the two playback reads.
NetworkTransform At(float x, int64_t stamp, float yaw = 0) {
    NetworkTransform t;
    t.position = {x, 0, 0};
    t.speed = {0, yaw, 0};
    t.rotation = {0, yaw, 0};
    t.timeStamp = stamp;
    return t;
}

class PlaybackTest : public ::testing::Test {
protected:
    // StartReceiving has to come before the first Receive, because an interpolation that is not
    // receiving drops its states. The zero DelayValue keeps the expected playback times free of
    // any further shift.
    void SetUp() override {
        NetworkDev::SetRoomDefaults();
        NetworkDev::DelayValue = 0;
        play.StartReceiving(object);
    }
    // Tests change the static interpolation mode, so it is put back here; otherwise the next test
    // to use it would inherit that mode.
    void TearDown() override { NetworkDev::SetRoomDefaults(); }
    // Frames of 20 ms from network time `from` to `to`.
    void Run(int64_t from, int64_t to) {
        // Both ends are included, so a following Run starts 20 ms after the last one ended and no
        // frame is played twice. The 0.02f is the same 20 ms in seconds, which keeps the smoothing
        // in step with the clock.
        for (int64_t now = from; now <= to; now += 20)
            play.Playback(now, 0.02f, object);
    }
    // Arrival ticks grow with each call whatever the state's own stamp is, so a state with an
    // older stamp still counts as arriving later.
    int64_t ticks = 0;
    void Receive(const NetworkTransform& t) { play.ReceiveTransform(t, ticks += 1000000); }

    // Members are built in the order they are declared, so the engine exists before the object is
    // created in it, and it is destroyed last.
    test::FreshEngine fresh;
    engine::Transform& object = *engine::GameObject::Create("Remote")->transform();
    NetworkTransformInterpolation play;
};

TEST_F(PlaybackTest, TheDefaultModeDrawsThePlayer400MsBackAndCapsItsExtrapolation) {
    // 10 units a second along x, one state every 100 ms.
    for (int64_t ms = 0; ms <= 1000; ms += 100)
        Receive(At(ms / 100.0f, ms));
    // 400 ms behind 1000 the player is near x 6, a little behind for the smoothing.
    Run(700, 1000);
    // At network time 1000 playback stands at 600, where x is 6. Smoothing keeps the drawn player
    // short of that, hence the strict upper bound on the next line.
    EXPECT_NEAR(object.position().x, 6.0f, 1.0f);
    EXPECT_LT(object.position().x, 6.0f);
    // Messages stop at 1000: playback reaches it at 1400 and goes on in the
    // last direction for less than 400 ms more, then the player stands.
    Run(1020, 1400);
    const float reached = object.position().x;
    // These frames play 1020 to 1380, up to 380 ms past the newest state, so the player should
    // still be moving.
    Run(1420, 1780);
    const float moving = object.position().x;
    EXPECT_GT(moving, reached + 0.2f);
    Run(1800, 1800);
    const float stopped = object.position().x;
    // Playback is now at 1400. Going on at 10 units a second for the full 400 ms would give 10 + 4
    // = 14, so the player has to stop short of that.
    EXPECT_LT(stopped, 14.0f);
    Run(1820, 3000);
    // The comparison is exact on purpose: once extrapolation has ended, even a small drift per
    // frame would be a failure.
    EXPECT_EQ(object.position().x, stopped);
}

TEST_F(PlaybackTest, EachModeHoldsSnapsOrExtrapolatesPastTheNewestState) {
    struct Case {
        InterpolationMode mode;
        float expected;  // x after a long run past the newest state at x = 2
    };
    // The player starts at 0; states at x 1 (t 0) and 2 (t 100).
    const Case cases[] = {
        {InterpolationMode::SMOOTH_LINEAR_IN, 0.0f}, {InterpolationMode::SMOOTH_LINEAR_IN_EX, 0.0f},
        {InterpolationMode::BEZIER_LINEAR_IN, 0.0f}, {InterpolationMode::BEZIER_CUBIC_IN_EX, 0.0f},
        {InterpolationMode::INTERPOLATION, 2.0f},    {InterpolationMode::EXTRAPOLATION, 2.0f},
        {static_cast<InterpolationMode>(9), 2.0f},
    };
    for (const Case& c : cases) {
        // A new interpolation and object for each mode start with no states and at x 0, so a mode
        // that holds is told apart by staying at 0.
        NetworkTransformInterpolation p;
        engine::Transform& o = *engine::GameObject::Create("Other")->transform();
        p.StartReceiving(o);
        p.ReceiveTransform(At(1, 0), 1);
        p.ReceiveTransform(At(2, 100), 2);
        NetworkDev::InterpolationMode = c.mode;
        // Playback runs from 4600 to 5000, far beyond the newest stamp of 100 and beyond any
        // extrapolation.
        for (int64_t now = 5000; now <= 5400; now += 20)
            p.Playback(now, 0.02f, o);
        EXPECT_FLOAT_EQ(o.position().x, c.expected) << static_cast<int>(c.mode);
    }
    // Inside the bracket every mode but extrapolation lands between the states.
    for (auto mode : {InterpolationMode::BEZIER_LINEAR_IN, InterpolationMode::INTERPOLATION,
                      InterpolationMode::BEZIER_CUBIC_IN_EX}) {
        NetworkTransformInterpolation p;
        engine::Transform& o = *engine::GameObject::Create("Other")->transform();
        p.StartReceiving(o);
        p.ReceiveTransform(At(1, 0), 1);
        p.ReceiveTransform(At(2, 100), 2);
        NetworkDev::InterpolationMode = mode;
        p.Playback(450, 0.02f, o);  // playback time 50
        // Time 50 lies halfway between stamps 0 and 100, so x is 1 + 0.5 * (2 - 1) = 1.5.
        EXPECT_NEAR(o.position().x, 1.5f, 1e-4) << static_cast<int>(mode);
    }
}

TEST_F(PlaybackTest, AStandingPlayerOrAStateWithoutStampIsNotExtrapolated) {
    Receive(At(3, 0));
    Receive(At(3, 100));
    // Playback covers 200 to 300, past the newest stamp of 100. Two states at the same x give no
    // direction to go on in, so the player stays at 3.
    Run(600, 700);
    EXPECT_FLOAT_EQ(object.position().x, 3.0f);

    NetworkTransformInterpolation p;
    engine::Transform& o = *engine::GameObject::Create("Other")->transform();
    o.SetPosition({7, 0, 0});
    p.StartReceiving(o);
    // The single state has stamp 0, the value the reader gives a table without a stamp. The object
    // must keep its own x 7 and not be pulled to the state's x 1.
    p.ReceiveTransform(At(1, 0), 1);
    for (int64_t now = 1000; now <= 3000; now += 20)
        p.Playback(now, 0.02f, o);
    EXPECT_FLOAT_EQ(o.position().x, 7.0f);
}

TEST_F(PlaybackTest, YawTurnsThroughZeroAndJumpsGiveNoSpeed) {
    Receive(At(0, 0, 350));
    Receive(At(0, 100, 10));
    NetworkDev::InterpolationMode = InterpolationMode::BEZIER_LINEAR_IN;
    play.Playback(450, 0.02f, object);  // halfway
    // Adding 360 before fmod brings a small negative angle into 0 to 360. The turn from 350 to 10
    // passes 0 halfway, so a value just on either side is right, while a plain average would give
    // 180.
    const float yaw = std::fmod(object.localEulerAngles().y + 360.0f, 360.0f);
    EXPECT_TRUE(yaw < 1.0f || yaw > 359.0f) << yaw;

    // The new state is 20 units away after only 100 ms. Halfway there the object moves 10 units in
    // one frame, and such a jump must not be reported as running speed.
    Receive(At(20, 200));
    play.Playback(550, 0.02f, object);  // halfway to x 20: a jump of 10
    EXPECT_EQ(play.InterpolatedSpeed(), glm::vec3(0));
}

TEST_F(PlaybackTest, ReceivedStatesAreKeptInStampOrderAndOnlyTheNewest20Stay) {
    // Stamps arrive out of order and 200 comes twice. The repeat is not stored, which leaves four
    // states: 300, 200, 100 and 0, with the newest at index 0.
    for (int64_t ms : {300, 100, 200, 200, 0})
        Receive(At(ms / 100.0f, ms));
    ASSERT_EQ(play.StatesCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(play.State(i).timeStamp, 300 - 100 * i);
    // This adds 26 states, 400 to 2900, to the four held. Of those 30 the oldest ten fall out, so
    // the last index holds 2900 - 19 * 100 = 1000.
    for (int64_t ms = 400; ms < 3000; ms += 100)
        Receive(At(ms / 100.0f, ms));
    ASSERT_EQ(play.StatesCount(), 20);
    EXPECT_EQ(play.State(0).timeStamp, 2900);
    EXPECT_EQ(play.State(19).timeStamp, 1000);
    Receive(At(0, 50));  // older than all 20
    EXPECT_EQ(play.State(19).timeStamp, 1000);

    play.StopReceiving();
    // Stamp 4000 would become the newest state if it were taken. After StopReceiving the call
    // returns 0 and leaves the list unchanged, but the states already held can still be read.
    EXPECT_EQ(play.ReceiveTransform(At(40, 4000), ticks + 10), 0);
    EXPECT_EQ(play.State(0).timeStamp, 2900);
}

TEST_F(PlaybackTest, ReorderedAndLostTransformsStillPlayForward) {
    // A straight walk sent every 100 ms, 20 % lost and the rest shuffled
    // within three sends.
    std::mt19937 random(7);
    std::vector<NetworkTransform> sent;
    for (int64_t ms = 0; ms <= 6000; ms += 100)
        sent.push_back(At(ms / 100.0f, ms));
    std::vector<NetworkTransform> wire;
    for (const auto& t : sent)
        if (random() % 5 != 0)
            wire.push_back(t);
    // Only full groups of three are shuffled; the condition i + 2 < size leaves a remainder of one
    // or two in order, so the iterator never passes the end.
    for (size_t i = 0; i + 2 < wire.size(); i += 3)
        std::shuffle(wire.begin() + i, wire.begin() + i + 3, random);
    size_t next = 0;
    float last = object.position().x;
    for (int64_t now = 0; now <= 6400; now += 20) {
        // Delivery stops at the first transform that is not yet due, 60 ms after its stamp. An
        // older one shuffled behind a newer one therefore waits for it and arrives late, which is
        // the disorder wanted here.
        while (next < wire.size() && wire[next].timeStamp + 60 <= now)
            Receive(wire[next++]);
        play.Playback(now, 0.02f, object);
        EXPECT_GE(object.position().x, last - 1e-4f) << "at " << now;
        last = object.position().x;
    }
    // At 6400 playback stands at 6000, where the full walk would be at x 60. The lower bound
    // leaves room for smoothing and for lost states near the end.
    EXPECT_GT(last, 55.0f);
}

TEST_F(PlaybackTest, AnimationEntriesAndThePlaybackDelayFollowTheClock) {
    EXPECT_EQ(play.AnimationStateAt(0), nullptr);
    play.ReceiveAnimationState(2, 100);
    play.ReceiveAnimationState(7, 300);
    EXPECT_EQ(play.AnimationStateAt(50)->State, 2);  // all later: the oldest
    // The entry in force is the latest one whose stamp is not after the asked time: at 299 that is
    // still the entry of 100, and at exactly 300 the newer one takes over.
    EXPECT_EQ(play.AnimationStateAt(299)->State, 2);
    EXPECT_EQ(play.AnimationStateAt(300)->State, 7);
    play.ReceiveAnimationKey(4, 10);
    EXPECT_EQ(play.AnimationKeyAt(5)->Key, 4);

    // Pairs of ping and resulting playback delay, chosen next to the steps: 49 still gives 50 ms
    // while 50 gives 100, and 599 gives 600 while 600 gives 1000.
    const std::pair<int32_t, int64_t> ladder[] = {{0, 50},    {49, 50},   {50, 100},  {199, 200},
                                                  {200, 400}, {599, 600}, {600, 1000}};
    for (auto [ping, back] : ladder) {
        play.UpdateValues(ping);
        EXPECT_EQ(play.interpolationBackTime, back) << ping;
    }
}

}  // namespace
