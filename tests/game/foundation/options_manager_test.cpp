/*
 * Exercises the static options store: defaults, persistence, parsing of stored text, rounding of
 * the resolution factor, change events and the media reset. Setters write values that must survive
 * a restart of the engine, and reading an option afterwards brings the stored values back and
 * applies them to the audio and quality settings. Change events carry the field and its old value
 * in a std::any, whose type depends on the field. Each test starts from a fresh engine, so what
 * one test stores does not reach the next.
 */
#include "game/foundation/options_manager.h"

#include <any>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_listener.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "engine/render/quality_settings.h"
#include "engine/render/screen.h"
#include "engine/settings/settings.h"
#include "tests/support/fresh_engine.h"

namespace {

using Field = OptionsManager::OptionFieldType;

class OptionsManagerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    // A new process: unsaved values are lost, stored ones read again.
    void Restart() {
        engine::Settings::Save();
        fresh.Restart();
    }
};

TEST_F(OptionsManagerTest, AnEmptyStoreGivesTheDefaultsAndLeavesTheEngineAlone) {
    // These three values differ from what the option defaults might set, so the checks at the end
    // would notice if merely reading options pushed something into the engine.
    engine::QualitySettings::SetQualityLevel(5);
    engine::QualitySettings::SetVSyncCount(2);
    engine::Application::SetTargetFrameRate(45);
    EXPECT_FALSE(OptionsManager::SoundIsMute());
    EXPECT_FLOAT_EQ(OptionsManager::SoundVolumeMaster(), 0.5f);
    EXPECT_FLOAT_EQ(OptionsManager::SoundVolumeMusic(), 0.0f);
    EXPECT_FLOAT_EQ(OptionsManager::SoundVolumeEffect(), 0.5f);
    EXPECT_FLOAT_EQ(OptionsManager::ResoulutionKoef(), 1.0f);
    EXPECT_TRUE(OptionsManager::EnableAutoshot());
    EXPECT_TRUE(OptionsManager::EnableAutoaim());
    EXPECT_EQ(OptionsManager::WeaponSwitchScheme(), WeaponSwitchScheme::Buttons);
    EXPECT_FLOAT_EQ(OptionsManager::Sensivity(), 0.6f);
    EXPECT_FLOAT_EQ(OptionsManager::MouseSensityX(), 30.0f);
    EXPECT_FALSE(OptionsManager::InvertMouse());
    EXPECT_FALSE(OptionsManager::AllowFrameRate());
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 5);
    EXPECT_EQ(engine::QualitySettings::vSyncCount(), 2);
    EXPECT_EQ(engine::Application::targetFrameRate(), 45);
}

TEST_F(OptionsManagerTest, EveryStoredOptionComesBackInANewProcess) {
    OptionsManager::SetSoundIsMute(true);
    OptionsManager::SetSoundVolumeMaster(0.3f);
    OptionsManager::SetSoundVolumeMusic(0.2f);
    OptionsManager::SetSoundVolumeEffect(0.9f);
    OptionsManager::SetQualityLevelIndex(1);
    OptionsManager::SetResoulutionKoef(0.7f);
    OptionsManager::SetAllowFrameRate(true);
    OptionsManager::SetVSync(true);
    OptionsManager::SetEnableAutoshot(false);
    OptionsManager::SetEnableAutoaim(false);
    OptionsManager::SetWeaponSwitchScheme(WeaponSwitchScheme::Swipe);
    OptionsManager::SetSensivity(1.1f);
    OptionsManager::SetInvertMouse(true);
    OptionsManager::Save();
    // Booleans are stored as the text "True" and the weapon scheme by its name, so renaming an
    // enumerator's text would orphan values already stored.
    EXPECT_EQ(engine::Settings::GetString("smute"), "True");
    EXPECT_EQ(engine::Settings::GetString("cminvert"), "True");
    EXPECT_EQ(engine::Settings::GetString("switchWScheme"), "Swipe");
    Restart();

    // This must come before the first OptionsManager call. The stored level is 1, but the engine
    // keeps its own 3 until the options are read.
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 3) << "a fresh engine";
    EXPECT_TRUE(OptionsManager::SoundIsMute());
    // The engine's audio state is checked after the option was read, because that read is what
    // carries the stored mute over to the listener.
    EXPECT_TRUE(engine::AudioListener::pause());
    EXPECT_FLOAT_EQ(OptionsManager::SoundVolumeMaster(), 0.3f);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.3f);
    EXPECT_FLOAT_EQ(OptionsManager::SoundVolumeMusic(), 0.2f);
    EXPECT_FLOAT_EQ(OptionsManager::SoundVolumeEffect(), 0.9f);
    EXPECT_EQ(OptionsManager::QualityLevelIndex(), 1);
    EXPECT_FLOAT_EQ(OptionsManager::ResoulutionKoef(), 0.7f);
    EXPECT_TRUE(OptionsManager::AllowFrameRate());
    EXPECT_TRUE(OptionsManager::VSync());
    EXPECT_FALSE(OptionsManager::EnableAutoshot());
    EXPECT_FALSE(OptionsManager::EnableAutoaim());
    EXPECT_EQ(OptionsManager::WeaponSwitchScheme(), WeaponSwitchScheme::Swipe);
    EXPECT_FLOAT_EQ(OptionsManager::Sensivity(), 1.1f);
    EXPECT_TRUE(OptionsManager::InvertMouse());
    // The vertical inversion follows the same stored flag; nothing above sets it separately.
    EXPECT_TRUE(OptionsManager::InvertMouseY());
}

TEST_F(OptionsManagerTest, StoredTextsAreReadInAnyCaseAndUnknownFormsKeepTheOption) {
    // The raw values go into the store before any option is read, so the first read has to parse
    // them.
    engine::Settings::SetString("smute", "tRUE");
    engine::Settings::SetString("switchWScheme", "swipe");
    engine::Settings::SetString("cminvert", "yes");
    engine::Settings::SetInt("uautosh", 2);
    EXPECT_TRUE(OptionsManager::SoundIsMute());
    EXPECT_EQ(OptionsManager::WeaponSwitchScheme(), WeaponSwitchScheme::Swipe);
    // "yes" is not a recognised form, so the option keeps its default of false.
    EXPECT_FALSE(OptionsManager::InvertMouse());
    // Integers are treated differently from text: a 2 does not keep the default of true but
    // switches the option off.
    EXPECT_FALSE(OptionsManager::EnableAutoshot()) << "only 1 means on";
}

TEST_F(OptionsManagerTest, TheResolutionFactorHasOneDecimalPlaceWithHalvesToEven) {
    struct Case {
        float requested;
        float stored;
    };
    // Ties are decided on the tenths: 0.75 is 7.5 tenths and goes to 8, while 0.25 is 2.5 tenths
    // and goes to 2. 1.04 is 10.4 tenths, no tie, and drops to 10.
    const Case cases[] = {{0.75f, 0.8f}, {0.25f, 0.2f}, {0.65f, 0.6f}, {0.5f, 0.5f}, {1.04f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(OptionsManager::RoundResolution(c.requested), c.stored) << c.requested;
}

TEST_F(OptionsManagerTest, AResolutionChangeResizesFromTheNativeSizeAndIsAnnounced) {
    engine::Screen::SetResolution(1920, 1080, true);
    std::vector<std::pair<Field, float>> events;
    // The any_cast throws if the old value is not a float, so this also pins the type that
    // listeners may rely on.
    OptionsManager::OnOptionChanged +=
        [&](Field f, const std::any& old) { events.emplace_back(f, std::any_cast<float>(old)); };
    OptionsManager::SetResoulutionKoef(0.75f);
    // 0.75 is rounded to 0.8 first: 1920 * 0.8 = 1536 and 1080 * 0.8 = 864.
    EXPECT_EQ(engine::Screen::width(), 1536);
    EXPECT_EQ(engine::Screen::height(), 864);
    OptionsManager::SetResoulutionKoef(0.8f);   // the same after rounding
    OptionsManager::SetResoulutionKoef(0.25f);  // not clamped to the offered range
    // The new size is 1920 * 0.2 = 384. Scaling the current width of 1536 instead would give about
    // 307 and shrink the screen further with every change.
    EXPECT_EQ(engine::Screen::width(), 384);
    EXPECT_EQ(engine::Screen::height(), 216);
    // Three sets give two events, because the second one equals the rounded value already in
    // place.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_pair(Field::Resolution, 1.0f));
    EXPECT_EQ(events[1].first, Field::Resolution);
    EXPECT_FLOAT_EQ(events[1].second, 0.8f);
}

TEST_F(OptionsManagerTest, ControlOptionsAnnounceEverySetWithTheOldValue) {
    std::vector<std::pair<Field, std::string>> events;
    OptionsManager::OnOptionChanged += [&](Field f, const std::any& old) {
        // The old value is a WeaponSwitchScheme for this field and a bool for the other two, so a
        // listener has to look at the field before it casts.
        if (f == Field::SwitchWeaponScheme)
            events.emplace_back(
                f, std::string(WeaponSwitchSchemeName(std::any_cast<WeaponSwitchScheme>(old))));
        else
            events.emplace_back(f, std::any_cast<bool>(old) ? "true" : "false");
    };
    // Unlike the resolution factor, this option is announced even when the value stays the same.
    OptionsManager::SetEnableAutoshot(true);  // its current value
    OptionsManager::SetEnableAutoaim(false);
    OptionsManager::SetWeaponSwitchScheme(WeaponSwitchScheme::Swipe);
    const std::vector<std::pair<Field, std::string>> expected = {
        {Field::AutoShooting, "true"},
        {Field::AutoAiming, "true"},
        {Field::SwitchWeaponScheme, "Buttons"},
    };
    EXPECT_EQ(events, expected);
}

TEST_F(OptionsManagerTest, MediaResetUnmutesAndCapsTheFrameRate) {
    // Mute, quality and vertical sync are all moved away from their reset values first, so that
    // each check below depends on the reset.
    OptionsManager::SetSoundIsMute(true);
    OptionsManager::SetAllowFrameRate(true);
    OptionsManager::SetQualityLevelIndex(0);
    OptionsManager::SetVSync(true);
    OptionsManager::ResetMediaSettings();
    EXPECT_FALSE(OptionsManager::SoundIsMute());
    EXPECT_FALSE(engine::AudioListener::pause());
    EXPECT_EQ(OptionsManager::QualityLevelIndex(), 3);
    // The reset volume is 0.75, not the 0.5 that an empty store gives, so resetting is not the
    // same as clearing the stored options.
    EXPECT_FLOAT_EQ(OptionsManager::SoundVolumeMaster(), 0.75f);
    EXPECT_FALSE(OptionsManager::VSync());
    EXPECT_EQ(OptionsManager::FrameRate(), 30);
}

}  // namespace
