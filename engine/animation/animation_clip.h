#pragma once
// Clips of the headless animation models: a name, a length in seconds, a
// wrap mode and the events at times of the clip. No curves: what the game
// reads of a clip is its name, its length and its events. A clip is shared
// by every state and model that plays it, and events added to it stay in it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class AnimationState;

// The values are those of the platform the game was written for.
enum class WrapMode : uint8_t { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

// A call at a time of a clip: the receiving components of the playing
// object get `functionName` with the parameters.
struct AnimationEvent {
    float time = 0;
    std::string functionName;
    float floatParameter = 0;
    int32_t intParameter = 0;
    std::string stringParameter;
    Ref<Object> objectReferenceParameter;
};

class AnimationClip {
public:
    AnimationClip(std::string name, float length, WrapMode wrapMode = WrapMode::Default)
        : name_(std::move(name)), length_(length < 0 ? 0 : length), wrapMode_(wrapMode) {}

    const std::string& name() const { return name_; }
    float length() const { return length_; }
    WrapMode wrapMode() const { return wrapMode_; }
    void SetWrapMode(WrapMode mode) { wrapMode_ = mode; }
    float frameRate() const { return frameRate_; }
    void SetFrameRate(float fps) { frameRate_ = fps > 0 ? fps : frameRate_; }

    // Kept in time order; events at one time keep the order they came in.
    void AddEvent(AnimationEvent event);
    const std::vector<AnimationEvent>& events() const { return events_; }
    bool HasEventAt(float time) const;

private:
    std::string name_;
    float length_;
    WrapMode wrapMode_;
    float frameRate_ = 30;
    std::vector<AnimationEvent> events_;
};

using AnimationClipPtr = std::shared_ptr<AnimationClip>;

// A component that takes clip events. Every receiver on the playing object
// gets every event; it acts on the function names it knows.
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual void OnAnimationEvent(const AnimationEvent& event, AnimationState& state) = 0;
};

}  // namespace engine
