/*
 * Turns play, pause and stop calls into end times and record entries. Nothing ticks: whether a
 * sound is over is found by comparing the current time with its end. The main clip and each
 * one-shot hold an index into the audio record, so a change to an end time has to be written to
 * the record as well.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_record.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();

}  // namespace

// Only the settings are copied. The copy starts with no clip playing and no one-shots, so it never
// holds record indices that belong to the original.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip_(other.clip_),
      volume_(other.volume_),
      loop_(other.loop_),
      mute_(other.mute_) {}

double AudioSource::Now() const {
    return Time::time();
}

void AudioSource::Finish(Sound& sound, double at) {
    // A sound that has already run out keeps its natural end; only one cut short gets a new stop
    // time.
    if (at < sound.end) {
        sound.end = at;
        AudioRecord::Stop(sound.record, at);
    }
}

void AudioSource::SetLoop(bool loop) {
    if (loop == loop_)
        return;
    loop_ = loop;
    if (!started_ || !playingClip_)
        return;
    const double now = Now();
    // The check is skipped while paused, because the end is not moved until UnPause: the current
    // time may have passed it although part of the clip is still to play.
    if (!paused_ && now >= main_.end)
        return;  // the clip has already run out
    const double begin = AudioRecord::Entries()[main_.record].start;
    // A clip of length 3 started at 10 and taken out of looping at 11 ends at 13.
    main_.end = loop ? kForever : begin + playingClip_->length();
    AudioRecord::SetStop(main_.record, loop ? std::nullopt : std::optional<double>(main_.end));
    AudioRecord::SetLoop(main_.record, loop);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::Play() {
    if (!clip_)
        return;
    const double now = Now();
    if (started_)
        Finish(main_, now);
    // Held apart from clip_ so that SetClip during playback does not change the length that
    // SetLoop and time() work with.
    playingClip_ = clip_;
    AudioRecordEntry entry;
    entry.clip = clip_->name();
    entry.source = gameObject() ? gameObject()->name() : std::string();
    entry.sourceId = InstanceId();
    entry.volume = mute_ ? 0.0f : volume_;
    entry.listenerVolume = AudioListener::volume();
    entry.loop = loop_;
    entry.start = now;
    main_.end = loop_ ? kForever : now + clip_->length();
    if (!loop_)
        entry.stop = main_.end;
    main_.record = AudioRecord::Add(std::move(entry));
    started_ = true;
    paused_ = false;
}

void AudioSource::Stop() {
    const double now = Now();
    if (started_)
        Finish(main_, now);
    started_ = false;
    paused_ = false;
    for (Sound& s : oneShots_)
        Finish(s, now);
    oneShots_.clear();
}

void AudioSource::Pause() {
    if (!started_ || paused_)
        return;
    paused_ = true;
    pausedAt_ = Now();
}

void AudioSource::UnPause() {
    if (!paused_)
        return;
    paused_ = false;
    // A looping clip has an infinite end, so there is no rest to move and its record entry stays
    // open.
    if (main_.end != kForever) {
        // The rest of the clip sounds from now on.
        const double rest = main_.end - pausedAt_;
        // With end 13, paused at 11 and resumed at 20, the rest is 2 and the new end 22. The
        // record then shows two entries, one stopping at 11 and one from 20 to 22.
        main_.end = Now() + rest;
        AudioRecord::Stop(main_.record, pausedAt_);
        // Has to be a copy: the old entry keeps its own times, and Add may reallocate the vector a
        // reference would point into.
        AudioRecordEntry entry = AudioRecord::Entries()[main_.record];
        entry.start = Now();
        entry.stop = main_.end;
        main_.record = AudioRecord::Add(std::move(entry));
    }
}

bool AudioSource::isPlaying() const {
    if (!started_)
        return false;
    return paused_ || Now() < main_.end;
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale) {
    if (!clip)
        return;
    const double now = Now();
    // Ended one-shots are dropped here so the list does not grow with each call; their record
    // entries stay.
    std::erase_if(oneShots_, [now](const Sound& s) { return s.end <= now; });
    AudioRecordEntry entry;
    entry.clip = clip->name();
    entry.source = gameObject() ? gameObject()->name() : std::string();
    entry.sourceId = InstanceId();
    entry.volume = mute_ ? 0.0f : volume_ * volumeScale;
    entry.listenerVolume = AudioListener::volume();
    entry.oneShot = true;
    entry.start = now;
    entry.stop = now + clip->length();
    Sound s;
    s.end = *entry.stop;
    s.record = AudioRecord::Add(std::move(entry));
    oneShots_.push_back(s);
}

float AudioSource::time() const {
    if (!started_)
        return 0.0f;
    const double at = paused_ ? pausedAt_ : Now();
    const double length = playingClip_ ? playingClip_->length() : 0.0;
    // Counting back from the end takes pauses into account: with length 3 and an end moved to 22,
    // the clip counts as begun at 19, so at 20 it is 1 second in. An infinite end cannot be
    // counted back from, so a looping clip uses its recorded start.
    const double begin =
        main_.end == kForever ? AudioRecord::Entries()[main_.record].start : main_.end - length;
    double t = at - begin;
    if (loop_ && length > 0)
        t = std::fmod(t, length);
    return static_cast<float>(std::clamp(t, 0.0, length));
}

void AudioSource::OnDestroy() {
    Stop();
}

}  // namespace engine
