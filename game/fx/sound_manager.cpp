/*
 * Plays, loops and stops clips on audio sources handed in by callers. Play by name turns the name
 * into a clip through the cache and goes on to the clip overload, where the options, the source
 * and the mode decide what sounds. Delayed calls wait in a task and then enter that same Play, so
 * those conditions are judged when the sound is due. Instance finds or builds the shared player,
 * whose Awake registers it and hooks up the UI sounds.
 */
#include "game/fx/sound_manager.h"

#include <mutex>

#include "engine/core/game_object.h"
#include "engine/core/singleton.h"
#include "engine/resources/resources.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/options_manager.h"
#include "game/ui/ui_sounds.h"

// [SECTION] clips and checks

void BasicSoundManager::Awake() {
    _sounds.clear();
    missing_.clear();
}

// A name ends up in one of the two containers, never both: "shot" is looked for in each, then
// loaded as "Sounds/shot" and filed by the outcome. Both use std::less<>, so the lookups take the
// string_view without building a string.
AudioClipPtr BasicSoundManager::LoadByNameOrGetFromCache(std::string_view clipName) {
    if (auto it = _sounds.find(clipName); it != _sounds.end())
        return it->second;
    if (missing_.find(clipName) != missing_.end())
        return nullptr;
    AudioClipPtr clip = engine::Resources::LoadAudioClip("Sounds/" + std::string(clipName));
    if (clip)
        _sounds.emplace(std::string(clipName), clip);
    else
        missing_.emplace(clipName);
    return clip;
}

bool BasicSoundManager::IsAudioSrcActive(const engine::AudioSource* src) {
    if (!src || !src->IsAlive() || !src->gameObject())
        return false;
    const engine::GameObject* go = src->gameObject();
    return go->activeSelf() && go->activeInHierarchy();
}

bool BasicSoundManager::_isVolumeTurnedOff() {
    return OptionsManager::SoundIsMute() || OptionsManager::SoundVolumeEffect() <= 0.0f;
}

// Both parameters are taken by value because the coroutine frame must own them: the caller's
// lambda is gone by the time the wait ends.
engine::Task BasicSoundManager::WaitCoroutine(float sec, std::function<void()> onDoneHandler) {
    co_await engine::Seconds(sec);
    if (onDoneHandler)
        onDoneHandler();
}

// [SECTION] playing

void BasicSoundManager::Play(engine::AudioSource* src, std::string_view clipName,
                             AudioPlayMode playMode) {
    Play(src, LoadByNameOrGetFromCache(clipName), playMode);
}

void BasicSoundManager::Play(engine::AudioSource* src, const AudioClipPtr& clip,
                             AudioPlayMode playMode) {
    // The editor mode leaves before the options are asked, so mute and volume do not touch it; the
    // clip and the source must still pass.
    if (playMode == AudioPlayMode::PlayInEditor) {
        if (clip && IsAudioSrcActive(src))
            src->PlayOneShot(clip);
        return;
    }
    if (!clip || _isVolumeTurnedOff() || !IsAudioSrcActive(src))
        return;
    switch (playMode) {
        case AudioPlayMode::Play:
            src->PlayOneShot(clip);
            break;
        case AudioPlayMode::PlayLoop:
            src->SetClip(clip);
            if (src->isPlaying())
                break;
            src->Play();
            src->SetLoop(true);
            break;
        case AudioPlayMode::PlayStop:
            src->SetClip(nullptr);
            // Stopping comes before the one-shot, so that the new sound is not cut off with the
            // old one.
            src->Stop();
            src->PlayOneShot(clip);
            break;
        case AudioPlayMode::Stop:
            src->SetClip(nullptr);
            src->Stop();
            break;
        default:
            break;
    }
}

void BasicSoundManager::PlaySingleTime(engine::AudioSource* src, std::string_view clipName,
                                       AudioPlayMode playMode) {
    AudioClipPtr clip = LoadByNameOrGetFromCache(clipName);
    if (!src || !src->IsAlive())
        return;
    switch (playMode) {
        case AudioPlayMode::Play:
            if (src->clip() == clip && src->isPlaying())
                return;
            src->SetClip(clip);
            src->SetLoop(false);
            src->Play();
            break;
        case AudioPlayMode::PlayLoop:
            if (src->clip() == clip)
                return;
            src->SetClip(clip);
            if (!src->isPlaying()) {
                src->SetLoop(true);
                src->Play();
            }
            break;
        default:
            break;
    }
}

void BasicSoundManager::PlayAfterSeconds(engine::AudioSource* src, std::string clipName,
                                         AudioPlayMode playMode, float sec) {
    // A reference, not the raw pointer, is kept over the wait: if the source is destroyed
    // meanwhile, Get gives null and Play drops out at its activity test. The lambda owns the name
    // too, since a view could outlive its text.
    engine::Ref<engine::AudioSource> source(src);
    StartTask(WaitCoroutine(sec, [this, source, clipName = std::move(clipName), playMode] {
        Play(source.Get(), clipName, playMode);
    }));
}

void BasicSoundManager::PlayAfterSeconds(engine::AudioSource* src, AudioClipPtr clip,
                                         AudioPlayMode playMode, float sec) {
    engine::Ref<engine::AudioSource> source(src);
    StartTask(WaitCoroutine(sec, [this, source, clip = std::move(clip), playMode] {
        Play(source.Get(), clip, playMode);
    }));
}

void BasicSoundManager::StopCurrentSound(engine::AudioSource* src, bool currClipToNull) {
    StopBase(src, currClipToNull);
}

void BasicSoundManager::StopBase(engine::AudioSource* src, bool currClipToNull) {
    const bool missing = !src || !src->IsAlive();
    if (missing) {
        ExceptionAnalytic::Instance()->AddException("KXM-877 1.32    src is null");
        return;
    }
    // With the volume off or nothing playing, the source is left as it is, and its clip stays set
    // even when currClipToNull is true.
    if (_isVolumeTurnedOff() || !src->isPlaying())
        return;
    src->Stop();
    if (currClipToNull)
        src->SetClip(nullptr);
}

// [SECTION] the global player

namespace {
// Held by Instance while it creates the player. It is not recursive, so code run during the
// creation must not come back to the lock on the same thread.
std::mutex g_sync;
}  // namespace

SoundManager* SoundManager::Instance() {
    if (SoundManager* live = engine::SceneInstance<SoundManager>::Get())
        return live;
    std::lock_guard lock(g_sync);
    // Another thread may have made the player between the first test and the lock; without this
    // second look there would be two.
    if (SoundManager* live = engine::SceneInstance<SoundManager>::Get())
        return live;
    // An object of that name wakes on its own and becomes the instance.
    if (engine::GameObject::Find("SoundManager"))
        return engine::SceneInstance<SoundManager>::Get();
    engine::GameObject* go = engine::GameObject::Create("SoundManager");
    auto* player = go->AddComponent<SoundManager>();
    engine::SceneInstance<SoundManager>::Set(player);
    engine::DontDestroyOnLoad(go);
    return player;
}

void SoundManager::Awake() {
    BasicSoundManager::Awake();
    engine::SceneInstance<SoundManager>::Set(this);
    _uiSounds = UISounds::SoundPlayer.Subscribe(
        [this](engine::AudioSource* src, const std::string& clipPath) {
            Play(src, clipPath, AudioPlayMode::Play);
        });
}

void SoundManager::StopCurrentSound(engine::AudioSource* src, bool currClipToNull) {
    if (!src || !src->IsAlive())
        ExceptionAnalytic::Instance()->AddException(
            "KXM-877 1.32 StopCurrentSound     src is null");
    StopBase(src, currClipToNull);
}

// [SECTION] volume companion

void AudioSourceVC::LateUpdate() {
    if (!audioSource)
        audioSource = GetComponent<engine::AudioSource>();
    engine::AudioSource* source = audioSource.Get();
    if (!source)
        return;
    if (BasicSoundManager::_isVolumeTurnedOff()) {
        source->SetVolume(0.0f);
        // The flag makes Pause run once per silent spell, and lets the code below resume only a
        // source paused here. The test reads the effect volume for both sound types: effects at 0
        // and music at 0.8 still pause a music source.
        if (!paused) {
            source->Pause();
            paused = true;
        }
        return;
    }
    if (paused) {
        source->Play();
        paused = false;
    }
    if (SoundType == "effect" && source->volume() != OptionsManager::SoundVolumeEffect())
        source->SetVolume(OptionsManager::SoundVolumeEffect());
    else if (SoundType == "music" && source->volume() != OptionsManager::SoundVolumeMusic())
        source->SetVolume(OptionsManager::SoundVolumeMusic());
}
