#pragma once
// AudioSource: the component that plays clips on its object. Headless, a
// played clip "sounds" for its length in game time (for ever when looping),
// one-shots sound over whatever the source plays, and every start is kept
// in the audio record. Pausing the source or the listener holds its place.

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/resources/asset.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioSource() = default;
    AudioSource(const AudioSource& other);

    // [SECTION] settings
    const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
    // What the source plays goes on; the new clip sounds from the next Play.
    void SetClip(std::shared_ptr<const AudioClip> clip) { clip_ = std::move(clip); }
    float volume() const { return volume_; }
    void SetVolume(float volume);  // clamped to 0..1
    bool loop() const { return loop_; }
    // Takes effect on a clip already sounding too.
    void SetLoop(bool loop);
    bool mute() const { return mute_; }
    void SetMute(bool mute) { mute_ = mute; }

    // [SECTION] playing
    // Starts the clip from its beginning; nothing without a clip.
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    void Pause();
    void UnPause();
    // The clip is started (and not stopped) and has not run to its end.
    // A paused source still counts as playing its clip.
    bool isPlaying() const;
    // Plays the clip once over whatever the source plays.
    void PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale = 1.0f);
    // Seconds into the clip.
    float time() const;

    void OnDestroy() override;

private:
    struct Sound {
        size_t record = 0;
        double end = 0;  // game time; infinite while looping
    };
    double Now() const;
    void Finish(Sound& sound, double at);

    std::shared_ptr<const AudioClip> clip_;
    std::shared_ptr<const AudioClip> playingClip_;  // the clip the last Play started
    float volume_ = 1.0f;
    bool loop_ = false;
    bool mute_ = false;
    bool paused_ = false;
    double pausedAt_ = 0;
    bool started_ = false;  // the clip was started and not stopped
    Sound main_;
    std::vector<Sound> oneShots_;
};

}  // namespace engine
