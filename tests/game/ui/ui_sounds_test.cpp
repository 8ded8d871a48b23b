// UI sounds reach the sound player's hook with the window manager's audio
// source, from the buttons that play them; clip lengths come from the clip
// records.

#include "game/ui/ui_sounds.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_test_driver.h"
#include "game/foundation/error_info.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "tests/support/data_folder.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/small_menu.h"

namespace {

using GameUI::WindowType;

// Puts an audio source on the menu root and listens on UISounds::SoundPlayer, so a played sound is
// checked as a source and a clip path.
class UISoundsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::SmallMenu menu{runtime};
    engine::ui::UITestDriver driver{&runtime};
    // Stays subscribed for the whole test. Argument 0 is the audio source and argument 1 the clip
    // path, which is how Last<0>() and Last<1>() are read below.
    test::EventRecorder<engine::AudioSource*, const std::string&> played{UISounds::SoundPlayer};

    void SetUp() override {
        menu.Build({WindowType::Home});
        // Added after Build, which creates the root it sits on. The menu's object owns it, and the
        // fixture only keeps a pointer.
        source = menu.root->AddComponent<engine::AudioSource>();
        menu.RunFade();
    }
    engine::AudioSource* source = nullptr;

    // The check for empty keeps Last<1>() from being asked for a record before a sound has played.
    std::string LastClip() const { return played.empty() ? "" : played.Last<1>(); }
};

TEST_F(UISoundsTest, ButtonTapsPlayTheirClipOnTheWindowManager) {
    auto* prompt = menu.Popups()->ShowPopup<GameUI::PromptPopup>(PopupType::PromptPopup);
    ASSERT_NE(prompt, nullptr);
    runtime.RunFrames(30);
    // Tap returns the object it hit, so the comparison proves that nothing covered the button.
    ASSERT_EQ(driver.Tap(prompt->_noBtn->gameObject()), prompt->_noBtn->gameObject());
    ASSERT_EQ(played.count(), 1u);
    EXPECT_EQ(played.Last<0>(), source);
    EXPECT_EQ(LastClip(), "UI Sounds/ui_btn_cancel");

    prompt = menu.Popups()->ShowPopup<GameUI::PromptPopup>(PopupType::PromptPopup);
    runtime.RunFrames(30);
    driver.Tap(prompt->_yesBtn->gameObject());
    EXPECT_EQ(LastClip(), "UI Sounds/ui_btn_secondary");
}

TEST_F(UISoundsTest, ErrorPopupPlaysEachTimeItIsShown) {
    menu.Popups()->ShowErrorPopup(ErrorInfo::CODE::SERVER_DISCONNECTED);
    ASSERT_EQ(played.count(), 1u);
    EXPECT_EQ(LastClip(), "UI Sounds/ui_popup_error");

    // Covered by a second error and shown again when that one closes.
    GameUI::GameErrorPopup* top =
        menu.Popups()->ShowErrorPopup(ErrorInfo::CODE::SERVER_DISCONNECTED);
    EXPECT_EQ(played.count(), 2u);
    menu.Popups()->DestroyPopup(top);
    EXPECT_EQ(played.count(), 3u);
    EXPECT_EQ(LastClip(), "UI Sounds/ui_popup_error");
}

TEST_F(UISoundsTest, NothingPlaysWithoutWindowManagerOrItsAudioSource) {
    // Two cases in turn: first the manager exists but has no audio source, then the whole menu is
    // gone. Both calls must return quietly.
    engine::DestroyImmediate(source);
    UISounds::PlaySoundByEvent(UIEventTypes::BtnPlay);
    engine::DestroyImmediate(menu.root);
    UISounds::PlaySoundByEvent(UIEventTypes::BtnPlay);
    EXPECT_TRUE(played.empty());

    // A new manager; a player that left leaves nothing subscribed.
    test::SmallMenu again{runtime};
    again.Build({WindowType::Home});
    auto* next = again.root->AddComponent<engine::AudioSource>();
    {
        // The subscription ends with this block. If it outlived the block, the next sound would
        // run FAIL.
        engine::Subscription gone = UISounds::SoundPlayer.Subscribe(
            [](engine::AudioSource*, const std::string&) { FAIL() << "unsubscribed"; });
    }
    UISounds::PlaySoundByEvent(UIEventTypes::BtnPlay);
    ASSERT_EQ(played.count(), 1u);
    // The source comes from the current manager, not from one remembered from the destroyed menu.
    EXPECT_EQ(played.Last<0>(), next);
    EXPECT_EQ(LastClip(), "UI Sounds/ui_btn_play");
}

TEST(UISoundDurationTest, EveryEventHasAClipInTheGamesData) {
    test::FreshEngine fresh;
    // Walks the values from 0 to UseEquip inclusive, so an event numbered after UseEquip would not
    // be covered until this bound is moved. The streamed number tells which event failed.
    for (int32_t type = 0; type <= static_cast<int32_t>(UIEventTypes::UseEquip); ++type)
        EXPECT_GT(UISounds::GetUISoundDuration(static_cast<UIEventTypes>(type)), 0.0f) << type;
}

TEST(UISoundDurationTest, LengthOfTheClipRecordOrZero) {
    test::FreshEngine fresh;
    test::DataFolder data;
    data.Write("Sounds/UI Sounds/_assets.json",
               R"({"audio": {"ui_btn_cancel": {"length": 0.35}, "ui_message": {"length": 1.5}}})");
    // Makes the engine read the records again after the file was written.
    engine::Resources::Refresh();
    EXPECT_FLOAT_EQ(UISounds::GetUISoundDuration(UIEventTypes::BtnCancel), 0.35f);
    EXPECT_FLOAT_EQ(UISounds::GetUISoundDuration(UIEventTypes::Message), 1.5f);
    // The file written above has no record for this clip, and the answer is zero, not an error.
    EXPECT_FLOAT_EQ(UISounds::GetUISoundDuration(UIEventTypes::UseEquip), 0.0f);
    EXPECT_EQ(UISounds::GetSoundByType(UIEventTypes::BntMoney_second), "UI Sounds/ui_btn_money_v2");
    // A value with no clip name leaves just the folder prefix.
    EXPECT_EQ(UISounds::GetSoundByType(static_cast<UIEventTypes>(40)), "UI Sounds/");
}

}  // namespace
