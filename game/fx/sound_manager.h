#pragma once
// The sound player. It owns no audio sources: every call names the source
// that is to sound (a soldier's, an effect object's, a UI source). What it
// adds is a cache of clips loaded by name from "Sounds/<name>", the play
// modes, delayed playing, and the rule that nothing plays while the
// player's options turn the volume off (mute, or an effect volume of 0 or
// less, music included).
//
// SoundManager is the application's one player, on a persistent object
// "SoundManager" made on first use; WeaponDataSoundManager is the tool-side
// variant that plays regardless of the options.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/resources/asset.h"

enum class AudioPlayMode : int32_t {
    Play = 0,
    PlayInEditor = 1,
    PlayLoop = 2,
    PlayStop = 3,
    Stop = 4
};

using AudioClipPtr = std::shared_ptr<const engine::AudioClip>;

class BasicSoundManager : public engine::Component {
public:
    static constexpr std::string_view FORMATTED_PATH = "Sounds/{0}";

    void Awake() override;

    void Play(engine::AudioSource* src, std::string_view clipName, AudioPlayMode playMode);
    void Play(engine::AudioSource* src, const AudioClipPtr& clip, AudioPlayMode playMode);
    // Plays the clip on the source unless the source already plays it; the
    // options and the source's activity are not consulted.
    void PlaySingleTime(engine::AudioSource* src, std::string_view clipName,
                        AudioPlayMode playMode);
    // Play after `sec` seconds of game time, from this player's object, so
    // the wait outlives scene changes; a source gone meanwhile plays nothing.
    void PlayAfterSeconds(engine::AudioSource* src, std::string clipName, AudioPlayMode playMode,
                          float sec);
    void PlayAfterSeconds(engine::AudioSource* src, AudioClipPtr clip, AudioPlayMode playMode,
                          float sec);
    void StopCurrentSound(engine::AudioSource* src, bool currClipToNull);

    // A cached clip, else "Sounds/<name>" loaded and cached; a clip the
    // packaged resources lack is remembered as missing, since effects ask
    // for theirs on every shot and the packaged sounds do not change while
    // the program runs.
    AudioClipPtr LoadByNameOrGetFromCache(std::string_view clipName);
    static bool IsAudioSrcActive(const engine::AudioSource* src);
    engine::Task WaitCoroutine(float sec, std::function<void()> onDoneHandler);
    static bool _isVolumeTurnedOff();

    size_t CachedCount() const { return _sounds.size(); }
    // The clips asked for that the packaged sounds lack.
    const std::set<std::string, std::less<>>& MissingClips() const { return missing_; }

protected:
    void StopBase(engine::AudioSource* src, bool currClipToNull);

private:
    std::map<std::string, AudioClipPtr, std::less<>> _sounds;
    std::set<std::string, std::less<>> missing_;
};

class SoundManager final : public BasicSoundManager {
public:
    // The player, created on first use; none only while an existing object
    // named "SoundManager" has not woken yet.
    static SoundManager* Instance();
    // Does nothing: reaching it through Instance creates the player.
    void Init() {}
    void Awake() override;
    void StopCurrentSound(engine::AudioSource* src, bool currClipToNull);

private:
    // The menu's UI sounds come through here while the player lives.
    engine::Subscription _uiSounds;
};

class WeaponDataSoundManager final : public BasicSoundManager {
public:
    void Play(engine::AudioSource* src, const AudioClipPtr& clip) {
        BasicSoundManager::Play(src, clip, AudioPlayMode::PlayInEditor);
    }
    void PlayAfterSeconds(engine::AudioSource* src, AudioClipPtr clip, float sec) {
        BasicSoundManager::PlayAfterSeconds(src, std::move(clip), AudioPlayMode::PlayInEditor, sec);
    }
};

// Keeps one audio source in line with the options after each frame's
// updates: silent and paused while the volume is off, the effect or music
// volume otherwise.
class AudioSourceVC final : public engine::Component {
public:
    AudioSourceVC() = default;
    AudioSourceVC(const AudioSourceVC&) = default;

    std::string SoundType = "effect";  // or "music"
    void LateUpdate() override;

private:
    engine::Ref<engine::AudioSource> audioSource;
    bool paused = false;
};
