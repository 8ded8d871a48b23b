/*
 * Keeps the master volume and the pause switch in one function-local state that both getters and
 * setters reach through S(), with a registered reset callback that restores full volume and
 * unpaused.
 */
#include "engine/audio/audio_listener.h"

#include <algorithm>

#include "engine/core/statics.h"

namespace engine {
namespace {

struct State {
    float volume = 1.0f;
    bool paused = false;
};

State& S() {
    static State s;
    static StaticReset reset("engine.AudioListener", [] { s = State{}; });
    return s;
}

}  // namespace

float AudioListener::volume() {
    return S().volume;
}

void AudioListener::SetVolume(float volume) {
    S().volume = std::clamp(volume, 0.0f, 1.0f);
}

bool AudioListener::pause() {
    return S().paused;
}

void AudioListener::SetPause(bool paused) {
    S().paused = paused;
}

}  // namespace engine
