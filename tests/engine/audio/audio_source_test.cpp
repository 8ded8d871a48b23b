/*
 * Plays clips through one audio source on simulated time and checks two views of the result: the
 * source's live state and the entries kept in the audio record. A test gives the source a clip,
 * plays it, moves the clock with RunFor and compares start, stop and volume with the clip's
 * length. The clock moves only when a test steps the runtime, so lengths can be checked without
 * waiting.
 */
#include "engine/audio/audio_source.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_record.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::AudioRecord;

class AudioSourceTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    // Holds the address of clock, so clock must be declared first: it is then built before the
    // runtime and destroyed after it.
    engine::Runtime runtime{&clock};
    AudioSourceTest() {
        runtime.Step(0.5);  // game time moves off zero
        source = engine::GameObject::Create("Soldier")->AddComponent<engine::AudioSource>();
    }
    static std::shared_ptr<const engine::AudioClip> Clip(const char* name, float length) {
        return std::make_shared<engine::AudioClip>(name, name, length);
    }
    engine::AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, APlayedClipSoundsForItsLengthAndIsRecorded) {
    source->SetClip(Clip("steps", 2.0f));
    source->SetVolume(0.4f);
    // No frame runs between this reading and Play, so the recorded start must equal it exactly.
    const double start = engine::Time::time();
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    runtime.RunFor(1.0);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 1.0f, 0.05f);
    // 1.0 + 1.1 = 2.1 s, just past the end of the 2 s clip.
    runtime.RunFor(1.1);
    EXPECT_FALSE(source->isPlaying());
    ASSERT_EQ(AudioRecord::Entries().size(), 1u);
    const auto& e = AudioRecord::Entries()[0];
    EXPECT_EQ(e.clip, "steps");
    EXPECT_EQ(e.source, "Soldier");
    EXPECT_FLOAT_EQ(e.volume, 0.4f);
    EXPECT_DOUBLE_EQ(e.start, start);
    ASSERT_TRUE(e.stop);
    // The recorded stop is the clip's exact end, 2.0 s after the start, although the clock has
    // already run to 2.1 s.
    EXPECT_DOUBLE_EQ(*e.stop, start + 2.0);
}

TEST_F(AudioSourceTest, LoopsLastUntilStoppedAndOneShotsPlayOverTheClip) {
    source->SetClip(Clip("engine", 1.0f));
    source->Play();
    source->SetLoop(true);  // also on a clip already sounding
    source->PlayOneShot(Clip("horn", 0.5f), 0.5f);
    runtime.RunFor(3.0);
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    const auto engineSound = AudioRecord::OfClip("engine");
    ASSERT_EQ(engineSound.size(), 1u);
    EXPECT_TRUE(engineSound[0].loop);
    ASSERT_TRUE(engineSound[0].stop);
    EXPECT_NEAR(*engineSound[0].stop - engineSound[0].start, 3.0, 0.05);
    const auto horn = AudioRecord::OfClip("horn");
    ASSERT_EQ(horn.size(), 1u);
    EXPECT_TRUE(horn[0].oneShot);
    EXPECT_FLOAT_EQ(horn[0].volume, 0.5f);
    // The one-shot ends after its own 0.5 s, while the looping clip of the same source sounds on
    // to 3.0 s.
    EXPECT_DOUBLE_EQ(*horn[0].stop - horn[0].start, 0.5);
}

TEST_F(AudioSourceTest, APausedClipKeepsItsPlaceAndANewClipWaitsForTheNextPlay) {
    source->SetClip(Clip("speech", 2.0f));
    source->Play();
    runtime.RunFor(0.5);
    source->Pause();
    // Longer than the whole clip, so a pause that let time run on would end it here.
    runtime.RunFor(5.0);
    EXPECT_TRUE(source->isPlaying()) << "paused, not stopped";
    source->UnPause();
    // Played time is now 0.5 + 1.4 = 1.9 s of 2.0. The 0.2 s after the clip change brings it to
    // 2.1, past the old clip's end.
    runtime.RunFor(1.4);
    EXPECT_TRUE(source->isPlaying());
    source->SetClip(Clip("other", 9.0f));
    runtime.RunFor(0.2);
    EXPECT_FALSE(source->isPlaying()) << "the old clip ran out; the new one never started";
    EXPECT_TRUE(AudioRecord::OfClip("other").empty());
}

TEST_F(AudioSourceTest, TheListenerVolumeIsClampedAndRecorded) {
    engine::AudioListener::SetVolume(1.7f);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);
    engine::AudioListener::SetVolume(0.25f);
    source->PlayOneShot(Clip("click", 0.1f));
    EXPECT_FLOAT_EQ(AudioRecord::Entries().back().listenerVolume, 0.25f);
}

}  // namespace
