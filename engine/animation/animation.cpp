/*
 * Plays named states over shared clips by moving their times and weights and firing clip events.
 * Play, cross-fade and blend calls only set flags, weights and fade rates; time passes in Advance,
 * which the frame list reaches through StepFrame. Advance starts queued copies that are free to
 * go, cuts the frame at the nearest state end, and has MoveState carry each playing state over
 * that piece. Event receivers run in the middle of this and may play, stop or remove states, so
 * removal only marks a state, and the list is compacted once the outermost Batch closes.
 */
#include "engine/animation/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"

namespace engine {
namespace {

// Pieces of one step: each ends where a state ends. More than this many
// ends in one frame means a degenerate model (clips of no length queued in
// bulk); the rest of the frame then runs as one piece.
constexpr int kMaxPieces = 256;
// Passes of a looping clip counted one by one within one piece; past this
// the time is wrapped at once and later passes fire no events.
constexpr int kMaxPasses = 64;

// With StopAll the layers are not compared, so the order of `a` and `b` does not matter in either
// mode.
bool SameLayerOrAll(const AnimationState& a, const AnimationState& b, PlayMode mode) {
    return mode == PlayMode::StopAll || a.layer() == b.layer();
}

}  // namespace

// States removed while a loop walks the list are erased when the outermost
// operation ends.
struct Animation::Batch {
    // `advancing_` counts nesting: Remove opens a Batch inside the one Advance holds, and only the
    // count's return to 0 may erase. Erasing earlier would shift the indexes of the loops further
    // out and free states they still point to.
    explicit Batch(Animation* a) : a(a) { ++a->advancing_; }
    ~Batch() {
        if (--a->advancing_ == 0)
            a->Compact();
    }
    Animation* a;
};

// [SECTION] AnimationState

AnimationState::AnimationState(Animation* owner, std::string name, AnimationClipPtr clip)
    : owner_(owner), name_(std::move(name)), clip_(std::move(clip)) {}

// Enabling a waiting queued copy takes it out of the queue and starts it out of turn. Other states
// are not stopped, and the weight stays as it was.
void AnimationState::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled)
        waiting_ = false;
}

// `stopWhenFaded_` may stay set here without effect, since MoveState reads it only while a fade is
// running.
void AnimationState::SetWeight(float weight) {
    weight_ = weight;
    fading_ = false;
}

void AnimationState::AddMixingTransform(Transform* bone, bool recursive) {
    if (!bone)
        return;
    // A bone is listed once; adding it again only changes its recursive flag.
    for (Mix& m : mixing_) {
        if (m.bone.Get() == bone) {
            m.recursive = recursive;
            return;
        }
    }
    mixing_.push_back({bone, recursive});
}

// Removing the last entry makes the state move the whole model again. A null `bone` drops the
// entries whose bone no longer resolves.
void AnimationState::RemoveMixingTransform(Transform* bone) {
    std::erase_if(mixing_, [bone](const Mix& m) { return m.bone.Get() == bone; });
}

// An entry whose bone is gone matches nothing but still counts as a limit: a state whose mixing
// bones have all gone affects no bone, not the whole model. A null `bone` is affected only by
// states without mixing bones.
bool AnimationState::AffectsBone(const Transform* bone) const {
    if (mixing_.empty())
        return true;
    for (const Mix& m : mixing_) {
        const Transform* b = m.bone.Get();
        if (!b)
            continue;
        if (b == bone || (m.recursive && bone && bone->IsChildOf(b)))
            return true;
    }
    return false;
}

// Falls back to Once at the end, so the stepping code does not have to handle Default.
WrapMode AnimationState::EffectiveWrap() const {
    if (wrapMode_ != WrapMode::Default)
        return wrapMode_;
    if (owner_ && owner_->wrapMode() != WrapMode::Default)
        return owner_->wrapMode();
    if (clip_->wrapMode() != WrapMode::Default)
        return clip_->wrapMode();
    return WrapMode::Once;
}

// The weight is left as it is; CrossFadeNow and Blend set it to 0 themselves when they start a
// state that is not enabled.
void AnimationState::Halt() {
    enabled_ = false;
    time_ = 0;
    fading_ = false;
    stopWhenFaded_ = false;
}

// [SECTION] Animation: clips and states

Animation::Animation(const Animation& other)
    : Component(other),
      defaultClip_(other.defaultClip_),
      wrapMode_(other.wrapMode_),
      playAutomatically_(other.playAutomatically_) {
    // Settings are copied one by one, here and in MakeQueued, so a new setting of AnimationState
    // has to be added in both. A fade in progress is not carried over: the copied state stays at
    // the weight it had reached.
    for (const auto& s : other.states_) {
        if (s->isQueuedCopy() || s->removed_)
            continue;
        auto copy = std::unique_ptr<AnimationState>(new AnimationState(this, s->name_, s->clip_));
        copy->enabled_ = s->enabled_;
        copy->weight_ = s->weight_;
        copy->speed_ = s->speed_;
        copy->time_ = s->time_;
        copy->layer_ = s->layer_;
        copy->wrapMode_ = s->wrapMode_;
        copy->blendMode_ = s->blendMode_;
        copy->mixing_ = s->mixing_;  // remapped into the copied tree by OnCloned
        states_.push_back(std::move(copy));
    }
}

// The frame's list holds plain pointers, so the player must leave it before its memory goes.
// Leaving is harmless when it was not listed.
Animation::~Animation() {
    detail::RemoveAnimated(this);
}

void Animation::OnCloned(const CloneMap& map) {
    for (auto& s : states_)
        for (auto& m : s->mixing_)
            if (Transform* b = m.bone.Get())
                m.bone = map.Map(b);
}

// The state goes to the end of the list, and its address stays valid as the list grows, because
// the list holds pointers to separately allocated states. The default clip is not changed.
AnimationState* Animation::AddClip(AnimationClipPtr clip, std::string name) {
    if (!clip)
        return nullptr;
    if (name.empty())
        name = clip->name();
    // Removing the old state also takes its queued copies. Inside a Batch the old one stays in the
    // list for a while, but GetState skips removed states, so the name already finds the new one.
    if (AnimationState* old = GetState(name))
        Remove(old);
    states_.push_back(std::unique_ptr<AnimationState>(
        new AnimationState(this, std::move(name), std::move(clip))));
    AnimationState* s = states_.back().get();
    if (advancing_ == 0)
        Compact();
    return s;
}

void Animation::RemoveClip(std::string_view name) {
    const Batch batch(this);
    for (auto& s : states_)
        if (!s->removed_ && (s->name_ == name || (s->original_ && s->original_->name_ == name)))
            Remove(s.get());
}

// Queued copies are passed over, so a call by name acts on the original state even while a copy of
// it plays.
AnimationState* Animation::GetState(std::string_view name) const {
    for (const auto& s : states_)
        if (!s->removed_ && !s->isQueuedCopy() && s->name_ == name)
            return s.get();
    return nullptr;
}

AnimationClip* Animation::GetClip(std::string_view name) const {
    AnimationState* s = GetState(name);
    return s ? s->clip() : nullptr;
}

// The default is kept as a clip, not as a state, so it outlives the removal of the state it came
// from.
bool Animation::SetClip(std::string_view stateName) {
    AnimationState* s = GetState(stateName);
    if (!s)
        return false;
    defaultClip_ = s->clip_;
    return true;
}

size_t Animation::GetClipCount() const {
    return static_cast<size_t>(std::count_if(states_.begin(), states_.end(), [](const auto& s) {
        return !s->removed_ && !s->isQueuedCopy();
    }));
}

// Compares addresses and does not read through `state`, so a caller can ask about a queued copy
// that may have ended since.
bool Animation::Contains(const AnimationState* state) const {
    for (const auto& s : states_)
        if (s.get() == state)
            return !s->removed_;
    return false;
}

// Marks the state and leaves the erasing to the Batch. Halting it and clearing `waiting_` make it
// inert at once for loops that still meet it. The call recurses into queued copies, which hold a
// plain pointer to their original and must not outlast it.
void Animation::Remove(AnimationState* s) {
    const Batch batch(this);
    s->Halt();
    s->waiting_ = false;
    s->removed_ = true;
    anyRemoved_ = true;
    // Copies of a removed state lose their original with it.
    for (auto& c : states_)
        if (c->original_ == s && !c->removed_)
            Remove(c.get());
}

// Must run only when no loop is walking `states_`, since it frees the removed states and shifts
// the rest.
void Animation::Compact() {
    if (!anyRemoved_)
        return;
    std::erase_if(states_, [](const auto& s) { return s->removed_; });
    anyRemoved_ = false;
}

// [SECTION] Playing

bool Animation::isPlaying() const {
    // The weight is not looked at: a state blended down to 0 still counts as playing while it is
    // enabled.
    return std::any_of(states_.begin(), states_.end(),
                       [](const auto& s) { return s->enabled_ && !s->waiting_ && !s->removed_; });
}

bool Animation::IsPlaying(std::string_view name) const {
    for (const auto& s : states_) {
        if (!s->enabled_ || s->waiting_ || s->removed_)
            continue;
        if (s->name_ == name || (s->original_ && s->original_->name_ == name))
            return true;
    }
    return false;
}

// Clears the way for `keep`, which must not be null. Ordinary states are halted and stay in the
// list, while queued copies are removed, as they exist for one play only. Those that fade keep
// playing until MoveState brings their weight to 0 and ends them there.
void Animation::StopOthers(const AnimationState* keep, PlayMode mode, bool fade, float fadeLength) {
    const Batch batch(this);
    for (size_t i = 0; i < states_.size(); ++i) {
        AnimationState* s = states_[i].get();
        if (s == keep || s->removed_ || !SameLayerOrAll(*s, *keep, mode))
            continue;
        if (s->waiting_) {
            // An explicit play takes over the layer: what waited there goes.
            if (!keep->isQueuedCopy())
                Remove(s);
            continue;
        }
        if (!s->enabled_)
            continue;
        // A state with no weight has nothing to fade from, so it ends at once even in a
        // cross-fade.
        if (!fade || fadeLength <= 0 || s->weight_ <= 0) {
            if (s->isQueuedCopy())
                Remove(s);
            else
                s->Halt();
            continue;
        }
        // A fade-out asked again keeps at least its pace: recomputed from
        // the weight left, one asked every frame would never reach 0.
        const bool again = s->fading_ && s->stopWhenFaded_ && s->target_ == 0;
        // For example, weight 1 faded over 0.3 s gives about 3.33 per second. Asked again at
        // weight 0.5, the new rate would be 1.67, so 3.33 is kept.
        s->fadeRate_ = std::max(again ? s->fadeRate_ : 0.0f, s->weight_ / fadeLength);
        s->fading_ = true;
        s->stopWhenFaded_ = true;
        s->target_ = 0;
    }
}

// The time is not reset: a state already playing goes on from where it is, and a halted one starts
// at 0 because Halt rewound it.
void Animation::StartNow(AnimationState* s, PlayMode mode) {
    StopOthers(s, mode, false, 0);
    s->enabled_ = true;
    s->waiting_ = false;
    s->weight_ = 1;
    s->fading_ = false;
    s->stopWhenFaded_ = false;
}

// A state still playing, even one fading out, rises from the weight it has; one that was not
// enabled starts from 0.
void Animation::CrossFadeNow(AnimationState* s, float fade, PlayMode mode) {
    StopOthers(s, mode, true, fade);
    if (!s->enabled_) {
        s->enabled_ = true;
        s->weight_ = 0;
    }
    s->waiting_ = false;
    // Cancels a fade-out in progress; otherwise the state could still be marked to stop when a
    // fade ends.
    s->stopWhenFaded_ = false;
    if (fade <= 0 || s->weight_ >= 1) {
        s->weight_ = std::max(s->weight_, 1.0f);
        s->fading_ = false;
        return;
    }
    // A fade-in asked again (the body asks every frame) keeps at least its
    // pace.
    const bool again = s->fading_ && s->target_ == 1;
    // From weight 0.4 over 0.3 s the rate is 0.6 / 0.3 = 2 per second.
    s->fadeRate_ = std::max(again ? s->fadeRate_ : 0.0f, (1 - s->weight_) / fade);
    s->fading_ = true;
    s->target_ = 1;
}

bool Animation::Play(PlayMode mode) {
    // The state is looked up by the clip's own name, and the result is false when no state has
    // that name.
    return defaultClip_ && Play(defaultClip_->name(), mode);
}

bool Animation::Play(std::string_view name, PlayMode mode) {
    AnimationState* s = GetState(name);
    if (!s)
        return false;
    StartNow(s, mode);
    return true;
}

void Animation::CrossFade(std::string_view name, float fadeLength, PlayMode mode) {
    if (AnimationState* s = GetState(name))
        CrossFadeNow(s, fadeLength, mode);
}

// Unlike CrossFade, this stops no other state. A state blended to 0 stays enabled and its time
// runs on, because `stopWhenFaded_` is cleared.
void Animation::Blend(std::string_view name, float targetWeight, float fadeLength) {
    AnimationState* s = GetState(name);
    if (!s)
        return;
    if (!s->enabled_) {
        s->enabled_ = true;
        s->weight_ = 0;
    }
    s->stopWhenFaded_ = false;
    if (fadeLength <= 0 || s->weight_ == targetWeight) {
        s->weight_ = targetWeight;
        s->fading_ = false;
        return;
    }
    const bool again = s->fading_ && s->target_ == targetWeight;
    s->fadeRate_ =
        std::max(again ? s->fadeRate_ : 0.0f, std::abs(targetWeight - s->weight_) / fadeLength);
    s->fading_ = true;
    s->target_ = targetWeight;
}

// Copies still waiting in the queue are removed as well, so nothing starts after the stop.
void Animation::Stop() {
    const Batch batch(this);
    for (size_t i = 0; i < states_.size(); ++i) {
        AnimationState* s = states_[i].get();
        if (s->removed_)
            continue;
        if (s->isQueuedCopy())
            Remove(s);
        else
            s->Halt();
    }
}

void Animation::Stop(std::string_view name) {
    const Batch batch(this);
    for (size_t i = 0; i < states_.size(); ++i) {
        AnimationState* s = states_[i].get();
        if (s->removed_)
            continue;
        if (s->original_ && s->original_->name_ == name)
            Remove(s);
        else if (s->name_ == name)
            s->Halt();
    }
}

// Only the times change: playing states go on from 0, and no events fire for the jump.
void Animation::Rewind() {
    for (auto& s : states_)
        s->time_ = 0;
}

void Animation::Rewind(std::string_view name) {
    for (auto& s : states_)
        if (s->name_ == name || (s->original_ && s->original_->name_ == name))
            s->time_ = 0;
}

// The copy takes the original's settings as they are now; later changes to the original do not
// reach it. Its own time starts at 0, so a state can be queued behind itself.
AnimationState* Animation::MakeQueued(AnimationState* original, QueueMode queue, PlayMode mode,
                                      bool crossFade, float fade) {
    auto copy = std::unique_ptr<AnimationState>(
        new AnimationState(this, original->name_ + " - Queued Clone", original->clip_));
    copy->speed_ = original->speed_;
    copy->layer_ = original->layer_;
    copy->wrapMode_ = original->wrapMode_;
    copy->blendMode_ = original->blendMode_;
    copy->mixing_ = original->mixing_;
    copy->original_ = original;
    copy->waiting_ = true;
    copy->queueCrossFade_ = crossFade;
    copy->queueFade_ = fade;
    copy->queuePlayMode_ = mode;
    states_.push_back(std::move(copy));
    AnimationState* s = states_.back().get();
    // StopOthers spares waiting copies when the state to keep is itself a queued copy, so playing
    // one now does not empty the queue.
    if (queue == QueueMode::PlayNow) {
        s->waiting_ = false;
        if (crossFade)
            CrossFadeNow(s, fade, mode);
        else
            StartNow(s, mode);
    }
    return s;
}

AnimationState* Animation::PlayQueued(std::string_view name, QueueMode queue, PlayMode mode) {
    AnimationState* s = GetState(name);
    return s ? MakeQueued(s, queue, mode, false, 0) : nullptr;
}

AnimationState* Animation::CrossFadeQueued(std::string_view name, float fadeLength, QueueMode queue,
                                           PlayMode mode) {
    AnimationState* s = GetState(name);
    return s ? MakeQueued(s, queue, mode, true, fadeLength) : nullptr;
}

bool Animation::LayerBusy(const AnimationState* waiting) const {
    for (const auto& s : states_) {
        if (s.get() == waiting || s->removed_)
            continue;
        if (!SameLayerOrAll(*s, *waiting, waiting->queuePlayMode_))
            continue;
        // An earlier copy still waiting goes first.
        if (s->waiting_)
            return true;
        if (s->enabled_)
            return true;
    }
    return false;
}

// A copy queued with StopAll waits for the states of every layer, so it counts as behind `s`
// whatever its layer.
bool Animation::HasWaitingBehind(const AnimationState* s) const {
    for (const auto& w : states_)
        if (w.get() != s && w->waiting_ && !w->removed_ &&
            (w->queuePlayMode_ == PlayMode::StopAll || w->layer_ == s->layer_))
            return true;
    return false;
}

// Starts the copies in the order they were queued. Each start enables its state before the next
// copy is checked, so a second copy on the same layer finds it busy. Advance calls this inside its
// Batch, which keeps the indexes steady.
void Animation::StartReadyQueued() {
    for (size_t i = 0; i < states_.size(); ++i) {
        AnimationState* s = states_[i].get();
        if (!s->waiting_ || s->removed_)
            continue;
        // Only the first waiting copy of a layer can be free to start.
        bool earlier = false;
        for (size_t j = 0; j < i && !earlier; ++j) {
            const AnimationState* e = states_[j].get();
            earlier = e->waiting_ && !e->removed_ && SameLayerOrAll(*e, *s, s->queuePlayMode_);
        }
        if (earlier)
            continue;
        bool busy = false;
        for (const auto& o : states_)
            if (o.get() != s && !o->removed_ && !o->waiting_ && o->enabled_ &&
                SameLayerOrAll(*o, *s, s->queuePlayMode_))
                busy = true;
        if (busy)
            continue;
        s->waiting_ = false;
        // The states it waited for have already ended, so a queued cross-fade only raises the copy
        // from 0; nothing fades out against it.
        if (s->queueCrossFade_)
            CrossFadeNow(s, s->queueFade_, s->queuePlayMode_);
        else
            StartNow(s, s->queuePlayMode_);
    }
}

// [SECTION] Weights

float Animation::EffectiveWeight(const AnimationState& state, const Transform* bone) const {
    // Walks the layers from the highest down to the state's own, taking what each uses from
    // `remaining`. With 0.25 used on layer 1, layer 0 has 0.75 left; weights 1 and 0.5 there sum
    // to 1.5 and are scaled to 0.5 and 0.25. A smaller sum is not scaled up.
    if (!state.enabled_ || state.waiting_ || state.removed_ || !state.AffectsBone(bone))
        return 0;
    // Additive states neither share nor use up the layers' weight, so their own weight is returned
    // as it is.
    if (state.blendMode_ == AnimationBlendMode::Additive)
        return state.weight_;
    float remaining = 1;
    bool haveLayer = false;
    int32_t layer = 0;
    for (const auto& s : states_)
        if (!haveLayer || s->layer_ > layer) {
            layer = s->layer_;
            haveLayer = true;
        }
    while (true) {
        float sum = 0;
        for (const auto& s : states_)
            if (s->layer_ == layer && s->enabled_ && !s->waiting_ && !s->removed_ &&
                s->blendMode_ == AnimationBlendMode::Blend && s->AffectsBone(bone))
                sum += std::max(0.0f, s->weight_);
        if (layer == state.layer_) {
            if (remaining <= 0 || sum <= 0)
                return 0;
            const float w = std::max(0.0f, state.weight_);
            return sum > remaining ? w * remaining / sum : w;
        }
        // Taking at most `remaining` keeps it from going below 0 when a layer's weights sum to
        // more than is left.
        remaining -= std::min(sum, remaining);
        // The next layer down that has states.
        bool found = false;
        int32_t next = 0;
        for (const auto& s : states_)
            if (s->layer_ < layer && (!found || s->layer_ > next)) {
                next = s->layer_;
                found = true;
            }
        if (!found)
            return 0;
        layer = next;
    }
}

// [SECTION] Stepping

float Animation::TimeToEnd(const AnimationState* s) const {
    // Seconds until the state ends at its present speed, or -1 when no end is in sight. A Once
    // state of length 1 at time 0.4 and speed 2 has 0.3 s left. A time already past the end gives
    // 0, so the state ends in the next piece.
    const float len = s->length();
    const float speed = s->speed_;
    if (speed == 0 || !s->enabled_ || s->waiting_ || s->removed_)
        return -1;
    const WrapMode wrap = s->EffectiveWrap();
    if (wrap == WrapMode::Once) {
        const float left = speed > 0 ? len - s->time_ : s->time_;
        return std::max(0.0f, left / std::abs(speed));
    }
    if ((wrap == WrapMode::Loop || wrap == WrapMode::PingPong) && HasWaitingBehind(s)) {
        // A looping state lets a queue behind it go at the end of its pass.
        if (len <= 0)
            return 0;
        // Loop times may have been set outside the clip: with length 1, 2.3 counts as 0.3, and
        // -0.25 as 0.75.
        float in = std::fmod(s->time_, len);
        if (in < 0)
            in += len;
        const float left = speed > 0 ? len - in : in;
        return std::max(0.0f, left / std::abs(speed));
    }
    return -1;
}

// The range takes its lower bound and leaves out the upper one unless `includeEnd` is set, so
// steps that join fire an event at the joint once: 0 to 0.3 leaves an event at 0.3 to the step
// from 0.3 to 0.6. Events fire in the clip's order. The caller must hold a Batch, since a receiver
// may remove `s`.
void Animation::Deliver(AnimationState* s, float from, float to, bool includeEnd) {
    const AnimationClipPtr clip = s->clip_;  // kept alive while receivers run
    if (clip->events().empty() || !gameObject())
        return;
    const float lo = std::min(from, to);
    const float hi = std::max(from, to);
    for (size_t i = 0; i < clip->events().size(); ++i) {
        const float t = clip->events()[i].time;
        const bool inside = (t >= lo && t < hi) || (includeEnd && t == hi);
        if (!inside)
            continue;
        // A copy: a receiver may add events to the clip while it runs.
        const AnimationEvent event = clip->events()[i];
        GameObject* object = gameObject();
        // The count is read again on each turn, because a receiver may change the object's
        // components.
        for (size_t c = 0; c < object->componentCount(); ++c) {
            Component* component = object->GetComponentAt(c);
            if (!component->IsAlive())
                continue;
            if (auto* receiver = dynamic_cast<AnimationEventReceiver*>(component))
                receiver->OnAnimationEvent(event, *s);
        }
        // A receiver that stops or removes the state also cancels the events left in this range.
        if (!s->enabled_ || s->removed_)
            return;
    }
}

// Moves the time and fires events first, then the fade, then ends the state if `reachesEnd` says
// so. Advance passes that flag only when the piece was cut at an end and this state's own end
// falls within it.
void Animation::MoveState(AnimationState* s, float step, bool reachesEnd) {
    const float len = s->length();
    const float speed = s->speed_;
    const WrapMode wrap = s->EffectiveWrap();
    if (speed != 0 && step > 0) {
        float from = s->time_;
        float to = from + speed * step;
        // Sets the end exactly, since `speed * step` may land a rounding error short of it and
        // miss the last events.
        if (reachesEnd) {
            to = speed > 0 ? (wrap == WrapMode::Once ? len : from + (len - std::fmod(from, len)))
                           : 0;
        }
        if (wrap == WrapMode::Loop || wrap == WrapMode::PingPong) {
            if (len > 0) {
                // Each pass over the clip fires its events once.
                int passes = 0;
                // With length 1, going from 0.75 to 2.25 delivers 0.75 to 1, then 0 to 1, and
                // leaves 0 to 0.25 for the call after the loops.
                while (speed > 0 && to >= len && passes < kMaxPasses && s->enabled_) {
                    Deliver(s, from, len, false);
                    from = 0;
                    to -= len;
                    ++passes;
                }
                while (speed < 0 && to < 0 && passes < kMaxPasses && s->enabled_) {
                    Deliver(s, from, 0, true);
                    from = len;
                    to += len;
                    ++passes;
                }
                to = std::fmod(to, len);
                if (to < 0)
                    to += len;
            }
            if (s->enabled_ && !s->removed_)
                Deliver(s, from, to, false);
        } else {
            // Here the time holds at either end of the clip. The end's event is included only in
            // the step that arrives there; a state resting at its end has `clamped` equal to
            // `from` and does not fire it again each frame.
            const float clamped = std::clamp(to, 0.0f, len);
            Deliver(s, from, clamped, clamped != from && (clamped == len || clamped == 0));
            to = clamped;
        }
        // Storing `to` now would undo the rewind that Halt has just made.
        if (s->removed_ || !s->enabled_)
            return;  // a receiver stopped it
        s->time_ = to;
    }
    if (s->fading_ && step > 0) {
        // Fades run on game seconds and are not scaled by the state's speed, so even a state at
        // speed 0 fades.
        const float delta = s->fadeRate_ * step;
        if (s->weight_ < s->target_)
            s->weight_ = std::min(s->target_, s->weight_ + delta);
        else
            s->weight_ = std::max(s->target_, s->weight_ - delta);
        // The exact comparison works because min and max above return the target itself once it is
        // reached or passed.
        if (s->weight_ == s->target_) {
            s->fading_ = false;
            if (s->stopWhenFaded_ && s->target_ <= 0) {
                if (s->isQueuedCopy())
                    Remove(s);
                else
                    s->Halt();
                return;
            }
        }
    }
    // This also ends a looping state when a queued copy waits behind it, which frees its layer for
    // that copy.
    if (reachesEnd) {
        if (s->isQueuedCopy())
            Remove(s);
        else
            s->Halt();
    }
}

// With 0.1 s left in a Once state and a copy queued behind it, Advance(0.25) runs a piece of 0.1,
// ends the state, starts the copy and moves it by the other 0.15. A negative time counts as 0,
// which can still start queued copies.
void Animation::Advance(float seconds) {
    const Batch batch(this);
    float remaining = std::max(0.0f, seconds);
    for (int piece = 0; piece < kMaxPieces; ++piece) {
        StartReadyQueued();
        float step = remaining;
        bool anyEnd = false;
        for (const auto& s : states_) {
            const float toEnd = TimeToEnd(s.get());
            // An end exactly at the close of the step counts too, so the state ends in this frame
            // and not the next.
            if (toEnd >= 0 && toEnd <= step) {
                step = toEnd;
                anyEnd = true;
            }
        }
        if (piece == kMaxPieces - 1) {
            step = remaining;
            anyEnd = false;
        }
        // States added by event receivers during this piece are not moved in it; they join from
        // the next piece, if there is one.
        const size_t n = states_.size();
        for (size_t i = 0; i < n && i < states_.size(); ++i) {
            AnimationState* s = states_[i].get();
            if (!s->enabled_ || s->waiting_ || s->removed_)
                continue;
            // Worked out again because receivers run by earlier states may have changed this one
            // or the queue behind it. A looping state whose waiting copy was removed then plays
            // on.
            const float toEnd = TimeToEnd(s);
            MoveState(s, step, anyEnd && toEnd >= 0 && toEnd <= step);
        }
        remaining -= step;
        // Without an end the step took all that remained, so the frame is done.
        if (!anyEnd && remaining <= 0)
            break;
        if (remaining <= 0) {
            // What waited for the end that came last starts now, at its time.
            StartReadyQueued();
            break;
        }
    }
}

// Does nothing when no state bears the default clip's name.
void Animation::Start() {
    if (playAutomatically_ && defaultClip_)
        Play(defaultClip_->name());
}

void Animation::OnEnable() {
    detail::AddAnimated(this);
}

// The states keep their times and weights, so a player enabled again goes on from where it stood.
void Animation::OnDisable() {
    detail::RemoveAnimated(this);
}

}  // namespace engine
