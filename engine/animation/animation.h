#pragma once
// The clip player of a model: named states over shared clips, each with a
// weight, speed, time, layer, wrap mode and blend mode, and optional mixing
// bones. Cross-fades, blends to a weight, plays and stops, queued plays
// (queued copies of a state that go away when they end) and clip events.
//
// The players are stepped on game seconds once per frame, after Update and
// its tasks (the Animate frame phase), while their object is active and they
// are enabled; Advance steps one by hand. Within a step, time runs in pieces
// that end where a state ends, so a state queued behind another starts at
// the exact moment the other ends, however long the frame. Events fire once
// each time the played time passes them.
//
// Nothing is drawn: the states' weights, times and events are the model.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animated.h"
#include "engine/animation/animation_clip.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

enum class AnimationBlendMode : uint8_t { Blend = 0, Additive = 1 };
enum class PlayMode : uint8_t { StopSameLayer = 0, StopAll = 4 };
enum class QueueMode : uint8_t { CompleteOthers = 0, PlayNow = 2 };

class Animation;

class AnimationState final : public Object {
public:
    const std::string& name() const { return name_; }
    AnimationClip* clip() const { return clip_.get(); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    float weight() const { return weight_; }
    // The weight a fade in progress ends at; the weight itself otherwise.
    float targetWeight() const { return fading_ ? target_ : weight_; }
    // Setting the weight ends a fade in progress.
    void SetWeight(float weight);
    float speed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }
    float time() const { return time_; }
    void SetTime(float time) { time_ = time; }
    float normalizedTime() const { return length() > 0 ? time_ / length() : 0; }
    void SetNormalizedTime(float t) { time_ = t * length(); }
    float length() const { return clip_->length(); }
    int32_t layer() const { return layer_; }
    void SetLayer(int32_t layer) { layer_ = layer; }
    // Default takes the player's wrap mode, then the clip's.
    WrapMode wrapMode() const { return wrapMode_; }
    void SetWrapMode(WrapMode mode) { wrapMode_ = mode; }
    AnimationBlendMode blendMode() const { return blendMode_; }
    void SetBlendMode(AnimationBlendMode mode) { blendMode_ = mode; }

    // Limits the state to the bone (and its descendants when recursive).
    // A state without mixing bones moves the whole model.
    void AddMixingTransform(Transform* bone, bool recursive = true);
    void RemoveMixingTransform(Transform* bone);
    size_t mixingTransformCount() const { return mixing_.size(); }
    bool AffectsBone(const Transform* bone) const;

    // A copy made by PlayQueued or CrossFadeQueued, and the state it copies.
    bool isQueuedCopy() const { return original_ != nullptr; }
    // Still waiting for the states before it to end.
    bool isWaitingInQueue() const { return waiting_; }

private:
    friend class Animation;
    AnimationState(Animation* owner, std::string name, AnimationClipPtr clip);

    WrapMode EffectiveWrap() const;
    void Halt();  // stopped and rewound, fades cancelled

    struct Mix {
        Ref<Transform> bone;
        bool recursive;
    };

    Animation* owner_;
    std::string name_;
    AnimationClipPtr clip_;
    bool enabled_ = false;
    float weight_ = 0;
    float speed_ = 1;
    float time_ = 0;
    int32_t layer_ = 0;
    WrapMode wrapMode_ = WrapMode::Default;
    AnimationBlendMode blendMode_ = AnimationBlendMode::Blend;
    std::vector<Mix> mixing_;
    // Fading: towards `target_` at `fadeRate_` weight per second.
    bool fading_ = false;
    bool stopWhenFaded_ = false;
    float target_ = 0;
    float fadeRate_ = 0;
    // Queued copies.
    AnimationState* original_ = nullptr;
    bool waiting_ = false;
    bool queueCrossFade_ = false;
    float queueFade_ = 0;
    PlayMode queuePlayMode_ = PlayMode::StopSameLayer;
    bool removed_ = false;
};

class Animation final : public Component, public detail::Animated {
public:
    Animation() = default;
    // A copy has states of its own over the same clips; queued copies and
    // mixing bones outside the copied tree are left behind.
    Animation(const Animation& other);
    ~Animation() override;

    // [SECTION] Clips and states.
    // A state named `name` (the clip's name when empty) over the clip; an
    // existing state of that name is replaced.
    AnimationState* AddClip(AnimationClipPtr clip, std::string name = {});
    void RemoveClip(std::string_view name);
    // The state of that name, or null.
    AnimationState* operator[](std::string_view name) const { return GetState(name); }
    AnimationState* GetState(std::string_view name) const;
    AnimationClip* GetClip(std::string_view name) const;
    // Every state, queued copies included, in the order they were made.
    size_t stateCount() const { return states_.size(); }
    AnimationState* GetStateAt(size_t i) const { return states_[i].get(); }
    // States that are not queued copies (the clip count of the model).
    size_t GetClipCount() const;
    // Whether the state still belongs to this player (queued copies end).
    bool Contains(const AnimationState* state) const;

    // The default clip, played by Play() and on start when playAutomatically.
    AnimationClip* clip() const { return defaultClip_.get(); }
    void SetClip(AnimationClipPtr clip) { defaultClip_ = std::move(clip); }
    // The clip of the named state; false when there is none.
    bool SetClip(std::string_view stateName);
    bool playAutomatically() const { return playAutomatically_; }
    void SetPlayAutomatically(bool on) { playAutomatically_ = on; }
    WrapMode wrapMode() const { return wrapMode_; }
    void SetWrapMode(WrapMode mode) { wrapMode_ = mode; }

    // [SECTION] Playing.
    bool isPlaying() const;
    // The state or one of its queued copies plays.
    bool IsPlaying(std::string_view name) const;
    // False when there is no such state.
    bool Play(PlayMode mode = PlayMode::StopSameLayer);
    bool Play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
    void CrossFade(std::string_view name, float fadeLength = 0.3f,
                   PlayMode mode = PlayMode::StopSameLayer);
    void Blend(std::string_view name, float targetWeight = 1.0f, float fadeLength = 0.3f);
    void Stop();
    void Stop(std::string_view name);
    void Rewind();
    void Rewind(std::string_view name);
    // A queued copy of the state, or null when there is no such state.
    AnimationState* PlayQueued(std::string_view name, QueueMode queue = QueueMode::CompleteOthers,
                               PlayMode mode = PlayMode::StopSameLayer);
    AnimationState* CrossFadeQueued(std::string_view name, float fadeLength = 0.3f,
                                    QueueMode queue = QueueMode::CompleteOthers,
                                    PlayMode mode = PlayMode::StopSameLayer);
    // Evaluates the pose at the states' current times without moving them
    // (no events). Headless, the count of samples is what is kept.
    void Sample() { ++samples_; }
    int64_t sampleCount() const { return samples_; }

    // [SECTION] Weights as the pose would mix them at a bone: upper layers
    // take weight first, blended states of one layer share what is left
    // (scaled down when they sum to more), additive states add their own
    // weight on top; a state that does not reach the bone has none there.
    float EffectiveWeight(const AnimationState& state, const Transform* bone) const;

    // [SECTION] Stepping.
    // Advances every state by `seconds` of game time.
    void Advance(float seconds);
    void StepFrame(float seconds) override { Advance(seconds); }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const CloneMap& map) override;

private:
    friend class AnimationState;
    struct Batch;

    AnimationState* MakeQueued(AnimationState* original, QueueMode queue, PlayMode mode,
                               bool crossFade, float fade);
    void StopOthers(const AnimationState* keep, PlayMode mode, bool fade, float fadeLength);
    void StartNow(AnimationState* s, PlayMode mode);
    void CrossFadeNow(AnimationState* s, float fade, PlayMode mode);
    void StartReadyQueued();
    bool LayerBusy(const AnimationState* waiting) const;
    bool HasWaitingBehind(const AnimationState* s) const;
    // Moves one state by `step` seconds; true when it reached its end.
    void MoveState(AnimationState* s, float step, bool reachesEnd);
    float TimeToEnd(const AnimationState* s) const;
    void Deliver(AnimationState* s, float from, float to, bool includeEnd);
    void Remove(AnimationState* s);
    void Compact();

    std::vector<std::unique_ptr<AnimationState>> states_;
    AnimationClipPtr defaultClip_;
    WrapMode wrapMode_ = WrapMode::Default;
    bool playAutomatically_ = true;
    int64_t samples_ = 0;
    bool anyRemoved_ = false;
    int advancing_ = 0;
};

}  // namespace engine
