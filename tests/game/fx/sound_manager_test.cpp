/*
 * Checks how the sound player turns clip names into sounds on an audio source, and reads the
 * result from the audio record instead of listening to a device. The fixture writes small JSON
 * manifests into a temporary folder and points the resource loader at it, so a clip is little more
 * than a name and a length. The clip tables supply names, the player loads and caches the clips,
 * and the play mode, the volume options and the state of the source decide whether an entry is
 * recorded. Delays, clip ends and volume changes show only once the runtime has been stepped on
 * its manual clock.
 */
#include "game/fx/sound_manager.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/audio_record.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/resources/resources.h"
#include "game/foundation/options_manager.h"
#include "game/fx/battle_event_sounds.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::AudioRecord;

// All members are initialised before the constructor's body runs, so the body can use the
// temporary folder although it is declared further down. The clock has to stay ahead of the
// runtime, which keeps its address.
class SoundManagerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    SoundManagerTest() {
        // The lengths matter to the tests: click ends within a run of 0.3 s, while music at 30 s
        // is still playing whenever a test looks at it.
        WriteClips("Sounds", R"({"audio": {"click": {"length": 0.2}, "music": {"length": 30}}})");
        WriteClips("Sounds/BattleEventSounds",
                   R"({"audio": {"battle_enter": {"length": 1.5}, "battle_revenge": {"length": 1},
                                 "death_A": {"length": 0.8}}})");
        WriteClips("Sounds/Taunts", R"({"audio": {"Taunt5": {"length": 2}}})");
        engine::Resources::SetDataFolder(data.path());
        player = SoundManager::Instance();
        source = engine::GameObject::Create("Speaker")->AddComponent<engine::AudioSource>();
        runtime.Step();
    }
    // Creates the folder with its parents and replaces any manifest already there. The stream is a
    // temporary, so the file is flushed and closed by the end of the statement, before anything
    // loads it.
    void WriteClips(const std::string& folder, const std::string& manifest) {
        std::filesystem::create_directories(data.path() / folder);
        std::ofstream(data.path() / folder / "_assets.json") << manifest;
    }

    test::TempFolder data;
    SoundManager* player = nullptr;
    engine::AudioSource* source = nullptr;
};

TEST_F(SoundManagerTest, AnEventPlaysTheClipItsTableNames) {
    player->Play(source, BattleEventSounds::GetSoundByType(BattleEventTypes::BattleEnter),
                 AudioPlayMode::Play);
    player->Play(source, TauntsSounds::GetSound(5), AudioPlayMode::Play);
    ASSERT_EQ(AudioRecord::Entries().size(), 2u);
    // The record holds the bare clip name, without the folder that is part of the name passed to
    // the player.
    EXPECT_EQ(AudioRecord::Entries()[0].clip, "battle_enter");
    EXPECT_TRUE(AudioRecord::Entries()[0].oneShot);
    EXPECT_EQ(AudioRecord::Entries()[1].clip, "Taunt5");
    EXPECT_EQ(player->CachedCount(), 2u);

    player->Play(source, "nothing/here", AudioPlayMode::Play);
    EXPECT_EQ(AudioRecord::Entries().size(), 2u) << "a missing clip plays nothing";
    EXPECT_EQ(player->CachedCount(), 2u) << "and is not cached";
}

// The tables only return names and load nothing, so entries such as the headshot can be checked
// although no manifest lists their clips.
TEST_F(SoundManagerTest, TheClipTablesNameEveryKnownKeyAndRefuseTheRest) {
    EXPECT_EQ(BattleEventSounds::GetSoundByType(BattleEventTypes::KillHeadshot),
              "BattleEventSounds/kill_headshot_A");
    // Reward types are cast from plain numbers and share the clips of battle events: 4 gives the
    // same name as a revenge.
    EXPECT_EQ(BattleEventSounds::GetSoundByType(static_cast<ZarvoRewardType>(4)),
              BattleEventSounds::GetSoundByType(BattleEventTypes::BattleRevenge));
    EXPECT_EQ(BattleEventSounds::GetSoundByType(static_cast<ZarvoRewardType>(5)),
              "BattleEventSounds/battle_dominate");
    EXPECT_EQ(BattleEventSounds::GetSoundByType(static_cast<ZarvoRewardType>(1)),
              "BattleEventSounds/death_A");
    EXPECT_EQ(OldBattleEventSounds::GetSoundByType(OldBattleEventTypes::PickUpFlag),
              "OldBattleEventSounds/pick up flag");
    EXPECT_EQ(TauntsSounds::GetSound(1), "Taunts/Taunt1");
    // An unknown id throws instead of yielding an empty name, even when it lies between known
    // ones, as 2 does between 1 and 5.
    for (int32_t id : {2, 6, 10})
        EXPECT_THROW(TauntsSounds::GetSound(id), std::out_of_range) << id;
    EXPECT_THROW(BattleEventSounds::GetSoundByType(static_cast<BattleEventTypes>(14)),
                 std::out_of_range);
}

// A plain play needs sound to be unmuted and the effect volume above zero. The editor mode and the
// single play ignore both, so each pass ends with one more click than the plain play gave, and
// with one music entry.
TEST_F(SoundManagerTest, WithTheVolumeOffOnlyTheSinglePlayAndTheEditorModeSound) {
    struct Case {
        bool mute;
        float effects;
        bool plays;
    };
    const Case cases[] = {{false, 0.5f, true}, {false, 0.0f, false}, {true, 0.5f, false}};
    for (const Case& c : cases) {
        AudioRecord::Clear();
        OptionsManager::SetSoundIsMute(c.mute);
        OptionsManager::SetSoundVolumeEffect(c.effects);
        player->Play(source, "click", AudioPlayMode::Play);
        EXPECT_EQ(AudioRecord::OfClip("click").size(), c.plays ? 1u : 0u) << c.mute << c.effects;
        player->Play(source, player->LoadByNameOrGetFromCache("click"),
                     AudioPlayMode::PlayInEditor);
        player->PlaySingleTime(source, "music", AudioPlayMode::Play);
        EXPECT_EQ(AudioRecord::OfClip("click").size(), c.plays ? 2u : 1u);
        EXPECT_EQ(AudioRecord::OfClip("music").size(), 1u);
        // The source is stopped and emptied so that the single play of the next pass starts the
        // music afresh and is not taken for a repeat of a clip still playing.
        source->Stop();
        source->SetClip(nullptr);
    }
}

TEST_F(SoundManagerTest, PlayModesOnASource) {
    auto music = player->LoadByNameOrGetFromCache("music");
    auto click = player->LoadByNameOrGetFromCache("click");

    // A loop on a source already playing another clip replaces the clip
    // without restarting the source.
    source->SetClip(click);
    source->SetLoop(false);
    source->Play();
    player->Play(source, "music", AudioPlayMode::PlayLoop);
    EXPECT_EQ(source->clip(), music);
    EXPECT_TRUE(AudioRecord::OfClip("music").empty());
    // The source falls silent after the 0.2 s of click although its clip is now the 30 s music,
    // which shows that the swap did not restart it.
    runtime.RunFor(0.3);
    EXPECT_FALSE(source->isPlaying());
    // The same call on an idle source does start the loop, and this is the first entry recorded
    // for music.
    player->Play(source, "music", AudioPlayMode::PlayLoop);
    EXPECT_TRUE(source->loop());
    EXPECT_EQ(AudioRecord::OfClip("music").size(), 1u);

    // PlayStop ends the loop and sounds the clip once.
    player->Play(source, "click", AudioPlayMode::PlayStop);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->clip(), nullptr);
    EXPECT_TRUE(AudioRecord::Entries().back().oneShot);
    EXPECT_EQ(AudioRecord::Entries().back().clip, "click");
    EXPECT_TRUE(AudioRecord::OfClip("music")[0].stop);

    // Two single plays of one clip while it plays start it once.
    AudioRecord::Clear();
    player->PlaySingleTime(source, "music", AudioPlayMode::Play);
    player->PlaySingleTime(source, "music", AudioPlayMode::Play);
    EXPECT_EQ(AudioRecord::OfClip("music").size(), 1u);
    player->Play(source, "music", AudioPlayMode::Stop);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SoundManagerTest, AnInactiveSourcePlaysNothing) {
    source->gameObject()->SetActive(false);
    player->Play(source, "click", AudioPlayMode::Play);
    // The editor mode gets past the volume options, but not past an inactive source.
    player->Play(source, player->LoadByNameOrGetFromCache("click"), AudioPlayMode::PlayInEditor);
    EXPECT_TRUE(AudioRecord::Entries().empty());
}

TEST_F(SoundManagerTest, ADelayedSoundSurvivesASceneChangeButNotItsSource) {
    engine::Scenes::Register("Next", [] {});
    engine::AudioSource* kept =
        engine::GameObject::Create("Kept")->AddComponent<engine::AudioSource>();
    // Only this source is carried over to the next scene. Both delayed sounds are queued before
    // the load, so the one difference between them is whether their source is still alive.
    engine::DontDestroyOnLoad(kept->gameObject());
    player->PlayAfterSeconds(kept, "click", AudioPlayMode::Play, 1.0f);
    player->PlayAfterSeconds(source, "click", AudioPlayMode::Play, 1.0f);
    engine::Scenes::Load("Next");  // destroys `source`
    // The delay is 1 s: nothing may sound at 0.9 s, and by 1.1 s exactly one click has come from
    // the surviving source.
    runtime.RunFor(0.9);
    EXPECT_TRUE(AudioRecord::Entries().empty());
    runtime.RunFor(0.2);
    ASSERT_EQ(AudioRecord::Entries().size(), 1u);
    EXPECT_EQ(AudioRecord::Entries()[0].source, "Kept");
    EXPECT_EQ(SoundManager::Instance(), player);
}

TEST_F(SoundManagerTest, StoppingAMissingSourceIsReported) {
    player->StopCurrentSound(nullptr, true);
    // The log is read after a few frames, so a message written in a later step counts as well.
    runtime.RunFrames(3);
    EXPECT_TRUE(log.Contains("KXM-877 1.32 StopCurrentSound     src is null"));
    EXPECT_TRUE(log.Contains("KXM-877 1.32    src is null"));

    // With a real source the same call stops the playback and also takes the clip off the source.
    source->SetClip(player->LoadByNameOrGetFromCache("music"));
    source->Play();
    player->StopCurrentSound(source, true);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->clip(), nullptr);
}

TEST_F(SoundManagerTest, AMusicSourceFollowsTheEffectVolumeForItsPause) {
    source->gameObject()->AddComponent<AudioSourceVC>()->SoundType = "music";
    OptionsManager::SetSoundVolumeMusic(0.7f);
    source->SetClip(player->LoadByNameOrGetFromCache("music"));
    source->Play();
    runtime.Step();
    EXPECT_FLOAT_EQ(source->volume(), 0.7f);

    // The effect volume acts as a gate and not as a factor: at 0 the music goes silent, and at 0.4
    // it returns to its own 0.7.
    OptionsManager::SetSoundVolumeEffect(0.0f);
    runtime.Step();
    EXPECT_FLOAT_EQ(source->volume(), 0.0f);
    // Counted during the pause, so the one extra start can only come from the volume being raised
    // again.
    const size_t starts = AudioRecord::OfClip("music").size();
    OptionsManager::SetSoundVolumeEffect(0.4f);
    runtime.Step();
    EXPECT_FLOAT_EQ(source->volume(), 0.7f);
    EXPECT_EQ(AudioRecord::OfClip("music").size(), starts + 1) << "started again";
}

TEST_F(SoundManagerTest, AnObjectNamedSoundManagerIsTheOneThatBecomesThePlayer) {
    // The fixture's player has to go first, otherwise Instance would simply return it.
    engine::DestroyImmediate(player->gameObject());
    engine::GameObject* existing = engine::GameObject::Create("SoundManager");
    // An object with the expected name but no component yields null, and no second player is
    // created beside it. Once the component is added, the same call returns it.
    EXPECT_EQ(SoundManager::Instance(), nullptr) << "its player has not woken yet";
    auto* placed = existing->AddComponent<SoundManager>();
    EXPECT_EQ(SoundManager::Instance(), placed);
    EXPECT_EQ(engine::FindObjectsOfType<SoundManager>(true).size(), 1u);
}

}  // namespace
