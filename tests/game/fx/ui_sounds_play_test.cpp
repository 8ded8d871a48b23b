// A menu button's UI sound plays through the sound player on the window
// manager's audio source, from the game's clip records.

#include <gtest/gtest.h>

#include "engine/audio/audio_record.h"
#include "engine/audio/audio_source.h"
#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_test_driver.h"
#include "game/fx/sound_manager.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/small_menu.h"

namespace {

TEST(UISoundsPlayTest, ATapSoundsOnTheMenusSourceOnceThePlayerLives) {
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::SmallMenu menu{runtime};
    engine::ui::UITestDriver driver{&runtime};
    menu.Build({GameUI::WindowType::Home});
    menu.root->AddComponent<engine::AudioSource>();
    menu.RunFade();

    auto tapNo = [&] {
        auto* prompt = menu.Popups()->ShowPopup<GameUI::PromptPopup>(PopupType::PromptPopup);
        runtime.RunFrames(30);
        driver.Tap(prompt->_noBtn->gameObject());
    };
    tapNo();  // no sound player yet: nothing sounds
    EXPECT_TRUE(engine::AudioRecord::Entries().empty());

    SoundManager::Instance();
    tapNo();
    ASSERT_EQ(engine::AudioRecord::Entries().size(), 1u);
    EXPECT_EQ(engine::AudioRecord::Entries()[0].clip, "ui_btn_cancel");
    EXPECT_EQ(engine::AudioRecord::Entries()[0].source, "Menu");
}

}  // namespace
