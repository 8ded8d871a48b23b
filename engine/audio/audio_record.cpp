/*
 * Holds the started sounds in one vector, in the order they were added. Add returns the new
 * entry's position, and a source later passes that index back to change the stop time or loop
 * flag; an index past the end is ignored.
 */
#include "engine/audio/audio_record.h"

#include "engine/core/statics.h"

namespace engine {
namespace {

std::vector<AudioRecordEntry>& Record() {
    static std::vector<AudioRecordEntry> entries;
    static StaticReset reset("engine.AudioRecord", [] { entries.clear(); });
    return entries;
}

}  // namespace

const std::vector<AudioRecordEntry>& AudioRecord::Entries() {
    return Record();
}

std::vector<AudioRecordEntry> AudioRecord::OfClip(const std::string& clip) {
    std::vector<AudioRecordEntry> out;
    for (const AudioRecordEntry& e : Record())
        if (e.clip == clip)
            out.push_back(e);
    return out;
}

void AudioRecord::Clear() {
    Record().clear();
}

size_t AudioRecord::Add(AudioRecordEntry entry) {
    Record().push_back(std::move(entry));
    return Record().size() - 1;
}

void AudioRecord::Stop(size_t index, double at) {
    auto& entries = Record();
    if (index >= entries.size())
        return;
    AudioRecordEntry& e = entries[index];
    // An existing stop is replaced only by an earlier time, and the result is held at the start or
    // after: with start 5 and stop 8, a call at 6 gives 6, at 9 leaves 8, and at 3 gives 5.
    if (!e.stop || at < *e.stop)
        e.stop = at < e.start ? e.start : at;
}

void AudioRecord::SetStop(size_t index, std::optional<double> at) {
    auto& entries = Record();
    if (index < entries.size())
        entries[index].stop = at;
}

void AudioRecord::SetLoop(size_t index, bool loop) {
    auto& entries = Record();
    if (index < entries.size())
        entries[index].loop = loop;
}

}  // namespace engine
