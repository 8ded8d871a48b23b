#pragma once
// What the headless audio would have played: one entry per sound started on
// a source (a played clip or a one-shot), with the game times it started
// and stopped. Tests read it; nothing else does. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AudioRecordEntry {
    std::string clip;    // the clip's name
    std::string source;  // the name of the source's object
    int64_t sourceId = 0;
    float volume = 0;          // the source's volume times the one-shot's scale
    float listenerVolume = 0;  // the listener's volume when it started
    bool oneShot = false;
    bool loop = false;
    double start = 0;  // game time, seconds
    // When the sound ended or was stopped; none while it may still sound.
    std::optional<double> stop;

    // Sounding at game time `t` (a paused listener is not taken into account).
    bool SoundsAt(double t) const { return t >= start && (!stop || t < *stop); }
};

class AudioRecord {
public:
    static const std::vector<AudioRecordEntry>& Entries();
    // Entries of one clip name, oldest first.
    static std::vector<AudioRecordEntry> OfClip(const std::string& clip);
    static void Clear();

    // Called by the sources.
    static size_t Add(AudioRecordEntry entry);
    static void Stop(size_t index, double at);
    static void SetStop(size_t index, std::optional<double> at);
    static void SetLoop(size_t index, bool loop);
};

}  // namespace engine
