/*
 * Runs the state machines of an animator controller, one per layer. The controller's data is only
 * read here; each Animator keeps its own parameter values, layer positions and behaviour objects,
 * which Rebind builds with indexes matching the controller's. Setters and the play calls change
 * that state from outside, and Update scales the time and steps each layer in turn. A step takes
 * the transitions whose conditions hold, moves clip time forward in pieces, and tells the state
 * behaviours of enter, update and exit.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// Transitions one layer may take within one step; a controller whose
// zero-length states lead round in a ring stops there until the next step.
constexpr int kMaxTransitionsPerStep = 16;
// Bounds the loop in StepLayer, where a pass either takes a transition or spends time. Time left
// after the last pass is not carried into the next step.
constexpr int kMaxPieces = 64;

// Being a local static, the map is built on first use, so static initialisers of other source
// files can register into it whatever their order.
std::map<std::string, StateMachineBehaviours::Maker, std::less<>>& Makers() {
    // Behaviour types are code, registered once per process by their owners.
    static std::map<std::string, StateMachineBehaviours::Maker, std::less<>> makers;
    return makers;
}

// animationClips returns a reference, so the empty answer needs an object that lives on.
const std::vector<AnimationClipPtr>& NoClips() {
    static const std::vector<AnimationClipPtr> none;
    return none;
}

}  // namespace

// Accepts the short name or the full path. Info that describes no state matches nothing, not even
// an empty name.
bool AnimatorStateInfo::IsName(std::string_view name) const {
    return state && (state->name == name || state->fullPath == name);
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const {
    return state && state->tag == tag;
}

// Registering a name again replaces its maker. Animators already bound keep the behaviours they
// have until their next Rebind.
void StateMachineBehaviours::Register(std::string name, Maker maker) {
    Makers()[std::move(name)] = std::move(maker);
}

bool StateMachineBehaviours::IsRegistered(std::string_view name) {
    return Makers().find(name) != Makers().end();
}

// Null for an unknown name as well as for an empty maker; MakeBehaviours turns both into a
// warning.
std::unique_ptr<StateMachineBehaviour> StateMachineBehaviours::Make(std::string_view name) {
    const auto it = Makers().find(name);
    return it == Makers().end() || !it->second ? nullptr : it->second();
}

// [SECTION] Controller

Animator::Animator(const Animator& other) : Component(other), speed_(other.speed_) {
    // Binding has to come first, because Rebind resets values and weights to the controller's
    // defaults; the copies then overwrite them. Current states, times and running crossings are
    // not copied, so the copy starts in the default states with behaviour objects of its own.
    SetRuntimeAnimatorController(other.controller_);
    values_ = other.values_;
    for (size_t i = 0; i < layers_.size() && i < other.layers_.size(); ++i)
        layers_[i].weight = other.layers_[i].weight;
}

// Takes the animator off the list of animated objects, so the list keeps no pointer to a destroyed
// one.
Animator::~Animator() {
    detail::RemoveAnimated(this);
}

// Starts over even when given the controller already in use: parameters, layers and behaviours are
// all rebuilt.
void Animator::SetRuntimeAnimatorController(AnimatorControllerPtr controller) {
    controller_ = std::move(controller);
    Rebind();
}

const std::vector<AnimationClipPtr>& Animator::animationClips() const {
    return controller_ ? controller_->animationClips() : NoClips();
}

// Establishes the rule the rest relies on: values_[i] belongs to parameters()[i] and layers_[i] to
// layers()[i], so later code indexes them without checks. Old behaviours are dropped without an
// exit call. The default states are set here but entered only by the first step or cross-fade.
void Animator::Rebind() {
    values_.clear();
    layers_.clear();
    behaviours_.clear();
    if (!controller_)
        return;
    // Each value carries a float, an int and a bool; the parameter's type decides which of them
    // matters.
    for (const auto& p : controller_->parameters())
        values_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
    for (const auto& l : controller_->layers()) {
        Layer layer;
        layer.current = l.defaultState;
        layer.weight = l.defaultWeight;
        layers_.push_back(layer);
    }
    MakeBehaviours();
}

// Creates one entry per state that lists behaviours, marked with its layer and state index for
// Find. An unknown name costs a warning and is skipped, while the state's other behaviours still
// work.
void Animator::MakeBehaviours() {
    const auto& layers = controller_->layers();
    for (size_t li = 0; li < layers.size(); ++li) {
        for (size_t si = 0; si < layers[li].states.size(); ++si) {
            const AnimatorStateData& s = layers[li].states[si];
            if (s.behaviours.empty())
                continue;
            Behaviours b{static_cast<int32_t>(li), static_cast<int32_t>(si), {}};
            for (const std::string& name : s.behaviours) {
                if (auto made = StateMachineBehaviours::Make(name))
                    b.list.push_back(std::move(made));
                else
                    Log::Warning("[Animator] no state behaviour \"{}\" for state \"{}\" of \"{}\"",
                                 name, s.fullPath, controller_->name());
            }
            behaviours_.push_back(std::move(b));
        }
    }
}

// [SECTION] Parameters

bool Animator::Live() const {
    // Guards the parameter setters and cross-fades, which do nothing while the object is inactive.
    // Getters and SetLayerWeight do not ask it.
    return controller_ && gameObject() && gameObject()->activeInHierarchy();
}

// Gives -1 for an unknown name and warns, but stays silent when there is no controller at all.
int32_t Animator::Param(std::string_view name) const {
    const int32_t i = controller_ ? controller_->FindParameter(name) : -1;
    if (i < 0 && controller_)
        Log::Warning("[Animator] parameter \"{}\" does not exist in \"{}\"", name,
                     controller_->name());
    return i;
}

// Asks the controller directly rather than through Param, so probing for a name logs no warning.
bool Animator::HasParameter(std::string_view name) const {
    return controller_ && controller_->FindParameter(name) >= 0;
}

// A trigger uses the same bool slot as a bool parameter. It stays set until a transition that
// tests it is taken or ResetTrigger clears it.
void Animator::SetTrigger(std::string_view name) {
    if (!Live())
        return;
    if (const int32_t i = Param(name); i >= 0)
        values_[static_cast<size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    if (!Live())
        return;
    if (const int32_t i = Param(name); i >= 0)
        values_[static_cast<size_t>(i)].b = false;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (!Live())
        return;
    if (const int32_t i = Param(name); i >= 0)
        values_[static_cast<size_t>(i)].b = value;
}

// An unknown name reads as false; the numeric getters give 0 in the same case.
bool Animator::GetBool(std::string_view name) const {
    const int32_t i = Param(name);
    return i >= 0 && values_[static_cast<size_t>(i)].b;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (!Live())
        return;
    if (const int32_t i = Param(name); i >= 0)
        values_[static_cast<size_t>(i)].f = value;
}

float Animator::GetFloat(std::string_view name) const {
    const int32_t i = Param(name);
    return i >= 0 ? values_[static_cast<size_t>(i)].f : 0;
}

void Animator::SetInteger(std::string_view name, int32_t value) {
    if (!Live())
        return;
    if (const int32_t i = Param(name); i >= 0)
        values_[static_cast<size_t>(i)].i = value;
}

int32_t Animator::GetInteger(std::string_view name) const {
    const int32_t i = Param(name);
    return i >= 0 ? values_[static_cast<size_t>(i)].i : 0;
}

// The setters by id may use controller_ unchecked because Live has tested it. Unlike those by
// name, they ignore an unknown id without a warning.
void Animator::SetTrigger(int32_t id) {
    if (!Live())
        return;
    if (const int32_t i = controller_->FindParameter(id); i >= 0)
        values_[static_cast<size_t>(i)].b = true;
}

void Animator::SetBool(int32_t id, bool value) {
    if (!Live())
        return;
    if (const int32_t i = controller_->FindParameter(id); i >= 0)
        values_[static_cast<size_t>(i)].b = value;
}

// Reading does not go through Live, so the controller has to be tested here.
bool Animator::GetBool(int32_t id) const {
    const int32_t i = controller_ ? controller_->FindParameter(id) : -1;
    return i >= 0 && values_[static_cast<size_t>(i)].b;
}

void Animator::SetFloat(int32_t id, float value) {
    if (!Live())
        return;
    if (const int32_t i = controller_->FindParameter(id); i >= 0)
        values_[static_cast<size_t>(i)].f = value;
}

float Animator::GetFloat(int32_t id) const {
    const int32_t i = controller_ ? controller_->FindParameter(id) : -1;
    return i >= 0 ? values_[static_cast<size_t>(i)].f : 0;
}

// [SECTION] States

std::string Animator::GetLayerName(int32_t layer) const {
    if (!controller_ || layer < 0 || layer >= layerCount())
        return {};
    return controller_->layers()[static_cast<size_t>(layer)].name;
}

// Gives the first layer of that name, or -1. controller_ is used unchecked, which depends on
// layerCount being 0 without a controller.
int32_t Animator::GetLayerIndex(std::string_view name) const {
    for (int32_t i = 0; i < layerCount(); ++i)
        if (controller_->layers()[static_cast<size_t>(i)].name == name)
            return i;
    return -1;
}

float Animator::GetLayerWeight(int32_t layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[static_cast<size_t>(layer)].weight : 0;
}

// Indexes outside the layers are ignored. Stepping does not look at the weight, so a layer at
// weight 0 still changes states and calls behaviours.
void Animator::SetLayerWeight(int32_t layer, float weight) {
    if (layer >= 0 && layer < layerCount())
        layers_[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

// A speed of 2 with a parameter value of 0.5 gives 1. The product may be zero or negative, which
// halts clip time or runs it backwards.
float Animator::StateSpeed(const AnimatorStateData& s) const {
    const float multiplier =
        s.speedParameter >= 0 ? values_[static_cast<size_t>(s.speedParameter)].f : 1.0f;
    return s.speed * multiplier;
}

// Describes a state as if it stood at the given time, which need not be the layer's present time.
// An invalid layer or a negative state gives an empty info; the state pointer refers into the
// controller's data.
AnimatorStateInfo Animator::Info(int32_t layer, int32_t state, float time) const {
    AnimatorStateInfo info;
    if (!controller_ || layer < 0 || layer >= layerCount() || state < 0)
        return info;
    const AnimatorStateData& s =
        controller_->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
    info.state = &s;
    info.fullPathHash = s.fullPathHash;
    info.shortNameHash = s.nameHash;
    info.tagHash = s.tagHash;
    info.length = s.clip ? s.clip->length() : 0;
    // Not wrapped at the clip's end: 3 seconds into a 2-second clip gives 1.5. A state without a
    // clip, or with one of no length, counts as played through.
    info.normalizedTime = info.length > 0 ? time / info.length : 1.0f;
    info.speed = s.speed;
    info.speedMultiplier =
        s.speedParameter >= 0 ? values_[static_cast<size_t>(s.speedParameter)].f : 1.0f;
    info.loop = s.clip && s.clip->wrapMode() == WrapMode::Loop;
    return info;
}

// During a crossing this is still the state being left; the one being entered comes from
// GetNextAnimatorStateInfo.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layer) const {
    if (layer < 0 || layer >= layerCount())
        return {};
    const Layer& l = layers_[static_cast<size_t>(layer)];
    return Info(layer, l.current, l.time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int32_t layer) const {
    if (layer < 0 || layer >= layerCount() || layers_[static_cast<size_t>(layer)].next < 0)
        return {};
    const Layer& l = layers_[static_cast<size_t>(layer)];
    return Info(layer, l.next, l.nextTime);
}

bool Animator::IsInTransition(int32_t layer) const {
    return layer >= 0 && layer < layerCount() && layers_[static_cast<size_t>(layer)].next >= 0;
}

// The zero-second cross-fade switches at once, so the loop can then find the state as current and
// use its length: 0.25 of a 2-second clip starts at 0.5 seconds. Negative start times count as 0.
// Enter behaviours have run by then and saw time 0.
void Animator::Play(std::string_view stateName, int32_t layer, float normalizedTime) {
    CrossFadeInFixedTime(stateName, 0, layer);
    for (int32_t li = 0; li < layerCount(); ++li) {
        Layer& l = layers_[static_cast<size_t>(li)];
        const AnimatorStateInfo info = Info(li, l.current, 0);
        if (info.IsName(stateName) && (layer < 0 || layer == li))
            l.time = std::max(0.0f, normalizedTime) * info.length;
    }
}

// A negative layer searches all layers in order, and the first state matching by short name or
// full path is the only one started. With seconds at 0 or below the switch is immediate.
void Animator::CrossFadeInFixedTime(std::string_view stateName, float seconds, int32_t layer) {
    if (!Live())
        return;
    for (int32_t li = 0; li < layerCount(); ++li) {
        if (layer >= 0 && li != layer)
            continue;
        const auto& states = controller_->layers()[static_cast<size_t>(li)].states;
        for (size_t si = 0; si < states.size(); ++si) {
            if (states[si].name != stateName && states[si].fullPath != stateName)
                continue;
            Layer& l = layers_[static_cast<size_t>(li)];
            // The default state may not have been entered yet. Entering it first ensures its
            // behaviours see an enter before the exit that follows.
            if (!l.entered) {
                l.entered = true;
                Enter(li, l.current);
            }
            if (l.next >= 0) {
                // Jumping ends the crossing at once.
                Exit(li, l.current, l.time);
                // The state crossed to was entered when the crossing began, so it becomes current
                // without a second enter call.
                l.current = l.next;
                l.time = l.nextTime;
                l.next = -1;
            }
            Begin(li, static_cast<int32_t>(si), seconds, 0);
            return;
        }
    }
    Log::Warning("[Animator] no state \"{}\" to play", stateName);
}

// [SECTION] Stepping

Animator::Behaviours* Animator::Find(int32_t layer, int32_t state) {
    // Only states that list behaviours have an entry, so null is an ordinary result.
    for (auto& b : behaviours_)
        if (b.layer == layer && b.state == state)
            return &b;
    return nullptr;
}

void Animator::Enter(int32_t layer, int32_t state) {
    if (Behaviours* b = Find(layer, state)) {
        const AnimatorStateInfo info = Info(layer, state, 0);
        for (size_t i = 0; i < b->list.size(); ++i)
            b->list[i]->OnStateEnter(*this, info, layer);
    }
}

// The time is passed in because the layer has often moved on to another state before this call.
void Animator::Exit(int32_t layer, int32_t state, float time) {
    if (Behaviours* b = Find(layer, state)) {
        const AnimatorStateInfo info = Info(layer, state, time);
        for (size_t i = 0; i < b->list.size(); ++i)
            b->list[i]->OnStateExit(*this, info, layer);
    }
}

void Animator::UpdateBehaviours(int32_t layer, int32_t state, float time) {
    if (Behaviours* b = Find(layer, state)) {
        const AnimatorStateInfo info = Info(layer, state, time);
        for (size_t i = 0; i < b->list.size(); ++i)
            b->list[i]->OnStateUpdate(*this, info, layer);
    }
}

// All conditions must hold. A transition without conditions therefore holds, leaving its exit
// time, if it has one, as the only limit.
bool Animator::Holds(const AnimatorStateTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const Value& v = values_[static_cast<size_t>(c.parameter)];
        const bool isInt = controller_->parameters()[static_cast<size_t>(c.parameter)].type ==
                           AnimatorControllerParameterType::Int;
        const float number = isInt ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                ok = v.b;
                break;
            case AnimatorConditionMode::IfNot:
                ok = !v.b;
                break;
            case AnimatorConditionMode::Greater:
                ok = number > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                ok = number < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                // Equality works on the int slot, with the threshold cut towards zero: 2.7 is
                // compared as 2.
                ok = v.i == static_cast<int32_t>(c.threshold);
                break;
            case AnimatorConditionMode::NotEqual:
                ok = v.i != static_cast<int32_t>(c.threshold);
                break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Clears only the triggers this transition tests; others stay set for later transitions.
void Animator::Consume(const AnimatorStateTransition& t) {
    for (const AnimatorCondition& c : t.conditions)
        if (controller_->parameters()[static_cast<size_t>(c.parameter)].type ==
            AnimatorControllerParameterType::Trigger)
            values_[static_cast<size_t>(c.parameter)].b = false;
}

// Callers make sure no crossing is running on the layer, as a new one would overwrite it. With a
// fade, the old state stays current and gets its exit call only when StepLayer completes the
// crossing.
void Animator::Begin(int32_t layer, int32_t state, float fade, float time) {
    Layer& l = layers_[static_cast<size_t>(layer)];
    if (fade <= 0) {
        // The old state is saved and the layer updated before the callbacks, so behaviours that
        // query the animator already see the new state. Exit comes before Enter.
        const int32_t old = l.current;
        const float oldTime = l.time;
        l.current = state;
        l.time = time;
        l.next = -1;
        Exit(layer, old, oldTime);
        Enter(layer, state);
        return;
    }
    l.next = state;
    l.nextTime = time;
    l.fade = fade;
    l.faded = 0;
    Enter(layer, state);
}

// Spends the given seconds on one layer. Each pass first looks for a transition that is ready and
// only then advances time, up to the next point where something changes. A long step thus passes
// through the same states as several short ones would, within the two limits above.
void Animator::StepLayer(int32_t index, float seconds) {
    const AnimatorLayerData& data = controller_->layers()[static_cast<size_t>(index)];
    if (!layers_[static_cast<size_t>(index)].entered) {
        layers_[static_cast<size_t>(index)].entered = true;
        Enter(index, layers_[static_cast<size_t>(index)].current);
    }
    // Negative time counts as none, yet ready transitions are still taken in such a step.
    float remaining = std::max(0.0f, seconds);
    int taken = 0;
    for (int piece = 0; piece < kMaxPieces; ++piece) {
        Layer& l = layers_[static_cast<size_t>(index)];
        // No transition is looked for during a crossing, so one that has begun runs to its end
        // unless a play call cuts it short.
        if (l.next < 0 && taken < kMaxTransitionsPerStep) {
            const AnimatorStateData& cur = data.states[static_cast<size_t>(l.current)];
            const float len = cur.clip ? cur.clip->length() : 0;
            // Grows past 1 as a clip repeats, so an exit time of 0.9 is also met at 1.2. Without a
            // clip length the state counts as finished, at exactly 1.
            const float n = len > 0 ? l.time / len : 1.0f;
            const AnimatorStateTransition* ready = nullptr;
            // These come before the state's own transitions, and within each list the first that
            // is ready wins.
            for (const auto& t : data.anyState) {
                // Without this test, a condition that stays true would restart the current state
                // again and again.
                if (!t.canTransitionToSelf && t.destination == l.current)
                    continue;
                if ((!t.hasExitTime || n >= t.exitTime) && Holds(t)) {
                    ready = &t;
                    break;
                }
            }
            for (size_t k = 0; !ready && k < cur.transitions.size(); ++k) {
                const auto& t = cur.transitions[k];
                if ((!t.hasExitTime || n >= t.exitTime) && Holds(t))
                    ready = &t;
            }
            if (ready) {
                ++taken;
                // Triggers are cleared before Begin runs the behaviours, so a trigger set again by
                // an enter callback is kept.
                Consume(*ready);
                Begin(index, ready->destination, ready->duration, 0);
                // Taking a transition uses no time: the next pass checks the new state at once,
                // with the same seconds remaining.
                continue;
            }
        }
        // Tested after the transitions, so one that falls due exactly at the end of the step is
        // still taken in it.
        if (remaining <= 0)
            break;
        Layer& m = layers_[static_cast<size_t>(index)];
        const AnimatorStateData& cur = data.states[static_cast<size_t>(m.current)];
        const float speed = StateSpeed(cur);
        float step = remaining;
        float exitAt = -1;
        if (m.next >= 0) {
            // Stops the piece where the crossing ends. With a fade of 0.3, 0.25 already faded and
            // 0.1 remaining, this piece is 0.05 and the other 0.05 go to the new state alone.
            step = std::min(step, std::max(0.0f, m.fade - m.faded));
        } else if (speed > 0 && cur.clip) {
            // Up to the next exit time that would be taken.
            const float len = cur.clip->length();
            for (const auto& t : cur.transitions) {
                if (!t.hasExitTime || !Holds(t))
                    continue;
                const float at = t.exitTime * len;
                // Clip time is divided by speed to get step time. For a 2-second clip at time 1
                // and speed 2, an exit time of 0.75 lies at 1.5, which is 0.25 seconds away. As
                // step shrinks with each match, the nearest exit time wins.
                if (at > m.time && (at - m.time) / speed <= step) {
                    step = (at - m.time) / speed;
                    exitAt = at;
                }
            }
        }
        // Landing on the exit time exactly, whatever the rounding.
        m.time = exitAt >= 0 ? exitAt : m.time + step * speed;
        // Both states move during a crossing, each at its own speed, while faded counts step time
        // unaffected by either.
        if (m.next >= 0) {
            m.nextTime += step * StateSpeed(data.states[static_cast<size_t>(m.next)]);
            m.faded += step;
            if (m.faded >= m.fade) {
                const int32_t old = m.current;
                const float oldTime = m.time;
                m.current = m.next;
                m.time = m.nextTime;
                m.next = -1;
                // Called after the layer has switched, hence the saved index and time. The new
                // current state had its enter call when the crossing began.
                Exit(index, old, oldTime);
            }
        }
        remaining -= step;
    }
    // Copied before any behaviour runs, because a callback may start another state. Updates come
    // once per step, not per piece, so a state passed through within the step gets only enter and
    // exit.
    const Layer& l = layers_[static_cast<size_t>(index)];
    const int32_t current = l.current;
    const int32_t next = l.next;
    const float time = l.time;
    const float nextTime = l.nextTime;
    UpdateBehaviours(index, current, time);
    if (next >= 0)
        UpdateBehaviours(index, next, nextTime);
}

void Animator::Update(float seconds) {
    if (!controller_ || !isActiveAndEnabled())
        return;
    // A speed of 0 stops clip time and crossings, but each layer is still stepped and can take
    // transitions that need no further time.
    const float dt = seconds * speed_;
    for (int32_t i = 0; i < layerCount(); ++i)
        StepLayer(i, dt);
}

void Animator::StepFrame(float seconds) {
    Update(seconds);
}

// Being on the list lasts only while the component is enabled. Neither hook touches the layers, so
// an animator enabled again goes on from where it stopped.
void Animator::OnEnable() {
    detail::AddAnimated(this);
}

void Animator::OnDisable() {
    detail::RemoveAnimated(this);
}

}  // namespace engine
