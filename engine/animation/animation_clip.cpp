/*
 * Keeps a clip's events sorted by time as they are added and answers whether one lies at a given
 * time.
 */
#include "engine/animation/animation_clip.h"

#include <algorithm>

namespace engine {

// Searching for the first later time puts the new event behind those with an equal time.
void AnimationClip::AddEvent(AnimationEvent event) {
    const auto at = std::upper_bound(events_.begin(), events_.end(), event.time,
                                     [](float t, const AnimationEvent& e) { return t < e.time; });
    events_.insert(at, std::move(event));
}

// Compares exactly, without tolerance.
bool AnimationClip::HasEventAt(float time) const {
    return std::any_of(events_.begin(), events_.end(),
                       [time](const AnimationEvent& e) { return e.time == time; });
}

}  // namespace engine
