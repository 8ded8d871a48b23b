#pragma once
// The listener of a headless client: one master volume and a pause switch
// for every source, as the phone's listener has. Nothing is heard; what
// would be heard is kept in the audio record (audio_record.h).

namespace engine {

class AudioListener {
public:
    // 0 to 1; other values are clamped, so a caller reads back what applies.
    static float volume();
    static void SetVolume(float volume);
    // While paused, sources keep their place and resume together.
    static bool pause();
    static void SetPause(bool paused);
};

}  // namespace engine
