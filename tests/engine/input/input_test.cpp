/*
 * Checks how injected keys, touches and axes turn into the state that game code polls. Injection
 * just queues an event; the state changes when the input-sample phase of the frame hooks runs,
 * which the tests trigger directly without a full runtime. Down, up and touch phases therefore
 * describe one sampled frame, while held keys and axis values last across frames. Resetting the
 * axes acts at once, and resetting the engine's statics clears both the sampled state and the
 * queue.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include "engine/core/frame_hooks.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::Input;
using engine::KeyCode;
using engine::TouchPhase;

class InputTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;

    // One frame as far as input is concerned.
    static void Frame() { engine::FrameHooks::Run(engine::FramePhase::InputSample); }

    // The three answers about one key, compared as a whole so that a wrong flag cannot hide behind
    // a right one. The order is held, down, up, as in the rows such as {true, true, false}.
    struct Seen {
        bool held, down, up;
        bool operator==(const Seen&) const = default;
    };
    static Seen Of(KeyCode code) {
        return {Input::GetKey(code), Input::GetKeyDown(code), Input::GetKeyUp(code)};
    }
};

TEST_F(InputTest, AKeyPressIsDownForExactlyOneFrame) {
    Input::InjectKeyDown(KeyCode::Escape);
    // The event is still queued, so polling between injection and sample shows the old state.
    EXPECT_EQ(Of(KeyCode::Escape), (Seen{false, false, false})) << "before the sample";
    Frame();
    EXPECT_EQ(Of(KeyCode::Escape), (Seen{true, true, false}));
    EXPECT_TRUE(Input::anyKeyDown());
    Frame();
    EXPECT_EQ(Of(KeyCode::Escape), (Seen{true, false, false}));
    EXPECT_TRUE(Input::anyKey());
    EXPECT_FALSE(Input::anyKeyDown());
    Input::InjectKeyUp(KeyCode::Escape);
    Frame();
    // In the frame of the release the key already counts as not held; the up flag lasts for this
    // one sample.
    EXPECT_EQ(Of(KeyCode::Escape), (Seen{false, false, true}));
    Frame();
    EXPECT_EQ(Of(KeyCode::Escape), (Seen{false, false, false}));
    EXPECT_FALSE(Input::anyKey());
}

TEST_F(InputTest, ATapWithinOneFrameIsBothDownAndUpInThatFrame) {
    Input::InjectKeyDown(KeyCode::RightArrow);
    Input::InjectKeyUp(KeyCode::RightArrow);
    Input::InjectKeyDown(KeyCode::Keypad6);
    Input::InjectKeyDown(KeyCode::Keypad6);  // a repeat while held is no new press
    Frame();
    // Press and release fell into the same sample: the key ends up not held, yet both edges are
    // reported, so a fast tap is not lost.
    EXPECT_EQ(Of(KeyCode::RightArrow), (Seen{false, true, true}));
    EXPECT_EQ(Of(KeyCode::Keypad6), (Seen{true, true, false}));
    EXPECT_EQ(Of(KeyCode::P), (Seen{false, false, false}));
    Input::InjectKeyUp(KeyCode::P);  // never held: no release
    Frame();
    EXPECT_EQ(Of(KeyCode::P), (Seen{false, false, false}));
    EXPECT_EQ(Of(KeyCode::Keypad6), (Seen{true, false, false}));
}

TEST_F(InputTest, MouseButtonsAreTheMouseKeyCodes) {
    Input::InjectKeyDown(KeyCode::Mouse1);
    Input::InjectMousePosition({12.0f, 34.0f});
    Frame();
    // The button number is the offset from Mouse0, so Mouse1 answers as button 1.
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // A number with no button behind it reads as not pressed rather than failing.
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(12.0f, 34.0f));
    EXPECT_EQ(static_cast<int>(KeyCode::Mouse0), 323);
}

TEST_F(InputTest, KeyCodesKeepTheBindingNumbersAndNames) {
    struct Case {
        KeyCode code;
        int number;
        const char* name;
    };
    // Pins the numeric value and the printed name of each listed key, because renumbering the enum
    // would break bindings stored as numbers. The last row has no enumerator: its name falls back
    // to the number itself, "400".
    const Case cases[] = {
        {KeyCode::W, 119, "W"},
        {KeyCode::S, 115, "S"},
        {KeyCode::Space, 32, "Space"},
        {KeyCode::LeftControl, 306, "LeftControl"},
        {KeyCode::PageUp, 280, "PageUp"},
        {KeyCode::PageDown, 281, "PageDown"},
        {KeyCode::Alpha1, 49, "Alpha1"},
        {KeyCode::Alpha9, 57, "Alpha9"},
        {KeyCode::Return, 13, "Return"},
        {KeyCode::F, 102, "F"},
        {KeyCode::Y, 121, "Y"},
        {KeyCode::Mouse0, 323, "Mouse0"},
        {KeyCode::Mouse2, 325, "Mouse2"},
        {KeyCode::Keypad6, 262, "Keypad6"},
        {KeyCode::F12, 293, "F12"},
        {KeyCode::LeftShift, 304, "LeftShift"},
        {KeyCode::RightArrow, 275, "RightArrow"},
        {static_cast<KeyCode>(400), 400, "400"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.code), c.number) << c.name;
        EXPECT_EQ(engine::KeyCodeName(c.code), c.name);
    }
}

TEST_F(InputTest, ATouchBeginsMovesStandsStillAndEnds) {
    Input::InjectTouch(7, TouchPhase::Began, {100.0f, 200.0f});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // A new touch has no earlier position to measure from, so its delta is zero.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(0.0f));

    // Two moves before one sample merge: the last position wins and the delta spans both, from
    // (100, 200) to (120, 190), which is (20, -10).
    Input::InjectTouch(7, TouchPhase::Moved, {110.0f, 195.0f});
    Input::InjectTouch(7, TouchPhase::Moved, {120.0f, 190.0f});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(120.0f, 190.0f));
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(20.0f, -10.0f));

    // With no event for the finger, the sample itself turns the phase to Stationary and clears the
    // delta.
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(0.0f));

    Input::InjectTouch(7, TouchPhase::Ended, {121.0f, 190.0f});
    Frame();
    // An ended touch stays in the list for the frame that reports its end, with its last step of
    // 121 - 120 = 1 in x, and is gone one sample later.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(1.0f, 0.0f));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, FingersKeepTheirOrderAndAQuickTapIsSeenOnce) {
    Input::InjectTouch(1, TouchPhase::Began, {1.0f, 1.0f});
    Input::InjectTouch(2, TouchPhase::Began, {2.0f, 2.0f});
    Frame();
    // Finger 3 begins and moves, finger 1 is cancelled, and finger 9 begins and ends, all before
    // one sample.
    Input::InjectTouch(3, TouchPhase::Began, {3.0f, 3.0f});
    Input::InjectTouch(3, TouchPhase::Moved, {4.0f, 3.0f});
    Input::InjectTouch(1, TouchPhase::Canceled, {1.0f, 1.0f});
    Input::InjectTouch(9, TouchPhase::Began, {9.0f, 9.0f});
    Input::InjectTouch(9, TouchPhase::Ended, {9.0f, 9.0f});
    Frame();
    auto touches = Input::touches();
    // The order is that in which the fingers first touched, 1, 2, 3, 9, whatever the order of the
    // later events. Finger 2 had no event and is Stationary.
    ASSERT_EQ(touches.size(), 4u);
    EXPECT_EQ(touches[0].fingerId, 1);
    EXPECT_EQ(touches[0].phase, TouchPhase::Canceled);
    EXPECT_EQ(touches[1].phase, TouchPhase::Stationary);
    EXPECT_EQ(touches[2].fingerId, 3);
    EXPECT_EQ(touches[2].phase, TouchPhase::Began) << "a move in its first frame stays a begin";
    EXPECT_EQ(touches[2].position, glm::vec2(4.0f, 3.0f));
    EXPECT_EQ(touches[3].fingerId, 9);
    EXPECT_EQ(touches[3].phase, TouchPhase::Ended);
    Frame();
    // The cancelled finger 1 and the ended finger 9 drop out, and 2 and 3 move up to indices 0 and
    // 1. An index is thus no lasting identity; fingerId is.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 3);
}

TEST_F(InputTest, AxesHoldTheirValueUntilReset) {
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    Input::InjectAxis("Mouse X", 0.5f);
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.5f);
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.5f);
    // Takes effect without a sample, unlike the injection above.
    Input::ResetInputAxes();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputTest, ResettingStaticsDropsHeldKeysAndPendingEvents) {
    Input::InjectKeyDown(KeyCode::W);
    Frame();
    // W is already sampled as held and A is still queued, so the reset has to clear both kinds of
    // state.
    Input::InjectKeyDown(KeyCode::A);
    engine::Statics::ResetAll();
    Frame();
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    // The reset also covers the frame hooks, so this checks that input still reaches the sample
    // afterwards.
    Input::InjectKeyDown(KeyCode::A);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A)) << "the sample hook is added again";
}

}  // namespace
